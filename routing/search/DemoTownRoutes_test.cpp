// Routes between positions on the demo atlas's town, a car on the fastest
// route, searched over the town's routing map as the atlas tool writes it,
// against networkx on the car edge lists the tool writes beside the maps
// (its turn graph carries the turn costs and the forbidden turns as the
// search's state graph does, so the costs must agree exactly).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/testing/TempFolder.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/RoutingMaps.h"
#include "routing/search/MapGraphSource.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SeedNodes.h"
#include "routing/testing/PlainStrategy.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing {
namespace {

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kRoutes = 100;

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A position near the element: between two of its shape points, a few
// units off the road, projected back onto it.  False for an element the car
// may not use.
bool positionOn(RouteSearcher& searcher, MapGraphSource& source, std::uint32_t element, std::mt19937& random,
                SeedCandidate& out) {
    GraphElement e;
    source.element(element, e);
    std::vector<os::Point3> shape;
    source.readShape(e, shape);
    if (shape.size() < 2) return false;
    const std::size_t segment = 1 + random() % (shape.size() - 1);
    const os::Point a = shape[segment - 1].xy();
    const os::Point b = shape[segment].xy();
    const double t = (random() % 1001) / 1000.0;
    const os::Point position{a.x + static_cast<std::int32_t>(t * (b.x - a.x)) +
                                 static_cast<std::int32_t>(random() % 41) - 20,
                             a.y + static_cast<std::int32_t>(t * (b.y - a.y)) +
                                 static_cast<std::int32_t>(random() % 41) - 20};
    os::Rect bounds;
    return projectOnElement(searcher, element, position, nullptr, out, bounds);
}

TEST(DemoTownRoutesTest, RoutesBetweenPositionsCostWhatNetworkxFindsOnTheCarEdgeLists) {
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model);
    std::unique_ptr<map::Map> opened =
        map::testing::openRoutingMap(map::demo::writeTownRoutingMap(model, roads, 0, true), 0x13);
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
    ASSERT_NE(routing, nullptr);
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    routing->roadSection()->apply(&options);
    MapGraphSource source(*routing->roadSection());
    SearchGraph graph(source);
    RouteSearcher searcher;
    testing::PlainStrategy strategy(searcher, graph);
    searcher.graph = &source;
    searcher.activeStrategy = &strategy;

    os::testing::TempFolder folder("demo-town-routes");
    map::demo::writeCarEdgeLists(model, roads, folder.hostOf("car_roads.edges"),
                                 folder.hostOf("car_turns.edges"));

    // Random positions on the roads; every tenth route starts and ends on
    // one element, where the direct route along it competes.
    std::mt19937 random(61);
    const std::uint32_t elements = source.elementCount();
    std::vector<std::pair<SeedCandidate, SeedCandidate>> routes;
    std::ofstream queries(folder.hostOf("queries"));
    while (routes.size() < kRoutes) {
        SeedCandidate s, t;
        const std::uint32_t a = random() % elements;
        const std::uint32_t b = routes.size() % 10 == 0 ? a : random() % elements;
        if (!positionOn(searcher, source, a, random, s) || !positionOn(searcher, source, b, random, t))
            continue;
        routes.push_back({s, t});
        queries << "0 " << a << ' ' << s.along << " 0 " << b << ' ' << t.along << '\n';
    }
    queries.close();
    const std::string command = std::string(kPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/position_costs.py " +
                                folder.hostOf("car_roads.edges") + " " + folder.hostOf("car_turns.edges") +
                                " " + folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                folder.hostOf("errors");
    const int status = std::system(command.c_str());
    const std::vector<std::string> errors = linesOf(folder.hostOf("errors"));
    ASSERT_EQ(status, 0) << command << "\n" << (errors.empty() ? std::string() : errors.back());
    const std::vector<std::string> answers = linesOf(folder.hostOf("answers"));
    ASSERT_EQ(answers.size(), routes.size());

    int reached = 0, direct = 0, turned = 0;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const auto& [s, t] = routes[i];
        PositionRoute route;
        const std::uint32_t weight = routeBetweenPositions(searcher, {s}, {t}, route);
        const std::int64_t expected = std::stoll(answers[i]);
        EXPECT_EQ(weight == kNoWeight ? -1 : std::int64_t{weight}, expected)
            << "route " << i << ": element " << s.element.index << " at " << s.along << " m to element "
            << t.element.index << " at " << t.along << " m";
        if (weight == kNoWeight) continue;
        ++reached;
        if (route.startNode.id == kNoWeight) {
            ++direct;
            continue;
        }
        std::vector<PathItem> path;
        pathBetweenPositions(searcher, route, path);
        if (!path.empty()) ++turned;
    }
    // The town is one network: nearly every route is found, some along one
    // element, most through the streets.
    EXPECT_GT(reached, 90);
    EXPECT_GT(direct, 0);
    EXPECT_GT(turned, 50);
}

}  // namespace
}  // namespace routing
