// A road spatial index for tests, over the edges of the section it is made
// for: every edge is a candidate of every query, projections are exact on the
// plane of map units, and the path search is a plain Dijkstra over the
// directed edges (no turn costs).  It also keeps what a query context sets on
// it, so tests can see the cost model, the attachments and the end
// restrictions.
//
// The routing engine's index reads a stored tree of boxes; this one walks
// every edge, which is fine for the handful of edges of a test map.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "map/sections/RoadSpatialIndex.h"

namespace map {
class RoutingVectorMap;
}

namespace map::testing {

class TestRoadSpatialIndex : public RoadSpatialIndex {
public:
    TestRoadSpatialIndex(RoadGraphData& data, MapGraphSection& section);
    ~TestRoadSpatialIndex() override;

    // Edges whose polyline bounds overlap rect (inclusive), by edge id.
    void edgesIn(const os::Rect& rect, std::vector<std::uint32_t>& edges,
                 std::vector<std::uint64_t>& detailOffsets) override;
    // The nearest point of the edge's polyline (ties: the earlier segment).
    // measures: the height there, the index of the point that ends the
    // segment holding it (0 at the first point) and the metres along the
    // polyline from its first point; distance: map units from the position,
    // truncated.  False for an edge id beyond the graph or no polyline.
    bool projectOnEdge(const os::Point& position, std::uint32_t edge, Projection& out) override;
    // Every edge whose projection lies within radius map units, by edge id.
    void projectWithin(const os::Point& position, std::int32_t radius, std::vector<Projection>& out) override;
    // Asks the filter with each edge's bounds in index cells.
    void detailOffsets(IndexAreaFilter& filter, std::vector<std::uint64_t>& offsets) override;

    void configureCostModel(std::int32_t model, RoutingQueryContext* context,
                            MapGraphSection* section) override;
    void attachTrafficData(TrafficDataView* data) override;
    void attachBlockedEdgeTest(BlockedEdgeTest* test) override;
    void attachTrafficCostRecord(const TrafficCostRecord* record) override;
    void restrictEnd(std::int32_t end, std::int32_t value) override;

    // The node's point projected on the edge; false when the edge is closed
    // both ways.  area: the bounds of the edge's polyline.
    bool makeCandidate(const EdgeRecord& edge, const NodeRecord& node, RouteCandidate& out,
                       os::Rect& area) override;
    // Candidates carry the metres from the polyline's first point in
    // extra[0]; a candidate's share of its edge's cost is its share of the
    // polyline's length.  An edge costs what the context's evaluator makes
    // of its cost, plus its hazard penalty; edges of cost -1 and those the
    // attached blocked-edge test blocks are never used.
    std::int32_t pathSearch(const std::vector<RouteCandidate>& from, const std::vector<RouteCandidate>& to,
                            RoutingQueryContext& context, os::ProgressBase* progress) override;

    // What the last configuration and attachments set.
    std::int32_t costModel = -1;
    RoutingQueryContext* context = nullptr;
    MapGraphSection* configuredSection = nullptr;
    TrafficDataView* trafficData = nullptr;
    BlockedEdgeTest* blockedEdgeTest = nullptr;
    const TrafficCostRecord* trafficCostRecord = nullptr;
    std::array<std::int32_t, 2> restrictions{-1, -1};
    // Every configured model number, in order.
    std::vector<std::int32_t> modelHistory;
    // Path searches run, and the filter rectangles the latest detailOffsets
    // asked about (kept from call to call, so that a frame drawn again
    // through this index asks the heap for nothing).
    std::uint32_t pathSearches = 0;
    std::vector<os::Rect> askedCells;

    RoadGraphData& data() const { return data_; }
    MapGraphSection& section() const { return section_; }

    // The factory RoadSpatialIndex::setFactory takes.
    static std::unique_ptr<RoadSpatialIndex> make(RoadGraphData& data, MapGraphSection& section);

private:
    struct Geometry {
        std::vector<os::Point> points;
        std::vector<std::int32_t> heights;
        os::Rect bounds;
        std::uint64_t detailPosition = 0;
        // Metres along the polyline, as projections count them.
        std::uint32_t metres = 0;
    };

    // Read on first use: maps build their index before the graph's tables
    // are loaded.
    const std::vector<Geometry>& geometry();
    bool project(const Geometry& g, const os::Point& position, Projection& out) const;

    RoadGraphData& data_;
    MapGraphSection& section_;
    std::vector<Geometry> geometry_;
    // The details entries detailOffsets has taken, sorted.
    std::vector<std::uint64_t> taken_;
    bool geometryRead_ = false;
};

// Installs TestRoadSpatialIndex as the factory of every routing map opened
// while it lives, and puts back the factory it found.
class ScopedTestRoadSpatialIndex {
public:
    ScopedTestRoadSpatialIndex();
    ~ScopedTestRoadSpatialIndex();
    ScopedTestRoadSpatialIndex(const ScopedTestRoadSpatialIndex&) = delete;
    ScopedTestRoadSpatialIndex& operator=(const ScopedTestRoadSpatialIndex&) = delete;

private:
    RoadSpatialIndex::Factory previous_;
};

// The map's index when it is a test index; null otherwise.
TestRoadSpatialIndex* testIndexOf(const RoutingVectorMap& map);

}  // namespace map::testing
