// The jams of the talk peer on the demo town, through the pieces the program
// builds: the navigator's talk connection, the jams client the traffic
// services make over it, its stores, the combined source and the jam source
// a route request reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/events/ApplicationEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/RoutingGraph.h"
#include "app/modules/StatusText.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"
#include "base/threads/Progress.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/Map.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "net/testing/MemoryConnection.h"
#include "program/glue/TalkConnectionWiring.h"
#include "program/glue/TrafficWiring.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnAtlas.h"
#include "program/testing/TownRouteTest.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/route/EngineRoute.h"
#include "routing/testing/RegionAtlas.h"
#include "services/testing/JamsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/AtlasJamMaps.h"
#include "services/traffic/JamUpdateThread.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/TrafficJamsService.h"
#include "services/traffic/tmc/TmcReceiver.h"
#include "settings/Settings.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownTmc.h"
#include "tools/demoatlas/testing/TownEdgeLists.h"

namespace program {
namespace {

using map::demo::testing::dropDirectedEdge;
using map::demo::testing::elementsOf;
using map::demo::testing::kTownPython;
using map::demo::testing::lastLineOf;

// The program's subsystems, with the talk connection over one end of a
// memory connection whose other end the talk peer serves.
class TalkOverMemory final : public Subsystems {
public:
    explicit TalkOverMemory(net::testing::MemoryConnectionPair& pair) : pair_(pair) {}

    Member service(ServiceId id, Navigator& navigator) override { return program.service(id, navigator); }
    Member serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument) override {
        if (id != ServiceId::TalkConnectionClient) return program.serviceWith(id, navigator, argument);
        return std::make_unique<ProgramTalkConnection>(pair_.takeFirst(), nullptr);
    }
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override {
        return program.module(id, navigator);
    }
    void releasing(ServiceId id, Navigator& navigator) override { program.releasing(id, navigator); }
    void run(Step step) override { program.run(step); }
    void runWith(Step step, std::intptr_t argument) override { program.runWith(step, argument); }
    std::int32_t ask(Dialog dialog) override { return program.ask(dialog); }
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override {
        return program.mapWindow(navigator);
    }

    ProgramSubsystems program;

private:
    net::testing::MemoryConnectionPair& pair_;
};

// Delivers the navigator's messages and timers until the condition holds,
// within a generous bound.
bool pumpNavigatorUntil(Navigator& navigator, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        app::testing::pumpAll(navigator.host().pump());
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A route between two places, built over the current atlas as the
// calculation service builds it for a request that reads jams (none: null).
std::unique_ptr<app::RouteObject> buildOnAtlas(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                               const app::RouteOptions& options, app::JamSource* jams) {
    app::RouteResult result;
    result.from = &from;
    result.to = &to;
    result.options = &options;
    result.jams = jams;
    testing::buildOnCurrentAtlas(result, options);
    return std::move(result.route);
}

// The one map's route inside the atlas's route; null for none or more.
routing::EngineRoute* engineOf(app::RouteObject* route) {
    if (auto* engine = dynamic_cast<routing::EngineRoute*>(route)) return engine;
    if (auto* map = dynamic_cast<routing::multimap::MapRoute*>(route)) return engineOf(&map->inner());
    if (auto* multi = dynamic_cast<routing::multimap::MultiMapRoute*>(route))
        if (multi->parts().size() == 1) return engineOf(multi->parts().front().get());
    return nullptr;
}

class TrafficOnTown : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        services::traffic::JamUpdateThread::setFirstRun(false);
        services::traffic::SessionStore::resetFolderCounter();
        app::ContentFolders::createContentRoots();
        map::registerModelAndTextureMapClasses();
        town_ = map::demo::generateTown(1);
        graph_ = map::demo::buildRoadGraph(town_);
        const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(town_, 0);
        const std::vector<std::uint8_t> roads = map::demo::writeTownRoutingMap(town_, graph_, 0, true);
        map::testing::putFile(root_, "Town/" + map::demo::classicMapFileName(0, 1),
                              std::string(classic.begin(), classic.end()));
        map::testing::putFile(root_, "Town/" + map::demo::routingMapFileName(0, 1),
                              std::string(roads.begin(), roads.end()));
        const map::AtlasLocation location(u"\\Town", true);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(map::AtlasContent(location), progress), 0);
        std::unique_ptr<map::Atlas> atlas = routing::testing::openRegionAtlas(location.indexPath);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(onAtlas_.open(subsystems_, std::move(atlas), u"\\Town\\Index"));
        navigator_ = onAtlas_.navigator();
        navigator_->host().start();
    }
    void TearDown() override {
        if (navigator_ != nullptr) {
            navigator_->modules().destroy<app::ModuleSet>();
            traffic_.reset();
            navigator_->destroyTalkConnection();
        }
        onAtlas_.close();
        services::traffic::JamUpdateThread::setFirstRun(true);
        app::testing::freshSettings();
    }

    bool pumpUntil(const std::function<bool()>& condition) {
        return pumpNavigatorUntil(*navigator_, condition);
    }

    // The route from the town's first node to its last, built over the
    // current atlas for a request that reads jams (none: null).
    routing::EngineRoute* buildAcross(app::JamSource* jams) {
        const map::demo::TownGraph& town = graph_.towns[0];
        const auto pointOf = [&](std::size_t node) {
            const map::demo::Node& p = town_.nodes[town.modelNodes[node]];
            return app::RoutePlanPoint(os::Point{p.x, p.y});
        };
        const app::RoutePlanPoint from = pointOf(0);
        const app::RoutePlanPoint to = pointOf(town.modelNodes.size() - 1);
        built_.push_back(buildOnAtlas(from, to, options_, jams));
        return engineOf(built_.back().get());
    }

    // What networkx finds between the route's two ends on the demo tool's
    // car lists, without the directed element closed (none: -1).
    std::int64_t networkxCost(const routing::EngineRoute& route, std::int64_t closed) {
        os::testing::TempFolder folder("town-jams");
        const std::string roads = folder.hostOf("car_roads.edges");
        const std::string turns = folder.hostOf("car_turns.edges");
        map::demo::writeCarEdgeLists(town_, graph_, roads, turns);
        if (closed >= 0) {
            dropDirectedEdge(roads, turns, static_cast<std::uint32_t>(closed) >> 1, (closed & 1) != 0);
            if (::testing::Test::HasFatalFailure()) return -2;
        }
        const routing::RouteEnds& ends = route.store().ends();
        {
            std::ofstream queries(folder.hostOf("queries"));
            queries << "0 " << ends.start.element.index << ' ' << ends.start.along << " 0 "
                    << ends.target.element.index << ' ' << ends.target.along << '\n';
        }
        const std::string command = std::string(kTownPython) + " " + ORVALIS_DEMOATLAS_SOURCE +
                                    "/position_costs.py " + roads + " " + turns + " " +
                                    folder.hostOf("queries") + " " + folder.hostOf("answers") + " 2> " +
                                    folder.hostOf("errors");
        EXPECT_EQ(std::system(command.c_str()), 0) << lastLineOf(folder.hostOf("errors"));
        const std::string answer = lastLineOf(folder.hostOf("answers"));
        return answer.empty() ? -2 : std::stoll(answer);
    }

    // The navigator's talk connection, traffic services and sources with
    // the jams client started over them; the client.
    services::traffic::TrafficJamsService* startJams() {
        navigator_->createTalkConnection();
        auto* talk = dynamic_cast<ProgramTalkConnection*>(navigator_->talkConnection());
        if (talk == nullptr) return nullptr;
        traffic_ = subsystems_.program.service(ServiceId::TrafficServices, *navigator_);
        auto* maps = navigator_->modules().find<app::CurrentMapModule>();
        if (maps == nullptr) return nullptr;
        sources_ = static_cast<app::ModuleSet*>(
            navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr)));
        auto* client = dynamic_cast<services::traffic::TrafficJamsService*>(
            sources_->get(app::TrafficKind::kOnlineJams));
        if (client == nullptr) return nullptr;
        app::ApplicationReadyEvent ready;
        navigator_->events().dispatch(ready);
        settings::Settings::instance().UseJams.set(true);
        client->start();
        talk->enable();
        return client;
    }

    app::RouteOptions options_;
    app::ModuleSet* sources_ = nullptr;
    // The routes built, kept for the test's length.
    std::vector<std::unique_ptr<app::RouteObject>> built_;
    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    routing::testing::EngineRoutingInstalled engine_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    map::demo::Model town_;
    map::demo::RoadGraph graph_;
    net::testing::MemoryConnectionPair pair_;
    services::testing::TalkPeer peer_{pair_.second()};
    services::testing::JamsPeer jams_{peer_};
    TalkOverMemory subsystems_{pair_};
    testing::NavigatorOnAtlas onAtlas_;
    Navigator* navigator_ = nullptr;
    std::unique_ptr<app::Service> traffic_;
};

// A closure the peer sends reaches the jam source of a route request over
// the town's routing map; the peer taking it away again frees the road.
TEST_F(TrafficOnTown, TheJamsOfThePeerReachTheRouteRequestsJamSource) {
    // The town's routing map and its layer in the client's list of maps.
    const std::vector<std::optional<services::traffic::JamMapDescription>> maps =
        services::traffic::jamMapList(map::Map::currentMap());
    std::int32_t mapNumber = -1;
    for (std::size_t n = 0; n < maps.size() && mapNumber < 0; ++n)
        if (maps[n].has_value()) mapNumber = static_cast<std::int32_t>(n);
    ASSERT_GE(mapNumber, 0) << "the town has a routing map for jams";
    constexpr std::uint32_t kElement = 12;

    services::testing::JamsPeerAnswer closed;
    closed.score = 3;
    closed.levels = {{0, kElement, 0}};
    jams_.setAnswer(closed);

    navigator_->createTalkConnection();
    auto* talk = dynamic_cast<ProgramTalkConnection*>(navigator_->talkConnection());
    ASSERT_NE(talk, nullptr);
    traffic_ = subsystems_.program.service(ServiceId::TrafficServices, *navigator_);
    auto* maps2 = navigator_->modules().find<app::CurrentMapModule>();
    ASSERT_NE(maps2, nullptr);
    auto* traffic = static_cast<app::ModuleSet*>(
        navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps2, nullptr)));
    auto* client =
        dynamic_cast<services::traffic::TrafficJamsService*>(traffic->get(app::TrafficKind::kOnlineJams));
    ASSERT_NE(client, nullptr);
    {
        app::ApplicationReadyEvent ready;
        navigator_->events().dispatch(ready);
    }
    settings::Settings::instance().UseJams.set(true);
    client->start();
    talk->enable();

    app::RouteOptions options = app::RouteOptions::fromSettings();
    options.useJams = true;
    const auto statusOf = [&]() -> std::int32_t {
        auto* routing = dynamic_cast<routing::multimap::MultiMapJamSource*>(traffic->jamSourceFor(options));
        if (routing == nullptr) return -1;
        std::unique_ptr<app::JamSource> source = routing->forMap(mapNumber, 1, 50.0f);
        std::int32_t a = 0, b = 0;
        return source != nullptr ? source->status(kElement, a, b) : app::TrafficSource::kNoInformation;
    };
    EXPECT_NE(statusOf(), 4) << "nothing closed before the peer's jams";
    ASSERT_TRUE(pumpUntil([&] { return statusOf() == 4; })) << "closed: " << statusOf();
    EXPECT_EQ(jams_.entryLists().size(), 1u) << "the client listed the town's maps";
    EXPECT_TRUE(pumpUntil([&] { return client->statusLevel() == app::TrafficSource::kUpToDate; }))
        << client->statusLevel();
    const std::size_t asked = jams_.requests().size();

    services::testing::JamsPeerAnswer cleared;
    cleared.levels = {{0, kElement, services::testing::JamsScenarioLevel::kRemove}};
    jams_.setAnswer(cleared);
    client->updateNow();
    ASSERT_TRUE(pumpUntil([&] { return jams_.requests().size() > asked; })) << "asked again";
    EXPECT_TRUE(pumpUntil([&] { return statusOf() == app::TrafficSource::kNoInformation; }))
        << "still " << statusOf();

    client->stop();
    talk->disable();
}

// The end to end on the demo town: the peer closes an element in the middle
// of the shortest route across the town; a route request with UseJams is
// then built round it, along the cheapest way networkx finds on the demo
// tool's car lists without that element, and once the peer takes the jam
// away the first route comes back.
TEST_F(TrafficOnTown, ThePeersClosureSendsTheRouteRoundItUntilItIsCleared) {
    // The jams are asked for the profile the route requests use.
    options_ = routing::testing::regionCarOptions();
    options_.useJams = true;
    settings::Settings& s = settings::Settings::instance();
    s.RoutingAvoidTollRoads.set(options_.avoidTollRoads);
    s.RoutingAvoidUnpavedRoads.set(options_.avoidUnpavedRoads);
    s.RoutingAvoidFerryConnections.set(options_.avoidFerries);
    s.RoutingAvoidHighways.set(options_.avoidHighways);
    services::testing::JamsPeerAnswer nothing;
    jams_.setAnswer(nothing);
    services::traffic::TrafficJamsService* client = startJams();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return client->statusLevel() == app::TrafficSource::kUpToDate; }))
        << client->statusLevel();
    ASSERT_TRUE(client->matchesRouteOptions(options_));
    ASSERT_NE(sources_->jamSourceFor(options_), nullptr);

    routing::EngineRoute* first = buildAcross(sources_->jamSourceFor(options_));
    ASSERT_NE(first, nullptr);
    const std::vector<std::uint32_t> way = elementsOf(*first);
    ASSERT_GE(way.size(), 5u);
    EXPECT_EQ(std::int64_t{first->pathCost()}, networkxCost(*first, -1));
    const std::uint32_t closed = way[way.size() / 2];

    const auto answerAndWait = [&](const services::testing::JamsPeerAnswer& answer) {
        const std::size_t asked = jams_.requests().size();
        const std::int32_t version = client->dataVersion();
        jams_.setAnswer(answer);
        client->updateNow();
        return pumpUntil([&] {
            return jams_.requests().size() > asked && client->dataVersion() != version &&
                   client->statusLevel() == app::TrafficSource::kUpToDate;
        });
    };
    services::testing::JamsPeerAnswer closure;
    closure.levels = {{0, closed, 0}};
    ASSERT_TRUE(answerAndWait(closure)) << "the closure arrives";
    routing::EngineRoute* detour = buildAcross(sources_->jamSourceFor(options_));
    ASSERT_NE(detour, nullptr);
    const std::vector<std::uint32_t> around = elementsOf(*detour);
    EXPECT_EQ(std::find(around.begin(), around.end(), closed), around.end());
    EXPECT_EQ(std::int64_t{detour->pathCost()}, networkxCost(*detour, closed));
    EXPECT_GT(detour->pathCost(), first->pathCost());

    services::testing::JamsPeerAnswer cleared;
    cleared.levels = {{0, closed, services::testing::JamsScenarioLevel::kRemove}};
    ASSERT_TRUE(answerAndWait(cleared)) << "the jam is taken away";
    routing::EngineRoute* again = buildAcross(sources_->jamSourceFor(options_));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(elementsOf(*again), way);
    EXPECT_EQ(again->pathCost(), first->pathCost());

    client->stop();
    if (auto* talk = dynamic_cast<ProgramTalkConnection*>(navigator_->talkConnection())) talk->disable();
}

// The demo town's own broadcast replayed as the TMC receiver: its ring road
// closure is filed, placed on the town's atlas and handed to the map as a
// read-only road event by the road events service.
class TmcOnTown : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        app::ContentFolders::createContentRoots();
        map::registerModelAndTextureMapClasses();
        town_ = map::demo::generateTown(1);
        map::demo::makeDemoAtlas(town_, map::demo::demoAtlasMaps(town_, 1), {}, root_.hostOf("Town"));
        // The broadcast the demo tool writes beside the atlas.
        root_.writeFile(std::string("Town/") + map::demo::kTownTmcReplayFile,
                        map::demo::townTmcReplay(
                            map::demo::townTmc(town_, map::demo::buildRoadGraph(town_))));
        const map::AtlasLocation location(u"\\Town", true);
        std::unique_ptr<map::Atlas> atlas = routing::testing::openRegionAtlas(location.indexPath);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(onAtlas_.open(subsystems_, std::move(atlas), location.indexPath.c_str()));
        navigator_ = onAtlas_.navigator();
        navigator_->host().start();
    }
    void TearDown() override {
        if (navigator_ != nullptr) {
            navigator_->modules().destroy<app::ModuleSet>();
            navigator_->modules().destroy<services::traffic::TmcReceiver>();
            traffic_.reset();
        }
        onAtlas_.close();
        app::testing::freshSettings();
    }
    bool pumpUntil(const std::function<bool()>& condition) {
        return pumpNavigatorUntil(*navigator_, condition);
    }

    // The program's traffic services, the town's broadcast replayed as the
    // TMC receiver and the sources over it, with the TMC source started and
    // the closure filed.  Call through ASSERT_NO_FATAL_FAILURE.
    void startTmc() {
        settings::Settings::instance().TMCDataPath.set(os::Path(u"\\Town\\town_tmc.rds"));
        traffic_ = subsystems_.service(ServiceId::TrafficServices, *navigator_);
        app::Module* receiver =
            navigator_->modules().enter(subsystems_.module(ModuleId::TmcReceiver, *navigator_));
        ASSERT_NE(receiver, nullptr);
        auto* maps = navigator_->modules().find<app::CurrentMapModule>();
        ASSERT_NE(maps, nullptr);
        sources_ = static_cast<app::ModuleSet*>(
            navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps, receiver)));
        tmc_ = sources_->get(app::TrafficKind::kTmc);
        ASSERT_NE(tmc_, nullptr);
        tmc_->start();
        ASSERT_TRUE(pumpUntil([&] { return navigator_->tmcSourceState() == app::TrafficSource::kUpToDate; }))
            << navigator_->tmcSourceState();
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    routing::testing::EngineRoutingInstalled engine_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    map::demo::Model town_;
    ProgramSubsystems subsystems_;
    app::ModuleSet* sources_ = nullptr;
    app::TrafficSource* tmc_ = nullptr;
    testing::NavigatorOnAtlas onAtlas_;
    Navigator* navigator_ = nullptr;
    std::unique_ptr<app::Service> traffic_;
};

TEST_F(TmcOnTown, TheReplayedClosureIsAReadOnlyEventOnTheRingRoad) {
    class Items final : public app::TrafficEventSink {
    public:
        void add(const os::Point& position, const app::StatusText& text) override {
            positions.push_back(position);
            readOnly.push_back(text.readOnly);
        }
        std::vector<os::Point> positions;
        std::vector<bool> readOnly;
    };
    ASSERT_NO_FATAL_FAILURE(startTmc());
    app::TrafficSource* tmc = tmc_;

    // The map asks the road events service, which adds the TMC messages.
    net::testing::MemoryConnectionPair pair;
    ProgramTalkConnection talk(pair.takeFirst(), nullptr);
    ProgramRoadEvents events(*navigator_, talk);
    const os::Rect everywhere(-2147483647, -2147483647, 2147483647, 2147483647);
    Items items;
    events.service().queryEvents(everywhere, items);
    ASSERT_FALSE(items.positions.empty()) << "the closure is placed on the town";
    for (const bool readOnly : items.readOnly) EXPECT_TRUE(readOnly);
    const map::demo::TownTmc codes = map::demo::townTmc(town_, map::demo::buildRoadGraph(town_));
    // The closure runs from the ring's first location to the next one in
    // direction 0: its item stands at one of the two.
    const map::demo::TownTmcLocation& first = codes.locations.front();
    ASSERT_EQ(first.code, map::demo::kRingFirstCode);
    std::vector<os::Point> ends;
    for (const map::demo::TownTmcLocation& l : codes.locations)
        if (l.code == first.code || l.code == first.next0) ends.push_back(os::Point{l.point0.x, l.point0.y});
    ASSERT_EQ(ends.size(), 2u);
    for (const os::Point& p : items.positions)
        EXPECT_NE(std::find(ends.begin(), ends.end(), p), ends.end()) << p.x << "," << p.y;
    tmc->stop();
}

// The replayed closure of the ring road (from its first location to the
// next one, in direction 0) weighs a route request with UseJams: the way
// between the two locations leaves the closed stretch and goes round, while
// the same request without jams drives along it.
TEST_F(TmcOnTown, TheReplayedClosureSendsARouteAlongTheRingRoundIt) {
    settings::Settings::instance().UseJams.set(true);
    ASSERT_NO_FATAL_FAILURE(startTmc());
    app::ModuleSet* sources = sources_;
    app::TrafficSource* tmc = tmc_;

    const map::demo::TownTmc codes = map::demo::townTmc(town_, map::demo::buildRoadGraph(town_));
    const map::demo::TownTmcLocation& first = codes.locations.front();
    ASSERT_EQ(first.code, map::demo::kRingFirstCode);
    const auto next =
        std::find_if(codes.locations.begin(), codes.locations.end(),
                     [&](const map::demo::TownTmcLocation& l) { return l.code == first.next0; });
    ASSERT_NE(next, codes.locations.end());
    std::vector<std::uint32_t> closed;
    for (const map::demo::TmcElementRef& ref : codes.refs)
        if (ref.town == 0 && ref.code == first.code && ref.direction == 0) closed.push_back(ref.element);
    ASSERT_FALSE(closed.empty());
    const auto crossesClosure = [&](routing::EngineRoute& route) {
        for (const std::uint32_t key : elementsOf(route))
            if (std::find(closed.begin(), closed.end(), key >> 1) != closed.end()) return true;
        return false;
    };

    app::RouteOptions options = routing::testing::regionCarOptions();
    options.useJams = true;
    app::JamSource* jams = sources->jamSourceFor(options);
    ASSERT_NE(jams, nullptr);
    const app::RoutePlanPoint from(os::Point{first.point0.x, first.point0.y});
    const app::RoutePlanPoint to(os::Point{next->point0.x, next->point0.y});
    std::unique_ptr<app::RouteObject> plain = buildOnAtlas(from, to, options, nullptr);
    std::unique_ptr<app::RouteObject> round = buildOnAtlas(from, to, options, jams);
    routing::EngineRoute* along = engineOf(plain.get());
    routing::EngineRoute* detour = engineOf(round.get());
    ASSERT_NE(along, nullptr);
    ASSERT_NE(detour, nullptr);
    EXPECT_TRUE(crossesClosure(*along)) << "the way along the ring";
    EXPECT_FALSE(crossesClosure(*detour)) << "the closed stretch is left out";
    EXPECT_GT(detour->pathCost(), along->pathCost());
    // The routes keep the map's location table: their jam times, asked
    // after the build, see the closure.
    auto* alongRoute = dynamic_cast<guidance::Route*>(plain.get());
    auto* detourRoute = dynamic_cast<guidance::Route*>(round.get());
    ASSERT_NE(alongRoute, nullptr);
    ASSERT_NE(detourRoute, nullptr);
    EXPECT_EQ(alongRoute->jamTime(jams), -1) << "the closure lies on it";
    EXPECT_GT(detourRoute->jamTime(jams), 0);
    tmc->stop();
}

// The user's jam on the demo town: an element in the middle of the shortest
// route across the town, set through the user-jam source by the routing
// element id the atlas route's points carry (as the route manager sets
// it), sends a route request with UseJams round it, along the cheapest way
// networkx finds without that element; taken away, the first route comes
// back.
TEST_F(TrafficOnTown, AUserJamSendsTheRouteRoundItUntilItIsTakenAway) {
    options_ = routing::testing::regionCarOptions();
    options_.useJams = true;
    settings::Settings::instance().UseJams.set(true);
    traffic_ = subsystems_.program.service(ServiceId::TrafficServices, *navigator_);
    auto* maps = navigator_->modules().find<app::CurrentMapModule>();
    ASSERT_NE(maps, nullptr);
    sources_ = static_cast<app::ModuleSet*>(
        navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr)));
    app::UserJamSource* user = sources_->userJams();
    ASSERT_NE(user, nullptr) << "the program's traffic services open the user jams' store";
    app::JamSource* jams = sources_->jamSourceFor(options_);
    ASSERT_NE(jams, nullptr);

    routing::EngineRoute* first = buildAcross(jams);
    ASSERT_NE(first, nullptr);
    const std::vector<std::uint32_t> way = elementsOf(*first);
    ASSERT_GE(way.size(), 5u);
    const std::uint32_t jammed = way[way.size() / 2];
    auto* across = dynamic_cast<guidance::Route*>(built_.back().get());
    ASSERT_NE(across, nullptr);
    std::int32_t id = -1;
    for (guidance::RouteIteratorHolder points = across->createPointIterator(0); points.isValid() && id == -1;
         points->next()) {
        const std::int32_t e = points->currentConst().elementId;
        if (e != -1 && app::ElementId(static_cast<std::uint32_t>(e)).localId() == jammed) id = e;
    }
    ASSERT_NE(id, -1) << "the route's points carry the element";

    user->setJamValue(id, 1);
    EXPECT_TRUE(user->applyPendingData());
    routing::EngineRoute* detour = buildAcross(jams);
    ASSERT_NE(detour, nullptr);
    const std::vector<std::uint32_t> around = elementsOf(*detour);
    EXPECT_EQ(std::find(around.begin(), around.end(), jammed), around.end());
    EXPECT_EQ(std::int64_t{detour->pathCost()}, networkxCost(*detour, jammed));
    EXPECT_GT(detour->pathCost(), first->pathCost());

    user->setJamValue(id, 0);
    user->applyPendingData();
    routing::EngineRoute* again = buildAcross(jams);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(elementsOf(*again), way);
    EXPECT_EQ(again->pathCost(), first->pathCost());
}

}  // namespace
}  // namespace program
