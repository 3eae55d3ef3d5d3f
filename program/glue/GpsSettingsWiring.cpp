/*
 * Answers the GPS settings page from the running controller and its source hub. The services
 * object owns none of what it refers to, so the navigator, controller and hub must outlive it.
 */
#include "program/glue/GpsSettingsWiring.h"

#include "app/base/ApplicationBase.h"
#include "gps/controller/GpsController.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"
#include "program/glue/GpsWiring.h"
#include "program/root/Navigator.h"
#include "screens/gps/GpsAutodetectDialog.h"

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
    screens::runGpsAutodetectInteractive(hub_, &controller_, &application_);
}

bool ControllerGpsSettings::isBluetoothOn() {
    gps::FixSource* sources[kMaxListedSources];
    // Goes in as the array's capacity and is then the loop's limit, so listSources must lower it
    // to the number filled; the array starts uninitialised.
    std::uint32_t count = kMaxListedSources;
    hub_.listSources(sources, count);
    // The first serial source decides and later ones are not asked. With two other sources listed
    // before it, both casts give null and the third entry answers.
    for (std::uint32_t i = 0; i < count; ++i)
        if (auto* serial = dynamic_cast<gps::SerialPositionSource*>(sources[i]))
            return serial->isBluetoothOn();
    return false;
}

std::unique_ptr<screens::GpsSettingsServices> liveGpsSettings() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return nullptr;
    gps::GpsController* controller = programGpsController(*navigator);
    // Two steps that can each come up empty: there may be no controller, or its hub holder may
    // have no real hub. Either way the caller gets null and must check for it.
    gps::GpsSourceHub* hub = controller != nullptr ? controller->hub().hub() : nullptr;
    if (hub == nullptr) return nullptr;
    return std::make_unique<ControllerGpsSettings>(*controller, *hub, *navigator);
}

}  // namespace program
