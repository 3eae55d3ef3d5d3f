#include "guidance/route/PointRoute.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/route/RouteRecords.h"
#include "base/system/Geo.h"

namespace guidance {

PointRoute::~PointRoute() = default;

std::unique_ptr<PointRoute> PointRoute::fromDescription(const os::Vector<app::RoutePlanPoint>& description) {
    std::unique_ptr<PointRoute> route(new (std::nothrow) PointRoute);
    if (!route) return nullptr;
    // Appended from the end back to the start; the last point is left out.
    for (std::uint32_t i = description.size(); i >= 2; --i)
        if (!route->appendPoint(description[i - 2])) return nullptr;
    route->finish();
    return route;
}

bool PointRoute::appendPoint(const app::RoutePlanPoint& plan) {
    const os::Point3 position = plan.words();
    // A repeated position adds nothing: the point already there keeps the
    // length and cost of its stretch, which a point measured against itself
    // (0 m) would wipe out.
    if (!points_.isEmpty() && points_.back().position == position) return true;
    const float d = points_.isEmpty() ? 0.0f : os::geo::distance(position.xy(), points_.back().position.xy());
    const auto rounded = static_cast<std::int32_t>(std::floor(d + 0.5f));
    const auto metres = static_cast<std::int32_t>(d);
    RoutePoint point;
    point.set(position, -1, 0, os::String(), 0, 0, 0, 0, metres, length_ + rounded,
              static_cast<std::uint32_t>(metres));
    if (!points_.pushBack(std::move(point))) return false;
    bounds_.add(position.xy());
    length_ += rounded;
    return true;
}

void PointRoute::finish() {
    points_.reverse();
    // The angle goes where route points keep it; the element id stays -1,
    // so no stretch of the route is mistaken for one element.
    for (std::uint32_t i = 0; i < points_.size(); ++i)
        points_[i].setTurnAngle(static_cast<std::int32_t>(turnAngleAt(i)));
}

RouteIteratorHolder PointRoute::createManeuverIterator(const render::MapViewport&) { return {}; }
RouteIteratorHolder PointRoute::createTurnIterator(std::int32_t) { return {}; }
RouteIteratorHolder PointRoute::createPointIterator(std::int32_t offset) { return pointsFromCursor(offset); }
RouteIteratorHolder PointRoute::createShapeIterator(std::int32_t offset) { return pointsFromCursor(offset); }
RouteIteratorHolder PointRoute::createMarkIterator(std::int32_t) { return {}; }
RouteIteratorHolder PointRoute::createElementIterator(std::int32_t) { return {}; }
RouteIteratorHolder PointRoute::createContinuationIterator(bool) { return {}; }

std::int32_t PointRoute::pathCost() {
    if (costTotal_ < 0) costTotal_ = sumCost(true);
    return costTotal_;
}

TravelTime PointRoute::travelTime(app::JamSource* jams, float) {
    return cachedTravelTime(jams, true, jamStamp_, time_, delay_);
}

std::int32_t PointRoute::jamTime(app::JamSource*) { return pathCost(); }

bool PointRoute::advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    const std::uint32_t old = passPoints(n, passed, out);
    for (std::uint32_t i = old; length_ > 0 && i < old + passed; ++i) length_ -= points_[i].value32;
    costTotal_ = -1;
    time_ = -1;
    delay_ = 0;
    return !atEnd();
}

std::unique_ptr<Route> PointRoute::clone() const {
    std::unique_ptr<PointRoute> copy(new (std::nothrow) PointRoute);
    if (!copy || !copy->points_.assign(points_)) return nullptr;
    copy->firstUnpassed_ = firstUnpassed_;
    copy->bounds_ = bounds_;
    copy->costTotal_ = costTotal_;
    copy->time_ = time_;
    copy->delay_ = delay_;
    copy->length_ = length_;
    return copy;
}

}  // namespace guidance
