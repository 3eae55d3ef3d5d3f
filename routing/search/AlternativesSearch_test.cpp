// Alternative routes judged by their properties against the reference
// search on random grids: each path is valid and costs what its candidate
// weighs, shares at most the allowed part with every path taken before it,
// lies inside the collection window, and is shortest around its via node.
// Beside them the selection by a reference path, cancellation through the
// progress, and the runner over seed nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/threads/Progress.h"
#include "routing/search/AlternativesSearch.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SearchGraphBuildView.h"
#include "routing/search/SeedNodes.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

using testing::FakeRoadGraph;
using testing::ReferenceGraph;

// A progress that records what it is told and cancels on request.
class RecordingProgress final : public os::ProgressBase {
public:
    RecordingProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setPercent(std::int32_t percent, bool) override { reports.push_back(percent); }
    bool isCancelled() const override {
        ++asked;
        return cancelAfter >= 0 && asked > cancelAfter;
    }

    std::vector<std::int32_t> reports;
    mutable std::int64_t asked = 0;
    std::int64_t cancelAfter = -1;
};

// The grid's network in memory with every element and turn cost scaled,
// so that the weights reach the sizes of the windows and of the local test.
FakeRoadGraph altScaled(const map::writer::RoadNetwork& network, std::uint32_t scale) {
    const FakeRoadGraph plain = testing::inMemory(network);
    const ReferenceGraph reference = plain.reference();
    std::vector<os::Point> positions;
    for (const map::writer::RoadNetworkNode& n : network.nodes) positions.push_back(os::Point{n.x, n.y});
    std::vector<testing::FakeElement> elements;
    for (std::uint32_t i = 0; i < plain.size(); ++i) {
        testing::FakeElement e = plain.elementAt(i);
        e.cost *= scale;
        elements.push_back(e);
    }
    return FakeRoadGraph(positions, elements,
                         [reference, scale](std::uint32_t node, std::uint32_t from, std::uint32_t to) {
                             const std::uint32_t turn = reference.turnAt(node, from, to);
                             return turn == kNoWeight ? kNoWeight : turn * scale;
                         });
}

// One random grid held in memory, with the view and the search over it.
struct AltGrid {
    explicit AltGrid(std::uint32_t seed, std::uint32_t size = 9, std::uint32_t forbidden = 15,
                     std::uint32_t scale = 16)
        : network(testing::searchGrid(options(seed, size, forbidden))),
          fake(altScaled(network, scale)),
          reference(fake.reference()),
          graph(fake),
          view(graph),
          search(view) {}

    static testing::SearchGridOptions options(std::uint32_t seed, std::uint32_t size,
                                              std::uint32_t forbidden) {
        testing::SearchGridOptions o;
        o.rows = size;
        o.columns = size;
        o.seed = seed;
        o.forbiddenPercent = forbidden;
        return o;
    }
    std::uint32_t nodes() const { return reference.nodeCount; }

    map::writer::RoadNetwork network;
    FakeRoadGraph fake;
    ReferenceGraph reference;
    SearchGraph graph;
    SearchGraphBuildView view;
    AlternativesSearch search;
};

// A path walked over the reference graph: the node reached by each step,
// the weight on arrival there, the class of arrival and the turn paid on
// leaving it.
struct AltWalk {
    std::vector<std::uint32_t> nodes;
    std::vector<std::uint32_t> arrival;
    std::vector<std::uint8_t> classes;
    std::vector<std::uint32_t> turns;
};

AltWalk altWalk(const ReferenceGraph& g, std::uint32_t start, const std::vector<PathItem>& path) {
    AltWalk w;
    w.nodes.push_back(start);
    w.arrival.push_back(0);
    w.classes.push_back(0);
    for (const PathItem& item : path) {
        const testing::ReferenceElement& e = g.elements[item.element];
        const bool along = item.along != 0;
        const std::uint32_t node = w.nodes.back();
        const std::uint32_t turn = g.turnAt(node, w.classes.back(), along ? e.startClass : e.endClass);
        w.turns.push_back(turn);
        w.arrival.push_back(w.arrival.back() + turn + e.cost);
        w.nodes.push_back(along ? e.to : e.from);
        w.classes.push_back(along ? e.endClass : e.startClass);
    }
    w.turns.push_back(0);
    return w;
}

// The weight of the elements two paths share, element and direction alike.
std::uint64_t altSharedCost(const ReferenceGraph& g, const std::vector<PathItem>& a,
                            const std::vector<PathItem>& b) {
    std::uint64_t shared = 0;
    for (const PathItem& item : a) {
        if (std::find(b.begin(), b.end(), item) != b.end()) shared += g.elements[item.element].cost;
    }
    return shared;
}

std::uint32_t altMaxCost(const ReferenceGraph& g, const std::vector<PathItem>& path) {
    std::uint32_t most = 0;
    for (const PathItem& item : path) most = std::max(most, g.elements[item.element].cost);
    return most;
}

// Whether the stretch of the path within the local window around its via
// node is a shortest way between the stretch's ends, by the reference;
// false when the stretch is a single node.
bool expectLocallyShortest(const AltGrid& grid, std::uint32_t start, const std::vector<PathItem>& path,
                           const AlternativeCandidate& c, const AlternativeLabel& forward) {
    const AltWalk w = altWalk(grid.reference, start, path);
    const std::uint32_t best = grid.search.best();
    const std::uint32_t window = std::min<std::uint32_t>(best / 10, 2000);
    if (window == 0) return false;
    std::size_t via = w.nodes.size();
    for (std::size_t i = 0; i < w.nodes.size(); ++i) {
        if (w.nodes[i] == forward.node && w.arrival[i] == forward.weight) via = i;
    }
    EXPECT_LT(via, w.nodes.size());
    if (via == w.nodes.size()) return false;
    const std::uint32_t total = c.weight;
    // Backward weights of the nodes: what is left after leaving them.
    const auto after = [&](std::size_t i) { return total - w.arrival[i] - w.turns[i]; };
    std::size_t a = via;
    while (a > 0 && w.arrival[a - 1] + window >= forward.weight) --a;
    std::size_t b = via;
    while (b + 1 < w.nodes.size() && after(b + 1) + window >= after(via)) ++b;
    if (w.nodes[a] == w.nodes[b]) return false;
    testing::ReferenceEnds ends;
    ends.start.push_back({w.nodes[a], 0, w.classes[a]});
    const std::uint8_t leaving = b + 1 < w.nodes.size() ? [&] {
        const testing::ReferenceElement& e = grid.reference.elements[path[b].element];
        return path[b].along != 0 ? e.startClass : e.endClass;
    }()
                                                         : std::uint8_t{0};
    ends.target.push_back({w.nodes[b], 0, leaving});
    EXPECT_EQ(testing::referenceSeedWeight(grid.reference, ends), w.arrival[b] + w.turns[b] - w.arrival[a])
        << "via node " << forward.node;
    return true;
}

TEST(AlternativesTest, AlternativesOnRandomGridsKeepTheirProperties) {
    std::uint32_t routes = 0;
    std::uint32_t exact = 0;
    std::uint32_t alternatives = 0;
    std::uint32_t checkedLocally = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        AltGrid grid(seed);
        const std::uint32_t n = grid.nodes();
        const std::uint32_t pairs[][2] = {{0, n - 1}, {n / 9, n - 1 - n / 7}, {n - 9, 8}};
        for (const auto& pair : pairs) {
            const std::uint32_t start = pair[0];
            const std::uint32_t target = pair[1];
            grid.search.reset();
            const std::uint32_t best = grid.search.collect(start, target, nullptr);
            const std::uint32_t shortest = testing::referenceWeights(grid.reference, start)[target];
            if (shortest == kNoWeight) {
                EXPECT_EQ(best, kNoWeight);
                continue;
            }
            ASSERT_NE(best, kNoWeight) << seed;
            ++routes;
            EXPECT_GE(best, shortest);
            if (best == shortest) ++exact;
            std::vector<PathItem> main;
            grid.search.bestPath(main);
            EXPECT_EQ(testing::referencePathWeight(grid.reference, start, target, main), best);
            // Every candidate lies inside the windows of both trees.
            const std::uint32_t slack = 2 * (19200 + altMaxCost(grid.reference, main)) + 2 * 115200;
            for (const AlternativeCandidate& c : grid.search.candidates()) {
                EXPECT_GE(c.weight, best);
                EXPECT_LE(c.weight, 2 * best + slack);
            }

            std::vector<std::vector<PathItem>> taken = {main};
            std::vector<PathItem> path;
            for (int k = 0; k < 4 && grid.search.nextAlternative(path, nullptr); ++k) {
                ++alternatives;
                const AlternativeCandidate& c = grid.search.candidates()[grid.search.lastChoice()];
                EXPECT_EQ(testing::referencePathWeight(grid.reference, start, target, path), c.weight)
                    << "seed " << seed << " alternative " << k;
                EXPECT_NE(path, main);
                // At most 80 per cent of the best weight shared with each path
                // taken; the marks may miss an element where the paths join.
                for (const std::vector<PathItem>& other : taken) {
                    EXPECT_LE(altSharedCost(grid.reference, path, other),
                              best * 81 / 100 + 2 * altMaxCost(grid.reference, path))
                        << "seed " << seed << " alternative " << k;
                }
                if (grid.search.tests() <= AlternativesSearch::kLocalTests) {
                    if (expectLocallyShortest(grid, start, path, c, grid.search.label(0, c.forward)))
                        ++checkedLocally;
                }
                taken.push_back(path);
            }
        }
    }
    EXPECT_GE(routes, 30u);
    EXPECT_GE(exact * 10, routes * 9);
    EXPECT_GE(alternatives, routes);
    EXPECT_GE(checkedLocally, routes / 2);
}

// No label of either tree carries the mark of an alternative.
bool altNoAlternativeMarks(const AlternativesSearch& search) {
    for (std::uint32_t d = 0; d < 2; ++d) {
        for (std::uint32_t i = 1; i < search.labelCount(d); ++i) {
            if (search.label(d, i).hasMark(1) || search.label(d, i).hasMark(2)) return false;
        }
    }
    return true;
}

class AltClosedEverywhere final : public ClosureSource {
public:
    std::int32_t closure(std::uint32_t, std::uint32_t) override { return -1; }
};

TEST(AlternativesTest, SelectionByAReferencePathFollowsItAndMarksNothing) {
    std::uint32_t routes = 0;
    std::uint32_t followedExactly = 0;
    for (std::uint32_t seed = 20; seed < 28; ++seed) {
        AltGrid grid(seed);
        const std::uint32_t n = grid.nodes();
        const std::uint32_t start = seed % 9;
        const std::uint32_t target = n - 1 - seed % 7;
        grid.search.reset();
        const std::uint32_t best = grid.search.collect(start, target, nullptr);
        if (best == kNoWeight) continue;
        std::vector<PathItem> main;
        grid.search.bestPath(main);
        // Another search over the same graph gives an alternative to follow,
        // so that this search's own marks stay as they are.
        AlternativesSearch other(grid.view);
        ASSERT_EQ(other.collect(start, target, nullptr), best);
        std::vector<PathItem> alternative;
        if (!other.nextAlternative(alternative, nullptr)) continue;
        ++routes;

        // The best path as the reference: its own candidates score highest.
        std::vector<PathItem> path;
        ASSERT_TRUE(grid.search.selectByReference(main, path, nullptr));
        EXPECT_EQ(testing::referencePathWeight(grid.reference, start, target, path), best) << seed;
        // An alternative as the reference: what is chosen follows it at least
        // as far as the best path does.
        ASSERT_TRUE(grid.search.selectByReference(alternative, path, nullptr));
        const AlternativeCandidate& c = grid.search.candidates()[grid.search.lastChoice()];
        EXPECT_EQ(testing::referencePathWeight(grid.reference, start, target, path), c.weight) << seed;
        EXPECT_GE(altSharedCost(grid.reference, path, alternative),
                  altSharedCost(grid.reference, main, alternative))
            << seed;
        if (path == alternative) ++followedExactly;
        EXPECT_EQ(grid.search.chosen(), 0);
        EXPECT_TRUE(altNoAlternativeMarks(grid.search));

        // With every element closed the reference gives no node to follow: the
        // choice is that of an empty reference.
        std::vector<PathItem> unfollowed;
        ASSERT_TRUE(grid.search.selectByReference({}, unfollowed, nullptr));
        AltClosedEverywhere closed;
        grid.search.adjacency().setClosureSource(&closed);
        ASSERT_TRUE(grid.search.selectByReference(alternative, path, nullptr));
        EXPECT_EQ(path, unfollowed);
        grid.search.adjacency().setClosureSource(nullptr);

        // The selections leave the alternatives as they were, and an
        // alternative taken leaves the plateaus of the selection by reference.
        std::vector<PathItem> followed;
        ASSERT_TRUE(grid.search.selectByReference(alternative, followed, nullptr));
        std::vector<PathItem> next;
        ASSERT_TRUE(grid.search.nextAlternative(next, nullptr));
        EXPECT_EQ(next, alternative) << seed;
        ASSERT_TRUE(grid.search.selectByReference(alternative, path, nullptr));
        EXPECT_EQ(path, followed) << seed;
    }
    EXPECT_GE(routes, 5u);
    EXPECT_GE(followedExactly * 2, routes);
}

TEST(AlternativesTest, CancellingThroughTheProgress) {
    AltGrid grid(5, 40);
    const std::uint32_t n = grid.nodes();
    grid.search.reset();
    RecordingProgress full;
    const std::uint32_t best = grid.search.collect(0, n - 1, &full);
    ASSERT_NE(best, kNoWeight);
    const std::uint32_t labels = grid.search.labelCount(0) + grid.search.labelCount(1);
    // A whole collection asks at every pop and reports, now and then, a
    // rising share of its estimate.
    EXPECT_GT(full.asked, 2000) << grid.search.labelCount(0) + grid.search.labelCount(1);
    ASSERT_FALSE(full.reports.empty());
    for (std::size_t i = 0; i < full.reports.size(); ++i) {
        EXPECT_GE(full.reports[i], 0);
        EXPECT_LE(full.reports[i], 100);
        if (i > 0) {
            EXPECT_GE(full.reports[i], full.reports[i - 1]);
        }
    }

    // Cancelled early, the collection keeps what it found; a meeting found
    // still gives a marked best path of its weight.
    for (const std::int64_t after : {0, 40, 400}) {
        RecordingProgress progress;
        progress.cancelAfter = after;
        grid.search.reset();
        const std::uint32_t cut = grid.search.collect(0, n - 1, &progress);
        EXPECT_LT(grid.search.labelCount(0) + grid.search.labelCount(1), labels) << after;
        if (cut == kNoWeight) continue;
        EXPECT_GE(cut, best);
        std::vector<PathItem> path;
        grid.search.bestPath(path);
        EXPECT_EQ(testing::referencePathWeight(grid.reference, 0, n - 1, path), cut);
        EXPECT_TRUE(grid.search.label(0, grid.search.meetingLabel(0)).hasMark(0));
    }

    // Both selections end without a result when cancelled, and the
    // candidates stay for the next one.
    grid.search.reset();
    ASSERT_EQ(grid.search.collect(0, n - 1, nullptr), best);
    std::vector<PathItem> main;
    grid.search.bestPath(main);
    RecordingProgress cancelled;
    cancelled.cancelAfter = 0;
    std::vector<PathItem> path;
    EXPECT_FALSE(grid.search.nextAlternative(path, &cancelled));
    EXPECT_FALSE(grid.search.selectByReference(main, path, &cancelled));
    EXPECT_EQ(grid.search.chosen(), 0);
    RecordingProgress going;
    EXPECT_TRUE(grid.search.nextAlternative(path, &going));
    EXPECT_EQ(going.reports.back(), 100);
    RecordingProgress again;
    EXPECT_TRUE(grid.search.selectByReference(main, path, &again));
    EXPECT_EQ(again.reports.back(), 100);
}

// Counts the edge queries that reach the view: only the local test's own
// search makes them once the collection is over.
class AltCountingView final : public RouteBuildGraph {
public:
    explicit AltCountingView(RouteBuildGraph& inner) : inner_(inner) {}
    std::uint32_t version() override { return inner_.version(); }
    std::uint32_t elementCount() override { return inner_.elementCount(); }
    void edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) override {
        ++queries;
        inner_.edgesOfNode(node, out);
    }
    void edgesOfNodeOlder(std::uint32_t node, std::vector<RouteBuildItem>& out) override {
        ++queries;
        inner_.edgesOfNodeOlder(node, out);
    }
    bool restrictionAllows(std::uint32_t r, std::uint32_t v) override {
        return inner_.restrictionAllows(r, v);
    }
    std::uint8_t parameterByte(std::uint32_t i) override { return inner_.parameterByte(i); }
    os::Point nodePosition(std::uint32_t node) override { return inner_.nodePosition(node); }
    std::uint32_t turnCost(std::uint32_t node, std::uint32_t from, std::uint32_t to) override {
        return inner_.turnCost(node, from, to);
    }
    bool elementInfo(std::uint32_t e, bool along, RouteBuildElement& out) override {
        return inner_.elementInfo(e, along, out);
    }

    std::uint64_t queries = 0;

private:
    RouteBuildGraph& inner_;
};

TEST(AlternativesTest, AfterTwentyLocalTestsWinnersAreTakenUntested) {
    AltGrid grid(7, 12);
    AltCountingView counting(grid.view);
    AlternativesSearch search(counting);
    const std::uint32_t n = grid.nodes();
    search.reset();
    ASSERT_NE(search.collect(3, n - 4, nullptr), kNoWeight);
    std::vector<PathItem> main;
    search.bestPath(main);
    std::uint32_t searched = 0;
    std::uint32_t untested = 0;
    std::vector<PathItem> path;
    for (int call = 0; call < 30; ++call) {
        const std::int32_t before = search.tests();
        const std::uint64_t queries = counting.queries;
        ASSERT_TRUE(search.selectByReference(main, path, nullptr));
        EXPECT_GT(search.tests(), before);
        if (counting.queries > queries) {
            ++searched;
            EXPECT_LT(before, AlternativesSearch::kLocalTests) << call;
        }
        if (before >= AlternativesSearch::kLocalTests) ++untested;
    }
    EXPECT_GT(searched, 0u);
    EXPECT_GE(untested, 5u);
}

// The alternatives strategy in its least form: the view over the search
// graph, the search, its runner and the seed node adder over the view.
class AltStrategy final : public SearchStrategy {
public:
    AltStrategy(RouteSearcher& searcher, SearchGraph& graph)
        : view_(graph), search_(view_), runner_(search_), adder_(searcher, view_) {}
    SeedNodeAdder& seedNodeAdder() override { return adder_; }
    SearchRunner& runner() override { return runner_; }
    WeightAdjuster* weightAdjuster() override { return nullptr; }
    void setClosureSource(ClosureSource* source) override { search_.adjacency().setClosureSource(source); }
    AlternativesSearch& search() { return search_; }

private:
    SearchGraphBuildView view_;
    AlternativesSearch search_;
    AlternativesRunner runner_;
    RouteBuildSeedNodeAdder adder_;
};

std::uint32_t altShare(const SeedCandidate& c, bool towardStart) {
    const std::uint64_t length = c.element.length();
    const std::uint64_t part = towardStart ? c.along : length - c.along;
    return static_cast<std::uint32_t>(std::uint64_t{c.element.cost} * part / length);
}

TEST(AlternativesTest, TheRunnerRoutesBetweenSeedNodesOfAWrittenMap) {
    std::uint32_t found = 0;
    std::uint32_t exact = 0;
    std::uint32_t alternatives = 0;
    for (const std::uint32_t seed : {3u, 4u}) {
        testing::SearchGridOptions options;
        options.rows = 8;
        options.columns = 8;
        options.seed = seed;
        map::writer::RoadNetwork network = testing::searchGrid(options);
        for (map::writer::RoadNetworkNode& node : network.nodes) {
            node.x *= 50;
            node.y *= 50;
        }
        testing::SearchMap map(network);
        RouteSearcher searcher;
        searcher.graph = &map.source();
        AltStrategy strategy(searcher, map.graph());
        searcher.activeStrategy = &strategy;
        RecordingProgress progress;
        strategy.runner().setProgress(&progress);
        const std::uint32_t elements = static_cast<std::uint32_t>(network.edges.size());
        for (std::uint32_t trial = 0; trial < 12; ++trial) {
            const std::uint32_t a = (trial * 37 + seed) % elements;
            const std::uint32_t b = (trial * 53 + 7 * seed + elements / 2) % elements;
            if (a == b) continue;
            const auto middle = [&](std::uint32_t e) {
                const map::writer::RoadNetworkNode& from = network.nodes[network.edges[e].from];
                const map::writer::RoadNetworkNode& to = network.nodes[network.edges[e].to];
                return os::Point{(from.x + to.x) / 2 + 100, (from.y + to.y) / 2 + 100};
            };
            SeedCandidate s;
            SeedCandidate t;
            os::Rect bounds;
            if (!projectOnElement(searcher, a, middle(a), nullptr, s, bounds) ||
                !projectOnElement(searcher, b, middle(b), nullptr, t, bounds)) {
                continue;
            }
            testing::ReferenceEnds ends;
            if (s.element.allowsAgainst())
                ends.start.push_back({s.element.startNode, altShare(s, true), s.element.startClass});
            if (s.element.allowsAlong())
                ends.start.push_back({s.element.endNode, altShare(s, false), s.element.endClass});
            if (t.element.allowsAlong())
                ends.target.push_back({t.element.startNode, altShare(t, true), t.element.startClass});
            if (t.element.allowsAgainst())
                ends.target.push_back({t.element.endNode, altShare(t, false), t.element.endClass});
            const std::uint32_t expected = testing::referenceSeedWeight(map.reference(), ends);

            PositionRoute route;
            const std::int64_t askedBefore = progress.asked;
            const std::uint32_t weight = routeBetweenPositions(searcher, {s}, {t}, route);
            if (expected == kNoWeight) {
                EXPECT_EQ(weight, kNoWeight);
                continue;
            }
            ASSERT_NE(weight, kNoWeight) << a << " " << b;
            EXPECT_GT(progress.asked, askedBefore);
            ++found;
            EXPECT_GE(weight, expected);
            if (weight == expected) ++exact;
            std::vector<PathItem> path;
            ASSERT_GT(pathBetweenPositions(searcher, route, path), 0u);
            EXPECT_NE(testing::referencePathWeight(map.reference(), route.startNode.id, route.targetNode.id,
                                                   path),
                      kNoWeight);
            // An alternative comes back without its seed edges, entering and
            // leaving the network at an end of the candidates' elements.
            std::vector<PathItem> other;
            if (nextAlternativeBetweenPositions(searcher, route, other, nullptr) != 0) {
                ++alternatives;
                EXPECT_NE(other, path);
                EXPECT_TRUE(route.startNode.id == s.element.startNode ||
                            route.startNode.id == s.element.endNode);
                EXPECT_TRUE(route.targetNode.id == t.element.startNode ||
                            route.targetNode.id == t.element.endNode);
                EXPECT_NE(testing::referencePathWeight(map.reference(), route.startNode.id,
                                                       route.targetNode.id, other),
                          kNoWeight);
            }
        }
    }
    EXPECT_GE(found, 16u);
    EXPECT_GE(exact * 10, found * 9);
    EXPECT_GE(alternatives, found / 2);
}

}  // namespace
}  // namespace routing
