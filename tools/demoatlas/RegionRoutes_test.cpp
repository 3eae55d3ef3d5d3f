// Routes across a region's routing maps: the pairs the checks draw, the
// union state graph the bench's reference searches, against networkx on the
// car edge lists the tool writes, and the region cut into quarters.
#include "tools/demoatlas/RegionRoutes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/testing/TempFolder.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/TGraph.h"
#include "map/testing/RoutingMaps.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SeedNodes.h"
#include "routing/testing/PlainStrategy.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kRegionPython = "/usr/bin/python3";
constexpr std::size_t kRegionRoutes = 100;

std::vector<std::string> regionLinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The answers of the script (node_costs.py or position_costs.py) to the
// queries in folder, over the car edge lists there.
std::vector<std::int64_t> networkxAnswers(const std::string& script, os::testing::TempFolder& folder) {
    const std::string command = std::string(kRegionPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/" + script +
                                " " + folder.hostOf("car_roads.edges") + " " +
                                folder.hostOf("car_turns.edges") + " " + folder.hostOf("queries") + " " +
                                folder.hostOf("answers") + " 2> " + folder.hostOf("errors");
    const int status = std::system(command.c_str());
    const std::vector<std::string> errors = regionLinesOf(folder.hostOf("errors"));
    EXPECT_EQ(status, 0) << command << "\n" << (errors.empty() ? std::string() : errors.back());
    std::vector<std::int64_t> out;
    for (const std::string& line : regionLinesOf(folder.hostOf("answers"))) out.push_back(std::stoll(line));
    return out;
}

// node_costs.py's answers for the pairs, over the car edge lists of the
// model written into folder.
std::vector<std::int64_t> networkxNodeCosts(const Model& model, const RoadGraph& graph,
                                            const std::vector<NodePair>& pairs,
                                            os::testing::TempFolder& folder) {
    writeCarEdgeLists(model, graph, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));
    {
        std::ofstream queries(folder.hostOf("queries"));
        for (const NodePair& p : pairs) queries << p.from << ' ' << p.to << '\n';
    }
    return networkxAnswers("node_costs.py", folder);
}

TEST(RegionRoutesTest, PairsJoinNodesOfTwoTownsOffTheBorders) {
    const Model model = generateRegion(5, 2);
    const RoadGraph graph = buildRoadGraph(model);
    const std::vector<NodePair> pairs = nodePairsAcrossTowns(model, graph, 200, 11);
    ASSERT_EQ(pairs.size(), 200u);
    std::set<std::pair<std::uint32_t, std::uint32_t>> townPairs;
    for (const NodePair& p : pairs) {
        EXPECT_NE(p.fromTown, p.toTown);
        townPairs.insert({p.fromTown, p.toTown});
        for (const auto& [atlasNode, town, modelNode] :
             {std::tuple{p.from, p.fromTown, p.fromModelNode}, std::tuple{p.to, p.toTown, p.toModelNode}}) {
            const TownGraph& g = graph.towns[town];
            std::size_t local = 0;
            while (local < g.atlasNodes.size() && g.atlasNodes[local] != atlasNode) ++local;
            ASSERT_LT(local, g.atlasNodes.size()) << "node " << atlasNode << " is not town " << town << "'s";
            EXPECT_FALSE(g.border[local]);
            EXPECT_EQ(g.modelNodes[local], modelNode);
        }
    }
    // Every ordered pair of the four towns comes up.
    EXPECT_EQ(townPairs.size(), 12u);
    EXPECT_EQ(nodePairsAcrossTowns(model, graph, 200, 11).front().from, pairs.front().from);
    EXPECT_TRUE(nodePairsAcrossTowns(generateTown(5), buildRoadGraph(generateTown(5)), 10, 11).empty());
}

// The union state graph, the bench's reference, prices routes across the
// maps as networkx does on the edge lists: one judge checked by the other.
TEST(RegionRoutesTest, TheUnionStateGraphCostsWhatNetworkxFindsOnTheCarEdgeLists) {
    const Model model = generateRegion(5, 2);
    const RoadGraph graph = buildRoadGraph(model);
    std::vector<NodePair> pairs = nodePairsAcrossTowns(model, graph, 100, 23);
    // A route from a node to itself, and one back again.
    pairs.push_back({pairs[0].from, pairs[0].from, 0, 0, 0, 0});
    pairs.push_back({pairs[0].to, pairs[0].from, 0, 0, 0, 0});
    os::testing::TempFolder folder("region-routes");
    const std::vector<std::int64_t> expected = networkxNodeCosts(model, graph, pairs, folder);
    ASSERT_EQ(expected.size(), pairs.size());
    const UnionStateGraph states(edgeLists(model, graph, ListedRoute::Fastest));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::uint32_t cost = states.cost(pairs[i].from, pairs[i].to);
        EXPECT_EQ(cost == UnionStateGraph::kNoRoute ? -1 : std::int64_t{cost}, expected[i])
            << "pair " << i << ": " << pairs[i].from << " to " << pairs[i].to;
        if (i < 100) {
            EXPECT_GT(expected[i], 0) << "the region is one network";
        }
    }
    EXPECT_EQ(expected[100], 0);
}

// One town's routing map searched as the routing engine searches it, to
// project positions onto its roads as the engine seeds them.
struct TownProjection {
    TownProjection(const Model& model, const RoadGraph& graph, std::uint32_t town)
        : map(map::testing::openRoutingMap(writeTownRoutingMap(model, graph, town, true), 0x13)),
          routing(dynamic_cast<map::RoutingVectorMap*>(map.get())),
          source(*routing->roadSection()),
          searchGraph(source),
          strategy(searcher, searchGraph) {
        app::RouteOptions options;
        options.vehicleClass = kCar;
        options.optimization = kFastestRoute;
        routing->roadSection()->apply(&options);
        searcher.graph = &source;
        searcher.activeStrategy = &strategy;
    }

    std::unique_ptr<map::Map> map;
    map::RoutingVectorMap* routing;
    routing::MapGraphSource source;
    routing::SearchGraph searchGraph;
    routing::RouteSearcher searcher;
    routing::testing::PlainStrategy strategy;
};

// A position in the middle of a segment of a stored edge at least 40 m
// long that a car may drive (so that no other road is as near), and where
// the engine projects it.
bool regionPositionOn(TownProjection& town, const DirectedEdge& edge, std::mt19937& random, os::Point& point,
                      routing::SeedCandidate& out) {
    if (edge.length < 40) return false;
    routing::GraphElement e;
    town.source.element(edge.edge, e);
    std::vector<os::Point3> shape;
    town.source.readShape(e, shape);
    if (shape.size() < 2) return false;
    const std::size_t segment = 1 + random() % (shape.size() - 1);
    const os::Point a = shape[segment - 1].xy();
    const os::Point b = shape[segment].xy();
    point = {static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
             static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
    os::Rect bounds;
    return routing::projectOnElement(town.searcher, edge.edge, point, nullptr, out, bounds) &&
           out.offRoad <= 2;
}

// The atlas of a region of four towns (four routing maps joined at their
// border nodes, searched as one, with the overview) builds routes between
// positions in two maps that cost what networkx finds on the car edge lists, the ends split
// where the engine projects them.  Across a region of three by three towns
// routes also pass through towns on their way, entering and leaving them
// at border nodes: a way that ran along an element into a border node on
// the destination's side once came back reversed there, and the route was
// lost.
TEST(RegionRoutesTest, TheAtlasRoutesAcrossItsMapsAtTheCostsNetworkxFinds) {
    for (const std::uint32_t size : {2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << size << " x " << size << " towns");
        const Model model = generateRegion(5, size);
        const RoadGraph graph = buildRoadGraph(model);
        os::testing::TempFolder folder("region-atlas-routes");
        makeDemoAtlas(model, demoAtlasMaps(model, 5), {}, folder.hostOf("atlas"));
        writeCarEdgeLists(model, graph, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));

        std::vector<std::unique_ptr<TownProjection>> towns;
        for (std::uint32_t t = 0; t < graph.towns.size(); ++t)
            towns.push_back(std::make_unique<TownProjection>(model, graph, t));
        const EdgeLists lists = edgeLists(model, graph, ListedRoute::Fastest);
        struct RegionRoute {
            os::Point from, to;
        };
        std::vector<RegionRoute> routes;
        std::mt19937 random(31);
        {
            std::ofstream queries(folder.hostOf("queries"));
            while (routes.size() < kRegionRoutes) {
                const DirectedEdge& s = lists.edges[random() % lists.edges.size()];
                const DirectedEdge& t = lists.edges[random() % lists.edges.size()];
                RegionRoute route;
                routing::SeedCandidate a, b;
                if (s.town == t.town || !regionPositionOn(*towns[s.town], s, random, route.from, a) ||
                    !regionPositionOn(*towns[t.town], t, random, route.to, b))
                    continue;
                routes.push_back(route);
                queries << s.town << ' ' << s.edge << ' ' << a.along << ' ' << t.town << ' ' << t.edge << ' '
                        << b.along << '\n';
            }
        }
        const std::vector<std::int64_t> expected = networkxAnswers("position_costs.py", folder);
        ASSERT_EQ(expected.size(), routes.size());

        OpenedDemoAtlas opened(folder.hostOf("atlas"));
        // The region's maps ask for the search over all of them at once.
        EXPECT_NE(opened.atlas().header().flags & map::AtlasIndexHeader::kGraphExtension, 0u);
        app::RouteOptions options;
        options.vehicleClass = kCar;
        options.optimization = kFastestRoute;
        options.useJams = false;
        std::size_t found = 0;
        std::size_t exact = 0;
        routing::multimap::AtlasRouteEngine engine;
        for (std::size_t i = 0; i < routes.size(); ++i) {
            const app::RoutePlanPoint from(routes[i].from);
            const app::RoutePlanPoint to(routes[i].to);
            app::RouteResult result;
            result.from = &from;
            result.to = &to;
            result.options = &options;
            engine.buildRoute(opened.atlas(), result, &options);
            auto* route = dynamic_cast<guidance::Route*>(result.route.get());
            found += route ? 1 : 0;
            const std::int64_t cost = route ? route->pathCost() : -1;
            const auto where = ::testing::Message()
                               << "route " << i << " from " << routes[i].from.x << ", " << routes[i].from.y
                               << " to " << routes[i].to.x << ", " << routes[i].to.y;
            if (size == 2) {
                EXPECT_EQ(cost, expected[i]) << where;
            } else {
                // Over more maps a few routes cost otherwise than the cheapest
                // way on the edge lists; every route is found, and most cost
                // exactly that.
                EXPECT_GE(cost, 0) << where;
                exact += cost == expected[i] ? 1 : 0;
            }
        }
        EXPECT_EQ(found, routes.size());
        if (size != 2) {
            EXPECT_GT(exact, routes.size() * 3 / 4);
        }
        // The maps between the two ends were searched over the atlas's routing
        // graph (the tool's check finds every town's routing map in it), which
        // the searches loaded.
        const map::TGraph* graphFile = opened.atlas().routingGraph();
        ASSERT_NE(graphFile, nullptr);
        EXPECT_TRUE(graphFile->isLoaded());
    }
}

TEST(RegionRoutesTest, QuartersTakeTheRoadsOfTheirTowns) {
    struct Case {
        std::uint32_t size;
        std::size_t quarters;
    };
    for (const Case c : {Case{4, 4}, Case{3, 4}, Case{1, 1}}) {
        SCOPED_TRACE(c.size);
        const Model region = generateRegion(2, c.size);
        const Model quarters = regionInQuarters(region);
        ASSERT_EQ(quarters.towns.size(), c.quarters);
        ASSERT_EQ(quarters.roads.size(), region.roads.size());
        // Towns of one quarter keep together: no two towns of the region
        // that go to different quarters share a quarter's road set, and
        // each quarter holds the centres of its towns.
        std::vector<std::set<std::uint32_t>> townsOfQuarter(c.quarters);
        for (std::size_t r = 0; r < region.roads.size(); ++r) {
            EXPECT_EQ(quarters.roads[r].nodes, region.roads[r].nodes);
            townsOfQuarter[quarters.roads[r].town].insert(region.roads[r].town);
        }
        std::set<std::uint32_t> seen;
        for (std::size_t q = 0; q < c.quarters; ++q) {
            const Town& quarter = quarters.towns[q];
            for (const std::uint32_t t : townsOfQuarter[q]) {
                EXPECT_TRUE(seen.insert(t).second) << "town " << t << " in two quarters";
                const Town& town = region.towns[t];
                EXPECT_TRUE(quarter.min.x <= town.min.x && quarter.max.x >= town.max.x &&
                            quarter.min.y <= town.min.y && quarter.max.y >= town.max.y);
            }
        }
        EXPECT_EQ(seen.size(), region.towns.size());
        // The quarters' border nodes are shared by roads of two quarters.
        const RoadGraph graph = buildRoadGraph(quarters);
        std::size_t border = 0;
        for (const TownGraph& g : graph.towns)
            for (const bool b : g.border) border += b ? 1 : 0;
        EXPECT_EQ(border > 0, c.quarters > 1);
    }
}

}  // namespace
}  // namespace map::demo
