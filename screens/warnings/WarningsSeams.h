// What the warnings subsystem installs into the map screen: the warnings
// ahead that automatic zoom reads, the warnings display with its event and
// notify gauges, and the speed-camera layer, each over the warnings engine
// that the application keeps in its module table; and the Alerts page behind
// the Settings menu's "Alerts".
//
// Each factory looks the engine up when it is called.  Without one (no
// atlas yet, an early start) what it makes shows nothing: a source without
// warnings, a display without widgets, no layer.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/UpcomingWarnings.h"
#include "screens/mapscreen/overlays/WarningsMapLayer.h"

namespace warnings {
class SpeedcamModule;
class WarningObject;
class WarningsEngine;
}  // namespace warnings

namespace screens {

class SettingsPageRegistry;

// One warning of the engine's list as the map screen sees it: the kind is
// the warning's category (3 a filling station, 5 a food place, ...), the
// distance its distance ahead when last refreshed.
class EngineUpcomingWarning final : public UpcomingWarning {
public:
    explicit EngineUpcomingWarning(os::RefPtr<warnings::WarningObject> object);
    // Reads the distance ahead again; a warning whose data cannot be read
    // keeps the distance it had.
    void refresh();
    const warnings::WarningObject& object() const { return *object_; }
    const os::RefPtr<warnings::WarningObject>& warning() const { return object_; }

private:
    os::RefPtr<warnings::WarningObject> object_;
};

// The speed-camera module whose files the layer's developer display shows
// and on whose dispatcher the warning types are said to change.  It is not
// one of the application's modules: the program sets it once it is built
// and null before it goes.  Layers made while none is set show no database.
void setWarningsSpeedcamModule(warnings::SpeedcamModule* module);

// The running application's warnings engine; null without one.
warnings::WarningsEngine* runningWarningsEngine();

// The factories the seams get.
std::unique_ptr<UpcomingWarnings> makeEngineUpcomingWarnings();
std::unique_ptr<MapWarningsDisplay> makeEngineWarningsDisplay();
std::unique_ptr<WarningsMapLayer> makeEngineWarningsLayer();

// The Settings menu's "Alerts" runs the Alerts page over the program's
// warning types.
void addAlertsPage(SettingsPageRegistry& pages);

// The three factories and the Alerts page in; out again, the map screen's
// seams back to showing nothing and the speed-camera module forgotten.
void installWarningsSeams();
void uninstallWarningsSeams();

}  // namespace screens
