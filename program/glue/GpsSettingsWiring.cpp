#include "program/glue/GpsSettingsWiring.h"

#include "app/base/ApplicationBase.h"
#include "gps/controller/GpsController.h"
#include "gps/screens/GpsAutodetectDialog.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "program/glue/GpsWiring.h"
#include "program/root/Navigator.h"

namespace program {

namespace {

// More than the hub ever lists.
constexpr std::uint32_t kMaxListedSources = 32;

}  // namespace

ControllerGpsSettings::ControllerGpsSettings(gps::GpsController& controller, gps::GpsSourceHub& hub,
                                             app::ApplicationBase& application)
    : controller_(controller), hub_(hub), application_(application) {}

bool ControllerGpsSettings::isGpsOn() { return controller_.isHubRunning(); }

void ControllerGpsSettings::toggleGps() { controller_.toggle(); }

void ControllerGpsSettings::runAutodetectInteractive() {
    gps::runGpsAutodetectInteractive(hub_, &controller_, &application_);
}

bool ControllerGpsSettings::isBluetoothOn() {
    gps::FixSource* sources[kMaxListedSources];
    std::uint32_t count = kMaxListedSources;
    hub_.listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (auto* serial = dynamic_cast<gps::SerialPositionSource*>(sources[i]))
            return serial->isBluetoothOn();
    return false;
}

void ProgramMapSettingsDialogs::showGpsSettings() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return;
    gps::GpsController* controller = programGpsController(*navigator);
    gps::GpsSourceHub* hub = controller != nullptr ? controller->hub().hub() : nullptr;
    if (hub == nullptr) return;
    ControllerGpsSettings services(*controller, *hub, *navigator);
    gps::showGpsSettings(services);
}

ProgramMapSettingsDialogs& ProgramMapSettingsDialogs::instance() {
    static ProgramMapSettingsDialogs dialogs;
    return dialogs;
}

}  // namespace program
