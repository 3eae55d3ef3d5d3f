// The build over all maps' search graphs on the demo tool's region written
// as routing maps and joined into an atlas: routes between road nodes of
// different towns cost what the car's cheapest way over the union of the
// towns' roads costs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/route/Route.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RegionRoutes.h"

namespace routing::multimap {
namespace {

// Compares each pair's route cost with a reference graph made from the same model and roads,
// without going through the routing maps.
TEST(GlobalBuildRegion, RoutesBetweenTownsCostTheCarsCheapestWayOverTheUnionOfTheirRoads) {
    map::testing::InstalledVectorMapClasses classes;
    os::testing::TempDeviceRoot root;
    testing::EngineRoutingInstalled engine;
    const std::unique_ptr<testing::RegionMaps> region = testing::writeRegionMaps(7, 2);
    std::vector<std::uint32_t> numbers;
    const std::unique_ptr<map::Atlas> atlas = testing::makeRegionAtlas(*region, root, numbers);
    ASSERT_NE(atlas, nullptr);
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas);
    ASSERT_NE(source, nullptr);
    // The state takes over the source but gets the atlas as a raw pointer, so atlas must outlive
    // it. One state serves every pair, so what it keeps from one build is there for the next.
    AtlasRouteState state(std::move(source), atlas.get());

    const map::demo::UnionStateGraph reference(
        map::demo::edgeLists(region->model, region->roads, map::demo::ListedRoute::Fastest));
    const std::vector<map::demo::NodePair> pairs =
        map::demo::nodePairsAcrossTowns(region->model, region->roads, 24, 5);
    // With no pairs the loop would pass without comparing anything.
    ASSERT_FALSE(pairs.empty());
    const app::RouteOptions options = testing::regionCarOptions();
    std::uint32_t found = 0;
    for (const map::demo::NodePair& pair : pairs) {
        SCOPED_TRACE(testing::regionPairText(*region, pair));
        RouteBuildRequest request(&state, true);
        testing::prepareRegionPairRequest(state, *region, pair, options, request);
        // An end that was not located could leave the result empty for a reason other than a
        // missing way.
        ASSERT_TRUE(request.bothLocated);
        RouteHandle result;
        // No jam source is passed, as the reference knows only the roads' own costs.
        RouteBuilder::buildGlobal(state, result, request, nullptr, nullptr);
        const std::uint32_t expected = reference.cost(pair.from, pair.to);
        if (expected == map::demo::UnionStateGraph::kNoRoute) {
            EXPECT_TRUE(result.isEmpty());
            continue;
        }
        // Stops the test here, since the route is dereferenced below.
        ASSERT_FALSE(result.isEmpty());
        ++found;
        // Exact equality is possible because pathCost adds up the legs, which leave out the units
        // the search counts for crossing a junction.
        EXPECT_EQ(static_cast<std::uint32_t>(result.route()->pathCost()), expected);
    }
    // Guards against a run in which every pair was without a route and no cost was compared.
    EXPECT_GT(found, 0u);
}

}  // namespace
}  // namespace routing::multimap
