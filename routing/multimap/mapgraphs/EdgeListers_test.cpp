#include "routing/multimap/mapgraphs/EdgeListers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;
using routing::testing::FakeRoadNode;

// A star around node 0: edges 1->0 and 2->0 end there (its own edges),
// 0->3 and 0->4 start there (its extra edges).  Each edge's adjacency item
// carries the class given.
FakeRoadGraphDescription listerStar(std::uint32_t version, std::vector<std::int8_t> classes) {
    FakeRoadGraphDescription d;
    d.headerVersion = version;
    d.nodes.resize(5);
    for (std::uint32_t i = 0; i < 5; ++i) d.nodes[i].point = os::Point{static_cast<std::int32_t>(i * 100), 0};
    const std::uint32_t ends[4][2] = {{1, 0}, {2, 0}, {0, 3}, {0, 4}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        FakeRoadEdge e;
        e.from = ends[i][0];
        e.to = ends[i][1];
        e.cost = 10 + i;
        e.itemClass = classes[i];
        e.itemValue = 0x500 + i;
        d.edges.push_back(e);
    }
    return d;
}

// The map's own edge numbers of the description's edges, as listed.
std::vector<std::uint32_t> listedDescriptionEdges(const FakeMapRoadGraph& road,
                                                  const std::vector<SearchEdge>& out) {
    std::vector<std::uint32_t> result;
    for (const SearchEdge& edge : out) {
        std::uint32_t description = 0xFFFFFFFFu;
        for (std::uint32_t i = 0; i < 4; ++i)
            if (road.edgeIndex(i) == edge.edgeId()) description = i;
        result.push_back(description);
    }
    return result;
}

struct ListerWorld {
    explicit ListerWorld(FakeRoadGraphDescription d) : road(std::move(d)), graph(road, 3, cache) {}
    CachedRoutingGraph cache;
    FakeMapRoadGraph road;
    MapSearchGraph graph;
};

// A cost model that raises the class of one edge and closes another.
class RaisingCostModel final : public CostModel {
public:
    std::uint32_t raised = 0xFFFFFFFFu;
    std::uint32_t adjustEdgeCost(std::uint32_t, std::uint32_t, std::uint32_t cost) override { return cost; }
    std::int32_t levelAlong(std::uint32_t, std::uint32_t a, std::uint32_t, std::int32_t c, std::uint32_t&,
                            std::uint32_t& found) override {
        found = 0;
        return a == raised ? c + 10 : c;
    }
};

TEST(EdgeListers, VersionTwentyNineFollowsTheRestrictionListAndTwentyEightDoesNot) {
    struct Case {
        std::uint32_t version;
        bool classLister;
        std::vector<std::uint32_t> expected;  // description edges in listed order
    };
    // Node 0's list leads with the extra edge 0->4 and an edge number that
    // is none of the node's (passed over), then names 1->0.
    const Case cases[] = {
        {28, false, {0, 1, 2, 3}},
        {29, false, {3, 0, 1, 2}},
        {28, true, {0, 1, 2, 3}},
        {29, true, {3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "version " << c.version << (c.classLister ? " class" : " seeds"));
        FakeRoadGraphDescription d = listerStar(c.version, {0, 0, 0, 0});
        // Edge ids are known once a graph has sorted the edges.
        const FakeMapRoadGraph probe(d);
        d.nodes[0].restrictions = {probe.edgeIndex(3) | 1u << 29, 77u | 1u << 29, probe.edgeIndex(0)};
        ListerWorld world(d);
        std::vector<SearchEdge> out;
        std::uint32_t count = 0;
        if (c.classLister) {
            ClassEdgeLister lister;
            count = lister(world.graph, 0, 0, out);
        } else {
            EdgeLister lister;
            count = lister(world.graph, 0, 0, out);
        }
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(listedDescriptionEdges(world.road, out), c.expected);
    }
}

TEST(EdgeListers, ALoopAtTheNodeGoesOutBothWaysWhateverTheVersion) {
    // A loop at node 0 is one of its own edges and one of its extra edges:
    // one edge number, listed once towards its start and once along it.
    struct Case {
        std::uint32_t version;
        bool classLister;
        bool loopInRestrictions;
    };
    const Case cases[] = {
        {28, false, false}, {29, false, false}, {29, false, true}, {29, true, false}, {29, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << (c.classLister ? " class" : " seeds")
                                          << (c.loopInRestrictions ? " loop in the list" : ""));
        FakeRoadGraphDescription d = listerStar(c.version, {0, 0, 0, 0});
        FakeRoadEdge loop;
        loop.from = 0;
        loop.to = 0;
        loop.cost = 50;
        d.edges.push_back(loop);
        const FakeMapRoadGraph probe(d);
        const std::uint32_t loopEdge = probe.edgeIndex(4);
        if (c.loopInRestrictions) d.nodes[0].restrictions = {loopEdge | 1u << 29, probe.edgeIndex(2)};
        ListerWorld world(d);
        std::vector<SearchEdge> out;
        if (c.classLister) {
            ClassEdgeLister lister;
            lister(world.graph, 0, 0, out);
        } else {
            EdgeLister lister;
            lister(world.graph, 0, 0, out);
        }
        EXPECT_EQ(out.size(), 6u);
        std::multiset<std::uint32_t> loopWays;
        for (const SearchEdge& edge : out) {
            if (edge.edgeId() == loopEdge) loopWays.insert(edge.direction());
        }
        EXPECT_EQ(loopWays.size(), 2u);
        EXPECT_EQ(std::set<std::uint32_t>(loopWays.begin(), loopWays.end()).size(), 2u) << "one way twice";
    }
}

TEST(EdgeListers, TheClassLimitIsTheHierarchyDistanceToTheNearerSeed) {
    // Node 0 has hierarchy value 8; items of classes -1 (none), 2, 3 and 4.
    struct Case {
        std::uint32_t seeds[2];
        std::int32_t limit;
        std::set<std::uint32_t> listed;
    };
    const Case cases[] = {
        // 8 ^ 0 has 4 significant bits: limit 4.
        {{0, 0}, 4, {0, 3}},
        // 8 ^ 9 = 1: limit 1; the nearer seed counts.
        {{0, 9}, 1, {0, 1, 2, 3}},
        // The node is a seed's own cell: everything passes.
        {{8, 0}, 0, {0, 1, 2, 3}},
        // 8 ^ 12 = 4: limit 3.
        {{12, 12}, 3, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seeds " << c.seeds[0] << ", " << c.seeds[1]);
        FakeRoadGraphDescription d = listerStar(28, {-1, 2, 3, 4});
        d.nodes[0].seedValue = 8;
        ListerWorld world(d);
        EdgeLister lister;
        lister.setSeedValues(c.seeds[0], c.seeds[1]);
        EXPECT_EQ(lister.classLimit(world.graph, 8), c.limit);
        std::vector<SearchEdge> out;
        lister(world.graph, 0, 0, out);
        const std::vector<std::uint32_t> listed = listedDescriptionEdges(world.road, out);
        EXPECT_EQ(std::set<std::uint32_t>(listed.begin(), listed.end()), c.listed);
    }
}

TEST(EdgeListers, TheCostModelsClassDecidesAndTheClassListerTakesTheHeaderClass) {
    FakeRoadGraphDescription d = listerStar(28, {1, 2, 3, 4});
    d.nodes[0].seedValue = 8;
    d.headerClassByte = 3;
    ListerWorld world(d);

    RaisingCostModel model;
    model.raised = world.road.edgeIndex(0);
    EdgeLister lister;
    lister.setCostModel(&model);
    std::vector<SearchEdge> out;
    lister(world.graph, 0, 0, out);
    // Limit 4: class 4 passes, and class 1 raised to 11 by the model.
    std::vector<std::uint32_t> listed = listedDescriptionEdges(world.road, out);
    EXPECT_EQ(std::set<std::uint32_t>(listed.begin(), listed.end()), (std::set<std::uint32_t>{0, 3}));

    // The other maps list from the header's class 3 on, without a model.
    out.clear();
    ClassEdgeLister classLister;
    classLister(world.graph, 0, 0, out);
    listed = listedDescriptionEdges(world.road, out);
    EXPECT_EQ(std::set<std::uint32_t>(listed.begin(), listed.end()), (std::set<std::uint32_t>{2, 3}));
}

TEST(EdgeListers, TheCostModelsVirtualLinksOfTheNodeAndTheLimitGoOut) {
    FakeRoadGraphDescription d = listerStar(28, {-1, -1, -1, -1});
    d.nodes[0].seedValue = 8;
    ListerWorld world(d);
    auto link = [&](std::uint32_t listedClass, std::uint32_t first, std::uint32_t second, std::uint32_t key) {
        VirtualLinkRecord& record = world.graph.virtualLinks().append();
        record.words[1] = listedClass << 8 | 1u << 16 | 1u << 24;
        record.words[3] = key << 5;
        record.words[4] = first;
        record.words[5] = second;
        record.words[6] = 70;
        record.words[7] = 80;
    };
    // Limit 4 at node 0 (seeds 0): the first two links go out.
    link(4, 0, 2, 1);
    link(4, 3, 0, 2);
    link(3, 0, 1, 3);
    link(4, 1, 2, 4);

    EdgeLister bare;
    std::vector<SearchEdge> out;
    bare(world.graph, 0, 0, out);
    EXPECT_EQ(out.size(), 4u) << "no model, no links";

    RaisingCostModel model;
    EdgeLister lister;
    lister.setCostModel(&model);
    out.clear();
    ASSERT_EQ(lister(world.graph, 0, 0, out), 6u);
    const std::uint32_t edges = world.road.edgeCount();
    EXPECT_EQ(out[4].kind(), SearchEdge::kKindVirtualLink);
    // Key: whether the node is the link's second node, then the link key.
    EXPECT_EQ(out[4].edgeId(), edges + (1u << 1));
    EXPECT_EQ(out[4].reachedNode(), 2u);
    EXPECT_EQ(out[4].cost(), 70u);
    EXPECT_EQ(out[5].edgeId(), edges + (2u << 1 | 1));
    EXPECT_EQ(out[5].reachedNode(), 3u);
    EXPECT_EQ(out[5].cost(), 80u);
}

TEST(EdgeListers, ASeedNodesEdgesGoOutWhateverTheLimit) {
    FakeRoadGraphDescription d = listerStar(29, {0, 0, 0, 0});
    ListerWorld world(d);
    SearchEdge first;
    SearchEdge::fromGraphEdge(first, world.road.recordOf(world.road.edgeIndex(0)), 1, 0);
    first.words[5] = 0x40;
    SearchEdge second = first;
    second.words[3] &= ~SearchEdge::kDirection;
    const std::uint32_t seed = world.graph.addSeedNode({first, second}, os::Point{50, 0});
    EdgeLister lister;
    // Far from the node's own value: a real node would list nothing here.
    lister.setSeedValues(0x40000000u, 0x40000000u);
    std::vector<SearchEdge> out;
    EXPECT_EQ(lister(world.graph, 0, seed, out), 2u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].edgeId(), world.road.edgeCount());
    EXPECT_EQ(out[1].edgeId(), world.road.edgeCount() + 1);
    EXPECT_EQ(out[0].extraCost(), 0x40u);
}

}  // namespace
}  // namespace routing::multimap
