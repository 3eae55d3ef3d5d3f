// The GPS settings dialog as the program opens it from the map screen: the
// page's services over the program's GPS controller and the controller's
// real source hub.
#pragma once

#include <memory>

#include "screens/gps/GpsSettingsPage.h"

namespace app {
class ApplicationBase;
}

namespace gps {
class GpsController;
class GpsSourceHub;
}  // namespace gps

namespace program {

// The page's view of the program's GPS: the hub the controller connects,
// the controller's switch, the interactive autodetection (the controller
// holds the GPS meanwhile) and the serial receivers' Bluetooth radio.
class ControllerGpsSettings final : public screens::GpsSettingsServices {
public:
    ControllerGpsSettings(gps::GpsController& controller, gps::GpsSourceHub& hub,
                          app::ApplicationBase& application);

    gps::GpsSourceHub& sourceHub() override { return hub_; }
    bool isGpsOn() override;
    void toggleGps() override;
    void runAutodetectInteractive() override;
    // Off while the hub lists no serial receiver source.
    bool isBluetoothOn() override;

private:
    gps::GpsController& controller_;
    gps::GpsSourceHub& hub_;
    app::ApplicationBase& application_;
};

// The live navigator's GPS as the settings page sees it; null while the
// navigator has no controller of the GPS subsystem with a real hub.
std::unique_ptr<screens::GpsSettingsServices> liveGpsSettings();

}  // namespace program
