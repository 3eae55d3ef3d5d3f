// What the route line, the route markers and the route status panel read of
// route management: the route manager's route and the legs already driven,
// the pending start, the route calculation still running, the figures the
// panel shows, and the traffic data that colours the route.  The program's
// form (RouteManagerRoute) reads the route manager it is handed, and the
// route calculation module, the fix history and the fix processor of the
// application; tests give routes of their own.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "app/position/VehiclePosition.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace app {
class Application;
class JamSource;
struct RouteDescription;
}  // namespace app

namespace guidance {
class CompositeRoute;
class Route;
class RouteManager;
}  // namespace guidance

namespace screens {

class ActiveRoute {
public:
    // The route manager's state in which no route line is drawn: a new route
    // is being calculated in place of the old one.
    static constexpr std::int32_t kCalculatingState = 5;

    virtual ~ActiveRoute() = default;

    // --- The route --------------------------------------------------------------------------
    // The route manager's route; null while there is none or a new one is
    // being calculated in its place.  Valid until the route changes.
    virtual guidance::CompositeRoute* route() = 0;
    // The legs already driven, the first leg of the route after them, in
    // driving order; empty without a route.  Valid until the route changes.
    virtual void drivenLegs(os::Vector<guidance::Route*>& out) = 0;
    virtual std::int32_t state() = 0;
    // The start the user set where there is no position; false for none.
    virtual bool pendingPoint(app::RoutePlanPoint& out) = 0;
    // The matched position, else the last known one, else the route's
    // first point; false when none of these is known.
    virtual bool makeStartPoint(app::RoutePlanPoint& out) = 0;
    // The request of the route calculation module that is being calculated;
    // null while none is.
    virtual const app::RouteDescription* pendingCalculation() = 0;

    // --- The position -----------------------------------------------------------------------
    // The headings of the matched position record, the fields of the mask.
    virtual app::MatchedFix matchedFix(std::uint32_t fields) = 0;
    // The fix processor has lost the position.
    virtual bool positionLost() = 0;
    // The heading the fix processor keeps, degrees clockwise from north.
    virtual float heading() = 0;

    // --- Figures of the route status panel ------------------------------------------------
    // Metres of the whole route, and of what is left of it; 0 without one.
    virtual std::uint32_t routeLength() = 0;
    virtual std::uint32_t remainingDistance() = 0;
    // Every part of the route is a road route; false without a route.
    virtual bool isRoadRoute() = 0;
    // The route's name: the name of its first point.
    virtual os::String routeName() = 0;
    virtual bool routeDemoActive() = 0;
    virtual void clearRoute() = 0;
    virtual void addListener(app::RouteManagerListener* listener) = 0;
    virtual void removeListener(app::RouteManagerListener* listener) = 0;

    // --- Traffic ----------------------------------------------------------------------------
    // The traffic module's jam data; null when there is no traffic module.
    // The vehicle setting is the caller's to test.
    virtual app::JamSource* trafficSource() = 0;

    // The installed route, else one that has none (never null).
    static ActiveRoute& current();
    static void install(ActiveRoute* route);
};

// Where the traffic module hands its jam data to the map screen; nothing is
// installed until the traffic module exists.
class TrafficJams {
public:
    static app::JamSource* installed();
    static void install(app::JamSource* jams);
};

// The active route as the application holds it.
class RouteManagerRoute final : public ActiveRoute {
public:
    // The application and the route manager (null: no route) must outlive
    // the object.
    RouteManagerRoute(app::Application& application, guidance::RouteManager* routes)
        : application_(application), routes_(routes) {}

    guidance::CompositeRoute* route() override;
    void drivenLegs(os::Vector<guidance::Route*>& out) override;
    std::int32_t state() override;
    bool pendingPoint(app::RoutePlanPoint& out) override;
    bool makeStartPoint(app::RoutePlanPoint& out) override;
    const app::RouteDescription* pendingCalculation() override;
    app::MatchedFix matchedFix(std::uint32_t fields) override;
    bool positionLost() override;
    float heading() override;
    std::uint32_t routeLength() override;
    std::uint32_t remainingDistance() override;
    bool isRoadRoute() override;
    os::String routeName() override;
    bool routeDemoActive() override;
    void clearRoute() override;
    void addListener(app::RouteManagerListener* listener) override;
    void removeListener(app::RouteManagerListener* listener) override;
    app::JamSource* trafficSource() override;

private:
    guidance::RouteManager* manager() const { return routes_; }

    app::Application& application_;
    guidance::RouteManager* const routes_;
};

}  // namespace screens
