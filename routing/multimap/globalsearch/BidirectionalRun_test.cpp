#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/globalsearch/SearchProgress.h"
#include "routing/testing/UnionGraphReference.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeJunction;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;
using routing::testing::UnionAtlas;
using routing::testing::UnionAtlasMap;
using routing::testing::UnionAtlasOptions;
using routing::testing::UnionGraphReference;
using routing::testing::UnionPathCheck;
using routing::testing::UnionSearchMaps;

constexpr std::uint32_t kNoRunCost = BidirectionalSearch::kNoCost;

// One search over a union atlas from node `from` to node `to`, with the
// global graph of that build.
struct RunSearch {
    RunSearch(UnionSearchMaps& maps, std::uint32_t from, std::uint32_t to)
        : graph(maps.makeGraph(RoutingGraph::mapOfElementId(from), RoutingGraph::mapOfElementId(to))),
          search(std::make_unique<BidirectionalSearch>(*graph, maps.listing())) {}

    std::uint32_t run(std::uint32_t from, std::uint32_t to, SearchProgress* watcher = nullptr) {
        cost = search->run({from, 0}, {to, 0}, watcher);
        search->collectPath(path);
        return cost;
    }
    std::uint32_t label(std::uint32_t side, std::uint32_t n, std::uint32_t word) const {
        return search->side(side).record(n)[word];
    }

    std::unique_ptr<GlobalSearchGraph> graph;
    std::unique_ptr<BidirectionalSearch> search;
    std::uint32_t cost = kNoRunCost;
    std::vector<PathStep> path;
};

// A watcher that keeps the order of the settled labels and stops after a
// number of them.
class RunRecorder final : public ProgressForwarder {
public:
    explicit RunRecorder(std::uint32_t stopAfter = 0xFFFFFFFFu)
        : ProgressForwarder(nullptr), stopAfter_(stopAfter) {}
    int shouldStop(std::uint32_t direction, std::uint32_t node) override {
        if (settled.size() >= stopAfter_) return 1;
        settled.push_back({direction, node});
        return 0;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> settled;

private:
    std::uint32_t stopAfter_;
};

struct RunWatch {
    explicit RunWatch(RunSearch& s, std::uint32_t stopAfter = 0xFFFFFFFFu)
        : recorder(stopAfter),
          progress(os::Point{0, 0}, os::Point{1000, 0}, recorder, s.search->side(0).store(),
                   s.search->side(1).store()) {}
    RunRecorder recorder;
    SearchProgress progress;
};

TEST(BidirectionalExpansionRule, ASideGrowsByTheMarginOrTheFactorWhicheverIsLarger) {
    struct Case {
        std::uint32_t first;
        std::uint32_t below;  // the last key still expanded
    };
    const Case cases[] = {
        {0, 19199},                  // the margin alone
        {1000, 20199},               // 1000 + 19200 beats 1.8 x 1000
        {24000, 43199},              // still the margin: 1.8 x 24000 = 43200
        {50000, 89999},              // 1.8 x 50000
        {200000, 315199},            // 200000 + 115200, not 1.8 x 200000
        {0xFFFF0000u, 0xFFFFFFFEu},  // sums beyond 32 bits do not wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_TRUE(BidirectionalSearch::withinExpansion(c.below, c.first));
        if (c.below != 0xFFFFFFFEu) {
            EXPECT_FALSE(BidirectionalSearch::withinExpansion(c.below + 1, c.first));
        }
        EXPECT_TRUE(BidirectionalSearch::withinExpansion(c.first, c.first));
    }
    // Between the two limits only the larger one counts.
    EXPECT_FALSE(BidirectionalSearch::withinExpansion(360000 - 1, 200000));
}

// ---------------------------------------------------------------------------
// Against the reference over random atlases

// Checks one finished run's labels and table: the best path's labels are
// marked, the candidates are ordered with their work words reset, and every
// label expanded after the first meeting lay within the expansion rule.
void expectFinishedRun(const RunSearch& s) {
    BidirectionalSearch& search = *s.search;
    const std::uint32_t mark0 = 1u << SearchLabel::kPathMarkShift;
    for (std::uint32_t side : {0u, 1u}) {
        for (std::uint32_t l = side == 0 ? search.bestForward() : search.bestBackward(); l != 0;
             l = s.label(side, l, SearchLabel::kParent)) {
            EXPECT_NE(s.label(side, l, SearchLabel::kMarks) & mark0, 0u) << "side " << side << " label " << l;
        }
    }
    CandidateTable& table = search.candidates();
    ASSERT_GT(table.count(), 0u);
    EXPECT_EQ(table.counter(), 0u);
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        EXPECT_EQ(table[i].count, kNoRunCost);
        EXPECT_EQ(table[i].insertion, kNoRunCost);
        if (i > 0) {
            EXPECT_LE(table[i - 1].total, table[i].total);
        }
    }
    EXPECT_EQ(table[0].total, search.bestCost());
    const std::uint32_t firstMeeting = std::max(search.firstMeetingCost(0), search.firstMeetingCost(1));
    for (std::uint32_t side : {0u, 1u}) {
        for (std::uint32_t n = 1; n < search.side(side).count(); ++n) {
            const std::uint32_t parent = s.label(side, n, SearchLabel::kParent);
            if (parent == 0) continue;
            const std::uint32_t key = s.label(side, parent, SearchLabel::kCost);
            // Keys up to the larger first-meeting cost may have been
            // expanded before any meeting was known.
            if (key <= firstMeeting) continue;
            EXPECT_TRUE(BidirectionalSearch::withinExpansion(key, search.firstMeetingCost(side)))
                << "side " << side << " expanded key " << key;
        }
    }
}

struct UnionRunCounts {
    std::uint32_t pairs = 0;
    std::uint32_t routes = 0;
    // Runs in which a side went on expanding past its first-meeting cost.
    std::uint32_t grownPast = 0;
};

// Every ordered pair of distinct map nodes: the best cost as the
// reference's (exact: or at least it, when restricted edges lie in the
// middle of the network, where a cheaper label that has left a restricted
// stretch can hide a dearer one that may still enter one), the path valid
// in the union graph and costing what the search says.
UnionRunCounts runEveryPair(const UnionAtlas& atlas, bool exact) {
    UnionGraphReference reference(atlas);
    UnionSearchMaps maps(atlas);
    UnionRunCounts counts;
    for (std::uint32_t from : reference.mapNodes()) {
        for (std::uint32_t to : reference.mapNodes()) {
            if (from == to) continue;
            SCOPED_TRACE(::testing::Message() << std::hex << from << " -> " << to);
            ++counts.pairs;
            const std::uint32_t expected = reference.shortest(from, to);
            RunSearch s(maps, from, to);
            const std::uint32_t cost = s.run(from, to);
            if (expected == UnionGraphReference::kNoCost) {
                EXPECT_EQ(cost, kNoRunCost);
                EXPECT_TRUE(s.path.empty());
                continue;
            }
            if (exact) {
                EXPECT_EQ(cost, expected);
            } else if (cost != kNoRunCost) {
                EXPECT_GE(cost, expected);
            }
            if (cost == kNoRunCost) continue;
            ++counts.routes;
            const UnionPathCheck check = reference.walk(from, to, s.path);
            EXPECT_TRUE(check.valid) << check.why;
            EXPECT_EQ(check.cost, cost);
            expectFinishedRun(s);
            for (std::uint32_t side : {0u, 1u}) {
                bool past = false;
                for (std::uint32_t n = 1; n < s.search->side(side).count() && !past; ++n) {
                    const std::uint32_t parent = s.label(side, n, SearchLabel::kParent);
                    past = parent != 0 &&
                           s.label(side, parent, SearchLabel::kCost) > s.search->firstMeetingCost(side);
                }
                if (past) ++counts.grownPast;
            }
            if (::testing::Test::HasFailure()) return counts;
        }
    }
    return counts;
}

TEST(BidirectionalRunAgainstUnionReference, BestCostsAndPathsOverEveryPair) {
    struct Case {
        const char* name;
        UnionAtlasOptions options;
    };
    UnionAtlasOptions plain;
    UnionAtlasOptions twoMaps;
    twoMaps.mapCount = 2;
    twoMaps.rows = 4;
    twoMaps.seed = 7;
    UnionAtlasOptions manyTurns;
    manyTurns.seed = 11;
    manyTurns.turnTablePercent = 100;
    manyTurns.forbiddenPercent = 35;
    manyTurns.oneWayPercent = 35;
    UnionAtlasOptions spurs;
    spurs.seed = 5;
    spurs.restrictedSpurs = 3;
    // Costs large enough for the expansion rule to stop the trees.
    UnionAtlasOptions dear;
    dear.seed = 3;
    dear.minCost = 2000;
    dear.maxCost = 20000;
    dear.rows = 4;
    const Case cases[] = {
        {"three maps", plain},       {"two maps", twoMaps}, {"many turns", manyTurns},
        {"restricted spurs", spurs}, {"dear edges", dear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnionRunCounts counts = runEveryPair(routing::testing::randomUnionAtlas(c.options), true);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // The atlases are connected enough for most pairs to have a route.
        EXPECT_GT(counts.routes, counts.pairs / 2);
        if (c.options.minCost >= 2000) {
            EXPECT_GT(counts.grownPast, 0u);
        }
    }
}

TEST(BidirectionalRunAgainstUnionReference, RestrictedEdgesInTheMiddleGiveOnlyPermittedPaths) {
    UnionAtlasOptions options;
    options.seed = 17;
    options.restrictedPercent = 30;
    const UnionRunCounts counts = runEveryPair(routing::testing::randomUnionAtlas(options), false);
    EXPECT_GT(counts.routes, counts.pairs / 3);
}

TEST(BidirectionalRunAgainstUnionReference, ALargerAtlasBetweenFarApartNodes) {
    UnionAtlasOptions options;
    options.seed = 23;
    options.mapCount = 2;
    options.rows = 25;
    options.columns = 25;
    const UnionAtlas atlas = routing::testing::randomUnionAtlas(options);
    UnionGraphReference reference(atlas);
    UnionSearchMaps maps(atlas);
    const std::vector<std::uint32_t>& nodes = reference.mapNodes();
    std::uint32_t routes = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint32_t from = nodes[(i * 211) % nodes.size()];
        const std::uint32_t to = nodes[(i * 397 + 613) % nodes.size()];
        if (from == to) continue;
        SCOPED_TRACE(::testing::Message() << std::hex << from << " -> " << to);
        RunSearch s(maps, from, to);
        const std::uint32_t expected = reference.shortest(from, to);
        EXPECT_EQ(s.run(from, to), expected);
        if (expected == UnionGraphReference::kNoCost) continue;
        const UnionPathCheck check = reference.walk(from, to, s.path);
        EXPECT_TRUE(check.valid) << check.why;
        EXPECT_EQ(check.cost, expected);
        expectFinishedRun(s);
        ++routes;
    }
    EXPECT_GT(routes, 3u);
}

TEST(BidirectionalRunAgainstUnionReference, BoundedRunsBetweenLabelsWithTheirCodes) {
    // What the local optimality test asks: the cost between two labels'
    // elements, each with the slot its label carries (the first turn is
    // charged from the one, the last into the other).
    UnionAtlasOptions options;
    options.seed = 29;
    options.turnTablePercent = 100;
    options.forbiddenPercent = 25;
    const UnionAtlas atlas = routing::testing::randomUnionAtlas(options);
    UnionGraphReference reference(atlas);
    UnionSearchMaps maps(atlas);
    // Every node with each slot of its edges (0 for none).
    struct State {
        std::uint32_t node, code;
    };
    std::vector<State> states;
    for (const UnionAtlasMap& map : atlas.maps) {
        for (const FakeRoadEdge& e : map.graph.edges) {
            states.push_back({RoutingGraph::makeElementId(map.number, e.from), e.slotAtStart});
            states.push_back({RoutingGraph::makeElementId(map.number, e.to), e.slotAtEnd});
        }
    }
    std::uint32_t found = 0;
    for (std::size_t i = 0; i < states.size(); i += 3) {
        for (std::size_t j = 1; j < states.size(); j += 5) {
            const State& a = states[i];
            const State& b = states[j];
            SCOPED_TRACE(::testing::Message()
                         << std::hex << a.node << "/" << a.code << " -> " << b.node << "/" << b.code);
            const std::uint32_t expected = reference.shortest(a.node, a.code, b.node, b.code);
            RunSearch s(maps, a.node, b.node);
            const std::uint32_t limit = expected == UnionGraphReference::kNoCost ? 0xFFFFFFFEu : expected;
            EXPECT_EQ(s.search->runBounded({a.node, a.code}, {b.node, b.code}, limit), expected);
            if (expected != UnionGraphReference::kNoCost) ++found;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(found, 100u);
}

TEST(BidirectionalRunMemory, ARefusedPageOnTheRoutingThreadRaisesOutOfTheRun) {
    UnionAtlasOptions options;
    options.mapCount = 1;
    options.rows = 15;
    options.columns = 15;
    options.oneWayPercent = 0;
    options.closedPercent = 0;
    options.forbiddenPercent = 0;
    const UnionAtlas atlas = routing::testing::randomUnionAtlas(options);
    UnionSearchMaps maps(atlas);
    const std::uint32_t from = RoutingGraph::makeElementId(3, 0);
    const std::uint32_t to = RoutingGraph::makeElementId(3, 15 * 15 - 1);
    {
        // On the routing thread a refused page raises out of the run.
        RunSearch s(maps, from, to);
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAbove(4000);
        EXPECT_THROW(s.run(from, to), std::bad_alloc);
        EXPECT_GT(heap.refusals(), 0u);
    }
    // What the refusal left behind does not disturb the next build.
    RunSearch s(maps, from, to);
    EXPECT_EQ(s.run(from, to), UnionGraphReference(atlas).shortest(from, to));
}

// ---------------------------------------------------------------------------
// Small atlases that show one rule each

constexpr std::int32_t kRunMap = 4;

std::uint32_t runNode(std::uint32_t n) { return RoutingGraph::makeElementId(kRunMap, n); }

FakeRoadEdge runEdge(std::uint32_t from, std::uint32_t to, std::uint32_t cost, bool restricted = false) {
    FakeRoadEdge e;
    e.from = from;
    e.to = to;
    e.cost = cost;
    e.sourceFlag = restricted;
    return e;
}

UnionAtlas runAtlas(std::uint32_t nodes, std::vector<FakeRoadEdge> edges) {
    UnionAtlas atlas;
    UnionAtlasMap map;
    map.number = kRunMap;
    map.graph.nodes.resize(nodes);
    map.graph.edges = std::move(edges);
    atlas.maps.push_back(std::move(map));
    return atlas;
}

TEST(BidirectionalRunRules, TheAccessRestrictionMayOnlyOpenOrCloseAPath) {
    // 0 -R- 1 -U- 2 -R- 3, a dear unrestricted way 1 -U- 4 -U- 2 round the
    // middle, short unrestricted ends 9 -U- 1 and 2 -U- 10; apart from
    // them 5 -U- 6 -R- 7 -U- 8.  In the second atlas 1 -R- 2 is restricted
    // too.
    const std::vector<FakeRoadEdge> edges = {runEdge(0, 1, 10, true), runEdge(1, 2, 20),
                                             runEdge(2, 3, 30, true), runEdge(1, 4, 500),
                                             runEdge(4, 2, 500),      runEdge(9, 1, 1),
                                             runEdge(2, 10, 1),       runEdge(5, 6, 40),
                                             runEdge(6, 7, 50, true), runEdge(7, 8, 60)};
    const UnionAtlas open = runAtlas(11, edges);
    UnionAtlas closed = open;
    closed.maps[0].graph.edges[1].sourceFlag = true;
    closed.maps[0].graph.edges[1].cost = 5;
    struct Case {
        const char* name;
        bool middleRestricted;
        std::uint32_t from, to;
        std::uint32_t cost;
    };
    const Case cases[] = {
        {"restricted at both ends", false, 0, 3, 10 + 20 + 30},
        {"a restricted start", false, 0, 2, 10 + 20},
        {"restricted between unrestricted edges: no path", false, 5, 8, kNoRunCost},
        {"a restricted end after unrestricted edges", false, 5, 7, 40 + 50},
        {"a restricted start before unrestricted edges", false, 6, 8, 50 + 60},
        {"restricted all along", true, 0, 3, 10 + 5 + 30},
        {"restricted in the middle: the way round", true, 9, 10, 1 + 500 + 500 + 1},
        {"an unrestricted start, then restricted to the end", true, 9, 3, 1 + 5 + 30},
        {"restricted, then unrestricted to the end", true, 0, 10, 10 + 5 + 1},
    };
    UnionSearchMaps openMaps(open);
    UnionSearchMaps closedMaps(closed);
    UnionGraphReference openReference(open);
    UnionGraphReference closedReference(closed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t from = runNode(c.from);
        const std::uint32_t to = runNode(c.to);
        RunSearch s(c.middleRestricted ? closedMaps : openMaps, from, to);
        EXPECT_EQ(s.run(from, to), c.cost);
        const UnionGraphReference& reference = c.middleRestricted ? closedReference : openReference;
        EXPECT_EQ(reference.shortest(from, to), c.cost);
        if (c.cost != kNoRunCost) {
            const UnionPathCheck check = reference.walk(from, to, s.path);
            EXPECT_TRUE(check.valid) << check.why;
            EXPECT_EQ(check.cost, c.cost);
        }
    }
}

TEST(BidirectionalRunRules, ALoweredLabelTakesTheRestrictionStateOfItsNewParent) {
    // 0 -R 100- 2 makes the forward label at node 2 on restricted edges
    // only; 0 -10- 1 -10- 2 lowers it to 20 over unrestricted ones.  From
    // there the restricted 2 -R- 3 (then 3 -10- 4) is closed to it, and the
    // route takes 2 -50- 4: 70, not 40 through the restricted edge.
    UnionAtlas atlas = runAtlas(5, {runEdge(0, 2, 100, true), runEdge(0, 1, 10), runEdge(1, 2, 10),
                                    runEdge(2, 3, 10, true), runEdge(3, 4, 10), runEdge(2, 4, 50)});
    UnionSearchMaps maps(atlas);
    UnionGraphReference reference(atlas);
    RunSearch s(maps, runNode(0), runNode(4));
    EXPECT_EQ(s.run(runNode(0), runNode(4)), 70u);
    EXPECT_EQ(reference.shortest(runNode(0), runNode(4)), 70u);
    const UnionPathCheck check = reference.walk(runNode(0), runNode(4), s.path);
    EXPECT_TRUE(check.valid) << check.why;
    EXPECT_EQ(check.cost, 70u);
}

// Node 1 of a two-edge line 0 -> 1 -> 2 gets a turn table: arriving by the
// first edge and leaving by the second is forbidden, the other way round
// costs backCost x 10.
void forbidTurnAtNodeOne(FakeRoadGraphDescription& d, std::uint32_t backCost) {
    d.edges[0].slotAtEnd = 1;
    d.edges[1].slotAtStart = 2;
    d.nodes[1].turnTable = 1;
    // Row: the slot arrived by; column: the slot left by.
    d.turnTables[1] =
        routing::testing::makeTurnTable(2, 2, {0, routing::testing::kForbiddenTurn, backCost, 0});
}

TEST(BidirectionalRunRules, AForbiddenOnlyTurnLeavesNoPath) {
    // 0 -> 1 -> 2, the turn at node 1 between the two edges forbidden; the
    // way back is open.
    UnionAtlas atlas = runAtlas(3, {runEdge(0, 1, 10), runEdge(1, 2, 20)});
    // 2 -> 1 costs 3 x 10.
    forbidTurnAtNodeOne(atlas.maps[0].graph, 3);
    UnionSearchMaps maps(atlas);
    RunSearch forward(maps, runNode(0), runNode(2));
    EXPECT_EQ(forward.run(runNode(0), runNode(2)), kNoRunCost);
    EXPECT_TRUE(forward.path.empty());
    RunSearch back(maps, runNode(2), runNode(0));
    EXPECT_EQ(back.run(runNode(2), runNode(0)), 20u + 30 + 10);
    ASSERT_EQ(back.path.size(), 2u);
    // Both elements travelled against their own direction.
    EXPECT_EQ(back.path[0].direction, 1u);
    EXPECT_EQ(back.path[1].direction, 1u);
}

TEST(BidirectionalRunRules, ANodesFifteenthSlotKeepsItsTurnsAwayFromJunctions) {
    // 0 -> 1 -> 2 arriving at node 1 by its slot 15 and leaving by slot 1;
    // node 1 is no junction member, so its table decides: forbidden, or
    // 4 x 10.
    struct Case {
        std::uint32_t entry;
        std::uint32_t cost;
    };
    for (const Case& c : {Case{routing::testing::kForbiddenTurn, kNoRunCost}, Case{4, 10 + 40 + 20}}) {
        SCOPED_TRACE(c.entry);
        UnionAtlas atlas = runAtlas(3, {runEdge(0, 1, 10), runEdge(1, 2, 20)});
        FakeRoadGraphDescription& d = atlas.maps[0].graph;
        d.edges[0].slotAtEnd = 15;
        d.edges[0].against = false;
        d.edges[1].slotAtStart = 1;
        d.edges[1].against = false;
        d.nodes[1].turnTable = 1;
        std::vector<std::uint32_t> cells(15 * 15, 0);
        cells[14 * 15 + 0] = c.entry;
        d.turnTables[1] = routing::testing::makeTurnTable(15, 15, cells);
        UnionSearchMaps maps(atlas);
        RunSearch s(maps, runNode(0), runNode(2));
        EXPECT_EQ(s.run(runNode(0), runNode(2)), c.cost);
        EXPECT_EQ(UnionGraphReference(atlas).shortest(runNode(0), runNode(2)), c.cost);
    }
}

TEST(BidirectionalRunRules, StartAndDestinationOnOneElementMeetAtTheFirstPop) {
    UnionAtlas atlas = runAtlas(2, {runEdge(0, 1, 10)});
    UnionSearchMaps maps(atlas);
    RunSearch s(maps, runNode(0), runNode(0));
    RunWatch watch(s);
    EXPECT_EQ(s.run(runNode(0), runNode(0), &watch.progress), 0u);
    EXPECT_TRUE(s.path.empty());
    // Both roots cost 0: the backward one goes first and meets the forward
    // root at once.
    ASSERT_FALSE(watch.recorder.settled.empty());
    EXPECT_EQ(watch.recorder.settled[0].first, BidirectionalSearch::kBackward);
    EXPECT_EQ(s.search->firstMeetingCost(0), 0u);
    EXPECT_EQ(s.search->firstMeetingCost(1), 0u);
    EXPECT_EQ(s.search->bestForward(), 1u);
    EXPECT_EQ(s.search->bestBackward(), 1u);
}

TEST(BidirectionalRunRules, EqualKeysMoveTheBackwardSide) {
    // 0 -10- 1 -10- 2: after both roots, the labels at node 1 tie at 10.
    UnionAtlas atlas = runAtlas(3, {runEdge(0, 1, 10), runEdge(1, 2, 10)});
    UnionSearchMaps maps(atlas);
    RunSearch s(maps, runNode(0), runNode(2));
    RunWatch watch(s);
    EXPECT_EQ(s.run(runNode(0), runNode(2), &watch.progress), 20u);
    const auto& settled = watch.recorder.settled;
    ASSERT_GE(settled.size(), 4u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(settled[i].first, BidirectionalSearch::kBackward) << i;
        EXPECT_EQ(settled[i + 1].first, BidirectionalSearch::kForward) << i;
    }
    // The path reads from the start: 0 -> 1, then 1 -> 2.
    ASSERT_EQ(s.path.size(), 2u);
    EXPECT_EQ(s.path[0].elementId, RoutingGraph::makeElementId(kRunMap, maps.road(kRunMap).edgeIndex(0)));
    EXPECT_EQ(s.path[1].elementId, RoutingGraph::makeElementId(kRunMap, maps.road(kRunMap).edgeIndex(1)));
    EXPECT_EQ(s.path[0].direction, 0u);
}

TEST(BidirectionalRunRules, TheFirstMeetingKeepsEachSidesOwnCost) {
    // 0 -10- 1 -100- 2: the forward label at node 1 (10) is popped while
    // the backward one there (100) is still queued; they are the first
    // meeting, each side keeping its own label's cost.  The backward label
    // at node 1, popped next, meets the settled forward one and is not
    // expanded: the backward tree never reaches node 0.
    UnionAtlas atlas = runAtlas(3, {runEdge(0, 1, 10), runEdge(1, 2, 100)});
    UnionSearchMaps maps(atlas);
    RunSearch s(maps, runNode(0), runNode(2));
    EXPECT_EQ(s.run(runNode(0), runNode(2)), 110u);
    EXPECT_EQ(s.search->firstMeetingCost(BidirectionalSearch::kForward), 10u);
    EXPECT_EQ(s.search->firstMeetingCost(BidirectionalSearch::kBackward), 100u);
    const LabelIndex& index = s.search->labelIndex();
    EXPECT_NE(index.findAny(BidirectionalSearch::kBackward, runNode(1)), 0u);
    EXPECT_EQ(index.findAny(BidirectionalSearch::kBackward, runNode(0)), 0u);
    // Both meetings at node 1 are candidates of the same total.
    CandidateTable& table = s.search->candidates();
    ASSERT_GE(table.count(), 1u);
    EXPECT_EQ(table[0].total, 110u);
}

TEST(BidirectionalRunRules, ACheaperLaterMeetingLeavesTheFirstMeetingCosts) {
    // 0 -1- 1 -200- 3 and 0 -60- 2 -60- 3: the forward label at node 1 (1)
    // meets the backward one (200) first; the meeting at node 2 (60 + 60)
    // is cheaper, yet the sides still grow as far as the first meeting
    // lets them.
    UnionAtlas atlas =
        runAtlas(4, {runEdge(0, 1, 1), runEdge(1, 3, 200), runEdge(0, 2, 60), runEdge(2, 3, 60)});
    UnionSearchMaps maps(atlas);
    RunSearch s(maps, runNode(0), runNode(3));
    EXPECT_EQ(s.run(runNode(0), runNode(3)), 120u);
    EXPECT_EQ(s.search->firstMeetingCost(BidirectionalSearch::kForward), 1u);
    EXPECT_EQ(s.search->firstMeetingCost(BidirectionalSearch::kBackward), 200u);
    CandidateTable& table = s.search->candidates();
    ASSERT_GE(table.count(), 2u);
    EXPECT_EQ(table[0].total, 120u);
    EXPECT_EQ(table[table.count() - 1].total, 201u);
}

TEST(BidirectionalRunRules, AWatcherThatStopsBeforeAnyMeetingGivesNoRoute) {
    UnionAtlas atlas = runAtlas(4, {runEdge(0, 1, 10), runEdge(1, 2, 10), runEdge(2, 3, 10)});
    UnionSearchMaps maps(atlas);
    RunSearch s(maps, runNode(0), runNode(3));
    RunWatch watch(s, 2);
    EXPECT_EQ(s.run(runNode(0), runNode(3), &watch.progress), kNoRunCost);
    EXPECT_TRUE(s.path.empty());
    EXPECT_EQ(watch.recorder.settled.size(), 2u);
}

TEST(BidirectionalRunRules, ABoundedRunStopsAtItsLimit) {
    // 0 - 1 - 2 - 3 costs 30: the trees meet once each side has settled
    // its labels of cost 10; a limit of 9 stops them before.
    UnionAtlas atlas = runAtlas(4, {runEdge(0, 1, 10), runEdge(1, 2, 10), runEdge(2, 3, 10)});
    UnionSearchMaps maps(atlas);
    struct Case {
        std::uint32_t limit;
        std::uint32_t cost;
    };
    for (const Case& c : {Case{9, kNoRunCost}, Case{10, 30}, Case{100, 30}}) {
        SCOPED_TRACE(c.limit);
        RunSearch s(maps, runNode(0), runNode(3));
        EXPECT_EQ(s.search->runBounded({runNode(0), 0}, {runNode(3), 0}, c.limit), c.cost);
    }
}

TEST(BidirectionalRunRules, JunctionLinksJoinMapsAndStayOutOfThePath) {
    // Map 4: 0 -> 1; map 8: 0 -> 1; node 1 of map 4 and node 0 of map 8 are
    // one junction.  The crossing costs its two links (1 each).
    UnionAtlas atlas = runAtlas(2, {runEdge(0, 1, 10)});
    UnionAtlasMap second;
    second.number = 8;
    second.graph.nodes.resize(2);
    second.graph.edges = {runEdge(0, 1, 20)};
    atlas.maps.push_back(second);
    FakeJunction j;
    j.members = {runNode(1), RoutingGraph::makeElementId(8, 0)};
    atlas.junctions.push_back(j);
    UnionSearchMaps maps(atlas);
    const std::uint32_t to = RoutingGraph::makeElementId(8, 1);
    RunSearch s(maps, runNode(0), to);
    EXPECT_EQ(s.run(runNode(0), to), 10u + 1 + 1 + 20);
    ASSERT_EQ(s.path.size(), 2u);
    EXPECT_EQ(RoutingGraph::mapOfElementId(s.path[0].elementId), kRunMap);
    EXPECT_EQ(RoutingGraph::mapOfElementId(s.path[1].elementId), 8);
    UnionGraphReference reference(atlas);
    const UnionPathCheck check = reference.walk(runNode(0), to, s.path);
    EXPECT_TRUE(check.valid) << check.why;
    EXPECT_EQ(check.cost, 32u);
}

TEST(BidirectionalRunRules, AJunctionIsNoWayRoundAForbiddenTurn) {
    // Map 4: 0 -> 1 -> 2 with the turn at node 1 forbidden; node 1 is one
    // junction with node 0 of map 8 (8: 0 -> 1).  Going to the junction and
    // straight back, or on to map 8's member and back again, would arrive
    // at node 1 by no slot and turn freely.
    UnionAtlas atlas = runAtlas(3, {runEdge(0, 1, 10), runEdge(1, 2, 20)});
    forbidTurnAtNodeOne(atlas.maps[0].graph, 0);
    UnionAtlasMap second;
    second.number = 8;
    second.graph.nodes.resize(2);
    second.graph.edges = {runEdge(0, 1, 30)};
    // One-way: no turning round in map 8 either.
    second.graph.edges[0].against = false;
    atlas.maps.push_back(second);
    FakeJunction j;
    j.members = {runNode(1), RoutingGraph::makeElementId(8, 0)};
    atlas.junctions.push_back(j);
    UnionSearchMaps maps(atlas);
    UnionGraphReference reference(atlas);
    struct Case {
        const char* name;
        std::uint32_t from, to;
        std::uint32_t cost;
    };
    const Case cases[] = {
        {"through the forbidden turn", runNode(0), runNode(2), kNoRunCost},
        {"across the junction", runNode(0), RoutingGraph::makeElementId(8, 1), 10 + 2 + 30},
        {"across the junction the other way", RoutingGraph::makeElementId(8, 0), runNode(2), 2 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSearch s(maps, c.from, c.to);
        EXPECT_EQ(s.run(c.from, c.to), c.cost);
        EXPECT_EQ(reference.shortest(c.from, c.to), c.cost);
    }
}

}  // namespace
}  // namespace routing::multimap
