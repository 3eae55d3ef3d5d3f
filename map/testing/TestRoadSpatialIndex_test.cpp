#include "map/testing/TestRoadSpatialIndex.h"

#include <gtest/gtest.h>

#include "base/threads/Progress.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingQueryContext.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"

namespace map::testing {
namespace {

namespace w = map::writer;

// The small road network's map with the test index, its roads of a class
// open to every request; its grid units are 128 map units (coordinate bits
// 24), so index cells are grid units.
struct IndexedNetwork {
    IndexedNetwork() {
        w::RoutingMapDescription d = smallRoadNetworkMap();
        d.network->graph = routingGraph(27);
        d.network->graph.coordinateBits = 24;
        ScopedTestRoadSpatialIndex scope;
        map = openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    }
    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }
    TestRoadSpatialIndex& index() const { return *testIndexOf(routing()); }
    MapGraphSection& section() const { return *routing().roadSection(); }

    RouteCandidate candidateAt(std::uint32_t edgeId, std::uint32_t nodeId) const {
        EdgeRecord edge;
        section().readEdge(edgeId, edge);
        NodeRecord node;
        section().readNode(nodeId, node);
        RouteCandidate c;
        os::Rect area;
        EXPECT_TRUE(index().makeCandidate(edge, node, c, area));
        return c;
    }

    std::unique_ptr<Map> map;
};

constexpr std::int32_t kGrid = 128;

os::Point at(std::int32_t x, std::int32_t y) { return {x * kGrid, y * kGrid}; }

TEST(TestRoadSpatialIndexTest, IsInstalledForItsScopeOnly) {
    const RoadSpatialIndex::Factory before = RoadSpatialIndex::factory();
    IndexedNetwork net;
    ASSERT_TRUE(net.map);
    ASSERT_NE(testIndexOf(net.routing()), nullptr);
    EXPECT_EQ(&net.index().section(), &net.section());
    EXPECT_EQ(RoadSpatialIndex::factory(), before);
}

TEST(TestRoadSpatialIndexTest, ProjectsExactlyOnThePolyline) {
    IndexedNetwork net;
    ASSERT_TRUE(net.map);
    RoadSpatialIndex::Projection p;
    // Halfway along edge 0 and 50 grid units off it.
    ASSERT_TRUE(net.index().projectOnEdge(at(200, 150), 0, p));
    EXPECT_EQ(p.edge, 0u);
    EXPECT_EQ(p.point, at(200, 200));
    EXPECT_EQ(p.measures[1], 1);
    EXPECT_EQ(p.distance, 50 * kGrid);
    // Heights 5 and 7 at the ends (in units of 512): 6 halfway.
    EXPECT_EQ(p.measures[0], 6 * 512);

    // On edge 2's last shape point's segment, and on its first point.
    ASSERT_TRUE(net.index().projectOnEdge(at(500, 200), 2, p));
    EXPECT_EQ(p.point, at(500, 200));
    EXPECT_EQ(p.measures[1], 3);
    EXPECT_EQ(p.distance, 0);
    RoadSpatialIndex::Projection first;
    ASSERT_TRUE(net.index().projectOnEdge(at(300, 200), 2, first));
    EXPECT_EQ(first.measures[1], 0);
    EXPECT_EQ(first.measures[2], 0);
    EXPECT_GT(p.measures[2], 0);
    EXPECT_FALSE(net.index().projectOnEdge(at(0, 0), 3, p));

    // Within 50 grid units only edge 0 lies; within 120 edge 1 (its corner at
    // node 1) and edge 2 join it, by edge id.
    std::vector<RoadSpatialIndex::Projection> near;
    net.index().projectWithin(at(200, 150), 50 * kGrid, near);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].edge, 0u);
    near.clear();
    net.index().projectWithin(at(200, 150), 120 * kGrid, near);
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[1].edge, 1u);
    EXPECT_EQ(near[2].edge, 2u);
}

class AcceptRightHalf : public IndexAreaFilter {
public:
    bool accepts(const os::Rect& cells) override { return cells.x1 > 300; }
};

TEST(TestRoadSpatialIndexTest, AreaQueriesGiveEdgesWithTheirDetails) {
    IndexedNetwork net;
    ASSERT_TRUE(net.map);
    EdgeRecord e2;
    net.section().readEdge(2, e2);

    std::vector<std::uint32_t> edges;
    std::vector<std::uint64_t> offsets;
    net.index().edgesIn(os::Rect(at(480, 190).x, at(480, 190).y, at(520, 230).x, at(520, 230).y), edges,
                        offsets);
    EXPECT_EQ(edges, std::vector<std::uint32_t>{2});
    EXPECT_EQ(offsets, std::vector<std::uint64_t>{net.section().edgeGeometryOffset(e2)});
    // Bounds that only touch count.
    edges.clear();
    offsets.clear();
    net.index().edgesIn(os::Rect(at(300, 400).x, at(300, 400).y, at(300, 400).x, at(300, 400).y), edges,
                        offsets);
    EXPECT_EQ(edges, std::vector<std::uint32_t>{1});

    // The filter sees each edge's bounds in index cells.
    AcceptRightHalf filter;
    offsets.clear();
    net.index().detailOffsets(filter, offsets);
    ASSERT_EQ(net.index().askedCells.size(), 3u);
    EXPECT_EQ(net.index().askedCells[0], os::Rect(100, 200, 300, 200));
    EXPECT_EQ(net.index().askedCells[2], os::Rect(300, 200, 500, 250));
    // Edge 1 reaches x 310 with its shape point; each details entry once.
    EdgeRecord e1;
    net.section().readEdge(1, e1);
    EXPECT_NE(net.section().edgeGeometryOffset(e1), net.section().edgeGeometryOffset(e2));
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{net.section().edgeGeometryOffset(e1),
                                                   net.section().edgeGeometryOffset(e2)}));
}

TEST(TestRoadSpatialIndexTest, PathSearchFollowsTheOpenDirections) {
    IndexedNetwork net;
    ASSERT_TRUE(net.map);
    app::RouteOptions params;
    RoutingQueryContextRef context(
        RoutingQueryContext::create(net.routing().roadSection(), &net.index(), &params, nullptr));
    ASSERT_TRUE(context);
    EdgeRecord e0, e1;
    net.section().readEdge(0, e0);
    net.section().readEdge(1, e1);
    ASSERT_GT(e0.cost, 0);
    ASSERT_GT(e1.cost, 0);
    const std::vector<RouteCandidate> atNode0{net.candidateAt(0, 0)};
    const std::vector<RouteCandidate> atNode2{net.candidateAt(1, 2)};
    os::Progress progress(os::String(), os::String(), 0, 100);
    RoutingQueryContext& ctx = *context.get();
    TestRoadSpatialIndex& index = net.index();

    EXPECT_EQ(index.pathSearch(atNode0, atNode2, ctx, &progress), e0.cost + e1.cost);
    // Edge 1 is one way, from node 1 to node 2.
    EXPECT_EQ(index.pathSearch(atNode2, atNode0, ctx, &progress), -1);

    // From halfway along edge 0: half of its cost.
    RoadSpatialIndex::Projection half;
    ASSERT_TRUE(index.projectOnEdge(at(200, 150), 0, half));
    RouteCandidate middle = atNode0[0];
    middle.extra[0] = half.measures[2];
    EXPECT_EQ(index.pathSearch({middle}, atNode2, ctx, &progress), e0.cost / 2 + e1.cost);
    // Both ends on edge 0: the direct share.
    EXPECT_EQ(index.pathSearch(atNode0, {middle}, ctx, &progress), e0.cost / 2);

    // A start restricted to another edge leaves no start.
    index.restrictEnd(0, 2);
    EXPECT_EQ(index.pathSearch(atNode0, atNode2, ctx, &progress), -1);
    index.restrictEnd(0, -1);
    EXPECT_EQ(index.pathSearch(atNode0, atNode2, ctx, &progress), e0.cost + e1.cost);
    EXPECT_EQ(index.pathSearches, 6u);

    // Through the context's evaluator: heading west, edge 0 runs east,
    // against the heading, and costs the hazard penalty on top; edge 1 runs
    // north, across it.
    params.headingKnown = true;
    params.heading = 270.0f;
    EXPECT_EQ(index.pathSearch(atNode0, atNode2, ctx, &progress), e0.cost + e1.cost + 9600);
}

}  // namespace
}  // namespace map::testing
