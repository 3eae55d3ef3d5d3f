// A route across the demo town through the route calculation service, with
// the town's routing map as its atlas and the routing engine's hook
// installed: the engine route between two addresses costs what networkx
// finds on the atlas tool's car edge lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/testing/FreshSettings.h"
#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempFolder.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "map/formats/Map.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadSpatialIndex.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/MapRouteHook.h"
#include "routing/route/RouteBuildJob.h"
#include "routing/route/RouteElementStore.h"
#include "routing/testing/RoutingMapAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace routing {
namespace {

// Debian's networkx is installed for Debian's interpreter.
constexpr const char* kTownPython = "/usr/bin/python3";

// Turns the service's callback into a blocking wait. The mutex guards done_, which the callback
// fills and the waiting test takes.
class WaitingClient final : public guidance::RouteCalcClient {
public:
    // The request is stored before the notification, both under the lock, so a woken waiter finds
    // it in place.
    void onJobDone(std::unique_ptr<guidance::RouteRequest> request) override {
        std::lock_guard<std::mutex> hold(mutex_);
        done_ = std::move(request);
        arrived_.notify_all();
    }
    // The predicate covers a request that arrived before the wait began as well as a wake-up
    // without one. After two minutes without a result this returns null, so a stuck service fails
    // the test instead of hanging it. Moving the request out leaves done_ empty for another wait.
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

// Keeps only buildings with a street, a number and an outline, in the model's order. The position
// is the mean of the outline's nodes: x values 10, 20, 20 and 10 give 60 / 4 = 15.
std::vector<Address> addressesOf(const map::demo::Model& model) {
    std::vector<Address> out;
    for (const map::demo::Building& b : model.buildings) {
        if (!b.street || b.number.empty() || b.outline.empty()) continue;
        // The sums are 64 bits wide because a few 32-bit map coordinates added together can
        // overflow 32 bits.
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (const std::uint32_t n : b.outline) {
            x += model.nodes[n].x;
            y += model.nodes[n].y;
        }
        // Never zero, since buildings with an empty outline were skipped above.
        const auto count = static_cast<std::int64_t>(b.outline.size());
        out.push_back({os::Point{static_cast<std::int32_t>(x / count), static_cast<std::int32_t>(y / count)},
                       model.streets[*b.street].name.en, b.number});
    }
    return out;
}

// Gives an empty string when the file cannot be opened or has no lines. The newline that ends the
// last line does not count as a further, empty line.
std::string lastLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    return last;
}

// The route's elements ahead, in order.
std::vector<std::int32_t> elementsOf(guidance::Route& route) {
    std::vector<std::int32_t> out;
    for (guidance::RouteIteratorHolder it = route.createElementIterator(0); it.isValid(); it->next())
        out.push_back(it->currentConst().elementId);
    return out;
}

// What the route tells, one line a maneuver.
std::vector<std::string> maneuversOf(EngineRoute& route) {
    std::vector<std::string> out;
    for (guidance::RouteIteratorHolder it = route.createTurnIterator(0); it.isValid(); it->next()) {
        const guidance::RoutePoint& p = it->currentConst();
        // Points without a maneuver are passed over, so the size of the result counts maneuvers
        // and not turn points.
        if (p.maneuver() == nullptr) continue;
        out.push_back("turn code " + std::to_string(p.maneuver()->turnCode()) + ", angle " +
                      std::to_string(p.turnAngle()) + ", " + std::to_string(p.distance) +
                      " m before the end, at " + std::to_string(p.position.x) + " " +
                      std::to_string(p.position.y));
    }
    return out;
}

// The town's roads in grey and the route's own drawing pieces over them in
// blue, plainly, north up; the start green, the target red.  (The bitmap
// keeps blue in the low byte.)  The path of the picture, "" when it was not written.
std::string drawForLooking(const map::demo::Model& model, EngineRoute& route, const os::Point& from,
                           const os::Point& to) {
    constexpr std::int32_t kWidth = 480;
    constexpr std::int32_t kHeight = 480;
    // Each bound starts at the opposite extreme, so the first node replaces all four.
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const map::demo::Node& n : model.nodes) {
        minX = std::min<std::int64_t>(minX, n.x);
        minY = std::min<std::int64_t>(minY, n.y);
        maxX = std::max<std::int64_t>(maxX, n.x);
        maxY = std::max<std::int64_t>(maxY, n.y);
    }
    // The longer side serves both axes, which keeps the town's proportions. The floor of 1 keeps
    // pixel from dividing by zero when all nodes share one spot.
    const std::int64_t span = std::max<std::int64_t>({maxX - minX, maxY - minY, 1});
    // The town in the middle of the picture.
    const std::int64_t left = minX - (span - (maxX - minX)) / 2;
    // The shorter side is centred: a town 1000 wide and 600 high has a span of 1000, and bottom
    // lies 200 below minY.
    const std::int64_t bottom = minY - (span - (maxY - minY)) / 2;
    // Leaves a margin of 8 pixels and turns y over, since map y grows upward and bitmap y
    // downward. From bottom to bottom + span, y runs from 472 to 8. Multiplying before dividing
    // keeps the fraction from being lost too early.
    const auto pixel = [&](std::int64_t x, std::int64_t y) {
        return graphics::Point{static_cast<std::int32_t>(8 + (x - left) * (kWidth - 16) / span),
                               static_cast<std::int32_t>(kHeight - 8 - (y - bottom) * (kHeight - 16) / span)};
    };
    graphics::Bitmap bitmap(kWidth, kHeight);
    bitmap.fillRect(graphics::Rect{0, 0, kWidth, kHeight}, 0xFFFFFFFFu);
    for (const map::demo::Road& road : model.roads) {
        // Starting at 1 pairs each node with the one before it, so a road of fewer than two nodes
        // draws nothing.
        for (std::size_t i = 1; i < road.nodes.size(); ++i) {
            const map::demo::Node& a = model.nodes[road.nodes[i - 1]];
            const map::demo::Node& b = model.nodes[road.nodes[i]];
            const graphics::Point p = pixel(a.x, a.y);
            const graphics::Point q = pixel(b.x, b.y);
            bitmap.drawLineWidth(p.x, p.y, q.x, q.y, 0xFFB0B0B0u, 1);
        }
    }
    // A view over the whole town.
    render::MapViewport view = render::testing::calibratedView();
    const render::testing::FixedUnits metric;
    // The view is needed only to ask the route for its drawing pieces. Where they land in the
    // picture is decided by pixel, as for the roads.
    view.setScale(render::testing::kScreen, metric, nullptr, 16.0f);
    view.setCenter(nullptr, os::Point{static_cast<std::int32_t>((minX + maxX) / 2),
                                      static_cast<std::int32_t>((minY + maxY) / 2)});
    // The pieces refer to records in this shared pool, so asking for them and reading their points
    // both happen between beginFrame and endFrame.
    render::PolylineRecordPool::instance().beginFrame();
    os::Vector<render::PolylineHandle> pieces;
    os::Point start;
    os::Point end;
    std::int32_t status = 0;
    route.remainingPart(view, start, end, pieces, status, nullptr);
    std::size_t drawn = 0;
    for (const render::PolylineHandle& piece : pieces) {
        const render::PolylineRecord& record = render::PolylineRecordPool::instance().record(piece.record);
        // Neighbouring points make one line, so a piece with a single point adds nothing to drawn.
        for (std::int32_t i = 1; i < record.count; ++i) {
            const os::Point3 a = piece.point(i - 1);
            const os::Point3 b = piece.point(i);
            const graphics::Point p = pixel(a.x, a.y);
            const graphics::Point q = pixel(b.x, b.y);
            bitmap.drawLineWidth(p.x, p.y, q.x, q.y, 0xFFE06010u, 3);
            ++drawn;
        }
    }
    render::PolylineRecordPool::instance().endFrame();
    // A route that gives no line to draw fails the test here, instead of leaving a picture of bare
    // roads.
    EXPECT_GT(drawn, 0u);
    // The marks are painted last, so that neither the roads nor the route cover them.
    for (const auto& [point, colour] : {std::pair{from, 0xFF20A020u}, std::pair{to, 0xFF2020D0u}}) {
        const graphics::Point p = pixel(point.x, point.y);
        bitmap.fillRect(graphics::Rect{p.x - 4, p.y - 4, p.x + 5, p.y + 5}, colour);
    }
    return graphics::testing::saveForLooking(bitmap, "town_route");
}

// ASCII for the text file; anything else becomes '?'.
std::string plain(const std::u16string& text) {
    std::string out;
    // Works by UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Puts the engine's road lookup in place for a test and restores the earlier factories afterwards.
// The factories are static state, so without the restoring other tests in the same process would
// run with the engine's index.
class TownRouteTest : public ::testing::Test {
protected:
    // The routing maps find their roads through the engine's spatial
    // index, as at the program's start-up.
    TownRouteTest()
        : index_(map::RoadSpatialIndex::factory()),
          walker_(map::RoadRingWalker::factory()),
          grid_(map::StreetGridReader::factory()) {
        app::testing::freshSettings();
        // The initialisers above have already saved the old factories. Saving them after this call
        // would keep the new ones instead.
        installRoadSpatialIndex();
    }
    ~TownRouteTest() override {
        // The hook is installed in the test body, but taken out here so that it also goes when an
        // assertion ends the test early.
        installMapRouteHook(false);
        map::RoadSpatialIndex::setFactory(index_);
        map::RoadRingWalker::setFactory(walker_);
        map::StreetGridReader::setFactory(grid_);
        app::testing::dropSettings();
    }
    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's body, so it is there while the settings are set up and dropped.
    os::testing::FakeApplication application;

private:
    // Holds what factory() returned before the install, to be handed back unchanged to setFactory.
    decltype(map::RoadSpatialIndex::factory()) index_;
    decltype(map::RoadRingWalker::factory()) walker_;
    decltype(map::StreetGridReader::factory()) grid_;
};

// One route is checked in several ways: its cost against networkx, its maneuvers and drawing, then
// its saved form read back by the map and rebuilt by a job. The later parts compare with the route
// the service built, so they depend on the first part having succeeded.
TEST_F(TownRouteTest, TheServiceBuildsAnEngineRouteBetweenTwoAddressesAtNetworkxCost) {
    const map::demo::Model model = map::demo::generateTown(1);
    const map::demo::RoadGraph roads = map::demo::buildRoadGraph(model);
    installMapRouteHook();
    auto owned =
        std::make_unique<testing::RoutingMapAtlas>(map::demo::writeTownRoutingMap(model, roads, 0, true));
    // Taken before the atlas moves into the service, which owns it from then on. The pointer is
    // good only until the service is reset at the end.
    testing::RoutingMapAtlas* access = owned.get();
    routing::multimap::AtlasRouteEngine engine;
    auto service = std::make_unique<guidance::RouteCalcService>(engine, std::move(owned), nullptr);
    WaitingClient client;
    guidance::RouteCalcQueue* queue = service->createQueue(client);

    // Two addresses far apart: the first one and the one farthest from it.
    const std::vector<Address> addresses = addressesOf(model);
    // Both front() and the element at index 1 are read next, so fewer than two addresses must stop
    // the test.
    ASSERT_GE(addresses.size(), 2u);
    const Address& from = addresses.front();
    const Address* to = &addresses[1];
    // Distance here is the sum of the x and y differences, which is enough to pick a far address.
    // Widening to 64 bits first keeps the subtraction from overflowing, and the strict comparison
    // keeps the earlier address on a tie.
    for (const Address& a : addresses) {
        const auto d = [&](const Address& b) {
            return std::abs(std::int64_t{b.position.x} - from.position.x) +
                   std::abs(std::int64_t{b.position.y} - from.position.y);
        };
        if (d(a) > d(*to)) to = &a;
    }
    app::RouteOptions options;
    // The vehicle has to match the car edge lists written below, or the two costs would not be
    // comparable.
    options.vehicleClass = map::demo::kCar;
    options.optimization = map::demo::kFastestRoute;
    std::unique_ptr<guidance::RouteRequest> request = guidance::PlanRequest::create(options, nullptr);
    request->addLeg(app::RoutePlanPoint(from.position), app::RoutePlanPoint(to->position), 0);
    service->submit(*queue, std::move(request));
    std::unique_ptr<guidance::RouteRequest> done = client.wait();
    // Null here means that the wait ran out. A request that came back without a route is caught by
    // the next check.
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(done->succeeded());
    guidance::CompositeRoute composite;
    ASSERT_TRUE(done->apply(composite));
    ASSERT_EQ(composite.legs().size(), 1u);
    // The leg may hold another kind of route, for which the cast gives null. Only an EngineRoute
    // has the store and path cost that the comparison needs.
    auto* route = dynamic_cast<EngineRoute*>(composite.legs().front().get());
    ASSERT_NE(route, nullptr);
    // The ends as the route itself resolved them, each an element and a place along it. Giving
    // networkx these, and not the addresses, leaves the search as the thing compared and not the
    // choice of the nearest road.
    const RouteEnds& ends = route->store().ends();

    // The judge: networkx between the same two positions on their edges.
    os::testing::TempFolder folder("town-route");
    map::demo::writeCarEdgeLists(model, roads, folder.hostOf("car_roads.edges"),
                                 folder.hostOf("car_turns.edges"));
    {
        // The inner block closes the stream, so the queries are fully written before the script
        // opens the file.
        std::ofstream queries(folder.hostOf("queries"));
        queries << "0 " << ends.start.element.index << ' ' << ends.start.along << " 0 "
                << ends.target.element.index << ' ' << ends.target.along << '\n';
    }
    // The script's error output goes to a file, so that the check below can show its last line
    // when the command fails.
    const std::string command =
        std::string(kTownPython) + " " + ORVALIS_DEMOATLAS_SOURCE "/position_costs.py " +
        folder.hostOf("car_roads.edges") + " " + folder.hostOf("car_turns.edges") + " " +
        folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " + folder.hostOf("errors");
    ASSERT_EQ(std::system(command.c_str()), 0) << lastLineOf(folder.hostOf("errors"));
    const std::string answer = lastLineOf(folder.hostOf("answers"));
    // stoll throws on an empty string, so a missing answer is reported here as a plain failure.
    ASSERT_FALSE(answer.empty());
    // The costs are whole numbers and must agree exactly, with no tolerance.
    EXPECT_EQ(std::int64_t{route->pathCost()}, std::stoll(answer));
    EXPECT_GT(route->length(), 500);

    // Across the town the route turns, and tells where.
    const std::vector<std::string> maneuvers = maneuversOf(*route);
    EXPECT_GE(maneuvers.size(), 2u);
    const std::string picture = drawForLooking(model, *route, from.position, to->position);
    ASSERT_FALSE(picture.empty());
    // The text goes beside the picture. If the path had no slash, npos + 1 would wrap to 0 and the
    // name would stand without a folder.
    std::ofstream told(picture.substr(0, picture.find_last_of('/') + 1) + "town_route_maneuvers.txt");
    told << "From " << plain(from.street) << ' ' << plain(from.number) << " to " << plain(to->street) << ' '
         << plain(to->number) << ": " << route->length() << " m, cost " << route->pathCost() << '\n';
    for (const std::string& line : maneuvers) told << line << '\n';

    // Saved, and read back through another instance of the map (as the
    // application's atlas reads a stored route): the same route.
    os::CBufferOutputStream saved(64);
    route->save(saved);
    map::Map* shown = access->applicationAtlas();
    // The stream is given the saved bytes by address, so saved is left unchanged while it and the
    // later streams read from it.
    os::CMemoryInputStream in(saved.bytes().data(), static_cast<std::uint32_t>(saved.bytes().size()));
    std::unique_ptr<app::RouteObject> read = shown->readRoutePart(in);
    auto* back = dynamic_cast<EngineRoute*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(elementsOf(*back), elementsOf(*route));
    // Two empty lists would also compare equal, so the check above proves something only together
    // with this one.
    EXPECT_FALSE(elementsOf(*back).empty());
    EXPECT_EQ(back->length(), route->length());
    EXPECT_EQ(back->pathCost(), route->pathCost());
    // The functor that route building over the atlas hands its jobs to
    // builds the same route.
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(shown);
    ASSERT_NE(routing, nullptr);
    const RouteSectionSource source(*routing);
    // The first stream has already been read, so the same bytes are opened again from their start.
    os::CMemoryInputStream again(saved.bytes().data(), static_cast<std::uint32_t>(saved.bytes().size()));
    // The ends and the path come from the saved bytes, so the job below builds the known path and
    // has no search to make.
    RouteStream stream = readRouteStream(again, *source.makeSection(options));
    RouteBuildJobFunctor functor(
        std::make_unique<RouteBuildJob>(source, options, stream.ends, stream.path, 0, nullptr, true));
    std::unique_ptr<EngineRoute> made = functor.invoke();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(elementsOf(*made), elementsOf(*route));
    EXPECT_EQ(made->pathCost(), route->pathCost());
    // A stream cut short is no route.
    os::CMemoryInputStream cut(saved.bytes().data(), static_cast<std::uint32_t>(saved.bytes().size() - 3));
    EXPECT_THROW(shown->readRoutePart(cut), RouteStreamException);
    // Locals are destroyed in reverse order, which would take the client before the service that
    // calls it back. Resetting here ends the service while the client and the engine still exist.
    service.reset();
}

}  // namespace
}  // namespace routing
