// What the route demo needs of the rest of the program: the active route's
// points, the route manager's pending point, keeping the route aside while
// the demo drives it and restoring it afterwards, the application thread,
// and the GPS controller's route-demo request.  The program's host works on
// the route manager the program hands it and the application's controller;
// tests put in their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"

namespace app {
class Application;
}  // namespace app
namespace guidance {
class RouteManager;
}  // namespace guidance
namespace os {
class Functor;
}  // namespace os

namespace gps {

// One point of the active route as the demo records it.
struct DemoRoutePoint {
    os::Point position{0, 0};
    // The point's 32-bit value word.
    std::uint32_t value = 0;
    // The point's own speed in km/h.
    std::int32_t speed = 0;
    // The packed bits word: the turn angle + 180 in bits 11-19, a slow
    // point at bit 21, no GPS signal at bit 23.
    std::uint32_t bits = 0;
};

class DemoRouteHost {
public:
    virtual ~DemoRouteHost();

    // Application thread.  The active route's points in order; false (and
    // nothing in points) without a route.
    virtual bool routePoints(std::vector<DemoRoutePoint>& points) = 0;
    virtual bool hasPendingPoint() = 0;
    // Makes a plan point at the route point the pending point.
    virtual void setPendingPoint(const DemoRoutePoint& point) = 0;
    // Keeps the route aside while the demo drives it.
    virtual void keepRoute() = 0;
    // Clears the route the demo drove.
    virtual void clearRoute() = 0;
    // Restores the kept route and runs the continuation (may be null) once
    // it is back; without a kept route the continuation runs at once.
    virtual void restoreRoute(std::unique_ptr<os::Functor> continuation) = 0;

    // Any thread: runs the work item on the application thread.
    virtual void post(std::unique_ptr<os::Functor> work) = 0;
    // Application thread: the GPS controller's calls for the route-demo
    // request: ending the demo (switchOnOrHold) and starting it again
    // (switchOffOrResume).
    virtual void endDemoRequest() = 0;
    virtual void resumeDemoRequest() = 0;
};

// The host of the running program: the route manager it is handed (none
// means no route), the application's work-item queue and its GPS
// controller.
class ApplicationDemoRouteHost final : public DemoRouteHost {
public:
    // The request kind of the route demo at the GPS controller.
    static constexpr std::int32_t kRouteDemoRequest = 1;

    explicit ApplicationDemoRouteHost(app::Application& application) : application_(application) {}

    // The controller, and with it this host, is built before the route
    // manager: the program hands it over once it is built, and takes it back
    // (null) before it goes.
    void setRouteManager(guidance::RouteManager* routes) { routes_ = routes; }

    bool routePoints(std::vector<DemoRoutePoint>& points) override;
    bool hasPendingPoint() override;
    void setPendingPoint(const DemoRoutePoint& point) override;
    void keepRoute() override;
    void clearRoute() override;
    void restoreRoute(std::unique_ptr<os::Functor> continuation) override;
    void post(std::unique_ptr<os::Functor> work) override;
    void endDemoRequest() override;
    void resumeDemoRequest() override;

private:
    app::Application& application_;
    guidance::RouteManager* routes_ = nullptr;
};

}  // namespace gps
