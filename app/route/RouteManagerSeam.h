// What the areas below route management ask of the route manager, the one
// object through which the program holds and drives the active route: its
// queries and requests, its iterators and its listener interface.  The route
// manager (guidance/) implements RouteManagerSeam and installs it at
// start-up; the program owns it from then on, and the application answers
// routeManager() with it.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

// The active route's points, one at a time.
class RouteIterator {
public:
    virtual ~RouteIterator() = default;
    virtual bool isValid() const = 0;
    // Only while valid.
    virtual const RoutePointRecord& current() const = 0;
    virtual void advance() = 0;
};

// The route's elements ahead, one at a time.
class RouteElementIterator {
public:
    virtual ~RouteElementIterator() = default;
    virtual bool isValid() const = 0;
    // Only while valid.
    virtual const RouteElementAhead& current() const = 0;
    virtual void advance() = 0;
};

// The route's items ahead, one at a time.
class RouteItemIterator {
public:
    virtual ~RouteItemIterator() = default;
    virtual bool isValid() const = 0;
    // Only while valid.
    virtual const RouteItem& current() const = 0;
    virtual void advance() = 0;
};

// What the route manager tells its listeners, in registration order; every
// notification does nothing unless overridden.  Listeners remove themselves
// before they are destroyed.
class RouteManagerListener {
public:
    virtual ~RouteManagerListener() = default;
    // Following moved the route on past that many points and legs.
    virtual void onRouteAdvanced(std::int32_t /*pointsPassed*/, std::int32_t /*legsPassed*/) {}
    // The vehicle is matched to another road element than the route's.
    virtual void onElementMismatch(std::int32_t /*routeElement*/, std::int32_t /*candidateElement*/) {}
    // A new route replaced the old one.
    virtual void onRouteChanged() {}
    // The traffic jam data along the route changed.
    virtual void onJamsUpdated() {}
    // The route went: dropped is true when it was removed, false when the
    // destination was reached.
    virtual void onRouteCleared(bool /*dropped*/) {}
};

// The route manager.  Application thread only.
class RouteManagerSeam : public Service {
public:
    // --- Queries ---------------------------------------------------------------------
    // A route is present and no new one is being calculated in its place.
    virtual bool hasRoute() = 0;
    // Metres; 0 without a route.
    virtual float getRouteLength() = 0;
    // With a route, its bounds in map units and whether it has legs; else 0
    // and the rectangle left alone.
    virtual std::int32_t getRouteBounds(os::Rect& /*out*/) { return 0; }
    // Every part of the route was calculated along the roads (none is a
    // direct line between its points); false without a route.
    virtual bool isRoadRoute() { return false; }
    // The points of the route's plan: start, via points and destination; 0
    // without a route.
    virtual std::uint32_t planPointCount() { return 0; }
    // The route points the dashboard counts through: the held route's
    // targets, or the plan's while no route is held.  Number 0 is the next
    // one, routePointCount() - 1 the last; false, out left alone, when
    // there is no such point.
    virtual std::uint32_t routePointCount() { return 0; }
    virtual bool getRoutePoint(std::int32_t /*n*/, RoutePointRecord& /*out*/) { return false; }
    // Metres still to drive to the end of the route and to route point 0,
    // as following updates them.
    virtual std::uint32_t remainingDistance() const { return 0; }
    virtual std::uint32_t nextTargetDistance() const { return 0; }
    // Seconds to the end of the route and to route point 0 at the recent
    // mean speed; 0 without a route or when the estimate is negative.
    virtual std::uint32_t remainingTime() { return 0; }
    virtual std::uint32_t remainingTimeToNextPoint() { return 0; }
    // The course in degrees that the route asks for at the present
    // position; false when it cannot tell.
    virtual bool desiredCourse(float& /*degrees*/) { return false; }
    // The route's points from that index on; an iterator that is not valid
    // without a route.
    virtual std::unique_ptr<RouteIterator> getRouteIterator3(std::int32_t fromPoint) = 0;
    // Copies the pending point, where a route starts while GPS gives no
    // position; false when none is set.
    virtual bool getPendingPoint(RoutePlanPoint& out) = 0;
    // The route's first point in degrees {longitude, latitude}; false when
    // there is no route or no such point.
    virtual bool firstRoutePoint(double point[2]) = 0;
    // Added to every distance along the route.
    virtual std::uint32_t distanceOffset() = 0;
    // Milliseconds the last route calculation took; the route planner
    // stores the time of its own calculations here.
    virtual std::int32_t getLastBuildMs() { return 0; }
    virtual void setLastBuildMs(std::int32_t /*ms*/) {}
    // The route state, 0 to 5; 4 and 5 while a route is being calculated.
    // A manager that does not tell answers 0.
    virtual std::int32_t getState() { return 0; }
    // The route's elements from the present position on, and its points
    // from the present position on; null without route data.
    virtual std::unique_ptr<RouteElementIterator> getElementsAhead() { return nullptr; }
    virtual std::unique_ptr<RouteIterator> getPointsAhead() { return nullptr; }
    // Metres of the route ahead that a look at the road ahead takes in; 0
    // without route data.
    virtual float lookAheadDistance() { return 0; }
    // Seconds of the route still to drive, -1 without a route; and of them
    // the seconds spent in traffic jams.  A manager that does not tell has
    // no route.
    virtual void getRouteTimes(std::int32_t& remaining, std::int32_t& inTraffic) {
        remaining = -1;
        inTraffic = 0;
    }
    // The lanes before the next junction; none (count 0) while no lanes are
    // known, or from a manager that does not tell.
    virtual void getLanes(RouteLanes& out) { out = RouteLanes(); }

    // The route's items from the item of that index after the present
    // position on; null without a route or from a manager that does not
    // tell.
    virtual std::unique_ptr<RouteItemIterator> getRouteIterator2(std::int32_t /*index*/) { return nullptr; }
    // The distance measure of the present position, on the items' scale.
    virtual std::uint32_t positionMeasure() { return 0; }
    // The street at the present route position; empty when none.
    virtual os::String currentStreetName() { return os::String(); }
    // The signs of the current route item; false (and an empty sign) without
    // a route or from a manager that does not tell.
    virtual bool getCurrentSign(RouteSign& out) {
        out = RouteSign();
        return false;
    }
    // The index of the current route item, -1 without one; the distance
    // travelled along the route, and where the current item starts on that
    // scale (metres).
    virtual std::int32_t currentItemIndex() { return -1; }
    virtual std::uint32_t travelledDistance() { return 0; }
    virtual std::uint32_t currentItemStart() { return 0; }
    // The road candidate on the active route, or with fallback the first
    // candidate; false when there is none.
    virtual bool findRouteCandidate(bool /*fallback*/, RoadCandidate& /*out*/) { return false; }
    // The position tracker's first road candidate, with or without a
    // route; false when there is none.
    virtual bool firstCandidate(RoadCandidate& /*out*/) { return false; }

    // --- Listeners -------------------------------------------------------------------
    // No duplicates.
    virtual void addListener(RouteManagerListener* listener) = 0;
    virtual void removeListener(RouteManagerListener* listener) = 0;

    // --- Requests --------------------------------------------------------------------
    // A new route from the start point to the point.
    virtual void startCalculation(const RoutePlanPoint& point) = 0;
    // The point becomes the route's destination, and the route is calculated again.
    virtual void routeToPoint(const RoutePlanPoint& point) = 0;
    // The point joins the route as its next point.  Nothing here: the
    // route manager that keeps route points does it.
    virtual void appendPoint(const RoutePlanPoint&) {}
    // The point the next route starts from instead of the position; flag 1
    // keeps the previous one for an undo.  Nothing here, as above.
    virtual void setPendingPoint(const RoutePlanPoint&, std::int32_t /*flag*/) {}
    // Calculates the route again with the default options.  Nothing here.
    virtual void recalculateDefault() {}
    // A route file's plan for the manager to route through: first the plan
    // of the last calculation is forgotten, then the imported points are
    // taken in order.  Nothing here.
    virtual void resetPlanState() {}
    virtual void takePlan(const os::Vector<RoutePlanPoint>& /*points*/) {}
    // Drops the route: the calculation stops, the held and the saved route
    // go, and the route's listeners hear of it.
    virtual void clearRoute() = 0;
    // Clears the flag of the route holder, under the manager's own lock.
    virtual void clearHolderFlag() = 0;
    // While the route is followed and the sound is idle: the guidance
    // prompt for the current position again.
    virtual void repeatPrompt() = 0;

    // --- Settings --------------------------------------------------------------------
    // The language of the names in instructions from now on.
    virtual void setLanguage(std::uint16_t language) = 0;
    // Whether jams are shown on the map and used for routes; useChanged
    // tells that the second changed, which may need the route again.
    virtual void setJamsOptions(bool show, bool use, bool useChanged) = 0;
};

}  // namespace app
