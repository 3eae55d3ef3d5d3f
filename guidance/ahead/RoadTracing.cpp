/*
 * Chains road elements into a path by comparing their directions at each node. traceRoadAhead
 * loads the start element, collects its points, and lets nextRoadElement both choose the follower
 * and leave that follower's record ready for the next pass. The collected points are then appended
 * backwards to a RoadAheadRoute, which becomes the single leg of the result. The two distance
 * functions stand apart from tracing and just measure.
 */
#include "guidance/ahead/RoadTracing.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/route/RouteRecords.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "guidance/ahead/RoadAheadRoute.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/RoutePoint.h"
#include "map/formats/RoadPoint.h"

namespace guidance {

namespace {

// The kind every traced point carries.
constexpr std::uint32_t kTracedPointKind = 5;
// cos 45 degrees: the widest turn tracing follows.
constexpr double kCosWidestTurn = 0.70710677;

// Items stay in driving order until the trace is complete, because the route has to be built from
// the far end.
struct TraceItem {
    os::Point3 position;
    std::int32_t element = -1;
};

// The trace grows by half its size at a time.
bool appendItem(std::vector<TraceItem>& items, const TraceItem& item) {
    if (items.size() == items.capacity()) {
        // Reserving inside the try turns a memory shortage into false and leaves push_back no need
        // to reallocate. Requested capacities run 16, 24, 36 and so on.
        const std::size_t grow = items.empty() ? 16 : std::max<std::size_t>(items.size() / 2, 1);
        try {
            items.reserve(items.size() + grow);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    items.push_back(item);
    return true;
}

bool samePosition(const os::Point3& a, const os::Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

std::int32_t traceRoadAhead(RoadShapeQueries* atlas, std::int32_t& tracingEnd, CompositeRoute& path,
                            std::int32_t limit) {
    if (tracingEnd == -1) return 0;
    std::int32_t e = tracingEnd;
    std::int64_t total = 0;
    std::vector<TraceItem> items;
    map::RoadPoint record;
    bool loaded = false;
    try {
        loaded = atlas != nullptr && atlas->loadElement(e, record, RoadShapeQueries::kSummaryAndShape3D);
    } catch (const os::Exception&) {
        loaded = false;
    }
    if (!loaded) {
        // An unloadable start is not an early return: the code below still replaces the path, with
        // one that has no points.
        e = -1;
    } else {
        while (true) {
            for (std::uint32_t i = 0; i < record.pointCount && record.polyline3D; ++i) {
                const os::Point3& p = record.polyline3D[i];
                // The joint of two elements keeps the later element.
                if (items.empty() || !samePosition(items.back().position, p)) {
                    if (!appendItem(items, {p, e})) break;
                } else {
                    items.back().element = e;
                }
            }
            // The length must be added before nextRoadElement overwrites record with the
            // follower's summary and 3D shape. Whole elements are traced, so a limit of 150 with
            // elements of 100 m stops at 200.
            total += record.length;
            std::int32_t next = -1;
            nextRoadElement(atlas, e, record, next);
            e = next;
            if (e == -1 || total >= limit) break;
        }
    }
    tracingEnd = e;

    std::unique_ptr<RoadAheadRoute> route(new (std::nothrow) RoadAheadRoute);
    if (!route) return 0;
    for (std::size_t i = items.size(); i > 0; --i)
        if (!route->appendPoint(items[i - 1].position, kTracedPointKind, items[i - 1].element)) return 0;
    route->finish();

    CompositeRoute traced;
    app::RoutePlanPoint end;
    if (!route->points().isEmpty()) {
        const os::Point3& last = route->points().back().position;
        end.x = last.x;
        end.y = last.y;
    }
    if (!items.empty() && !end.elementIds.pushBack(items.back().element)) return 0;
    if (!traced.appendLeg(std::move(route), end)) return 0;
    // The caller's path changes only here, so a failure in building the route or the leg leaves it
    // untouched, although tracingEnd has already moved.
    traced.swap(path);

    // The first point's distance is measured to the far end, so it is the length of the whole
    // trace.
    RouteIteratorHolder shape = path.createShapeIterator(0);
    return shape.isValid() ? shape->currentConst().distance : 0;
}

bool nextRoadElement(RoadShapeQueries* atlas, std::int32_t element, map::RoadPoint& record,
                     std::int32_t& next) {
    next = -1;
    if (atlas == nullptr || element == -1) return false;
    try {
        if (!atlas->loadElement(element, record, RoadShapeQueries::kEndAndShape)) return false;
        if (record.pointCount < 2 || !record.polyline) return false;
        std::vector<RoadLink> links;
        links.reserve(atlas->linkCapacity());
        const std::uint32_t k = atlas->elementLinks(element, record.endNode, links);

        // Both points are copied because loading the candidates reuses record. They give the
        // direction in which the element arrives at the node.
        const os::Point from = record.polyline[record.pointCount - 2];
        const os::Point node = record.polyline[record.pointCount - 1];
        const std::int32_t c = os::fixedCos(node.y);
        // Longitude differences shrink with the cosine of the latitude, held in units of 1/0x8000.
        // At 60 degrees a dx of 1000 becomes 500, which makes angles comparable with dy.
        const std::int32_t dx = os::mulDiv(node.x - from.x, c, 0x8000);
        const std::int32_t dy = node.y - from.y;
        const auto L = static_cast<std::int64_t>(os::hypot(dx, dy));
        // Candidates are compared by L times the cosine of their turn, which avoids computing
        // angles. With L 1000 the bar starts at 707; a turn of 30 degrees scores 866 and raises
        // it, so one of 40 degrees, scoring 766, is then skipped. An equal score passes and
        // replaces the earlier choice.
        std::int64_t best = static_cast<std::int64_t>(static_cast<double>(L) * kCosWidestTurn);
        std::int32_t chosen = -1;

        for (std::uint32_t i = 0; i < k && i < links.size(); ++i) {
            const auto m = static_cast<std::int32_t>(links[i].element);
            if (!atlas->loadElement(m, record, RoadShapeQueries::kSummaryAndShape3D)) continue;
            if (excludedForVehicle(record) || !record.polyline3D) continue;
            // The candidate's first shape point away from the node gives its
            // direction; one that never leaves the node has none.
            std::uint32_t j = 0;
            while (j < record.pointCount && record.polyline3D[j].x == node.x &&
                   record.polyline3D[j].y == node.y)
                ++j;
            if (j == record.pointCount) continue;
            const std::int32_t wx = os::mulDiv(record.polyline3D[j].x - node.x, c, 0x8000);
            const std::int32_t wy = record.polyline3D[j].y - node.y;
            const std::int64_t dot = std::int64_t{wx} * dx + std::int64_t{wy} * dy;
            // Drops turns of 90 degrees or more, and also keeps the division below from a zero
            // length, since a zero vector has a zero dot product.
            if (dot <= 0) continue;
            const std::int64_t C = dot / static_cast<std::int64_t>(os::hypot(wx, wy));
            if (C < best) continue;
            if (C == L) {
                chosen = m;
                break;
            }
            best = C;
            chosen = m;
        }
        if (chosen == -1) return false;
        // Its own summary too: the record holds the last candidate looked at,
        // whose length would otherwise count for the chosen one.
        if (!atlas->loadElement(chosen, record, RoadShapeQueries::kSummaryAndShape3D)) return false;
        next = chosen;
        return true;
    } catch (const os::Exception&) {
        next = -1;
        return false;
    }
}

float distanceAlongRoad(RoadShapeQueries* atlas, std::int32_t element, const os::Point& point) {
    if (atlas == nullptr || element == -1) return 0.0f;
    map::RoadPoint record;
    try {
        if (!atlas->loadElement(element, record, RoadShapeQueries::kShape)) return 0.0f;
    } catch (const os::Exception&) {
        return 0.0f;
    }
    if (record.pointCount < 2 || !record.polyline) return 0.0f;
    const os::Point* shape = record.polyline.get();
    os::Point nearest;
    std::uint32_t s = 0;
    if (os::geom::nearestPointOnPolyline(shape, record.pointCount, point, os::fixedCos(point.y), false,
                                         nearest, s) < 0)
        return 0.0f;
    float metres = 0.0f;
    // Adds the full segments before segment s, the one nearest to the point.
    for (std::uint32_t i = 0; i < s; ++i) metres += os::geo::distance(shape[i], shape[i + 1]);
    // The last piece runs straight from the segment's start to the point itself, not to its
    // projection: 30 m along and 2 m beside the road gives about 30.07.
    return metres + os::geo::distance(shape[s], point);
}

float distanceVia(const os::Point& position, const RoutePoint& point) {
    // A point 30 m away with distance 500 gives 530. A negative distance would become a very large
    // number instead of shortening the sum.
    return os::geo::distance(position, point.position.xy()) +
           static_cast<float>(static_cast<std::uint32_t>(point.distance));
}

}  // namespace guidance
