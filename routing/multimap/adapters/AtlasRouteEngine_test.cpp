#include "routing/multimap/adapters/AtlasRouteEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/system/Geo.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/testing/TestMap.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/testing/RegionAtlas.h"
#include "routing/testing/ScriptedRoute.h"

namespace routing::multimap {
namespace {

// The maps of the demo tool's region as the atlas a route calculation
// opens, routed by the engine over the atlas routing source; the atlas's
// own hook is not needed for it.  The routing sources installed before are
// put back after each test.
class AtlasRouteEngineTest : public ::testing::Test {
protected:
    AtlasRouteEngineTest() { installAtlasRoutingSources(&makeAtlasRoutingSource); }
    ~AtlasRouteEngineTest() override { installAtlasRoutingSources(sourcesBefore_); }

    AtlasRouteEngine engine;
    const testing::WrittenRegionAtlas made_;
    const AtlasRoutingSourceFactory sourcesBefore_ = installedAtlasRoutingSources();
};

TEST_F(AtlasRouteEngineTest, TheServicesJamsReachTheMapThatBuildsTheRoute) {
    const std::unique_ptr<testing::RegionMaps>& region = made_.region;
    const std::vector<std::uint32_t>& number = made_.number;
    const std::unique_ptr<map::Atlas>& atlas = made_.atlas;
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(number[0], 0xFFFFFFFFu);

    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    const map::demo::TownGraph& town = region->roads.towns[0];
    const auto pointOf = [&](std::uint32_t node) {
        const map::demo::Node& p = region->model.nodes[town.modelNodes[node]];
        return app::RoutePlanPoint(os::Point{p.x, p.y});
    };
    const app::RoutePlanPoint from = pointOf(0);
    const app::RoutePlanPoint to = pointOf(static_cast<std::uint32_t>(town.modelNodes.size() - 1));

    // The service's jams over the atlas's maps; they know nothing of any
    // road.
    testing::ScriptedAtlasJams jams;
    jams.mapsWithJams = {static_cast<std::int32_t>(number[0])};
    app::RouteResult result;
    result.from = &from;
    result.to = &to;
    result.options = &options;
    result.jams = &jams;
    engine.buildRoute(*atlas, result, &options);
    auto* route = dynamic_cast<MapRoute*>(result.route.get());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->mapNumber(), static_cast<std::int32_t>(number[0]));
    // The build asked the service for the jams of the map its route runs
    // in, for the weights of its search.
    bool askedForTheMap = false;
    for (const testing::ScriptedAtlasJams::Request& r : jams.requests)
        askedForTheMap |= r.map == route->mapNumber() && r.kind == MultiMapJamSource::kForWeights;
    EXPECT_TRUE(askedForTheMap);

    // Without jams the same route is built.
    app::RouteResult plain;
    plain.from = &from;
    plain.to = &to;
    plain.options = &options;
    engine.buildRoute(*atlas, plain, &options);
    ASSERT_NE(dynamic_cast<guidance::Route*>(plain.route.get()), nullptr);
    EXPECT_EQ(dynamic_cast<guidance::Route*>(plain.route.get())->pathCost(), route->pathCost());
}

// A start given only by its position is tied to the road there, in the
// middle of the town; a start that names a graph node leaves from that node
// wherever its position lies.
TEST_F(AtlasRouteEngineTest, TheRouteLeavesFromTheStartsPositionUnlessItNamesAGraphNode) {
    const std::unique_ptr<testing::RegionMaps>& region = made_.region;
    ASSERT_NE(made_.atlas, nullptr);

    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    const map::demo::TownGraph& town = region->roads.towns[0];
    const auto nodeAt = [&](std::uint32_t node) {
        const map::demo::Node& p = region->model.nodes[town.modelNodes[node]];
        return os::Point{p.x, p.y};
    };
    const auto last = static_cast<std::uint32_t>(town.modelNodes.size() - 1);
    const std::uint32_t middle = last / 2;
    ASSERT_GT(os::geo::distance(nodeAt(middle), nodeAt(0)), 200.0f);
    const app::RoutePlanPoint to(nodeAt(last));
    struct Case {
        const char* name;
        std::int32_t index;
        os::Point leaves;
    };
    const Case cases[] = {
        {"on no node", -1, nodeAt(middle)},
        {"on node 0", 0, nodeAt(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::RoutePlanPoint from(nodeAt(middle));
        from.index = c.index;
        app::RouteResult result;
        result.from = &from;
        result.to = &to;
        result.options = &options;
        engine.buildRoute(*made_.atlas, result, &options);
        auto* route = dynamic_cast<guidance::Route*>(result.route.get());
        ASSERT_NE(route, nullptr);
        guidance::RouteIteratorHolder points = route->createPointIterator(0);
        ASSERT_TRUE(points.isValid());
        const os::Point3& first = points->currentConst().position;
        EXPECT_LT(os::geo::distance(os::Point{first.x, first.y}, c.leaves), 5.0f);
    }
}

// A map that is no atlas builds its own routes and tells its own features:
// the engine hands the call to it unchanged.
class SelfRoutingMap final : public map::testing::TestMap {
public:
    SelfRoutingMap() : map::testing::TestMap(map::MapFileLocation{}) {}
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) override {
        optionsSeen = options;
        result.route = std::make_unique<testing::ScriptedRoute>();
        return result;
    }
    std::uint32_t getRoutingFeatures(const app::RouteOptions* options) override {
        optionsSeen = options;
        return 0x15;
    }
    const app::RouteOptions* optionsSeen = nullptr;
};

TEST_F(AtlasRouteEngineTest, AMapThatIsNoAtlasBuildsItsOwnRoute) {
    SelfRoutingMap map;
    const app::RoutePlanPoint from(os::Point{0, 0});
    const app::RoutePlanPoint to(os::Point{100, 100});
    const app::RouteOptions options;
    app::RouteResult result;
    result.from = &from;
    result.to = &to;
    engine.buildRoute(map, result, &options);
    EXPECT_NE(dynamic_cast<testing::ScriptedRoute*>(result.route.get()), nullptr);
    EXPECT_EQ(map.optionsSeen, &options);
    app::RouteOptions shortest;
    shortest.optimization = 1;
    EXPECT_EQ(engine.routingFeatures(map, &shortest), 0x15u);
    EXPECT_EQ(map.optionsSeen, &shortest);
}

}  // namespace
}  // namespace routing::multimap
