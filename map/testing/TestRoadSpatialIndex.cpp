/*
 * Answers spatial queries by running over a cached copy of each edge's polyline, indexed by edge
 * id. The cache is filled by the first query that needs it, and the area, projection, candidate
 * and path queries then share it. One projection routine serves them, so the metres it measures
 * along a polyline agree with the edge lengths given to the path search. The configuring methods
 * mostly just store what they are given for tests to read; of that, the path search takes up the
 * blocked-edge test and the end restrictions.
 */
#include "map/testing/TestRoadSpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include "base/system/Geo.h"
#include "base/threads/Progress.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/CandidatePathSearch.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoutingProfileSection.h"
#include "map/sections/RoutingQueryContext.h"

namespace map::testing {

namespace {

// Rounds to the nearest metre: 12.6 becomes 13.1 and is cut to 13. Lengths are sums of such
// rounded segments, so they can differ from the rounded total.
std::uint32_t wholeMetres(const os::Point& a, const os::Point& b) {
    return static_cast<std::uint32_t>(os::geo::distance(a, b) + 0.5f);
}

}  // namespace

// Keeps references only and reads no edge here, so both objects must outlive the index.
TestRoadSpatialIndex::TestRoadSpatialIndex(RoadGraphData& data, MapGraphSection& section)
    : data_(data), section_(section) {}

TestRoadSpatialIndex::~TestRoadSpatialIndex() = default;

std::unique_ptr<RoadSpatialIndex> TestRoadSpatialIndex::make(RoadGraphData& data, MapGraphSection& section) {
    return std::make_unique<TestRoadSpatialIndex>(data, section);
}

// The cache is filled once and not refreshed, so edges that change after the first query go
// unnoticed. Because the vector stays as it is from then on, the other methods can hold references
// into it.
const std::vector<TestRoadSpatialIndex::Geometry>& TestRoadSpatialIndex::geometry() {
    if (geometryRead_) return geometry_;
    ScopedRawMode raw(section_);
    const std::uint32_t count = section_.edgeCount();
    geometry_.resize(count);
    std::vector<os::Point3> line;
    for (std::uint32_t e = 0; e < count; ++e) {
        Geometry& g = geometry_[e];
        EdgeRecord edge;
        section_.readEdge(e, edge);
        // The edge record of the newer layouts leaves the details position
        // to the per-edge offset table; composite edges have none.
        g.detailPosition = edge.isNewerComposite() ? 0 : section_.edgeGeometryOffset(edge);
        line.clear();
        section_.edgePolyline3D(edge, line);
        for (const os::Point3& p : line) {
            g.points.push_back(p.xy());
            g.heights.push_back(p.z);
        }
        // Without points the bounds keep their default value, so callers check points before they
        // use bounds.
        if (!g.points.empty()) {
            os::Rect::boundsOfPoints(g.bounds, g.points.data(), static_cast<std::uint32_t>(g.points.size()));
        }
        for (std::size_t i = 1; i < g.points.size(); ++i)
            g.metres += wholeMetres(g.points[i - 1], g.points[i]);
    }
    geometryRead_ = true;
    return geometry_;
}

// Leaves out.edge to the caller, as the geometry does not know its id. Coordinates are widened to
// double before subtracting, since the difference of two 32-bit values may not fit in 32 bits.
bool TestRoadSpatialIndex::project(const Geometry& g, const os::Point& position, Projection& out) const {
    const std::vector<os::Point>& p = g.points;
    if (p.empty()) return false;
    // A single point has no segment to search, and a position on the first point must report
    // segment index 0, which the loop below, starting at 1, cannot give.
    if (p.size() == 1 || position == p.front()) {
        out.point = p.front();
        out.measures = {g.heights.front(), 0, 0};
        out.distance = static_cast<std::int64_t>(std::sqrt(std::pow(double(position.x) - p.front().x, 2) +
                                                           std::pow(double(position.y) - p.front().y, 2)));
        return true;
    }
    // A negative best means that no segment has been measured yet, so the first one is taken
    // whatever its distance.
    double best = -1;
    std::size_t bestSegment = 0;
    os::Point bestPoint;
    double bestT = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double ax = p[i - 1].x, ay = p[i - 1].y;
        const double dx = double(p[i].x) - ax, dy = double(p[i].y) - ay;
        const double length2 = dx * dx + dy * dy;
        double t = 0;
        // Repeated points make a segment of length zero; t then stays 0 and the division is
        // avoided. The clamp keeps the foot of the perpendicular between the segment's ends.
        if (length2 > 0)
            t = std::clamp(((position.x - ax) * dx + (position.y - ay) * dy) / length2, 0.0, 1.0);
        // Rounded to map units before the distance is taken, so the distance belongs to the point
        // that is reported.
        const os::Point q{static_cast<std::int32_t>(std::lround(ax + dx * t)),
                          static_cast<std::int32_t>(std::lround(ay + dy * t))};
        const double ex = double(position.x) - q.x, ey = double(position.y) - q.y;
        const double d2 = ex * ex + ey * ey;
        // The strict comparison keeps the earlier segment on a tie, as at a corner shared by two
        // segments.
        if (best < 0 || d2 < best) {
            best = d2;
            bestSegment = i;
            bestPoint = q;
            bestT = t;
        }
    }
    // Sums the whole segments before the best one, then the piece up to the projected point. With
    // bestSegment 3 that is points 0 to 1, 1 to 2, and 2 to the projection.
    std::uint32_t along = 0;
    for (std::size_t i = 1; i < bestSegment; ++i) along += wholeMetres(p[i - 1], p[i]);
    along += wholeMetres(p[bestSegment - 1], bestPoint);
    const std::int32_t z0 = g.heights[bestSegment - 1];
    const std::int32_t z1 = g.heights[bestSegment];
    out.point = bestPoint;
    // The height is interpolated with the unrounded t: between 2560 and 3584 at t 0.5 it is 3072.
    // The metres are capped at the edge's length, because rounding the last piece on its own may
    // carry the sum past it.
    out.measures = {static_cast<std::int32_t>(std::lround(z0 + (double(z1) - z0) * bestT)),
                    static_cast<std::int32_t>(bestSegment),
                    static_cast<std::int32_t>(std::min(along, g.metres))};
    out.distance = static_cast<std::int64_t>(std::sqrt(best));
    return true;
}

// Appends to both lists in step, so equal positions belong together if they came in with equal
// sizes. A composite edge adds a details position of 0.
void TestRoadSpatialIndex::edgesIn(const os::Rect& rect, std::vector<std::uint32_t>& edges,
                                   std::vector<std::uint64_t>& detailOffsets) {
    const std::vector<Geometry>& all = geometry();
    for (std::uint32_t e = 0; e < all.size(); ++e) {
        if (all[e].points.empty() || !all[e].bounds.overlaps(rect)) continue;
        edges.push_back(e);
        detailOffsets.push_back(all[e].detailPosition);
    }
}

bool TestRoadSpatialIndex::projectOnEdge(const os::Point& position, std::uint32_t edge, Projection& out) {
    const std::vector<Geometry>& all = geometry();
    if (edge >= all.size()) return false;
    if (!project(all[edge], position, out)) return false;
    out.edge = edge;
    return true;
}

void TestRoadSpatialIndex::projectWithin(const os::Point& position, std::int32_t radius,
                                         std::vector<Projection>& out) {
    const std::vector<Geometry>& all = geometry();
    for (std::uint32_t e = 0; e < all.size(); ++e) {
        Projection projection;
        // The distance is already truncated, so one of 50.9 units counts as 50 and passes a radius
        // of 50.
        if (!project(all[e], position, projection) || projection.distance > radius) continue;
        projection.edge = e;
        out.push_back(projection);
    }
}

void TestRoadSpatialIndex::detailOffsets(IndexAreaFilter& filter, std::vector<std::uint64_t>& offsets) {
    const std::vector<Geometry>& all = geometry();
    // The cap at 31 keeps the subtraction from wrapping. With 24 bits the shift is 7, so x 38400
    // falls in cell 300.
    const std::uint32_t shift = 31 - std::min<std::uint32_t>(data_.header().coordinateBits, 31);
    taken_.clear();
    askedCells.clear();
    for (const Geometry& g : all) {
        if (g.points.empty()) continue;
        const os::Rect cells(g.bounds.x0 >> shift, g.bounds.y0 >> shift, g.bounds.x1 >> shift,
                             g.bounds.y1 >> shift);
        // Recorded before the filter answers, so rejected rectangles are listed too.
        askedCells.push_back(cells);
        if (!filter.accepts(cells)) continue;
        // taken_ stays sorted for the binary search, while offsets keeps the order of edge ids.
        // Accepted details at 900, 300, 900 give offsets 900, 300 and taken_ 300, 900. Only
        // repeats within one call are dropped.
        const auto at = std::lower_bound(taken_.begin(), taken_.end(), g.detailPosition);
        if (at != taken_.end() && *at == g.detailPosition) continue;
        taken_.insert(at, g.detailPosition);
        offsets.push_back(g.detailPosition);
    }
}

// The pointers are stored without ownership. pathSearch works with the context passed to it, not
// with the one kept here.
void TestRoadSpatialIndex::configureCostModel(std::int32_t model, RoutingQueryContext* ctx,
                                              MapGraphSection* section) {
    costModel = model;
    context = ctx;
    configuredSection = section;
    modelHistory.push_back(model);
}

void TestRoadSpatialIndex::attachTrafficData(TrafficDataView* data) { trafficData = data; }

void TestRoadSpatialIndex::attachBlockedEdgeTest(BlockedEdgeTest* test) { blockedEdgeTest = test; }

void TestRoadSpatialIndex::attachTrafficCostRecord(const TrafficCostRecord* record) {
    trafficCostRecord = record;
}

void TestRoadSpatialIndex::restrictEnd(std::int32_t end, std::int32_t value) {
    // Other end numbers are ignored, which keeps the array index in range. End 0 is the start of a
    // search, and -1 lifts its restriction.
    if (end == 0 || end == 1) restrictions[static_cast<std::size_t>(end)] = value;
}

// On a false return, out and area are untouched. The node is not checked to be an end of the edge;
// its point is simply projected on the polyline.
bool TestRoadSpatialIndex::makeCandidate(const EdgeRecord& edge, const NodeRecord& node, RouteCandidate& out,
                                         os::Rect& area) {
    if ((edge.flags & (EdgeRecord::kForward | EdgeRecord::kBackward)) == 0) return false;
    const std::vector<Geometry>& all = geometry();
    if (edge.edgeId >= all.size()) return false;
    os::Point3 at;
    section_.nodePoint(node.id, at);
    Projection projection;
    if (!project(all[edge.edgeId], at.xy(), projection)) return false;
    // Resets every field first, so nothing survives from an earlier use of the same candidate.
    out = RouteCandidate{};
    out.edge = edge;
    out.reference = at.xy();
    out.projection = {projection.point.x, projection.point.y, projection.measures[0]};
    out.fourth = projection.measures[1];
    out.flagA = 1;
    out.flagB = 1;
    // extra[0] holds the metres from the polyline's first point, which pathSearch weighs against
    // the edge's length: 200 on an edge of 400 metres is half its cost.
    out.extra = {projection.measures[2], static_cast<std::int32_t>(projection.distance)};
    area = all[edge.edgeId].bounds;
    return true;
}

std::int32_t TestRoadSpatialIndex::pathSearch(const std::vector<RouteCandidate>& from,
                                              const std::vector<RouteCandidate>& to, RoutingQueryContext& ctx,
                                              os::ProgressBase* progress) {
    // Counted before the search runs, so searches that find no path are included.
    ++pathSearches;
    const std::vector<Geometry>& all = geometry();
    // The callback borrows the cached geometry, which stays valid for the whole run, and returns
    // false for an edge id beyond it.
    CandidatePathSearch search{section_, [&all](std::uint32_t edge, std::int64_t& metres) {
                                   if (edge >= all.size()) return false;
                                   metres = all[edge].metres;
                                   return true;
                               }};
    search.blocked = blockedEdgeTest;
    search.restrictions = {restrictions[0], restrictions[1]};
    return search.run(from, to, ctx, progress);
}

// The current factory is saved in the initializer, before the body replaces it. Indexes made
// during the scope remain usable after it, since only the factory is put back.
ScopedTestRoadSpatialIndex::ScopedTestRoadSpatialIndex() : previous_(RoadSpatialIndex::factory()) {
    RoadSpatialIndex::setFactory(&TestRoadSpatialIndex::make);
}

ScopedTestRoadSpatialIndex::~ScopedTestRoadSpatialIndex() { RoadSpatialIndex::setFactory(previous_); }

TestRoadSpatialIndex* testIndexOf(const RoutingVectorMap& map) {
    // Gives null both when the map has no index and when its index is of another type.
    return dynamic_cast<TestRoadSpatialIndex*>(map.spatialIndex());
}

}  // namespace map::testing
