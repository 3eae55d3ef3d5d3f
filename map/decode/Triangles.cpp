/*
 * Walks a triangle mesh, given either as an index list or as points in threes, to tell whether a
 * point lies in it and how far away it is otherwise. One shared walk feeds both questions: the
 * callback returns true to stop it and false to go on. The distance query first tries the
 * containment test and measures edges only when that fails.
 */
#include "map/decode/Triangles.h"

#include <limits>

#include "base/geometry/PolygonGeometry.h"
#include "map/decode/MapSearchFilter.h"

namespace map {

namespace {

// Calls f(a, b, c) for every triangle whose corners are all points.
template <class F>
bool forEachTriangle(const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                     std::uint32_t indexCount, F&& f) {
    if (count < 3) return false;
    // Leftover points that do not fill a triangle are dropped: with 4 points only 0, 1 and 2 are
    // used.
    if (!indices) {
        for (std::uint32_t i = 0; i + 2 < count; i += 3)
            if (f(points[i], points[i + 1], points[i + 2])) return true;
        return false;
    }
    for (std::uint32_t i = 0; i + 2 < indexCount; i += 3) {
        // A bad index costs just its own triangle and the walk goes on: with 4 points, 1, 2, 40 is
        // skipped.
        if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count) continue;
        if (f(points[indices[i]], points[indices[i + 1]], points[indices[i + 2]])) return true;
    }
    return false;
}

}  // namespace

bool Triangles::holdsPoint(const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                           std::uint32_t indexCount, const os::Point& point) {
    return forEachTriangle(points, count, indices, indexCount,
                           [&](const os::Point& a, const os::Point& b, const os::Point& c) {
                               return os::geom::pointInTriangle(point, a, b, c);
                           });
}

void Triangles::nearestOnTriangle(const os::Point& a, const os::Point& b, const os::Point& c,
                                  const os::Point& point, std::int32_t cosine, std::int64_t& best,
                                  os::Point& bestPoint) {
    const os::Point* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : edges) {
        os::Point at;
        bool inside = false;
        const std::int64_t d = os::geom::nearestPointOnSegment(*edge[0], *edge[1], point, cosine, at, inside);
        // Strictly nearer, so on a tie the earlier edge keeps its point. The caller must seed
        // best, since it is compared before it is ever set.
        if (d < best) {
            best = d;
            bestPoint = at;
        }
    }
}

std::int64_t MapSearchFilter::nearestTriangleDistance(const os::Point* points, std::uint32_t count,
                                                      const std::uint16_t* indices, std::uint32_t indexCount,
                                                      const os::Rect& bounds, const os::Point& point,
                                                      std::int32_t cosine, os::Point& nearest) {
    // The bounds are a cheap first test that saves the walk; a point outside them is measured
    // against the edges even if a triangle holds it.
    if (bounds.containsPoint(point) && Triangles::holdsPoint(points, count, indices, indexCount, point)) {
        nearest = point;
        return 0;
    }
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    bool any = false;
    forEachTriangle(points, count, indices, indexCount,
                    [&](const os::Point& a, const os::Point& b, const os::Point& c) {
                        any = true;
                        Triangles::nearestOnTriangle(a, b, c, point, cosine, best, nearest);
                        return false;
                    });
    // The distance is squared: 5 units off an edge gives 25. Without a usable triangle the result
    // is -1 and nearest stays untouched.
    return any ? best : -1;
}

}  // namespace map
