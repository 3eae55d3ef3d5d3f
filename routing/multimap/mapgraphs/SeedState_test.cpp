// Seed positions on a map's road graph held in memory: the projection onto
// the nearest road, ties at a node, the growing square, roads the cost model
// closes or penalises, and the cost of leaving a position toward either end.
#include "routing/multimap/mapgraphs/SeedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

constexpr std::uint32_t kSeedTestClosed = 0xFFFFFFFFu;

FakeRoadEdge seedTestEdge(std::uint32_t from, std::uint32_t to, std::uint32_t cost, std::uint32_t length) {
    FakeRoadEdge e;
    e.from = from;
    e.to = to;
    e.cost = cost;
    e.length = length;
    return e;
}

// 0 (0, 0) -> 1 (1000, 0) -> 2 (2000, 0), and 1 -> 3 (1000, 4000) north.
// Costs 100, 200, 400; lengths 100, 200, 400.
FakeRoadGraphDescription seedTestLine() {
    FakeRoadGraphDescription d;
    d.nodes.resize(4);
    d.nodes[0].point = {0, 0};
    d.nodes[1].point = {1000, 0};
    d.nodes[2].point = {2000, 0};
    d.nodes[3].point = {1000, 4000};
    d.edges = {seedTestEdge(0, 1, 100, 100), seedTestEdge(1, 2, 200, 200), seedTestEdge(1, 3, 400, 400)};
    return d;
}

// Closes or penalises the edges it lists, by edge id.
class SeedTestModel final : public CostModel {
public:
    std::uint32_t adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) override {
        for (const auto& [closedDirection, closedEdge] : closed) {
            if (closedEdge == edge && closedDirection == direction) return kSeedTestClosed;
        }
        return cost;
    }
    float seedPenalty(std::uint32_t edge, float distance, bool) override {
        return edge == penalised ? distance + penalty : distance;
    }
    std::uint32_t headingPenalty(std::uint32_t edge, std::uint32_t side) override {
        return edge == headed && side == 1 ? kHeadingPenalty : 0;
    }
    // {direction, edge}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closed;
    std::uint32_t penalised = 99;
    float penalty = 0.0f;
    std::uint32_t headed = 99;
};

struct SeedTestGraph {
    explicit SeedTestGraph(FakeRoadGraphDescription d) : road(std::move(d)), graph(road, 3, cache) {}
    // The id the graph gave description edge i.
    std::uint32_t id(std::uint32_t i) const { return road.edgeIndex(i); }

    FakeMapRoadGraph road;
    CachedRoutingGraph cache;
    MapSearchGraph graph;
};

std::vector<std::uint32_t> seedTestFind(SeedTestGraph& g, os::Point point, CostModel* model,
                                        std::vector<EdgePosition>* positionsOut = nullptr) {
    SeedState state(g.graph);
    state.setModel(model, app::RoutePlanPoint(point), true);
    std::vector<EdgePosition> positions;
    std::vector<std::uint32_t> elements;
    const bool found = state.findPositions(positions, elements);
    EXPECT_EQ(found, !elements.empty());
    EXPECT_EQ(positions.size(), elements.size());
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i].record.id(), elements[i]);
    if (positionsOut != nullptr) *positionsOut = positions;
    return elements;
}

TEST(SeedStateTest, ProjectsOntoTheNearestRoadWithItsOffsetAndSegment) {
    SeedTestGraph g(seedTestLine());
    struct Case {
        os::Point point;
        std::uint32_t edge;  // description index
        os::Point projected;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {{250, 40}, 0, {250, 0}, 25},      // a quarter along 0 -> 1
        {{1500, -30}, 1, {1500, 0}, 100},  // half along 1 -> 2
        {{-300, 10}, 0, {0, 0}, 0},        // before the start: the start node
        {{2600, 0}, 1, {2000, 0}, 200},    // beyond the end: the end node
        {{1020, 3000}, 2, {1000, 3000}, 300},
    };
    for (const Case& c : cases) {
        std::vector<EdgePosition> positions;
        const std::vector<std::uint32_t> elements = seedTestFind(g, c.point, nullptr, &positions);
        ASSERT_EQ(elements.size(), 1u) << c.point.x << "," << c.point.y;
        EXPECT_EQ(elements[0], g.id(c.edge));
        EXPECT_EQ(positions[0].point, c.projected);
        EXPECT_EQ(positions[0].pointWithHeight.xy(), c.projected);
        EXPECT_EQ(positions[0].offset, c.offset);
        // Two-point polylines: the projection lies on the segment ending at
        // point 1 unless it is the start itself.
        const bool atStart = c.projected == os::Point{0, 0};
        EXPECT_EQ(positions[0].segment, atStart ? 0 : 1);
        EXPECT_EQ(positions[0].further, 0u);
    }
}

TEST(SeedStateTest, APointOnANodeSeedsEveryRoadOfTheNodeAndFarRoadsAreFoundByGrowing) {
    SeedTestGraph g(seedTestLine());
    std::vector<std::uint32_t> atNode = seedTestFind(g, {1000, 0}, nullptr);
    std::sort(atNode.begin(), atNode.end());
    std::vector<std::uint32_t> all = {g.id(0), g.id(1), g.id(2)};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(atNode, all);

    // 10 km south-west of node 0: far beyond the first square, found by
    // doubling it; 60 km away lies beyond the largest square.
    const std::int32_t tenKm = os::geo::metresToUnits(10000.0f);
    EXPECT_EQ(seedTestFind(g, {-2000, -tenKm}, nullptr), std::vector<std::uint32_t>{g.id(0)});
    EXPECT_TRUE(seedTestFind(g, {500, -os::geo::metresToUnits(60000.0f)}, nullptr).empty());
}

TEST(SeedStateTest, RoadsTheModelClosesAreSkippedAndPenaltiesReorder) {
    SeedTestGraph g(seedTestLine());
    SeedTestModel model;
    // Edge 0 (400 units away) closed one way stays usable; closed both
    // ways it is skipped and the next nearest road, edge 2 (750 units), is
    // taken.
    model.closed = {{1, g.id(0)}};
    EXPECT_EQ(seedTestFind(g, {250, 400}, &model), std::vector<std::uint32_t>{g.id(0)});
    model.closed = {{1, g.id(0)}, {0, g.id(0)}};
    EXPECT_EQ(seedTestFind(g, {250, 400}, &model), std::vector<std::uint32_t>{g.id(2)});

    // Near node 1, between edge 1 (40 units away) and edge 2 (60 units): a
    // penalty on edge 1 makes edge 2 the nearest.
    model.closed.clear();
    EXPECT_EQ(seedTestFind(g, {1060, 40}, &model), std::vector<std::uint32_t>{g.id(1)});
    model.penalised = g.id(1);
    model.penalty = 500.0f;
    EXPECT_EQ(seedTestFind(g, {1060, 40}, &model), std::vector<std::uint32_t>{g.id(2)});

    // A one-way road closed in its only direction is no seed either.
    FakeRoadGraphDescription d = seedTestLine();
    d.edges[0].against = false;
    SeedTestGraph oneWay(d);
    model = SeedTestModel{};
    model.closed = {{1, oneWay.id(0)}};
    EXPECT_EQ(seedTestFind(oneWay, {250, 400}, &model), std::vector<std::uint32_t>{oneWay.id(2)});
}

TEST(SeedStateTest, LeavingCostsTheShareOfTheRoadTowardEachEnd) {
    FakeRoadGraphDescription d = seedTestLine();
    d.edges[0].against = false;
    SeedTestGraph g(d);
    SeedTestModel model;
    model.headed = g.id(0);
    struct Case {
        bool isStart;
        std::uint32_t direction;
        std::uint32_t cost;
    };
    // A quarter along edge 0 (one way, cost 100): the start leaves toward
    // the end node for 75 plus the heading penalty; toward the start node it
    // would travel against the one-way.  The destination is reached from the
    // start node along the road (25) but not from the end node.
    const Case cases[] = {
        {true, 1, 75 + kHeadingPenalty},
        {true, 0, kSeedTestClosed},
        {false, 0, 25},
        {false, 1, kSeedTestClosed},
    };
    for (const Case& c : cases) {
        SeedState state(g.graph);
        state.setModel(&model, app::RoutePlanPoint(os::Point{250, 40}), c.isStart);
        std::vector<EdgePosition> positions;
        std::vector<std::uint32_t> elements;
        ASSERT_TRUE(state.findPositions(positions, elements));
        EXPECT_EQ(state.leaveCost(positions[0], c.direction), c.cost) << c.isStart << " " << c.direction;
    }
    // Closed by the model in the way travelled: -1; without a model the
    // share alone.
    model.closed = {{1, g.id(0)}};
    SeedState start(g.graph);
    start.setModel(&model, app::RoutePlanPoint(os::Point{250, 40}), true);
    EdgePosition quarter;
    float distance = 0.0f;
    ASSERT_TRUE(start.projectOnElement(g.id(0), {250, 40}, quarter, distance));
    EXPECT_EQ(start.leaveCost(quarter, 1), kSeedTestClosed);
    start.setModel(nullptr, app::RoutePlanPoint(os::Point{250, 40}), true);
    EXPECT_EQ(start.leaveCost(quarter, 1), 75u);
    EXPECT_EQ(start.seedBaseId({quarter}), g.graph.edgeCount());
}

}  // namespace
}  // namespace routing::multimap
