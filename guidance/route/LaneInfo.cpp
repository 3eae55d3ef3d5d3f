/*
 * Turns the roads that each lane of a junction leads into into lane descriptors, and tracks the
 * distance left on the approach. A road is stored once under its key and lanes hold only keys, so
 * a changed direction reaches all the lanes that share the road. Roads, route marks and laneCount
 * must be in place before compute(), which straightens the angles, settles the keeps and only then
 * builds the masks. The path and its two distances do not depend on that work.
 */
#include "guidance/route/LaneInfo.h"

#include <cmath>

#include "app/route/LaneImages.h"
#include "base/system/Geo.h"
#include "guidance/route/Maneuver.h"

namespace guidance {

namespace {

using app::LaneDescriptor;

// Whole degrees of an angle; angles far outside a turn's range, or not a
// number, are held to a range that still classifies them (a U-turn) and
// converts safely.
std::int32_t laneWholeDegrees(float degrees) {
    // NaN would fail both comparisons below and reach the cast, whose result is undefined for it.
    if (std::isnan(degrees)) return 0;
    if (degrees > 1000.0f) return 1000;
    if (degrees < -1000.0f) return -1000;
    return static_cast<std::int32_t>(degrees);
}

}  // namespace

// Coarser than the turn codes: sharp and ordinary turns share a bit, and a roundabout counts as
// straight on.
std::uint8_t laneBitOfTurnCode(std::int32_t code) {
    switch (code) {
    case kNoTurn:
    case kRoundaboutTurn:
    case kStraightOn:
        return LaneDescriptor::kStraight;
    case kKeepLeft:
        return LaneDescriptor::kKeepLeft;
    case kKeepRight:
        return LaneDescriptor::kKeepRight;
    case kTurnLeft:
    case kSharpLeft:
        return LaneDescriptor::kLeft;
    case kTurnRight:
    case kSharpRight:
        return LaneDescriptor::kRight;
    case kUTurnRight:
        return LaneDescriptor::kUTurnRight;
    case kUTurnLeft:
        return LaneDescriptor::kUTurnLeft;
    default:
        return 0;
    }
}

std::uint8_t laneBitOfAngle(float degrees) {
    return laneBitOfTurnCode(plainTurnCode(laneWholeDegrees(degrees)));
}

void LaneInfo::clear() {
    laneCount = 0;
    totalDistance = 0;
    remainingDistance = 0;
    path.clearAndFree();
    roads.clear(false);
    for (std::int32_t i = 0; i < kMaxLanes; ++i) {
        laneRoads[i].resize(0);
        lanes[i] = LaneDescriptor();
    }
}

// A key that is already known keeps its first angle; the new angle is ignored and only the lane
// gains the key.
bool LaneInfo::addLaneRoad(std::int32_t lane, std::uint32_t key, float angle) {
    // The lane index comes from the map's lane count, which may claim more
    // lanes than a junction can show.
    if (lane < 0 || lane >= kMaxLanes) return false;
    if (roads.find(key) == nullptr) {
        LaneRoad road;
        road.directions = laneBitOfAngle(angle);
        road.key = key;
        road.angle = angle;
        if (roads.insert(key, road) == nullptr) return false;
    }
    return laneRoads[lane].pushBack(key);
}

void LaneInfo::markRouteRoad(std::uint32_t key) {
    if (LaneRoad* road = roads.find(key)) road->onRoute = 1;
}

// Two roads under 10 degrees differ by less than 10, so a reference is found only when exactly one
// road is that close; second then still holds 180. With 8 and 50, the 8 becomes 0 and the 50
// becomes 42, which changes it from a right turn to a keep-right.
void LaneInfo::straighten() {
    LaneRoad* candidate = nullptr;
    float smallest = 180.0f;
    float second = 180.0f;
    os::HashMap<std::uint32_t, LaneRoad>::Iterator walk(roads);
    while (LaneRoad* road = walk.next()) {
        const float a = std::fabs(road->angle);
        // The negated comparison also skips a NaN angle.
        if (!(a < kStraightReference)) continue;
        if (a < smallest) {
            second = smallest;
            smallest = a;
            candidate = road;
        } else if (a < second) {
            second = a;
        }
    }
    if (candidate == nullptr || second - smallest < kStraightReference) return;
    const float reference = candidate->angle;
    os::HashMap<std::uint32_t, LaneRoad>::Iterator again(roads);
    while (LaneRoad* road = again.next()) {
        if (road == candidate) continue;
        road->angle -= reference;
        road->directions = laneBitOfAngle(road->angle);
    }
    candidate->angle = 0.0f;
    candidate->directions = LaneDescriptor::kStraight;
}

void LaneInfo::settleKeeps(std::uint32_t lane) {
    std::uint8_t bits = 0;
    for (std::uint32_t i = 0; i < laneRoads[lane].size(); ++i)
        if (const LaneRoad* road = roads.find(laneRoads[lane][i])) bits |= road->directions;
    // A keep-left beside a turn to the right side (or the reverse) is a plain
    // turn when the lane also goes straight, else the lane's straight on.
    if ((bits & LaneDescriptor::kLeftSide) == 0 || (bits & LaneDescriptor::kRightSide) == 0) return;
    // Taken from the directions as they stood before the loop below rewrites them, so the order of
    // the roads within the lane does not matter.
    const bool straight = (bits & LaneDescriptor::kStraight) != 0;
    for (std::uint32_t i = 0; i < laneRoads[lane].size(); ++i) {
        LaneRoad* road = roads.find(laneRoads[lane][i]);
        if (road == nullptr) continue;
        if ((road->directions & LaneDescriptor::kKeepLeft) != 0) {
            road->directions = straight ? LaneDescriptor::kLeft : LaneDescriptor::kStraight;
        } else if ((road->directions & LaneDescriptor::kKeepRight) != 0) {
            road->directions = straight ? LaneDescriptor::kRight : LaneDescriptor::kStraight;
        }
    }
}

void LaneInfo::compute(bool noRoute) {
    if (laneCount > kMaxLanes) laneCount = kMaxLanes;
    straighten();
    // Every lane is settled before a mask is built, because a later lane may rewrite a road that
    // an earlier lane shares.
    for (std::uint32_t lane = 0; lane < laneCount; ++lane) settleKeeps(lane);
    for (std::uint32_t lane = 0; lane < laneCount; ++lane) {
        LaneDescriptor& d = lanes[lane];
        d.mask = 0;
        std::uint8_t route = 0;
        for (std::uint32_t i = 0; i < laneRoads[lane].size(); ++i) {
            const LaneRoad* road = roads.find(laneRoads[lane][i]);
            if (road == nullptr) continue;
            d.mask |= road->directions;
            // When several roads of a lane are on the route, the last one entered wins; their bits
            // are not combined.
            if (road->onRoute != 0) route = road->directions;
        }
        d.ours = static_cast<std::uint8_t>((noRoute ? LaneDescriptor::kNoRoute : 0) | route);
    }
}

bool LaneInfo::setPath(const os::Vector<LanePathPoint>& points) {
    path.clearAndFree();
    totalDistance = 0;
    remainingDistance = 0;
    // An empty approach is a success with both distances 0, and it has no points[0] to read below.
    if (points.isEmpty()) return true;
    if (!path.append(&points[0], points.size())) return false;
    totalDistance = points[0].remaining;
    remainingDistance = totalDistance;
    return true;
}

// Points are matched by exact coordinates, starting at index 1 because the first point ends no
// segment of the approach. With 200, 120 and 0 remaining, a segment ending at the second point
// gives the distance to that point plus 120.
void LaneInfo::updateRemaining(const os::Point& matched, const os::Point& segmentEnd) {
    remainingDistance = 0;
    if (path.size() < 2) return;
    for (std::uint32_t i = 1; i < path.size(); ++i) {
        const LanePathPoint& p = path[i];
        if (p.x != segmentEnd.x || p.y != segmentEnd.y) continue;
        remainingDistance = os::geo::distance(matched, os::Point{p.x, p.y}) + p.remaining;
        return;
    }
}

float LaneInfo::progressPercent() const { return app::laneProgress(*this); }

}  // namespace guidance
