/*
 * Holds a traced road as points fed in from the far end and then reversed into driving order.
 * appendPoint adds up length_ and gives each point its distance to the far end, finish must follow
 * the last append, and advance then takes the passed stretches off length_. Point and shape
 * iterators run over the same points.
 */
#include "guidance/ahead/RoadAheadRoute.h"

#include <new>

#include "base/system/Geo.h"

namespace guidance {

RoadAheadRoute::~RoadAheadRoute() = default;

bool RoadAheadRoute::appendPoint(const os::Point3& position, std::uint32_t kind, std::int32_t elementId) {
    // A replaced point adds nothing to length_, since d is 0, but must keep the old stretch or
    // advance would subtract too little. Points appended at 600, 300 and 0 m get distances 0, 300
    // and 600 and stretches 0, 300 and 300.
    const bool repeated = !points_.isEmpty() && points_.back().position == position;
    const float d = points_.isEmpty() ? 0.0f : os::geo::distance(points_.back().position.xy(), position.xy());
    const auto rounded = static_cast<std::int32_t>(d + 0.5f);
    // Appended from the far end, so the point's distance is what lies
    // between it and that end, and value32 the stretch to the point that
    // follows it once the points are reversed.
    const std::int32_t stretch = repeated ? points_.back().value32 : static_cast<std::int32_t>(d);
    RoutePoint point;
    point.set(position, elementId, RoutePoint::kBuilt, os::String(), kind, 0, 0, 0, stretch,
              length_ + rounded, 0);
    if (repeated) {
        points_.back() = std::move(point);
    } else {
        if (!points_.pushBack(std::move(point))) return false;
        bounds_.add(position.xy());
    }
    // Reached only once the point is stored, so a failed append leaves the length as it was.
    length_ += rounded;
    return true;
}

void RoadAheadRoute::finish() {
    // Reversed first, so that index i counts in driving order when the angles are taken.
    points_.reverse();
    for (std::uint32_t i = 0; i < points_.size(); ++i)
        points_[i].setTurnAngle(static_cast<std::int32_t>(turnAngleAt(i)));
}

RouteIteratorHolder RoadAheadRoute::createManeuverIterator(const render::MapViewport&) { return {}; }
RouteIteratorHolder RoadAheadRoute::createTurnIterator(std::int32_t) { return {}; }
RouteIteratorHolder RoadAheadRoute::createPointIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}
RouteIteratorHolder RoadAheadRoute::createShapeIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}
RouteIteratorHolder RoadAheadRoute::createMarkIterator(std::int32_t) { return {}; }
RouteIteratorHolder RoadAheadRoute::createElementIterator(std::int32_t) { return {}; }
RouteIteratorHolder RoadAheadRoute::createContinuationIterator(bool) { return {}; }

std::int32_t RoadAheadRoute::pathCost() { return pathCost_ != -1 ? pathCost_ : sumCost(false); }

TravelTime RoadAheadRoute::travelTime(app::JamSource* jams, float) {
    return cachedTravelTime(jams, false, jamStamp_, time_, delay_);
}

std::int32_t RoadAheadRoute::jamTime(app::JamSource* jams) { return sumJamCost(jams); }

bool RoadAheadRoute::coversElement(std::int32_t elementId) {
    for (std::uint32_t i = 0; i < points_.size(); ++i)
        if (points_[i].elementId == elementId) return true;
    return false;
}

bool RoadAheadRoute::advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    const std::uint32_t old = passPoints(n, passed, out);
    // With points at 0, 300 and 600 m, passing the first takes its stretch of 300 off the length
    // of 600.
    for (std::uint32_t i = old; i < old + passed; ++i) length_ -= points_[i].value32;
    if (length_ < 0) length_ = 0;
    // The cached time still included the stretches just passed, so it is dropped.
    time_ = -1;
    delay_ = 0;
    return !atEnd();
}

std::unique_ptr<Route> RoadAheadRoute::clone() const {
    std::unique_ptr<RoadAheadRoute> copy(new (std::nothrow) RoadAheadRoute);
    // Null when either the route or its points cannot be allocated.
    if (!copy || !copy->points_.assign(points_)) return nullptr;
    copy->firstUnpassed_ = firstUnpassed_;
    copy->bounds_ = bounds_;
    copy->pathCost_ = pathCost_;
    copy->time_ = time_;
    copy->delay_ = delay_;
    copy->length_ = length_;
    return copy;
}

}  // namespace guidance
