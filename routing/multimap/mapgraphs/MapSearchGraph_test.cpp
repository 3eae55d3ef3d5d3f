// The search graph over one map, on road graphs held in memory and the
// build's real record caches: listing a node's edges, turn look-ups, edge
// admission, seed nodes, virtual links and the expansion of found steps
// into map elements.
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/MemoryPressure.h"
#include "base/testing/Sanitizers.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/testing/FakeMapRoadGraph.h"

#ifdef ORVALIS_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace routing::multimap {
namespace {

using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;
using routing::testing::makeTurnTable;

constexpr std::uint32_t kSearchGraphClosed = 0xFFFFFFFFu;
constexpr std::int32_t kSearchGraphMap = 5;

// Answers through a function and remembers what it was asked.
class SearchGraphAdjuster final : public CostModel {
public:
    using Rule =
        std::function<std::uint32_t(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost)>;
    explicit SearchGraphAdjuster(Rule rule) : rule_(std::move(rule)) {}
    std::uint32_t adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) override {
        asked.push_back({direction, edge});
        return rule_(direction, edge, cost);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;

private:
    Rule rule_;
};

FakeRoadEdge searchGraphEdge(std::uint32_t from, std::uint32_t to, std::uint32_t cost) {
    FakeRoadEdge e;
    e.from = from;
    e.to = to;
    e.cost = cost;
    e.length = cost;
    return e;
}

// Node 2 in the middle: edges 0 -> 2 and 1 -> 2 end there (its own edges),
// 2 -> 3, 2 -> 4 and a compound 2 -> 4 over the single edge start there
// (its extra edges).  Ids after the graph's sort: 0, 1, 2, 3, 4.
FakeRoadGraphDescription searchGraphCross() {
    FakeRoadGraphDescription d;
    d.nodes.resize(5);
    for (std::uint32_t i = 0; i < 5; ++i) d.nodes[i].point = os::Point{static_cast<std::int32_t>(i * 100), 7};
    d.nodes[2].listedWord = 0xC0DE;
    d.nodes[2].turnTable = 1;
    FakeRoadEdge a = searchGraphEdge(0, 2, 10);
    a.slotAtEnd = 1;
    FakeRoadEdge b = searchGraphEdge(1, 2, 20);
    b.slotAtEnd = 2;
    FakeRoadEdge c = searchGraphEdge(2, 3, 30);
    c.slotAtStart = 1;
    FakeRoadEdge e = searchGraphEdge(2, 4, 40);
    FakeRoadEdge compound = searchGraphEdge(2, 4, 40);
    compound.elements = {3};
    d.edges = {a, b, c, e, compound};
    d.turnTables[1] = makeTurnTable(2, 2, {0x0301, 0x0302, 0x0303, 0x0304});
    return d;
}

struct SearchGraphCross {
    SearchGraphCross() : road(searchGraphCross()), graph(road, kSearchGraphMap, cache) {}
    FakeMapRoadGraph road;
    CachedRoutingGraph cache;
    MapSearchGraph graph;
};

std::vector<std::uint32_t> searchGraphIds(const std::vector<SearchEdge>& edges) {
    std::vector<std::uint32_t> ids;
    for (const SearchEdge& e : edges) ids.push_back(e.edgeId());
    return ids;
}

TEST(MapSearchGraph, NodeEdgesListOwnEdgesThenExtraEdgesAndDropClosedOnes) {
    SearchGraphCross g;
    ASSERT_EQ(g.road.edgeIndex(4), 4u);
    // Closes edge 1 and edge 3; the others cost one more.
    SearchGraphAdjuster adjuster([](std::uint32_t, std::uint32_t edge, std::uint32_t cost) {
        return edge == 1 || edge == 3 ? kSearchGraphClosed : cost + 1;
    });
    std::vector<SearchEdge> out(2);
    g.graph.nodeEdges(0, 2, out, &adjuster);
    // Own edges toward their start nodes, extra edges toward their end
    // nodes; the compound edge is never a neighbour.
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{0, 2}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].direction(), 0u);
    EXPECT_EQ(out[0].reachedNode(), 0u);
    EXPECT_EQ(out[0].cost(), 11u);
    EXPECT_EQ(out[1].direction(), 1u);
    EXPECT_EQ(out[1].reachedNode(), 3u);
    EXPECT_EQ(out[1].cost(), 31u);
    for (const SearchEdge& e : out) EXPECT_EQ(e.words[8], 0xC0DEu);
    // Own edges asked in the listing's direction, extra ones in the other.
    EXPECT_EQ(adjuster.asked,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));

    // Without an adjuster every neighbour stays, at its own cost.
    g.graph.nodeEdges(1, 2, out, nullptr);
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(out[1].cost(), 20u);
}

TEST(MapSearchGraph, RecordsComeFromTheCacheOnceLoaded) {
    SearchGraphCross g;
    std::vector<SearchEdge> out;
    g.graph.nodeEdges(0, 2, out, nullptr);
    const std::uint32_t nodes = g.road.nodeReads();
    const std::uint32_t edges = g.road.edgeReads();
    const std::uint32_t extra = g.road.extraReads();
    std::vector<SearchEdge> again;
    g.graph.nodeEdges(0, 2, again, nullptr);
    EXPECT_EQ(again, out);
    EXPECT_EQ(g.road.nodeReads(), nodes);
    EXPECT_EQ(g.road.edgeReads(), edges);
    EXPECT_EQ(g.road.extraReads(), extra);

    // A record the map cannot decode is answered as missing, not cached.
    g.road.failEdge(0);
    g.cache.clearEdgeRecords();
    EdgeRecord record;
    EXPECT_FALSE(g.graph.elementRecord(0, record));
    EXPECT_FALSE(g.graph.elementRecord(99, record));
    g.graph.nodeEdges(0, 2, out, nullptr);
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(MapSearchGraph, TurnCostsThroughTheNodesTurnTable) {
    SearchGraphCross g;
    struct Case {
        std::uint32_t from;
        std::uint32_t node;
        std::uint32_t to;
        TurnResult result;
    };
    const Case cases[] = {
        // Slots at node 2: edge 0 has 1, edge 1 has 2, edge 2 has 1.
        {0, 2, 2, {0x0301, 0, 10}},
        {1, 2, 2, {0x0303, 0, 30}},
        {0, 2, 1, {0x0302, 0, 20}},
        // Edge 3 has no slot at node 2.
        {0, 2, 3, {}},
        {3, 2, 0, {}},
        // Edges beyond the graph, a node beyond the real ones.
        {0, 2, 99, {}},
        {0, 5, 2, {}},
    };
    for (const Case& c : cases) {
        TurnResult out{9, 9, 9};
        g.graph.turnCost(out, c.from, c.node, c.to);
        EXPECT_EQ(out, c.result) << c.from << " " << c.node << " " << c.to;
    }
    const std::uint32_t tableReads = g.road.turnTableReads();
    EXPECT_EQ(tableReads, 1u);

    // Outside the table the entry is zero; a table the map lacks too.
    TurnResult out;
    g.graph.turnEntry(out, 1, 3, 1);
    EXPECT_EQ(out, (TurnResult{}));
    g.graph.turnEntry(out, 7, 1, 1);
    EXPECT_EQ(out, (TurnResult{}));
    EXPECT_EQ(g.road.turnTableReads(), tableReads + 1);
    g.graph.turnEntryAt(out, 2, 2, 2);
    EXPECT_EQ(out, (TurnResult{0x0304, 0, 40}));
    g.graph.turnEntryAt(out, 0, 2, 2);
    EXPECT_EQ(out, (TurnResult{}));
}

// Parallel edges 0 -> 1, one per admission case, under header class byte 3.
struct SearchGraphAdmission {
    const char* what;
    std::uint32_t masks[4];
    std::uint32_t classFlags;
    std::int8_t itemClass;
    std::uint8_t itemDirection;
    std::uint32_t limit;
    std::uint32_t side;
    bool f;
    bool admitted;
    bool special;
};

constexpr std::uint32_t kSearchGraphBothWays =
    ClassRecord::kPassableDirection0 | ClassRecord::kPassableDirection1;
constexpr std::uint32_t kSearchGraphSpecial = ClassRecord::kSpecial;

const SearchGraphAdmission kSearchGraphAdmissions[] = {
    {"plain", {0, 0, 0, 0}, kSearchGraphBothWays, 0, 0, 3, 0, false, true, false},
    {"mask bit of the side", {1u << 3, 0, 0, 0}, kSearchGraphBothWays, 0, 0, 3, 0, false, false, false},
    {"mask of the other side", {0, 1u << 3, 0, 0}, kSearchGraphBothWays, 0, 0, 3, 0, false, true, false},
    {"reversed item reads mask s + 2",
     {1u << 3, 0, 0, 0},
     kSearchGraphBothWays,
     0,
     1,
     3,
     0,
     false,
     true,
     false},
    {"reversed item, side 1", {0, 0, 0, 1u << 3}, kSearchGraphBothWays, 0, 1, 3, 1, false, false, false},
    {"limit below the header ignores masks",
     {1u << 2, 0, 0, 0},
     kSearchGraphBothWays,
     0,
     0,
     2,
     0,
     false,
     true,
     false},
    {"limit of 32 and more has no mask bit",
     {0xFFFFFFFF, 0, 0, 0},
     kSearchGraphBothWays,
     0,
     0,
     40,
     0,
     false,
     true,
     false},
    {"f ignores masks", {1u << 3, 0, 0, 0}, kSearchGraphBothWays, 0, 0, 3, 0, true, true, false},
    {"special of the limit's class",
     {0, 0, 0, 0},
     kSearchGraphBothWays | kSearchGraphSpecial,
     3,
     0,
     3,
     0,
     false,
     true,
     true},
    {"special of another class",
     {0, 0, 0, 0},
     kSearchGraphBothWays | kSearchGraphSpecial,
     2,
     0,
     3,
     0,
     false,
     false,
     false},
    {"special with f",
     {0, 0, 0, 0},
     kSearchGraphBothWays | kSearchGraphSpecial,
     3,
     0,
     3,
     0,
     true,
     false,
     false},
    {"special below the header's class",
     {0, 0, 0, 0},
     kSearchGraphBothWays | kSearchGraphSpecial,
     2,
     0,
     2,
     0,
     false,
     false,
     false},
    {"special still needs its mask clear",
     {1u << 3, 0, 0, 0},
     kSearchGraphBothWays | kSearchGraphSpecial,
     3,
     0,
     3,
     0,
     false,
     false,
     false},
    {"special kept though its direction is shut",
     {0, 0, 0, 0},
     ClassRecord::kPassableDirection1 | kSearchGraphSpecial,
     3,
     0,
     3,
     0,
     false,
     false,
     true},
    {"direction 0 open, side 0",
     {0, 0, 0, 0},
     ClassRecord::kPassableDirection0,
     0,
     0,
     3,
     0,
     false,
     true,
     false},
    {"direction 0 open, side 1",
     {0, 0, 0, 0},
     ClassRecord::kPassableDirection0,
     0,
     0,
     3,
     1,
     false,
     false,
     false},
    {"direction 0 open, side 1 reversed",
     {0, 0, 0, 0},
     ClassRecord::kPassableDirection0,
     0,
     1,
     3,
     1,
     false,
     true,
     false},
    {"direction 1 open, side 1",
     {0, 0, 0, 0},
     ClassRecord::kPassableDirection1,
     0,
     0,
     3,
     1,
     false,
     true,
     false},
};

TEST(MapSearchGraph, AcceptEdgeAdmissionTable) {
    FakeRoadGraphDescription d;
    d.nodes.resize(2);
    d.headerClassByte = 3;
    for (const SearchGraphAdmission& c : kSearchGraphAdmissions) {
        FakeRoadEdge e = searchGraphEdge(0, 1, 100);
        for (std::size_t i = 0; i < 4; ++i) e.masks[i] = c.masks[i];
        e.classFlags = c.classFlags;
        d.edges.push_back(e);
    }
    FakeMapRoadGraph road(d);
    CachedRoutingGraph cache;
    MapSearchGraph graph(road, kSearchGraphMap, cache);
    std::size_t specials = 0;
    for (std::uint32_t i = 0; i < std::size(kSearchGraphAdmissions); ++i) {
        const SearchGraphAdmission& c = kSearchGraphAdmissions[i];
        const AdjacencyItem item{road.edgeIndex(i), c.itemClass, 0x5150, c.itemDirection};
        std::vector<SearchEdge> out;
        graph.acceptEdge(out, item, c.limit, c.side, nullptr, c.f);
        EXPECT_EQ(out.size(), c.admitted ? 1u : 0u) << c.what;
        if (c.special) ++specials;
        EXPECT_EQ(graph.specialEdges().size(), specials) << c.what;
        if (out.empty()) continue;
        const SearchEdge& e = out[0];
        EXPECT_EQ(e.edgeId(), item.edge) << c.what;
        EXPECT_EQ(e.direction(), c.itemDirection) << c.what;
        EXPECT_EQ((e.flags() >> 5) & 1, c.f ? 1u : 0u) << c.what;
        EXPECT_EQ(e.words[5], 0x5150u) << c.what;
        EXPECT_EQ(e.words[2] & 0xF, c.limit & 0xF) << c.what;
    }
}

TEST(MapSearchGraph, AcceptEdgeAdjustsInTravelDirection) {
    SearchGraphCross g;
    SearchGraphAdjuster adjuster([](std::uint32_t direction, std::uint32_t, std::uint32_t cost) {
        return direction == 1 ? kSearchGraphClosed : cost * 2;
    });
    std::vector<SearchEdge> out;
    // Side 0, item listed in its own direction: travel direction 0.
    g.graph.acceptEdge(out, AdjacencyItem{0, 0, 0, 0}, 0, 0, &adjuster, false);
    // Side 0, reversed item: travel direction 1, closed.
    g.graph.acceptEdge(out, AdjacencyItem{1, 0, 0, 1}, 0, 0, &adjuster, false);
    // Side 1, reversed item: travel direction 0.
    g.graph.acceptEdge(out, AdjacencyItem{2, 0, 0, 1}, 0, 1, &adjuster, false);
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(out[0].cost(), 20u);
    EXPECT_EQ(out[1].cost(), 60u);
    EXPECT_EQ(adjuster.asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 1}, {0, 2}}));
}

TEST(MapSearchGraph, SeedNodesAreVirtualNodesBehindTheRealOnes) {
    SearchGraphCross g;
    SearchEdge a;
    a.words[0] = 77;
    a.words[1] = 5;
    SearchEdge b = a;
    b.words[1] = 6;
    const std::uint32_t first = g.graph.addSeedNode({a, b}, os::Point{11, 12});
    const std::uint32_t second = g.graph.addSeedNode({a}, os::Point{13, 14});
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 6u);
    EXPECT_EQ(g.graph.edgeCount(), 5u + 3u);
    EXPECT_EQ(g.graph.nodePoint(first), (os::Point{11, 12}));
    EXPECT_EQ(g.graph.nodePoint(second), (os::Point{13, 14}));
    EXPECT_EQ(g.graph.nodePoint(2), (os::Point{200, 7}));

    std::vector<SearchEdge> out;
    g.graph.nodeEdges(0, first, out, nullptr);
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(out[1].cost(), 6u);
    g.graph.nodeEdges(0, second, out, nullptr);
    EXPECT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{7}));

    std::vector<AdjacencyItem> items;
    g.graph.adjacentItems(first, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].edge, 6u);
    EXPECT_EQ(items[1].value, 0u);
    // A seed edge is admitted as stored, whatever the listing.
    std::vector<SearchEdge> admitted;
    g.graph.acceptEdge(admitted, items[1], 3, 1, nullptr, true);
    ASSERT_EQ(admitted.size(), 1u);
    EXPECT_EQ(admitted[0].cost(), 6u);

    // Real nodes' items come from the road graph, and the cache after.
    g.graph.adjacentItems(2, items);
    EXPECT_EQ(items.size(), 5u);
    const std::uint32_t reads = g.road.nodeReads();
    std::vector<AdjacencyItem> again;
    g.graph.adjacentItems(2, again);
    EXPECT_EQ(again.size(), 5u);
    EXPECT_EQ(g.road.nodeReads(), reads);

    TurnResult turn{1, 1, 1};
    g.graph.turnCost(turn, 5, first, 6);
    EXPECT_EQ(turn, (TurnResult{}));
}

// Node records and extra lists come from map data: a node that names edges
// beyond the map's own never lists the search's seed edges, nor walks an
// edge range the map does not have.
TEST(MapSearchGraph, NodesListOnlyTheMapsOwnEdges) {
    SearchGraphCross g;
    SearchEdge seed;
    seed.words[1] = 5;
    g.graph.addSeedNode({seed, seed}, os::Point{});
    ASSERT_EQ(g.graph.edgeCount(), 7u);
    struct Case {
        const char* what;
        std::uint32_t first;
        std::uint32_t end;
        std::vector<std::uint32_t> extra;
        std::vector<std::uint32_t> listed;
    };
    const Case cases[] = {
        {"own range into the seed edges", 0, 7, {}, {0, 1, 2, 3}},
        {"own range to the last id", 3, 0xFFFFFFFFu, {}, {3}},
        {"extra edges among the seed edges", 0, 0, {5, 2, 6, 0xFFFFFFFFu}, {2}},
    };
    for (const Case& c : cases) {
        NodeRecord record;
        record.words[0] = c.first;
        record.words[1] = c.end;
        g.cache.insertNodeRecord(kSearchGraphMap, 1, record);
        g.cache.insertShared(kSearchGraphMap, 1, c.extra.data(), static_cast<std::uint32_t>(c.extra.size()),
                             0, 0);
        std::vector<SearchEdge> out;
        g.graph.nodeEdges(0, 1, out, nullptr);
        EXPECT_EQ(searchGraphIds(out), c.listed) << c.what;
    }
}

// The link source of the tests: link key k stands for the elements listed.
class SearchGraphLinks final : public VirtualLinkSource {
public:
    void linkElements(std::uint32_t key, std::vector<std::uint32_t>& out) const override {
        out.clear();
        if (key == 6) out = {0, 2};
    }
};

VirtualLinkRecord searchGraphLink(std::uint32_t first, std::uint32_t second, std::uint32_t passage) {
    VirtualLinkRecord link;
    link.words[1] = 3u << 8 | passage;
    link.words[3] = 6u << 5;
    link.words[4] = first;
    link.words[5] = second;
    link.words[6] = 100;
    link.words[7] = 200;
    // At the first node the link replaces edge 1, at the second edge 2.
    link.words[8] = 1u << 6 | 1;
    link.words[9] = 2u << 6 | 1;
    return link;
}

TEST(MapSearchGraph, VirtualLinksAreKeptByKeyAndShutWhatTheyReplace) {
    SearchGraphCross g;
    SearchGraphLinks source;
    std::vector<SearchEdge> out;
    g.graph.nodeEdges(0, 2, out, nullptr);
    ASSERT_EQ(searchGraphIds(out), (std::vector<std::uint32_t>{0, 1, 2, 3}));

    // Passable on side 0 (bit 16) when leaving the first node.
    const VirtualLinkRecord link = searchGraphLink(2, 3, 1u << 16);
    g.graph.addVirtualLink(0, out, 2, link, &source);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[4].edgeId(), g.graph.edgeCount() + (6u << 1));
    EXPECT_EQ(out[4].cost(), 100u);
    EXPECT_EQ(out[4].reachedNode(), 3u);
    for (std::size_t i : {0u, 2u, 3u}) EXPECT_TRUE(out[i].passableOn(0) && out[i].passableOn(1)) << i;
    EXPECT_FALSE(out[1].passableOn(0));
    EXPECT_FALSE(out[1].passableOn(1));

    // Not passable on side 1: nothing is shut.
    std::vector<SearchEdge> other;
    g.graph.nodeEdges(0, 2, other, nullptr);
    g.graph.addVirtualLink(1, other, 2, link, &source);
    EXPECT_TRUE(other[1].passableOn(0));

    // The same link from its second node has a key of its own; asked again
    // it is the stored descriptor.
    std::vector<SearchEdge> fromSecond;
    g.graph.addVirtualLink(1, fromSecond, 3, link, &source);
    g.graph.addVirtualLink(1, fromSecond, 3, searchGraphLink(2, 3, 0), &source);
    ASSERT_EQ(fromSecond.size(), 2u);
    EXPECT_EQ(fromSecond[0].edgeId(), g.graph.edgeCount() + (6u << 1 | 1));
    EXPECT_EQ(fromSecond[0].cost(), 200u);
    EXPECT_EQ(fromSecond[1], fromSecond[0]);
    EXPECT_TRUE(fromSecond[0].passableOn(1));
}

// A chain 0 -> 1 -> 2 with a compound edge 0 -> 2 over both.
FakeRoadGraphDescription searchGraphChain() {
    FakeRoadGraphDescription d;
    d.nodes.resize(3);
    FakeRoadEdge compound = searchGraphEdge(0, 2, 30);
    compound.elements = {1, 2};
    d.edges = {compound, searchGraphEdge(0, 1, 10), searchGraphEdge(1, 2, 20)};
    return d;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> searchGraphSteps(const PathSteps& path) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
    for (const PathStep& s : path.steps) steps.emplace_back(s.direction, s.elementId);
    return steps;
}

TEST(MapSearchGraph, PathStepsOfCompoundEdgesAndPlainEdges) {
    FakeMapRoadGraph road(searchGraphChain());
    CachedRoutingGraph cache;
    MapSearchGraph graph(road, kSearchGraphMap, cache);
    const std::uint32_t compound = road.edgeIndex(0);
    auto global = [](std::uint32_t local) {
        return app::RoutingGraph::makeElementId(kSearchGraphMap, local);
    };
    const std::uint32_t x = global(road.edgeIndex(1));
    const std::uint32_t y = global(road.edgeIndex(2));
    using Steps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        std::uint32_t node;
        bool front;
        Steps steps;
    };
    const Case cases[] = {
        // From the start node, start to end.
        {0, false, {{0, x}, {0, y}}},
        // From the end node, end to start.
        {2, false, {{1, y}, {1, x}}},
        // Built from the front: the same elements, placed before the old ones.
        {0, true, {{1, y}, {1, x}, {9, 9}}},
        {2, true, {{0, x}, {0, y}, {9, 9}}},
    };
    for (const Case& c : cases) {
        PathSteps path;
        path.map = kSearchGraphMap;
        if (c.front) path.steps.push_back(PathStep{9, 9});
        graph.appendPathSteps(path, c.node, compound, c.front);
        EXPECT_EQ(searchGraphSteps(path), c.steps) << c.node << " " << c.front;
    }
    EXPECT_TRUE(graph.inElementList(road.edgeIndex(1)));
    EXPECT_FALSE(graph.inElementList(compound));

    // A plain edge is one step; appended at the end its flag is set when the
    // walk stands at the edge's end node, put in front when at its start.
    PathSteps path;
    path.map = kSearchGraphMap;
    graph.appendPathSteps(path, 1, road.edgeIndex(1), false);
    graph.appendPathSteps(path, 0, road.edgeIndex(1), false);
    graph.appendPathSteps(path, 1, road.edgeIndex(1), true);
    EXPECT_EQ(searchGraphSteps(path), (Steps{{0, x}, {1, x}, {0, x}}));
}

TEST(MapSearchGraph, PathStepsOfVirtualLinksEitherWay) {
    SearchGraphCross g;
    SearchGraphLinks source;
    const VirtualLinkRecord link = searchGraphLink(3, 0, 1u << 16);
    std::vector<SearchEdge> out;
    g.graph.addVirtualLink(0, out, 3, link, &source);
    ASSERT_EQ(out.size(), 1u);
    const std::uint32_t id = out[0].edgeId();
    auto global = [](std::uint32_t local) {
        return app::RoutingGraph::makeElementId(kSearchGraphMap, local);
    };
    // Link from node 3 to node 0 over edge 2 (2 -> 3) and edge 0 (0 -> 2),
    // listed from its second node back to its first.
    PathSteps fromFirst;
    fromFirst.map = kSearchGraphMap;
    g.graph.appendPathSteps(fromFirst, 3, id, false);
    EXPECT_EQ(searchGraphSteps(fromFirst),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, global(2)}, {1, global(0)}}));
    PathSteps fromSecond;
    fromSecond.map = kSearchGraphMap;
    g.graph.appendPathSteps(fromSecond, 0, id, false);
    EXPECT_EQ(searchGraphSteps(fromSecond),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, global(0)}, {0, global(2)}}));
    // An unknown link adds nothing.
    PathSteps none;
    g.graph.appendPathSteps(none, 3, id + 100, false);
    EXPECT_TRUE(none.steps.empty());
}

#ifdef ORVALIS_ADDRESS_SANITIZER
// The next allocation, the standard library's included, runs a memory
// release first, as the program's allocator does when the heap refuses a
// request; only the address sanitizer's allocator hooks see every one, so
// the test exists in the sanitized build, which the test command runs.
std::atomic<bool> searchGraphReleaseArmed{false};

void searchGraphReleaseOnMalloc(const volatile void*, std::size_t) {
    if (searchGraphReleaseArmed.exchange(false))
        os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
}
void searchGraphReleaseOnFree(const volatile void*) {}

std::vector<std::uint32_t> searchGraphItemEdges(const std::vector<AdjacencyItem>& items) {
    std::vector<std::uint32_t> edges;
    for (const AdjacencyItem& item : items) edges.push_back(item.edge);
    return edges;
}

TEST(MapSearchGraph, CachedListsSurviveAReleaseWhileTheyAreCopied) {
    SearchGraphCross g;
    NodeRecord record;
    ASSERT_TRUE(g.graph.nodeRecord(2, record));
    std::vector<AdjacencyItem> items;
    g.graph.adjacentItems(2, items);
    std::vector<std::uint32_t> extra;
    g.graph.nodeExtraEdges(2, record, extra);
    const std::vector<std::uint32_t> itemEdges = searchGraphItemEdges(items);
    ASSERT_EQ(itemEdges.size(), 5u);
    ASSERT_EQ(extra.size(), 3u);
    ASSERT_EQ(g.cache.items().count(), 1u);
    ASSERT_EQ(g.cache.shared().count(), 1u);

    // The allocator keeps hooks for the life of the process.
    static const int installed =
        __sanitizer_install_malloc_and_free_hooks(searchGraphReleaseOnMalloc, searchGraphReleaseOnFree);
    ASSERT_NE(installed, 0);

    // The copy into an empty list allocates, and the release that runs
    // then drops the very entries being copied.
    std::vector<AdjacencyItem> itemsAgain;
    searchGraphReleaseArmed = true;
    g.graph.adjacentItems(2, itemsAgain);
    EXPECT_FALSE(searchGraphReleaseArmed.load());
    EXPECT_EQ(searchGraphItemEdges(itemsAgain), itemEdges);

    // That release emptied every cache: load the extra edges once more.
    g.graph.nodeExtraEdges(2, record, extra);
    ASSERT_EQ(g.cache.shared().count(), 1u);
    std::vector<std::uint32_t> extraAgain;
    searchGraphReleaseArmed = true;
    g.graph.nodeExtraEdges(2, record, extraAgain);
    EXPECT_FALSE(searchGraphReleaseArmed.load());
    EXPECT_EQ(extraAgain, extra);
    searchGraphReleaseArmed = false;
}
#endif

}  // namespace
}  // namespace routing::multimap
