#include "routing/multimap/building/OverviewBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/system/Geo.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"
#include "routing/testing/FakeOverview.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasEdge;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeJunction;
using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// Map units of one kilometre along the equator.
constexpr std::int32_t kOverviewKm = 53583;

os::Point overviewAt(double km, double northKm = 0.0) {
    return os::Point{static_cast<std::int32_t>(km * kOverviewKm),
                     static_cast<std::int32_t>(northKm * kOverviewKm)};
}

// One map of a region: nodes at points, roads between them (both ways
// unless oneWay), cost = metres.
struct OverviewMapPlan {
    std::vector<os::Point> nodes;
    struct Road {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t cost;
        bool oneWay = false;
        std::uint8_t slotAtStart = 0;
        std::uint8_t slotAtEnd = 0;
    };
    std::vector<Road> roads;
    // Turn tables by id, and the table of each node listed here.
    std::map<std::uint32_t, map::TurnTable> turnTables;
    std::map<std::uint32_t, std::uint32_t> nodeTables;
};

// A line of nodes from a to b km every step km, its roads costing their
// metres (times factor).
OverviewMapPlan overviewLine(double a, double b, double step, std::uint32_t factor = 1) {
    OverviewMapPlan plan;
    for (double x = a; x <= b + 1e-9; x += step) plan.nodes.push_back(overviewAt(x));
    for (std::uint32_t i = 0; i + 1 < plan.nodes.size(); ++i)
        plan.roads.push_back({i, i + 1, static_cast<std::uint32_t>(step * 1000) * factor});
    return plan;
}

// Maps joined by junctions of (map, node) pairs; map n's road graph is the
// plan's roads, and the atlas's overview is written from them.
class OverviewRegion {
public:
    OverviewRegion(const std::vector<OverviewMapPlan>& plans,
                   const std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>>& junctions) {
        FakeAtlasDescription description;
        for (const OverviewMapPlan& plan : plans) {
            FakeRoadGraphDescription d;
            for (const os::Point& p : plan.nodes) {
                routing::testing::FakeRoadNode node;
                node.point = p;
                d.nodes.push_back(node);
            }
            for (const auto& [node, table] : plan.nodeTables) d.nodes[node].turnTable = table;
            d.turnTables = plan.turnTables;
            for (const OverviewMapPlan::Road& r : plan.roads) {
                FakeRoadEdge e;
                e.from = r.from;
                e.to = r.to;
                e.cost = r.cost;
                e.length = r.cost;
                e.against = !r.oneWay;
                e.slotAtStart = r.slotAtStart;
                e.slotAtEnd = r.slotAtEnd;
                d.edges.push_back(e);
            }
            roads_.push_back(std::make_unique<FakeMapRoadGraph>(d));
            FakeAtlasMap map;
            map.nodes = plan.nodes;
            for (std::uint32_t i = 0; i < plan.roads.size(); ++i) {
                FakeAtlasEdge e;
                e.from = plan.roads[i].from;
                e.to = plan.roads[i].to;
                e.cost = plan.roads[i].cost;
                e.backCost = plan.roads[i].cost;
                e.length = plan.roads[i].cost;
                e.against = !plan.roads[i].oneWay;
                map.edges.push_back(e);
                map.edgeIds.push_back(roads_.back()->edgeIndex(i));
            }
            description.maps.push_back(map);
        }
        for (const auto& members : junctions) {
            FakeJunction junction;
            for (const auto& [map, node] : members) {
                junction.members.push_back(RoutingGraph::makeElementId(map, node));
                description.maps[static_cast<std::size_t>(map)].borderNodes.push_back(node);
                junction.point = plans[static_cast<std::size_t>(map)].nodes[node];
            }
            description.junctions.push_back(junction);
        }
        atlas_ = std::make_unique<FakeAtlas>(description);
        for (std::uint32_t n = 0; n < roads_.size(); ++n) atlas_->setRoadGraph(n, roads_[n].get());
        state_ = std::make_unique<AtlasRouteState>(*atlas_);
        routing::testing::installFakeOverview(*atlas_, *state_);
    }

    AtlasRouteState& state() { return *state_; }
    FakeAtlas& atlas() { return *atlas_; }
    std::uint32_t node(std::int32_t map, std::uint32_t n) const {
        return RoutingGraph::makeElementId(map, n);
    }
    static std::uint32_t junction(std::uint32_t k) { return RoutingGraph::junctionId(k); }

    // A request from a to b (their maps given), radius 1 km.
    std::unique_ptr<RouteBuildRequest> request(const os::Point& a, std::int32_t startMap, const os::Point& b,
                                               std::int32_t endMap, std::int32_t optimization = 0) {
        auto r = std::make_unique<RouteBuildRequest>(state_.get(), false);
        r->from = app::RoutePlanPoint(a);
        r->to = app::RoutePlanPoint(b);
        r->startMap = startMap;
        r->endMap = endMap;
        r->radius = kOverviewKm;
        r->options.optimization = optimization;
        return r;
    }

private:
    std::vector<std::unique_ptr<FakeMapRoadGraph>> roads_;
    std::unique_ptr<FakeAtlas> atlas_;
    std::unique_ptr<AtlasRouteState> state_;
};

// Three maps in a row, 20 km each, joined at 20 km and 40 km; nodes every
// 5 km.
OverviewRegion overviewRow() {
    return OverviewRegion({overviewLine(0, 20, 5), overviewLine(20, 40, 5), overviewLine(40, 60, 5)},
                          {{{0, 4}, {1, 0}}, {{1, 4}, {2, 0}}});
}

class OverviewJamData final : public RoutingJamData {
public:
    OverviewJamData(bool checked, std::int32_t kind) : checked_(checked), kind_(kind) {}
    std::int32_t jamFactor(std::uint32_t, std::int32_t&, std::int32_t&) override { return kind_; }
    void stamp(std::uint32_t& out) override { out = 1; }
    bool thresholdLevel(std::uint32_t&) override { return false; }
    bool elementLevel(std::uint32_t, std::uint32_t&, std::uint32_t) override { return false; }
    bool levelOffset(std::uint32_t, std::int8_t&) override { return false; }
    std::int32_t query(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t queryForMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    bool check() override { return checked_; }

private:
    bool checked_;
    std::int32_t kind_;
};

// Jam data for every map, of one kind for every road; check() answers as
// told.
class OverviewJams final : public RoutingJamsSource {
public:
    void open(bool) override {}
    std::unique_ptr<RoutingJamData> jamData(std::int32_t) override {
        return std::make_unique<OverviewJamData>(checked, kind);
    }
    std::uint8_t levelByte() override { return 255; }

    bool checked = false;
    std::int32_t kind = kJamKindNone;
};

// The junction candidates of one end at point in map; null when there are
// none.
std::vector<JunctionCandidate>* overviewCandidates(OverviewRegion& region, RouteContextSource& contexts,
                                                   const os::Point& point, bool isStart, std::int32_t map,
                                                   const app::RouteOptions& options = app::RouteOptions(),
                                                   std::uint32_t* seed = nullptr) {
    std::uint32_t ownSeed = 0;
    std::vector<JunctionCandidate>* candidates = nullptr;
    if (!RouteBuilder::findJunctionCandidates(region.state(), contexts, app::RoutePlanPoint(point), isStart,
                                              options, nullptr, kOverviewKm, map,
                                              seed != nullptr ? *seed : ownSeed, candidates))
        return nullptr;
    return candidates;
}

std::vector<std::int32_t> overviewRouteMaps(const MultiMapRoute& route) {
    std::vector<std::int32_t> maps;
    for (const auto& part : route.parts()) {
        const auto* mapRoute = dynamic_cast<const MapRoute*>(part.get());
        maps.push_back(mapRoute != nullptr ? mapRoute->mapNumber() : -1);
    }
    return maps;
}

// The maps of the parts of the route built from a (in map startMap) to b
// (in endMap); empty when there is no route.
std::vector<std::int32_t> overviewBuiltMaps(OverviewRegion& region, double fromKm, std::int32_t startMap,
                                            double toKm, std::int32_t endMap, RoutingJamsSource* jams) {
    auto request = region.request(overviewAt(fromKm), startMap, overviewAt(toKm), endMap);
    std::unique_ptr<MultiMapRoute> route =
        RouteBuilder::buildOverOverview(region.state(), *request, jams, nullptr);
    return route != nullptr ? overviewRouteMaps(*route) : std::vector<std::int32_t>();
}

TEST(OverviewBuild, AJunctionMembersCostEstimateFollowsTheRouteType) {
    struct Case {
        std::uint32_t metres;
        std::int32_t routeType;
        std::int32_t estimate;
    };
    for (const Case& c : {Case{2800, 0, 1600}, Case{2800, 1, 2800}, Case{0, 0, 1}, Case{0, 1, 1},
                          Case{27, 0, 1}, Case{56, 0, 32}, Case{57, 2, 57}}) {
        app::RouteOptions options;
        options.optimization = c.routeType;
        EXPECT_EQ(junctionCostEstimate(c.metres, options), c.estimate) << c.metres << " " << c.routeType;
    }

    // On the map: the start 2800 m before the border node of map 0 (the
    // distance rounded down, so a few metres either way of the fixed-point
    // position do not move the estimate off 1600 by more than a step).
    for (const std::int32_t routeType : {0, 1}) {
        OverviewRegion region = overviewRow();
        RouteContextSource contexts(region.state(), app::RouteOptions());
        app::RouteOptions options;
        options.optimization = routeType;
        std::uint32_t seed = 0;
        const app::RoutePlanPoint start(overviewAt(17.2));
        std::vector<JunctionCandidate>* candidates =
            overviewCandidates(region, contexts, start.position(), true, 0, options, &seed);
        ASSERT_NE(candidates, nullptr);
        EXPECT_EQ(seed, RouteContext::kStartSet);
        ASSERT_EQ(candidates->size(), 1u);
        EXPECT_EQ((*candidates)[0].element, 4u);
        const auto d = static_cast<std::uint32_t>(os::geo::distance(start.position(), overviewAt(20)));
        EXPECT_NEAR(static_cast<double>(d), 2800.0, 30.0);
        EXPECT_EQ((*candidates)[0].cost,
                  routeType == 0 ? static_cast<std::int32_t>(d / 28 * 16) : static_cast<std::int32_t>(d));
    }
}

TEST(OverviewBuild, AStartThatReachesNoJunctionMemberGivesNoRoute) {
    // Map 0's road toward the border is one-way back toward the start.
    OverviewMapPlan first = overviewLine(0, 20, 5);
    first.roads.back().oneWay = true;
    std::swap(first.roads.back().from, first.roads.back().to);
    OverviewRegion region({first, overviewLine(20, 40, 5)}, {{{0, 4}, {1, 0}}});
    RouteContextSource contexts(region.state(), app::RouteOptions());
    EXPECT_EQ(overviewCandidates(region, contexts, overviewAt(6), true, 0), nullptr);
    // As a destination it still reaches the border: only the start fails.
    EXPECT_NE(overviewCandidates(region, contexts, overviewAt(6), false, 0), nullptr);
    EXPECT_TRUE(overviewBuiltMaps(region, 6, 0, 30, 1, nullptr).empty());
    // A point far from every road finds no element at all.
    EXPECT_EQ(overviewCandidates(region, contexts, overviewAt(6, 30), true, 0), nullptr);
}

TEST(OverviewBuild, TheAtlasTableOfOverviewGraphDataIsEmptyAfterEveryBuild) {
    // Map data read before the build (for other options) is gone when the
    // build ends, whether it gave a route or none.
    struct Case {
        double fromKm;
        double toKm;
        std::int32_t endMap;
        bool routed;
    };
    for (const Case& c : {Case{10, 55, 2, true}, Case{10, 55, 5, false}}) {
        SCOPED_TRACE(c.endMap);
        OverviewRegion region = overviewRow();
        ASSERT_TRUE(region.state().hasOverviewGraph());
        AtlasOverview* overview = region.state().overview();
        app::RouteOptions earlier;
        earlier.optimization = 1;
        ASSERT_NE(overview->overviewGraphData(0, earlier), nullptr);
        ASSERT_NE(overview->overviewGraphData(2, earlier), nullptr);
        ASSERT_EQ(overview->graphDataCount(), 2u);
        EXPECT_EQ(!overviewBuiltMaps(region, c.fromKm, 0, c.toKm, c.endMap, nullptr).empty(), c.routed);
        EXPECT_EQ(overview->graphDataCount(), 0u);
    }
}

TEST(OverviewBuild, ThreeMapsGiveThreeLegsJunctionPointToJunctionPointInTheMiddle) {
    OverviewRegion region = overviewRow();
    OverviewJams jams;
    EXPECT_EQ(overviewBuiltMaps(region, 10, 0, 55, 2, &jams), (std::vector<std::int32_t>{0, 1, 2}));

    // The legs of the path the search found.
    auto request = region.request(overviewAt(10), 0, overviewAt(55), 2);
    const std::vector<OverviewPathStep> path = {
        {kNoElement, RoutingGraph::makeElementId(0, RouteContext::kStartSet)},
        {0, region.node(0, 4)},
        {0, OverviewRegion::junction(0)},
        {0, region.node(1, 0)},
        {0, region.node(1, 4)},
        {0, OverviewRegion::junction(1)},
        {0, region.node(2, 0)},
        {0, RoutingGraph::makeElementId(2, RouteContext::kDestinationSet)}};
    GlobalSearchGraphParams params;
    params.junctions = region.state().routing().junctionTable();
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    OverviewLegList legs;
    ASSERT_TRUE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph,
                                           path.front().target, path.back().target, path, legs));
    ASSERT_EQ(legs.count(), 3u);
    std::vector<OverviewLeg> list(legs.begin(), legs.end());
    EXPECT_EQ(list[0].map, 0);
    EXPECT_EQ(list[0].from.position(), overviewAt(10));
    EXPECT_EQ(list[0].to.position(), overviewAt(20));
    EXPECT_EQ(list[0].member, region.node(0, 4));
    EXPECT_EQ(list[1].map, 1);
    EXPECT_EQ(list[1].from.position(), overviewAt(20));
    EXPECT_EQ(list[1].to.position(), overviewAt(40));
    EXPECT_EQ(list[1].member, region.node(1, 4));
    EXPECT_EQ(list[2].map, 2);
    EXPECT_EQ(list[2].from.position(), overviewAt(40));
    EXPECT_EQ(list[2].to.position(), overviewAt(55));
    EXPECT_EQ(list[2].member, kNoElement);
    EXPECT_NE(list[1].mapObject, nullptr);

    // No path, no legs; a leg in a map that cannot be had fails the cut.
    OverviewLegList none;
    EXPECT_FALSE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph,
                                            path.front().target, path.back().target, {}, none));
    region.atlas().setMissing(1, true);
    OverviewLegList missing;
    EXPECT_FALSE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph,
                                            path.front().target, path.back().target, path, missing));
}

TEST(OverviewBuild, LegsBeyondTheFirst30KilometresAreBuiltWithoutJams) {
    // Legs of 10 km, 25 km and 10 km: the first two start within 30 km of
    // straight distance, the third after 35 km.
    OverviewRegion region({overviewLine(0, 20, 5), overviewLine(20, 45, 5), overviewLine(45, 60, 5)},
                          {{{0, 4}, {1, 0}}, {{1, 5}, {2, 0}}});
    OverviewJams jams;
    EXPECT_EQ(overviewBuiltMaps(region, 10, 0, 55, 2, &jams), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_NE(region.atlas().map(0).lastRouteCall().jams, nullptr);
    EXPECT_NE(region.atlas().map(1).lastRouteCall().jams, nullptr);
    EXPECT_EQ(region.atlas().map(2).lastRouteCall().jams, nullptr);
}

// Records the percents it is given; cancels once it reached cancelAt.
class OverviewProgress final : public os::ProgressBase {
public:
    OverviewProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setPercent(std::int32_t percent, bool) override {
        percents.push_back(percent);
        if (percent >= cancelAt) cancelled = true;
    }
    bool isCancelled() const override { return cancelled; }

    std::vector<std::int32_t> percents;
    std::int32_t cancelAt = 1000;
    bool cancelled = false;
};

TEST(OverviewBuild, ProgressRunsThroughTheCandidatesTheSearchAndTheLegsAndACancelEndsIt) {
    OverviewRegion region = overviewRow();
    auto request = region.request(overviewAt(10), 0, overviewAt(55), 2);
    OverviewProgress progress;
    ASSERT_NE(RouteBuilder::buildOverOverview(region.state(), *request, nullptr, &progress), nullptr);
    // One candidate at each end: 25 % and 35 %, the search 50 %, the end
    // 100 %; nothing goes back.
    ASSERT_GE(progress.percents.size(), 4u);
    EXPECT_EQ(progress.percents[0], 25);
    EXPECT_EQ(progress.percents[1], 35);
    EXPECT_EQ(progress.percents[2], 50);
    EXPECT_EQ(progress.percents.back(), 100);
    for (std::size_t i = 1; i < progress.percents.size(); ++i)
        EXPECT_LE(progress.percents[i - 1], progress.percents[i]);

    for (const std::int32_t cancelAt : {35, 50}) {
        SCOPED_TRACE(cancelAt);
        OverviewProgress cancelling;
        cancelling.cancelAt = cancelAt;
        EXPECT_EQ(RouteBuilder::buildOverOverview(region.state(), *request, nullptr, &cancelling), nullptr);
    }
}

TEST(OverviewBuild, TheCheaperWayThroughTheMapsIsTaken) {
    // Map 0 reaches map 3 through map 1 (roads costing 3 per metre) or map
    // 2 (1 per metre), both 20 km across, placed side by side.
    auto across = [](double north, std::uint32_t factor) {
        OverviewMapPlan plan;
        plan.nodes = {overviewAt(20, north), overviewAt(30, north), overviewAt(40, north)};
        plan.roads = {{0, 1, 10000 * factor}, {1, 2, 10000 * factor}};
        return plan;
    };
    OverviewMapPlan start;
    start.nodes = {overviewAt(10), overviewAt(20, 1), overviewAt(20, -1)};
    start.roads = {{0, 1, 10050}, {0, 2, 10050}};
    OverviewMapPlan end;
    end.nodes = {overviewAt(40, 1), overviewAt(40, -1), overviewAt(50)};
    end.roads = {{0, 2, 10050}, {1, 2, 10050}};
    OverviewRegion region({start, across(1, 3), across(-1, 1), end},
                          {{{0, 1}, {1, 0}}, {{0, 2}, {2, 0}}, {{1, 2}, {3, 0}}, {{2, 2}, {3, 1}}});
    EXPECT_EQ(overviewBuiltMaps(region, 10, 0, 50, 3, nullptr), (std::vector<std::int32_t>{0, 2, 3}));
    auto request = region.request(overviewAt(10), 0, overviewAt(50), 3);

    // The search on its own: the stopping total is the exact costs in the
    // maps plus the four junction links the path takes.
    RouteContextSource contexts(region.state(), app::RouteOptions());
    std::uint32_t startSeed = 0;
    std::uint32_t endSeed = 0;
    std::vector<JunctionCandidate>* starts =
        overviewCandidates(region, contexts, request->from.position(), true, 0, request->options, &startSeed);
    std::vector<JunctionCandidate>* ends =
        overviewCandidates(region, contexts, request->to.position(), false, 3, request->options, &endSeed);
    ASSERT_NE(starts, nullptr);
    ASSERT_NE(ends, nullptr);
    EXPECT_EQ(starts->size(), 2u);
    for (JunctionCandidate& c : *starts) EXPECT_EQ(contexts(0)->exactCost(true, c, nullptr), 10050);
    for (JunctionCandidate& c : *ends) EXPECT_EQ(contexts(3)->exactCost(false, c, nullptr), 10050);
    GlobalSearchGraphParams params;
    params.junctions = region.state().routing().junctionTable();
    params.overviewElements = &contexts;
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    OverviewSearch search(*graph.overviewElements());
    const std::uint32_t startId = RoutingGraph::makeElementId(0, startSeed);
    const std::uint32_t endId = RoutingGraph::makeElementId(3, endSeed);
    std::vector<TGraphEdgeRef> destination;
    RouteBuilder::adjacentOverview(graph, contexts, endId, destination);
    ASSERT_EQ(destination.size(), 2u);
    OverviewGraphAdjacency adjacency(graph, contexts);
    std::vector<OverviewPathStep> path;
    {
        TargetWatcher watcher(search, endId, destination);
        EXPECT_EQ(search.entryOf(region.node(3, 0))->marker, TargetWatcher::kMark);
        const std::int32_t stopped = search.run(adjacency, watcher, startId);
        ASSERT_TRUE(watcher.found());
        EXPECT_EQ(watcher.bestTotal(), 10050u + 20000u + 10050u + 4u);
        EXPECT_GE(static_cast<std::uint32_t>(stopped), watcher.bestTotal());
        path = overviewPath(search, watcher);
    }
    // The watcher takes its marks back.
    EXPECT_EQ(search.entryOf(region.node(3, 0))->marker, 0u);
    std::vector<std::uint32_t> targets;
    for (const OverviewPathStep& step : path) targets.push_back(step.target);
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{startId, region.node(0, 2), OverviewRegion::junction(1),
                                                   region.node(2, 0), region.node(2, 2),
                                                   OverviewRegion::junction(3), region.node(3, 1), endId}));
    // An excluded map has no records.
    graph.excludedMaps().set(2, true);
    std::vector<TGraphEdgeRef> records;
    RouteBuilder::adjacentOverview(graph, contexts, region.node(2, 0), records);
    EXPECT_TRUE(records.empty());
    RouteBuilder::adjacentOverview(graph, contexts, OverviewRegion::junction(1), records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].secondId(), region.node(0, 2));
}

TEST(OverviewBuild, CostsInsideAMapPayItsTurns) {
    // Start halfway along A-B; from B the member M is 1000 straight on,
    // but that turn costs 2000; the way round over C costs 1500.
    OverviewMapPlan first;
    first.nodes = {overviewAt(0), overviewAt(2), overviewAt(2, 1), overviewAt(3)};
    first.roads = {{0, 1, 2000, false, 0, 1},
                   {1, 3, 1000, false, 2, 0},
                   {1, 2, 750, false, 3, 0},
                   {2, 3, 750}};
    first.turnTables[1] = routing::testing::makeTurnTable(3, 3, {0, 200, 0, 0, 0, 0, 0, 0, 0});
    first.nodeTables[1] = 1;
    OverviewRegion region({first, overviewLine(3, 10, 7)}, {{{0, 3}, {1, 0}}});
    for (const bool expensive : {true, false}) {
        SCOPED_TRACE(expensive);
        OverviewMapPlan plan = first;
        if (!expensive)
            plan.turnTables[1] = routing::testing::makeTurnTable(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
        OverviewRegion r({plan, overviewLine(3, 10, 7)}, {{{0, 3}, {1, 0}}});
        RouteContextSource contexts(r.state(), app::RouteOptions());
        std::vector<JunctionCandidate>* candidates = overviewCandidates(r, contexts, overviewAt(1), true, 0);
        ASSERT_NE(candidates, nullptr);
        ASSERT_EQ(candidates->size(), 1u);
        // Half of A-B, then the cheaper way on from B: the map's own cost
        // query answers, the map opened for routing with its road data.
        const std::uint32_t asked = r.atlas().map(0).entryCostCalls();
        EXPECT_EQ(contexts(0)->exactCost(true, candidates->front(), nullptr),
                  expensive ? 1000 + 1500 : 1000 + 1000);
        EXPECT_EQ(r.atlas().map(0).entryCostCalls(), asked + 1);
        const FakeAtlas::OpenCall& opened = r.atlas().openCalls().back();
        EXPECT_EQ(opened.map, 0u);
        EXPECT_EQ(opened.flags, AtlasRoutingSource::kRoutingUse);
        EXPECT_EQ(opened.loadMode, AtlasRoutingSource::kLoadRouting);
        // Toward a destination on A-B the turn is paid the other way
        // round: M -> B -> A has no cost in the table.
        std::vector<JunctionCandidate>* back = overviewCandidates(r, contexts, overviewAt(1), false, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(contexts(0)->exactCost(false, back->front(), nullptr), 1000 + 1000);
    }
}

TEST(OverviewBuild, AMapsJamDataThatAnswersItsCheckKeepsTheJamsFromItsCandidates) {
    // Jams that close every road: candidates costed with them are
    // unreachable, so the build finds no route; with a check answering
    // true the jams stay away from the candidates.
    OverviewRegion region = overviewRow();
    RouteContextSource contexts(region.state(), app::RouteOptions());
    std::vector<JunctionCandidate>* candidates =
        overviewCandidates(region, contexts, overviewAt(10), true, 0);
    ASSERT_NE(candidates, nullptr);
    OverviewJams closing;
    closing.kind = kJamKindClosed;
    JunctionCandidate jammed = candidates->front();
    EXPECT_EQ(contexts(0)->exactCost(true, jammed, &closing), -1);
    EXPECT_FALSE(jammed.valid);
    JunctionCandidate clear = candidates->front();
    EXPECT_EQ(contexts(0)->exactCost(true, clear, nullptr), 10000);
    EXPECT_TRUE(clear.valid);

    OverviewJams checked;
    checked.kind = kJamKindClosed;
    checked.checked = true;
    EXPECT_TRUE(overviewBuiltMaps(region, 10, 0, 55, 2, &closing).empty());
    EXPECT_EQ(overviewBuiltMaps(region, 10, 0, 55, 2, &checked), (std::vector<std::int32_t>{0, 1, 2}));
}

// Every element of map 0 has a record; the adjacency is a table of
// (from, to, cost, flags) records of map 0.
class OverviewTableRecords final : public OverviewElementRecords {
public:
    bool elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) override {
        out[0] = localId;
        out[1] = 0;
        out[2] = 0;
        return map == 0;
    }
};

class OverviewTableAdjacency final : public OverviewSearch::Adjacency {
public:
    struct Record {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t cost;
        std::uint32_t flags = OverviewRecordWords::kForward;
    };
    explicit OverviewTableAdjacency(std::vector<Record> records) : records_(std::move(records)) {}
    void adjacent(std::uint32_t element, std::vector<TGraphEdgeRef>& out) override {
        out.clear();
        asked.push_back(element);
        for (const Record& r : records_) {
            if (RoutingGraph::makeElementId(0, r.from) != element) continue;
            TGraphEdgeRef ref;
            ref.map = 0;
            ref.record[OverviewRecordWords::kFirst] = r.from;
            ref.record[OverviewRecordWords::kSecond] = r.to;
            ref.record[OverviewRecordWords::kCost] = r.cost;
            ref.record[OverviewRecordWords::kFlags] = r.flags;
            out.push_back(ref);
        }
    }
    std::vector<std::uint32_t> asked;

private:
    std::vector<Record> records_;
};

TEST(OverviewSearch, SettlesCheapestFirstAndStopsWhenNothingCheaperCanReachTheDestination) {
    auto id = [](std::uint32_t n) { return RoutingGraph::makeElementId(0, n); };
    // 1 -> 2 -> 4 costs 2 + 2, 1 -> 3 -> 4 costs 1 + 5; 1 -> 5 may only be
    // used backward; 4 leads back to 2 at no cost (the parent is skipped)
    // and on to 6, far away.
    OverviewTableAdjacency adjacency({{1, 2, 2},
                                      {1, 3, 1},
                                      {2, 4, 2},
                                      {3, 4, 5},
                                      {1, 5, 1, OverviewRecordWords::kBackward},
                                      {4, 2, 0},
                                      {4, 6, 100},
                                      {6, 7, 1}});
    OverviewTableRecords records;
    OverviewElementTable table(records);
    OverviewSearch search(table);
    ASSERT_TRUE(search.ok());
    // The destination is reached from 4 at 10 and from 6 at 1.
    std::vector<TGraphEdgeRef> toDestination(2);
    for (std::size_t i = 0; i < 2; ++i) {
        toDestination[i].map = 0;
        toDestination[i].record[OverviewRecordWords::kFirst] = 9;
        toDestination[i].record[OverviewRecordWords::kSecond] = i == 0 ? 4 : 6;
        toDestination[i].record[OverviewRecordWords::kCost] = i == 0 ? 10 : 1;
    }
    TargetWatcher watcher(search, id(9), toDestination);
    const std::int32_t stopped = search.run(adjacency, watcher, id(1));
    ASSERT_TRUE(watcher.found());
    EXPECT_EQ(watcher.bestTotal(), 14u);
    EXPECT_EQ(watcher.bestIndex(), 0);
    EXPECT_GE(stopped, 14);
    // 5 was never reached; 6 (cost 104) was not expanded, 7 never made.
    EXPECT_EQ(search.reachedLabel(0, id(5)), 0u);
    EXPECT_EQ(std::count(adjacency.asked.begin(), adjacency.asked.end(), id(6)), 0);
    EXPECT_EQ(search.reachedLabel(0, id(7)), 0u);
    EXPECT_TRUE(search.side(0).isEmpty());
    const std::uint32_t four = search.reachedLabel(0, id(4));
    ASSERT_NE(four, 0u);
    EXPECT_EQ(search.side(0).record(four)[OverviewSearch::kCost], 4u);
    EXPECT_EQ(search.side(0).record(four)[OverviewSearch::kParentElement], id(2));

    std::vector<std::uint32_t> targets;
    for (const OverviewPathStep& step : overviewPath(search, watcher)) targets.push_back(step.target);
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{id(1), id(2), id(4), id(9)}));

    // Without any way to the destination the queue runs empty: -1.
    OverviewElementTable otherTable(records);
    OverviewSearch lost(otherTable);
    TargetWatcher nowhere(lost, id(9), {toDestination[0]});
    OverviewTableAdjacency none({{1, 3, 1}});
    EXPECT_EQ(lost.run(none, nowhere, id(1)), -1);
    EXPECT_FALSE(nowhere.found());
    EXPECT_TRUE(overviewPath(lost, nowhere).empty());
}

}  // namespace
}  // namespace routing::multimap
