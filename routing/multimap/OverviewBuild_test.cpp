/*
 * Builds routes across several maps of small made-up regions and checks the finished route as well
 * as the stages that lead to it. A region turns map plans and junction lists into a fake atlas,
 * road graphs and a route state, and its requests go to the full build. Other checks run the
 * stages by hand: find the border nodes an end can reach, search over border nodes and junctions,
 * read the path back, and cut it into one leg per map. The search needs the candidate stage first,
 * because the ids of both ends are made from the seeds it fills in.
 */
#include "routing/multimap/OverviewBuild.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/system/Geo.h"
#include "routing/multimap/AtlasRouteState.h"
#include "routing/multimap/CompositeRoute.h"
#include "routing/multimap/CostAdjusters.h"
#include "routing/multimap/MapRoute.h"
#include "routing/multimap/RouteBuildSupport.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"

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
    return os::Point{static_cast<std::int32_t>(km * kOverviewKm), static_cast<std::int32_t>(northKm * kOverviewKm)};
}

// One map of a region: nodes at points, roads between them (both ways
// unless oneWay), cost = metres.
struct OverviewMapPlan {
    // A node's index here is its number within the map. Roads, junction lists and
    // OverviewRegion::node all refer to it by that number, so inserting a node in the middle
    // shifts the meaning of all three.
    std::vector<os::Point> nodes;
    struct Road {
        std::uint32_t from;
        std::uint32_t to;
        // Serves as the road's length too when the region is built, so a road made dearer by a
        // factor also counts as longer there.
        std::uint32_t cost;
        // Left out of the braces in most plans, which makes the road usable both ways. When true,
        // travel goes from `from` to `to` only.
        bool oneWay = false;
    };
    std::vector<Road> roads;
};

// A line of nodes from a to b km every step km, its roads costing their
// metres (times factor).
OverviewMapPlan overviewLine(double a, double b, double step, std::uint32_t factor = 1) {
    // Node i lies at a + i * step, so overviewLine(0, 20, 5) gives nodes 0 to 4 at 0, 5, 10, 15
    // and 20 km and four roads of cost 5000. The junction lists in the tests count on this
    // numbering.
    OverviewMapPlan plan;
    // The small margin keeps the node at b when repeated adding of a fractional step lands just
    // above it. The step must be positive or the loop does not end.
    for (double x = a; x <= b + 1e-9; x += step) plan.nodes.push_back(overviewAt(x));
    // Written as i + 1 < size rather than i < size - 1, because the size is unsigned and would
    // wrap round for an empty plan.
    for (std::uint32_t i = 0; i + 1 < plan.nodes.size(); ++i)
        plan.roads.push_back({i, i + 1, static_cast<std::uint32_t>(step * 1000) * factor});
    return plan;
}

// Maps joined by junctions of (map, node) pairs; map n's road graph is the
// plan's roads.
class OverviewRegion {
public:
    // Each plan is described twice, once as a road graph and once as an atlas map, and the two
    // must agree on ends, costs and directions. A plan's place in the list becomes its map number,
    // and a junction's place in its list becomes its junction number.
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
            for (const OverviewMapPlan::Road& r : plan.roads) {
                FakeRoadEdge e;
                e.from = r.from;
                e.to = r.to;
                e.cost = r.cost;
                e.length = r.cost;
                // The plan says "one way" while the graph asks whether travel against the road is
                // allowed, hence the negation. The atlas edge below needs the same one, or the two
                // descriptions of the road would differ.
                e.against = !r.oneWay;
                d.edges.push_back(e);
            }
            // Has to come before the atlas edges are filled in, since they ask this graph for its
            // edge indexes.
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
                // Runs parallel to map.edges: entry i is the index that the road graph gives to
                // road i, which ties the two descriptions together.
                map.edgeIds.push_back(roads_.back()->edgeIndex(i));
            }
            description.maps.push_back(map);
        }
        // Runs after all maps are described, because it adds to their border nodes. Map and node
        // numbers are used as indexes without a check, so a junction may name only maps and nodes
        // that the plans contain.
        for (const auto& members : junctions) {
            FakeJunction junction;
            for (const auto& [map, node] : members) {
                junction.members.push_back(RoutingGraph::makeElementId(map, node));
                description.maps[static_cast<std::size_t>(map)].borderNodes.push_back(node);
                // Each member overwrites the point, so the last one decides it. Members of one
                // junction should therefore lie at the same place, as they do in these tests.
                junction.point = plans[static_cast<std::size_t>(map)].nodes[node];
            }
            description.junctions.push_back(junction);
        }
        atlas_ = std::make_unique<FakeAtlas>(description);
        // The atlas gets plain pointers, while roads_ keeps ownership of the graphs.
        for (std::uint32_t n = 0; n < roads_.size(); ++n) atlas_->setRoadGraph(n, roads_[n].get());
        state_ = std::make_unique<AtlasRouteState>(*atlas_);
    }

    AtlasRouteState& state() { return *state_; }
    FakeAtlas& atlas() { return *atlas_; }
    std::uint32_t node(std::int32_t map, std::uint32_t n) const { return RoutingGraph::makeElementId(map, n); }
    // k is the position in the junction list given to the constructor, counted from 0.
    static std::uint32_t junction(std::uint32_t k) { return RoutingGraph::junctionId(k); }

    // A request from a to b (their maps given), radius 1 km.
    std::unique_ptr<RouteBuildRequest> request(const os::Point& a, std::int32_t startMap, const os::Point& b,
                                               std::int32_t endMap, std::int32_t optimization = 0) {
        // The request holds a plain pointer to this region's state, so the region has to outlive
        // it.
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
    // Declared first so that it is destroyed last: the state refers to the atlas, and the atlas
    // points at these graphs. Members go in reverse order, so changing this order would leave
    // pointers to destroyed objects during teardown.
    std::vector<std::unique_ptr<FakeMapRoadGraph>> roads_;
    std::unique_ptr<FakeAtlas> atlas_;
    std::unique_ptr<AtlasRouteState> state_;
};

// Three maps in a row, 20 km each, joined at 20 km and 40 km; nodes every
// 5 km.
OverviewRegion overviewRow() {
    // Neighbouring maps each have their own node at the shared place. Node 4 of map 0 and node 0
    // of map 1 both lie at 20 km and are linked only by junction 0; junction 1 does the same at 40
    // km.
    return OverviewRegion({overviewLine(0, 20, 5), overviewLine(20, 40, 5), overviewLine(40, 60, 5)},
                          {{{0, 4}, {1, 0}}, {{1, 4}, {2, 0}}});
}

// Jam data for every map; check() answers as told.
class OverviewJamData final : public RoutingJamData {
public:
    explicit OverviewJamData(bool checked) : checked_(checked) {}
    // Reports no jam for any element, so this data changes no cost through its factor. The tests
    // that use it can look at which legs received jams without the route itself shifting.
    std::int32_t jamFactor(std::uint32_t, std::int32_t&, std::int32_t&) override { return kJamKindNone; }
    void stamp(std::uint32_t& out) override { out = 1; }
    bool thresholdLevel(std::uint32_t&) override { return false; }
    bool elementLevel(std::uint32_t, std::uint32_t&, std::uint32_t) override { return false; }
    bool levelOffset(std::uint32_t, std::int8_t&) override { return false; }
    std::int32_t query(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t queryForMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    bool check() override { return checked_; }

private:
    bool checked_;
};

class OverviewJams final : public RoutingJamsSource {
public:
    void open(bool) override {}
    // Makes a new object for each call and hands over ownership, passing on the value `checked`
    // has at that moment.
    std::unique_ptr<RoutingJamData> jamData(std::int32_t map) override {
        asked.push_back(map);
        return std::make_unique<OverviewJamData>(checked);
    }
    std::uint8_t levelByte() override { return 255; }

    bool checked = false;
    std::vector<std::int32_t> asked;
};

std::vector<std::int32_t> overviewRouteMaps(const CompositeRoute& route) {
    std::vector<std::int32_t> maps;
    for (const auto& part : route.parts()) {
        // A part of another kind gives -1, which is no map number here, so it shows up as a
        // mismatch in the compared list instead of a crash.
        const auto* mapRoute = dynamic_cast<const MapRoute*>(part.get());
        maps.push_back(mapRoute != nullptr ? mapRoute->mapNumber() : -1);
    }
    return maps;
}

// For route type 0 the estimate is metres / 28 * 16 in whole numbers, and for types 1 and 2 the
// metres themselves, with 1 as the least value. The division comes first: 57 m would give 2 * 16 =
// 32 under type 0, the same as 56 m, and 27 m gives 0, which is raised to 1.
TEST(OverviewBuild, AJunctionMembersCostEstimateFollowsTheRouteType) {
    struct Case {
        std::uint32_t metres;
        std::int32_t routeType;
        std::int32_t estimate;
    };
    for (const Case& c : {Case{2800, 0, 1600}, Case{2800, 1, 2800}, Case{0, 0, 1}, Case{0, 1, 1}, Case{27, 0, 1},
                          Case{56, 0, 32}, Case{57, 2, 57}}) {
        app::RouteOptions options;
        options.optimization = c.routeType;
        EXPECT_EQ(junctionCostEstimate(c.metres, options), c.estimate) << c.metres << " " << c.routeType;
    }

    // On the map: the start 2800 m before the border node of map 0 (the
    // distance rounded down, so a few metres either way of the fixed-point
    // position do not move the estimate off 1600 by more than a step).
    for (const std::int32_t routeType : {0, 1}) {
        OverviewRegion region = overviewRow();
        RouteContextSource contexts(region.state().routing(), app::RouteOptions());
        app::RouteOptions options;
        options.optimization = routeType;
        std::uint32_t seed = 0;
        // The call points this at a list of candidates. The test only reads through the pointer
        // and does not delete it.
        std::vector<JunctionCandidate>* candidates = nullptr;
        const app::RoutePlanPoint start(overviewAt(17.2));
        ASSERT_TRUE(RouteBuilder::findJunctionCandidates(region.state(), contexts, start, true, options, nullptr,
                                                         kOverviewKm, 0, seed, candidates));
        EXPECT_EQ(seed, RouteContext::kStartSet);
        ASSERT_NE(candidates, nullptr);
        // Map 0 of the row has one border node, node 4 at 20 km, so there is exactly one
        // candidate.
        ASSERT_EQ(candidates->size(), 1u);
        EXPECT_EQ((*candidates)[0].element, 4u);
        const auto d = static_cast<std::uint32_t>(os::geo::distance(start.position(), overviewAt(20)));
        EXPECT_NEAR(static_cast<double>(d), 2800.0, 30.0);
        // The expected value is worked out from the measured distance rather than fixed at 1600,
        // because one metre can matter: 2800 gives 100 * 16 = 1600, but 2799 gives 99 * 16 = 1584.
        EXPECT_EQ((*candidates)[0].cost, routeType == 0 ? static_cast<std::int32_t>(d / 28 * 16)
                                                          : static_cast<std::int32_t>(d));
    }
}

TEST(OverviewBuild, AStartThatReachesNoJunctionMemberGivesNoRoute) {
    // Map 0's road toward the border is one-way back toward the start.
    OverviewMapPlan first = overviewLine(0, 20, 5);
    first.roads.back().oneWay = true;
    // The last road joins node 3 at 15 km and node 4 at 20 km. After the swap it runs from 4 to 3
    // only, so from 6 km one can get as far as 15 km but not to the border node.
    std::swap(first.roads.back().from, first.roads.back().to);
    OverviewRegion region({first, overviewLine(20, 40, 5)}, {{{0, 4}, {1, 0}}});
    RouteContextSource contexts(region.state().routing(), app::RouteOptions());
    std::uint32_t seed = 0;
    std::vector<JunctionCandidate>* candidates = nullptr;
    EXPECT_FALSE(RouteBuilder::findJunctionCandidates(region.state(), contexts, app::RoutePlanPoint(overviewAt(6)),
                                                      true, app::RouteOptions(), nullptr, kOverviewKm, 0, seed,
                                                      candidates));
    // As a destination it still reaches the border: only the start fails.
    EXPECT_TRUE(RouteBuilder::findJunctionCandidates(region.state(), contexts, app::RoutePlanPoint(overviewAt(6)),
                                                     false, app::RouteOptions(), nullptr, kOverviewKm, 0, seed,
                                                     candidates));
    // The full build has to fail as well: without a reachable border node in map 0 there is no way
    // into map 1, although the destination at 30 km lies on a road.
    auto request = region.request(overviewAt(6), 0, overviewAt(30), 1);
    EXPECT_EQ(RouteBuilder::buildOverOverview(region.state(), *request, nullptr, nullptr), nullptr);
    // A point far from every road finds no element at all.
    EXPECT_FALSE(RouteBuilder::findJunctionCandidates(region.state(), contexts,
                                                      app::RoutePlanPoint(overviewAt(6, 30)), true,
                                                      app::RouteOptions(), nullptr, kOverviewKm, 0, seed, candidates));
}

TEST(OverviewBuild, ThreeMapsGiveThreeLegsJunctionPointToJunctionPointInTheMiddle) {
    OverviewRegion region = overviewRow();
    OverviewJams jams;
    auto request = region.request(overviewAt(10), 0, overviewAt(55), 2);
    std::unique_ptr<CompositeRoute> route = RouteBuilder::buildOverOverview(region.state(), *request, &jams, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(overviewRouteMaps(*route), (std::vector<std::int32_t>{0, 1, 2}));

    // The legs of the path the search found.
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
    // The graph is given only the junction table, which is enough for cutting the path. The params
    // are moved from and must not be used afterwards.
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    OverviewLegList legs;
    ASSERT_TRUE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph, path.front().target,
                                           path.back().target, path, legs));
    ASSERT_EQ(legs.count(), 3u);
    std::vector<OverviewLeg> list(legs.begin(), legs.end());
    EXPECT_EQ(list[0].map, 0);
    EXPECT_EQ(list[0].from.position(), overviewAt(10));
    EXPECT_EQ(list[0].to.position(), overviewAt(20));
    // The member is the border node through which the leg leaves its map. The last leg ends at the
    // destination instead of a junction, so its member is kNoElement.
    EXPECT_EQ(list[0].member, region.node(0, 4));
    EXPECT_EQ(list[1].map, 1);
    // The middle leg takes both of its ends from junction points, 20 km and 40 km, as neither end
    // of the request lies in map 1.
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
    EXPECT_FALSE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph, path.front().target,
                                            path.back().target, {}, none));
    // Comes after the other checks because it changes the atlas that they share. The same path
    // that gave three legs above now fails as a whole, since its middle leg needs map 1.
    region.atlas().setMissing(1, true);
    OverviewLegList missing;
    EXPECT_FALSE(RouteBuilder::overviewLegs(region.state(), request->from, request->to, graph, path.front().target,
                                            path.back().target, path, missing));
}

TEST(OverviewBuild, LegsBeyondTheFirst30KilometresAreBuiltWithoutJams) {
    // Legs of 10 km, 25 km and 10 km: the first two start within 30 km of
    // straight distance, the third after 35 km.
    OverviewRegion region({overviewLine(0, 20, 5), overviewLine(20, 45, 5), overviewLine(45, 60, 5)},
                          {{{0, 4}, {1, 0}}, {{1, 5}, {2, 0}}});
    OverviewJams jams;
    auto request = region.request(overviewAt(10), 0, overviewAt(55), 2);
    std::unique_ptr<CompositeRoute> route = RouteBuilder::buildOverOverview(region.state(), *request, &jams, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(overviewRouteMaps(*route), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_NE(region.atlas().map(0).lastRouteCall().jams, nullptr);
    // This leg ends 35 km from the start, past the limit, yet still gets jams: what counts is the
    // 10 km at which it begins.
    EXPECT_NE(region.atlas().map(1).lastRouteCall().jams, nullptr);
    EXPECT_EQ(region.atlas().map(2).lastRouteCall().jams, nullptr);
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
    // The border nodes lie 10 km east and 1 km north or south, about 10.05 km away in a straight
    // line. Both branches cost the same in the first and last map, so the choice rests on the
    // middle map alone.
    start.roads = {{0, 1, 10050}, {0, 2, 10050}};
    OverviewMapPlan end;
    end.nodes = {overviewAt(40, 1), overviewAt(40, -1), overviewAt(50)};
    end.roads = {{0, 2, 10050}, {1, 2, 10050}};
    OverviewRegion region({start, across(1, 3), across(-1, 1), end},
                          {{{0, 1}, {1, 0}}, {{0, 2}, {2, 0}}, {{1, 2}, {3, 0}}, {{2, 2}, {3, 1}}});
    auto request = region.request(overviewAt(10), 0, overviewAt(50), 3);
    std::unique_ptr<CompositeRoute> route = RouteBuilder::buildOverOverview(region.state(), *request, nullptr, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(overviewRouteMaps(*route), (std::vector<std::int32_t>{0, 2, 3}));

    // The search on its own: the stopping total is the exact costs in the
    // maps plus the four junction links the path takes.
    RouteContextSource contexts(region.state().routing(), app::RouteOptions());
    std::uint32_t startSeed = 0;
    std::uint32_t endSeed = 0;
    std::vector<JunctionCandidate>* starts = nullptr;
    std::vector<JunctionCandidate>* ends = nullptr;
    ASSERT_TRUE(RouteBuilder::findJunctionCandidates(region.state(), contexts, request->from, true, request->options,
                                                     nullptr, kOverviewKm, 0, startSeed, starts));
    ASSERT_TRUE(RouteBuilder::findJunctionCandidates(region.state(), contexts, request->to, false, request->options,
                                                     nullptr, kOverviewKm, 3, endSeed, ends));
    EXPECT_EQ(starts->size(), 2u);
    // exactCost takes a candidate it may change, so the loops bind by reference and work on the
    // lists themselves. The call on contexts picks the map: 0 for the start, 3 for the
    // destination.
    for (JunctionCandidate& c : *starts) EXPECT_EQ(contexts(0)->exactCost(true, c, nullptr), 10050);
    for (JunctionCandidate& c : *ends) EXPECT_EQ(contexts(3)->exactCost(false, c, nullptr), 10050);
    GlobalSearchGraphParams params;
    params.junctions = region.state().routing().junctionTable();
    // The graph keeps a pointer to contexts, and the search below is built on the graph's own
    // elements. The declaration order here makes each outlive whatever depends on it.
    params.overviewElements = &contexts;
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    OverviewSearch search(*graph.overviewElements());
    const std::uint32_t startId = RoutingGraph::makeElementId(0, startSeed);
    const std::uint32_t endId = RoutingGraph::makeElementId(3, endSeed);
    std::vector<TGraphEdgeRef> destination;
    // Collects the records next to the destination, one for each of map 3's two border nodes. They
    // are the targets that the watcher marks in the search.
    RouteBuilder::adjacentOverview(graph, contexts, endId, destination);
    ASSERT_EQ(destination.size(), 2u);
    OverviewGraphAdjacency adjacency(graph, contexts);
    std::vector<OverviewPathStep> path;
    {
        // The watcher marks the target entries when it is made and clears them when it goes, so it
        // lives in a block of its own. It must exist before the run, and the path has to be read
        // before the block ends because overviewPath needs it.
        TargetWatcher watcher(search, endId, destination);
        EXPECT_EQ(search.entryOf(region.node(3, 0))->marker, TargetWatcher::kMark);
        const std::int32_t stopped = search.run(adjacency, watcher, startId);
        ASSERT_TRUE(watcher.found());
        // 40104 in all. The four links, each costing 1, are node to junction and junction to node
        // at junction 1, then the same at junction 3. Through map 1 the sum would be 80104.
        EXPECT_EQ(watcher.bestTotal(), 10050u + 20000u + 10050u + 4u);
        EXPECT_GE(static_cast<std::uint32_t>(stopped), watcher.bestTotal());
        path = overviewPath(search, watcher);
    }
    // The watcher takes its marks back.
    EXPECT_EQ(search.entryOf(region.node(3, 0))->marker, 0u);
    std::vector<std::uint32_t> targets;
    for (const OverviewPathStep& step : path) targets.push_back(step.target);
    // Junction 1 joins maps 0 and 2, and junction 3 joins maps 2 and 3. The path enters the last
    // map at its node 1, the southern border node.
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{startId, region.node(0, 2), OverviewRegion::junction(1),
                                                   region.node(2, 0), region.node(2, 2), OverviewRegion::junction(3),
                                                   region.node(3, 1), endId}));
    // An excluded map has no records.
    graph.excludedMaps().set(2, true);
    std::vector<TGraphEdgeRef> records;
    RouteBuilder::adjacentOverview(graph, contexts, region.node(2, 0), records);
    EXPECT_TRUE(records.empty());
    RouteBuilder::adjacentOverview(graph, contexts, OverviewRegion::junction(1), records);
    // Junction 1 has members in maps 0 and 2. With map 2 excluded, just the one in map 0 remains.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].secondId(), region.node(0, 2));
}

TEST(OverviewBuild, AMapsJamDataThatAnswersItsCheckKeepsTheJamsFromItsCandidates) {
    // Jams that close every road: candidates costed with them are
    // unreachable, so the build finds no route; with a check answering
    // true the jams stay away from the candidates.
    class ClosingJams final : public RoutingJamsSource {
    public:
        explicit ClosingJams(bool checked) : checked_(checked) {}
        void open(bool) override {}
        std::unique_ptr<RoutingJamData> jamData(std::int32_t) override {
            // A local class cannot reach the members of the enclosing object, so the answer for
            // check() is handed in through the constructor.
            class Closed final : public RoutingJamData {
            public:
                explicit Closed(bool checked) : checked_(checked) {}
                std::int32_t jamFactor(std::uint32_t, std::int32_t&, std::int32_t&) override {
                    return kJamKindClosed;
                }
                void stamp(std::uint32_t& out) override { out = 1; }
                bool thresholdLevel(std::uint32_t&) override { return false; }
                bool elementLevel(std::uint32_t, std::uint32_t&, std::uint32_t) override { return false; }
                bool levelOffset(std::uint32_t, std::int8_t&) override { return false; }
                std::int32_t query(std::int32_t, std::int32_t) override { return 0; }
                std::int32_t queryForMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
                    return 0;
                }
                bool check() override { return checked_; }

            private:
                bool checked_;
            };
            return std::make_unique<Closed>(checked_);
        }
        std::uint8_t levelByte() override { return 255; }

    private:
        bool checked_;
    };
    OverviewRegion region = overviewRow();
    RouteContextSource contexts(region.state().routing(), app::RouteOptions());
    std::uint32_t seed = 0;
    std::vector<JunctionCandidate>* candidates = nullptr;
    ASSERT_TRUE(RouteBuilder::findJunctionCandidates(region.state(), contexts, app::RoutePlanPoint(overviewAt(10)),
                                                     true, app::RouteOptions(), nullptr, kOverviewKm, 0, seed,
                                                     candidates));
    ClosingJams closing(false);
    // A copy, because exactCost writes its result into the candidate. The entry in the list stays
    // as found and can be costed again without jams below.
    JunctionCandidate jammed = candidates->front();
    // With all roads closed the border node cannot be reached: the cost is -1 and the candidate
    // becomes invalid.
    EXPECT_EQ(contexts(0)->exactCost(true, jammed, &closing), -1);
    EXPECT_FALSE(jammed.valid);
    JunctionCandidate clear = candidates->front();
    // From 10 km to the border at 20 km are two roads of 5000 each.
    EXPECT_EQ(contexts(0)->exactCost(true, clear, nullptr), 10000);
    EXPECT_TRUE(clear.valid);

    // Closes roads just as the other source does and differs only in what check() answers, so the
    // different outcomes of the two builds below come from that answer.
    ClosingJams checked(true);
    auto request = region.request(overviewAt(10), 0, overviewAt(55), 2);
    EXPECT_EQ(RouteBuilder::buildOverOverview(region.state(), *request, &closing, nullptr), nullptr);
    EXPECT_NE(RouteBuilder::buildOverOverview(region.state(), *request, &checked, nullptr), nullptr);
}

}  // namespace
}  // namespace routing::multimap
