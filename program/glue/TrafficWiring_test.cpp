// The traffic pieces as the program builds them: the traffic services that
// the traffic sources are made through, the replay receiver that TMCDataPath
// names, the TMC source over it that route requests read, the road events
// service over the talk connection, and the map screen's traffic answers.
#include "program/glue/TrafficWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/RoutingGraph.h"
#include "app/modules/StatusText.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietTraffic.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "guidance/calc/RouteCalcService.h"
#include "map/atlas/AtlasRouteHook.h"
#include "net/requests/EndpointTable.h"
#include "net/testing/LoopbackServer.h"
#include "net/testing/MemoryConnection.h"
#include "program/glue/NavigatorMapServices.h"
#include "program/glue/TalkConnectionWiring.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/ServicesAccess.h"
#include "program/testing/TownRouteTest.h"
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"
#include "routing/multimap/routes/TrafficJamSource.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "services/testing/RoadEventsPeer.h"
#include "services/testing/TalkPeer.h"
#include "services/traffic/TrafficJamsService.h"
#include "services/traffic/tmc/RdsGroupReplay.h"
#include "settings/Settings.h"

namespace program {
namespace {

using services::traffic::RdsGroupReplay;

// A station's system information and one user message.
constexpr const char* kReplay =
    "# a station in the town\n"
    "D123 3410 0A93 CD46\n"
    "D123 3410 4065 3039   # the second variant\n"
    "D123 8408 4065 3039\n";

class TrafficWiringTest : public ::testing::Test {
protected:
    TrafficWiringTest() {
        app::testing::freshSettings();
        // Its timers run the replay.
        navigator.host().start();
        app::ContentFolders::createContentRoots();
        maps = static_cast<app::CurrentMapModule*>(
            navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
        root.writeFile("town.rds", kReplay);
        root.writeFile("bad.rds", "D123 3410 0A93 CD46\nD123 zz\n");
    }
    ~TrafficWiringTest() override {
        navigator.modules().destroy<app::ModuleSet>();
        navigator.modules().destroy<RdsGroupReplay>();
        navigator.modules().destroy<app::CurrentMapModule>();
        app::testing::freshSettings();
    }

    std::unique_ptr<app::Module> receiverFor(const char16_t* path) {
        settings::Settings::instance().TMCDataPath.set(os::Path(path));
        return subsystems.module(ModuleId::TmcReceiver, navigator);
    }

    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
    app::testing::EmptyMapOpener opener;
    app::CurrentMapModule* maps = nullptr;
};

// No tuner: a readable replay file is the TMC receiver; a file that is not
// one is refused with its error in the log, and without a file there is none.
TEST_F(TrafficWiringTest, TheReplayReceiverComesFromTmcDataPath) {
    const struct {
        const char16_t* path;
        std::size_t groups;  // 0: no receiver
    } cases[] = {
        {u"", 0},
        {u"\\absent.rds", 0},
        {u"\\bad.rds", 0},
        {u"\\town.rds", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(os::toUtf8String(os::String(c.path)));
        std::unique_ptr<app::Module> receiver = receiverFor(c.path);
        auto* replay = dynamic_cast<RdsGroupReplay*>(receiver.get());
        EXPECT_EQ(receiver != nullptr, c.groups != 0);
        if (replay != nullptr) {
            EXPECT_EQ(replay->groups().size(), c.groups);
        }
    }
    const std::string log = root.readFile("log.txt");
    EXPECT_NE(log.find("TMC: the RDS group file \\bad.rds is not used"), std::string::npos) << log;
    EXPECT_NE(log.find("line 2"), std::string::npos) << log;
    EXPECT_NE(log.find("TMC: replaying 3 RDS groups from \\town.rds"), std::string::npos) << log;
}

// The traffic services are installed while the member is held; through
// them the module set builds the TMC source over the receiver, route
// requests that use jams read it through the routing jam source, and the
// navigator reports its state.
TEST_F(TrafficWiringTest, TheServicesBuildTheTmcSourceThatRouteRequestsRead) {
    ASSERT_EQ(app::TrafficServices::installed(), nullptr);
    std::unique_ptr<app::Service> services = subsystems.service(ServiceId::TrafficServices, navigator);
    ASSERT_NE(services, nullptr);
    EXPECT_NE(app::TrafficServices::installed(), nullptr);

    app::Module* receiver = navigator.modules().enter(receiverFor(u"\\town.rds"));
    ASSERT_NE(receiver, nullptr);
    auto* traffic = static_cast<app::ModuleSet*>(
        navigator.modules().enter(std::make_unique<app::ModuleSet>(*maps, receiver)));
    app::TrafficSource* tmc = traffic->get(app::TrafficKind::kTmc);
    ASSERT_NE(dynamic_cast<services::traffic::TmcModule*>(tmc), nullptr);
    EXPECT_TRUE(traffic->hasFeedSource());
    // The jams client runs over the talk connection, which this navigator
    // has not built.
    EXPECT_EQ(traffic->get(app::TrafficKind::kOnlineJams), nullptr);

    // The state follows the source: not loaded, then waiting for messages.
    EXPECT_EQ(navigator.tmcSourceState(), app::TrafficSource::kNotLoaded);
    tmc->start();
    EXPECT_TRUE(static_cast<RdsGroupReplay*>(receiver)->isOn());
    EXPECT_EQ(navigator.tmcSourceState(), tmc->statusLevel());
    EXPECT_NE(navigator.tmcSourceState(), app::TrafficSource::kNotLoaded);
    tmc->stop();
    EXPECT_FALSE(static_cast<RdsGroupReplay*>(receiver)->isOn());

    // A request with UseJams carries the routing view of every kind; one
    // without carries none.
    app::RouteOptions options = app::RouteOptions::fromSettings();
    options.useJams = true;
    app::JamSource* jams = traffic->jamSourceFor(options);
    EXPECT_NE(dynamic_cast<routing::multimap::TrafficJamSource*>(jams), nullptr);
    options.useJams = false;
    EXPECT_EQ(traffic->jamSourceFor(options), nullptr);

    navigator.modules().destroy<app::ModuleSet>();
    EXPECT_EQ(navigator.tmcSourceState(), 0) << "no source, no state";
    services.reset();
    EXPECT_EQ(app::TrafficServices::installed(), nullptr);
}

// Over the talk connection the traffic sources hold the jams client, kind 1;
// it is the map screen's
// traffic module, and route requests that use jams read it with the others.
TEST_F(TrafficWiringTest, TheJamsClientIsMadeOverTheTalkConnection) {
    const net::EndpointTable saved = net::EndpointTable::process();
    std::vector<std::string> problems;
    net::EndpointTable::process().read("talk tls 127.0.0.1 " +
                                           std::to_string(net::testing::LoopbackServer::refusedPort()) + "\n",
                                       problems);
    ASSERT_TRUE(problems.empty());
    navigator.createTalkConnection();
    std::unique_ptr<app::Service> services = subsystems.service(ServiceId::TrafficServices, navigator);

    // A cache folder that cannot be made costs the jams, not the start.
    std::filesystem::remove_all(root.hostOf("OrvalisContent/cache"));
    root.writeFile("OrvalisContent/cache", "not a folder");
    {
        app::ModuleSet without(*maps, nullptr);
        EXPECT_EQ(without.get(app::TrafficKind::kOnlineJams), nullptr);
    }
    EXPECT_NE(root.readFile("log.txt").find("traffic: no traffic jams: "), std::string::npos);
    std::filesystem::remove(root.hostOf("OrvalisContent/cache"));
    root.makeFolder("OrvalisContent/cache");

    auto* traffic = static_cast<app::ModuleSet*>(
        navigator.modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr)));
    auto* jams =
        dynamic_cast<services::traffic::TrafficJamsService*>(traffic->get(app::TrafficKind::kOnlineJams));
    ASSERT_NE(jams, nullptr);
    EXPECT_EQ(traffic->get(app::TrafficKind::kTmc), nullptr) << "no receiver, no TMC source";
    NavigatorMapServices& answers = NavigatorMapServices::instance();
    EXPECT_TRUE(answers.hasTrafficModule());
    EXPECT_TRUE(answers.hasJamsService());
    EXPECT_EQ(answers.trafficStatus(), jams->statusLevel());
    app::RouteOptions options = app::RouteOptions::fromSettings();
    options.useJams = true;
    EXPECT_NE(dynamic_cast<routing::multimap::TrafficJamSource*>(traffic->jamSourceFor(options)), nullptr);

    navigator.modules().destroy<app::ModuleSet>();
    EXPECT_FALSE(answers.hasTrafficModule());
    services.reset();
    subsystems.run(Step::StopTalkConnection);
    navigator.destroyTalkConnection();
    net::EndpointTable::process() = saved;
}

// The jams button's answers come from the online jams source, which the
// map screen calls the traffic module; without one every answer is "none".
TEST_F(TrafficWiringTest, TheMapScreensTrafficAnswersFollowTheOnlineJamsSource) {
    class Jams final : public app::testing::QuietTrafficSource {
    public:
        std::int32_t statusLevel() override { return kUpToDate; }
        std::int32_t trafficScore() override { return 7; }
        std::int32_t kinds() override { return app::TrafficKind::kOnlineJams; }
        void statusText(os::String& out) override {
            out = os::String(u"\nTraffic jams information is out of date.");
        }
        void infoText(os::String& out) override {
            out = os::String(u"\nCan't establish network connection.\nLast updated 4 min. ago");
        }
        void updateNow() override { ++updates; }
        std::int32_t updates = 0;
    };
    class Services final : public app::testing::QuietTrafficServices {
    public:
        std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path&) override {
            return std::make_unique<Jams>();
        }
    };
    NavigatorMapServices& answers = NavigatorMapServices::instance();
    settings::Settings& s = settings::Settings::instance();
    s.ShowJams.set(true);
    EXPECT_FALSE(answers.hasTrafficModule());
    EXPECT_FALSE(answers.jamsOn());
    EXPECT_EQ(answers.trafficStatus(), 0);
    EXPECT_TRUE(answers.trafficStatusText().isEmpty());
    answers.updateTrafficNow();  // nothing to update, and nothing breaks

    Services services;
    app::TrafficServices::install(&services);
    navigator.modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr));
    EXPECT_TRUE(answers.hasTrafficModule());
    EXPECT_TRUE(answers.hasJamsService());
    EXPECT_EQ(answers.trafficStatus(), app::TrafficSource::kUpToDate);
    EXPECT_EQ(answers.jamLevel(), 7);
    // The jams button's balloon: the state, then what else the module tells,
    // a line each.
    EXPECT_EQ(os::toUtf8String(answers.trafficStatusText()),
              "Traffic jams information is out of date.\nCan't establish network connection.\n"
              "Last updated 4 min. ago");
    // "Update now" reaches the sources through their combination.
    auto* jams =
        dynamic_cast<Jams*>(navigator.modules().find<app::ModuleSet>()->get(app::TrafficKind::kOnlineJams));
    ASSERT_NE(jams, nullptr);
    answers.updateTrafficNow();
    EXPECT_EQ(jams->updates, 1);
    // The map draws the traffic of every kind, and only while jams are shown.
    app::TrafficSource* all = navigator.modules().find<app::ModuleSet>()->objectFor(app::TrafficKind::kAll);
    const struct {
        bool show, use, on;
    } switches[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : switches) {
        s.ShowJams.set(c.show);
        s.UseJams.set(c.use);
        EXPECT_EQ(answers.jamsOn(), c.on) << c.show << c.use;
        EXPECT_EQ(answers.shownJams(), c.show ? all : nullptr) << c.show << c.use;
    }
    navigator.modules().destroy<app::ModuleSet>();
    app::TrafficServices::install(nullptr);
    EXPECT_FALSE(answers.hasRoadEventsService());
}

// The road events service runs over the program's talk connection: started,
// it asks the server for the events around the position, and stores and
// acknowledges the list the server sends, which the map then finds.
TEST_F(TrafficWiringTest, TheRoadEventsServiceRunsOverTheTalkConnection) {
    class Found final : public app::TrafficEventSink {
    public:
        void add(const os::Point&, const app::StatusText& text) override { kinds.push_back(text.kind); }
        std::vector<std::int32_t> kinds;
    };
    net::testing::MemoryConnectionPair pair;
    services::testing::TalkPeer peer(pair.second());
    services::testing::RoadEventsPeer events(peer);
    ProgramTalkConnection talk(pair.takeFirst(), nullptr);
    talk.enable();

    auto made = std::make_unique<ProgramRoadEvents>(navigator, talk);
    services::traffic::RoadEventsService& service = made->service();
    EXPECT_FALSE(service.isStarted());
    service.start();
    ASSERT_TRUE(events.waitForUpdates(1));

    services::testing::RoadEventsPeer::List list;
    list.id = 5;
    services::testing::RoadEventsPeer::Event accident;
    accident.type = 7;
    accident.text = "Crash";
    list.added.push_back(accident);
    ASSERT_TRUE(events.sendList(list));
    ASSERT_TRUE(events.waitForAcknowledgements(1));
    EXPECT_EQ(events.acknowledgements()[0].listId, 5u);
    Found found;
    service.queryEvents(os::Rect{-1000, -1000, 1000, 1000}, found);
    EXPECT_EQ(found.kinds, std::vector<std::int32_t>{7});
    // The traffic menu's "Update now" asks the navigator's member again.
    std::unique_ptr<app::Service>& member = NavigatorServicesAccess::roadEvents(navigator);
    member = std::move(made);
    const std::size_t asked = events.updates().size();
    NavigatorMapServices::instance().updateTrafficNow();
    EXPECT_TRUE(events.waitForUpdates(asked + 1));
    service.stop();
    member.reset();
    talk.disable();
}

// The navigator's member is built over its talk connection, and the online
// start's step starts it; the map screen then offers the events button.
TEST_F(TrafficWiringTest, TheRoadEventsMemberIsBuiltOverTheTalkConnectionAndStarted) {
    // Without a talk connection there is nothing to run on.
    EXPECT_EQ(subsystems.service(ServiceId::RoadEvents, navigator).object, nullptr);
    const net::EndpointTable saved = net::EndpointTable::process();
    std::vector<std::string> problems;
    net::EndpointTable::process().read("talk tls 127.0.0.1 " +
                                           std::to_string(net::testing::LoopbackServer::refusedPort()) + "\n",
                                       problems);
    ASSERT_TRUE(problems.empty());
    navigator.createTalkConnection();
    ASSERT_NE(navigator.talkConnection(), nullptr);

    std::unique_ptr<app::Service>& member = NavigatorServicesAccess::roadEvents(navigator);
    member = subsystems.service(ServiceId::RoadEvents, navigator);
    auto* events = dynamic_cast<ProgramRoadEvents*>(member.get());
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(NavigatorMapServices::instance().hasRoadEventsService());
    // The map screen draws, picks and reports its events.
    EXPECT_EQ(&screens::RoadEventAccess::current(), &events->mapAccess());
    EXPECT_EQ(&screens::CursorRoadEvents::current(), &events->mapAccess());
    EXPECT_FALSE(events->service().isStarted());
    subsystems.run(Step::StartRoadEvents);
    EXPECT_TRUE(events->service().isStarted());
    member.reset();
    EXPECT_FALSE(NavigatorMapServices::instance().hasRoadEventsService());
    EXPECT_EQ(dynamic_cast<screens::RoadEventMapAccess*>(&screens::RoadEventAccess::current()), nullptr);
    EXPECT_EQ(dynamic_cast<screens::RoadEventMapAccess*>(&screens::CursorRoadEvents::current()), nullptr);
    subsystems.run(Step::StartRoadEvents);  // nothing to start
    subsystems.run(Step::StopTalkConnection);
    navigator.destroyTalkConnection();
    net::EndpointTable::process() = saved;
}

// The demo town with the route manager and calculation service the program
// builds, and a route across the town.
class TrafficTownRoute : public testing::TownRouteTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openTown());
        navigator_->modules().enter(subsystems_.module(ModuleId::RouteCalculationService, *navigator_));
        NavigatorServicesAccess::setRouteManager(*navigator_, nullptr);
        Member made = subsystems_.service(ServiceId::RouteManager, *navigator_);
        ASSERT_NE(made.seams.routes, nullptr);
        made.object.release();
        routes_ = made.seams.routes;
        NavigatorServicesAccess::setRouteManager(*navigator_,
                                                 std::unique_ptr<guidance::RouteManager>(routes_));
        ASSERT_NO_FATAL_FAILURE(buildRouteAcrossTown(route_, options_, from_));
    }
    void TearDown() override {
        if (navigator_ == nullptr) return;
        subsystems_.releasing(ServiceId::RouteManager, *navigator_);
        NavigatorServicesAccess::setRouteManager(*navigator_, nullptr);
        // Before the map module whose events it hears.
        navigator_->modules().destroy<guidance::RouteCalcService>();
    }

    guidance::CompositeRoute route_;
    app::RouteOptions options_;
    os::Point from_;
};

// Command 9 with bit 1 says the active route may be affected by the
// traffic: the route manager checks it against the jams, asking for its
// legs again, whether the jams are used or not (without them the answer is
// taken as it is); bit 0 alone only says the data changed, and a pedestrian
// or a bicycle route is not checked.
TEST_F(TrafficTownRoute, CommandNineWithBitOneChecksTheRouteAgainstTheJams) {
    navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps_, nullptr));
    const struct {
        bool useJams;
        std::int32_t vehicle;
        std::intptr_t parameter;
        bool checks;
    } cases[] = {
        {true, 2, 1, false}, {false, 2, 2, true}, {true, 2, 2, true}, {true, 2, 3, true}, {true, 0, 2, false},
    };
    settings::Settings& s = settings::Settings::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parameter) + (c.useJams ? " with jams" : " without jams") +
                     ", vehicle " + std::to_string(c.vehicle));
        s.UseJams.set(c.useJams);
        s.RoutingVehicle.set(c.vehicle);
        routes_->installPlannedRoute(route_, options_, 0);
        ASSERT_TRUE(routes_->hasRoute());
        ASSERT_NE(routes_->getState(), guidance::RouteManager::kRecalculating);
        navigator_->handleCommand(9, c.parameter);
        EXPECT_EQ(routes_->getState() == guidance::RouteManager::kRecalculating, c.checks);
        routes_->cancelCalculation(true);
    }
    s.RoutingVehicle.set(2);
    navigator_->modules().destroy<app::ModuleSet>();
}

// The route manager's own user jam: leaving the route marks its next 100 m
// in the program's store, and the routing view of a request with UseJams
// reads it for the very references the route drives; the route manager
// clearing its jams frees them.
TEST_F(TrafficTownRoute, TheRouteManagersUserJamReachesRoutingUntilItIsCleared) {
    // The atlas tells the route manager that its routing weighs user jams.
    struct RouteHook {
        RouteHook() { routing::multimap::installAtlasRouteHook(); }
        ~RouteHook() { map::setAtlasRouteHook(before); }
        map::AtlasRouteHook* before = map::atlasRouteHook();
    } hook;
    settings::Settings::instance().UseJams.set(true);
    std::unique_ptr<app::Service> traffic = subsystems_.service(ServiceId::TrafficServices, *navigator_);
    auto* sources = static_cast<app::ModuleSet*>(
        navigator_->modules().enter(std::make_unique<app::ModuleSet>(*maps_, nullptr)));
    // Before the map module, whose events the combinations hear.
    struct Sources {
        ~Sources() { navigator.modules().destroy<app::ModuleSet>(); }
        Navigator& navigator;
    } sourcesGo{*navigator_};
    app::RouteOptions options = options_;
    options.useJams = true;
    auto* jams = dynamic_cast<routing::multimap::MultiMapJamSource*>(sources->jamSourceFor(options));
    ASSERT_NE(jams, nullptr);
    const auto statusOf = [&](std::int32_t id, std::int32_t& b) {
        const app::ElementId element(static_cast<std::uint32_t>(id));
        std::unique_ptr<app::JamSource> source =
            jams->forMap(element.mapNumber(), app::TrafficSource::kForWeights, 50.0f);
        std::int32_t a = 1;
        b = 1;
        return source != nullptr ? source->status(element.localId(), a, b) : app::JamSource::kNoInfo;
    };

    routes_->installPlannedRoute(route_, options_, 0);
    ASSERT_TRUE(routes_->hasRoute());
    ASSERT_TRUE(routes_->userJam(100));
    std::vector<std::int32_t> ids;
    for (std::int32_t slot = 0; slot < 5; ++slot)
        for (const std::int32_t id : routes_->userJamSlot(slot)) ids.push_back(id);
    ASSERT_FALSE(ids.empty());
    for (const std::int32_t id : ids) {
        std::int32_t b = 0;
        EXPECT_EQ(statusOf(id, b), app::JamSource::kFree) << id;
        EXPECT_EQ(b, 4) << "the slowest level: " << id;
        EXPECT_EQ(statusOf(id ^ 1, b), app::JamSource::kNoInfo) << "the other direction: " << id;
    }

    routes_->clearUserJams();
    for (const std::int32_t id : ids) {
        std::int32_t b = 0;
        EXPECT_EQ(statusOf(id, b), app::JamSource::kNoInfo) << id;
    }
}

}  // namespace
}  // namespace program
