// The rules of the alternatives search on small graphs: the expansion
// window, pruning, the scores, which candidates a collection finds, the
// sharing limit, the path marks, ties, restricted roads, and how paths
// through the view's own records and shortcuts are put together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "routing/search/AlternativesSearch.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SearchGraphBuildView.h"
#include "routing/testing/FakeRoadGraph.h"

namespace routing {
namespace {

using testing::FakeElement;
using testing::FakeRoadGraph;

TEST(AlternativesRulesTest, TheExpansionWindowPastTheFirstMeeting) {
    struct Case {
        std::uint32_t first;
        std::uint32_t key;
        bool expands;
    };
    const Case cases[] = {
        {1000, 2000, true},       // below first + 19200
        {1000, 20199, true},      //
        {1000, 20200, false},     // 1.8 times is smaller, 19200 more reached
        {50000, 89999, true},     // below 1.8 times
        {50000, 90000, false},    //
        {100000, 110000, true},   // below first + 19200
        {100000, 179999, true},   // below 1.8 times and first + 115200
        {100000, 180000, false},  // not below 1.8 times
        {200000, 315199, true},   // first + 115200 is the smaller
        {200000, 315200, false},  //
        {0, 19199, true},         //
        {0, 19200, false},        //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlternativesSearch::expands(c.key, c.first), c.expands) << c.first << " " << c.key;
    }
}

TEST(AlternativesRulesTest, PruningMergesEqualWeightsAndKeepsTheLastingAndTheRecent) {
    const auto candidate = [](std::uint32_t weight, std::uint32_t forward, std::uint32_t count,
                              std::uint32_t latest) {
        AlternativeCandidate c;
        c.weight = weight;
        c.forward = forward;
        c.backward = 1;
        c.count = count;
        c.latest = latest;
        return c;
    };
    struct Case {
        std::vector<AlternativeCandidate> in;
        std::uint32_t sequence;
        // {weight, count, latest} of what stays, in order.
        std::vector<std::vector<std::uint32_t>> out;
    };
    const Case cases[] = {
        // Equal weights merge into the first in order: its count 2, the later
        // sequence number.
        {{candidate(300, 5, 1, 7), candidate(300, 2, 1, 4), candidate(100, 9, 1, 3)},
         10,
         {{100, 1, 3}, {300, 2, 7}}},
        // A count of 1 lasts 10000 meetings after its latest, 2 twice that.
        {{candidate(100, 1, 1, 0), candidate(200, 1, 1, 1), candidate(300, 1, 2, 0)},
         10001,
         {{200, 1, 1}, {300, 2, 0}}},
        {{candidate(300, 1, 2, 0)}, 20001, {}},
        // A count of 5 survives any number of meetings.
        {{candidate(100, 1, 5, 0), candidate(200, 1, 4, 0)}, 4000000000u, {{100, 5, 0}}},
        // Five meetings of one weight merge into a lasting candidate.
        {{candidate(100, 1, 1, 0), candidate(100, 2, 1, 0), candidate(100, 3, 1, 0), candidate(100, 4, 1, 0),
          candidate(100, 5, 1, 0)},
         4000000000u,
         {{100, 5, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<AlternativeCandidate> list = c.in;
        AlternativesSearch::prune(list, c.sequence);
        ASSERT_EQ(list.size(), c.out.size()) << c.sequence;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].weight, c.out[i][0]);
            EXPECT_EQ(list[i].count, c.out[i][1]);
            EXPECT_EQ(list[i].latest, c.out[i][2]);
        }
    }
    // The first of equal weights is the one of the lower labels.
    std::vector<AlternativeCandidate> list = {candidate(300, 5, 1, 7), candidate(300, 2, 1, 4)};
    AlternativesSearch::prune(list, 8);
    EXPECT_EQ(list[0].forward, 2u);
}

TEST(AlternativesRulesTest, ScoresOfAlternativesAndOfReferenceSelection) {
    struct Case {
        std::uint32_t weight;
        std::uint32_t sharing;
        std::uint32_t best;
        bool accepted;
        std::int64_t score;
    };
    const Case cases[] = {
        // 100 div best - 4 = -4 weighs -20; 10 - 0; 5 x (80 - 10).
        {1100, 0, 1000, true, -20 + 10 + 350},
        // 50 % shared and 100 % longer: -20 - 200 - 500.
        {2000, 500, 1000, true, -20 - 200 - 500},
        // 80 % shared is allowed, 81 % is not.
        {1000, 800, 1000, true, -20 - 350 + 400},
        {1000, 810, 1000, false, 0},
        {1000, 809, 1000, true, -20 - 350 + 400},
        // Tiny weights: 100 div 5 - 4 = 16 stands in the first term.
        {6, 0, 5, true, 16 + 10 + 5 * (80 - 20)},
    };
    for (const Case& c : cases) {
        std::int64_t score = 0;
        EXPECT_EQ(AlternativesSearch::alternativeScore(c.weight, c.sharing, c.best, score), c.accepted)
            << c.weight << " " << c.sharing;
        if (c.accepted) {
            EXPECT_EQ(score, c.score) << c.weight << " " << c.sharing;
        }
    }
    // Plateau 30 %, sharing 60 %, 10 % longer: 15 + 120 - 10.
    EXPECT_EQ(AlternativesSearch::referenceScore(1100, 300, 600, 1000), 125);
    // Truncation toward zero in each term: 3 x 5 div 10 = 1, 7 x 20 div 10 = 14, -5 x 10 div 10 = -5.
    EXPECT_EQ(AlternativesSearch::referenceScore(1050, 30, 70, 1000), 1 + 14 - 5);
}

// A graph with its search graph, view and search; nodes on a line 1 km
// apart.
struct AltFixture {
    explicit AltFixture(std::vector<FakeElement> elements, std::uint32_t nodes)
        : fake(points(nodes), std::move(elements)), graph(fake), view(graph), search(view) {}

    static std::vector<os::Point> points(std::uint32_t n) {
        std::vector<os::Point> p;
        for (std::uint32_t i = 0; i < n; ++i) p.push_back(os::Point{static_cast<std::int32_t>(i) * 60000, 0});
        return p;
    }
    // The nodes a path passes, from start.
    std::vector<std::uint32_t> nodesOf(std::uint32_t start, const std::vector<PathItem>& path) const {
        std::vector<std::uint32_t> nodes{start};
        for (const PathItem& item : path) {
            const FakeElement& e = fake.elementAt(item.element);
            nodes.push_back(item.along != 0 ? e.to : e.from);
        }
        return nodes;
    }

    FakeRoadGraph fake;
    SearchGraph graph;
    SearchGraphBuildView view;
    AlternativesSearch search;
};

// Routes from node 0 to node 1 in parallel, each through a chain of middle
// nodes; a route is {the weight of each of its elements}.  Every element
// end has a turn class of its own at its node, as on real junctions.
std::vector<FakeElement> altParallel(const std::vector<std::vector<std::uint32_t>>& routes,
                                     std::uint32_t& nodes) {
    std::vector<FakeElement> elements;
    nodes = 2;
    for (const std::vector<std::uint32_t>& route : routes) {
        std::uint32_t from = 0;
        for (std::size_t i = 0; i < route.size(); ++i) {
            const std::uint32_t to = i + 1 == route.size() ? 1 : nodes++;
            const std::uint8_t end = static_cast<std::uint8_t>(elements.size() / route.size() + 1);
            elements.push_back({from, to, route[i], route[i], true, true,
                                static_cast<std::uint8_t>(from == 0 ? end : 2),
                                static_cast<std::uint8_t>(to == 1 ? end : 1)});
            from = to;
        }
    }
    return elements;
}

TEST(AlternativesRulesTest, CandidatesLieWithinTheWindowOfTheFirstMeeting) {
    // A short route of 1000 meets first at 500 from each end; a long one of
    // three equal elements is found while its middle elements' labels are
    // still expanded.
    struct Case {
        std::uint32_t shortElement;
        std::uint32_t longElement;
        bool found;
    };
    const Case cases[] = {
        {500, 19600, true},       // 19600 < 500 + 19200
        {500, 19800, false},      //
        {100000, 179000, true},   // below 1.8 x 100000
        {100000, 181000, false},  //
    };
    for (const Case& c : cases) {
        std::uint32_t nodes = 0;
        const std::vector<FakeElement> elements =
            altParallel({{c.shortElement, c.shortElement}, {c.longElement, c.longElement, c.longElement}},
                        nodes);
        AltFixture f(elements, nodes);
        f.search.reset();
        ASSERT_EQ(f.search.collect(0, 1, nullptr), 2 * c.shortElement);
        std::vector<PathItem> path;
        EXPECT_EQ(f.search.nextAlternative(path, nullptr), c.found) << c.longElement;
        if (c.found) {
            EXPECT_EQ(path.size(), 3u);
        }
    }
}

TEST(AlternativesRulesTest, AnAlternativeSharesAtMostEightyPerCentWithTheBestPath) {
    // 0 - 2 (shared start), two parallel ways from 2 to 3, 3 - 1 (shared
    // end).  The shared ends weigh 2 x shared of the best weight 200; the
    // second way is 2 heavier.
    struct Case {
        std::uint32_t shared;
        bool found;
    };
    const Case cases[] = {{80, true}, {81, false}};
    for (const Case& c : cases) {
        const std::uint32_t middle = 200 - 2 * c.shared;
        std::vector<FakeElement> elements = {
            {0, 2, c.shared, 1}, {2, 4, middle / 2, 1},     {4, 3, middle - middle / 2, 1},
            {3, 1, c.shared, 1}, {2, 5, middle / 2 + 1, 1}, {5, 3, middle - middle / 2 + 1, 1}};
        AltFixture f(elements, 6);
        f.search.reset();
        ASSERT_EQ(f.search.collect(0, 1, nullptr), 200u);
        std::vector<PathItem> path;
        EXPECT_EQ(f.search.nextAlternative(path, nullptr), c.found) << c.shared;
        if (c.found) {
            EXPECT_EQ(f.nodesOf(0, path), (std::vector<std::uint32_t>{0, 2, 5, 3, 1}));
        }
    }
}

TEST(AlternativesRulesTest, MarksTiesAndTheEndOfTheCandidates) {
    // Best 10000; the second and third routes are 2 % longer by rounding
    // alike, so their scores tie and the lighter, earlier one comes first.
    std::uint32_t nodes = 0;
    const std::vector<FakeElement> elements = altParallel({{5000, 5000}, {5101, 5101}, {5100, 5101}}, nodes);
    AltFixture f(elements, nodes);
    f.search.reset();
    ASSERT_EQ(f.search.collect(0, 1, nullptr), 10000u);
    std::vector<PathItem> best;
    f.search.bestPath(best);
    EXPECT_EQ(f.nodesOf(0, best), (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_TRUE(f.search.label(0, f.search.meetingLabel(0)).hasMark(0));

    std::vector<PathItem> path;
    ASSERT_TRUE(f.search.nextAlternative(path, nullptr));
    EXPECT_EQ(f.nodesOf(0, path), (std::vector<std::uint32_t>{0, 4, 1}));
    const AlternativeCandidate first = f.search.candidates()[f.search.lastChoice()];
    EXPECT_TRUE(f.search.label(0, first.forward).hasMark(1));
    EXPECT_TRUE(f.search.label(1, first.backward).hasMark(1));
    EXPECT_EQ(f.search.chosen(), 1);

    ASSERT_TRUE(f.search.nextAlternative(path, nullptr));
    EXPECT_EQ(f.nodesOf(0, path), (std::vector<std::uint32_t>{0, 3, 1}));
    const AlternativeCandidate second = f.search.candidates()[f.search.lastChoice()];
    EXPECT_TRUE(f.search.label(0, second.forward).hasMark(2));
    EXPECT_FALSE(f.search.label(0, second.forward).hasMark(1));
    EXPECT_EQ(f.search.chosen(), 2);

    EXPECT_FALSE(f.search.nextAlternative(path, nullptr));
    EXPECT_TRUE(path.empty());
    // Each winner faced the local test.
    EXPECT_EQ(f.search.tests(), 2);
}

TEST(AlternativesRulesTest, TinyWeightsPassEveryWinnerUntested) {
    std::uint32_t nodes = 0;
    const std::vector<FakeElement> elements = altParallel({{2, 3}, {3, 3}, {3, 4}}, nodes);
    AltFixture f(elements, nodes);
    f.search.reset();
    ASSERT_EQ(f.search.collect(0, 1, nullptr), 5u);
    std::vector<PathItem> path;
    EXPECT_TRUE(f.search.nextAlternative(path, nullptr));
    EXPECT_TRUE(f.search.nextAlternative(path, nullptr));
    EXPECT_EQ(f.search.tests(), 0);
}

TEST(AlternativesRulesTest, UnconnectedEndsGiveNoCandidates) {
    // Node 2 has no way to node 1; a one-way element leads away from it.
    std::vector<FakeElement> elements = {{0, 1, 10, 10},
                                         {2, 3, 10, 10, true, false},
                                         {4, 2, 10, 10, true, false}};
    AltFixture f(elements, 5);
    f.search.reset();
    EXPECT_EQ(f.search.collect(2, 1, nullptr), kNoWeight);
    EXPECT_TRUE(f.search.candidates().empty());
    std::vector<PathItem> path{PathItem{1, 0}};
    f.search.bestPath(path);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(f.search.nextAlternative(path, nullptr));
    EXPECT_FALSE(f.search.selectByReference({PathItem{1, 0}}, path, nullptr));
    // A start whose only element leads into it has no edge forward.
    EXPECT_EQ(f.search.collect(3, 1, nullptr), kNoWeight);
}

TEST(AlternativesRulesTest, AMeetingCountsEachClassOfItsNodeOnce) {
    // Three ways, every element end in class 1: at each middle node both
    // elements leave in the class of the other tree's label.  Each middle
    // node is popped once from each side, and each pop meets the other
    // side's label once; the roots meet nothing (their class is 0).
    std::uint32_t nodes = 0;
    std::vector<FakeElement> elements = altParallel({{500, 500}, {510, 510}, {520, 520}}, nodes);
    for (FakeElement& e : elements) {
        e.startClass = 1;
        e.endClass = 1;
    }
    AltFixture f(elements, nodes);
    f.search.reset();
    ASSERT_EQ(f.search.collect(0, 1, nullptr), 1000u);
    EXPECT_EQ(f.search.meetingsRecorded(), 6u);
}

TEST(AlternativesRulesTest, ForbiddenTurnsAtTheViaNodeMakeNoCandidate) {
    // Two ways from 0 to 1; on the second, the turn at its middle node 3 is
    // forbidden.
    std::uint32_t nodes = 0;
    std::vector<FakeElement> elements = altParallel({{500, 500}, {510, 510}}, nodes);
    elements[0].endClass = 1;
    elements[1].startClass = 2;
    elements[2].endClass = 3;
    elements[3].startClass = 4;
    FakeRoadGraph fake(AltFixture::points(nodes), elements,
                       [](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                           return node == 3 && from == 3 && to == 4 ? kNoWeight : 7u;
                       });
    SearchGraph graph(fake);
    SearchGraphBuildView view(graph);
    AlternativesSearch search(view);
    search.reset();
    EXPECT_EQ(search.collect(0, 1, nullptr), 1007u);
    std::vector<PathItem> path;
    EXPECT_FALSE(search.nextAlternative(path, nullptr));
}

TEST(AlternativesRulesTest, TheLocalTestWalksUpToTheRootsBelowItsWindow) {
    // Best: 0 - 2 - 1, 10000, so the local window is 1000.  The only
    // alternative, 0 - 3 - 1, is short on both sides of its via node 3 but
    // pays a turn of 9600 there: its labels weigh less than the window, the
    // walks reach both roots, and the stretch between them is not the
    // shortest.  U-turns are forbidden.
    std::vector<FakeElement> elements = {{0, 2, 5000, 1, true, true, 1, 1},
                                         {2, 1, 5000, 1, true, true, 2, 1},
                                         {0, 3, 100, 1, true, true, 2, 1},
                                         {3, 1, 500, 1, true, true, 2, 2}};
    FakeRoadGraph fake(AltFixture::points(4), elements,
                       [](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                           if (from == to) return kNoWeight;
                           return node == 3 && from == 1 && to == 2 ? 9600u : 0u;
                       });
    SearchGraph graph(fake);
    SearchGraphBuildView view(graph);
    AlternativesSearch search(view);
    search.reset();
    ASSERT_EQ(search.collect(0, 1, nullptr), 10000u);
    const std::vector<AlternativeCandidate>& candidates = search.candidates();
    ASSERT_TRUE(std::any_of(candidates.begin(), candidates.end(),
                            [](const AlternativeCandidate& c) { return c.weight == 10200; }));
    std::vector<PathItem> path;
    EXPECT_FALSE(search.nextAlternative(path, nullptr));
    EXPECT_EQ(search.tests(), 1);
}

// A view of links between nodes given as they stand, with records of its
// own and shortcuts, for the rules the search graph's view has no use for.
class AltChainView final : public RouteBuildGraph {
public:
    struct Link {
        std::uint32_t id;
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t weight;
        std::uint32_t extra = 0;
    };

    std::uint32_t version() override { return 29; }
    std::uint32_t elementCount() override { return 8; }
    void edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) override {
        out.clear();
        const std::uint32_t open = RouteBuildItem::kOpenAlong | RouteBuildItem::kOpenAgainst;
        for (const Link& l : links) {
            RouteBuildItem item;
            item.element = l.id;
            item.weight = l.weight;
            if (l.from == node) {
                item.flags = open | l.extra;
                item.target = l.to;
                out.push_back(item);
            }
            if (l.to == node) {
                item.flags = open | l.extra | RouteBuildItem::kReversed;
                item.target = l.from;
                out.push_back(item);
            }
        }
    }
    void edgesOfNodeOlder(std::uint32_t node, std::vector<RouteBuildItem>& out) override {
        edgesOfNode(node, out);
    }
    bool restrictionAllows(std::uint32_t, std::uint32_t) override { return true; }
    std::uint8_t parameterByte(std::uint32_t) override { return 0; }
    os::Point nodePosition(std::uint32_t node) override {
        return os::Point{static_cast<std::int32_t>(node), 0};
    }
    std::uint32_t turnCost(std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
    bool elementInfo(std::uint32_t element, bool along, RouteBuildElement& out) override {
        const auto found = parts.find(element);
        if (found == parts.end()) return false;
        out.element = element;
        out.weight = 1;
        out.from = along ? found->second.first : found->second.second;
        out.to = along ? found->second.second : found->second.first;
        out.open = true;
        return true;
    }
    bool overlay(std::uint32_t id, RouteBuildChain& out) override { return find(overlays, id, out); }
    bool shortcut(std::uint32_t element, RouteBuildChain& out) override {
        return find(shortcuts, element, out);
    }

    std::vector<Link> links;
    // Element -> {start node, end node}.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> parts;
    std::map<std::uint32_t, RouteBuildChain> overlays;
    std::map<std::uint32_t, RouteBuildChain> shortcuts;

private:
    static bool find(const std::map<std::uint32_t, RouteBuildChain>& chains, std::uint32_t id,
                     RouteBuildChain& out) {
        const auto found = chains.find(id);
        if (found == chains.end()) return false;
        out = found->second;
        return true;
    }
};

TEST(AlternativesRulesTest, PathsUnfoldRecordsAndShortcutsInTravelOrder) {
    // 0 -(element 0)- 1 -(record 9: elements 1, 2)- 2 -(shortcut 3: elements 4, 5)- 4.
    AltChainView view;
    view.links = {{0, 0, 1, 10}, {9, 1, 2, 20}, {3, 2, 4, 30}};
    view.parts = {{0, {0, 1}}, {1, {1, 3}}, {2, {2, 3}}, {3, {2, 4}}, {4, {2, 5}}, {5, {5, 4}}};
    view.overlays[9] = RouteBuildChain{{1, 2}, 2};
    view.shortcuts[3] = RouteBuildChain{{4, 5}, 4};
    AlternativesSearch search(view);
    std::vector<PathItem> path;
    search.reset();
    ASSERT_EQ(search.collect(0, 4, nullptr), 60u);
    search.bestPath(path);
    EXPECT_EQ(path, (std::vector<PathItem>{{1, 0}, {1, 1}, {0, 2}, {1, 4}, {1, 5}}));
    // Travelled the other way, each chain is met at its other end.
    search.reset();
    ASSERT_EQ(search.collect(4, 0, nullptr), 60u);
    search.bestPath(path);
    EXPECT_EQ(path, (std::vector<PathItem>{{0, 5}, {0, 4}, {1, 2}, {0, 1}, {0, 0}}));
}

TEST(AlternativesRulesTest, RestrictedRoadsOnlyAtTheEndsOfAPath) {
    const std::uint32_t r = RouteBuildItem::kRestricted;
    struct Case {
        std::uint32_t restricted[3];
        std::uint32_t weight;
    };
    const Case cases[] = {
        {{0, 0, 0}, 30},         //
        {{r, 0, r}, 30},         // leaving the start, reaching the target
        {{r, r, 0}, 30},         // a restricted start of two elements
        {{0, r, 0}, kNoWeight},  // restricted in the middle
        {{r, r, r}, 30},         // restricted throughout
        {{0, r, r}, 30},         // the target's side
    };
    for (const Case& c : cases) {
        AltChainView view;
        view.links = {{0, 0, 1, 10, c.restricted[0]},
                      {1, 1, 2, 10, c.restricted[1]},
                      {2, 2, 3, 10, c.restricted[2]}};
        AlternativesSearch search(view);
        search.reset();
        EXPECT_EQ(search.collect(0, 3, nullptr), c.weight)
            << c.restricted[0] << c.restricted[1] << c.restricted[2];
    }
}

}  // namespace
}  // namespace routing
