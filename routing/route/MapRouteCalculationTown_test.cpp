// A route across the demo town through the route calculation service, with
// the town's routing map as its atlas and the routing engine's hook
// installed: the engine route between two addresses costs what networkx
// finds on the atlas tool's car edge lists.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/route/RouteManager.h"
#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempFolder.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/route/CompositeRoute.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/sections/RoadSpatialIndex.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/MapRouteHook.h"
#include "routing/route/RouteElementStore.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing {
namespace {

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kTownPython = "/usr/bin/python3";

// The town's routing map, opened anew for the worker as the atlas is.
class TownAtlasAccess final : public guidance::RoutingAtlasAccess {
public:
    explicit TownAtlasAccess(std::vector<std::uint8_t> bytes)
        : bytes_(std::move(bytes)), shown_(map::testing::openRoutingMap(bytes_, 0x13)) {}
    map::Map* applicationAtlas() override { return shown_.get(); }
    std::unique_ptr<map::Map> open(const map::MapFileLocation&, std::uint16_t) override {
        return map::testing::openRoutingMap(bytes_, 0x13);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<map::Map> shown_;
};

class WaitingClient final : public guidance::RouteCalcClient {
public:
    void onJobDone(std::unique_ptr<guidance::RouteRequest> request) override {
        std::lock_guard<std::mutex> hold(mutex_);
        done_ = std::move(request);
        arrived_.notify_all();
    }
    std::unique_ptr<guidance::RouteRequest> wait() {
        std::unique_lock<std::mutex> hold(mutex_);
        arrived_.wait_for(hold, std::chrono::minutes(2), [this] { return done_ != nullptr; });
        return std::move(done_);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::unique_ptr<guidance::RouteRequest> done_;
};

// The middle of an address building's outline.
struct Address {
    os::Point position;
    std::u16string street;
    std::u16string number;
};

std::vector<Address> addressesOf(const map::demo::Model& model) {
    std::vector<Address> out;
    for (const map::demo::Building& b : model.buildings) {
        if (!b.street || b.number.empty() || b.outline.empty()) continue;
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (const std::uint32_t n : b.outline) {
            x += model.nodes[n].x;
            y += model.nodes[n].y;
        }
        const auto count = static_cast<std::int64_t>(b.outline.size());
        out.push_back({os::Point{static_cast<std::int32_t>(x / count), static_cast<std::int32_t>(y / count)},
                       model.streets[*b.street].name.en, b.number});
    }
    return out;
}

std::string lastLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    return last;
}

class TownRouteTest : public ::testing::Test {
protected:
    // The routing maps find their roads through the engine's spatial
    // index, as at the program's start-up.
    TownRouteTest()
        : index_(map::RoadSpatialIndex::factory()),
          walker_(map::RoadRingWalker::factory()),
          grid_(map::StreetGridReader::factory()) {
        app::testing::freshSettings();
        installRoadSpatialIndex();
    }
    ~TownRouteTest() override {
        installMapRouteHook(false);
        map::RoadSpatialIndex::setFactory(index_);
        map::RoadRingWalker::setFactory(walker_);
        map::StreetGridReader::setFactory(grid_);
        app::testing::dropSettings();
    }
    os::testing::FakeApplication application;

private:
    decltype(map::RoadSpatialIndex::factory()) index_;
    decltype(map::RoadRingWalker::factory()) walker_;
    decltype(map::StreetGridReader::factory()) grid_;
};

TEST_F(TownRouteTest, TheServiceBuildsAnEngineRouteBetweenTwoAddressesAtNetworkxCost) {
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model);
    installMapRouteHook();
    auto service = std::make_unique<guidance::RouteCalcService>(
        std::make_unique<TownAtlasAccess>(map::demo::writeTownRoutingMap(model, roads, 0, true)), nullptr);
    WaitingClient client;
    guidance::RouteCalcQueue* queue = service->createQueue(client);

    // Two addresses far apart: the first one and the one farthest from it.
    const std::vector<Address> addresses = addressesOf(model);
    ASSERT_GE(addresses.size(), 2u);
    const Address& from = addresses.front();
    const Address* to = &addresses[1];
    for (const Address& a : addresses) {
        const auto d = [&](const Address& b) {
            return std::abs(std::int64_t{b.position.x} - from.position.x) +
                   std::abs(std::int64_t{b.position.y} - from.position.y);
        };
        if (d(a) > d(*to)) to = &a;
    }
    app::RouteOptions options;
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    std::unique_ptr<guidance::RouteRequest> request = guidance::PlanRequest::create(options, nullptr);
    request->addLeg(app::RoutePlanPoint(from.position), app::RoutePlanPoint(to->position), 0);
    service->submit(*queue, std::move(request));
    std::unique_ptr<guidance::RouteRequest> done = client.wait();
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(done->succeeded());
    guidance::CompositeRoute composite;
    ASSERT_TRUE(done->apply(composite));
    ASSERT_EQ(composite.legs().size(), 1u);
    auto* route = dynamic_cast<EngineRoute*>(composite.legs().front().get());
    ASSERT_NE(route, nullptr);
    const RouteEnds& ends = route->store().ends();

    // The judge: networkx between the same two positions on their edges.
    os::testing::TempFolder folder("town-route");
    map::demo::writeCarEdgeLists(model, roads, folder.hostOf("car_roads.edges"), folder.hostOf("car_turns.edges"));
    {
        std::ofstream queries(folder.hostOf("queries"));
        queries << "0 " << ends.start.element.index << ' ' << ends.start.along << " 0 "
                << ends.target.element.index << ' ' << ends.target.along << '\n';
    }
    const std::string command = std::string(kTownPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/position_costs.py " +
                                folder.hostOf("car_roads.edges") + " " + folder.hostOf("car_turns.edges") + " " +
                                folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                folder.hostOf("errors");
    ASSERT_EQ(std::system(command.c_str()), 0) << lastLineOf(folder.hostOf("errors"));
    const std::string answer = lastLineOf(folder.hostOf("answers"));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(std::int64_t{route->pathCost()}, std::stoll(answer));
    EXPECT_GT(route->length(), 500);
    service.reset();
}

}  // namespace
}  // namespace routing
