#include "guidance/route/PlanPointRoute.h"

#include <algorithm>
#include <new>

namespace guidance {

PlanPointRoute::~PlanPointRoute() = default;

bool PlanPointRoute::appendPoint(const RoutePoint& point) {
    if (!points_.pushBack(point)) return false;
    bounds_.add(point.position.xy());
    return true;
}

RouteIteratorHolder PlanPointRoute::createManeuverIterator(const render::MapViewport&) { return {}; }
RouteIteratorHolder PlanPointRoute::createTurnIterator(std::int32_t) { return {}; }
RouteIteratorHolder PlanPointRoute::createPointIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}
RouteIteratorHolder PlanPointRoute::createShapeIterator(std::int32_t offset) {
    return pointsFromCursor(offset);
}
RouteIteratorHolder PlanPointRoute::createMarkIterator(std::int32_t) { return {}; }
RouteIteratorHolder PlanPointRoute::createElementIterator(std::int32_t) { return {}; }
RouteIteratorHolder PlanPointRoute::createContinuationIterator(bool) { return {}; }

std::int32_t PlanPointRoute::length() {
    std::uint32_t metres = 0;
    for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i)
        metres += static_cast<std::uint32_t>(points_[i].value32);
    return static_cast<std::int32_t>(metres);
}

std::int32_t PlanPointRoute::pathCost() { return sumCost(true); }

TravelTime PlanPointRoute::travelTime(app::JamSource* jams, float) { return sumTravelTime(jams, true); }

std::int32_t PlanPointRoute::jamTime(app::JamSource*) { return pathCost(); }

bool PlanPointRoute::coversElement(std::int32_t elementId) {
    if (elementId == -1) return false;
    for (std::uint32_t i = static_cast<std::uint32_t>(firstUnpassed_); i < points_.size(); ++i)
        if (points_[i].elementId == elementId) return true;
    return false;
}

bool PlanPointRoute::advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) {
    passPoints(n, passed, out);
    return !atEnd();
}

std::unique_ptr<Route> PlanPointRoute::clone() const {
    std::unique_ptr<PlanPointRoute> copy(new (std::nothrow) PlanPointRoute);
    if (!copy || !copy->points_.assign(points_)) return nullptr;
    copy->firstUnpassed_ = firstUnpassed_;
    copy->bounds_ = bounds_;
    return copy;
}

}  // namespace guidance
