// The build over the search graphs of all maps, on fake maps joined at
// junctions: the route across maps and its cost, the alternatives, the
// progress, cancellation, the regions to avoid, and running out of memory
// part way.
#include "routing/multimap/building/GlobalBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/geometry/MapUnits.h"
#include "base/memory/Heap.h"
#include "base/memory/Memory.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/SearchGraphSet.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/LegAtlas.h"
#include "routing/testing/RecordingProgress.h"
#include "routing/testing/UnionGraphReference.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::LegTestAtlas;
using routing::testing::LegTestJunction;
using routing::testing::LegTestMap;
using routing::testing::LegTestRoad;
using routing::testing::RecordingProgress;

// Three ways through map 0 from its west node W to its east node E: north
// over N (100 + 100), south over S1 and S2 (110 + 10 + 110) and farther
// south over T1 and T2 (130 + 10 + 130).  E is a junction with the west
// node of map 1, whose one road (100) leads on east to D.
std::unique_ptr<LegTestAtlas> globalWays() {
    LegTestMap ways;
    ways.nodes = {{0, 0}, {1000, 1000}, {700, -1000}, {1300, -1000}, {2000, 0}, {700, -2000}, {1300, -2000}};
    ways.roads = {LegTestRoad{0, 1, 100}, LegTestRoad{1, 4, 100}, LegTestRoad{0, 2, 110},
                  LegTestRoad{2, 3, 10},  LegTestRoad{3, 4, 110}, LegTestRoad{0, 5, 130},
                  LegTestRoad{5, 6, 10},  LegTestRoad{6, 4, 130}};
    ways.borderNodes = {4};
    LegTestMap east;
    east.nodes = {{2000, 0}, {3000, 0}};
    east.roads = {LegTestRoad{0, 1, 100}};
    east.borderNodes = {0};
    std::vector<LegTestMap> maps = {ways, east};
    return std::make_unique<LegTestAtlas>(std::move(maps), std::vector<LegTestJunction>{{{{0, 4}, {1, 0}}}});
}
constexpr os::Point kGlobalWaysFrom{0, 0};
constexpr os::Point kGlobalWaysTo{3000, 0};

struct GlobalBuildRun {
    GlobalBuildRun(LegTestAtlas& a, std::int32_t startMap, os::Point from, std::int32_t endMap, os::Point to,
                   std::int32_t alternatives)
        : atlas(a), request(&a.state(), false) {
        request.startMap = startMap;
        request.endMap = endMap;
        request.from = app::RoutePlanPoint(from);
        request.to = app::RoutePlanPoint(to);
        request.options.extra = alternatives;
    }
    RouteHandle& build(RecordingProgress* progress = nullptr) {
        return RouteBuilder::buildGlobal(atlas.state(), result, request, nullptr, progress);
    }

    LegTestAtlas& atlas;
    RouteBuildRequest request;
    RouteHandle result;
};

std::vector<std::int32_t> globalElements(guidance::Route& route) {
    std::vector<std::int32_t> ids;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next())
        ids.push_back(it->current().elementId);
    return ids;
}

std::vector<std::int32_t> globalRoads(LegTestAtlas& a,
                                      std::vector<std::pair<std::uint32_t, std::uint32_t>> roads) {
    std::vector<std::int32_t> ids;
    for (const auto& [map, road] : roads) ids.push_back(static_cast<std::int32_t>(a.road(map, road)));
    return ids;
}

std::vector<std::int32_t> globalPartMaps(guidance::Route& route) {
    std::vector<std::int32_t> maps;
    for (const auto& part : dynamic_cast<MultiMapRoute&>(route).parts())
        maps.push_back(dynamic_cast<MapRoute&>(*part).mapNumber());
    return maps;
}

// What the build's own stages make of one request: both ends seeded, the
// search's best cost and path, and the path's legs.
struct GlobalBuildStages {
    GlobalBuildStages(LegTestAtlas& a, const RouteBuildRequest& request)
        : set(a.state().routing(), request.options) {
        seeded =
            RouteBuilder::seedEnd(a.state(), set, request, true, nullptr, startSeed, starts, startOffset) ==
                1 &&
            RouteBuilder::seedEnd(a.state(), set, request, false, nullptr, endSeed, ends, endOffset) == 1;
        if (!seeded) return;
        GlobalSearchGraphParams params;
        params.junctions = a.state().routing().junctionTable();
        params.graphs = &set;
        params.startMap = request.startMap;
        params.endMap = request.endMap;
        params.options = &request.options;
        graph = std::make_unique<GlobalSearchGraph>(std::move(params), GlobalSearchGraph::Form::kGlobal);
        listing = std::make_unique<GlobalAdjacencyListing>(*graph);
        BidirectionalSearch search(*graph, *listing);
        const std::uint32_t startId = RoutingGraph::makeElementId(request.startMap, startSeed);
        const std::uint32_t endId = RoutingGraph::makeElementId(request.endMap, endSeed);
        best = search.run({startId, 0}, {endId, 0}, nullptr);
        if (best == BidirectionalSearch::kNoCost) return;
        search.collectPath(path);
        processed = RouteBuilder::processPath(a.state(), set, starts, startOffset, ends, endOffset, *graph,
                                              startId, endId, path, legs) == 1;
    }

    SearchGraphSet set;
    bool seeded = false;
    std::uint32_t startSeed = 0, startOffset = 0, endSeed = 0, endOffset = 0;
    std::vector<EdgePosition> starts, ends;
    std::unique_ptr<GlobalSearchGraph> graph;
    std::unique_ptr<GlobalAdjacencyListing> listing;
    std::uint32_t best = BidirectionalSearch::kNoCost;
    PathList path;
    bool processed = false;
    RouteLegList legs;
};

TEST(GlobalBuildTest, TheRouteAcrossMapsIsOnePartPerMapAndCostsWhatTheSearchFound) {
    std::unique_ptr<LegTestAtlas> a = LegTestAtlas::row(3, {100, 200}, 1000);
    // From node 0 of map 0 to node 2 of map 2, two junctions between.
    GlobalBuildRun run(*a, 0, {0, 0}, 2, {6000, 0}, 0);
    run.build();
    ASSERT_FALSE(run.result.isEmpty());
    ASSERT_NE(run.result.routeSet(), nullptr);
    guidance::Route& route = *run.result.route();
    EXPECT_EQ(globalPartMaps(route), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(globalElements(route), globalRoads(*a, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(route.pathCost(), 3 * (100 + 200));
    EXPECT_EQ(run.result.routeSet()->alternativeCount(), 0u);

    // The search's own best cost: the roads and one unit per junction link
    // (two links cross each junction); the legs of its path cost the roads.
    const GlobalBuildStages stages(*a, run.request);
    EXPECT_EQ(stages.best, 3u * (100 + 200) + 2 * 2);
    ASSERT_TRUE(stages.processed);
    std::int32_t legCosts = 0;
    std::vector<std::int32_t> legMaps;
    for (const RouteLeg& leg : stages.legs) {
        legCosts += leg.cost;
        legMaps.push_back(leg.map);
    }
    EXPECT_EQ(legMaps, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(legCosts, route.pathCost());
    // Each map made its part knowing the leg's cost.
    EXPECT_EQ(a->fake().map(2).lastPartCall().cost, std::prev(stages.legs.end())->cost);
}

TEST(GlobalBuildTest, AnEndThatCannotBeSeededGivesNoRoute) {
    struct Case {
        const char* name;
        std::int32_t missingMap;
        os::Point from;
        os::Point to;
    };
    const std::int32_t far = os::geo::metresToUnits(60000.0f);
    const Case cases[] = {
        {"the start map has no graph", 0, {0, 0}, {3000, 0}},
        {"the destination map has no graph", 1, {0, 0}, {3000, 0}},
        {"no road near the start", -1, {0, far}, {3000, 0}},
        {"no road near the destination", -1, {0, 0}, {3000, -far}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LegTestAtlas> a = LegTestAtlas::row(2, {100, 200}, 1000);
        if (c.missingMap >= 0) a->fake().setMissing(static_cast<std::uint32_t>(c.missingMap), true);
        GlobalBuildRun run(*a, 0, c.from, 1, c.to, 0);
        run.build();
        EXPECT_TRUE(run.result.isEmpty());
    }
}

TEST(GlobalBuildTest, RoutesBetweenNodesCostWhatTheUnionGraphReferenceFinds) {
    // Random atlases of three maps with one-way, closed and costly roads,
    // turn tables and forbidden turns.  The ends are nodes without a turn
    // table, so that a seed on one of their roads is the node itself.
    std::uint32_t routes = 0;
    std::uint32_t noRoutes = 0;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        routing::testing::UnionAtlasOptions options;
        options.seed = seed;
        options.restrictedSpurs = 0;
        const routing::testing::UnionAtlas atlas = routing::testing::randomUnionAtlas(options);
        const routing::testing::UnionGraphReference reference(atlas);
        LegTestAtlas a(atlas);
        std::vector<std::pair<std::uint32_t, os::Point>> ends;
        for (const routing::testing::UnionAtlasMap& m : atlas.maps) {
            for (std::uint32_t i = 0; i < m.graph.nodes.size(); ++i) {
                if (m.graph.nodes[i].turnTable == 0)
                    ends.push_back({RoutingGraph::makeElementId(m.number, i), m.graph.nodes[i].point});
            }
        }
        for (const auto& [from, fromPoint] : ends) {
            for (const auto& [to, toPoint] : ends) {
                if (from == to) continue;
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << " from " << std::hex << from << " to " << to);
                GlobalBuildRun run(a, RoutingGraph::mapOfElementId(from), fromPoint,
                                   RoutingGraph::mapOfElementId(to), toPoint, 0);
                const std::uint32_t expected = reference.shortest(from, to);
                const GlobalBuildStages stages(a, run.request);
                run.build();
                if (expected == routing::testing::UnionGraphReference::kNoCost) {
                    ++noRoutes;
                    EXPECT_EQ(stages.best, BidirectionalSearch::kNoCost);
                    EXPECT_TRUE(run.result.isEmpty());
                    continue;
                }
                ++routes;
                ASSERT_TRUE(stages.seeded);
                EXPECT_EQ(stages.best, expected);
                ASSERT_TRUE(stages.processed);
                // The legs cost the search's best, but for the two junction
                // links across each junction (where the path changes maps;
                // a leg of which nothing is travelled is left out); the
                // route lists their elements in their order.
                std::uint64_t crossings = 0;
                for (std::size_t i = 1; i < stages.path.size(); ++i) {
                    if (RoutingGraph::mapOfElementId(stages.path[i].elementId) !=
                        RoutingGraph::mapOfElementId(stages.path[i - 1].elementId))
                        ++crossings;
                }
                std::uint64_t legCosts = 0;
                std::vector<std::int32_t> elements;
                for (const RouteLeg& leg : stages.legs) {
                    legCosts += static_cast<std::uint32_t>(leg.cost);
                    for (const LegElement& e : leg.elements)
                        elements.push_back(
                            static_cast<std::int32_t>(RoutingGraph::makeElementId(leg.map, e.elementId)));
                }
                EXPECT_EQ(legCosts + 2 * crossings, stages.best);
                ASSERT_FALSE(run.result.isEmpty());
                EXPECT_EQ(globalElements(*run.result.route()), elements);
            }
        }
    }
    EXPECT_GT(routes, 100u);
    EXPECT_GT(noRoutes, 0u);
}

TEST(GlobalBuildTest, AlternativesFollowTheMainRouteAndOneRouteTakesQuarterSteps) {
    std::unique_ptr<LegTestAtlas> a = globalWays();
    GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 2);
    run.build();
    ASSERT_NE(run.result.routeSet(), nullptr);
    RouteSet& set = *run.result.routeSet();
    // The main route goes north; the alternatives south.
    EXPECT_EQ(globalElements(*set.route()), globalRoads(*a, {{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(set.route()->pathCost(), 300);
    ASSERT_GE(set.alternativeCount(), 1u);
    for (std::uint32_t i = 0; i < set.alternativeCount(); ++i) {
        guidance::Route& alternative = *set.alternative(i);
        EXPECT_EQ(globalPartMaps(alternative), (std::vector<std::int32_t>{0, 1}));
        EXPECT_NE(globalElements(alternative), globalElements(*set.route()));
        EXPECT_GT(alternative.pathCost(), 300);
    }

    // Without alternatives: one pass over the last fifth of the range in
    // steps of a quarter of it.
    GlobalBuildRun single(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 0);
    RecordingProgress progress;
    single.build(&progress);
    ASSERT_FALSE(single.result.isEmpty());
    EXPECT_EQ(single.result.routeSet()->alternativeCount(), 0u);
    ASSERT_GE(progress.positions.size(), 6u);
    EXPECT_EQ(progress.positions[0], 5);
    EXPECT_EQ(progress.positions[1], 10);
    const std::vector<std::int32_t> tail(progress.positions.end() - 4, progress.positions.end());
    EXPECT_EQ(tail, (std::vector<std::int32_t>{85, 90, 95, 100}));
}

TEST(GlobalBuildTest, TheProgressNeverGoesBackWhileTheRoutesAreMade) {
    // Choosing each route (the previous route's nearest path, the next
    // alternative) happens in the last part of the range, after the search.
    struct Case {
        const char* name;
        std::int32_t alternatives;
        bool previousRoute;
    };
    const Case cases[] = {
        {"two alternatives", 2, false},
        {"a recalculation with one alternative", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LegTestAtlas> a = globalWays();
        GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, c.alternatives);
        if (c.previousRoute) {
            for (std::uint32_t road : {2u, 3u, 4u})
                run.request.options.valueList.push_back(
                    static_cast<std::int32_t>(RoutingGraph::makeElementId(0, a->localRoad(0, road) * 2)));
        }
        RecordingProgress progress;
        run.build(&progress);
        ASSERT_NE(run.result.routeSet(), nullptr);
        EXPECT_GE(run.result.routeSet()->alternativeCount(), 1u);
        ASSERT_FALSE(progress.positions.empty());
        EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()))
            << ::testing::PrintToString(progress.positions);
        EXPECT_EQ(progress.positions.back(), 100);
    }
}

TEST(GlobalBuildTest, TheLargestCountOfAlternativesEndsWhereTheSearchHasNoMore) {
    // The count is the caller's: the passes and their progress steps must
    // not wrap however many are asked for.
    std::unique_ptr<LegTestAtlas> a = globalWays();
    GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, std::numeric_limits<std::int32_t>::max());
    RecordingProgress progress;
    run.build(&progress);
    ASSERT_NE(run.result.routeSet(), nullptr);
    RouteSet& set = *run.result.routeSet();
    EXPECT_EQ(set.route()->pathCost(), 300);
    EXPECT_GE(set.alternativeCount(), 1u);
    EXPECT_LT(set.alternativeCount(), 8u);
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 100);
}

TEST(GlobalBuildTest, ARecalculationTakesThePathNearestThePreviousRoute) {
    // With the southern way as the previous route (directed ids: the local
    // id doubled), the build keeps to it: on an atlas that built nothing
    // yet, and on one whose result cache holds the first build's search
    // (the backward side then starts from it).
    for (const bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "from the result cache" : "cold");
        std::unique_ptr<LegTestAtlas> a = globalWays();
        if (warm) {
            GlobalBuildRun first(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 0);
            first.build();
            ASSERT_FALSE(first.result.isEmpty());
            EXPECT_EQ(globalElements(*first.result.route()), globalRoads(*a, {{0, 0}, {0, 1}, {1, 0}}));
            EXPECT_EQ(a->state().routeResultCache().count(), 1u);
        }
        GlobalBuildRun again(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 0);
        const std::vector<std::pair<std::int32_t, std::uint32_t>> south = {{0, 2}, {0, 3}, {0, 4}, {1, 0}};
        for (const auto& [map, road] : south) {
            again.request.options.valueList.push_back(
                static_cast<std::int32_t>(RoutingGraph::makeElementId(map, a->localRoad(map, road) * 2)));
        }
        again.build();
        ASSERT_FALSE(again.result.isEmpty());
        EXPECT_EQ(globalElements(*again.result.route()), globalRoads(*a, {{0, 2}, {0, 3}, {0, 4}, {1, 0}}));
        EXPECT_EQ(again.result.route()->pathCost(), 330);
    }
}

TEST(GlobalBuildTest, CancellingAfterTheMainRouteEmptiesTheWholeResult) {
    std::unique_ptr<LegTestAtlas> a = globalWays();
    // Two alternatives: steps of 8 % of the last range; the main route's
    // pass ends at 24 % of it, 84 % of the whole.
    GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 2);
    RecordingProgress progress;
    progress.cancelAt = 84;
    run.build(&progress);
    EXPECT_TRUE(run.result.isEmpty());
    EXPECT_TRUE(progress.cancelled);

    // Cancelled before the search: nothing either.
    GlobalBuildRun early(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 0);
    RecordingProgress cancelled;
    cancelled.cancelled = true;
    early.build(&cancelled);
    EXPECT_TRUE(early.result.isEmpty());
}

TEST(GlobalBuildTest, AvoidedRegionsLeaveOutTheOtherMapsOfTheirFilesButNotTheEnds) {
    // Maps 0 and 1 lie in file A, map 2 in file B, map 3 (not routing) in
    // file A again; the descriptions name both files.
    std::vector<LegTestMap> maps(4);
    for (std::uint32_t k = 0; k < 4; ++k) maps[k].nodes = {{static_cast<std::int32_t>(k) * 100, 0}};
    maps[0].filePath = u"a.map";
    maps[1].filePath = u"a.map";
    maps[2].filePath = u"b.map";
    maps[3].filePath = u"a.map";
    maps[3].routing = false;
    std::vector<AtlasMapDescription> descriptions = {{u"Alpha", u"a.map"},
                                                     {u"Beta", u"b.map"},
                                                     {u"", u"b.map"}};
    LegTestAtlas a(std::move(maps), {}, std::move(descriptions));
    struct Case {
        const char16_t* avoided;
        std::int32_t startMap;
        std::int32_t endMap;
        std::vector<std::uint32_t> excluded;
    };
    const Case cases[] = {
        {u"Alpha", 0, 2, {1}}, {u"Alpha", 2, 1, {0}}, {u"Beta, Alpha", 2, 2, {0, 1}},
        {u"Gamma", 0, 2, {}},  {u"", 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMap * 10 + c.endMap);
        SearchGraphSet set(a.state().routing(), app::RouteOptions());
        GlobalSearchGraphParams params;
        params.graphs = &set;
        GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kGlobal);
        excludeAvoidedRegions(a.state(), graph, os::String(c.avoided), c.startMap, c.endMap);
        std::vector<std::uint32_t> excluded;
        for (std::uint32_t m = 0; m < 159; ++m) {
            if (graph.isExcluded(static_cast<std::int32_t>(m))) excluded.push_back(m);
        }
        EXPECT_EQ(excluded, c.excluded);
    }

    // The middle map of a row excluded: no way across.
    std::unique_ptr<LegTestAtlas> open = LegTestAtlas::row(3, {100, 200}, 1000);
    GlobalBuildRun through(*open, 0, {0, 0}, 2, {6000, 0}, 0);
    through.build();
    EXPECT_FALSE(through.result.isEmpty());
    routing::testing::LegTestRow row = LegTestAtlas::rowMaps(3, {100, 200}, 1000);
    row.maps[1].filePath = u"m.map";
    LegTestAtlas closed(std::move(row.maps), std::move(row.junctions), {{u"Middle", u"m.map"}});
    GlobalBuildRun avoided(closed, 0, {0, 0}, 2, {6000, 0}, 0);
    avoided.request.options.avoidCountries = u"Middle";
    avoided.build();
    EXPECT_TRUE(avoided.result.isEmpty());
}

// Refuses every request of the thread it was made on once it has served a
// number of them; other threads are served.
class GlobalBuildHeap final : public os::Heap {
public:
    explicit GlobalBuildHeap(std::uint32_t serve)
        : backing_(os::Heap::current()), serve_(serve), thread_(std::this_thread::get_id()) {
        os::Heap::install(this);
    }
    ~GlobalBuildHeap() { os::Heap::install(&backing_); }
    GlobalBuildHeap(const GlobalBuildHeap&) = delete;
    GlobalBuildHeap& operator=(const GlobalBuildHeap&) = delete;

    void* allocate(std::size_t size) override { return refuses() ? nullptr : backing_.allocate(size); }
    void free(void* p) override { backing_.free(p); }
    void* reallocate(void* p, std::size_t size) override {
        return refuses() ? nullptr : backing_.reallocate(p, size);
    }
    void trim(std::size_t pad) override { backing_.trim(pad); }
    os::HeapStatistics statistics() const override { return backing_.statistics(); }
    std::uint32_t served() const { return served_; }
    bool refused() const { return refused_; }

private:
    bool refuses() {
        if (std::this_thread::get_id() != thread_) return false;
        if (served_ >= serve_) {
            refused_ = true;
            return true;
        }
        ++served_;
        return false;
    }

    os::Heap& backing_;
    std::uint32_t serve_;
    std::thread::id thread_;
    std::uint32_t served_ = 0;
    bool refused_ = false;
};

int globalBuildOtherHandler(os::OutOfMemoryInfo*) { return 0; }

TEST(GlobalBuildTest, RunningOutOfMemoryGivesNothingOrTheRoutesCompleteAndPutsTheHandlerBack) {
    std::unique_ptr<LegTestAtlas> a = globalWays();
    // What a whole build with two alternatives asks of the heap.
    std::uint32_t total = 0;
    {
        GlobalBuildHeap heap(0xFFFFFFFFu);
        GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 2);
        run.build();
        total = heap.served();
        ASSERT_NE(run.result.routeSet(), nullptr);
        ASSERT_EQ(run.result.routeSet()->alternativeCount(), 2u);
    }
    ASSERT_GT(total, 0u);

    // The handler a build finds installed must be the one it leaves.
    const os::OutOfMemoryHandler before = os::Memory::setOutOfMemoryHandler(&globalBuildOtherHandler);
    std::uint32_t nothing = 0;
    std::vector<std::uint32_t> setsWith(3, 0);
    // Every request from the n-th on refused, for every request a build
    // makes.
    for (std::uint32_t n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        // Each build on an atlas of its own, so that each asks the same.
        a = globalWays();
        GlobalBuildRun run(*a, 0, kGlobalWaysFrom, 1, kGlobalWaysTo, 2);
        bool thrown = false;
        {
            GlobalBuildHeap heap(n);
            try {
                run.build();
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            EXPECT_TRUE(heap.refused());
        }
        EXPECT_EQ(os::Memory::setOutOfMemoryHandler(&globalBuildOtherHandler), &globalBuildOtherHandler);
        if (thrown || run.result.isEmpty()) {
            ++nothing;
            continue;
        }
        // Whatever is handed back is complete: the main route, and the
        // alternatives built before memory ran out.
        RouteSet* set = run.result.routeSet();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->hasRoute());
        EXPECT_EQ(globalElements(*set->route()), globalRoads(*a, {{0, 0}, {0, 1}, {1, 0}}));
        ASSERT_LE(set->alternativeCount(), 2u);
        for (std::uint32_t i = 0; i < set->alternativeCount(); ++i)
            EXPECT_GT(set->alternative(i)->pathCost(), 300);
        ++setsWith[set->alternativeCount()];
    }
    os::Memory::setOutOfMemoryHandler(before);
    EXPECT_GT(nothing, 0u);
    // Out of memory after the main route, and after the first alternative.
    EXPECT_GT(setsWith[0], 0u);
    EXPECT_GT(setsWith[1], 0u);
}

}  // namespace
}  // namespace routing::multimap
