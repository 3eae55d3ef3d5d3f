#include "program/glue/ProfileHost.h"

#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "program/root/Navigator.h"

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

void NavigatorProfileHost::reopenMaps() { navigator_.postToHandler(navigator_.makeReopenJob().release()); }

}  // namespace program
