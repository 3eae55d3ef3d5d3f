/*
 * Builds a path as two parallel arrays, the route points and their whole-metre distances from the
 * start, and answers cursor, element and bounds queries from them. Queries start at the first
 * point at or beyond the vehicle, so a vehicle between two points is reported at the next one.
 * Driving moves the vehicle before any event goes out, so a listener that queries the path back
 * sees the new place.
 */
#include "warnings/testing/ScriptedPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/geometry/MapUnits.h"
#include "guidance/route/Route.h"
#include "warnings/testing/EngineFakes.h"

namespace warnings::testing {

// The provider base wants a host; a scripted path answers everything from
// its own script, so the host is never asked for anything.
class ScriptedPath::IdleHost final : public IdlePathHost {
public:
    IdleHost() : IdlePathHost(true) {}
};

os::RefPtr<ScriptedPath> ScriptedPath::make(const std::vector<ScriptedElement>& elements) {
    auto path = os::RefPtr<ScriptedPath>::adopt(new ScriptedPath(std::make_unique<IdleHost>()));
    for (const ScriptedElement& element : elements) path->add(element);
    return path;
}

// The base keeps a reference to the host, which the member below owns; the
// base never uses it, not even while it is destroyed.
ScriptedPath::ScriptedPath(std::unique_ptr<IdleHost> host) : PathProvider(*host), host_(std::move(host)) {
    valid_ = true;
}

// Defined here because destroying the unique_ptr needs the complete IdleHost, which the header
// only declares.
ScriptedPath::~ScriptedPath() = default;

std::int32_t ScriptedPath::elementOf(std::int32_t linkId, std::int32_t mapNumber) {
    return static_cast<std::int32_t>(
        app::RoutingGraph::makeElementId(mapNumber, static_cast<std::uint32_t>(linkId)));
}

os::Point ScriptedPath::pointAt(double metres, double north) {
    return os::Point{kOrigin.x + os::geo::metresToUnits(static_cast<float>(metres)),
                     kOrigin.y + os::geo::metresToUnits(static_cast<float>(north))};
}

std::int32_t ScriptedPath::length() const { return distances_.empty() ? 0 : distances_.back(); }

void ScriptedPath::add(const ScriptedElement& element) {
    auto push = [this, &element](std::int32_t metres) {
        guidance::RoutePoint point;
        point.position = os::Point3{pointAt(metres).x, pointAt(metres).y, 0};
        point.elementId = element.elementId;
        points_.pushBack(point);
        distances_.push_back(metres);
    };
    const std::int32_t start = length();
    // Only the first element pushes its own start; a later one shares the last point before it.
    // 300 m with two inner points, then 200 m with none, give points at 0, 100, 200, 300 and 500.
    if (distances_.empty()) {
        push(0);
    } else {
        // The joint of two elements carries the later one.
        points_[points_.size() - 1].elementId = element.elementId;
    }
    // Each point is rounded from the full length, so rounding errors do not add up: 100 m with two
    // inner points gives 33 and 67.
    for (std::int32_t i = 1; i <= element.innerPoints; ++i)
        push(start + static_cast<std::int32_t>(
                         std::lround(static_cast<double>(element.length) * i / (element.innerPoints + 1))));
    push(start + element.length);
    // The points hold the distance left to the end, so each append must rewrite them all: 300,
    // 200, 100, 0 becomes 500, 400, 300, 200, 0 once 200 m are added.
    const std::int32_t total = length();
    for (std::uint32_t i = 0; i < points_.size(); ++i) points_[i].distance = total - distances_[i];
}

std::uint32_t ScriptedPath::firstPointFrom(float metres) const {
    const auto at = std::find_if(distances_.begin(), distances_.end(),
                                 [metres](std::int32_t d) { return static_cast<float>(d) >= metres; });
    return static_cast<std::uint32_t>(at - distances_.begin());
}

void ScriptedPath::createCursor(PathIterator& out) {
    out.clear();
    const std::uint32_t first = firstPointFrom(vehicle_);
    if (!valid_ || first >= points_.size()) return;
    // Walks back to where the element begins, which may lie behind the vehicle. With the vehicle
    // at 420 on 300 m plus 200 m, first is the point at 500, the walk stops at the joint at 300,
    // and the offset is 200. Neighbours with equal ids count as one element.
    std::uint32_t elementBegin = first;
    while (elementBegin > 0 && points_[elementBegin - 1].elementId == points_[first].elementId)
        --elementBegin;
    // How far the first point lies into its element.
    out = PathIterator(length(),
                       guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(points_, first)),
                       distances_[first] - distances_[elementBegin]);
}

void ScriptedPath::position(os::Point& out) {
    // Held to the path's ends, so a vehicle beyond the end still has a position although it gets
    // no cursor.
    out = pointAt(std::clamp(static_cast<double>(vehicle_), 0.0, static_cast<double>(length())));
}

bool ScriptedPath::bounds(os::Rect& out) {
    if (!valid_ || points_.isEmpty()) return false;
    out = os::Rect();
    // The two ends are enough, as the points run straight east.
    out.add(points_[0].position.xy());
    out.add(points_[points_.size() - 1].position.xy());
    return true;
}

void ScriptedPath::createElementIterator(guidance::RouteIteratorHolder& out) {
    out.reset();
    if (!valid_) return;
    elementStarts_.clearAndFree();
    const std::uint32_t first = firstPointFrom(vehicle_);
    // The first entry is the next point ahead, not the element's beginning: from 150 on that path
    // the entries lie at 200 and 300.
    for (std::uint32_t i = first; i < points_.size(); ++i)
        if (i == first || points_[i].elementId != points_[i - 1].elementId)
            elementStarts_.pushBack(points_[i]);
    out.reset(new guidance::RoutePointVectorIterator(elementStarts_, 0));
}

void ScriptedPath::createContinuationIterator(guidance::RouteIteratorHolder& out) { out.reset(); }

void ScriptedPath::driveTo(float metres) {
    if (!valid_) return;
    // Taken before the vehicle moves; driving backwards gives a negative advance.
    const float moved = metres - vehicle_;
    vehicle_ = metres;
    PathPositionEvent at;
    // Beyond the end the cursor is empty, yet both events are still sent.
    createCursor(at.cursor);
    events_.dispatch(at);
    PathAdvancedEvent advanced;
    advanced.metres = moved;
    events_.dispatch(advanced);
}

}  // namespace warnings::testing
