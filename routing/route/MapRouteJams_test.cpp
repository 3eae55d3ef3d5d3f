// Routes across the demo town under jams: a closed element of the shortest
// route sends the route round it, along the cheapest way networkx finds on
// the atlas tool's car edge lists without that element, and with the jam
// cleared the first route comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/TempFolder.h"
#include "guidance/route/RoutePoint.h"
#include "map/formats/Map.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/testing/RoutingMaps.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/MapRouteHook.h"
#include "routing/route/RouteElementStore.h"
#include "routing/testing/FakeRouteSection.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/testing/TownEdgeLists.h"

namespace routing {
namespace {

using map::demo::testing::dropDirectedEdge;
using map::demo::testing::elementsOf;
using map::demo::testing::kTownPython;
using map::demo::testing::lastLineOf;

class TownJamRouteTest : public ::testing::Test {
protected:
    TownJamRouteTest()
        : index_(map::RoadSpatialIndex::factory()),
          walker_(map::RoadRingWalker::factory()),
          grid_(map::StreetGridReader::factory()),
          model_(map::demo::generateTown(1)),
          roads_(map::demo::buildRoadGraph(model_)) {
        app::testing::freshSettings();
        installRoadSpatialIndex();
        installMapRouteHook();
        map_ = map::testing::openRoutingMap(map::demo::writeTownRoutingMap(model_, roads_, 0, true), 0x13);
        options_.vehicleClass = map::demo::kCar;
        options_.optimization = map::demo::kFastestRoute;
    }
    ~TownJamRouteTest() override {
        map_.reset();
        installMapRouteHook(false);
        map::RoadSpatialIndex::setFactory(index_);
        map::RoadRingWalker::setFactory(walker_);
        map::StreetGridReader::setFactory(grid_);
        app::testing::dropSettings();
    }

    // The route from the town's first node to its last as the map builds
    // it for a request with these jams (none: null).
    std::unique_ptr<EngineRoute> build(app::JamSource* jams) {
        const map::demo::TownGraph& town = roads_.towns[0];
        const auto pointOf = [&](std::size_t node) {
            const map::demo::Node& p = model_.nodes[town.modelNodes[node]];
            return app::RoutePlanPoint(os::Point{p.x, p.y});
        };
        const app::RoutePlanPoint from = pointOf(0);
        const app::RoutePlanPoint to = pointOf(town.modelNodes.size() - 1);
        app::RouteResult result;
        result.from = &from;
        result.to = &to;
        result.options = &options_;
        result.jams = jams;
        map_->buildRoute(result, &options_);
        auto* route = dynamic_cast<EngineRoute*>(result.route.get());
        if (route == nullptr) return nullptr;
        result.route.release();
        return std::unique_ptr<EngineRoute>(route);
    }

    // What networkx finds between the route's two ends, on the car lists
    // without the directed element closed (none: -1).
    std::int64_t networkxCost(const EngineRoute& route, std::int64_t closed) {
        os::testing::TempFolder folder("town-jams");
        const std::string roads = folder.hostOf("car_roads.edges");
        const std::string turns = folder.hostOf("car_turns.edges");
        map::demo::writeCarEdgeLists(model_, roads_, roads, turns);
        if (closed >= 0) {
            dropDirectedEdge(roads, turns, static_cast<std::uint32_t>(closed) >> 1, (closed & 1) != 0);
            if (::testing::Test::HasFatalFailure()) return -2;
        }
        const RouteEnds& ends = route.store().ends();
        {
            std::ofstream queries(folder.hostOf("queries"));
            queries << "0 " << ends.start.element.index << ' ' << ends.start.along << " 0 "
                    << ends.target.element.index << ' ' << ends.target.along << '\n';
        }
        const std::string command = std::string(kTownPython) + " " +
                                    ORVALIS_DEMOATLAS_SOURCE "/position_costs.py " + roads + " " + turns +
                                    " " + folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                    folder.hostOf("errors");
        EXPECT_EQ(std::system(command.c_str()), 0) << lastLineOf(folder.hostOf("errors"));
        const std::string answer = lastLineOf(folder.hostOf("answers"));
        return answer.empty() ? -2 : std::stoll(answer);
    }

    app::RouteOptions options_;

private:
    decltype(map::RoadSpatialIndex::factory()) index_;
    decltype(map::RoadRingWalker::factory()) walker_;
    decltype(map::StreetGridReader::factory()) grid_;
    const map::demo::Model model_;
    const map::demo::RoadGraph roads_;
    std::unique_ptr<map::Map> map_;
};

TEST_F(TownJamRouteTest, AClosedElementOfTheShortestRouteIsDrivenRoundAsNetworkxFinds) {
    testing::FakeJamSource jams;
    // Jams that know nothing of these roads leave the route as it is.
    const std::unique_ptr<EngineRoute> first = build(&jams);
    ASSERT_NE(first, nullptr);
    const std::vector<std::uint32_t> way = elementsOf(*first);
    ASSERT_GE(way.size(), 5u);
    EXPECT_EQ(way.front() >> 1, first->store().ends().start.element.index);
    EXPECT_EQ(std::int64_t{first->pathCost()}, networkxCost(*first, -1));
    const std::unique_ptr<EngineRoute> plain = build(nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(elementsOf(*plain), way);

    // Closed in the way the route runs, an element in its middle is left
    // out, and the detour is the cheapest there is without it.
    const std::uint32_t closed = way[way.size() / 2];
    jams.entries[closed] = {app::JamSource::kClosed, 1, 1};
    const std::unique_ptr<EngineRoute> detour = build(&jams);
    ASSERT_NE(detour, nullptr);
    const std::vector<std::uint32_t> around = elementsOf(*detour);
    EXPECT_EQ(std::find(around.begin(), around.end(), closed), around.end());
    EXPECT_EQ(std::int64_t{detour->pathCost()}, networkxCost(*detour, closed));
    EXPECT_GT(detour->pathCost(), first->pathCost());
    // The detour can be driven; the first route cannot.
    EXPECT_EQ(detour->jamTime(&jams), detour->jamTime(nullptr));
    EXPECT_EQ(first->jamTime(&jams), -1);

    // A jam that makes the element far dearer than the detour sends the
    // route the same way round; one that slows it a little does not.
    jams.entries[closed] = {1, 1000, 1};
    const std::unique_ptr<EngineRoute> jammed = build(&jams);
    ASSERT_NE(jammed, nullptr);
    EXPECT_EQ(elementsOf(*jammed), around);
    jams.entries[closed] = {2, 17, 16};
    const std::unique_ptr<EngineRoute> slowed = build(&jams);
    ASSERT_NE(slowed, nullptr);
    EXPECT_EQ(elementsOf(*slowed), way);

    // Closed against the way the route runs, it changes nothing; cleared,
    // the first route is back.
    jams.entries.erase(closed);
    jams.entries[closed ^ 1u] = {app::JamSource::kClosed, 1, 1};
    const std::unique_ptr<EngineRoute> against = build(&jams);
    ASSERT_NE(against, nullptr);
    EXPECT_EQ(elementsOf(*against), way);
    jams.entries.clear();
    const std::unique_ptr<EngineRoute> cleared = build(&jams);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(elementsOf(*cleared), way);
    EXPECT_EQ(cleared->pathCost(), first->pathCost());
}

}  // namespace
}  // namespace routing
