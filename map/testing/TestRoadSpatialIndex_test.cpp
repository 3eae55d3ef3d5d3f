#include "map/testing/TestRoadSpatialIndex.h"

#include <gtest/gtest.h>

#include "base/threads/Progress.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"

namespace map::testing {
namespace {

namespace w = map::writer;

// The small road network's map with the test index; its grid units are 128
// map units (coordinate bits 24), so index cells are grid units.
struct IndexedNetwork {
    IndexedNetwork() {
        ScopedTestRoadSpatialIndex scope;
        map = openRoutingMap(w::writeRoutingMap(smallRoadNetworkMap()).bytes, 0x01);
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
    net.index().edgesIn(os::Rect(at(480, 190).x, at(480, 190).y, at(520, 230).x, at(520, 230).y), edges, offsets);
    EXPECT_EQ(edges, std::vector<std::uint32_t>{2});
    EXPECT_EQ(offsets, std::vector<std::uint64_t>{e2.detailPosition});
    // Bounds that only touch count.
    edges.clear();
    offsets.clear();
    net.index().edgesIn(os::Rect(at(300, 400).x, at(300, 400).y, at(300, 400).x, at(300, 400).y), edges, offsets);
    EXPECT_EQ(edges, std::vector<std::uint32_t>{1});

    // The filter sees each edge's bounds in index cells.
    AcceptRightHalf filter;
    offsets.clear();
    net.index().detailOffsets(filter, offsets);
    ASSERT_EQ(net.index().askedCells.size(), 3u);
    EXPECT_EQ(net.index().askedCells[0], os::Rect(100, 200, 300, 200));
    EXPECT_EQ(net.index().askedCells[2], os::Rect(300, 200, 500, 250));
    EXPECT_EQ(offsets, std::vector<std::uint64_t>{e2.detailPosition});
}

}  // namespace
}  // namespace map::testing
