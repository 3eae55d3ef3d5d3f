/*
 * Turns what the route manager, the road matcher and the open atlas know into the plain structs of
 * the fix history. Each query tests the pointer it depends on first and answers false without it,
 * so either may be withdrawn between calls. Both element queries fill their data through one
 * helper.
 */
#include "gps/pipeline/RouteFollowing.h"

#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "map/formats/Map.h"
#include "map/formats/RoadPoint.h"

namespace gps {

namespace {

// The old polyline is cleared before the early return, so a reused struct keeps no points of
// another element. Without a polyline the category and speed are still set. The third coordinate
// becomes the point's route value.
void followingElementData(const map::RoadPoint& point, RoadElementData& out) {
    out.firstWord = point.roadCategory;
    // The summary carries one speed, the road class's; there is no second.
    out.speeds[0] = point.classSpeed;
    // Written explicitly because speed() prefers the second value: with a class speed of 50 and 0
    // here it gives 50, while a leftover 30 would win.
    out.speeds[1] = 0;
    out.polyline.clear();
    if (!point.polyline3D) return;
    out.polyline.reserve(point.pointCount);
    for (std::uint32_t i = 0; i < point.pointCount; ++i) {
        const os::Point3& p = point.polyline3D[i];
        out.polyline.push_back({p.x, p.y, p.z});
    }
}

}  // namespace

bool ApplicationRouteFollowing::mapOpen() { return map::Map::currentMap() != nullptr; }

bool ApplicationRouteFollowing::findRouteCandidate(RouteCandidate& out) {
    guidance::RouteManager* manager = routes_;
    const guidance::RoadCandidate* candidate =
        manager != nullptr ? manager->findRouteCandidate(false) : nullptr;
    if (candidate == nullptr) return false;
    // Resetting only after a candidate is found leaves the caller's struct untouched on false, and
    // drops old element data on true.
    out = RouteCandidate();
    out.elementId = static_cast<std::int32_t>(candidate->element.element);
    out.segmentStart = candidate->segmentStart;
    out.segmentEnd = candidate->segmentEnd;
    out.projection = candidate->projected;
    out.distance = candidate->distance;
    map::Map* atlas = map::Map::currentMap();
    map::RoadPoint point;
    // A missing atlas or a failed load clears only hasData; the candidate's segment, projection
    // and distance still count, so the answer stays true.
    out.hasData = atlas != nullptr &&
                  atlas->loadElementParts(out.elementId, &point,
                                          map::RoadPoint::kSummary | map::RoadPoint::kPolyline3D, 0);
    if (out.hasData) followingElementData(point, out.data);
    return true;
}

bool ApplicationRouteFollowing::nextRoadElement(std::int32_t elementId, std::int32_t& nextId,
                                                RoadElementData& out) {
    guidance::RouteManager* manager = routes_;
    if (manager == nullptr) return false;
    map::RoadPoint point;
    nextId = manager->nextRoadElement(elementId, point);
    // By now nextId has been overwritten, so it holds -1 on this return, whereas without a manager
    // it keeps the caller's value.
    if (nextId == -1) return false;
    followingElementData(point, out);
    return true;
}

bool ApplicationRouteFollowing::lastMatchTick(std::uint32_t& tick) {
    guidance::RoadMatcher* tracker = tracker_;
    if (tracker == nullptr || tracker->candidates() == nullptr) return false;
    tick = tracker->lastUpdateTick();
    // 0 is the tracker's own "never".
    return tick != 0;
}

bool ApplicationRouteFollowing::headingAlongRoute(float& degrees) {
    guidance::RoadMatcher* tracker = tracker_;
    return tracker != nullptr && tracker->currentDirection(degrees);
}

}  // namespace gps
