// The overview build, the route end candidates and the road exploration on
// the demo tool's region written as routing maps and joined into an atlas
// that carries the region's overview.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/OverviewBuild.h"
#include "routing/multimap/building/RoadExplorer.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/RouteEndCandidates.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RegionRoutes.h"

namespace routing::multimap {
namespace {

// The region's atlas with its routing state, for one test.
class OverviewWrittenRegion {
public:
    // A step that yields null ends the setup early and leaves state_ null, so a test asserts
    // ready() before it touches state(), which dereferences the pointer unchecked.
    OverviewWrittenRegion() : region_(testing::writeRegionMaps(7, 2, true)) {
        atlas_ = testing::makeRegionAtlas(*region_, root_, number_);
        if (atlas_ == nullptr) return;
        std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas_);
        // The state takes over the source but gets the atlas as a plain pointer, so atlas_ has to
        // stay alive for as long as state_ does.
        if (source != nullptr) state_ = std::make_unique<AtlasRouteState>(std::move(source), atlas_.get());
        options_.vehicleClass = map::demo::kCar;
        options_.optimization = map::demo::kFastestRoute;
    }

    bool ready() const { return state_ != nullptr; }
    AtlasRouteState& state() { return *state_; }
    const app::RouteOptions& options() const { return options_; }
    std::uint32_t towns() const { return static_cast<std::uint32_t>(region_->roads.towns.size()); }
    // Towns are counted by their index in the region, maps by their number in the atlas. The two
    // need not agree, so expectations about maps go through number_, which makeRegionAtlas fills.
    std::int32_t mapOf(std::uint32_t town) const { return static_cast<std::int32_t>(number_[town]); }
    // A node of the town that no other town uses, near its middle.
    os::Point innerPoint(std::uint32_t town) const {
        // Two numberings meet here: border is indexed by the town's own node index, while the
        // coordinates are found through modelNodes, which turns that index into one of the whole
        // model.
        const map::demo::TownGraph& graph = region_->roads.towns[town];
        const map::demo::Node& centre = region_->model.towns[town].centre;
        // When each node of the town is a border node, best stays 0 and the first node is
        // returned. The town needs at least one node.
        std::uint32_t best = 0;
        std::int64_t bestDistance = INT64_MAX;
        for (std::uint32_t n = 0; n < graph.modelNodes.size(); ++n) {
            if (graph.border[n]) continue;
            const map::demo::Node& p = region_->model.nodes[graph.modelNodes[n]];
            // Squared distances order the nodes as the distances would, without a root. They need
            // 64 bits: 53583 units, a kilometre, squared is 2871137889, beyond a signed 32-bit
            // value.
            const std::int64_t dx = p.x - centre.x;
            const std::int64_t dy = p.y - centre.y;
            if (dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = n;
            }
        }
        const map::demo::Node& p = region_->model.nodes[graph.modelNodes[best]];
        return os::Point{p.x, p.y};
    }

private:
    // The order of these members matters. They are built from top to bottom, so the first three
    // exist before the constructor writes the region's maps, and destroyed in reverse, so the
    // state goes before the atlas it points to.
    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    testing::EngineRoutingInstalled engine_;
    std::unique_ptr<testing::RegionMaps> region_;
    std::vector<std::uint32_t> number_;
    std::unique_ptr<map::Atlas> atlas_;
    std::unique_ptr<AtlasRouteState> state_;
    app::RouteOptions options_;
};

TEST(OverviewRegion, RoutesBetweenTownsAreBuiltThroughTheirJunctionsMapByMap) {
    OverviewWrittenRegion region;
    ASSERT_TRUE(region.ready());
    ASSERT_GE(region.towns(), 2u);
    // Town 0 is the start throughout. Beginning at 1 leaves out the route from a town to itself,
    // so each request has its ends in different maps.
    for (std::uint32_t to = 1; to < region.towns(); ++to) {
        SCOPED_TRACE(to);
        RouteBuildRequest request(&region.state(), false);
        request.options = region.options();
        request.from = app::RoutePlanPoint(region.innerPoint(0));
        request.to = app::RoutePlanPoint(region.innerPoint(to));
        request.startMap = region.mapOf(0);
        request.endMap = region.mapOf(to);
        // A kilometre in map units.
        request.radius = 53583;
        std::unique_ptr<MultiMapRoute> route =
            RouteBuilder::buildOverOverview(region.state(), request, nullptr, nullptr);
        ASSERT_NE(route, nullptr);
        std::vector<std::int32_t> maps;
        for (const auto& part : route->parts()) {
            // The pointer form of the cast gives null for a part of another kind, which the
            // assertion then reports.
            const auto* mapRoute = dynamic_cast<const MapRoute*>(part.get());
            ASSERT_NE(mapRoute, nullptr);
            maps.push_back(mapRoute->mapNumber());
        }
        // Besides requiring a change of map, this makes front() and back() below valid.
        ASSERT_GE(maps.size(), 2u);
        EXPECT_EQ(maps.front(), region.mapOf(0));
        EXPECT_EQ(maps.back(), region.mapOf(to));
        // Each leg changes the map: a junction lies between any two.
        for (std::size_t i = 1; i < maps.size(); ++i) EXPECT_NE(maps[i - 1], maps[i]);
        EXPECT_GT(route->length(), 0u);
        // The junctions it goes through are those of the search over all
        // maps at once: the same maps in the same order, the same length
        // (within a metre per leg).
        RouteHandle global;
        // The same request is answered a second time by the search over all maps, which serves as
        // the yardstick for the route built over the overview.
        RouteBuilder::buildGlobal(region.state(), global, request, nullptr, nullptr);
        auto* all = dynamic_cast<MultiMapRoute*>(global.route());
        ASSERT_NE(all, nullptr);
        std::vector<std::int32_t> globalMaps;
        for (const auto& part : all->parts())
            globalMaps.push_back(dynamic_cast<MapRoute&>(*part).mapNumber());
        EXPECT_EQ(maps, globalMaps);
        // The tolerance grows with the number of parts: a route of three parts may differ by 3.
        EXPECT_NEAR(route->length(), all->length(), static_cast<double>(maps.size()));
    }
}

// What the overview search finds for the request, as the build runs it:
// the exact costs of both ends' candidates, then the search from the
// start's set to the destination's.  The best total, and in links the
// junction links the path takes (each costs 1); none when nothing is
// found.
std::optional<std::uint32_t> overviewRegionSearch(AtlasRouteState& state, const RouteBuildRequest& request,
                                                  std::uint32_t& links) {
    // One source of contexts serves the candidates, the graph and the adjacency. The graph's
    // parameters keep its address, so it is declared before them and outlives them.
    RouteContextSource contexts(state, request.options);
    // Index 0 is the start's seed and 1 the destination's. Each is an id local to its end's map
    // and becomes an element id through makeElementId.
    std::uint32_t seeds[2] = {0, 0};
    for (const bool isStart : {true, false}) {
        std::vector<JunctionCandidate>* candidates = nullptr;
        const std::int32_t map = isStart ? request.startMap : request.endMap;
        // A failure at either end gives the same empty result as a search that finds no way, so a
        // caller can't tell the two apart.
        if (!RouteBuilder::findJunctionCandidates(state, contexts, isStart ? request.from : request.to,
                                                  isStart, request.options, nullptr,
                                                  static_cast<float>(request.radius), map,
                                                  seeds[isStart ? 0 : 1], candidates))
            return std::nullopt;
        // The candidates are taken by reference, so that exactCost works on the entries of the
        // list itself and not on copies.
        for (JunctionCandidate& c : *candidates) contexts(map)->exactCost(isStart, c, nullptr);
    }
    GlobalSearchGraphParams params;
    params.junctions = state.routing().junctionTable();
    params.overviewElements = &contexts;
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    OverviewSearch search(*graph.overviewElements());
    const std::uint32_t endId = app::RoutingGraph::makeElementId(request.endMap, seeds[1]);
    std::vector<TGraphEdgeRef> destination;
    // The edges at the destination's seed node are collected before the search runs, because the
    // watcher needs them from the beginning to notice when the destination is reached.
    RouteBuilder::adjacentOverview(graph, contexts, endId, destination);
    OverviewGraphAdjacency adjacency(graph, contexts);
    TargetWatcher watcher(search, endId, destination);
    search.run(adjacency, watcher, app::RoutingGraph::makeElementId(request.startMap, seeds[0]));
    if (!watcher.found()) return std::nullopt;
    // Set only once a way is found; on an empty result the caller's value stays as it was.
    links = 0;
    // A step onto a junction element counts twice, for the link into the junction and the link out
    // to the next map. A path through two junctions therefore has 4 links.
    for (const OverviewPathStep& step : overviewPath(search, watcher))
        if (app::RoutingGraph::mapOfElementId(step.target) == GlobalSearchGraph::kJunctionMap) links += 2;
    return watcher.bestTotal();
}

TEST(OverviewRegion, TheOverviewFindsTheCostOfTheCheapestWayOverTheUnionOfTheTownsRoads) {
    // Its tiles' crossings, their element keys and the maps' own cost
    // queries at both ends together cost what a car's cheapest way costs,
    // plus the junction links; and the build makes a route of it.
    testing::WrittenRegionAtlas written(true);
    // The fatal assertions here leave the test before a null pointer is dereferenced further down.
    ASSERT_NE(written.atlas, nullptr);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*written.atlas);
    ASSERT_NE(source, nullptr);
    AtlasRouteState state(std::move(source), written.atlas.get());
    ASSERT_TRUE(state.hasOverviewGraph());
    const testing::RegionMaps& region = *written.region;
    // The reference works on edge lists taken from the model and its roads, not on the written
    // maps, so an error in writing or reading the maps shows up as a difference in cost.
    const map::demo::UnionStateGraph reference(
        map::demo::edgeLists(region.model, region.roads, map::demo::ListedRoute::Fastest));
    const std::vector<map::demo::NodePair> pairs =
        map::demo::nodePairsAcrossTowns(region.model, region.roads, 6, 11);
    // With no pairs the loop below would check nothing.
    ASSERT_FALSE(pairs.empty());
    const app::RouteOptions options = testing::regionCarOptions();
    std::uint32_t found = 0;
    for (const map::demo::NodePair& pair : pairs) {
        SCOPED_TRACE(testing::regionPairText(region, pair));
        RouteBuildRequest request(&state, true);
        testing::prepareRegionPairRequest(state, region, pair, options, request);
        ASSERT_TRUE(request.bothLocated);
        std::uint32_t links = 0;
        const std::optional<std::uint32_t> total = overviewRegionSearch(state, request, links);
        const std::uint32_t expected = reference.cost(pair.from, pair.to);
        // Where the reference knows no way, the overview must not find one either, and there is no
        // route to build.
        if (expected == map::demo::UnionStateGraph::kNoRoute) {
            EXPECT_FALSE(total.has_value());
            continue;
        }
        ASSERT_TRUE(total.has_value());
        ++found;
        // The ends lie in different towns, so the path passes at least one junction, which makes
        // two links.
        EXPECT_GE(links, 2u);
        // The reference has no junction links, so they are added to its cost: a way of cost 1200
        // through two junctions must come to 1204.
        EXPECT_EQ(*total, expected + links);
        std::unique_ptr<MultiMapRoute> route =
            RouteBuilder::buildOverOverview(state, request, nullptr, nullptr);
        ASSERT_NE(route, nullptr);
        // Each junction splits the route once: 2 links give two parts, 4 links give three.
        EXPECT_EQ(route->parts().size(), links / 2 + 1);
    }
    // Guards against a run in which no pair has a way, which would skip each comparison of costs.
    EXPECT_GT(found, 0u);
}

TEST(OverviewRegion, EndCandidatesAndExplorationAnswerFromTheMapThatHoldsThePoint) {
    OverviewWrittenRegion region;
    ASSERT_TRUE(region.ready());
    for (std::uint32_t town = 0; town < region.towns(); ++town) {
        SCOPED_TRACE(town);
        const app::RoutePlanPoint point(region.innerPoint(town));
        EndCandidates result;
        ASSERT_EQ(routeEndCandidates(region.state().routing(), point, true, 0, &region.options(), result,
                                     53583),
                  1);
        // The element id carries its map's number, so it shows which map gave the answer.
        EXPECT_EQ(app::RoutingGraph::mapOfElementId(result.element), region.mapOf(town));

        // Notes what the exploration reports. A node reported twice raises count twice but adds
        // its map to the set once.
        class Counter final : public RoadExplorerVisitor {
        public:
            std::int32_t visit(const ExplorerNodeRecord& record) override {
                maps.insert(app::RoutingGraph::mapOfElementId(record.node));
                ++count;
                return 1;
            }
            bool inSet(std::uint32_t) override { return false; }
            std::uint32_t maximumLength() override { return 400; }
            std::set<std::int32_t> maps;
            std::uint32_t count = 0;
        } counter;
        std::unique_ptr<RoadExplorer> explorer =
            RoadExplorer::create(region.state(), point.position(), region.options(), counter, 0, kNoElement);
        ASSERT_NE(explorer, nullptr);
        EXPECT_EQ(explorer->startMap(), region.mapOf(town));
        // The work happens in step() itself. It is repeated until it returns 0, and the counter is
        // read only after that.
        while (explorer->step() != 0) {
        }
        EXPECT_GT(counter.count, 2u);
        // The town's own map must be among those visited; others may be there too, as roads can
        // lead across a junction.
        EXPECT_EQ(counter.maps.count(region.mapOf(town)), 1u);
    }
}

}  // namespace
}  // namespace routing::multimap
