#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteResultCache.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/globalsearch/SearchProgress.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeMapRoadGraph.h"
#include "routing/testing/UnionGraphReference.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

constexpr std::int32_t kLadderMap = 7;

std::uint32_t ladderNode(std::uint32_t n) { return RoutingGraph::makeElementId(kLadderMap, n); }

struct LadderEdge {
    std::uint32_t from, to, cost;
    std::uint8_t slotAtFrom, slotAtTo;
};

routing::testing::FakeRoadGraphDescription ladderGraph(const std::vector<LadderEdge>& edges,
                                                       std::uint32_t nodes) {
    routing::testing::FakeRoadGraphDescription d;
    d.nodes.resize(nodes);
    for (std::uint32_t i = 0; i < nodes; ++i)
        d.nodes[i].point = os::Point{static_cast<std::int32_t>(100 * i), 0};
    // At node 1 the turn from slot 1 into slot 3 costs 1 x 10; every other
    // turn is free.
    d.nodes[1].turnTable = 1;
    map::TurnTable t;
    t.rows = 3;
    t.columns = 3;
    for (std::uint32_t cell : {0u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u}) t.cells.pushBack(cell);
    d.turnTables[1] = std::move(t);
    for (const LadderEdge& l : edges) {
        routing::testing::FakeRoadEdge e;
        e.from = l.from;
        e.to = l.to;
        e.cost = l.cost;
        e.slotAtStart = l.slotAtFrom;
        e.slotAtEnd = l.slotAtTo;
        d.edges.push_back(e);
    }
    return d;
}

class LadderProvider final : public SearchGraphProvider {
public:
    explicit LadderProvider(MapSearchGraph& graph) : graph_(graph) {}
    MapSearchGraph* graphOf(std::int32_t map) override { return map == kLadderMap ? &graph_ : nullptr; }

private:
    MapSearchGraph& graph_;
};

// Seeds need one listed edge; the search lists the rest from the graph.  A
// refused element cannot be seeded.
class LadderListing final : public GlobalEdgeListing {
public:
    std::uint32_t listEdges(GlobalSearchGraph&, std::uint32_t element, std::uint32_t, std::uint32_t,
                            std::vector<SearchEdgeRef>& out) override {
        out.clear();
        if (refused.count(element) != 0) return 0;
        SearchEdgeRef r;
        r.map = kLadderMap;
        out.push_back(r);
        return 1;
    }
    std::set<std::uint32_t> refused;
};

GlobalSearchGraphParams ladderParams(SearchGraphProvider& provider) {
    GlobalSearchGraphParams p;
    p.graphs = &provider;
    p.startMap = kLadderMap;
    p.endMap = kLadderMap;
    return p;
}

class AlternativesLadder : public ::testing::Test {
protected:
    routing::testing::FakeMapRoadGraph road{ladderGraph({{0, 1, 10, 1, 1},
                                                         {1, 2, 10, 2, 1},
                                                         {1, 3, 15, 3, 1},
                                                         {2, 4, 10, 2, 1},
                                                         {3, 6, 1, 2, 1},
                                                         {6, 4, 14, 2, 2},
                                                         {4, 5, 10, 3, 1}},
                                                        7)};
    CachedRoutingGraph cache;
    MapSearchGraph mapGraph{road, kLadderMap, cache};
    LadderProvider provider{mapGraph};
    GlobalSearchGraph graph{ladderParams(provider), GlobalSearchGraph::Form::kGlobal};
    LadderListing listing;
    BidirectionalSearch search{graph, listing};

    // Meeting i of the cache tests: a forward label at node 10 + i and a
    // backward one under root costing 1 + i, both carrying group, met at
    // total 100 + i with the plateau value given.
    void addMeetingUnderRoot(std::uint32_t root, std::uint32_t i, std::uint32_t group, std::uint32_t plateau);
    // Stores the search in cache as a request from the ladder's map to map 9.
    bool storeTowardMapNine(RouteResultCache& cache);
};

constexpr std::uint32_t kAlternativesNoWord = 0xFFFFFFFFu;

// Appends the meeting of labels f and b to the table with its two work
// words given (-1: not yet known); its index.
std::uint32_t addAlternativeCandidate(BidirectionalSearch& search, std::uint32_t total, std::uint32_t f,
                                      std::uint32_t b, std::uint32_t plateau = kAlternativesNoWord,
                                      std::uint32_t sharing = kAlternativesNoWord) {
    EXPECT_TRUE(f != 0 && b != 0);
    EXPECT_TRUE(search.candidates().add(total, f, b));
    const std::uint32_t c = search.candidates().count() - 1;
    search.candidates()[c].count = plateau;
    search.candidates()[c].insertion = sharing;
    return c;
}

void AlternativesLadder::addMeetingUnderRoot(std::uint32_t root, std::uint32_t i, std::uint32_t group,
                                             std::uint32_t plateau) {
    const std::uint32_t node = ladderNode(10 + i);
    const std::uint32_t f = search.createLabel(0, 50, node, 0, group, kAlternativesNoWord);
    const std::uint32_t b = search.createLabel(1, 1 + i, node, root, group, kAlternativesNoWord);
    addAlternativeCandidate(search, 100 + i, f, b, plateau);
}

bool AlternativesLadder::storeTowardMapNine(RouteResultCache& cache) {
    RouteBuildRequest request(nullptr, false);
    request.startMap = kLadderMap;
    request.endMap = 9;
    return cache.store(request, search, graph);
}

// Records what a choice reports and asks; stops from the stopAt-th question
// on (0: never).
class AlternativesWatcher final : public ProgressForwarder {
public:
    AlternativesWatcher() : ProgressForwarder(nullptr) {}
    void report(std::uint32_t percent) override { reports.push_back(percent); }
    int shouldStop(std::uint32_t, std::uint32_t) override {
        ++asks;
        return stopAt != 0 && asks >= stopAt ? 1 : 0;
    }
    std::vector<std::uint32_t> reports;
    std::uint32_t asks = 0;
    std::uint32_t stopAt = 0;
};

// The ladder: start 0, destination 5; the upper side 0-1-2-4-5 costs 40, the
// lower side 0-1-3-6-4-5 costs 60 (its turn at node 1 costs 10, and 3-6 is
// a short edge of 1).  After the run the table holds one meeting of each
// side: the upper one at node 2, the lower one at node 3.
class AlternativesLadderRun : public AlternativesLadder {
protected:
    void SetUp() override {
        ASSERT_EQ(search.run({ladderNode(0), 0}, {ladderNode(5), 0}, nullptr), 40u);
        ASSERT_EQ(search.candidates().count(), 2u);
        ASSERT_EQ(search.candidates()[kUpper].total, 40u);
        ASSERT_EQ(search.candidates()[kLower].total, 60u);
        search.collectPath(upperPath);
        const Candidate& lower = search.candidates()[kLower];
        search.meetingPath(lower.forward, lower.backward, lowerPath);
        ASSERT_EQ(upperPath.size(), 4u);
        ASSERT_EQ(lowerPath.size(), 5u);
    }
    // The label of side at the node under its exit code.
    std::uint32_t at(std::uint32_t side, std::uint32_t node, std::uint32_t code) {
        return search.labelIndex().find(side, ladderNode(node), code);
    }
    std::uint32_t marks(std::uint32_t side, std::uint32_t label) {
        return search.side(side).record(label)[SearchLabel::kMarks];
    }

    static constexpr std::uint32_t kUpper = 0;
    static constexpr std::uint32_t kLower = 1;
    std::vector<PathStep> upperPath;
    std::vector<PathStep> lowerPath;
};

TEST_F(AlternativesLadderRun, APlateauIsTheStretchBothTreesHoldAtTheMeetingsTotal) {
    // Upper: the trees share 1-2 (forward 1 -> 2, backward 2 -> 1 at 30) but
    // neither reached further along the other's path: 10.  Lower: the
    // forward tree's 1-3 with its turn of 10 lies on the backward tree at
    // 40 + 10 + 10 = 60: 25.  Without the turn the walk would stop at once.
    EXPECT_EQ(search.plateau(kUpper), 10u);
    EXPECT_EQ(search.plateau(kLower), 25u);
    EXPECT_EQ(search.candidates()[kUpper].count, 10u);
    EXPECT_EQ(search.candidates()[kLower].count, 25u);

    // The labels a plateau reached carry its group (candidate index + 1);
    // the first group to reach a label keeps it.
    const std::uint32_t f1 = at(0, 1, 1);
    struct Group {
        std::uint32_t side, label, group;
    };
    const Group groups[] = {
        {0, at(0, 2, 1), 1}, {1, at(1, 2, 2), 1}, {0, f1, 1},
        {1, at(1, 1, 2), 1}, {0, at(0, 3, 1), 2}, {1, at(1, 3, 2), 2},
        {1, at(1, 1, 3), 2}, {0, at(0, 0, 0), 0}, {1, at(1, 6, 2), 0},
    };
    for (const Group& g : groups) {
        ASSERT_NE(g.label, 0u);
        EXPECT_EQ(marks(g.side, g.label) & 0xFFFFFu, g.group) << g.side << " " << g.label;
    }

    // A candidate whose two labels lie on candidate 0's plateau shares its
    // value without a walk of its own (and without a word of its own).
    const std::uint32_t twin = addAlternativeCandidate(search, 40, f1, at(1, 1, 2));
    EXPECT_EQ(search.plateau(twin), 10u);
    EXPECT_EQ(search.candidates()[twin].count, kAlternativesNoWord);
    // Its sharing too is its group's, once that is known.
    search.candidates()[kUpper].insertion = 123;
    EXPECT_EQ(search.sharingWithChosen(twin), 123u);
    EXPECT_EQ(search.candidates()[twin].insertion, 123u);
}

TEST_F(AlternativesLadderRun, SharingWithThePreviousRouteCountsEdgesTravelledAsOnIt) {
    os::HashMap<std::uint32_t, std::uint32_t> lower(16);
    ASSERT_TRUE(search.pathCostMap(lowerPath, lower));
    ASSERT_NE(lower.find(ladderNode(3)), nullptr);
    EXPECT_EQ(*lower.find(ladderNode(3)), 35u);
    // Every edge of the lower meeting's chains: S = B.
    EXPECT_EQ(search.sharingWithPrevious(kLower, lower), 40u);
    // The upper one shares 0-1 and 4-5, half its cost: S = B / 2.
    EXPECT_EQ(search.sharingWithPrevious(kUpper, lower), 20u);

    // Memoized in the sharing word: a second table gives the first value.
    os::HashMap<std::uint32_t, std::uint32_t> none(16);
    EXPECT_EQ(search.sharingWithPrevious(kLower, none), 40u);

    // The same nodes with the costs running the other way: an edge
    // travelled against the previous route is not shared.
    os::HashMap<std::uint32_t, std::uint32_t> reversed(16);
    for (std::uint32_t n : {0u, 1u, 3u, 6u, 4u, 5u}) {
        ASSERT_NE(lower.find(ladderNode(n)), nullptr);
        reversed.insert(ladderNode(n), 60 - *lower.find(ladderNode(n)));
    }
    search.candidates()[kLower].insertion = kAlternativesNoWord;
    EXPECT_EQ(search.sharingWithPrevious(kLower, reversed), 0u);

    // Both ends on the previous route but a cost apart there other than the
    // edge's: node 6 one later than on the lower meeting's chain, so 3-6 (1)
    // and 6-4 (14) are not shared, the other 45 of its 60 are: S = 30.
    os::HashMap<std::uint32_t, std::uint32_t> shifted(16);
    for (std::uint32_t n : {0u, 1u, 3u, 6u, 4u, 5u})
        shifted.insert(ladderNode(n), *lower.find(ladderNode(n)) + (n == 6 ? 1 : 0));
    search.candidates()[kLower].insertion = kAlternativesNoWord;
    EXPECT_EQ(search.sharingWithPrevious(kLower, shifted), 30u);
}

TEST_F(AlternativesLadderRun, ARecalculationPrefersThePreviousRoute) {
    struct Case {
        const char* what;
        const std::vector<PathStep>* previous;
        const std::vector<PathStep>* chosen;
    };
    const std::vector<PathStep> nothing;
    // Upper: P% 25 -> 12, S% 50 -> 100, O% 0: 112 against the lower one's
    // P% 62 -> 31, S% 100 -> 200, O% 50 -> -50: 181.  Without a previous
    // route the overcost decides.
    const Case cases[] = {
        {"previous lower", &lowerPath, &lowerPath},
        {"previous upper", &upperPath, &upperPath},
        {"no previous route", &nothing, &upperPath},
    };
    for (const Case& c : cases) {
        AlternativesWatcher watcher;
        std::vector<PathStep> out{{1, 99}};
        ASSERT_EQ(search.pathNearPrevious(*c.previous, out, watcher), 1) << c.what;
        ASSERT_EQ(out.size(), c.chosen->size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].elementId, (*c.chosen)[i].elementId) << c.what << " " << i;
            EXPECT_EQ(out[i].direction, (*c.chosen)[i].direction) << c.what << " " << i;
        }
        EXPECT_EQ(watcher.asks, 2u) << c.what;
        EXPECT_EQ(watcher.reports, std::vector<std::uint32_t>{100}) << c.what;
    }
    // The choice sets no path marks.
    EXPECT_EQ(marks(0, at(0, 3, 1)) >> 29, 0u);

    // Cancelled at the second candidate: no choice, no progress.
    AlternativesWatcher cancelling;
    cancelling.stopAt = 2;
    std::vector<PathStep> out;
    EXPECT_EQ(search.pathNearPrevious(lowerPath, out, cancelling), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cancelling.reports.empty());
}

TEST_F(AlternativesLadderRun, ARejectedCandidateKeepsPlateauZeroAndCanStillWin) {
    // The lower meeting's test runs a bounded search from node 3, which now
    // cannot be seeded: every test fails.  Scored again without its plateau
    // it still leads (150 against 112), until the tests are used up and it
    // passes untested.
    listing.refused.insert(ladderNode(3));
    AlternativesWatcher watcher;
    std::vector<PathStep> out;
    ASSERT_EQ(search.pathNearPrevious(lowerPath, out, watcher), 1);
    EXPECT_EQ(out.size(), lowerPath.size());
    EXPECT_EQ(search.candidates()[kLower].count, 0u);
    EXPECT_EQ(search.optimalityTests(), BidirectionalSearch::kMaxOptimalityTests);
    EXPECT_EQ(search.plateau(kUpper), 10u);
}

TEST_F(AlternativesLadderRun, TheNextAlternativeIsTakenOnceAndMarked) {
    AlternativesWatcher watcher;
    std::vector<PathStep> out{{1, 99}};
    // The lower meeting shares 0-1 and 4-5 with the best path: S% 50 gives
    // A = -40 (-200 once multiplied), O% 50 gives D = 150.
    ASSERT_EQ(search.nextAlternative(out, watcher), 1);
    ASSERT_EQ(out.size(), lowerPath.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].elementId, lowerPath[i].elementId) << i;
    EXPECT_EQ(search.pathsTaken(), 1u);
    EXPECT_EQ(search.candidates()[kLower].insertion, 20u);
    // Its test: the chains reach node 3 and node 6 within 4 (10 % of 40);
    // the bounded search finds their edge of 1.
    EXPECT_EQ(search.optimalityTests(), 1u);
    // Path mark 1 on both meeting labels and along both chains.
    for (auto [side, node, code] : {std::tuple{0u, 3u, 1u}, {1u, 3u, 2u}, {1u, 6u, 2u}, {0u, 1u, 1u}}) {
        EXPECT_EQ(marks(side, at(side, node, code)) >> 29 & 2u, 2u) << side << " " << node;
    }
    EXPECT_EQ(watcher.reports, std::vector<std::uint32_t>{100});

    // Both meetings lie on paths taken now.
    EXPECT_EQ(search.nextAlternative(out, watcher), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(search.pathsTaken(), 1u);
}

TEST_F(AlternativesLadderRun, LocalOptimalityIsDecidedByTheBoundedSearch) {
    struct Case {
        std::uint32_t candidate, window;
        bool optimal;
    };
    const Case cases[] = {
        {kUpper, 1000, true},   // up to both roots: the best path itself
        {kLower, 4, true},      // 3 to 6 over their edge of 1
        {kLower, 1000, false},  // root to root: the upper side is cheaper
        {kLower, 0, true},      // no walk: one node
    };
    for (const Case& c : cases)
        EXPECT_EQ(search.isLocallyOptimal(c.candidate, c.window), c.optimal)
            << c.candidate << " " << c.window;
}

// A meeting of two fresh root labels at one node, with the sharing word
// given (so that the score reads it as memoized); its index.
std::uint32_t scoredAlternative(BidirectionalSearch& search, std::uint32_t total, std::uint32_t sharing,
                                std::uint32_t forwardMarks = 0, std::uint32_t backwardMarks = 0) {
    const std::uint32_t node = ladderNode(100 + search.candidates().count());
    const std::uint32_t f = search.createLabel(0, total / 2, node, 0, forwardMarks, kAlternativesNoWord);
    const std::uint32_t b =
        search.createLabel(1, total - total / 2, node, 0, backwardMarks, kAlternativesNoWord);
    return addAlternativeCandidate(search, total, f, b, kAlternativesNoWord, sharing);
}

TEST_F(AlternativesLadder, TheNextAlternativesScore) {
    // B = 1000.  A = 10 - S%, D = 5 (80 - O%); each negative term five
    // times again.
    constexpr std::uint32_t kMark0 = 1u << 29;
    struct Scored {
        std::uint32_t total, sharing, forwardMarks, backwardMarks;
        bool rejected;
    };
    struct Case {
        const char* what;
        std::vector<Scored> candidates;
        std::int32_t chosen;
    };
    const Case cases[] = {
        {"negative A multiplied",
         {
             {1000, 850, 0, 0, true},           // S% 85: rejected
             {1100, 0, 0, 0, false},            // 10 + 350
             {1000, 120, 0, 0, false},          // -2 * 5 + 400 = 390 (398 unmultiplied)
             {1030, 0, 0, 0, false},            // 10 + 385 = 395
             {1000, 800, 0, 0, false},          // S% 80 stays: -350 + 400
             {1000, 0, kMark0, kMark0, false},  // on a path taken: not considered
         },
         3},
        {"negative D multiplied",
         {
             {1900, 0, 0, 0, false},         // 10 - 10 * 5 = -240 (-40 unmultiplied)
             {1840, 200, 0, 0, false},       // -10 * 5 - 20 * 5 = -150 (-70)
             {1840, 200, kMark0, 0, false},  // one label on a path: considered, ties, the first stays
         },
         1},
        {"one label on a path taken: still considered",
         {
             {1100, 0, 0, 0, false},       // 10 + 350
             {1000, 0, 0, kMark0, false},  // 10 + 400
             {1000, 0, kMark0, 0, false},  // ties: the first stays
         },
         1},
        {"equal scores: the first", {{1200, 0, 0, 0, false}, {1200, 0, 0, 0, false}}, 0},
        {"only rejected", {{1000, 900, 0, 0, true}}, -1},
    };
    for (const Case& c : cases) {
        BidirectionalSearch fresh(graph, listing);
        fresh.setBest(1000, 0, 0);
        for (const Scored& s : c.candidates)
            scoredAlternative(fresh, s.total, s.sharing, s.forwardMarks, s.backwardMarks);
        AlternativesWatcher watcher;
        EXPECT_EQ(fresh.pickNextAlternative(watcher), c.chosen) << c.what;
        for (std::uint32_t i = 0; i < c.candidates.size(); ++i)
            EXPECT_EQ(fresh.candidates()[i].count == 0, c.candidates[i].rejected) << c.what << " " << i;
        EXPECT_EQ(watcher.reports, std::vector<std::uint32_t>{100}) << c.what;
    }

    // Cancelled: no choice and no progress report.
    BidirectionalSearch fresh(graph, listing);
    fresh.setBest(1000, 0, 0);
    scoredAlternative(fresh, 1100, 0);
    scoredAlternative(fresh, 1000, 0);
    AlternativesWatcher cancelling;
    cancelling.stopAt = 1;
    EXPECT_EQ(fresh.pickNextAlternative(cancelling), -1);
    EXPECT_TRUE(cancelling.reports.empty());
}

TEST_F(AlternativesLadder, SharingWithThePathsTakenIsTheLargestSumOfOneMark) {
    // Forward chain 0 -10- 1 -20- 2 -15- 3, backward chain 3 -8- root; the
    // labels' marks as listed.  Mark 0 holds 0-1 (10); mark 1 holds 2-3 and
    // the backward edge (15 + 8); mark 2 only the backward edge (8).  1-2
    // carries no mark on both its labels.  Summing the marks would give 41,
    // counting edges of any common mark 33.
    constexpr std::uint32_t m0 = 1u << 29, m1 = 1u << 30, m2 = 1u << 31;
    struct Label {
        std::uint32_t side, cost, node, parentIndex, marks;
    };
    const Label labels[] = {
        {0, 0, 200, 0, m0},  {0, 10, 201, 0, m0},     {0, 30, 202, 1, m1},
        {0, 45, 203, 2, m1}, {1, 0, 210, 0, m1 | m2}, {1, 8, 203, 4, m1 | m2},
    };
    std::vector<std::uint32_t> made;
    for (std::uint32_t i = 0; i < std::size(labels); ++i) {
        const Label& l = labels[i];
        const std::uint32_t parent = i == 0 || i == 4 ? 0 : made[l.parentIndex];
        made.push_back(
            search.createLabel(l.side, l.cost, ladderNode(l.node), parent, l.marks, kAlternativesNoWord));
        ASSERT_NE(made.back(), 0u) << i;
    }
    const std::uint32_t c = addAlternativeCandidate(search, 53, made[3], made[5]);
    EXPECT_EQ(search.sharingWithChosen(c), 23u);
    EXPECT_EQ(search.candidates()[c].insertion, 23u);
}

TEST_F(AlternativesLadder, TheFirstAlternativeTakesMarkOneAndTheLaterOnesMarkTwo) {
    // B = 5: no window, every choice passes untested.  The best path's
    // meeting carries mark 0; the others are taken cheapest first.
    search.setBest(5, 0, 0);
    constexpr std::uint32_t kMark0 = 1u << 29;
    const std::uint32_t best = scoredAlternative(search, 5, 0, kMark0, kMark0);
    const std::uint32_t taken[] = {scoredAlternative(search, 6, 0), scoredAlternative(search, 7, 0),
                                   scoredAlternative(search, 8, 0)};
    AlternativesWatcher watcher;
    std::vector<PathStep> out;
    for (std::uint32_t k = 0; k < std::size(taken); ++k) {
        ASSERT_EQ(search.nextAlternative(out, watcher), 1) << k;
        EXPECT_EQ(search.pathsTaken(), k + 1);
        const Candidate& chosen = search.candidates()[taken[k]];
        const std::uint32_t expected = k == 0 ? 2u : 4u;
        EXPECT_EQ(search.side(0).record(chosen.forward)[SearchLabel::kMarks] >> 29, expected) << k;
        EXPECT_EQ(search.side(1).record(chosen.backward)[SearchLabel::kMarks] >> 29, expected) << k;
    }
    EXPECT_EQ(search.nextAlternative(out, watcher), 0);
    EXPECT_EQ(search.side(0).record(search.candidates()[best].forward)[SearchLabel::kMarks] >> 29, 1u);
    EXPECT_EQ(search.optimalityTests(), 0u);
}

// A candidate at node 2 whose forward label's parent (at node 1) lies
// below it by gap; a bounded search from node 1 cannot be seeded.
std::uint32_t gappedAlternative(BidirectionalSearch& search, std::uint32_t cost, std::uint32_t gap) {
    const std::uint32_t parent = search.createLabel(0, cost - gap, ladderNode(1), 0, 0, kAlternativesNoWord);
    const std::uint32_t f = search.createLabel(0, cost, ladderNode(2), parent, 1u << 24, kAlternativesNoWord);
    const std::uint32_t b = search.createLabel(1, 0, ladderNode(2), 0, 0, kAlternativesNoWord);
    return addAlternativeCandidate(search, cost, f, b);
}

TEST_F(AlternativesLadder, AdmissibilityWindowAndItsTwentyTests) {
    listing.refused.insert(ladderNode(1));
    struct Case {
        const char* what;
        std::uint32_t best, cost, gap;
        bool admissible;
        std::uint32_t tests;
    };
    const Case cases[] = {
        // 10 % of 25000 is 2500, held at 2000: a parent 2200 below is
        // outside the window, the walk stays at the meeting.
        {"B 25000: window 2000", 25000, 5000, 2200, true, 1},
        {"B 25000: parent inside", 25000, 5000, 1900, false, 1},
        // 10 % of 5 is 0: admissible without a test.
        {"B 5: no window", 5, 5, 1, true, 0},
        {"B 40: window 4", 40, 50, 4, false, 1},
        {"B 40: parent 5 below", 40, 50, 5, true, 1},
    };
    for (const Case& c : cases) {
        BidirectionalSearch fresh(graph, listing);
        fresh.setBest(c.best, 0, 0);
        const std::uint32_t candidate = gappedAlternative(fresh, c.cost, c.gap);
        EXPECT_EQ(fresh.isAdmissible(candidate), c.admissible) << c.what;
        EXPECT_EQ(fresh.optimalityTests(), c.tests) << c.what;
    }

    // Twenty failing tests, then the 21st question is answered yes untested.
    BidirectionalSearch fresh(graph, listing);
    fresh.setBest(40, 0, 0);
    const std::uint32_t failing = gappedAlternative(fresh, 50, 2);
    for (std::uint32_t i = 0; i < BidirectionalSearch::kMaxOptimalityTests; ++i)
        EXPECT_FALSE(fresh.isAdmissible(failing)) << i;
    EXPECT_TRUE(fresh.isAdmissible(failing));
    EXPECT_EQ(fresh.optimalityTests(), BidirectionalSearch::kMaxOptimalityTests);
}

// ---------------------------------------------------------------------------
// Keeping the backward tree

class AlternativesStore : public AlternativesLadderRun {
protected:
    // A request from map 7 (the ladder's) to map 9.
    void prepare(RouteBuildRequest& request, std::int32_t toX = 500) {
        request.startMap = kLadderMap;
        request.endMap = 9;
        request.options.optimization = 1;
        request.from.x = 1;
        request.to.x = toX;
        request.to.y = 7;
    }
    RouteResultCache cache;
};

TEST_F(AlternativesStore, TheBackwardChainsGoInFromTheSmallestPlateauUp) {
    RouteBuildRequest request(nullptr, false);
    prepare(request);
    // A junction link the search named goes with the tree.
    const SearchEdgeRef link = graph.junctionId(RoutingGraph::junctionId(3), ladderNode(4));
    // A second meeting on the upper plateau (at node 1): one group, one
    // chain kept.
    addAlternativeCandidate(search, 40, at(0, 1, 1), at(1, 1, 2));
    ASSERT_TRUE(cache.store(request, search, graph));
    ASSERT_EQ(cache.count(), 1u);
    const RouteResultCacheEntry& entry = *cache.entry(0);
    ASSERT_EQ(entry.pairs.size(), 4u);
    EXPECT_EQ(entry.pairs[2], link.edgeId());
    EXPECT_EQ(entry.pairs[3], 0u);
    EXPECT_EQ(entry.mapNumber, kLadderMap);
    EXPECT_EQ(entry.options.optimization, 1);
    EXPECT_EQ(entry.from.x, 1);
    EXPECT_EQ(entry.to.x, 500);
    for (std::uint32_t m = 0; m < RouteResultCacheEntry::kMapBits; ++m)
        EXPECT_EQ(entry.maps.test(m) != 0, m == static_cast<std::uint32_t>(kLadderMap)) << m;

    // Upper (plateau 10): node 2, 4, the root 5; lower (25): 3, 6, 4, 5;
    // nothing of the upper one's twin.  Each chain label first, root last
    // with marker 0.
    struct Stored {
        std::uint32_t node, cost, exitCode;
        bool root;
    };
    const Stored stored[] = {
        {2, 20, 2, false}, {4, 10, 3, false}, {5, 0, 0, true}, {3, 25, 2, false},
        {6, 24, 2, false}, {4, 10, 3, false}, {5, 0, 0, true},
    };
    ASSERT_EQ(entry.recordCount(), std::size(stored));
    for (std::uint32_t i = 0; i < entry.recordCount(); ++i) {
        const PathRecord& r = entry.records[i];
        EXPECT_EQ(r.element, ladderNode(stored[i].node)) << i;
        EXPECT_EQ(r.cost, stored[i].cost) << i;
        EXPECT_EQ(SearchLabel::exitCode(r.marks), stored[i].exitCode) << i;
        EXPECT_EQ(r.marker == 0, stored[i].root) << i;
        // Only the codes and the restriction bit: no plateau group or
        // path mark of this search.
        EXPECT_EQ(r.marks & ~(0x1FFu << 20), 0u) << i;
    }

    // A later search toward the same destination starts from it.
    BidirectionalSearch later(graph, listing);
    ASSERT_TRUE(cache.preload(request, later, graph));
    const std::uint32_t three = later.labelIndex().find(1, ladderNode(3), 2);
    ASSERT_NE(three, 0u);
    EXPECT_EQ(later.side(1).record(three)[SearchLabel::kCost], 25u);
    const std::uint32_t two = later.labelIndex().find(1, ladderNode(2), 2);
    ASSERT_NE(two, 0u);
    EXPECT_EQ(later.side(1).record(two)[SearchLabel::kCost], 20u);
    // Each restored chain hangs from the restored root: node 3's runs over
    // 6 and 4, node 2's over 4, not on into the other chain.
    const auto chain = [&later](std::uint32_t label) {
        std::vector<std::uint32_t> nodes;
        for (std::uint32_t l = label; l != 0 && nodes.size() < 10;
             l = later.side(1).record(l)[SearchLabel::kParent])
            nodes.push_back(later.side(1).record(l)[SearchLabel::kElement]);
        return nodes;
    };
    EXPECT_EQ(chain(three),
              (std::vector<std::uint32_t>{ladderNode(3), ladderNode(6), ladderNode(4), kAlternativesNoWord}));
    EXPECT_EQ(chain(two), (std::vector<std::uint32_t>{ladderNode(2), ladderNode(4), kAlternativesNoWord}));
}

TEST_F(AlternativesStore, OnlyNewRequestsAcrossMapsAreKept) {
    RouteBuildRequest inOneMap(nullptr, false);
    prepare(inOneMap);
    inOneMap.endMap = kLadderMap;
    EXPECT_FALSE(cache.store(inOneMap, search, graph));
    EXPECT_EQ(cache.count(), 0u);

    RouteBuildRequest first(nullptr, false);
    prepare(first, 500);
    ASSERT_TRUE(cache.store(first, search, graph));
    // The same destination and options, from a start in the kept tree.
    EXPECT_FALSE(cache.store(first, search, graph));
    EXPECT_EQ(cache.count(), 1u);

    RouteBuildRequest second(nullptr, false), third(nullptr, false);
    prepare(second, 600);
    prepare(third, 700);
    ASSERT_TRUE(cache.store(second, search, graph));
    ASSERT_TRUE(cache.store(third, search, graph));
    ASSERT_EQ(cache.count(), RouteResultCache::kCapacity);
    EXPECT_EQ(cache.entry(0)->to.x, 600);
    EXPECT_EQ(cache.entry(1)->to.x, 700);

    // A search that found nothing leaves nothing to keep.
    BidirectionalSearch empty(graph, listing);
    RouteBuildRequest fourth(nullptr, false);
    prepare(fourth, 800);
    EXPECT_FALSE(cache.store(fourth, empty, graph));
}

TEST_F(AlternativesStore, ARefusedPageKeepsNoPartOfTheTreeAndFreesTheCache) {
    RouteBuildRequest request(nullptr, false);
    prepare(request);
    {
        // On the routing thread the refused record page raises; the cache
        // is left without a part entry, unlocked and idle.
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAbove(4000);
        EXPECT_THROW(cache.store(request, search, graph), std::bad_alloc);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.holder()->busyCount(), 0);
    // Another thread (a memory release) can take the lock.
    bool taken = false;
    std::thread other([&] {
        taken = cache.holder()->mutex().tryLock();
        if (taken) cache.holder()->mutex().unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(cache.store(request, search, graph));
}

TEST_F(AlternativesLadder, TheCacheKeepsAHundredPlateausOnePerGroup) {
    // 150 meetings, each with a backward label of its own under one root
    // (its cost 1 + the candidate's index) and its plateau value given:
    // index i has value i, except 148 and 149, one group, both 200.
    const std::uint32_t root = search.createLabel(1, 0, ladderNode(5), 0, 0, kAlternativesNoWord);
    ASSERT_NE(root, 0u);
    search.setBest(100, 0, 0);
    for (std::uint32_t i = 0; i < 150; ++i)
        addMeetingUnderRoot(root, i, i >= 148 ? 149u : 0u, i >= 148 ? 200 : i);
    RouteResultCache cache;
    ASSERT_TRUE(storeTowardMapNine(cache));
    const RouteResultCacheEntry& entry = *cache.entry(0);
    // 99 values 49 to 147 and one of the group, two records each.
    ASSERT_EQ(entry.recordCount(), 200u);
    for (std::uint32_t k = 0; k < 100; ++k) {
        const std::uint32_t index = k < 99 ? 49 + k : 148;
        EXPECT_EQ(entry.records[2 * k].cost, 1 + index) << k;
        EXPECT_EQ(entry.records[2 * k + 1].marker, 0u) << k;
    }
}

TEST_F(AlternativesLadder, AMeetingEqualToTheSmallestKeptPlateauTakesItsPlace) {
    // 101 meetings of one value, each its own group: the last one is not
    // below the smallest held, so it replaces one of them.
    const std::uint32_t root = search.createLabel(1, 0, ladderNode(5), 0, 0, kAlternativesNoWord);
    ASSERT_NE(root, 0u);
    search.setBest(100, 0, 0);
    for (std::uint32_t i = 0; i < 101; ++i) addMeetingUnderRoot(root, i, 0, 7);
    RouteResultCache cache;
    ASSERT_TRUE(storeTowardMapNine(cache));
    const RouteResultCacheEntry& entry = *cache.entry(0);
    ASSERT_EQ(entry.recordCount(), 200u);
    std::set<std::uint32_t> costs;
    for (std::uint32_t k = 0; k < 100; ++k) costs.insert(entry.records[2 * k].cost);
    EXPECT_EQ(costs.size(), 100u);
    EXPECT_EQ(costs.count(101), 1u);
}

// ---------------------------------------------------------------------------
// Alternatives over random atlases, checked against the union graph

// The candidate whose meeting gives this path; -1 when none.
std::int32_t alternativeCandidateOfPath(BidirectionalSearch& search, const std::vector<PathStep>& path) {
    std::vector<PathStep> steps;
    for (std::uint32_t c = 0; c < search.candidates().count(); ++c) {
        search.meetingPath(search.candidates()[c].forward, search.candidates()[c].backward, steps);
        if (steps.size() != path.size()) continue;
        if (std::equal(steps.begin(), steps.end(), path.begin(), [](const PathStep& a, const PathStep& b) {
                return a.elementId == b.elementId && a.direction == b.direction;
            }))
            return static_cast<std::int32_t>(c);
    }
    return -1;
}

// The edge costs (turns left out) of the steps of path that lie inside a
// stretch it shares with the paths: the step before and the step after are
// shared too, so that both labels of the step lie on the paths taken.
std::uint64_t alternativeInnerShare(routing::testing::UnionSearchMaps& maps,
                                    const std::vector<PathStep>& path,
                                    const std::vector<const std::vector<PathStep>*>& taken) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> onTaken;
    for (const std::vector<PathStep>* p : taken) {
        for (const PathStep& s : *p) onTaken.insert({s.elementId, s.direction});
    }
    const auto shared = [&](std::size_t i) {
        return onTaken.count({path[i].elementId, path[i].direction}) != 0;
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        if (!shared(i - 1) || !shared(i) || !shared(i + 1)) continue;
        std::int32_t map = -1;
        const std::uint32_t local = RoutingGraph::decodeElementId(path[i].elementId, map);
        sum += maps.road(map).edge(local).cost;
    }
    return sum;
}

struct UnionAlternativeCounts {
    std::uint32_t routes = 0;
    std::uint32_t alternatives = 0;
    std::uint32_t rechecked = 0;
};

// Up to eight alternatives for pairs between the first and the last map.
void checkUnionAlternatives(const routing::testing::UnionAtlas& atlas, std::uint32_t pairs,
                            UnionAlternativeCounts& counts) {
    routing::testing::UnionGraphReference reference(atlas);
    routing::testing::UnionSearchMaps maps(atlas);
    const std::vector<std::uint32_t>& nodes = reference.mapNodes();
    const std::int32_t firstMap = atlas.maps.front().number, lastMap = atlas.maps.back().number;
    std::vector<std::uint32_t> starts, ends;
    for (std::uint32_t n : nodes) {
        if (RoutingGraph::mapOfElementId(n) == firstMap) starts.push_back(n);
        if (RoutingGraph::mapOfElementId(n) == lastMap) ends.push_back(n);
    }
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const std::uint32_t from = starts[(k * 7) % starts.size()];
        const std::uint32_t to = ends[(k * 11 + 3) % ends.size()];
        SCOPED_TRACE(::testing::Message() << std::hex << from << " -> " << to);
        std::unique_ptr<GlobalSearchGraph> graph = maps.makeGraph(firstMap, lastMap);
        BidirectionalSearch search(*graph, maps.listing());
        const std::uint32_t best = search.run({from, 0}, {to, 0}, nullptr);
        EXPECT_EQ(best, reference.shortest(from, to));
        if (best == BidirectionalSearch::kNoCost) continue;
        ++counts.routes;
        std::vector<std::vector<PathStep>> paths(1);
        search.collectPath(paths[0]);
        const std::uint32_t window =
            std::min<std::uint32_t>(best / 10, BidirectionalSearch::kMaxOptimalityWindow);
        AlternativesWatcher watcher;
        for (std::uint32_t a = 1; a <= 8; ++a) {
            std::vector<PathStep> out;
            if (search.nextAlternative(out, watcher) == 0) break;
            ++counts.alternatives;
            EXPECT_EQ(search.pathsTaken(), a);
            // A path of the union graph from the start to the destination,
            // no path taken before.  Its meeting's total is one way through
            // its elements; the walk takes the cheaper of a turn and the
            // junction's way there and back where the two differ.
            const routing::testing::UnionPathCheck check = reference.walk(from, to, out);
            ASSERT_TRUE(check.valid) << "alternative " << a << ": " << check.why;
            const std::int32_t c = alternativeCandidateOfPath(search, out);
            ASSERT_GE(c, 0) << a;
            const Candidate& chosen = search.candidates()[static_cast<std::uint32_t>(c)];
            EXPECT_LE(check.cost, chosen.total) << a;
            EXPECT_GE(check.cost, best) << a;
            for (const std::vector<PathStep>& p : paths)
                EXPECT_NE(alternativeCandidateOfPath(search, p), c) << a;

            // Within the 80 % of the best cost it may share with the best
            // path, with the first alternative, and with the later ones
            // together.
            std::vector<std::vector<const std::vector<PathStep>*>> groups{{&paths[0]}};
            if (paths.size() > 1) groups.push_back({&paths[1]});
            if (paths.size() > 2) {
                groups.emplace_back();
                for (std::size_t i = 2; i < paths.size(); ++i) groups.back().push_back(&paths[i]);
            }
            for (const auto& g : groups)
                EXPECT_LT(alternativeInnerShare(maps, out, g) * 100, std::uint64_t{81} * best) << a;

            // While tests are left each choice was tested: the reference
            // finds no cheaper way between the labels its chains reach
            // within the window around the meeting.
            if (window > 0 && search.optimalityTests() < BidirectionalSearch::kMaxOptimalityTests) {
                std::uint32_t ends[2] = {chosen.forward, chosen.backward};
                for (std::uint32_t s = 0; s < 2; ++s) {
                    const std::uint32_t* l = search.side(s).record(ends[s]);
                    const std::uint32_t floor =
                        l[SearchLabel::kCost] > window ? l[SearchLabel::kCost] - window : 0;
                    for (std::uint32_t p = l[SearchLabel::kParent];
                         p != 0 && search.side(s).record(p)[SearchLabel::kCost] >= floor;
                         p = search.side(s).record(p)[SearchLabel::kParent])
                        ends[s] = p;
                }
                const std::uint32_t* f = search.side(0).record(ends[0]);
                const std::uint32_t* b = search.side(1).record(ends[1]);
                if (f[SearchLabel::kElement] != b[SearchLabel::kElement]) {
                    const std::uint32_t inner = chosen.total - f[SearchLabel::kCost] - b[SearchLabel::kCost];
                    EXPECT_EQ(reference.shortest(f[SearchLabel::kElement],
                                                 SearchLabel::exitCode(f[SearchLabel::kMarks]),
                                                 b[SearchLabel::kElement],
                                                 SearchLabel::exitCode(b[SearchLabel::kMarks])),
                              inner)
                        << a;
                    ++counts.rechecked;
                }
            }
            paths.push_back(out);
        }
    }
}

TEST(AlternativesAgainstUnionReference, ValidDifferentAndLocallyShortest) {
    struct Case {
        const char* name;
        routing::testing::UnionAtlasOptions options;
    };
    std::vector<Case> cases;
    for (std::uint32_t seed : {3u, 5u, 8u}) {
        routing::testing::UnionAtlasOptions o;
        o.seed = seed;
        o.mapCount = 2;
        o.rows = 6;
        o.columns = 6;
        cases.push_back({"two maps", o});
    }
    {
        routing::testing::UnionAtlasOptions o;
        o.seed = 13;
        o.mapCount = 3;
        o.rows = 5;
        o.columns = 5;
        o.minCost = 2000;
        o.maxCost = 6000;
        cases.push_back({"three maps, long edges", o});
    }
    for (std::uint32_t seed : {21u, 22u}) {
        routing::testing::UnionAtlasOptions o;
        o.seed = seed;
        o.mapCount = 2;
        o.rows = 10;
        o.columns = 10;
        o.minCost = 90;
        o.maxCost = 110;
        o.oneWayPercent = 0;
        o.forbiddenPercent = 0;
        o.closedPercent = 0;
        cases.push_back({"even grid", o});
    }
    UnionAlternativeCounts total;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " seed " << c.options.seed);
        checkUnionAlternatives(routing::testing::randomUnionAtlas(c.options), 12, total);
    }
    // Enough of each for the checks to mean something.
    EXPECT_GT(total.routes, 20u);
    EXPECT_GT(total.alternatives, total.routes);
    EXPECT_GT(total.rechecked, 5u);
}

}  // namespace
}  // namespace routing::multimap
