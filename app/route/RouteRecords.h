// The records of the active route that the route manager hands out and
// takes: its points, the points of its plan, its elements and items ahead,
// the lanes and signs before the next junction and the road the vehicle is
// matched to.  Routing, guidance and the screens pass these by value.
#pragma once

#include <cstdint>
#include <utility>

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

// A point of the active route as the route manager hands it out; the route
// model's own point is guidance::RoutePoint.
struct RoutePointRecord {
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
    RoutePointRecord toPointRecord() const {
        RoutePointRecord point;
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

}  // namespace app
