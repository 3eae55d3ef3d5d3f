// What the areas below route management ask of the route manager, the one
// object through which the program holds and drives the active route: its
// queries and requests, its listener interface, and the records of route
// points and route plan points it takes and hands out.  The route manager
// (guidance/) implements RouteManager and installs it at start-up; the
// application owns it from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "app/core/Services.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace graphics {
struct ImageSpec;
}

namespace app {

// The object information a route point may carry, shared between copies.
class RoutePointInfo : public os::RefObject {
public:
    std::int32_t objectId = -1;
    os::String name;
    std::int32_t value = 0;
    std::uint8_t flag = 0;
    // The object's own icon; null for none.
    const graphics::ImageSpec* icon = nullptr;
};

// A point of the active route.
struct RoutePoint {
    // Bits of the bit word.
    static constexpr std::uint32_t kPlanPointBit = 1u << 21;
    static constexpr std::uint32_t kHeadingFlagBit = 1u << 22;

    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t id = -1;
    std::uint32_t bits = 0;
    os::String name;
    // The distance value along the route.
    std::int32_t routeMark = 0;
    // Copies share it.
    os::RefPtr<RoutePointInfo> info;

    bool isPlanPoint() const { return (bits & kPlanPointBit) != 0; }
    // The 9-bit field at bits 11-19, minus 180.
    std::int32_t heading() const { return static_cast<std::int32_t>((bits >> 11) & 0x1FF) - 180; }
    std::uint8_t headingFlag() const { return (bits & kHeadingFlagBit) ? 1 : 0; }
};

// A point of the route plan: a start, a via point or a target, in map units.
// Route commands, links, imported routes and the route calculation all pass
// targets as these; a route point made from one carries it through the route
// and back unchanged (guidance::PlanRoutePoint).
struct RoutePlanPoint {
    RoutePlanPoint() = default;
    explicit RoutePlanPoint(os::Point position, os::String pointName = os::String())
        : x(position.x), y(position.y), name(std::move(pointName)) {}
    // From the first three words as a route point carries them: x, y and
    // flags.
    // Copies share nothing with their source.  A list that cannot get the
    // room for the source's items is left empty while the other members are
    // still copied, so a copy short of memory never mixes the old point's
    // list with the new point's fields.
    RoutePlanPoint(const RoutePlanPoint& other);
    RoutePlanPoint& operator=(const RoutePlanPoint& other);
    RoutePlanPoint(RoutePlanPoint&& other) noexcept = default;
    RoutePlanPoint& operator=(RoutePlanPoint&& other) noexcept = default;
    ~RoutePlanPoint() = default;

    static RoutePlanPoint fromWords(const os::Point3& words) {
        RoutePlanPoint point;
        point.x = words.x;
        point.y = words.y;
        point.flags = words.z;
        return point;
    }

    os::Point position() const { return {x, y}; }
    os::Point3 words() const { return {x, y, flags}; }

    // The route point a list shows for it: its position and name.
    RoutePoint toRoutePoint() const {
        RoutePoint point;
        point.x = x;
        point.y = y;
        point.name = name;
        return point;
    }

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t flags = 0;
    // The graph node it stands on; -1 for none.
    std::int32_t index = -1;
    // Where the point may lie; a target may carry further target positions
    // (the shape of a target that is not a single point).
    os::Vector<os::Point> candidates;
    // Empty when the point has none.
    os::String name;
    // The road elements the point lies on.
    os::Vector<std::int32_t> elementIds;
    std::uint8_t type = 0;
    // The plan's own mark of the point; -1 for none.
    std::int16_t tag = -1;
};

// The active route's points, one at a time.
class RouteIterator {
public:
    virtual ~RouteIterator() = default;
    virtual bool isValid() const = 0;
    // Only while valid.
    virtual const RoutePoint& current() const = 0;
    virtual void advance() = 0;
};

// An element of the route ahead of the present position, as the map view
// reads it to take in the road ahead.
struct RouteElementAhead {
    // The route is walked by its own polyline from here on: its points
    // ahead come from getPointsAhead, not from the elements.
    bool polyline = false;
    // The element stands for one point, its position.
    bool pointElement = false;
    os::Point position{0, 0};
    // The element's shape points in route order; empty when it has none.
    os::Vector<os::Point> shape;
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

// One lane before a junction.
struct LaneDescriptor {
    // The directions a lane allows, one bit each, from the leftmost to the
    // rightmost.
    static constexpr std::uint8_t kUTurnLeft = 0x40;
    static constexpr std::uint8_t kLeft = 0x20;
    static constexpr std::uint8_t kKeepLeft = 0x10;
    static constexpr std::uint8_t kStraight = 0x08;
    static constexpr std::uint8_t kKeepRight = 0x04;
    static constexpr std::uint8_t kRight = 0x02;
    static constexpr std::uint8_t kUTurnRight = 0x01;
    static constexpr std::uint8_t kLeftSide = 0x70;
    static constexpr std::uint8_t kRightSide = 0x07;
    static constexpr std::uint8_t kDirections = 0x7F;
    // Bit 7 of ours: there is no active route (the lanes are shown while
    // driving without one).
    static constexpr std::uint8_t kNoRoute = 0x80;

    // The lane's directions.
    std::uint8_t mask = 0;
    // kNoRoute, and in bits 0 to 6 the direction the route takes from this
    // lane; 0 when the route does not use the lane.
    std::uint8_t ours = 0;

    bool operator==(const LaneDescriptor& o) const { return mask == o.mask && ours == o.ours; }
};

// The lanes of the road before the next junction on the route, as the
// route manager hands them to the lanes gauge.
struct RouteLanes {
    static constexpr std::int32_t kMaxLanes = 8;

    LaneDescriptor lanes[kMaxLanes];
    // 0 when no lanes are known.
    std::uint8_t laneCount = 0;
    // Metres from the first point of the approach to the junction, and
    // metres still to drive to it.
    float totalDistance = 0;
    float remainingDistance = 0;
};

// What the route tells the driver at an item of the route ahead.
struct RouteManeuver {
    // Kinds: straight on, which the maneuver gauge passes over, and a
    // maneuver shown by the skin picture its text names.
    static constexpr std::int32_t kStraightOn = 0;
    static constexpr std::int32_t kNamedPicture = 11;

    std::int32_t kind = kStraightOn;
    // The skin picture of the maneuver; -1 where the picture is drawn from
    // the turn angle.
    std::int32_t picture = -1;
    os::String text;
    // The junction's angle field (9 bits): the turn angle plus 180 degrees.
    std::uint16_t junctionAngle = 180;
    // The road's side flag.
    std::uint8_t side = 0;
};

// An item of the route ahead: a maneuver, a point of the route plan, or a
// plain stretch of road.
struct RouteItem {
    // Bit of the flags word: the item is a point of the route plan.
    static constexpr std::uint32_t kRoutePoint = 0x200000;

    bool hasManeuver = false;
    RouteManeuver maneuver;
    std::uint32_t flags = 0;
    // A route point that is a via point, not the destination.
    bool viaPoint = false;
    // Metres; decreases along the route, on the scale of positionMeasure.
    std::uint32_t measure = 0;

    bool isRoutePoint() const { return (flags & kRoutePoint) != 0; }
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

// One sign of the signpost ahead: its plate colour (0 green, 1 blue, 2 red,
// 3 brown, 4 yellow, 5 white, 6 grey), the kind of place it announces, its
// distance in metres (0 for none) and its text.
struct RouteSignpost {
    std::int32_t colour = 1;
    std::uint16_t code = 0;
    std::uint16_t distance = 0;
    os::String text;
};

// What the road signs of the current route item say: the destinations, the
// signs in the route's order, and the highway exit's number and side.
struct RouteSign {
    os::Vector<os::String> names;
    os::Vector<RouteSignpost> signposts;
    os::String exitText;
    bool exitOnLeft = false;
};

// The road the vehicle is matched to.
struct RoadCandidate {
    os::String name;
    // The road's data part that holds the speed limit could be loaded.
    bool speedLimitKnown = false;
    // km/h.
    std::uint8_t speedLimit = 0;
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
class RouteManager : public Service {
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
