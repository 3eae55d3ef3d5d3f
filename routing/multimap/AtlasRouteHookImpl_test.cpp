#include "routing/multimap/AtlasRouteHookImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "routing/multimap/AtlasRoutingSource.h"
#include "routing/multimap/MapRoute.h"
#include "routing/testing/RegionAtlas.h"
#include "routing/testing/ScriptedRoute.h"

namespace routing::multimap {
namespace {

// The maps of the demo tool's region as the program's atlas, which builds
// its routes through the installed hook; the hook and the routing sources
// installed before are put back after each test.
class AtlasRouteEngineHookTest : public ::testing::Test {
protected:
    AtlasRouteEngineHookTest() {
        installAtlasRoutingSources(&makeAtlasRoutingSource);
        installAtlasRouteHook();
    }
    ~AtlasRouteEngineHookTest() override {
        installAtlasRouteHook(false);
        map::setAtlasRouteHook(hookBefore_);
        installAtlasRoutingSources(sourcesBefore_);
    }

    const testing::WrittenRegionAtlas made_;
    const AtlasRoutingSourceFactory sourcesBefore_ = installedAtlasRoutingSources();
    map::AtlasRouteHook* const hookBefore_ = map::atlasRouteHook();
};

TEST_F(AtlasRouteEngineHookTest, TheServicesJamsReachTheMapThatBuildsTheRoute) {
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
    atlas->buildRoute(result, &options);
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
    atlas->buildRoute(plain, &options);
    ASSERT_NE(dynamic_cast<guidance::Route*>(plain.route.get()), nullptr);
    EXPECT_EQ(dynamic_cast<guidance::Route*>(plain.route.get())->pathCost(), route->pathCost());
}

// A start given only by its position is tied to the road there, in the
// middle of the town; a start that names a graph node leaves from that node
// wherever its position lies.
TEST_F(AtlasRouteEngineHookTest, TheRouteLeavesFromTheStartsPositionUnlessItNamesAGraphNode) {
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
        made_.atlas->buildRoute(result, &options);
        auto* route = dynamic_cast<guidance::Route*>(result.route.get());
        ASSERT_NE(route, nullptr);
        guidance::RouteIteratorHolder points = route->createPointIterator(0);
        ASSERT_TRUE(points.isValid());
        const os::Point3& first = points->currentConst().position;
        EXPECT_LT(os::geo::distance(os::Point{first.x, first.y}, c.leaves), 5.0f);
    }
}

// The routing map found at a point is the candidate whose coverage holds
// it: each town's own map for a node of that town, none once that map is no
// candidate, and none for a point no map covers.
TEST_F(AtlasRouteEngineHookTest, TheRoutingMapAtAPointIsTheCandidateWhoseCoverageHoldsIt) {
    const std::unique_ptr<testing::RegionMaps>& region = made_.region;
    ASSERT_NE(made_.atlas, nullptr);

    const std::uint32_t count = made_.atlas->mapCount();
    const std::vector<std::uint32_t> all(count, 1u);
    ASSERT_GE(region->roads.towns.size(), 2u);
    for (std::uint32_t t = 0; t < region->roads.towns.size(); ++t) {
        SCOPED_TRACE(t);
        ASSERT_LT(made_.number[t], count);
        const map::demo::TownGraph& town = region->roads.towns[t];
        const map::demo::Node& node = region->model.nodes[town.modelNodes[town.modelNodes.size() / 2]];
        const os::Point at{node.x, node.y};
        std::int32_t found = -1;
        ASSERT_TRUE(made_.atlas->findRoutingMapAt(all, at, found));
        EXPECT_EQ(found, static_cast<std::int32_t>(made_.number[t]));

        std::vector<std::uint32_t> others = all;
        others[made_.number[t]] = 0;
        found = -1;
        if (made_.atlas->findRoutingMapAt(others, at, found)) {
            EXPECT_NE(found, static_cast<std::int32_t>(made_.number[t]));
        }
    }
    std::int32_t found = -1;
    EXPECT_FALSE(made_.atlas->findRoutingMapAt(all, os::Point{-0x7FFFFFF0, -0x3FFFFFF0}, found));
    EXPECT_FALSE(
        made_.atlas->findRoutingMapAt(std::vector<std::uint32_t>(count, 0u), os::Point{0, 0}, found));
    EXPECT_EQ(found, -1);
}

}  // namespace
}  // namespace routing::multimap
