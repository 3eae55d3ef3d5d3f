// The rules of the bidirectional search on small in-memory graphs: the
// meeting at one node, the choice of direction on equal keys, re-parenting
// on equal weights, arrival classes and forbidden turns, the zone rule,
// settle observers and the hierarchy switch, shortcuts in adjacency mode
// 1, and what a refused page does.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/SearchAids.h"
#include "routing/search/SearchRunner.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"

namespace routing {
namespace {

using testing::FakeElement;
using testing::FakeRoadGraph;

std::vector<os::Point> lineOfPoints(std::uint32_t n) {
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < n; ++i) points.push_back(os::Point{static_cast<std::int32_t>(i) * 1000, 0});
    return points;
}

// Records the directions in which labels are settled.
class DirectionLog final : public SettleObserver {
public:
    bool onLabelSettled(std::uint32_t direction, std::uint32_t, std::uint32_t, SearchNodeRecord&,
                        std::uint32_t) override {
        directions.push_back(direction);
        return answer;
    }
    std::vector<std::uint32_t> directions;
    bool answer = true;
};

TEST(SearchRulesTest, StartEqualToTargetCostsTheTurnBetweenTheEndEdges) {
    // 0 -> 1 (class 2 at node 1), 1 -> 2 (class 3 at node 1).
    std::vector<FakeElement> e = {{0, 1, 10, 10, true, true, 1, 2}, {1, 2, 10, 10, true, true, 3, 1}};
    FakeRoadGraph fake(lineOfPoints(3), e,
                       [](std::uint32_t, std::uint32_t from, std::uint32_t to) { return from * 100 + to; });
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(1);
    search.reset();
    EXPECT_EQ(search.run(1, 1), 0u);
    search.reset();
    // Each root takes its end edge's arrival class: class 2 forward, and
    // backward the class of element 1's record, which the meeting turns
    // into.
    search.setEndEdge(0, 0);
    search.setEndEdge(1, 1);
    const std::uint32_t arrival = graph.edge(1).arrivalClass;
    EXPECT_EQ(search.run(1, 1), 2u * 100 + arrival);
}

TEST(SearchRulesTest, EqualTopKeysAlternateTheDirections) {
    std::vector<FakeElement> e;
    for (std::uint32_t i = 0; i + 1 < 7; ++i) e.push_back({i, i + 1, 10, 10, true, true, 1, 1});
    FakeRoadGraph fake(lineOfPoints(7), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    DirectionLog log;
    search.setSettleObserver(&log);
    search.setFlags(1);
    search.reset();
    EXPECT_EQ(search.run(0, 6), 60u);
    ASSERT_GE(log.directions.size(), 6u);
    // Both sides grow by the same keys: the sides take turns.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(log.directions[i], i % 2 == 0 ? 1u : 0u) << i;
}

TEST(SearchRulesTest, AnObserverThatStopsAtTheFirstLabelLeavesNoRoute) {
    std::vector<FakeElement> e = {{0, 1, 10, 10}, {1, 2, 10, 10}};
    FakeRoadGraph fake(lineOfPoints(3), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    DirectionLog log;
    log.answer = false;
    search.setSettleObserver(&log);
    search.reset();
    EXPECT_EQ(search.run(0, 2), kNoWeight);
    EXPECT_EQ(log.directions.size(), 1u);
    std::vector<PathItem> path{{1, 0}};
    search.appendPath(path, 0, -1, true);
    EXPECT_TRUE(path.empty());
}

TEST(SearchRulesTest, EqualWeightsReparentAlongRecordsOnly) {
    // A (0) -> B (1) and -> C (2) cost 5; B -> D (3) stored at B, and
    // D -> C stored at D (reached from C only as a reversed record), both
    // 5; D -> E (4) cost 100.  Both orders of A's elements.
    for (const bool bFirst : {true, false}) {
        std::vector<FakeElement> e;
        if (bFirst) {
            e.push_back({0, 1, 5, 5, true, true, 1, 1});
            e.push_back({0, 2, 5, 5, true, true, 1, 1});
        } else {
            e.push_back({0, 2, 5, 5, true, true, 1, 1});
            e.push_back({0, 1, 5, 5, true, true, 1, 1});
        }
        e.push_back({1, 3, 5, 5, true, true, 1, 1});
        e.push_back({3, 2, 5, 5, true, true, 1, 1});
        e.push_back({3, 4, 100, 100, true, true, 1, 1});
        FakeRoadGraph fake(lineOfPoints(5), e);
        SearchGraph graph(fake);
        BidirectionalSearch search(graph);
        search.setFlags(1);
        search.reset();
        EXPECT_EQ(search.run(0, 4), 110u);
        std::vector<PathItem> path;
        search.appendPath(path, 0, -1, true);
        ASSERT_EQ(path.size(), 3u) << bFirst;
        EXPECT_EQ(fake.elementAt(path[0].element).to, 1u) << bFirst;
        EXPECT_EQ(fake.elementAt(path[1].element).to, 3u) << bFirst;
    }
}

TEST(SearchRulesTest, EachArrivalClassKeepsItsOwnLabelAndTurns) {
    // Node 1 is reached cheaply in class 1 and dearly in class 2; leaving
    // to node 2 (class 3) is forbidden after class 1.
    std::vector<FakeElement> e = {{0, 1, 10, 10, true, true, 5, 1},
                                  {0, 1, 30, 30, true, true, 5, 2},
                                  {1, 2, 10, 10, true, true, 3, 1}};
    FakeRoadGraph fake(lineOfPoints(3), e, [](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
        return node == 1 && from == 1 && to == 3 ? kNoWeight : 0u;
    });
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(1);
    search.reset();
    EXPECT_EQ(search.run(0, 2), 40u);
    EXPECT_NE(search.settledClassLabel(0, 1, 1), 0u);
    EXPECT_NE(search.settledClassLabel(0, 1, 2), 0u);
    EXPECT_EQ(search.labelAt(0, 1), search.settledClassLabel(0, 1, 1));
    EXPECT_EQ(search.settledLabelAt(0, 1), search.labelAt(0, 1));
}

// Stops a search that settles far more labels than its graph has states.
class SettleLimit final : public SettleObserver {
public:
    bool onLabelSettled(std::uint32_t, std::uint32_t, std::uint32_t, SearchNodeRecord&,
                        std::uint32_t) override {
        return ++settled < kLimit;
    }
    static constexpr std::uint32_t kLimit = 10000;
    std::uint32_t settled = 0;
};

// A zero-length road both ways (the shortest route pays its length, and no
// turn costs anything): a label settled at the weight a new one would have
// must stand for it, in both variants, or the search makes labels across
// the road and back without end.
TEST(SearchRulesTest, AZeroCostRoadBothWaysEndsTheSearch) {
    // 0 -> 1 -> 2 -> 3 with the middle road of cost 0, and a second road
    // of cost 0 from 2 back to 1.
    std::vector<FakeElement> e = {{0, 1, 10, 10, true, true, 1, 1},
                                  {1, 2, 0, 0, true, true, 1, 1},
                                  {2, 1, 0, 0, true, true, 1, 1},
                                  {2, 3, 10, 10, true, true, 1, 1}};
    FakeRoadGraph fake(lineOfPoints(4), e);
    SearchGraph graph(fake);
    BidirectionalSearch full(graph);
    CompactBidirectionalSearch compact(graph);
    struct Case {
        std::uint32_t from, to, weight;
    };
    for (const Case c : {Case{0, 3, 20}, Case{0, 2, 10}, Case{1, 2, 0}, Case{2, 2, 0}, Case{3, 1, 10}}) {
        for (const bool useFull : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << c.from << " to " << c.to << (useFull ? " full" : " compact"));
            SettleLimit limit;
            std::uint32_t weight = 0;
            std::vector<PathItem> path;
            if (useFull) {
                full.reset();
                full.setFlags(1);
                full.setSettleObserver(&limit);
                weight = full.run(c.from, c.to);
                full.appendPath(path, 0, -1, true);
            } else {
                compact.reset();
                compact.setFlags(1);
                compact.setSettleObserver(&limit);
                weight = compact.run(c.from, c.to);
                compact.appendPath(path, 0, -1, true);
            }
            EXPECT_LT(limit.settled, 40u);
            EXPECT_EQ(weight, c.weight);
            std::uint32_t sum = 0;
            for (const PathItem& item : path) sum += fake.elementAt(item.element).cost;
            EXPECT_EQ(sum, c.weight);
        }
    }
}

// A road from a node back to itself, both ways, with different classes at
// its two ends: the path says which way it was taken by the class it was
// arrived in, so that its turn costs and its drawing follow the way taken.
// The loop lies in the forward tree when the road to it is short, in the
// backward tree when the road from it is.
TEST(SearchRulesTest, ALoopIsTakenTheWayItsArrivalClassSays) {
    struct Case {
        const char* name;
        bool alongLoop;
        std::uint32_t toLoop, fromLoop;
    };
    const Case cases[] = {{"along, forward tree", true, 10, 100},
                          {"against, forward tree", false, 10, 100},
                          {"along, backward tree", true, 100, 10},
                          {"against, backward tree", false, 100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 -> 1 arrives in class 1; the loop at node 1 starts in class 2
        // and ends in class 3; 1 -> 2 leaves in class 4.  Node 1 allows
        // only the turns of one way round the loop.
        std::vector<FakeElement> e = {{0, 1, c.toLoop, 10, true, true, 5, 1},
                                      {1, 1, 10, 10, true, true, 2, 3},
                                      {1, 2, c.fromLoop, 10, true, true, 4, 6}};
        const std::uint32_t into = c.alongLoop ? 2 : 3;
        const std::uint32_t outOf = c.alongLoop ? 3 : 2;
        FakeRoadGraph fake(lineOfPoints(3), e,
                           [into, outOf](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                               if (node != 1) return 0u;
                               return (from == 1 && to == into) || (from == outOf && to == 4) ? 0u
                                                                                              : kNoWeight;
                           });
        const std::uint32_t expected = c.toLoop + 10 + c.fromLoop;
        ASSERT_EQ(testing::referenceWeights(fake.reference(), 0)[2], expected);
        SearchGraph graph(fake);
        BidirectionalSearch search(graph);
        search.reset();
        search.setFlags(1);
        ASSERT_EQ(search.run(0, 2), expected);
        std::vector<PathItem> path;
        search.appendPath(path, 0, -1, true);
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(fake.elementAt(path[1].element).from, fake.elementAt(path[1].element).to);
        EXPECT_EQ(path[1].along, c.alongLoop ? 1 : 0);
        EXPECT_EQ(testing::referencePathWeight(fake.reference(), 0, 2, path), expected);
    }
}

TEST(SearchRulesTest, TheZoneRule) {
    // Zone switch on.  Graph 1: 0 -> 1 plain, 1 -> 2 zone, 2 -> 3 plain (10
    // each), and 0 -> 3 plain at 100.  Graph 2: 0 -> 1 zone, 1 -> 3 plain
    // (10 each), 0 -> 3 plain at 100.
    const auto plain = [](std::uint32_t a, std::uint32_t b, std::uint32_t cost) {
        return FakeElement{a, b, cost, cost, true, true, 0, 0};
    };
    std::vector<FakeElement> g1 = {plain(0, 1, 10), plain(1, 2, 10), plain(2, 3, 10), plain(0, 3, 100)};
    g1[1].zone = true;
    std::vector<FakeElement> g2 = {plain(0, 1, 10), plain(1, 3, 10), plain(0, 3, 100)};
    g2[0].zone = true;
    struct Case {
        const std::vector<FakeElement>* elements;
        bool compact;
        std::uint32_t flags;
        std::uint32_t weight;
    };
    const Case cases[] = {
        {&g1, false, 1, 100},    // the zone element lies after plain ones on both sides
        {&g1, false, 0x21, 30},  // the zone rule off
        {&g2, false, 1, 20},     // a zone element before any plain one
        {&g2, true, 1, 100},     // the compact search takes no zone element
        {&g2, true, 0x21, 20},
    };
    for (const Case& c : cases) {
        FakeRoadGraph fake(lineOfPoints(4), *c.elements, {}, true);
        SearchGraph graph(fake);
        std::uint32_t weight = 0;
        if (c.compact) {
            CompactBidirectionalSearch search(graph);
            search.setFlags(c.flags);
            search.reset();
            weight = search.run(0, 3);
        } else {
            BidirectionalSearch search(graph);
            search.setFlags(c.flags);
            search.reset();
            weight = search.run(0, 3);
        }
        EXPECT_EQ(weight, c.weight) << c.compact << " " << c.flags;
    }
}

TEST(SearchRulesTest, TheHierarchySwitchSetsTheModeByTheForwardLength) {
    std::vector<FakeElement> e;
    for (std::uint32_t i = 0; i + 1 < 5; ++i) e.push_back({i, i + 1, 10, 300, true, true, 1, 1});
    FakeRoadGraph fake(lineOfPoints(5), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(1);
    search.reset();
    EXPECT_EQ(search.run(0, 4), 40u);
    HierarchySwitch hierarchy(search);
    EXPECT_EQ(hierarchy.refCount(), 1u);
    EXPECT_EQ(hierarchy.threshold(), 0u);
    EXPECT_EQ(hierarchy.mode(), 2u);
    hierarchy.setThreshold(HierarchySwitch::kStrategyThreshold);
    hierarchy.setMode(4);
    struct Case {
        std::uint32_t direction;
        std::uint32_t node;
        std::uint32_t flags;
    };
    // Forward lengths 300 at node 1 and 600 at node 2; backward always.
    const Case cases[] = {{0, 1, 1}, {0, 2, 4}, {1, 3, 4}, {0, 0, 1}};
    for (const Case& c : cases) {
        search.setFlags(99);
        ASSERT_NE(search.labelAt(c.direction, c.node), 0u);
        EXPECT_TRUE(hierarchy.onNodeSettled(c.direction, c.node, *graph.node(c.node), 0));
        EXPECT_EQ(search.flags(), c.flags) << c.direction << " " << c.node;
    }
    // Used as the observer of a run: the forward search switches beyond
    // 500 m, and the run still finds its route.
    search.setFlags(1);
    search.setSettleObserver(&hierarchy);
    search.reset();
    EXPECT_EQ(search.run(0, 4), 40u);
    hierarchy.addRef();
    EXPECT_FALSE(hierarchy.release());
    EXPECT_TRUE(hierarchy.release());
}

TEST(SearchRulesTest, ShortcutsServeAdjacencyModeOneAtTheCostOfTheirHalves) {
    // A grid whose roads are stored from both ends, with a shortcut over
    // every straight pair of roads whose turn costs nothing.
    const std::uint32_t rows = 8;
    const std::uint32_t columns = 9;
    std::mt19937 random(5);
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < rows * columns; ++i)
        points.push_back(os::Point{static_cast<std::int32_t>(i % columns) * 1000,
                                   static_cast<std::int32_t>(i / columns) * 1000});
    // Classes: 1 east side, 2 north, 3 west, 4 south.
    std::vector<FakeElement> e;
    struct Road {
        std::uint32_t a, b, cost;
        bool ab, ba;
        std::uint8_t sideA, sideB;
    };
    std::vector<Road> roads;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t id = r * columns + c;
            const auto add = [&](std::uint32_t other, std::uint8_t sideA, std::uint8_t sideB) {
                const std::uint32_t kind = random() % 10;
                roads.push_back({id, other, static_cast<std::uint32_t>(1 + random() % 50), kind != 0,
                                 kind != 1, sideA, sideB});
            };
            if (c + 1 < columns) add(id + 1, 1, 3);
            if (r + 1 < rows) add(id + columns, 2, 4);
        }
    }
    for (const Road& road : roads) {
        e.push_back({road.a, road.b, road.cost, road.cost, road.ab, road.ba, road.sideA, road.sideB});
        e.push_back({road.b, road.a, road.cost, road.cost, road.ba, road.ab, road.sideB, road.sideA});
    }
    // Turns: straight on costs nothing, others 7 or forbidden.
    std::vector<std::uint32_t> turns(rows * columns * 25);
    for (std::uint32_t& t : turns) t = random() % 4 == 0 ? kNoWeight : 7;
    const auto turn = [turns](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
        if ((from == 1 && to == 3) || (from == 3 && to == 1) || (from == 2 && to == 4) ||
            (from == 4 && to == 2))
            return 0u;
        return turns[node * 25 + from * 5 + to];
    };
    // Shortcuts over a -> b -> c in a straight line, both ways.
    const std::size_t plainCount = e.size();
    for (std::size_t i = 0; i < plainCount; ++i) {
        for (std::size_t j = 0; j < plainCount; ++j) {
            const FakeElement& x = e[i];
            const FakeElement& y = e[j];
            if (x.to != y.from || y.to == x.from) continue;
            if (turn(x.to, x.endClass, y.startClass) != 0) continue;
            FakeElement s{x.from,
                          y.to,
                          x.cost + y.cost,
                          x.length + y.length,
                          x.along && y.along,
                          x.against && y.against,
                          x.startClass,
                          y.endClass};
            s.shortcut = true;
            e.push_back(s);
        }
    }
    FakeRoadGraph fake(points, e, turn);
    const testing::ReferenceGraph reference = fake.reference();
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    std::uint32_t shortcutsUsed = 0;
    for (const std::uint32_t flags : {1u, 2u, 4u}) {
        std::mt19937 pick(flags);
        for (int i = 0; i < 40; ++i) {
            const std::uint32_t s = pick() % (rows * columns);
            const std::uint32_t t = pick() % (rows * columns);
            const std::uint32_t expected = testing::referenceWeights(reference, s)[t];
            // The shortcuts change no least weight.
            ASSERT_EQ(testing::referenceWeights(reference, s, true)[t], expected);
            search.reset();
            search.setFlags(flags);
            const std::uint32_t weight = search.run(s, t);
            ASSERT_EQ(weight, expected) << flags << " " << s << " " << t;
            if (weight == kNoWeight) continue;
            std::vector<PathItem> path;
            search.appendPath(path, 0, -1, true);
            ASSERT_EQ(testing::referencePathWeight(reference, s, t, path, nullptr, flags != 1), weight);
            // Mode 0 never takes a shortcut; mode 1 does (the halves win
            // ties, so the labels show it better than the paths).
            for (std::uint32_t d = 0; d < 2; ++d) {
                for (std::uint32_t l = 1; l < search.labelCount(d); ++l) {
                    const std::int32_t edge = search.label(d, l).edge;
                    if (edge < 0 || !fake.elementAt(static_cast<std::uint32_t>(edge)).shortcut) continue;
                    ASSERT_NE(flags, 1u);
                    ++shortcutsUsed;
                }
            }
        }
    }
    EXPECT_GT(shortcutsUsed, 0u);
}

TEST(SearchRulesTest, ARefusedPageFailsTheRunBeforeAnyIndexIsUsed) {
    std::vector<FakeElement> e;
    const std::uint32_t n = 400;
    for (std::uint32_t i = 0; i + 1 < n; ++i) e.push_back({i, i + 1, 3, 3, true, true, 1, 1});
    FakeRoadGraph fake(lineOfPoints(n), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(1);
    search.reset();
    {
        // The first pages hold 113 labels and the first chunks of the
        // indexes less: the run needs more.  A refused page raises the
        // routing thread's std::bad_alloc, a refused chunk of an index ends
        // the run with -1; nothing is written past what was stored.
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        bool threw = false;
        std::uint32_t weight = 0;
        try {
            weight = search.run(0, n - 1);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_TRUE(threw || (weight == kNoWeight && search.outOfMemory()));
        EXPECT_GE(heap.refusals(), 1u);
    }
    search.reset();
    EXPECT_FALSE(search.outOfMemory());
    EXPECT_EQ(search.run(0, n - 1), 3u * (n - 1));
    std::vector<PathItem> path;
    search.appendPath(path, 0, -1, true);
    EXPECT_EQ(path.size(), n - 1);
}

TEST(SearchRulesTest, RunnersDriveTheirSearch) {
    std::vector<FakeElement> e = {{0, 1, 4, 4}, {1, 2, 6, 6, false, true}};
    FakeRoadGraph fake(lineOfPoints(3), e);
    SearchGraph graph(fake);
    BidirectionalSearch full(graph);
    BidirectionalSearchRunner runner(full);
    runner.reset();
    EXPECT_EQ(runner.run(2, 0), 10u);
    std::vector<PathItem> path;
    runner.path(path, 0, -1);
    // Both elements travelled against their stored direction.
    EXPECT_EQ(path, (std::vector<PathItem>{{0, 1}, {0, 0}}));
    SearchGraph graph2(fake);
    CompactBidirectionalSearch compact(graph2);
    CompactSearchRunner compactRunner(compact);
    compactRunner.reset();
    EXPECT_EQ(compactRunner.run(0, 2), kNoWeight);
}

TEST(SearchRulesTest, NodeModeWithTheStraightLinePotentialGivesPermittedPathsOfTheirWeight) {
    // A grid 40 m apart whose elements cost at least their length in
    // sixteenths of a second, so the potential in metres stays below the
    // weights left.
    const std::uint32_t side = 12;
    std::mt19937 random(11);
    std::vector<os::Point> points;
    std::vector<FakeElement> e;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        points.push_back(os::Point{static_cast<std::int32_t>(i % side) * 2143,
                                   static_cast<std::int32_t>(i / side) * 2143});
        const auto cost = [&random] { return static_cast<std::uint32_t>(40 + random() % 400); };
        if (i % side + 1 < side) e.push_back({i, i + 1, cost(), 40, random() % 8 != 0, true});
        if (i / side + 1 < side) e.push_back({i, i + side, cost(), 40, true, random() % 8 != 0});
    }
    FakeRoadGraph fake(points, e);
    const testing::ReferenceGraph reference = fake.reference();
    SearchGraph graph(fake);
    CompactBidirectionalSearch search(graph);
    std::uint32_t found = 0;
    for (int i = 0; i < 60; ++i) {
        const std::uint32_t s = random() % (side * side);
        const std::uint32_t t = random() % (side * side);
        const std::uint32_t expected = testing::referenceWeights(reference, s)[t];
        StraightLinePotential potential(&graph, nullptr, fake.nodePosition(t));
        search.setWeightAdjuster(&potential);
        search.reset();
        search.setFlags(0x11);
        const std::uint32_t weight = search.run(s, t);
        ASSERT_EQ(weight == kNoWeight, expected == kNoWeight) << s << " " << t;
        if (weight == kNoWeight) continue;
        ++found;
        EXPECT_GE(weight, expected);
        EXPECT_LE(std::uint64_t{weight} * 4, std::uint64_t{expected} * 5) << s << " " << t;
        std::vector<PathItem> path;
        search.appendPath(path, 0, -1, true);
        EXPECT_EQ(testing::referencePathWeight(reference, s, t, path), weight) << s << " " << t;
    }
    EXPECT_GT(found, 40u);
}

}  // namespace
}  // namespace routing
