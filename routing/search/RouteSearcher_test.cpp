// The route searcher's strategy table: which strategy each index selects
// and what it holds, and every strategy's answers on random written grids
// against the plain reference search.
#include "routing/search/RouteSearcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "app/route/JamSource.h"
#include "routing/graph/JamList.h"
#include "routing/search/JamCostModifier.h"
#include "routing/testing/FakeRouteSection.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

using testing::SearchMap;

// Costs every element along at twice its weight and counts start costs.
class DoublingAdjuster final : public WeightAdjuster {
public:
    std::uint32_t adjustWeight(std::uint32_t, std::uint32_t, std::uint32_t cost, std::uint32_t, std::uint32_t,
                               std::uint32_t) override {
        return cost * 2;
    }
    std::uint32_t startCost(std::uint32_t, std::uint32_t towardStart) override {
        ++startCosts;
        return towardStart + 7;
    }
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t startCosts = 0;
};

// A jam source with no jams, which is also the jam store the path search
// reads.
class SearcherJams final : public app::JamSource, public JamStoreView {
public:
    std::uint32_t jamCount() override { return 0; }
    JamRecordView jam(std::uint32_t) override { return {}; }
    bool jamsOn(std::uint32_t, std::vector<std::uint32_t>&) override { return false; }
    std::int32_t status(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInfo; }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 0; }
    bool isActive(std::int32_t) override { return true; }
};

SearchMap& sharedGrid() {
    testing::SearchGridOptions options;
    options.rows = 6;
    options.columns = 6;
    options.bothWays = true;
    static SearchMap map(testing::searchGrid(options));
    return map;
}

TEST(RouteSearcherTest, StrategyZeroIsTheAlternativesWithTheClosureSource) {
    RoutingGraphParams params;
    RouteSearcher searcher(&params, &sharedGrid().source());
    auto* alternatives = dynamic_cast<AlternativesStrategy*>(searcher.strategies[0]);
    ASSERT_NE(alternatives, nullptr);
    EXPECT_EQ(searcher.secondStrategy, alternatives);
    struct NoClosure final : ClosureSource {
        std::int32_t closure(std::uint32_t, std::uint32_t) override { return 0; }
    } closures;
    setClosureSource(searcher, &closures);
    EXPECT_EQ(alternatives->search().adjacency().closureSource(), &closures);
    // The adjuster is only kept.
    DoublingAdjuster adjuster;
    ASSERT_TRUE(searcher.selectStrategy(0, &adjuster, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, alternatives);
    EXPECT_EQ(alternatives->weightAdjuster(), &adjuster);
}

TEST(RouteSearcherTest, BuildsTheFourPlainStrategiesWithTheirFlagsAndSwitch) {
    struct Case {
        std::uint8_t restricted;
        std::uint32_t fullMode;
    };
    for (const Case c : {Case{0, 2}, Case{1, 4}}) {
        RoutingGraphParams params;
        params.restrictedRoads = c.restricted;
        RouteSearcher searcher(&params, &sharedGrid().source());
        EXPECT_EQ(searcher.activeStrategy, nullptr);
        auto* straight = dynamic_cast<StraightLineStrategy*>(searcher.strategies[1]);
        ASSERT_NE(straight, nullptr);
        EXPECT_EQ(straight->search().flags(), 17u);
        auto* full = dynamic_cast<FullSearchStrategy*>(searcher.strategies[2]);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->search().flags(), c.fullMode);
        EXPECT_EQ(full->hierarchySwitch(), nullptr);
        auto* plain = dynamic_cast<FullSearchStrategy*>(searcher.strategies[3]);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->search().flags(), 1u);
        EXPECT_EQ(plain->hierarchySwitch(), nullptr);
        auto* hierarchy = dynamic_cast<FullSearchStrategy*>(searcher.strategies[4]);
        ASSERT_NE(hierarchy, nullptr);
        EXPECT_EQ(hierarchy->search().flags(), 1u);
        ASSERT_NE(hierarchy->hierarchySwitch(), nullptr);
        EXPECT_EQ(hierarchy->hierarchySwitch()->threshold(), 500u);
        EXPECT_EQ(hierarchy->hierarchySwitch()->mode(), c.fullMode);
        // Without an adjuster, strategy 1's search keys by the distance to
        // {0, 0}.
        EXPECT_NE(straight->weightAdjuster(), nullptr);
        EXPECT_EQ(full->weightAdjuster(), nullptr);
    }
}

TEST(RouteSearcherTest, SelectStrategyCases) {
    RoutingGraphParams params;
    RouteSearcher searcher(&params, &sharedGrid().source());
    DoublingAdjuster first;
    DoublingAdjuster second;

    // Index 2 without a jam source: the table's strategy 2, now shared by
    // the table and the current pointer.
    EXPECT_TRUE(searcher.selectStrategy(2, &first, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, searcher.strategies[2]);
    EXPECT_EQ(searcher.strategies[2]->refCount(), 2);
    EXPECT_EQ(searcher.activeStrategy->weightAdjuster(), &first);

    // -1 keeps the strategy and changes only its adjuster.
    EXPECT_TRUE(searcher.selectStrategy(-1, &second, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, searcher.strategies[2]);
    EXPECT_EQ(searcher.strategies[2]->refCount(), 2);
    EXPECT_EQ(searcher.activeStrategy->weightAdjuster(), &second);

    // Another index gives strategy 2's reference back.
    EXPECT_TRUE(searcher.selectStrategy(3, nullptr, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, searcher.strategies[3]);
    EXPECT_EQ(searcher.strategies[2]->refCount(), 1);
    EXPECT_EQ(searcher.strategies[3]->refCount(), 2);

    // Indexes outside the table keep the current strategy, and still
    // install the adjuster in it.
    for (const std::int32_t index : {5, 6, -2, 1000}) {
        EXPECT_FALSE(searcher.selectStrategy(index, &first, {0, 0})) << index;
        EXPECT_EQ(searcher.activeStrategy, searcher.strategies[3]) << index;
        EXPECT_EQ(searcher.activeStrategy->weightAdjuster(), &first) << index;
        EXPECT_EQ(searcher.strategies[3]->refCount(), 2) << index;
    }

    // Strategy 1 wraps the adjuster with the target position: the
    // potential passes start costs on to it.
    const os::Point target{1000, 2000};
    EXPECT_TRUE(searcher.selectStrategy(1, &first, target));
    auto* straight = dynamic_cast<StraightLineStrategy*>(searcher.activeStrategy);
    ASSERT_NE(straight, nullptr);
    WeightAdjuster* installed = straight->weightAdjuster();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, &first);
    const std::uint32_t before = first.startCosts;
    EXPECT_EQ(installed->startCost(3, 1), 8u);
    EXPECT_EQ(first.startCosts, before + 1);
    // The key grows by the metres to the target, not the weight.
    EXPECT_EQ(installed->adjustWeight(0, 0, 40, 0, 0, 0), 40u);
    EXPECT_GT(installed->adjustKey(0, 0, 40), 40u);
}

TEST(RouteSearcherTest, JamsFlagClearKeepsTheTableStrategy) {
    // A jam source is only looked at while the graph has its jams flag.
    SearcherJams jams;
    RoutingGraphParams params;
    params.jams = 0;
    RouteSearcher searcher(&params, &sharedGrid().source());
    searcher.jamSource = &jams;
    EXPECT_TRUE(searcher.selectStrategy(2, nullptr, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, searcher.strategies[2]);
}

TEST(RouteSearcherTest, EachSelectionOfStrategy2WithJamsBuildsANewJamAwareStrategy) {
    SearcherJams jams;
    RoutingGraphParams params;
    params.jams = 1;
    params.restrictedRoads = 1;
    RouteSearcher searcher(&params, &sharedGrid().source());
    searcher.jamSource = &jams;
    DoublingAdjuster adjuster;
    ASSERT_TRUE(searcher.selectStrategy(2, &adjuster, {0, 0}));
    auto* first = dynamic_cast<JamAwareStrategy*>(searcher.activeStrategy);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->search().flags(), 4u);
    EXPECT_EQ(first->weightAdjuster(), &adjuster);
    EXPECT_EQ(searcher.strategies[2]->refCount(), 1);
    // Held here, so that its release can be seen.
    first->addRef();
    ASSERT_TRUE(searcher.selectStrategy(2, nullptr, {0, 0}));
    auto* second = dynamic_cast<JamAwareStrategy*>(searcher.activeStrategy);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->refCount(), 1);
    first->release();
    // Another index drops the jam-aware strategy for the table's.
    ASSERT_TRUE(searcher.selectStrategy(3, nullptr, {0, 0}));
    EXPECT_EQ(searcher.activeStrategy, searcher.strategies[3]);
}

// A request's jam source that keeps no jam records of its own still has
// the jam-aware strategy look at each path it finds: an element closed on
// the plain least-weight path is driven round, at the reference's least
// weight without it.
TEST(RouteSearcherTest, TheJamAwareStrategyGoesRoundAnElementTheRequestsJamsClose) {
    SearchMap& map = sharedGrid();
    RoutingGraphParams params;
    params.jams = 1;
    RouteSearcher searcher(&params, &map.source());
    std::mt19937 random(11);
    std::uint32_t detours = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const std::uint32_t s = random() % map.nodeCount();
        const std::uint32_t t = random() % map.nodeCount();
        searcher.jamSource = nullptr;
        ASSERT_TRUE(searcher.selectStrategy(3, nullptr, {0, 0}));
        searcher.activeStrategy->runner().reset();
        if (searcher.activeStrategy->runner().run(s, t) == kNoWeight) continue;
        std::vector<PathItem> plain;
        searcher.activeStrategy->runner().path(plain, t, -1);
        if (plain.size() < 3) continue;
        const PathItem middle = plain[plain.size() / 2];
        const std::uint32_t key = middle.element * 2 + (middle.along != 0 ? 0u : 1u);

        testing::FakeJamSource jams;
        jams.entries[key] = {app::JamSource::kClosed, 1, 1};
        JamCostModifier modifier(jams);
        searcher.jamSource = &jams;
        ASSERT_TRUE(searcher.selectStrategy(2, &modifier, {0, 0}));
        ASSERT_NE(dynamic_cast<JamAwareStrategy*>(searcher.activeStrategy), nullptr);
        SearchRunner& runner = searcher.activeStrategy->runner();
        runner.reset();
        const std::uint32_t weight = runner.run(s, t);

        testing::ReferenceGraph without = map.reference();
        testing::ReferenceElement& closed = without.elements[middle.element];
        (middle.along != 0 ? closed.along : closed.against) = false;
        const std::uint32_t expected = testing::referenceWeights(without, s)[t];
        ASSERT_EQ(weight, expected) << s << " " << t;
        if (expected == kNoWeight) continue;
        std::vector<PathItem> around;
        runner.path(around, t, -1);
        for (const PathItem& item : around)
            EXPECT_FALSE(item.element == middle.element && item.along == middle.along) << s << " " << t;
        EXPECT_EQ(testing::referencePathWeight(without, s, t, around), weight);
        ++detours;
    }
    EXPECT_GT(detours, 5u);
}

// Least weights between random node pairs of random grids: strategies 2-4,
// and the jam-aware one that index 2 selects with jams on, give
// exactly the reference's weight and a path of that weight;
// strategy 1 gives a valid path at most a quarter dearer.  Node mode keeps
// one label a node and pays no turns, so strategy 1 runs on grids without
// forbidden turns and is judged on the elements alone.
TEST(RouteSearcherTest, StrategiesAgainstTheReferenceOnRandomGrids) {
    std::uint32_t compared = 0;
    std::uint32_t straightRoutes = 0;
    for (const std::uint32_t seed : {3u, 4u, 5u}) {
        for (const bool turns : {true, false}) {
            testing::SearchGridOptions options;
            options.rows = 9 + seed;
            options.columns = 9;
            options.seed = seed;
            options.bothWays = true;
            map::writer::RoadNetwork network = testing::searchGrid(options);
            if (!turns) {
                // No forbidden turns, and the nodes about 60 m apart on roads
                // of at least 64 m, so that the straight line to the target
                // never says more than the roads can cost.
                options.forbiddenPercent = 0;
                network = testing::searchGrid(options);
                for (map::writer::RoadNetworkNode& node : network.nodes) {
                    node.x /= 4;
                    node.y /= 4;
                }
                for (map::writer::RoadNetworkEdge& edge : network.edges) edge.length = 64 + edge.length / 2;
            }
            SearchMap map(network);
            RoutingGraphParams params;
            params.restrictedRoads = seed == 4 ? 1 : 0;
            params.jams = 1;
            RouteSearcher searcher(&params, &map.source());
            // With no jams the jam-aware strategy finds the plain least
            // weights.
            SearcherJams jams;
            testing::ReferenceGraph turnless = map.reference();
            turnless.turn = [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0u; };
            std::mt19937 random(seed * 31u);
            for (int trial = 0; trial < 25; ++trial) {
                const std::uint32_t s = random() % map.nodeCount();
                const std::uint32_t t = random() % map.nodeCount();
                const std::uint32_t exact = testing::referenceWeights(map.reference(), s)[t];
                const std::uint32_t straightBest = testing::referenceWeights(turnless, s)[t];
                // 5: strategy 2 asked for with a jam source.
                for (const std::int32_t index : {1, 2, 3, 4, 5}) {
                    if (index == 1 && turns) continue;
                    searcher.jamSource = index == 5 ? &jams : nullptr;
                    const testing::ReferenceGraph& judge = index == 1 ? turnless : map.reference();
                    const std::uint32_t expected = index == 1 ? straightBest : exact;
                    ASSERT_TRUE(searcher.selectStrategy(index == 5 ? 2 : index, nullptr,
                                                        map.graph().nodePosition(t)));
                    ASSERT_EQ(dynamic_cast<JamAwareStrategy*>(searcher.activeStrategy) != nullptr,
                              index == 5);
                    SearchRunner& runner = searcher.activeStrategy->runner();
                    runner.reset();
                    const std::uint32_t weight = runner.run(s, t);
                    if (expected == kNoWeight) {
                        EXPECT_EQ(weight, kNoWeight) << index << " " << s << " " << t;
                        continue;
                    }
                    ASSERT_NE(weight, kNoWeight) << index << " " << s << " " << t;
                    std::vector<PathItem> path;
                    runner.path(path, t, -1);
                    const std::uint32_t walked = testing::referencePathWeight(judge, s, t, path);
                    ASSERT_EQ(walked, weight) << index << " " << s << " " << t;
                    if (index == 1) {
                        EXPECT_GE(weight, expected);
                        EXPECT_LE(std::uint64_t{weight} * 4, std::uint64_t{expected} * 5) << s << " " << t;
                        ++straightRoutes;
                    } else {
                        EXPECT_EQ(weight, expected) << index << " " << s << " " << t;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 300u);
    EXPECT_GT(straightRoutes, 50u);
}

// Through the searcher's own seeding: a position route with strategy 2
// costs what the same route costs with the plain strategy 3.
TEST(RouteSearcherTest, PositionRoutesThroughTheSelectedStrategy) {
    SearchMap& map = sharedGrid();
    RoutingGraphParams params;
    RouteSearcher searcher(&params, &map.source());
    std::mt19937 random(9);
    std::uint32_t found = 0;
    const std::uint32_t elements = static_cast<std::uint32_t>(map.network().edges.size());
    for (int trial = 0; trial < 30; ++trial) {
        SeedCandidate s;
        SeedCandidate t;
        os::Rect bounds;
        const std::uint32_t a = random() % elements;
        const std::uint32_t b = random() % elements;
        if (!projectOnElement(searcher, a, map.graph().nodePosition(map.network().edges[a].from), nullptr, s,
                              bounds) ||
            !projectOnElement(searcher, b, map.graph().nodePosition(map.network().edges[b].to), nullptr, t,
                              bounds)) {
            continue;
        }
        std::uint32_t weights[2] = {0, 0};
        for (const std::int32_t index : {2, 3}) {
            ASSERT_TRUE(searcher.selectStrategy(index, nullptr, {0, 0}));
            PositionRoute route;
            weights[index - 2] = routeBetweenPositions(searcher, {s}, {t}, route);
        }
        EXPECT_EQ(weights[0], weights[1]) << a << " " << b;
        if (weights[0] != kNoWeight) ++found;
    }
    EXPECT_GT(found, 10u);
}

}  // namespace
}  // namespace routing
