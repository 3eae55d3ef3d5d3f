// The jam-aware path search over small graphs stored from both ends (the
// search runs in adjacency mode 1): delays on the found path turned into
// penalties and the path moved off them, the threshold of 960, the order
// of the penalties, static jams, the runner, and random grids where the
// continued search equals a fresh reference search of the penalised graph.
#include "routing/search/PathSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "map/MapExceptions.h"
#include "routing/search/PathWalker.h"
#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeJamStore.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing::path_search_test {
namespace {

using testing::FakeElement;
using testing::FakeJamStore;
using testing::FakeRoadGraph;

// The jam costs the path search displaces: a delay per directed element
// key, -1 closing it.  It also notes the flags the search runs with.
class JamCosts final : public WeightAdjuster {
public:
    std::uint32_t adjustWeight(std::uint32_t edge, std::uint32_t direction, std::uint32_t cost, std::uint32_t,
                               std::uint32_t, std::uint32_t) override {
        if (const auto s = savings.find(edge * 2 + direction); s != savings.end()) return cost - s->second;
        const auto it = delays.find(edge * 2 + direction);
        if (it == delays.end()) return cost;
        return it->second == kNoWeight ? kNoWeight : cost + it->second;
    }
    std::uint32_t startCost(std::uint32_t, std::uint32_t) override { return 7; }
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 9; }

    std::map<std::uint32_t, std::uint32_t> delays;
    // Keys whose jam cost lies below the plain cost, by how much.
    std::map<std::uint32_t, std::uint32_t> savings;
};

class AllowList final : public StaticJamFilter {
public:
    bool applies(std::uint32_t element, std::uint32_t direction) override {
        asked.push_back(element * 2 + direction);
        return rejected.count(element * 2 + direction) == 0;
    }
    std::set<std::uint32_t> rejected;
    std::vector<std::uint32_t> asked;
};

// Each road once from each end, as the graphs searched in mode 1 store it.
std::vector<FakeElement> fromBothEnds(const std::vector<FakeElement>& roads) {
    std::vector<FakeElement> out;
    for (const FakeElement& r : roads) {
        out.push_back(r);
        FakeElement back = r;
        back.from = r.to;
        back.to = r.from;
        back.along = r.against;
        back.against = r.along;
        back.startClass = r.endClass;
        back.endClass = r.startClass;
        out.push_back(back);
    }
    return out;
}

// The element stored from the other end of each element's road.
std::vector<std::uint32_t> twinsOf(const FakeRoadGraph& graph) {
    std::vector<std::uint32_t> twin(graph.size(), kNoWeight);
    for (std::uint32_t i = 0; i < graph.size(); ++i) {
        if (twin[i] != kNoWeight) continue;
        for (std::uint32_t j = i + 1; j < graph.size(); ++j) {
            const FakeElement& a = graph.elementAt(i);
            const FakeElement& b = graph.elementAt(j);
            if (twin[j] == kNoWeight && a.from == b.to && a.to == b.from) {
                twin[i] = j;
                twin[j] = i;
                break;
            }
        }
    }
    return twin;
}

// A penalty on one travel of a road concerns the same travel over its twin.
void relateTwins(FakeRoadGraph& graph) {
    const std::vector<std::uint32_t> twin = twinsOf(graph);
    graph.setRelatedKeys([twin](std::uint32_t key) {
        const std::uint32_t t = twin[key / 2];
        return t == kNoWeight ? std::vector<std::uint32_t>{}
                              : std::vector<std::uint32_t>{t * 2 + 1 - (key & 1)};
    });
}

// The directed keys that travel from node u to node v.
std::vector<std::uint32_t> travelKeys(const FakeRoadGraph& graph, std::uint32_t u, std::uint32_t v) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < graph.size(); ++i) {
        const FakeElement& e = graph.elementAt(i);
        if (e.from == u && e.to == v) keys.push_back(i * 2);
        if (e.from == v && e.to == u) keys.push_back(i * 2 + 1);
    }
    return keys;
}

void delay(JamCosts& costs, const FakeRoadGraph& graph, std::uint32_t u, std::uint32_t v, std::uint32_t d) {
    for (const std::uint32_t key : travelKeys(graph, u, v)) costs.delays[key] = d;
}

// The nodes a path passes, from start.
std::vector<std::uint32_t> nodesOf(const FakeRoadGraph& graph, std::uint32_t start,
                                   const std::vector<PathItem>& path) {
    std::vector<std::uint32_t> nodes = {start};
    for (const PathItem& item : path) {
        const FakeElement& e = graph.elementAt(item.element);
        nodes.push_back(item.along != 0 ? e.to : e.from);
    }
    return nodes;
}

std::vector<os::Point> spreadPoints(std::uint32_t n) {
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < n; ++i) points.push_back(os::Point{static_cast<std::int32_t>(i) * 700, 0});
    return points;
}

// 0 - 1 - 2 - 3 costs 10 each; the detour 0 - 4 - 3 costs farCost twice.
struct Detour {
    explicit Detour(std::uint32_t farCost = 20)
        : graph(spreadPoints(5), fromBothEnds({{0, 1, 10, 100},
                                               {1, 2, 10, 100},
                                               {2, 3, 10, 100},
                                               {0, 4, farCost, 100},
                                               {4, 3, farCost, 100}})),
          search(searchGraph) {
        relateTwins(graph);
        search.setWeightAdjuster(&costs);
        search.setFlags(1);
    }

    FakeRoadGraph graph;
    SearchGraph searchGraph{graph};
    BidirectionalSearch search;
    JamCosts costs;
    FakeJamStore store;
};

TEST(PathSearchTest, ADelayOnTheFreeFlowPathMovesTheRouteToTheDetour) {
    Detour d;
    delay(d.costs, d.graph, 1, 2, 2000);
    const std::vector<std::uint32_t> jammed = travelKeys(d.graph, 1, 2);
    d.store.place(jammed[0], d.store.addJam(2, 1500));
    d.search.reset();
    {
        PathSearch path(d.graph, d.search, &d.store, nullptr);
        EXPECT_EQ(d.search.flags(), 10u);
        EXPECT_EQ(d.search.weightAdjuster(), &path);
        // The displaced adjuster still answers the start and extra costs.
        EXPECT_EQ(path.startCost(3, 0), 7u);
        EXPECT_EQ(path.extraCost(3, 0), 9u);

        // The first pass finds the free-flow path and counts its delay in.
        EXPECT_EQ(path.run(0, 3), 2030u);
        EXPECT_EQ(path.pending(), 1u);
        EXPECT_EQ(path.jamList().reopened(), (std::vector<std::uint32_t>{2}));
        EXPECT_EQ(path.runToCompletion(0, 3), 40u);
        EXPECT_EQ(path.passes(), 2u);
        EXPECT_EQ(nodesOf(d.graph, 0, path.path()), (std::vector<std::uint32_t>{0, 4, 3}));
        // The jam's node was seeded, and both stored travels are penalised.
        EXPECT_TRUE(path.isVisited(2));
        EXPECT_TRUE(path.isSeedNode(2, 0));
        // The walk's extra edges into node 3 lead back over the elements
        // that reach it, as the search graph reverses them.
        std::vector<SearchEdge> extra;
        path.addSeedEdges(3, extra);
        ASSERT_EQ(extra.size(), 2u);
        for (const SearchEdge& e : extra) {
            GraphElement element;
            d.graph.element(e.element, element);
            EXPECT_EQ(element.endNode, 3u);
            const SearchEdge expected = d.searchGraph.reversedRecord(element, element.startNode);
            EXPECT_EQ(e.targetWord, expected.targetWord);
            EXPECT_EQ(e.cost, expected.cost);
            EXPECT_EQ(e.lengthWord, expected.lengthWord);
            EXPECT_EQ(e.maneuverPosition, expected.maneuverPosition);
            EXPECT_EQ(e.arrivalClass, expected.arrivalClass);
        }
        for (const std::uint32_t key : jammed) EXPECT_EQ(path.penalty(key), 2000u) << key;
        EXPECT_EQ(path.penalties().size(), jammed.size());
        // The other way round carries no penalty.
        for (const std::uint32_t key : travelKeys(d.graph, 2, 1)) EXPECT_EQ(path.penalty(key), 0u);
    }
    // Unplugged: the adjuster and flags are the search's own again.
    EXPECT_EQ(d.search.weightAdjuster(), &d.costs);
    EXPECT_EQ(d.search.flags(), 1u);
    RoutingGraphParams restricted;
    restricted.restrictedRoads = true;
    d.graph.setRoutingParams(restricted);
    {
        PathSearch path(d.graph, d.search, &d.store, nullptr);
        EXPECT_EQ(d.search.flags(), 12u);
    }
    EXPECT_EQ(d.search.flags(), 1u);
}

TEST(PathSearchTest, OnlyDelaysAbove960ArePenalised) {
    struct Case {
        std::uint32_t delay;
        std::uint32_t weight;
        std::uint32_t passes;
        std::uint32_t penalty;
    };
    // The detour costs 1000, dearer than the straight way with any of these.
    const Case cases[] = {
        {500, 30, 1, 0},
        {960, 30, 1, 0},
        {961, 991, 2, 961},
        {965, 995, 2, 965},
        {kNoWeight, 1000, 2, kNoWeight},
    };
    for (const Case& c : cases) {
        Detour d(500);
        delay(d.costs, d.graph, 1, 2, c.delay);
        d.search.reset();
        PathSearch path(d.graph, d.search, &d.store, nullptr);
        EXPECT_EQ(path.runToCompletion(0, 3), c.weight) << c.delay;
        EXPECT_EQ(path.passes(), c.passes) << c.delay;
        for (const std::uint32_t key : travelKeys(d.graph, 1, 2)) EXPECT_EQ(path.penalty(key), c.penalty);
    }
}

TEST(PathSearchTest, PassesGoOnUntilAPathMeetsNoNewPenalty) {
    // Three ways from 0 to 5: over 1 (20), over 2 (30) and over 3 (40);
    // the first two carry jams, the delay on the second met only once the
    // first is penalised.
    FakeRoadGraph graph(
        spreadPoints(6),
        fromBothEnds(
            {{0, 1, 10, 1}, {1, 5, 10, 1}, {0, 2, 15, 1}, {2, 5, 15, 1}, {0, 3, 20, 1}, {3, 5, 20, 1}}));
    relateTwins(graph);
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    JamCosts costs;
    delay(costs, graph, 0, 1, 3000);
    delay(costs, graph, 2, 5, 1200);
    search.setWeightAdjuster(&costs);
    FakeJamStore store;
    search.reset();
    PathSearch path(graph, search, &store, nullptr);
    EXPECT_EQ(path.runToCompletion(0, 5), 40u);
    EXPECT_EQ(path.passes(), 3u);
    EXPECT_EQ(path.pending(), 0u);
    EXPECT_EQ(nodesOf(graph, 0, path.path()), (std::vector<std::uint32_t>{0, 3, 5}));
    EXPECT_EQ(path.penalties().size(), 4u);
}

TEST(PathSearchTest, WithoutAJamSourceOnePassKeepsTheWholePath) {
    Detour d;
    delay(d.costs, d.graph, 1, 2, 2000);
    d.search.reset();
    PathSearch path(d.graph, d.search, nullptr, nullptr);
    EXPECT_EQ(path.runToCompletion(0, 3), 30u);
    EXPECT_EQ(path.passes(), 1u);
    EXPECT_EQ(nodesOf(d.graph, 0, path.path()), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(path.penalties().empty());
}

TEST(PathSearchTest, NoPathEndsAfterOnePassWithoutCountingIt) {
    // Node 5 lies apart.
    FakeRoadGraph graph(spreadPoints(6), fromBothEnds({{0, 1, 10, 1}, {1, 2, 10, 1}}));
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    FakeJamStore store;
    search.reset();
    PathSearch path(graph, search, &store, nullptr);
    EXPECT_EQ(path.runToCompletion(0, 5), kNoWeight);
    EXPECT_EQ(path.passes(), 0u);
    EXPECT_TRUE(path.path().empty());
}

TEST(PathSearchTest, AJamCostBelowThePlainCostIsNoDelay) {
    // One way only, 0 - 1 - 2: closing either element would leave no path.
    FakeRoadGraph graph(spreadPoints(3),
                        fromBothEnds({{0, 1, 10, 1, true, false}, {1, 2, 10, 1, true, false}}));
    relateTwins(graph);
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    search.setFlags(1);
    for (const std::uint32_t saving : {1u, 5u}) {
        JamCosts costs;
        for (const std::uint32_t key : travelKeys(graph, 1, 2)) costs.savings[key] = saving;
        search.setWeightAdjuster(&costs);
        FakeJamStore store;
        search.reset();
        PathSearch path(graph, search, &store, nullptr);
        EXPECT_EQ(path.runToCompletion(0, 2), 20u) << saving;
        EXPECT_EQ(path.passes(), 1u) << saving;
        EXPECT_EQ(nodesOf(graph, 0, path.path()), (std::vector<std::uint32_t>{0, 1, 2})) << saving;
        EXPECT_TRUE(path.penalties().empty()) << saving;
    }
}

TEST(PathSearchTest, PenaltiesAreRegisteredClosedFirstThenLargerDelayThenLowerKey) {
    // A path of five roads with no other way; the order in which penalties
    // reach the jam list shows in the order of the nodes it reports.
    const std::uint32_t n = 6;
    std::vector<FakeElement> roads;
    for (std::uint32_t i = 0; i + 1 < n; ++i) roads.push_back({i, i + 1, 10, 1});
    FakeRoadGraph graph(spreadPoints(n), fromBothEnds(roads));
    relateTwins(graph);
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    JamCosts costs;
    search.setWeightAdjuster(&costs);
    std::vector<PathItem> found;
    {
        search.reset();
        PathSearch plain(graph, search, nullptr, nullptr);
        ASSERT_EQ(plain.runToCompletion(0, n - 1), 50u);
        found = plain.path();
    }
    ASSERT_EQ(found.size(), 5u);
    std::vector<std::uint32_t> keys;
    for (const PathItem& item : found) keys.push_back(item.element * 2 + (item.along != 0 ? 0u : 1u));
    std::sort(keys.begin(), keys.end());
    // Two delays of 2000, a larger one, a closure and one left alone.
    const std::uint32_t delays[] = {2000, kNoWeight, 5000, 2000, 900};
    FakeJamStore store;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        costs.delays[keys[i]] = delays[i];
        // Nodes beyond the graph: the seeding skips them.
        store.place(keys[i], store.addJam(100 + i, 0));
    }
    search.reset();
    PathSearch path(graph, search, &store, nullptr);
    // The closure makes the pass's weight -1.
    EXPECT_EQ(path.run(0, n - 1), kNoWeight);
    EXPECT_EQ(path.pending(), 4u);
    EXPECT_EQ(path.jamList().reopened(), (std::vector<std::uint32_t>{101, 102, 100, 103}));
    EXPECT_EQ(path.penalty(keys[4]), 0u);
    // The continued search has no way round the closure.
    EXPECT_EQ(path.runToCompletion(0, n - 1), kNoWeight);
    EXPECT_EQ(path.passes(), 1u);
}

TEST(PathSearchTest, RelatedPenaltiesAddUpAndSaturateToClosed) {
    // Element 0's travel along is related to element 2's against; the
    // related penalty adds to what element 2 already carries.
    struct Case {
        std::uint32_t before;
        std::uint32_t delay;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0, 2000, 2000},
        {1000, 2000, 3000},
        {0xFFFFF000u, 0x1000u, kNoWeight},
        {0xFFFFF000u, 0xFFEu, 0xFFFFFFFEu},
        {kNoWeight, 1, kNoWeight},
        {5, kNoWeight, kNoWeight},
    };
    for (const Case& c : cases) {
        FakeRoadGraph graph(spreadPoints(3), {{0, 1, 10, 1}, {1, 2, 10, 1}, {2, 1, 10, 1}});
        graph.setRelatedKeys([](std::uint32_t key) {
            return key == 0 ? std::vector<std::uint32_t>{5} : std::vector<std::uint32_t>{};
        });
        SearchGraph searchGraph(graph);
        BidirectionalSearch search(searchGraph);
        search.reset();
        PathSearch path(graph, search, nullptr, nullptr);
        if (c.before != 0) path.addPenalty(5, c.before);
        path.addPenalty(0, c.delay);
        EXPECT_EQ(path.penalty(5), c.after) << c.before << " + " << c.delay;
        EXPECT_EQ(path.penalty(0), c.delay);
        // A penalised weight never wraps round to a cheap one.
        EXPECT_GE(path.adjustWeight(2, 1, 10, 0, 0, 0), std::min<std::uint64_t>(c.after, kNoWeight - 1));
    }
}

// The three roads from 0 to 3 all need the static-jam check.
struct StaticJams {
    StaticJams()
        : graph(spreadPoints(5), fromBothEnds({{0, 1, 10, 1, true, true, 0, 0, false, false, false, true},
                                               {1, 3, 10, 1, true, true, 0, 0, false, false, false, true},
                                               {0, 2, 15, 1},
                                               {2, 3, 15, 1, true, true, 0, 0, false, false, false, true},
                                               {0, 4, 30, 1},
                                               {4, 3, 30, 1}})),
          search(searchGraph) {
        RoutingGraphParams params;
        params.jams = true;
        graph.setRoutingParams(params);
        relateTwins(graph);
    }
    FakeRoadGraph graph;
    SearchGraph searchGraph{graph};
    BidirectionalSearch search;
    AllowList filter;
};

TEST(PathSearchTest, AStaticJamClosesItsElementInTheDirectionTravelled) {
    StaticJams s;
    s.search.reset();
    PathSearch path(s.graph, s.search, nullptr, &s.filter);
    // Each pass closes the first static jam on its path: 0-1, then 2-3.
    EXPECT_EQ(path.runToCompletion(0, 3), 60u);
    EXPECT_EQ(path.passes(), 3u);
    EXPECT_EQ(nodesOf(s.graph, 0, path.path()), (std::vector<std::uint32_t>{0, 4, 3}));
    for (const std::uint32_t key : travelKeys(s.graph, 0, 1)) EXPECT_EQ(path.penalty(key), kNoWeight);
    for (const std::uint32_t key : travelKeys(s.graph, 2, 3)) EXPECT_EQ(path.penalty(key), kNoWeight);
    // Not the other way, and not the second road of the first way.
    for (const std::uint32_t key : travelKeys(s.graph, 1, 0)) EXPECT_EQ(path.penalty(key), 0u);
    for (const std::uint32_t key : travelKeys(s.graph, 1, 3)) EXPECT_EQ(path.penalty(key), 0u);
    // Both ends of a closed element were seeded.
    for (const std::uint32_t node : {0u, 1u, 2u, 3u}) EXPECT_TRUE(path.isSeedNode(node, 0)) << node;
}

TEST(PathSearchTest, ARejectedStaticJamLeavesTheWalkToTheNextOne) {
    StaticJams s;
    s.search.reset();
    std::vector<PathItem> found;
    {
        PathSearch plain(s.graph, s.search, nullptr, nullptr);
        // Without a filter no static jam applies.
        ASSERT_EQ(plain.runToCompletion(0, 3), 20u);
        EXPECT_EQ(plain.passes(), 1u);
        found = plain.path();
    }
    ASSERT_EQ(found.size(), 2u);
    const std::uint32_t first = found[0].element * 2 + (found[0].along != 0 ? 0u : 1u);
    const std::uint32_t second = found[1].element * 2 + (found[1].along != 0 ? 0u : 1u);
    s.filter.rejected.insert(first);
    s.search.reset();
    PathSearch path(s.graph, s.search, nullptr, &s.filter);
    EXPECT_EQ(path.run(0, 3), 20u);
    EXPECT_EQ(s.filter.asked, (std::vector<std::uint32_t>{first, second}));
    EXPECT_EQ(path.penalty(first), 0u);
    EXPECT_EQ(path.penalty(second), kNoWeight);
    EXPECT_EQ(path.pending(), 1u);
    // A closed element is not closed again, which would only ask for
    // another pass.
    EXPECT_FALSE(path.applyStaticJam(found[1].along, found[1].element));
    EXPECT_EQ(path.pending(), 1u);
    EXPECT_EQ(s.filter.asked.size(), 2u);
    // 0 - 2 - 3 ends in a static jam too.
    EXPECT_EQ(path.runToCompletion(0, 3), 60u);
}

TEST(PathSearchTest, PreparationKeepsPlainElementsUpTo50Km) {
    // A road of 60 elements of 1 km.
    const std::uint32_t n = 61;
    std::vector<FakeElement> roads;
    for (std::uint32_t i = 0; i + 1 < n; ++i) roads.push_back({i, i + 1, 10, 1000});
    FakeRoadGraph graph(spreadPoints(n), fromBothEnds(roads));
    SearchGraph searchGraph(graph);
    BidirectionalSearch search(searchGraph);
    FakeJamStore store;
    search.reset();
    PathSearch path(graph, search, &store, nullptr);
    EXPECT_EQ(path.runToCompletion(0, n - 1), 600u);
    ASSERT_EQ(path.path().size(), 50u);
    EXPECT_EQ(nodesOf(graph, 0, path.path()).back(), 50u);
}

TEST(PathWalkerTest, ShortcutsAreExpandedByLevelOrToPlainElements) {
    // Element 0 (0 -> 3) stands for 1 (0 -> 1) and 2 (1 -> 3); element 2 is
    // itself a shortcut for 3 (1 -> 2) and 4 (2 -> 3).
    FakeRoadGraph graph(spreadPoints(4), {{0, 3, 30, 3, true, true, 0, 0, false, true},
                                          {0, 1, 10, 1},
                                          {1, 3, 20, 2, true, true, 0, 0, false, true},
                                          {1, 2, 10, 1},
                                          {2, 3, 10, 1}});
    graph.setShortcutParts(0, 2, 4);
    graph.setShortcutParts(2, 6, 8);
    const auto walk = [&](const std::vector<PathItem>& path, std::uint32_t levels) {
        std::vector<PathItem> out;
        PathWalker walker(graph, path);
        while (walker.hasCurrent()) {
            out.push_back(walker.expand(levels));
            walker.next();
        }
        return out;
    };
    const std::vector<PathItem> along = {{1, 0}};
    EXPECT_EQ(walk(along, 0), (std::vector<PathItem>{{1, 1}, {1, 3}, {1, 4}}));
    // One level leaves the second part whole until it is expanded.
    PathWalker walker(graph, along);
    EXPECT_EQ(walker.expand(1), (PathItem{1, 1}));
    walker.next();
    EXPECT_EQ(walker.current(), (PathItem{1, 2}));
    walker.next();
    EXPECT_FALSE(walker.hasCurrent());
    const std::vector<PathItem> against = {{0, 0}, {1, 3}};
    EXPECT_EQ(walk(against, 0), (std::vector<PathItem>{{0, 4}, {0, 3}, {0, 1}, {1, 3}}));
}

TEST(PathWalkerTest, AShortcutThatKeepsSplittingIsAFormatError) {
    FakeRoadGraph graph(spreadPoints(2), {{0, 1, 10, 1, true, true, 0, 0, false, true}, {0, 1, 10, 1}});
    // Element 0 stands for itself and element 1.
    graph.setShortcutParts(0, 0, 2);
    const std::vector<PathItem> path = {{1, 0}};
    PathWalker walker(graph, path);
    EXPECT_THROW(walker.expand(0), map::MapFormatException);
    PathWalker oneLevel(graph, path);
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i) oneLevel.expand(1);
        },
        map::MapFormatException);
    // A part beyond the graph's elements.
    FakeRoadGraph outside(spreadPoints(2), {{0, 1, 10, 1, true, true, 0, 0, false, true}, {0, 1, 10, 1}});
    outside.setShortcutParts(0, 2, 40);
    PathWalker beyond(outside, path);
    EXPECT_THROW(beyond.expand(1), map::MapFormatException);
}

TEST(PathSearchTest, TheRunnerDrivesOnePathSearchAndUnplugsIt) {
    Detour d;
    delay(d.costs, d.graph, 1, 2, 2000);
    PathSearchRunner runner(d.search, d.graph, &d.store, nullptr);
    runner.reset();
    EXPECT_EQ(runner.run(0, 3), 40u);
    EXPECT_EQ(d.search.weightAdjuster(), &d.costs);
    std::vector<PathItem> path;
    runner.path(path, 0, -1);
    EXPECT_EQ(nodesOf(d.graph, 0, path), (std::vector<std::uint32_t>{0, 4, 3}));
}

// The network in memory as the search tests' grids give it, with some
// elements under the static-jam check.
FakeRoadGraph gridWithChecks(const map::writer::RoadNetwork& network, std::mt19937& random) {
    const testing::ReferenceGraph reference = testing::referenceGraphOf(network);
    std::vector<os::Point> positions;
    for (const auto& n : network.nodes) positions.push_back(os::Point{n.x, n.y});
    std::vector<FakeElement> elements;
    for (const testing::ReferenceElement& r : reference.elements) {
        FakeElement e;
        e.from = r.from;
        e.to = r.to;
        e.closed = r.cost == kNoWeight;
        e.cost = e.closed ? 0 : r.cost;
        e.length = 100;
        e.along = r.along;
        e.against = r.against;
        e.startClass = r.startClass;
        e.endClass = r.endClass;
        e.conditional = random() % 100 < 4;
        elements.push_back(e);
    }
    return FakeRoadGraph(positions, elements,
                         [reference](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                             return reference.turnAt(node, from, to);
                         });
}

// The graph split into one element per directed key (2 x element along,
// 2 x element + 1 against), each carrying its key's penalty; closed keys
// are left out.
testing::ReferenceGraph directedReference(const testing::ReferenceGraph& plain,
                                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& keyed,
                                          std::vector<std::uint32_t>& penalties) {
    testing::ReferenceGraph g = plain;
    g.elements.clear();
    for (const testing::ReferenceElement& e : plain.elements) {
        testing::ReferenceElement along = e;
        along.against = false;
        testing::ReferenceElement against = e;
        against.along = false;
        g.elements.push_back(along);
        g.elements.push_back(against);
    }
    penalties.assign(g.elements.size(), 0);
    for (const auto& [key, value] : keyed) {
        if (value == kNoWeight) {
            g.elements[key].cost = kNoWeight;
        } else {
            penalties[key] = value;
        }
    }
    return g;
}

TEST(PathSearchTest, OnRandomGridsTheContinuedSearchEqualsAFreshSearchOfThePenalisedGraph) {
    const std::uint32_t delays[] = {300, 960, 961, 1500, 2500, 4000, kNoWeight};
    std::uint32_t trials = 0;
    std::uint32_t rerouted = 0;
    std::uint32_t multiPass = 0;
    for (std::uint32_t grid = 1; grid <= 40; ++grid) {
        testing::SearchGridOptions options;
        options.rows = 5 + grid % 4;
        options.columns = 6 + grid % 3;
        options.seed = grid;
        options.bothWays = true;
        std::mt19937 random(grid * 31u + 5u);
        FakeRoadGraph graph = gridWithChecks(testing::searchGrid(options), random);
        relateTwins(graph);
        RoutingGraphParams params;
        params.jams = grid % 2 == 0;
        params.restrictedRoads = grid % 3 == 0;
        graph.setRoutingParams(params);
        const testing::ReferenceGraph reference = graph.reference();
        const std::uint32_t nodes = reference.nodeCount;

        JamCosts costs;
        FakeJamStore store;
        for (std::uint32_t i = 0; i < graph.size() / 3; ++i) {
            const FakeElement& e = graph.elementAt(random() % graph.size());
            delay(costs, graph, e.from, e.to, delays[random() % std::size(delays)]);
            const std::vector<std::uint32_t> keys = travelKeys(graph, e.from, e.to);
            // Jams on some of them, a few of whose nodes lie beyond the graph.
            if (random() % 2 == 0) {
                const std::uint32_t node = random() % (nodes + 3);
                store.place(keys[random() % keys.size()], store.addJam(node, random() % 3000));
            }
        }
        AllowList filter;
        SearchGraph searchGraph(graph);
        BidirectionalSearch search(searchGraph);
        search.setWeightAdjuster(&costs);
        for (int trial = 0; trial < 4; ++trial) {
            const std::uint32_t s = random() % nodes;
            const std::uint32_t t = random() % nodes;
            if (s == t) continue;
            search.reset();
            PathSearch path(graph, search, &store, &filter);
            const std::uint32_t first = path.run(s, t);
            const std::uint32_t weight = path.runToCompletion(s, t);
            ++trials;
            if (path.passes() > 1) ++multiPass;
            if (weight != first) ++rerouted;

            std::vector<std::uint32_t> penalties;
            const testing::ReferenceGraph judged = directedReference(reference, path.penalties(), penalties);
            const std::uint32_t expected = testing::referenceWeights(judged, s, false, &penalties)[t];
            ASSERT_EQ(weight, expected) << "grid " << grid << " from " << s << " to " << t;
            if (weight == kNoWeight) continue;
            std::vector<PathItem> whole;
            search.appendPath(whole, 0, -1, true);
            for (PathItem& item : whole) item.element = item.element * 2 + (item.along != 0 ? 0u : 1u);
            EXPECT_EQ(testing::referencePathWeight(judged, s, t, whole, &penalties), weight)
                << "grid " << grid << " from " << s << " to " << t;
        }
    }
    EXPECT_GT(trials, 120u);
    EXPECT_GT(multiPass, trials / 3);
    EXPECT_GT(rerouted, trials / 5);
}

}  // namespace
}  // namespace routing::path_search_test
