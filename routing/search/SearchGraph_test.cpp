// The search graph's records over a small in-memory graph and a written
// one, the straight-line potential, the answer cache and the
// route-building adjacency.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/system/Geo.h"
#include "routing/search/RouteGraphAdjacency.h"
#include "routing/search/SearchAids.h"
#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

using testing::FakeElement;
using testing::FakeRoadGraph;

// 0 -> 1 two-way (classes 1 at 0, 2 at 1), 1 -> 2 one-way along and closed
// afterwards in some tests, 2 -> 0 a zone element, 0 -> 2 a shortcut zone
// element; node 1 also gets 3 -> 1.
FakeRoadGraph smallGraph(bool zoneSwitch, bool closeSecond = false) {
    std::vector<FakeElement> e(5);
    // The values run from, to, cost, length, along, against, start class, end class. Element 1
    // below therefore costs 20, is 200 long, leaves node 1 in class 3 and reaches node 2 in class
    // 1.
    e[0] = {0, 1, 10, 100, true, true, 1, 2};
    e[1] = {1, 2, 20, 200, true, false, 3, 1};
    // Closing leaves the along and against permissions as they are, so a test can look at the cost
    // alone.
    e[1].closed = closeSecond;
    e[2] = {2, 0, 30, 300, true, true, 2, 2};
    e[2].zone = true;
    e[3] = {0, 2, 40, 400, true, true, 1, 1};
    e[3].zone = true;
    e[3].shortcut = true;
    // Stored as 3 to 1 but open only against that direction, so it can be travelled only from node
    // 1 to node 3.
    e[4] = {3, 1, 5, 50, false, true, 1, 4};
    // The turn cost puts the class left in the tens and the class entered in the units, so swapped
    // arguments show: 2 into 3 costs 23, 3 into 2 costs 32.
    return FakeRoadGraph(
        {{0, 0}, {1000, 0}, {1000, 1000}, {2000, 0}}, e,
        [](std::uint32_t, std::uint32_t from, std::uint32_t to) { return from * 10 + to; }, zoneSwitch);
}

TEST(SearchGraphTest, AlongAndReversedRecordsOfAnElement) {
    FakeRoadGraph fake = smallGraph(false);
    SearchGraph graph(fake);
    std::vector<SearchEdge> out;
    // Node 1 in mode 0: its own element along, then the two ending there
    // reversed.
    graph.adjacentEdges(0, 1, 0, out);
    ASSERT_EQ(out.size(), 3u);
    const SearchEdge& along = out[0];
    // The edge's element number is looked up in the fake, so the test does not depend on how the
    // elements are numbered.
    EXPECT_EQ(fake.elementAt(along.element).from, 1u);
    EXPECT_EQ(along.target(), 2u);
    EXPECT_FALSE(along.reversed());
    EXPECT_TRUE(along.along());
    EXPECT_FALSE(along.against());
    EXPECT_EQ(along.maneuverPosition, 3u);
    EXPECT_EQ(along.arrivalClass, 1u);
    EXPECT_EQ(along.length(), 200u);
    EXPECT_EQ(along.cost, 20u);
    bool sawOneWayAgainst = false;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const SearchEdge& r = out[i];
        const FakeElement& e = fake.elementAt(r.element);
        EXPECT_TRUE(r.reversed());
        EXPECT_EQ(r.target(), e.from);
        // Class bytes and permissions swap.
        EXPECT_EQ(r.maneuverPosition, e.endClass);
        EXPECT_EQ(r.arrivalClass, e.startClass);
        EXPECT_EQ(r.along(), e.against);
        EXPECT_EQ(r.against(), e.along);
        // The element from node 3 is open only against its stored direction, so its reversed
        // record must be open along and not against.
        if (e.from == 3) sawOneWayAgainst = r.along() && !r.against();
    }
    EXPECT_TRUE(sawOneWayAgainst);
    // Mode 1: the node's own elements only, shortcut included.
    graph.adjacentEdges(0, 0, 1, out);
    // Node 0 starts the elements to node 1 and to node 2; the one arriving from node 2 must not
    // appear in this mode.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].modeOneOnly() || out[1].modeOneOnly());
    for (const SearchEdge& e : out) EXPECT_FALSE(e.reversed());
}

TEST(SearchGraphTest, ClosedElementsCostNoWeightBothWays) {
    FakeRoadGraph fake = smallGraph(false, true);
    SearchGraph graph(fake);
    std::vector<SearchEdge> out;
    graph.adjacentEdges(0, 1, 0, out);
    // A node's own elements come before the incoming ones, so the first edge is the closed one
    // from node 1 to node 2.
    EXPECT_EQ(out[0].cost, kNoWeight);
    graph.adjacentEdges(0, 2, 0, out);
    // Counted so that the loop cannot pass without having met the closed element, which reaches
    // node 2 as a reversed record.
    std::uint32_t closed = 0;
    for (const SearchEdge& e : out) {
        if (fake.elementAt(e.element).closed) {
            EXPECT_EQ(e.cost, kNoWeight);
            ++closed;
        }
    }
    EXPECT_EQ(closed, 1u);
}

TEST(SearchGraphTest, ZoneBitsFollowTheSwitchAndSpareShortcuts) {
    for (const bool zoneSwitch : {false, true}) {
        FakeRoadGraph fake = smallGraph(zoneSwitch);
        SearchGraph graph(fake);
        std::vector<SearchEdge> out;
        graph.adjacentEdges(0, 0, 0, out);
        graph.adjacentEdges(0, 0, 1, out);
        for (std::uint32_t i = 0; i < fake.size(); ++i) {
            const FakeElement& e = fake.elementAt(i);
            // With the switch on, only the element from node 2 to node 0 carries the bit; the one
            // from 0 to 2 is also a zone element but is a shortcut. With the switch off, none
            // does.
            EXPECT_EQ(graph.edge(i).zone(), zoneSwitch && e.zone && !e.shortcut) << i << zoneSwitch;
        }
    }
}

TEST(SearchGraphTest, ARangeReadThatStopsEarlyGivesWhatItReadThenTheIncomingElements) {
    FakeRoadGraph fake = smallGraph(false);
    fake.limitRangeReads(1);
    SearchGraph graph(fake);
    std::vector<SearchEdge> out;
    // Node 0 starts two elements; one is read, then the one from node 2.
    graph.adjacentEdges(0, 0, 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].reversed());
    EXPECT_TRUE(out[1].reversed());
    EXPECT_EQ(out[1].target(), 2u);
}

TEST(SearchGraphTest, ExtraNodesTheOpenNodeAndTheirEdges) {
    FakeRoadGraph fake = smallGraph(false);
    SearchGraph graph(fake);
    const std::uint32_t n = fake.nodeCount();
    const std::uint32_t e = fake.elementCount();
    // The open node is the id just past the last node in use. It can be queried like the others
    // and has no edges until addNode fills it.
    EXPECT_EQ(graph.openNodeId(), n);
    std::vector<SearchEdge> out;
    graph.adjacentEdges(0, n, 0, out);
    EXPECT_TRUE(out.empty());

    SearchEdge a;
    // Extra edges continue the numbering of the graph's elements. With five elements, a and b are
    // edges 5 and 6.
    a.element = e;
    a.cost = 7;
    // One word holds the target node together with the flags: a leads to node 1 and is open along,
    // b leads to node 0 and is open against.
    a.targetWord = 1 | SearchEdge::kAlong | SearchEdge::kValid;
    SearchEdge b = a;
    b.element = e + 1;
    b.targetWord = 0 | SearchEdge::kAgainst | SearchEdge::kValid;
    // The seed takes over the id that was open, here 4, and the open node moves on to 5.
    const std::uint32_t seed = graph.addNode({a, b}, os::Point{500, 7});
    EXPECT_EQ(seed, n);
    EXPECT_EQ(graph.openNodeId(), n + 1);
    EXPECT_EQ(graph.totalEdgeCount(), e + 2);
    // The new open node's first edge is the end of the seed's edges: 5 + 2 = 7.
    EXPECT_EQ(graph.node(n + 1)->firstEdge(), e + 2);
    EXPECT_EQ(graph.nodePosition(seed), (os::Point{500, 7}));
    EXPECT_EQ(graph.edge(e + 1).element, e + 1);
    // The seed node's own edges whatever the direction and mode.
    for (std::uint32_t direction = 0; direction < 2; ++direction) {
        for (std::uint32_t mode = 0; mode < 2; ++mode) {
            graph.adjacentEdges(direction, seed, mode, out);
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0].element, e);
            EXPECT_EQ(out[1].element, e + 1);
        }
    }
    std::vector<ManeuverEntry> table;
    // A seed node has no turns, so even nonzero classes give an empty table and a turn cost of 0.
    EXPECT_EQ(graph.maneuverTable(2, *graph.node(seed), 0, table), 0u);
    EXPECT_EQ(graph.turnBetween(1, *graph.node(seed), 2).cost, 0u);
    // Removes the extra nodes and their edges together, so both numberings start again right after
    // the real graph.
    graph.clear();
    EXPECT_EQ(graph.openNodeId(), n);
    EXPECT_EQ(graph.totalEdgeCount(), e);
}

TEST(SearchGraphTest, ManeuverTablesAndTurns) {
    FakeRoadGraph fake = smallGraph(false);
    SearchGraph graph(fake);
    std::vector<ManeuverEntry> table;
    SearchNodeRecord record = *graph.node(1);
    // Class 0 stands for no class on this side, so there is no table to give.
    EXPECT_EQ(graph.maneuverTable(0, record, 0, table), 0u);
    EXPECT_TRUE(table.empty());
    // The returned size is checked first because the lines below read index 3, and the table is
    // indexed by the other class of the turn.
    ASSERT_GT(graph.maneuverTable(2, record, 0, table), 3u);
    EXPECT_EQ(table[3].cost, 23u);  // from class 2 into class 3
    ASSERT_GT(graph.maneuverTable(2, record, 1, table), 3u);
    EXPECT_EQ(table[3].cost, 32u);  // into class 2 from class 3
    EXPECT_EQ(graph.turnBetween(2, record, 3).cost, 23u);
    // The last argument turns the direction round: the same two classes now mean 3 into 2, which
    // gives 3 * 10 + 2 = 32.
    EXPECT_EQ(graph.turnBetween(2, record, 3, 1).cost, 32u);
    // The fake's formula would give 3 for classes 0 and 3, so a cost of 0 shows that class 0 is
    // not priced by it.
    EXPECT_EQ(graph.turnBetween(0, record, 3).cost, 0u);
}

TEST(SearchGraphTest, ALastNodeWithoutElementsOfItsOwnKeepsItsTurns) {
    // Node 2 only ends elements: its first edge is the element count, as
    // an extra node's would be.
    std::vector<FakeElement> e = {{0, 2, 5, 5, true, true, 1, 2}, {1, 2, 5, 5, true, true, 1, 3}};
    FakeRoadGraph fake({{0, 0}, {10, 0}, {20, 0}}, e,
                       [](std::uint32_t, std::uint32_t from, std::uint32_t to) { return from * 10 + to; });
    SearchGraph graph(fake);
    const SearchNodeRecord record = *graph.node(2);
    // Both elements start elsewhere, so the first edge equals the element count of 2. An extra
    // node therefore cannot be told from a real one by its first edge alone; doing so would lose
    // this node's turns.
    EXPECT_EQ(record.firstEdge(), 2u);
    std::vector<ManeuverEntry> table;
    ASSERT_GT(graph.maneuverTable(2, record, 0, table), 3u);
    EXPECT_EQ(table[3].cost, 23u);
    EXPECT_EQ(graph.turnBetween(3, record, 2).cost, 32u);
}

TEST(SearchGraphTest, TheNodeCacheReadsANodeOnceUntilItIsCleared) {
    FakeRoadGraph fake = smallGraph(false);
    SearchGraph graph(fake);
    SearchNodeRecord* first = graph.node(2);
    // The label serves as a mark: it survives as long as the same cached record is handed out, and
    // a record read afresh starts with 0.
    first->labels[0] = 9;
    EXPECT_EQ(graph.node(2), first);
    EXPECT_EQ(graph.node(2)->labels[0], 9u);
    EXPECT_EQ(fake.nodeReads(), 1u);
    EXPECT_GE(graph.cacheBucketCount(), 1024u);
    // The pointer in first is not used after this, since clearing ends the life of the cached
    // records.
    graph.clearNodeCache();
    EXPECT_EQ(graph.node(2)->labels[0], 0u);
    EXPECT_EQ(fake.nodeReads(), 2u);
    // Count word and junction as the graph gives them.
    EXPECT_EQ(graph.node(0)->edgeCount(), 2u);
    EXPECT_EQ(graph.node(0)->junction(), 0u);
    EXPECT_EQ(graph.node(3)->junction(), 3u);
}

TEST(SearchGraphTest, RecordsOfAWrittenGraphMatchTheNetwork) {
    testing::SearchGridOptions options;
    options.rows = 4;
    options.columns = 5;
    testing::SearchMap map(testing::searchGrid(options));
    const testing::ReferenceGraph& ref = map.reference();
    // Edges are compared by number with the reference, so the written graph must also keep the
    // reference's element order.
    for (std::uint32_t i = 0; i < ref.elements.size(); ++i) {
        const SearchEdge e = map.graph().edge(i);
        const testing::ReferenceElement& r = ref.elements[i];
        EXPECT_EQ(e.target(), r.to) << i;
        EXPECT_EQ(e.cost, r.cost) << i;
        EXPECT_EQ(e.maneuverPosition, r.startClass) << i;
        EXPECT_EQ(e.arrivalClass, r.endClass) << i;
        // Permissions are compared only for elements that have a weight; for the others the
        // target, classes and cost must still match.
        if (r.cost != kNoWeight) {
            EXPECT_EQ(e.along(), r.along) << i;
            EXPECT_EQ(e.against(), r.against) << i;
        }
    }
}

TEST(StraightLinePotentialTest, AddsTheMetresToTheTarget) {
    FakeRoadGraph fake = smallGraph(false);
    SearchGraph graph(fake);
    // The target lies exactly on node 2, which makes the distance from there zero and leaves its
    // key unchanged.
    StraightLinePotential potential(&graph, nullptr, os::Point{1000, 1000});
    EXPECT_EQ(potential.adjustKey(2, 0, 77), 77u);  // the target node itself
    // The expected distance uses the potential's own cosine, so both sides compute with the same
    // scale and can be compared exactly.
    const float d = os::geo::distanceWithCos(os::Point{0, 0}, os::Point{1000, 1000}, potential.cosine());
    // Adding 0.5 before the cast rounds to the nearest whole number: a distance of 12.4 would add
    // 12, and 12.6 would add 13.
    EXPECT_EQ(potential.adjustKey(0, 1, 77), 77u + static_cast<std::uint32_t>(d + 0.5f));
    // Guards the check above, which would also hold if both distances came out as zero.
    EXPECT_GT(potential.adjustKey(0, 1, 77), 77u);
    // Without a graph there are no node positions to measure from, so the key passes through
    // unchanged.
    StraightLinePotential plain(nullptr, nullptr, os::Point{1000, 1000});
    EXPECT_EQ(plain.adjustKey(0, 0, 77), 77u);
    EXPECT_EQ(potential.adjustWeight(1, 0, 33, 0, 0, 0), 33u);
    EXPECT_EQ(potential.startCost(4, 1), 1u);
    // Chaining a second potential behind this one must not add a start or extra cost of its own.
    StraightLinePotential chained(&graph, &potential, os::Point{0, 0});
    EXPECT_EQ(chained.startCost(4, 0), 0u);
    EXPECT_EQ(chained.extraCost(4, 0), 0u);
    const StraightLinePotential copy(potential);
    EXPECT_EQ(copy.cosine(), potential.cosine());
}

TEST(AnswerCacheTest, RemembersOneValueAndOneObject) {
    AnswerCache cache;
    // A miss answers 0, so a stored 0 could not be told from a missing value.
    EXPECT_EQ(cache.lookupValue(-1), 0u);
    cache.storeValue(5, 99);
    EXPECT_EQ(cache.lookupValue(5), 99u);
    EXPECT_EQ(cache.lookupValue(6), 0u);
    // The object is found by its fourth word, 42. The 3 in its third word is not a key, so that
    // lookup finds nothing.
    const std::uint32_t object[4] = {1, 2, 3, 42};
    cache.storeObject(object);
    // The lookup returns the very pointer that was stored, so the caller's array has to outlive
    // its place in the cache.
    EXPECT_EQ(cache.lookupObject(42), object);
    EXPECT_EQ(cache.lookupObject(3), nullptr);
    const std::uint32_t word = 8;
    // These three hand back their last argument, query8 by reading through the pointer. The
    // arguments differ so that a wrong choice would show.
    EXPECT_EQ(cache.query2(1, 2), 2u);
    EXPECT_EQ(cache.query4(1, 2, 3), 3u);
    EXPECT_EQ(cache.query8(1, 2, &word), 8u);
    EXPECT_EQ(cache.query1(1, 2) + cache.query3(1, 2) + cache.query7(1, 2) + cache.query9(1, 2), 0u);
    cache.resetAnswers();
    EXPECT_EQ(cache.lookupValue(5), 0u);
    EXPECT_EQ(cache.lookupObject(42), nullptr);
}

// Hands out preset items and records which edge query was used and what was asked about
// restrictions.
class FakeBuildGraph final : public RouteBuildGraph {
public:
    std::uint32_t version() override { return version_; }
    std::uint32_t elementCount() override { return 10; }
    void edgesOfNode(std::uint32_t, std::vector<RouteBuildItem>& out) override {
        // Items are copied out, so flags cleared in one answer are whole again in the next query.
        out = items;
        newer = true;
    }
    void edgesOfNodeOlder(std::uint32_t, std::vector<RouteBuildItem>& out) override {
        out = items;
        newer = false;
    }
    bool restrictionAllows(std::uint32_t restriction, std::uint32_t value) override {
        asked.push_back({restriction, value});
        // Restriction 66 refuses whatever the value; all others allow. An item that keeps its
        // flags despite 66 must have been spared for another reason.
        return restriction != 66;
    }
    std::uint8_t parameterByte(std::uint32_t index) override { return index == 0 ? 5 : 3; }
    os::Point nodePosition(std::uint32_t) override { return os::Point{}; }
    std::uint32_t turnCost(std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
    bool elementInfo(std::uint32_t, bool, RouteBuildElement&) override { return false; }

    std::uint32_t version_ = 29;
    std::vector<RouteBuildItem> items;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    bool newer = false;
};

TEST(RouteGraphAdjacencyTest, ClearsTheOpenFlagsOfRestrictedItems) {
    FakeBuildGraph graph;
    const std::uint32_t open = RouteBuildItem::kOpenAlong | RouteBuildItem::kOpenAgainst;
    // The last pair holds one restriction per direction. Element 2 is refused through its first
    // entry and element 3 through its second, so each search direction clears a different one.
    graph.items = {
        {1, open, 1, {66, 66}},                            // class below the bound 2: left
        {2, open, 3, {66, 7}},                             // restricted forward
        {3, open, 4, {8, 66}},                             // restricted backward
        {12, open, 9, {66, 66}},                           // beyond the elements: left
        {4, open | RouteBuildItem::kExempt, 9, {66, 66}},  // exempt: left
    };
    RouteGraphAdjacency adjacency(graph, os::Point{1, 2}, 100, 200, false, 0);
    adjacency.prepare();
    // An adjacency with nothing chained to it names itself as the next one.
    EXPECT_EQ(adjacency.next(), &adjacency);
    // Direction 0 asks with direction index 1 and the second value.
    const std::vector<RouteBuildItem>& forward = adjacency.edgesOf(0, 5, 0);
    EXPECT_TRUE(graph.newer);
    EXPECT_EQ(forward[0].flags, open);
    EXPECT_EQ(forward[1].flags, open);
    EXPECT_EQ(forward[2].flags, 0u);
    EXPECT_EQ(forward[3].flags, open);
    // Masked because this item carries the exempt flag besides the two open flags.
    EXPECT_EQ(forward[4].flags & open, open);
    // Only elements 2 and 3 get as far as the restriction check. The other three items are settled
    // beforehand, although their restrictions are 66.
    ASSERT_EQ(graph.asked.size(), 2u);
    EXPECT_EQ(graph.asked[0], (std::pair<std::uint32_t, std::uint32_t>{7, 200}));
    // Version 28 switches to the older edge query, while the restriction handling stays the same.
    graph.version_ = 28;
    const std::vector<RouteBuildItem>& backward = adjacency.edgesOf(1, 5, 0);
    EXPECT_FALSE(graph.newer);
    // Direction 1 uses the first entry and the first value: 66 clears element 2, and 8 leaves
    // element 3 open, asked with 100.
    EXPECT_EQ(backward[1].flags, 0u);
    EXPECT_EQ(backward[2].flags, open);
    EXPECT_EQ(graph.asked.back().second, 100u);

    // An exempt search leaves everything while the label is under three
    // hours.
    RouteGraphAdjacency exempt(graph, os::Point{1, 2}, 100, 200, true, 1);
    exempt.prepare();
    // The bound itself is no longer exempt: one below it the refused item stays open, and exactly
    // at it the flags are cleared.
    EXPECT_EQ(exempt.edgesOf(0, 5, RouteGraphAdjacency::kExemptWeight - 1)[2].flags, open);
    EXPECT_EQ(exempt.edgesOf(0, 5, RouteGraphAdjacency::kExemptWeight)[2].flags, 0u);
    adjacency.chain(&exempt);
    EXPECT_EQ(adjacency.next(), &exempt);
}

}  // namespace
}  // namespace routing
