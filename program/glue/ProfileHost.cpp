/*
 * Passes the requests of the profiles screen and of the settings reset on to the navigator. Parts
 * that may not be built yet are looked up on each call, and a missing one makes the call do
 * nothing or answer false or null.
 */
#include "program/glue/ProfileHost.h"

#include <utility>

#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "program/glue/WaypointWiring.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"

namespace program {

bool NavigatorProfileHost::isGpsSwitchedOff() {
    app::GpsControllerSeam* gps = navigator_.gpsController();
    return gps != nullptr && gps->isSwitchedOff();
}

void NavigatorProfileHost::switchGpsOnOrHold(std::int32_t kind) {
    if (app::GpsControllerSeam* gps = navigator_.gpsController()) gps->switchOnOrHold(kind);
}

void NavigatorProfileHost::clearRouteHolderFlag() {
    if (app::RouteManagerSeam* routes = navigator_.routeManager()) routes->clearHolderFlag();
}

void NavigatorProfileHost::clearRoute() {
    if (app::RouteManagerSeam* routes = navigator_.routeManager()) routes->clearRoute();
}

// release() gives the job up to the handler's queue; nothing here frees it.
void NavigatorProfileHost::reopenMaps() { navigator_.postToHandler(navigator_.makeReopenJob().release()); }

namespace {

// One hook for the whole process, made on first use and shared by all reset objects.
std::function<void()>& chatDrop() {
    static std::function<void()> drop;
    return drop;
}

}  // namespace

void NavigatorSettingsReset::setChatDrop(std::function<void()> drop) { chatDrop() = std::move(drop); }

app::GpsControllerSeam* NavigatorSettingsReset::gpsController() { return navigator_.gpsController(); }

tracks::WaypointStore* NavigatorSettingsReset::waypoints() {
    ProgramWaypoints* waypoints = ProgramWaypoints::loaded();
    return waypoints != nullptr ? &waypoints->store() : nullptr;
}

void NavigatorSettingsReset::dropChats() {
    // Calling an empty std::function would throw, so an unset hook is skipped.
    if (chatDrop()) chatDrop()();
}

bool NavigatorSettingsReset::chooseLanguage() {
    // A quit asked for while the page was up ends the reset as it ends a
    // first start.
    return navigator_.subsystems().ask(Dialog::Language) == 1 && !navigator_.quitWasRequested();
}

void NavigatorSettingsReset::quit() {
    // A second call finds the quit already requested and does not begin the exit again.
    if (!navigator_.quitWasRequested()) navigator_.beginExit();
}

void NavigatorSettingsReset::forgetOnlineStart() { navigator_.forgetOnlineServicesStart(); }

// The answer is not used: the reset goes on whatever the dialog returns.
void NavigatorSettingsReset::detectGps() { navigator_.subsystems().ask(Dialog::GpsSource); }

}  // namespace program
