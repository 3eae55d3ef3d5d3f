/*
 * Links the route demo to the application's route manager and GPS controller: it copies the
 * route's points out, keeps, clears and restores the route, and passes the start and end of the
 * demo to the controller. A missing manager or controller turns a query into false and an action
 * into nothing, except that restoreRoute still runs its continuation.
 */
#include "gps/demo/DemoRouteHost.h"

#include <memory>
#include <vector>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/system/Functor.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace gps {

DemoRouteHost::~DemoRouteHost() = default;

bool ApplicationDemoRouteHost::routePoints(std::vector<DemoRoutePoint>& points) {
    // Emptied before the checks, so old points are gone even when the result is false.
    points.clear();
    guidance::RouteManager* manager = routes_;
    if (manager == nullptr || !manager->hasRoute()) return false;
    // The points with the targets among them: the targets are the route's
    // slow points.
    guidance::RouteIteratorHolder walk;
    manager->getRouteIterator3(walk, 0);
    for (; walk.isValid(); walk->next()) {
        const guidance::RoutePoint& item = walk->currentConst();
        DemoRoutePoint point;
        point.position = {item.position.x, item.position.y};
        point.value = static_cast<std::uint32_t>(item.value32);
        point.speed = item.tagByte();
        point.bits = item.bits();
        points.push_back(point);
    }
    return true;
}

bool ApplicationDemoRouteHost::hasPendingPoint() {
    guidance::RouteManager* manager = routes_;
    return manager != nullptr && manager->holder().pending.set;
}

void ApplicationDemoRouteHost::setPendingPoint(const DemoRoutePoint& point) {
    if (guidance::RouteManager* manager = routes_)
        manager->storePendingPoint(app::RoutePlanPoint(point.position), true);
}

void ApplicationDemoRouteHost::keepRoute() {
    if (guidance::RouteManager* manager = routes_) manager->saveState();
}

void ApplicationDemoRouteHost::clearRoute() {
    if (guidance::RouteManager* manager = routes_) manager->clearRoute();
}

void ApplicationDemoRouteHost::restoreRoute(std::unique_ptr<os::Functor> continuation) {
    guidance::RouteManager* manager = routes_;
    if (manager != nullptr && manager->holder().stateSaved) {
        // The manager takes the continuation over; the return keeps it from also being run below.
        manager->restoreState(std::move(continuation));
        return;
    }
    // Nothing was kept: the manager would drop the continuation, but a
    // restart of the demo must still happen.
    if (continuation) continuation->invoke(0, 0);
}

void ApplicationDemoRouteHost::post(std::unique_ptr<os::Functor> work) {
    // release() gives up ownership, so the functor is no longer freed here.
    application_.postToHandler(work.release());
}

void ApplicationDemoRouteHost::endDemoRequest() {
    // For the route demo kind switchOnOrHold ends the demo, despite its name.
    if (app::GpsControllerSeam* gps = application_.gpsController()) gps->switchOnOrHold(kRouteDemoRequest);
}

void ApplicationDemoRouteHost::resumeDemoRequest() {
    // Starts the demo request; the controller may ask first if the GPS is connected, and does
    // nothing if a demo is already the newest request.
    if (app::GpsControllerSeam* gps = application_.gpsController()) gps->switchOffOrResume(kRouteDemoRequest);
}

}  // namespace gps
