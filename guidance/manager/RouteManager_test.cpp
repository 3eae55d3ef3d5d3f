#include "guidance/manager/RouteManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleSet.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietTraffic.h"
#include "app/testing/SoundFakes.h"
#include "base/log/LocalClock.h"
#include "base/memory/IteratorValid.h"
#include "base/memory/Memory.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/BlockCache.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/calc/RouteHandle.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/guide/LanesAhead.h"
#include "guidance/guide/ManeuverAnnouncer.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/Maneuver.h"
#include "guidance/testing/CalcFakes.h"
#include "guidance/testing/FakeRoadNetwork.h"
#include "guidance/testing/PlanningFakes.h"
#include "map/formats/Map.h"
#include "map/formats/RoadPoint.h"
#include "map/testing/TestMap.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::BuildStep;
using testing::FakeAtlasAccess;
using testing::FakeRoute;
using testing::planPoint;

// About 111 m of latitude (0.001 degrees).
constexpr std::int32_t kManagerUnitsPer111m = 5965;
// About 150 km north of the equator.
constexpr std::int32_t kManager150Km = 8050000;

// --- Stand-ins for what the manager asks of the application ------------------------------------

class ManagerGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return hubRunning; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return demo; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t kind) override { calls.push_back("resume " + std::to_string(kind)); }
    void switchOnOrHold(std::int32_t kind) override { calls.push_back("hold " + std::to_string(kind)); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool isNewestRequest(std::int32_t kind) override { return kind == newestRequest; }

    bool hubRunning = false;
    bool demo = false;
    std::int32_t newestRequest = 0;
    std::vector<std::string> calls;
};

// A maneuver announcement as heard: its kind, stage and spoken distance.
struct VoiceHeard {
    std::int32_t sound = 0;
    std::int32_t stage = 0;
    std::int32_t distance = 0;
};

// Every phrase lasts 2 s.
class ManagerSounds final : public app::testing::RecordingSounds {
public:
    void enqueue(app::SoundItem* item, bool force) override {
        if (item->kind == app::kManeuverSound) {
            const auto& m = static_cast<const app::ManeuverSoundItem&>(*item).message;
            voices.push_back(
                {static_cast<std::int32_t>(m.kind), static_cast<std::int32_t>(m.type), m.distance});
        } else if (item->kind == app::kRouteSound) {
            played.push_back(os::testing::toUtf8(static_cast<const app::RouteSoundItem&>(*item).soundName()));
        }
        RecordingSounds::enqueue(item, force);
    }
    void playRouteCalculated(const void*) override { played.push_back("RouteCalculated"); }

    std::vector<std::string> played;
    std::vector<VoiceHeard> voices;
    app::testing::FixedVoicePack pack{2000};
};

class ManagerPositions final : public app::testing::FakeVehiclePosition,
                               public app::LastPositionAccess,
                               public app::FixProcessorAccess {
public:
    app::MatchedFix matchedFix(std::uint32_t fields) override {
        if (matchedValid)
            place(matched);
        else
            unplace();
        return FakeVehiclePosition::matchedFix(fields);
    }
    os::Point lastKnownPosition() override { return last; }
    bool lastHeading(float&) override { return false; }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override {
        x = last.x;
        y = last.y;
    }
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float averageSpeed(std::int32_t) override { return speedKmh; }

    bool matchedValid = false;
    os::Point matched{0, 0};
    os::Point last{0, 0};
    float speedKmh = 0.0f;
};

class ManagerApplication final : public app::testing::QuietApplication {
public:
    ManagerApplication() {
        auto owned = std::make_unique<ManagerGps>();
        gps = owned.get();
        setGpsController(std::move(owned));
    }

    app::VehiclePosition* vehiclePosition() const override { return positions; }
    app::LastPositionAccess* lastPositionAccess() const override { return positions; }
    app::FixProcessorAccess* fixProcessorAccess() const override { return positions; }
    app::SoundModuleSeam* soundModule() const override { return sounds; }
    // The status entries of the calculations and their "Route cannot be
    // built." messages, whose records are the receiver's.
    void handleCommand(std::int32_t id, std::intptr_t parameter) override {
        messages.push_back(id);
        if (runStatusCommand(id, parameter)) return;
        if (id == RouteCalcService::kLegErrorMessage) {
            std::unique_ptr<os::ErrorMessageReport> report(
                reinterpret_cast<os::ErrorMessageReport*>(parameter));
            ++legErrors;
        }
    }

    ManagerGps* gps = nullptr;
    ManagerPositions* positions = nullptr;
    int legErrors = 0;
    std::vector<std::int32_t> messages;
    ManagerSounds* sounds = nullptr;
};

// What the listeners hear and the dispatcher sends, in order.
class ManagerLog final : public app::RouteManagerListener, public os::EventObserver {
public:
    void onRouteAdvanced(std::int32_t n, std::int32_t m) override {
        entries.push_back("advanced " + std::to_string(n) + " " + std::to_string(m));
    }
    void onRouteChanged() override { entries.push_back("changed"); }
    void onJamsUpdated() override { entries.push_back("jams"); }
    void onRouteCleared(bool dropped) override { entries.push_back(dropped ? "cleared" : "arrived"); }
    void onEvent(os::EventBase& event) override {
        if (event.classId() == RouteChangedEvent::staticClassId()) entries.push_back("event");
    }
    std::vector<std::string> take() { return std::exchange(entries, {}); }

    std::vector<std::string> entries;
};

// A completion that counts its runs and its deletion.
class ManagerCompletion final : public os::Functor {
public:
    ManagerCompletion(int& runs, int& deleted) : runs_(runs), deleted_(deleted) {}
    ~ManagerCompletion() override { ++deleted_; }
    void invoke(std::int32_t, std::intptr_t) override { ++runs_; }

private:
    int& runs_;
    int& deleted_;
};

class RecordingManagerWindow final : public app::testing::QuietMapWindow {
public:
    os::String describePoint(os::Point) override { return os::String(u"Near the church"); }
    void closeCursorCard() override { calls.push_back("close card"); }
    void fitRoute() override { calls.push_back("fit route"); }
    std::vector<std::string> calls;
};

std::string gManagerQuestion;
std::function<bool()> gManagerAnswer;

// The long-route question in the screens' place: what it was asked about,
// then the answer gManagerAnswer gives.
class ManagerVehicleQuestion final : public VehicleQuestion {
public:
    bool switchToCar(const LongRoute& route) override {
        gManagerQuestion =
            "vehicle " + std::to_string(route.vehicleKind) + " or car " + std::to_string(route.carKind);
        return gManagerAnswer();
    }
};

ManagerVehicleQuestion gManagerVehicleQuestion;

class RouteManagerTest : public ::testing::Test {
protected:
    RouteManagerTest() {
        // Posted messages reach the application only through a started host.
        application.host().start();
        app::testing::freshSettings();
        os::Cache::instance().purge();
        gps = application.gps;
        // An atlas that routes every vehicle as far as asked.
        opener.mask = 0xFFFFFFFF;
        application.positions = &positions;
        application.sounds = &sounds;
        EXPECT_TRUE(maps.open(u"\\maps\\atlas.ym7", 1033, 1033));
        auto access = std::make_unique<FakeAtlasAccess>();
        atlas = access.get();
        service = std::make_unique<RouteCalcService>(atlas->routing, std::move(access), nullptr);
        manager =
            std::make_unique<RouteManager>(application, service.get(), &maps, os::Path(u"\\DataRoute.bin"));
        manager->addListener(&log);
        manager->dispatcher().subscribe(RouteChangedEvent::staticClassId(), &log);
        gManagerQuestion.clear();
        gManagerAnswer = [] { return false; };
        manager->setVehicleQuestion(&gManagerVehicleQuestion);
    }
    ~RouteManagerTest() override {
        manager->dispatcher().unsubscribe(RouteChangedEvent::staticClassId(), &log);
        manager.reset();
        service.reset();
        pump();
        app::testing::dropSettings();
        application.host().stop();
    }

    // Runs what was posted to the application thread.
    void pump() { app::testing::pumpAll(application.host().pump()); }
    void deliverSettings() {
        if (os::SettingChangeNotifier* notifier = os::SettingsRegistry::instance().changeNotifier())
            notifier->deliver();
    }
    // Waits until the worker handed back count requests, then installs
    // them on this thread, the application's.
    ::testing::AssertionResult finish(std::uint32_t count = 1) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (manager->completions().pendingCount() < count) {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "the worker handed back no request";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An item is queued before its message is posted: pump until they ran.
        while (manager->completions().pendingCount() > 0) {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "a handed-back request never ran";
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::testing::AssertionSuccess();
    }
    void script(BuildStep::Kind kind, bool marked = false) {
        BuildStep step;
        step.kind = kind;
        step.marked = marked;
        atlas->routing.script(step);
    }
    std::size_t builds() { return atlas->routing.calls().size(); }

    // A route from a matched position at x 0 to a target further north.
    void routeTo(std::int32_t north, bool marked = false) {
        script(BuildStep::Route, marked);
        manager->startCalculation(planPoint(0, north));
        ASSERT_TRUE(finish());
        ASSERT_TRUE(manager->hasRoute());
        log.take();
        sounds.played.clear();
    }
    std::string storeBytes() const { return root.readFile("DataRoute.bin"); }
    // The position tracker handed to the manager, as the program hands its
    // own; null takes it back before it goes.
    void installTracker(std::unique_ptr<RoadMatcher> made) {
        manager->setRoadMatcher(made.get());
        tracker = std::move(made);
    }

    os::testing::TempDeviceRoot root;
    ManagerApplication application;
    ManagerGps* gps = nullptr;
    ManagerPositions positions;
    ManagerSounds sounds;
    testing::CapabilityAtlasOpener opener;
    app::CurrentMapModule maps{opener, nullptr};
    FakeAtlasAccess* atlas = nullptr;
    std::unique_ptr<RouteCalcService> service;
    std::unique_ptr<RouteManager> manager;
    std::unique_ptr<RoadMatcher> tracker;
    ManagerLog log;
};

// --- Listeners and states --------------------------------------------------------------------------

TEST_F(RouteManagerTest, ANewRouteIsHiddenWhileCalculatedThenInstalledAndAnnouncedOnce) {
    manager->addListener(&log);
    manager->startCalculation(planPoint(0, 10 * kManagerUnitsPer111m));
    EXPECT_EQ(manager->getState(), RouteManager::kCalculating);
    EXPECT_FALSE(manager->hasRoute());

    ASSERT_TRUE(finish());
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->getRouteLength(), 1000.0f);
    // The listener added twice hears once, before the event.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "event"}));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteCalculated"});
    EXPECT_TRUE(settings::Settings::instance().LoadActiveRoute.get());
    // The start and the target are stored.
    EXPECT_GT(storeBytes().size(), 4u + 13u + 4u);
}

// The state tables of the requests: the state while the request is out, and
// what the manager holds and says once it came back.
TEST_F(RouteManagerTest, RequestsMoveTheStateAndTheirResultsKeepOrDropTheRoute) {
    enum Action { kStart, kRecalculate, kDetour };
    struct Case {
        const char* name;
        bool withRoute;
        Action action;
        BuildStep::Kind result;
        std::int32_t stateWhileOut;
        bool routeWhileOut;
        bool routeAfter;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"new route", false, kStart, BuildStep::Route, 5, false, true, {"changed", "event"}},
        {"new route in place of one", true, kStart, BuildStep::Route, 5, false, true, {"changed", "event"}},
        {"a new route that fails keeps the old", true, kStart, BuildStep::NoRoute, 5, false, true, {}},
        {"recalculation", true, kRecalculate, BuildStep::Route, 4, true, true, {"changed", "event"}},
        {"a recalculation that fails clears",
         true,
         kRecalculate,
         BuildStep::NoRoute,
         4,
         true,
         false,
         {"cleared", "event"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clearRoute();
        if (c.withRoute) routeTo(20 * kManagerUnitsPer111m);
        log.take();
        script(c.result);
        if (c.action == kStart) {
            manager->startCalculation(planPoint(0, 30 * kManagerUnitsPer111m));
        } else if (c.action == kRecalculate) {
            manager->recalculate(nullptr);
        } else {
            manager->calculate(DetourRequest::create(planPoint(300, 0),
                                                     planPoint(0, 20 * kManagerUnitsPer111m),
                                                     app::RouteOptions(), nullptr),
                               RouteManager::kRecalculation);
        }
        EXPECT_EQ(manager->getState(), c.stateWhileOut);
        EXPECT_EQ(manager->hasRoute(), c.routeWhileOut);
        ASSERT_TRUE(finish());
        EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
        EXPECT_EQ(manager->hasRoute(), c.routeAfter);
        EXPECT_EQ(log.take(), c.heard);
    }
}

TEST_F(RouteManagerTest, RequestsThatNeedARouteOrTargetsDoNothingWithout) {
    manager->recalculate(nullptr);
    manager->recalculateForSettings();
    manager->appendPoint(planPoint(0, 5000));
    manager->insertViaPoint(planPoint(0, 5000));
    manager->skipNextTarget();
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
    EXPECT_EQ(builds(), 0u);

    // One target: there is none to skip to.
    routeTo(20 * kManagerUnitsPer111m);
    manager->skipNextTarget();
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
}

// A point the user picked becomes the route's start; a calculation that
// fails gives back the point as it was, one that succeeds keeps the start.
TEST_F(RouteManagerTest, AFailedNewRouteRestoresThePendingPoint) {
    for (const BuildStep::Kind result : {BuildStep::NoRoute, BuildStep::Route}) {
        manager->setPendingPoint(os::Point{100, 200}, os::String(u"Picked"));
        ASSERT_TRUE(manager->holder().pending.set);
        ASSERT_FALSE(manager->holder().pending.active);
        script(result);
        manager->startCalculation(planPoint(0, 5000));
        EXPECT_TRUE(manager->holder().pending.active);
        ASSERT_TRUE(finish());
        const PendingPoint& pending = manager->holder().pending;
        EXPECT_TRUE(pending.set);
        EXPECT_EQ(pending.active, result == BuildStep::Route);
        EXPECT_EQ(pending.point.position(), (os::Point{100, 200}));
        EXPECT_EQ(os::testing::toUtf8(pending.point.name), "Picked");
        EXPECT_FALSE(manager->restorePendingPoint());
    }
}

TEST_F(RouteManagerTest, WithoutACalculationServiceEveryRequestFails) {
    manager.reset();
    manager = std::make_unique<RouteManager>(application, nullptr, &maps, os::Path(u"\\DataRoute.bin"));
    manager->addListener(&log);
    manager->startCalculation(planPoint(0, 5000));
    ASSERT_TRUE(finish());
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_TRUE(log.take().empty());
}

// The distance that decides the long-route flag: a new route sets it, an
// extension adds what it brought.
TEST_F(RouteManagerTest, TheRouteDistanceIsSetByANewRouteAndGrowsWithAnExtension) {
    // From the default start at (0, 0); the fake legs have no points, so the
    // route starts at its first target.
    routeTo(60 * 9 * kManagerUnitsPer111m);
    const std::uint32_t far = manager->getRouteDistance();
    EXPECT_NEAR(static_cast<double>(far), 60000.0, 300.0);
    EXPECT_TRUE(manager->longRoute());

    routeTo(20 * kManagerUnitsPer111m);
    const std::uint32_t near = manager->getRouteDistance();
    EXPECT_NEAR(static_cast<double>(near), 2220.0, 15.0);
    EXPECT_FALSE(manager->longRoute());
    EXPECT_EQ(manager->distanceToRoute(), near);

    // The appended leg goes on from the road the route ends on; its 1000 m
    // come after the first target.
    BuildStep step;
    step.continuation = 77;
    atlas->routing.script(step);
    manager->startCalculation(planPoint(0, 20 * kManagerUnitsPer111m));
    ASSERT_TRUE(finish());
    manager->appendPoint(planPoint(0, 40 * kManagerUnitsPer111m));
    EXPECT_EQ(manager->getState(), RouteManager::kCalculating);
    ASSERT_TRUE(finish());
    EXPECT_EQ(atlas->routing.calls().back().fromElements, std::vector<std::int32_t>{77});
    EXPECT_EQ(manager->getTargetCount(), 2u);
    EXPECT_EQ(manager->getRouteDistance(), near + 1000u);
    EXPECT_EQ(manager->remainingDistance(), near + 1000u);
    EXPECT_EQ(manager->nextTargetDistance(), near);
}

TEST_F(RouteManagerTest, AViaPointReplacesTheFirstLegAndSkippingItGoesStraightOn) {
    routeTo(20 * kManagerUnitsPer111m);
    manager->insertViaPoint(planPoint(500, 10 * kManagerUnitsPer111m));
    ASSERT_TRUE(finish());
    std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].toX, 500);
    EXPECT_EQ(calls[2].fromX, 500);
    ASSERT_EQ(manager->getTargetCount(), 2u);
    RouteIteratorHolder target;
    manager->getRoutePoint(target, 0);
    ASSERT_TRUE(target.isValid());
    EXPECT_EQ(target->currentConst().position.x, 500);

    manager->skipNextTarget();
    ASSERT_TRUE(finish());
    EXPECT_EQ(manager->getTargetCount(), 1u);
    manager->getRoutePoint(target, 0);
    ASSERT_TRUE(target.isValid());
    EXPECT_EQ(target->currentConst().position.y, 20 * kManagerUnitsPer111m);
    EXPECT_TRUE(manager->isRouteCosted());
}

// With the road matcher's candidates the route starts on their roads.
TEST_F(RouteManagerTest, TheRoadCandidatesGiveTheStartAndTheRoadOnTheRoute) {
    testing::FakeRoadNetwork network;
    network.addRoad(network.addNode(0.0, 0.0), network.addNode(800.0, 0.0));
    installTracker(std::make_unique<RoadMatcher>([&network]() -> RoadQueries* { return &network; }));
    RoadMatcher* matcher = tracker.get();
    for (int second = 0; second <= 10; ++second)
        matcher->onFix(testing::fixAt(testing::FakeRoadNetwork::unitsAt(10.0 * second, 2.0), second, 36.0f,
                                      90.0f, 5.0f));
    ASSERT_NE(matcher->bestCandidate(), nullptr);

    app::RoutePlanPoint start;
    EXPECT_EQ(manager->startPointFor(start), RouteManager::kStartAtPosition);
    ASSERT_GT(start.elementIds.size(), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(start.elementIds[0]),
              matcher->candidates()->front().element.element);
    EXPECT_EQ(start.position(), matcher->candidates()->front().projected);
    EXPECT_EQ(start.elementIds.size(), matcher->candidates()->size());

    // No route covers it: only the fallback gives a candidate.
    EXPECT_EQ(manager->findRouteCandidate(false), nullptr);
    EXPECT_EQ(manager->findRouteCandidate(true), &matcher->candidates()->front());
    app::RoadCandidate described;
    EXPECT_TRUE(manager->firstCandidate(described));
    EXPECT_FALSE(manager->findRouteCandidate(false, described));
    installTracker(nullptr);
}

// --- The long-route question ------------------------------------------------------------------------

class RouteManagerLongRoute : public RouteManagerTest {
protected:
    RouteManagerLongRoute() {
        // An atlas that does not route pedestrians that far.
        opener.mask = 0;
        settings::Settings::instance().RoutingVehicle.set(0);
        deliverSettings();
    }
};

TEST_F(RouteManagerLongRoute, NoLeavesTheOldRouteAndEndsTheMapPointHold) {
    opener.mask = 1;
    routeTo(20 * kManagerUnitsPer111m);
    opener.mask = 0;
    gps->newestRequest = 2;
    const std::size_t before = builds();
    manager->startCalculation(planPoint(0, kManager150Km));
    EXPECT_EQ(gManagerQuestion, "vehicle 0 or car 2");
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_EQ(gps->calls, std::vector<std::string>{"resume 2"});
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
    EXPECT_EQ(builds(), before);
    EXPECT_EQ(settings::Settings::instance().RoutingVehicle.get(), 0);
}

TEST_F(RouteManagerLongRoute, YesSwitchesToACarWithoutASecondRecalculation) {
    gManagerAnswer = [] { return true; };
    manager->startCalculation(planPoint(0, kManager150Km));
    EXPECT_EQ(manager->getState(), RouteManager::kCalculating);
    EXPECT_EQ(settings::Settings::instance().RoutingVehicle.get(), 2);
    // The change reaches the manager's listener, which does not hear it.
    deliverSettings();
    ASSERT_TRUE(finish());
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->holder().options.vehicleClass, 2);
    pump();
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
    EXPECT_EQ(builds(), 1u);
    EXPECT_TRUE(gps->calls.empty());
}

TEST_F(RouteManagerLongRoute, ARequestWhileTheQuestionIsOpenIsDiscarded) {
    gManagerAnswer = [this] {
        manager->startCalculation(planPoint(0, 10));
        return true;
    };
    manager->startCalculation(planPoint(0, kManager150Km));
    ASSERT_TRUE(finish());
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
}

// Settings that make the route too long for the vehicle, refused: no route.
TEST_F(RouteManagerLongRoute, RefusingTheCarAfterASettingsChangeClearsTheRoute) {
    opener.mask = 1;
    routeTo(kManager150Km);
    opener.mask = 0;
    gps->demo = true;
    manager->recalculateForSettings();
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"cleared", "event"}));
    EXPECT_EQ(gps->calls, std::vector<std::string>{"hold 1"});
    EXPECT_EQ(storeBytes().size(), 4u + 13u + 4u);
}

// --- Completion ------------------------------------------------------------------------------------

TEST_F(RouteManagerTest, TheVignetteSoundComesOnlyWhenAnUnmarkedRouteGivesWayToAMarkedOne) {
    struct Case {
        bool before;
        bool markedBefore;
        bool markedAfter;
        bool vignettes;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << c.markedBefore << c.markedAfter);
        manager->clearRoute();
        if (c.before) routeTo(20 * kManagerUnitsPer111m, c.markedBefore);
        sounds.played.clear();
        script(BuildStep::Route, c.markedAfter);
        manager->startCalculation(planPoint(0, 30 * kManagerUnitsPer111m));
        ASSERT_TRUE(finish());
        std::vector<std::string> expected{"RouteCalculated"};
        if (c.vignettes) expected.push_back("RouteIncludesVignettes");
        EXPECT_EQ(sounds.played, expected);
    }
}

// A built result that apply refuses (here: cancelled once built) changes
// nothing, whether it would have replaced the route or extended it.
TEST_F(RouteManagerTest, ARefusedResultLeavesTheRouteAsItWas) {
    routeTo(20 * kManagerUnitsPer111m);
    const app::RoutePlanPoint from = planPoint(0, 20 * kManagerUnitsPer111m);
    const app::RoutePlanPoint to = planPoint(0, 30 * kManagerUnitsPer111m);
    std::unique_ptr<RouteRequest> refused[] = {
        PlanRequest::create(app::RouteOptions(), nullptr),
        AppendLegRequest::create(from, to, app::RouteOptions(), nullptr),
    };
    refused[0]->addLeg(from, to, 0);
    for (std::unique_ptr<RouteRequest>& request : refused) {
        RouteCalcJob& job = request->job();
        app::RoutePlanPoint a, b;
        ASSERT_TRUE(job.nextLeg(a, b));
        job.addLegRoute(RouteHandle(new FakeRoute(5000)));
        job.setResult(true);
        job.cancel();
        manager->onRouteCalculated(std::move(request));
        EXPECT_TRUE(manager->hasRoute());
        EXPECT_EQ(manager->getRouteLength(), 1000.0f);
        EXPECT_EQ(manager->getTargetCount(), 1u);
        EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
        EXPECT_TRUE(log.take().empty());
        EXPECT_TRUE(sounds.played.empty());
    }
}

// The route chosen in the planner is followed at once, from where it starts.
TEST_F(RouteManagerTest, APlannedRouteIsInstalledAsItCame) {
    routeTo(20 * kManagerUnitsPer111m);
    CompositeRoute planned;
    auto leg = std::make_unique<FakeRoute>(3000);
    leg->addMark();
    ASSERT_TRUE(planned.appendLeg(std::move(leg), planPoint(0, 40 * kManagerUnitsPer111m)));
    app::RouteOptions options;
    options.vehicleClass = 7;
    const app::RoutePlanPoint start(os::Point{0, 5 * kManagerUnitsPer111m}, os::String(u"Planner start"));
    manager->installPlannedRouteFrom(planned, options, 120, start);
    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute);
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->getRouteLength(), 3000.0f);
    EXPECT_EQ(manager->holder().options.vehicleClass, 7);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "event"}));
    // The old route had no marks, the planned one has.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteIncludesVignettes"});
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(os::testing::toUtf8(pending.name), "Planner start");
    EXPECT_NEAR(static_cast<double>(manager->distanceToRoute()), 3885.0, 30.0);
    // The planner's copy is the planner's.
    EXPECT_EQ(planned.planCount(), 1u);
}

// The maneuver gauge's items: the turns with their maneuvers, then the
// targets, all measured to the end of the route.
TEST_F(RouteManagerTest, TheRouteItemsAreTheTurnsAndTheTargetsAhead) {
    EXPECT_EQ(manager->getRouteIterator2(0), nullptr);
    CompositeRoute planned;
    auto first = std::make_unique<FakeRoute>(3000);
    for (const auto& [angle, distance] : {std::pair{-90, 2500}, std::pair{0, 1800}, std::pair{90, 1000}}) {
        RoutePoint turn;
        turn.setWithManeuver(os::Point3{}, 5, RoutePoint::kBuilt, os::String(), 0, 0, 0, angle,
                             Maneuver::turn(angle, -1, RouteIteratorHolder(), RouteIteratorHolder()), 0,
                             distance, 0);
        first->turns.pushBack(turn);
    }
    ASSERT_TRUE(planned.appendLeg(std::move(first), planPoint(0, 30 * kManagerUnitsPer111m)));
    ASSERT_TRUE(
        planned.appendLeg(std::make_unique<FakeRoute>(1000), planPoint(0, 40 * kManagerUnitsPer111m)));
    manager->installPlannedRouteFrom(planned, app::RouteOptions(), 0, planPoint(0, 0));

    struct Item {
        bool maneuver;
        std::int32_t kind;
        std::uint16_t angle;
        bool routePoint;
        bool via;
        std::uint32_t measure;
    };
    const Item expected[] = {
        {true, plainTurnCode(-90), 90, false, false, 3500},
        {true, plainTurnCode(0), 180, false, false, 2800},
        {true, plainTurnCode(90), 270, false, false, 2000},
        {false, 0, 180, true, true, 1000},
        {false, 0, 180, true, false, 0},
    };
    std::unique_ptr<app::RouteItemIterator> items = manager->getRouteIterator2(0);
    ASSERT_NE(items, nullptr);
    for (const Item& want : expected) {
        SCOPED_TRACE(want.measure);
        ASSERT_TRUE(items->isValid());
        const app::RouteItem& item = items->current();
        EXPECT_EQ(item.hasManeuver, want.maneuver);
        if (want.maneuver) {
            EXPECT_EQ(item.maneuver.kind, want.kind);
            EXPECT_EQ(item.maneuver.junctionAngle, want.angle);
        }
        EXPECT_EQ(item.isRoutePoint(), want.routePoint);
        EXPECT_EQ(item.viaPoint, want.via);
        EXPECT_EQ(item.measure, want.measure);
        items->advance();
    }
    EXPECT_FALSE(items->isValid());
    EXPECT_EQ(manager->positionMeasure(), manager->remainingDistance());
}

TEST_F(RouteManagerTest, TheBuildTimeOfTheQueueIsKept) {
    manager->setLastBuildMs(-5);
    routeTo(20 * kManagerUnitsPer111m);
    EXPECT_GE(manager->getLastBuildMs(), 0);
}

TEST_F(RouteManagerTest, TravelTimeAddsTheWayToTheRouteAndAFifth) {
    EXPECT_EQ(manager->getTravelTime(), (TravelTime{-1, 0}));
    BuildStep step;
    step.seconds = 600;
    step.delay = 60;
    atlas->routing.script(step);
    manager->startCalculation(planPoint(0, 20 * kManagerUnitsPer111m));
    ASSERT_TRUE(finish());
    positions.speedKmh = 0.3f;
    EXPECT_EQ(manager->getTravelTime(), (TravelTime{720, 72}));
    std::int32_t remaining = 0, inTraffic = 0;
    manager->getRouteTimes(remaining, inTraffic);
    EXPECT_EQ(remaining, 720);
    EXPECT_EQ(inTraffic, 72);

    // Moving, the way to the route counts: 1000 m at 36 km/h is 100 s.
    FakeRoute route;
    route.seconds = 600;
    positions.speedKmh = 36.0f;
    EXPECT_EQ(manager->estimateTime(route, 1000), (TravelTime{840, 0}));
    route.seconds = -1;
    EXPECT_EQ(manager->estimateTime(route, 1000).seconds, -1);
}

TEST_F(RouteManagerTest, ClearingCopiesThePermanentCountriesAndStoresAnEmptyRoute) {
    routeTo(20 * kManagerUnitsPer111m);
    settings::Settings& s = settings::Settings::instance();
    s.AvoidCountriesPermanent.set(os::String(u"AT,CH"));
    s.AvoidCountries.set(os::String(u"AT,CH,DE"));
    manager->clearRoute();
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_EQ(os::testing::toUtf8(s.AvoidCountries.get()), "AT,CH");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"cleared", "event"}));
    EXPECT_EQ(storeBytes().size(), 4u + 13u + 4u);
    app::RoutePlanPoint pending;
    EXPECT_FALSE(manager->getPendingPoint(pending));
}

TEST_F(RouteManagerTest, TheDefaultCompletionClosesTheCardAndFitsTheRouteWithoutAPosition) {
    RecordingManagerWindow window;
    application.setMapWindow(&window);
    for (const bool hub : {false, true}) {
        gps->hubRunning = hub;
        window.calls.clear();
        routeTo(20 * kManagerUnitsPer111m);
        pump();
        EXPECT_EQ(window.calls, (std::vector<std::string>{"close card", "fit route"})) << hub;
    }
    // With a position the map stays where the vehicle is.
    positions.last = {5, 5};
    window.calls.clear();
    routeTo(30 * kManagerUnitsPer111m);
    pump();
    EXPECT_EQ(window.calls, std::vector<std::string>{"close card"});
    application.setMapWindow(nullptr);
}

// --- Settings ----------------------------------------------------------------------------------------

TEST_F(RouteManagerTest, SettingsBatchesRecalculateAsTheirKeysAsk) {
    struct Case {
        const char* name;
        std::function<void(settings::Settings&)> change;
        std::int32_t state;
    };
    const Case cases[] = {
        {"vehicle to a bicycle", [](settings::Settings& s) { s.RoutingVehicle.set(1); }, 5},
        {"distance unit", [](settings::Settings& s) { s.OptionDistanceUnit.set(1); }, 0},
        {"toll roads", [](settings::Settings& s) { s.RoutingAvoidTollRoads.set(true); }, 4},
        // Announced as changed, but the route was built with it.
        {"the optimisation the route has",
         [](settings::Settings& s) { os::SettingsRegistry::instance().notifyChanged(s.RoutingOptimization); },
         0},
        {"another optimisation", [](settings::Settings& s) { s.RoutingOptimization.set(1); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clearRoute();
        settings::Settings& s = settings::Settings::instance();
        s.RoutingVehicle.set(2);
        s.OptionDistanceUnit.set(0);
        s.RoutingAvoidTollRoads.set(false);
        s.RoutingOptimization.set(0);
        deliverSettings();
        pump();
        routeTo(20 * kManagerUnitsPer111m);

        c.change(s);
        deliverSettings();
        EXPECT_EQ(manager->getState(), c.state);
        if (c.state != 0) {
            EXPECT_TRUE(finish());
        }
        pump();
    }
}

// The overspeed is shown in the distance unit: a new unit announces it anew.
TEST_F(RouteManagerTest, ANewDistanceUnitAnnouncesTheOverspeedAgain) {
    struct OverspeedReader final : os::SettingListener {
        void settingsChanged(const os::List<os::Setting*>& changed) override { heard += changed.count(); }
        std::uint32_t heard = 0;
    } reader;
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry::instance().addListener(&reader, s.SpeedometerVisualOverspeed);
    const std::int32_t overspeed = s.SpeedometerVisualOverspeed.get();
    s.OptionDistanceUnit.set(1);
    deliverSettings();
    EXPECT_EQ(reader.heard, 0u);
    pump();
    deliverSettings();
    EXPECT_EQ(reader.heard, 1u);
    EXPECT_EQ(s.SpeedometerVisualOverspeed.get(), overspeed);
    os::SettingsRegistry::instance().removeListenerFromAll(&reader);
}

TEST_F(RouteManagerTest, AVehicleChangeSetsTheRoadLock) {
    settings::Settings& s = settings::Settings::instance();
    routeTo(20 * kManagerUnitsPer111m);
    for (const auto& [vehicle, lock] : {std::pair{1, 0}, std::pair{7, 50}, std::pair{0, 0}}) {
        s.RoutingVehicle.set(vehicle);
        deliverSettings();
        ASSERT_TRUE(finish());
        EXPECT_EQ(s.LockOnRoad.get(), lock) << vehicle;
    }
}

TEST_F(RouteManagerTest, ToggleJamsSwitchesBothOnOnlyWhenBothAreOff) {
    settings::Settings& s = settings::Settings::instance();
    struct Case {
        bool use, show, expected;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{true, true, false}}) {
        s.UseJams.set(c.use);
        s.ShowJams.set(c.show);
        manager->toggleJamsUsage();
        EXPECT_EQ(s.UseJams.get(), c.expected);
        EXPECT_EQ(s.ShowJams.get(), c.expected);
    }
    manager->setJamsOptions(true, false, false);
    EXPECT_FALSE(s.UseJams.get());
    EXPECT_TRUE(s.ShowJams.get());
}

// The online jams client as the traffic part installs it: it has data for
// routing, matches every request, logs its starts and stops and reports
// the status level set by the test.
class ManagerJamsClient final : public app::testing::QuietTrafficSource {
public:
    explicit ManagerJamsClient(std::vector<std::string>& log) : log_(log) {}
    bool hasData(std::int32_t mask) override { return (mask & app::TrafficKind::kOnlineJams) != 0; }
    std::int32_t kinds() override { return app::TrafficKind::kOnlineJams; }
    std::int32_t statusLevel() override { return level; }
    void start() override { log_.push_back("start"); }
    void stop() override { log_.push_back("stop"); }
    std::int32_t level = app::TrafficSource::kNotLoaded;

private:
    std::vector<std::string>& log_;
};

class ManagerTrafficServices final : public app::testing::QuietTrafficServices {
public:
    std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path&) override {
        auto client = std::make_unique<ManagerJamsClient>(log);
        jams = client.get();
        return client;
    }
    std::unique_ptr<app::JamSource> createJamSource(app::TrafficSource& combined) override {
        readsAll = combined.kinds() == app::TrafficKind::kOnlineJams;
        auto source = std::make_unique<testing::FakeJamSource>();
        made = source.get();
        return source;
    }
    std::vector<std::string> log;
    ManagerJamsClient* jams = nullptr;
    testing::FakeJamSource* made = nullptr;
    bool readsAll = false;
};

// The traffic services and the sources made over them, in the application
// for one test.
class TrafficSourcesInstalled {
public:
    TrafficSourcesInstalled(app::Application& application, app::CurrentMapModule& maps,
                            app::TrafficServices& services)
        : application_(application) {
        app::TrafficServices::install(&services);
        application_.modules().enter(std::make_unique<app::ModuleSet>(maps, nullptr));
    }
    ~TrafficSourcesInstalled() {
        application_.modules().destroy<app::ModuleSet>();
        app::TrafficServices::install(nullptr);
    }
    TrafficSourcesInstalled(const TrafficSourcesInstalled&) = delete;
    TrafficSourcesInstalled& operator=(const TrafficSourcesInstalled&) = delete;

private:
    app::Application& application_;
};

// With the traffic sources in the program, every request carries their jam
// source while UseJams is on, and none while it is off; the jams switch
// starts and stops the sources and asks for a route check when they hold
// data already.
TEST_F(RouteManagerTest, RequestsCarryTheTrafficJamSourceWhileJamsAreUsed) {
    ManagerTrafficServices traffic;
    const TrafficSourcesInstalled installed(application, maps, traffic);
    ASSERT_NE(traffic.jams, nullptr);
    settings::Settings& s = settings::Settings::instance();

    struct Case {
        bool useJams;
        bool carries;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.useJams);
        s.UseJams.set(c.useJams);
        const std::size_t before = builds();
        script(BuildStep::Route);
        manager->startCalculation(planPoint(0, 10 * kManagerUnitsPer111m));
        ASSERT_TRUE(finish());
        ASSERT_EQ(builds(), before + 1);
        const app::JamSource* carried = atlas->routing.calls().back().jamSource;
        if (c.carries) {
            ASSERT_NE(traffic.made, nullptr);
            EXPECT_EQ(carried, traffic.made);
            EXPECT_TRUE(traffic.readsAll) << "the combination of every kind";
        } else {
            EXPECT_EQ(carried, nullptr);
        }
    }

    struct Switch {
        const char* name;
        bool use, show, report;
        std::int32_t level;
        std::vector<std::string> heard;
        bool checksRoute;
    };
    const Switch switches[] = {
        {"both off: stopped", false, false, true, 5, {"stop"}, false},
        {"use on, sources idle: started", true, false, true, 0, {"start"}, false},
        {"show on, holding data, not told: started", false, true, false, 5, {"start"}, false},
        {"use on, holding data, told: route checked and started", true, true, true, 4, {"start"}, true},
    };
    for (const Switch& c : switches) {
        SCOPED_TRACE(c.name);
        traffic.jams->level = c.level;
        traffic.log.clear();
        application.messages.clear();
        manager->setJamsOptions(c.show, c.use, c.report);
        EXPECT_EQ(s.UseJams.get(), c.use);
        EXPECT_EQ(s.ShowJams.get(), c.show);
        EXPECT_EQ(traffic.log, c.heard);
        pump();
        EXPECT_EQ(std::count(application.messages.begin(), application.messages.end(),
                             RouteManager::kTrafficChangedCommand),
                  c.checksRoute ? 1 : 0);
    }
}

// A jams check asks again for the route's legs with the jams of every
// source, as a recalculation, and only for a car on roads: pedestrians,
// bicycles and straight-line routes keep theirs.  The answer replaces the
// route when it is faster by more than AutoRerouteSensitivity (5 minutes),
// or whatever it is after the user switched the jams.
TEST_F(RouteManagerTest, AJamsCheckTakesTheRoutesLegsAgainWhenTheJamsMakeThemFaster) {
    ManagerTrafficServices traffic;
    const TrafficSourcesInstalled installed(application, maps, traffic);
    settings::Settings& s = settings::Settings::instance();
    s.UseJams.set(true);

    std::size_t before = builds();
    manager->onJamsUpdated(false, true);
    EXPECT_EQ(builds(), before) << "no route, nothing to check";

    struct Case {
        const char* name;
        std::int32_t vehicle;
        std::int32_t style;
        bool asks;
        std::int32_t newSeconds;
        bool switched;
        bool replaced;
        bool closed = false;
    };
    // The route in place takes 1200 s.
    const Case cases[] = {
        {"pedestrian", 0, 0, false, 0, false, false},
        {"bicycle", 1, 0, false, 0, false, false},
        {"car on a straight line", 2, 1, false, 0, false, false},
        {"car, 15 minutes faster", 2, 0, true, 300, false, true},
        {"car, 4 minutes faster", 2, 0, true, 960, false, false},
        {"car, slower, jams just switched", 2, 0, true, 1500, true, true},
        {"car, slower, the route in place closed", 2, 0, true, 1500, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clearRoute();
        s.RoutingVehicle.set(c.vehicle);
        s.RoutingStyle.set(c.style);
        deliverSettings();
        pump();
        // A straight-line route is drawn without the engine.
        BuildStep first;
        first.seconds = 1200;
        first.jamTime = c.closed ? -1 : 1200 * 16;
        if (c.style == 0) atlas->routing.script(first);
        manager->startCalculation(planPoint(0, 10 * kManagerUnitsPer111m));
        ASSERT_TRUE(finish());
        ASSERT_TRUE(manager->hasRoute());
        if (c.switched) {
            manager->setJamsOptions(true, true, true);
            pump();
        }
        before = builds();
        if (!c.asks) {
            manager->onJamsUpdated(false, true);
            pump();
            EXPECT_EQ(builds(), before);
            EXPECT_EQ(manager->completions().pendingCount(), 0u);
            continue;
        }
        BuildStep check;
        check.length = 2000;
        check.seconds = c.newSeconds;
        check.jamTime = c.newSeconds * 16;
        atlas->routing.script(check);
        manager->onJamsUpdated(false, true);
        ASSERT_TRUE(finish());
        ASSERT_EQ(builds(), before + 1);
        EXPECT_EQ(atlas->routing.calls().back().jamSource, traffic.made);
        EXPECT_EQ(manager->holder().route->length() == 2000, c.replaced);
        EXPECT_TRUE(manager->hasRoute());
    }
}

// What map layers, lists and gauges read of a route.
TEST_F(RouteManagerTest, TheRouteAnswersItsQueries) {
    RouteIteratorHolder legs;
    manager->getDrivenLegs(legs);
    EXPECT_FALSE(legs.isValid());
    EXPECT_FALSE(os::iteratorValid(manager->getRouteIterator3(0)));
    double degrees[2] = {0, 0};
    EXPECT_FALSE(manager->firstRoutePoint(degrees));
    std::int32_t bearing = -1;
    EXPECT_FALSE(manager->getBearingToRoute(bearing));
    EXPECT_EQ(manager->getTimeToNextTarget(), 0);

    BuildStep step;
    step.seconds = 100;
    atlas->routing.script(step);
    const app::RoutePlanPoint target(os::Point{0, 20 * kManagerUnitsPer111m}, os::String(u"Harbour"));
    manager->startCalculation(target);
    ASSERT_TRUE(finish());
    log.take();

    // The list of route points: the target, named, measured to the end.
    std::unique_ptr<app::RouteIterator> points = manager->getRouteIterator3(0);
    ASSERT_TRUE(os::iteratorValid(points));
    EXPECT_EQ(os::testing::toUtf8(points->current().name), "Harbour");
    EXPECT_TRUE(points->current().isPlanPoint());
    EXPECT_EQ(points->current().routeMark, 0);
    points->advance();
    EXPECT_FALSE(points->isValid());
    EXPECT_EQ(os::testing::toUtf8(manager->getCurrentName()), "Harbour");
    EXPECT_EQ(os::testing::toUtf8(manager->currentStreetName()), "Harbour");
    ASSERT_TRUE(manager->firstRoutePoint(degrees));
    EXPECT_NEAR(degrees[1], 0.02, 0.0001);

    // North to the route from the last position, unless that is too close.
    positions.last = {0, 1};
    ASSERT_TRUE(manager->getBearingToRoute(bearing));
    EXPECT_EQ(bearing, 0);
    positions.last = {0, 20 * kManagerUnitsPer111m - 3000};
    EXPECT_FALSE(manager->getBearingToRoute(bearing));

    // 100 s and a fifth.
    EXPECT_EQ(manager->getTimeToNextTarget(), 120);
    manager->getDrivenLegs(legs);
    ASSERT_TRUE(legs.isValid());
    EXPECT_EQ(legs->currentLeg(), manager->holder().route->legs().front().get());
    EXPECT_FALSE(manager->routeCoversElement(1));

    manager->onJamsUpdated(true, true);
    manager->onJamsUpdated(false, false);
    EXPECT_EQ(log.take(), std::vector<std::string>{"jams"});
}

// What the dashboard reads through the seam: the targets by number, the
// seconds still to go and the course to the route in float degrees.
TEST_F(RouteManagerTest, TheDashboardReadsTargetsTimesAndCourseThroughTheSeam) {
    app::RouteManagerSeam& seam = *manager;
    app::RoutePointRecord point;
    point.name = os::String(u"untouched");
    float course = -1.0f;
    EXPECT_EQ(seam.routePointCount(), 0u);
    EXPECT_FALSE(seam.getRoutePoint(0, point));
    EXPECT_EQ(os::testing::toUtf8(point.name), "untouched");
    EXPECT_EQ(seam.remainingTime(), 0u);
    EXPECT_EQ(seam.remainingTimeToNextPoint(), 0u);
    EXPECT_FALSE(seam.desiredCourse(course));

    BuildStep step;
    step.seconds = 100;
    atlas->routing.script(step);
    manager->startCalculation(
        app::RoutePlanPoint(os::Point{0, 20 * kManagerUnitsPer111m}, os::String(u"Harbour")));
    ASSERT_TRUE(finish());
    step.seconds = 50;
    atlas->routing.script(step);
    manager->appendPoint(
        app::RoutePlanPoint(os::Point{0, 40 * kManagerUnitsPer111m}, os::String(u"Lighthouse")));
    ASSERT_TRUE(finish());

    ASSERT_EQ(seam.routePointCount(), 2u);
    ASSERT_TRUE(seam.getRoutePoint(0, point));
    EXPECT_EQ(os::testing::toUtf8(point.name), "Harbour");
    EXPECT_EQ(point.y, 20 * kManagerUnitsPer111m);
    ASSERT_TRUE(seam.getRoutePoint(1, point));
    EXPECT_EQ(os::testing::toUtf8(point.name), "Lighthouse");
    EXPECT_EQ(point.y, 40 * kManagerUnitsPer111m);
    EXPECT_FALSE(seam.getRoutePoint(2, point));
    // Both legs and a fifth, and the first leg and a fifth.
    EXPECT_EQ(seam.remainingTime(), 180u);
    EXPECT_EQ(seam.remainingTimeToNextPoint(), 120u);

    // From 10 units of 111 m west of the first point's line, 20 south of it:
    // atan(1/2), which the whole-degree bearing cuts to 26.
    positions.last = {-10 * kManagerUnitsPer111m, 0};
    ASSERT_TRUE(seam.desiredCourse(course));
    EXPECT_NEAR(course, 26.57f, 0.1f);
    std::int32_t whole = -1;
    ASSERT_TRUE(manager->getBearingToRoute(whole));
    EXPECT_EQ(whole, 26);

    manager->clearRoute();
    EXPECT_EQ(seam.routePointCount(), 0u);
    EXPECT_FALSE(seam.getRoutePoint(0, point));
    EXPECT_EQ(seam.remainingTime(), 0u);
    EXPECT_FALSE(seam.desiredCourse(course));
}

TEST_F(RouteManagerTest, ANewLanguageNamesThePendingPointAndTheTargetsAnew) {
    RecordingManagerWindow window;
    application.setMapWindow(&window);
    manager->startCalculation(
        app::RoutePlanPoint(os::Point{0, 20 * kManagerUnitsPer111m}, os::String(u"Hafen")));
    ASSERT_TRUE(finish());
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager->getPendingPoint(pending));
    manager->setLanguage(0x0409);
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(os::testing::toUtf8(pending.name), "Near the church");
    EXPECT_EQ(os::testing::toUtf8(manager->holder().route->plan().front().name), "Near the church");
    application.setMapWindow(nullptr);
}

// --- Pending and start points -------------------------------------------------------------------------

TEST_F(RouteManagerTest, ThePendingPointKeepsAnActiveStartAndUndoesOneChange) {
    const app::RoutePlanPoint start(os::Point{10, 10}, os::String(u"Start"));
    const app::RoutePlanPoint picked(os::Point{20, 20}, os::String(u"Picked"));
    manager->storePendingPoint(start, true);
    manager->storePendingPoint(picked, false);
    app::RoutePlanPoint out;
    ASSERT_TRUE(manager->getPendingPoint(out));
    EXPECT_EQ(out.position(), start.position());
    EXPECT_TRUE(manager->holder().previousPending.set);
    EXPECT_EQ(manager->holder().previousPending.point.position(), start.position());

    EXPECT_TRUE(manager->restorePendingPoint());
    EXPECT_FALSE(manager->restorePendingPoint());

    // A picked point is not a start of its own until a calculation adopts it.
    manager->clearPendingPoint();
    manager->setPendingPoint(picked, 0);
    EXPECT_FALSE(manager->getPendingPoint(out));
    EXPECT_TRUE(manager->holder().pending.set);

    // While a position source is in use the user picks no start.
    gps->hubRunning = true;
    manager->setPendingPoint(os::Point{99, 99}, os::String(u"Ignored"));
    EXPECT_EQ(manager->holder().pending.point.position(), picked.position());
}

TEST_F(RouteManagerTest, TheStartPointComesFromThePositionThePendingPointOrTheDefault) {
    RecordingManagerWindow window;
    application.setMapWindow(&window);
    struct Case {
        const char* name;
        bool matched;
        std::int32_t pending;  // 0 none, 1 picked, 2 active
        os::Point last;
        std::int32_t found;
        os::Point position;
        bool pendingAfter;
    };
    const Case cases[] = {
        {"matched position", true, 2, {0, 0}, 0, {300, 300}, false},
        {"active pending point", false, 2, {7, 7}, 1, {100, 100}, true},
        {"picked point", false, 1, {7, 7}, 2, {100, 100}, true},
        {"last known position", false, 0, {7, 7}, 0, {7, 7}, false},
        {"nothing known", false, 0, {0, 0}, 3, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clearPendingPoint();
        if (c.pending != 0)
            manager->storePendingPoint(app::RoutePlanPoint(os::Point{100, 100}), c.pending == 2);
        positions.matchedValid = c.matched;
        positions.matched = {300, 300};
        positions.last = c.last;
        app::RoutePlanPoint start;
        const std::int32_t found = manager->startPointFor(start);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(start.position(), c.position);
        manager->adoptStartPoint(start, found);
        app::RoutePlanPoint pending;
        EXPECT_EQ(manager->getPendingPoint(pending), c.pendingAfter);
        if (found == RouteManager::kStartAtPending) {
            EXPECT_EQ(os::testing::toUtf8(start.name), "Near the church");
        }
        if (found == RouteManager::kStartAtPosition) {
            EXPECT_EQ(start.tag, -1);
            EXPECT_EQ(start.index, -1);
            EXPECT_GT(start.name.length(), 0u);
        }
    }
    application.setMapWindow(nullptr);
}

// A route from where the vehicle is, new or a detour, reaches the route
// building at that position and tied to no graph node, which would start the
// route at the node instead.
TEST_F(RouteManagerTest, RoutesFromThePositionStartThereAndOnNoGraphNode) {
    enum Action { kNewRoute, kDetour };
    struct Case {
        const char* name;
        Action action;
        bool matched;
    };
    const Case cases[] = {
        {"new route from the matched position", kNewRoute, true},
        {"new route from the last known position", kNewRoute, false},
        {"detour from the matched position", kDetour, true},
        {"detour from the last known position", kDetour, false},
    };
    const os::Point vehicle{300, 5 * kManagerUnitsPer111m};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clearRoute();
        positions.matchedValid = true;
        positions.matched = {0, 0};
        if (c.action == kDetour) routeTo(20 * kManagerUnitsPer111m);
        positions.matchedValid = c.matched;
        positions.matched = c.matched ? vehicle : os::Point{0, 0};
        positions.last = c.matched ? os::Point{0, 0} : vehicle;
        script(BuildStep::Route);
        const std::size_t before = builds();
        if (c.action == kNewRoute) {
            manager->startCalculation(planPoint(0, 30 * kManagerUnitsPer111m));
        } else {
            manager->detour(nullptr, false);
        }
        ASSERT_TRUE(finish());
        const std::vector<testing::BuildCall> calls = atlas->routing.calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().fromX, vehicle.x);
        EXPECT_EQ(calls.back().fromY, vehicle.y);
        EXPECT_EQ(calls.back().fromIndex, -1);
        EXPECT_TRUE(manager->hasRoute());
    }
    positions.matchedValid = false;
    positions.last = {0, 0};
}

// --- Routes from elsewhere ------------------------------------------------------------------------------

app::RouteDescription managerDescription(std::int32_t points, bool followPoints) {
    app::RouteDescription description;
    for (std::int32_t i = 0; i < points; ++i)
        description.points.pushBack(app::RoutePlanPoint(os::Point{0, i * 10 * kManagerUnitsPer111m},
                                                        os::String(i == 0 ? u"From" : u"To")));
    description.followPoints = followPoints;
    return description;
}

TEST_F(RouteManagerTest, ARouteToFollowPointByPointIsInstalledAtOnce) {
    manager->setRouteFromDescription(managerDescription(1, true));
    EXPECT_FALSE(manager->hasRoute());

    manager->setRouteFromDescription(managerDescription(3, true));
    ASSERT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);
    EXPECT_EQ(builds(), 0u);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteCalculated"});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "event"}));
    // Measured from the start, which is the route's first point.
    RouteIteratorHolder points;
    manager->getRouteIterator3(points, 0);
    ASSERT_TRUE(points.isValid());
    EXPECT_EQ(manager->distanceToRoute(), 0u);
    EXPECT_GT(points->currentConst().distance, 1000);
    EXPECT_EQ(manager->getRouteDistance(), static_cast<std::uint32_t>(points->currentConst().distance));
    EXPECT_EQ(manager->remainingDistance(), manager->getRouteDistance());
    EXPECT_FALSE(manager->longRoute());
    EXPECT_EQ(manager->getTargetCount(), 1u);
    // Its start was the first point: the pending point.
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(pending.position(), (os::Point{0, 0}));
}

TEST_F(RouteManagerTest, ARouteDescriptionIsCalculatedLegByLegFromTheStart) {
    positions.matchedValid = true;
    positions.matched = {777, 0};
    manager->setRouteFromDescription(managerDescription(3, false));
    EXPECT_EQ(manager->getState(), RouteManager::kCalculating);
    ASSERT_TRUE(finish());
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    ASSERT_EQ(calls.size(), 2u);
    // From the current position, not from the description's first point.
    EXPECT_EQ(calls[0].fromX, 777);
    EXPECT_EQ(manager->getTargetCount(), 2u);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "event"}));
}

TEST_F(RouteManagerTest, TheStoredRouteIsCalculatedAgainAtTheNextStart) {
    routeTo(20 * kManagerUnitsPer111m);
    // Shutting down stores the route once more.
    manager.reset();
    manager = std::make_unique<RouteManager>(application, service.get(), &maps, os::Path(u"\\DataRoute.bin"));
    manager->addListener(&log);
    os::Cache::instance().purge();
    EXPECT_EQ(manager->loadRoute(), RouteStoreLoad::kRoute);
    EXPECT_EQ(manager->getState(), RouteManager::kCalculating);
    ASSERT_TRUE(finish());
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(manager->getTargetCount(), 1u);
    const std::vector<testing::BuildCall> calls = atlas->routing.calls();
    EXPECT_EQ(calls.size(), 2u);
}

// A damaged store comes back as such, forgotten, with nothing calculated:
// telling the user is the caller's part.
TEST_F(RouteManagerTest, ADamagedStoredRouteIsReportedToTheCallerAndForgotten) {
    root.writeFile("DataRoute.bin", "CRC2R5 not a route");
    os::Cache::instance().purge();
    settings::Settings::instance().LoadActiveRoute.set(true);
    EXPECT_EQ(manager->loadRoute(), RouteStoreLoad::kDamaged);
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_FALSE(settings::Settings::instance().LoadActiveRoute.get());
    EXPECT_FALSE(root.existsOnHost("DataRoute.bin"));
    EXPECT_TRUE(manager->storePath().text().equals(os::String(u"\\DataRoute.bin")));
}

TEST_F(RouteManagerTest, TheDemonstrationDriveGivesBackThePlan) {
    int runs = 0, deleted = 0;
    manager->restoreState(std::make_unique<ManagerCompletion>(runs, deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(manager->completions().pendingCount(), 0u);

    routeTo(20 * kManagerUnitsPer111m);
    manager->saveState();
    manager->dropRoute();
    EXPECT_FALSE(manager->hasRoute());
    manager->clearRouteCore();
    EXPECT_EQ(manager->getTargetCount(), 0u);
    manager->restoreState(std::make_unique<ManagerCompletion>(runs, deleted));
    // The same vehicle: the plan is rebuilt as a recalculation.
    EXPECT_EQ(manager->getState(), RouteManager::kRecalculating);
    EXPECT_EQ(manager->getTargetCount(), 1u);
    ASSERT_TRUE(finish());
    pump();
    EXPECT_TRUE(manager->hasRoute());
    EXPECT_EQ(runs, 1);

    // Discarded, nothing comes back.
    manager->saveState();
    manager->clearHolderFlag();
    manager->restoreState(std::make_unique<ManagerCompletion>(runs, deleted));
    EXPECT_EQ(deleted, 3);
}

TEST_F(RouteManagerTest, ClosingTheAtlasDropsTheRouteButKeepsItsTargets) {
    routeTo(20 * kManagerUnitsPer111m);
    maps.close();
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_EQ(manager->getTargetCount(), 1u);
    EXPECT_TRUE(log.take().empty());
}

// A map whose road elements give a kind and speed, and a polyline whose
// third coordinate is the route value; one of them cannot be read.
class NextElementMap final : public map::testing::TestMap {
public:
    NextElementMap() : TestMap(map::MapFileLocation{os::String(u"\\next.map"), 0, nullptr}) {}
    bool loadElementParts(std::int32_t id, map::RoadPoint* data, std::uint32_t parts, std::int32_t) override {
        askedParts = parts;
        if (id == kUnreadable) return false;
        data->roadCategory = static_cast<std::uint16_t>(id);
        data->classSpeed = 40;
        void* memory = os::Memory::allocate(2 * sizeof(os::Point3), true);
        auto* points = static_cast<os::Point3*>(memory);
        points[0] = os::Point3{id, 0, 10};
        points[1] = os::Point3{id, 100, 20};
        data->polyline3D = map::OwnedPoints<os::Point3>(points);
        data->pointCount = 2;
        return true;
    }
    static constexpr std::int32_t kUnreadable = 13;
    std::uint32_t askedParts = 0;
};

// The fix history's question: which element comes after this one on the
// route, with its data; repeated items of one element are one element.
TEST_F(RouteManagerTest, TheNextRoadElementComesFromTheRouteAndTheOpenAtlas) {
    NextElementMap atlas;
    map::Map* previous = map::Map::currentMap();
    map::Map::setCurrentMap(&atlas);
    map::RoadPoint data;
    EXPECT_EQ(manager->nextRoadElement(11, data), -1) << "no route";

    CompositeRoute planned;
    auto leg = std::make_unique<FakeRoute>(3000);
    for (const std::int32_t id : {11, 11, -1, 12, 13, 14}) {
        RoutePoint item;
        item.elementId = id;
        leg->elements.pushBack(item);
    }
    ASSERT_TRUE(planned.appendLeg(std::move(leg), planPoint(0, 40 * kManagerUnitsPer111m)));
    manager->installPlannedRouteFrom(planned, app::RouteOptions(), 0, planPoint(0, 0));

    EXPECT_EQ(manager->nextRoadElement(11, data), 12);
    EXPECT_EQ(atlas.askedParts, map::RoadPoint::kSummary | map::RoadPoint::kPolyline3D);
    EXPECT_EQ(data.roadCategory, 12);
    EXPECT_EQ(data.classSpeed, 40);
    ASSERT_EQ(data.pointCount, 2u);
    EXPECT_EQ(data.polyline3D[1].y, 100);
    EXPECT_EQ(data.polyline3D[1].z, 20);
    const struct {
        std::int32_t after;
        std::int32_t next;
    } cases[] = {{12, -1}, {NextElementMap::kUnreadable, 14}, {14, -1}, {99, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(manager->nextRoadElement(c.after, data), c.next) << c.after;

    map::Map::setCurrentMap(nullptr);
    EXPECT_EQ(manager->nextRoadElement(11, data), -1) << "no atlas open";
    map::Map::setCurrentMap(previous);
}

// --- Following the route ---------------------------------------------------------------------------

// A leg whose points the test lays out: flags, element, position in metres
// around the road network's origin, metres to the next point.  Passing
// drops points from the front; each point's distance is the rest of the leg.
class TrackLeg final : public Route {
public:
    struct Spot {
        std::uint32_t flags;
        std::int32_t element;
        double east;
        double north;
    };

    TrackLeg(std::vector<Spot> spots, bool costed) : costed_(costed) {
        for (std::size_t i = 0; i < spots.size(); ++i) {
            RoutePoint point;
            point.setFlags(spots[i].flags);
            point.elementId = spots[i].element;
            const os::Point at = testing::FakeRoadNetwork::unitsAt(spots[i].east, spots[i].north);
            point.position = os::Point3{at.x, at.y, 0};
            points_.pushBack(point);
        }
        // The leg ends where its target lies: the last spot.
        for (std::uint32_t i = points_.size(); i-- > 0;) {
            const bool last = i + 1 == points_.size();
            points_[i].value32 =
                last ? 0
                     : static_cast<std::int32_t>(
                           os::geo::distance({points_[i].position.x, points_[i].position.y},
                                             {points_[i + 1].position.x, points_[i + 1].position.y}));
            points_[i].distance = last ? 0 : points_[i + 1].distance + points_[i].value32;
        }
        // The target itself is the route's point between the legs.
        points_.popBack();
    }

    // Point index turns by angle degrees (positive right); every point lies
    // on a road of the given kind.
    void turnAt(std::uint32_t index, std::int32_t angle) {
        RoutePoint& p = points_[index];
        p.setWithManeuver(p.position, p.elementId, p.flags(), os::String(), p.kind(), 0, 0, angle,
                          Maneuver::turn(angle, 0, RouteIteratorHolder(), RouteIteratorHolder()), p.value32,
                          p.distance, 0);
    }
    void setRoadKind(std::uint32_t kind) {
        for (std::uint32_t i = 0; i < points_.size(); ++i) points_[i].setKind(kind);
    }

    RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override { return {}; }
    RouteIteratorHolder createTurnIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createPointIterator(std::int32_t offset) override {
        const std::uint32_t at = first_ + static_cast<std::uint32_t>(std::max(offset, 0));
        if (at >= points_.size()) return {};
        return RouteIteratorHolder(new RoutePointVectorIterator(points_, at));
    }
    RouteIteratorHolder createShapeIterator(std::int32_t offset) override {
        return createPointIterator(offset);
    }
    RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createElementIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createContinuationIterator(bool) override { return {}; }
    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override {
        if (first_ >= points_.size()) return 0;
        return points_[first_].distance;
    }
    std::int32_t pathCost() override { return costed_ ? length() : 0; }
    TravelTime travelTime(app::JamSource*, float) override { return {length() / 10, 0}; }
    std::int32_t jamTime(app::JamSource*) override { return pathCost(); }
    bool hasPathCost() const override { return costed_; }
    bool coversElement(std::int32_t element) override {
        for (std::uint32_t i = first_; i < points_.size(); ++i)
            if (points_[i].elementId == element) return true;
        return false;
    }
    bool atEnd() const override { return first_ >= points_.size(); }
    bool hasPassedPoints() const override { return first_ > 0; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    bool advance(std::uint32_t n, std::uint32_t& passed, RoutePoint* out) override {
        passed = std::min<std::uint32_t>(n, points_.size() - first_);
        first_ += passed;
        if (passed > 0 && out != nullptr) *out = points_[first_ - 1];
        return first_ < points_.size();
    }
    std::unique_ptr<Route> clone() const override { return std::make_unique<TrackLeg>(*this); }

private:
    os::Vector<RoutePoint> points_;
    std::uint32_t first_ = 0;
    bool costed_;
    os::Rect bounds_;
};

// A wall clock the test moves; the manager reads it for UTC and local time.
class FollowClock final : public os::LocalClock {
public:
    os::DateTime now() override { return time; }
    void pass(std::int32_t seconds) { time = time.addSeconds(seconds); }
    // An hour after the real time the manager was built at.
    os::DateTime time = os::DateTime(true).addSeconds(3600);
};

class RouteFollowingTest : public RouteManagerTest {
protected:
    using Spot = TrackLeg::Spot;
    static constexpr std::uint32_t kOnGraph = RoutePoint::kBuilt;

    // The id of a fake road network's road r, in its stored direction.
    static std::int32_t road(std::uint32_t r) {
        return static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(r));
    }

    RouteFollowingTest() { manager->setClock(&clock); }
    ~RouteFollowingTest() override {
        manager->setClock(nullptr);
        installTracker(nullptr);
    }

    // Installs legs ending at their last spots, planned from start; shape
    // changes each leg before it is installed.
    void install(std::vector<std::vector<Spot>> legs, bool costed = false,
                 os::Point start = testing::FakeRoadNetwork::unitsAt(0, 0),
                 const std::function<void(TrackLeg&)>& shape = nullptr) {
        // A routing setting the test changed reaches the manager while it
        // has no route yet: delivered after the install, it would start a
        // recalculation whose result, installed whenever the worker is
        // quick enough to hand it back within the pump, would replace the legs.
        deliverSettings();
        CompositeRoute route;
        for (std::vector<Spot>& spots : legs) {
            const Spot end = spots.back();
            auto leg = std::make_unique<TrackLeg>(std::move(spots), costed);
            if (shape) shape(*leg);
            ASSERT_TRUE(
                route.appendLeg(std::move(leg),
                                app::RoutePlanPoint(testing::FakeRoadNetwork::unitsAt(end.east, end.north))));
        }
        route.refreshTargetDistances();
        app::RoutePlanPoint from(start);
        manager->installPlannedRouteFrom(route, app::RouteOptions::fromSettings(), 0, from);
        pump();
        log.take();
        sounds.played.clear();
        sounds.voices.clear();
        application.messages.clear();
    }
    // A road matcher over the network, which fixes reach before the manager.
    void matchOn(testing::FakeRoadNetwork& network) {
        installTracker(std::make_unique<RoadMatcher>([&network]() -> RoadQueries* { return &network; }));
    }
    // A fix at metres (east, north) heading north, one second after the last.
    void fixAt(double east, double north, float heading = 0.0f) {
        seconds_ += 1.0;
        clock.pass(1);
        const app::GpsFix fix =
            testing::fixAt(testing::FakeRoadNetwork::unitsAt(east, north), seconds_, 36.0f, heading, 5.0f);
        if (RoadMatcher* matcher = tracker.get()) matcher->onFix(fix);
        manager->onFix(fix);
    }

    FollowClock clock;
    double seconds_ = 0.0;
};

TEST_F(RouteFollowingTest, AFixWithoutAPositionStopsFollowingAndAnEmptyOneIsIgnored) {
    install({{{0, -1, 0, 0}, {0, -1, 0, 500}, {0, -1, 0, 1000}}});
    ASSERT_EQ(manager->getState(), RouteManager::kOnRoute);
    app::GpsFix empty;
    manager->onFix(empty);
    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute);

    app::GpsFix timeOnly;
    timeOnly.flags = app::GpsFix::FIX_TIME;
    manager->onFix(timeOnly);
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(sounds.played.empty());

    // Without road matching and straight routes a position is not followed
    // either: the route's first point becomes the start of the next
    // calculation.
    fixAt(0, 100);
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(pending.position(), testing::FakeRoadNetwork::unitsAt(0, 0));
}

// Points off the road graph are passed once the position lies beyond the
// sector they face; the destination within 100 m is reached.
TEST_F(RouteFollowingTest, AStraightRouteIsPassedSectorBySectorToItsDestination) {
    settings::Settings::instance().RoutingStyle.set(1);
    install({{{0, -1, 0, 0}, {0, -1, 0, 200}, {0, -1, 0, 400}, {0, -1, 0, 600}}});
    manager->storePendingPoint(app::RoutePlanPoint(testing::FakeRoadNetwork::unitsAt(0, 0)), true);

    // Starting from the pending point passes the route's start.
    fixAt(0, 10);
    EXPECT_EQ(log.take(), std::vector<std::string>{"advanced 1 0"});
    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute);

    struct Step {
        double north;
        std::vector<std::string> heard;
    };
    const Step steps[] = {
        {150, {}},                // short of the point at 200 m
        {250, {"advanced 1 0"}},  // beyond it
        {300, {}},                // short of the point at 400 m
        {440, {"advanced 1 0"}},  // beyond it, 160 m from the destination
    };
    for (const Step& step : steps) {
        fixAt(0, step.north);
        EXPECT_EQ(log.take(), step.heard) << step.north;
        EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << step.north;
    }
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_TRUE(application.messages.empty());

    // 60 m from the destination: arrived.
    fixAt(0, 540);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"advanced 1 1", "arrived", "event"}));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteEnd"});
    EXPECT_FALSE(manager->hasRoute());
    EXPECT_EQ(manager->getState(), RouteManager::kArrived);
    EXPECT_EQ(application.messages, std::vector<std::int32_t>{26});
}

TEST_F(RouteFollowingTest, AStraightRouteAbove360KmhPassesItsStartAtOnce) {
    settings::Settings::instance().RoutingStyle.set(1);
    install({{{0, -1, 0, 0}, {0, -1, 0, 2000}, {0, -1, 0, 4000}}});
    manager->clearPendingPoint();
    positions.speedKmh = 350.0f;
    fixAt(0, -300);
    EXPECT_TRUE(log.take().empty());
    positions.speedKmh = 400.0f;
    fixAt(0, -200);
    EXPECT_EQ(log.take(), std::vector<std::string>{"advanced 1 0"});
}

// The candidate on the route's element passes the points behind it; once
// only the via point is left of its leg, a costed route passes it too.
TEST_F(RouteFollowingTest, ARoadCandidateOnTheRoutePassesItsPointsAndThenTheViaPoint) {
    testing::FakeRoadNetwork network;
    network.addRoad(network.addNode(0, 0), network.addNode(400, 0));
    network.addRoad(network.addNode(400, 0), network.addNode(1000, 0));
    const auto first = static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(0));
    const auto second = static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(1));
    matchOn(network);
    install({{{kOnGraph, first, 0, 0}, {kOnGraph, second, 400, 0}, {kOnGraph, second, 1000, 0}},
             {{kOnGraph, -1, 1000, 0}, {kOnGraph, -1, 1500, 0}}},
            true);
    for (double east = 20; east <= 100; east += 10) fixAt(east, 2, 90.0f);
    EXPECT_EQ(log.take(), std::vector<std::string>{"advanced 1 0"});
    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute);
    EXPECT_NEAR(manager->remainingDistance(), 1400u, 5u);

    for (double east = 420; east <= 500; east += 10) fixAt(east, 2, 90.0f);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"advanced 1 0", "advanced 1 1"}));
    EXPECT_EQ(manager->getTargetCount(), 1u);
    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute);
}

// A target less than 20 m beyond the matched position goes with the
// points before it.
TEST_F(RouteFollowingTest, AMatchPassesTheLastPointBeforeATargetWithin20m) {
    testing::FakeRoadNetwork network;
    network.addRoad(network.addNode(0, 0), network.addNode(400, 0));
    const auto road = static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(0));
    const struct {
        double east;
        const char* heard;
    } cases[] = {{300, "advanced 1 0"}, {385, "advanced 2 0"}};
    for (const auto& c : cases) {
        matchOn(network);
        install({{{kOnGraph, road, 0, 0}, {kOnGraph, road, 390, 0}, {kOnGraph, road, 400, 0}},
                 {{kOnGraph, -1, 400, 0}, {kOnGraph, -1, 900, 0}}},
                true);
        fixAt(c.east, 2, 90.0f);
        EXPECT_EQ(log.take(), std::vector<std::string>{c.heard}) << c.east;
    }
}

// The route's head is the first point ahead of the vehicle, wherever the
// segment it is matched on begins and ends: past a point inside the segment
// and on the leg after a via point, the distance left is measured ahead.
TEST_F(RouteFollowingTest, TheDistanceLeftIsMeasuredAheadOfThePointsBehindTheVehicle) {
    testing::FakeRoadNetwork network;
    const std::uint32_t west = network.addNode(0, 0);
    const std::uint32_t via = network.addNode(1000, 0);
    const std::uint32_t bend = network.addNode(1800, 0);
    network.addRoad(west, via);
    network.addRoad(via, bend);
    network.addRoad(bend, network.addNode(2400, 0));
    matchOn(network);
    // A point halfway along the first road; the second leg begins at the
    // via point, on the second road, and ends inside the third.
    install({{{kOnGraph, road(0), 0, 0},
              {kOnGraph, road(0), 500, 0},
              {kOnGraph, road(1), 1000, 0},
              {0, -1, 1000, 0}},
             {{kOnGraph, road(1), 1000, 0},
              {kOnGraph, road(2), 1800, 0},
              {kOnGraph, road(2), 2200, 0},
              {0, -1, 2200, 0}}},
            true);
    const double checks[] = {300, 700, 1300, 1700, 2000};
    std::size_t next = 0;
    for (double east = 20; east < 2200 && next < std::size(checks); east += 20) {
        fixAt(east, 2, 90.0f);
        ASSERT_EQ(manager->getState(), RouteManager::kOnRoute) << east;
        if (east == checks[next]) {
            EXPECT_NEAR(manager->remainingDistance(), 2200.0 - east, 5.0) << east;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(checks));
}

// A destination on a junction, where the route ends with its road point and
// the target at one spot, is reached driving up to it even when a point on
// the last road lies behind the vehicle.
TEST_F(RouteFollowingTest, ADestinationOnAJunctionIsReached) {
    testing::FakeRoadNetwork network;
    const std::uint32_t junction = network.addNode(600, 0);
    network.addRoad(network.addNode(0, 0), junction);
    network.addRoad(junction, network.addNode(1200, 0));
    network.addRoad(junction, network.addNode(600, 600));
    matchOn(network);
    const auto road = static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(0));
    install(
        {{{kOnGraph, road, 0, 0}, {kOnGraph, road, 300, 0}, {kOnGraph, -1, 600, 0}, {kOnGraph, -1, 600, 0}}},
        true);
    for (double east = 20; east <= 600 && manager->hasRoute(); east += 20) fixAt(east, 1, 90.0f);
    for (int second = 0; second < 5 && manager->hasRoute(); ++second) fixAt(600, 0, 0.0f);
    EXPECT_EQ(manager->getState(), RouteManager::kArrived);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteEnd"});
    EXPECT_EQ(application.messages, std::vector<std::int32_t>{26});
}

// Standing on the junction where the route starts, the vehicle may be
// matched on any of its roads; it is on the route all the same.
TEST_F(RouteFollowingTest, StandingOnTheStartJunctionIsOnTheRouteWhicheverRoadItIsMatchedOn) {
    // The route begins with its start or at once with the road, on the
    // junction or inside the road east, where the vehicle standing can be
    // matched on either way of it.
    for (const double startEast : {0.0, 300.0})
        for (const bool startFirst : {true, false})
            for (const float heading : {0.0f, 90.0f, 180.0f, 270.0f}) {
                SCOPED_TRACE(heading);
                SCOPED_TRACE(startFirst);
                SCOPED_TRACE(startEast);
                testing::FakeRoadNetwork network;
                const std::uint32_t junction = network.addNode(0, 0);
                const std::uint32_t east = network.addNode(600, 0);
                network.addRoad(junction, east);
                network.addRoad(east, network.addNode(1200, 0));
                network.addRoad(junction, network.addNode(0, 600));
                network.addRoad(network.addNode(-600, 0), junction);
                network.addRoad(network.addNode(0, -600), junction);
                matchOn(network);
                std::vector<Spot> spots = {{kOnGraph, road(0), startEast, 0},
                                           {kOnGraph, road(1), 600, 0},
                                           {kOnGraph, road(1), 1100, 0},
                                           {0, -1, 1100, 0}};
                if (startFirst) spots.insert(spots.begin(), Spot{RoutePoint::kPlanTarget, -1, startEast, 0});
                install({spots}, true, testing::FakeRoadNetwork::unitsAt(startEast, 0));
                for (int second = 0; second < 10; ++second) {
                    fixAt(startEast, 0, heading);
                    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << second;
                }
                double last = 0.0;
                for (double at = startEast + 20; at < 1000; at += 40) {
                    fixAt(at, 1, 90.0f);
                    EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << at;
                    last = at;
                }
                EXPECT_TRUE(manager->offRouteTimes().empty());
                EXPECT_NEAR(manager->remainingDistance(), 1100.0 - last, 5.0);
            }
}

// Standing on a junction inside the route, where one of its roads ends and
// the next begins and a crossing road meets them, the vehicle may be
// matched on any road of the junction (a standing vehicle's heading says
// little); it is on the route all the same, whether it stopped short of the
// junction's route point or was already moved past it.
TEST_F(RouteFollowingTest, StandingOnAJunctionInsideTheRouteIsOnTheRouteWhicheverRoadItIsMatchedOn) {
    // Driven up to the junction, or to the junction and a little beyond
    // and back onto it.
    for (const double beyond : {0.0, 10.0})
        for (const float heading : {0.0f, 90.0f, 180.0f, 270.0f}) {
            SCOPED_TRACE(heading);
            SCOPED_TRACE(beyond);
            testing::FakeRoadNetwork network;
            const std::uint32_t junction = network.addNode(600, 0);
            network.addRoad(network.addNode(0, 0), junction);
            network.addRoad(junction, network.addNode(1200, 0));
            network.addRoad(junction, network.addNode(600, 600));
            network.addRoad(network.addNode(600, -600), junction);
            matchOn(network);
            install({{{kOnGraph, road(0), 0, 0},
                      {kOnGraph, road(0), 300, 0},
                      {kOnGraph, road(1), 600, 0},
                      {kOnGraph, road(1), 1100, 0},
                      {0, -1, 1100, 0}}},
                    true);
            for (double east = 20; east < 600; east += 20) fixAt(east, 1, 90.0f);
            if (beyond > 0) fixAt(600 + beyond, 1, 90.0f);
            ASSERT_EQ(manager->getState(), RouteManager::kOnRoute);
            for (int second = 0; second < 10; ++second) {
                fixAt(600, 0, heading);
                EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << second;
            }
            EXPECT_TRUE(manager->offRouteTimes().empty());
            double last = 600;
            for (double at = 620; at < 1000; at += 40) {
                fixAt(at, 0, 90.0f);
                EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << at;
                last = at;
            }
            EXPECT_TRUE(manager->offRouteTimes().empty());
            EXPECT_NEAR(manager->remainingDistance(), 1100.0 - last, 5.0);
        }
}

TEST_F(RouteFollowingTest, LeavingTheRouteSoundsOnceAndAsksForDetoursNotTooSoonAfterAChange) {
    testing::FakeRoadNetwork network;
    // The route runs north; the vehicle drives east on another road.
    network.addRoad(network.addNode(-500, 0), network.addNode(500, 0));
    matchOn(network);
    install({{{kOnGraph, 7, 0, 0}, {kOnGraph, 8, 0, 500}, {kOnGraph, 8, 0, 1000}}}, true);
    const std::size_t before = builds();
    // The detours find nothing: the route stays.
    script(BuildStep::NoRoute);
    script(BuildStep::NoRoute);

    fixAt(100, 0, 90.0f);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteOut"});
    EXPECT_EQ(manager->getState(), RouteManager::kRecalculating);
    EXPECT_EQ(manager->offRouteTimes().size(), 1u);
    ASSERT_TRUE(finish());
    EXPECT_EQ(builds(), before + 1);
    ASSERT_TRUE(manager->hasRoute());
    sounds.played.clear();

    // The detour just came back: off the route for 4 s more, nothing.
    for (int i = 0; i < 4; ++i) fixAt(110 + 10 * i, 0, 90.0f);
    EXPECT_EQ(manager->getState(), RouteManager::kOffRoute);
    EXPECT_EQ(manager->offRouteTimes().size(), 1u);
    // Five seconds after the change the next detour goes, without the sound:
    // the vehicle was not on the route.
    fixAt(150, 0, 90.0f);
    EXPECT_EQ(manager->getState(), RouteManager::kRecalculating);
    EXPECT_EQ(manager->offRouteTimes().size(), 2u);
    // While it is calculated a further fix off the route asks nothing.
    fixAt(160, 0, 90.0f);
    ASSERT_TRUE(finish());
    EXPECT_EQ(builds(), before + 2);
    EXPECT_EQ(manager->offRouteTimes().size(), 2u);
    EXPECT_TRUE(sounds.played.empty());
}

// The route's tail is kept unless the vehicle left the route three times
// within 180 s while at least 800 m from where the route was planned.
TEST_F(RouteFollowingTest, TheDetourKeepsTheTailUnlessTheRouteIsLeftOftenFarFromItsStart) {
    install({{{0, -1, 0, 0}, {0, -1, 0, 5000}}});
    const os::Point far = testing::FakeRoadNetwork::unitsAt(900, 0);
    const os::Point near = testing::FakeRoadNetwork::unitsAt(700, 0);
    struct Case {
        std::vector<std::int32_t> secondsAgo;
        os::Point start;
        bool keeps;
        std::size_t left;
    };
    const Case cases[] = {
        {{100, 10}, far, true, 2},     {{170, 100, 0}, far, false, 3},      {{170, 100, 0}, near, true, 3},
        {{200, 100, 0}, far, true, 2}, {{181, 179, 100, 0}, far, false, 3},
    };
    for (const Case& c : cases) {
        std::vector<os::DateTime>& times = manager->offRouteTimes();
        times.clear();
        for (std::int32_t ago : c.secondsAgo) {
            os::DateTime t = clock.time.addSeconds(-ago);
            t.utc = false;
            times.push_back(t);
        }
        EXPECT_EQ(manager->keepsRouteTail(c.start), c.keeps) << c.secondsAgo.size() << " " << c.secondsAgo[0];
        EXPECT_EQ(times.size(), c.left) << c.secondsAgo[0];
    }
}

// The next 100 m of the route, element by element, not the road the
// vehicle is on; the ring keeps the last five.
TEST_F(RouteFollowingTest, TheUserJamTakesTheRoutesElementsOfTheNextMetres) {
    install({{{kOnGraph, 5, 0, 0},
              {kOnGraph, 5, 0, 40},
              {kOnGraph, 6, 0, 80},
              {0, -1, 0, 90},
              {kOnGraph, 7, 0, 110},
              {kOnGraph, 8, 0, 200}}});
    // Without a user-jam module nothing is marked.
    EXPECT_FALSE(manager->userJam(100));
    EXPECT_EQ(manager->userJamIndex(), 0);

    manager->collectUserJam(100);
    EXPECT_EQ(manager->userJamSlot(0), (std::vector<std::int32_t>{5, 6}));
    manager->collectUserJam(30);
    EXPECT_EQ(manager->userJamSlot(1), (std::vector<std::int32_t>{5}));
    for (int i = 0; i < 3; ++i) manager->collectUserJam(0);
    EXPECT_EQ(manager->userJamIndex(), 0);
    manager->collectUserJam(120);
    EXPECT_EQ(manager->userJamSlot(0), (std::vector<std::int32_t>{5, 6, 7}));
    EXPECT_EQ(manager->userJamSlot(1), (std::vector<std::int32_t>{5}));
    manager->clearUserJams();
    EXPECT_TRUE(manager->userJamSlot(0).empty());
}

// The via point is announced once inside 250 m and beyond the distance the
// sound needs; passing it re-arms the sound for the next one, which is not
// announced with the distance left over from the one passed.
TEST_F(RouteFollowingTest, TheViaPointSoundComesOnceForEachViaPoint) {
    settings::Settings::instance().RoutingStyle.set(1);
    install({{{0, -1, 0, 0}, {0, -1, 0, 100}, {0, -1, 0, 400}},
             {{0, -1, 0, 400}, {0, -1, 0, 800}},
             {{0, -1, 0, 800}, {0, -1, 0, 1200}}});
    // 6.5 s of sound and margin at 10 m/s: 65 m.
    positions.speedKmh = 36.0f;
    struct Step {
        double north;
        bool heard;
    };
    const Step steps[] = {{20, false},  {110, false}, {200, false}, {250, true}, {280, false}, {320, false},
                          {420, false}, {500, false}, {620, false}, {650, true}, {700, false}, {760, false}};
    for (const Step& step : steps) {
        sounds.played.clear();
        fixAt(0, step.north);
        EXPECT_EQ(sounds.played,
                  step.heard ? std::vector<std::string>{"RouteViaPoint"} : std::vector<std::string>{})
            << step.north << " " << manager->nextTargetDistance();
    }
    // The second via point lies behind, 40 m back.
    EXPECT_EQ(manager->getTargetCount(), 1u);
}

// Losing the roads keeps the last road position as the start of the next
// calculation, until the sources stop.
TEST_F(RouteFollowingTest, TheLastRoadPositionIsTheStartUntilTheSourcesStop) {
    testing::FakeRoadNetwork network;
    network.addRoad(network.addNode(0, 0), network.addNode(400, 0));
    const auto road = static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(0));
    matchOn(network);
    install({{{kOnGraph, road, 0, 0}, {kOnGraph, road, 400, 0}, {kOnGraph, -1, 2000, 0}}}, true);
    fixAt(100, 2, 90.0f);
    const RoadCandidate* candidate = manager->findRouteCandidate(true);
    ASSERT_NE(candidate, nullptr);
    const os::Point matched = candidate->projected;
    // Far from every road.
    fixAt(1500, 600, 90.0f);
    ASSERT_EQ(manager->findRouteCandidate(true), nullptr);
    EXPECT_EQ(manager->getState(), RouteManager::kNotFollowing);
    app::RoutePlanPoint pending;
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(pending.position(), matched);

    manager->onGpsStopped(false);
    fixAt(1500, 610, 90.0f);
    ASSERT_TRUE(manager->getPendingPoint(pending));
    EXPECT_EQ(pending.position(), matched);

    manager->onGpsStopped(true);
    fixAt(1500, 620, 90.0f);
    ASSERT_TRUE(manager->getPendingPoint(pending));
    RouteIteratorHolder points;
    manager->getRouteIterator3(points, 0);
    ASSERT_TRUE(points.isValid());
    EXPECT_EQ(pending.position(),
              (os::Point{points->currentConst().position.x, points->currentConst().position.y}));
}

// The user-jam values the traffic part's store receives, by map.
class RecordingJamTable final : public app::JamTable {
public:
    void setValue(std::uint32_t localId, std::uint8_t value) override { values[localId] = value; }
    void markChanged() override {}
    std::map<std::uint32_t, std::uint8_t> values;
};

class RecordingJamStore final : public app::JamStore {
public:
    std::int32_t jamLevel(std::int32_t, std::uint32_t, std::int32_t&, std::int32_t&) override { return -1; }
    bool hasData() override { return true; }
    void refresh() override { ++refreshes; }
    void setReference(const os::Point&) override {}
    void setMap(app::OpenedMap*) override {}
    void reload() override {}
    app::JamTable& table(std::int32_t mapNumber) override { return tables[mapNumber]; }
    std::map<std::int32_t, RecordingJamTable> tables;
    int refreshes = 0;
};

class JamStoreServices final : public app::testing::QuietTrafficServices {
public:
    std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path&) override { return nullptr; }
    std::unique_ptr<app::TrafficSource> createTmcSource(app::Module&) override { return nullptr; }
    std::shared_ptr<app::JamStore> openJamStore(const os::String&, std::int32_t, std::int32_t) override {
        return store;
    }
    bool gpsOn() override { return false; }
    bool lastKnownPosition(os::Point&) override { return false; }
    os::Point mapAnchorPosition() override { return {0, 0}; }
    std::shared_ptr<RecordingJamStore> store = std::make_shared<RecordingJamStore>();
};

// With the traffic part's user jams, leaving the route closes its next
// 100 m and only those; the ring's older jams stay until cleared.
TEST_F(RouteFollowingTest, LeavingTheRouteClosesItsNext100mForTheUserJams) {
    JamStoreServices services;
    // The set listens to the map module, which goes before the application.
    const TrafficSourcesInstalled installed(application, maps, services);
    testing::FakeRoadNetwork network;
    network.addRoad(network.addNode(-500, 0), network.addNode(500, 0));
    matchOn(network);
    install({{{kOnGraph, 7, 0, 0},
              {kOnGraph, 7, 0, 60},
              {kOnGraph, 8, 0, 90},
              {kOnGraph, 9, 0, 300},
              {kOnGraph, 9, 0, 1000}}},
            true);
    script(BuildStep::NoRoute);
    fixAt(100, 0, 90.0f);
    ASSERT_TRUE(finish());
    EXPECT_EQ(sounds.played, std::vector<std::string>{"RouteOut"});
    const std::map<std::uint32_t, std::uint8_t> closed{{7, 1}, {8, 1}};
    EXPECT_EQ(services.store->tables[0].values, closed);
    EXPECT_GE(services.store->refreshes, 1);

    // The atlas cannot weigh user jams: nothing more is marked.
    opener.mask = 0;
    EXPECT_FALSE(manager->userJam(1000));
    EXPECT_EQ(services.store->tables[0].values, closed);
    opener.mask = 0xFFFFFFFF;
    EXPECT_TRUE(manager->userJam(1000));
    EXPECT_EQ(services.store->tables[0].values[9], 1);

    const int refreshes = services.store->refreshes;
    manager->clearUserJams();
    for (const auto& [id, value] : services.store->tables[0].values) EXPECT_EQ(value, 0) << id;
    EXPECT_EQ(services.store->refreshes, refreshes + 1) << "the cleared values are published";
    manager->clearUserJams();
    EXPECT_EQ(services.store->refreshes, refreshes + 1) << "nothing to clear, nothing published";
}

// --- Announcements and lanes on the drive ------------------------------------------------------------

// The lanes of the network's junctions as the test lays them out; the
// shapes are the network's own, so that the matcher's segments are found
// in them.
class DriveLaneAtlas final : public LaneAtlas {
public:
    explicit DriveLaneAtlas(const testing::FakeRoadNetwork& network) : network_(network) {}
    JunctionLanes readJunction(std::int32_t element) override {
        const auto it = junctions.find(element);
        if (it != junctions.end()) return it->second;
        JunctionLanes none;
        none.element = element;
        return none;
    }
    bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override {
        double ax = 0.0;
        double ay = 0.0;
        double bx = 0.0;
        double by = 0.0;
        if (element < 0 || !network_.elementEnds(static_cast<std::uint32_t>(element), ax, ay, bx, by))
            return false;
        out.resize(0);
        return out.pushBack(testing::FakeRoadNetwork::unitsAt(ax, ay)) &&
               out.pushBack(testing::FakeRoadNetwork::unitsAt(bx, by));
    }
    std::map<std::int32_t, JunctionLanes> junctions;

private:
    const testing::FakeRoadNetwork& network_;
};

// A road north in six elements of 1,000 m, then a right turn onto a road
// east; straight on a road goes on north.  The junction has two lanes: the
// left one straight on, the right one into the turn.  The route follows
// the road and turns.
class AnnouncedDriveTest : public RouteFollowingTest {
protected:
    static constexpr std::uint32_t kNorthElements = 6;
    static constexpr double kTurnNorth = 6000.0;

    AnnouncedDriveTest() : lanes(network) {
        std::uint32_t node = network.addNode(0, 0);
        for (std::uint32_t k = 0; k < kNorthElements; ++k) {
            const std::uint32_t next = network.addNode(0, 1000.0 * (k + 1));
            network.addRoad(node, next);
            node = next;
        }
        network.addRoad(node, network.addNode(1500, kTurnNorth));
        network.addRoad(node, network.addNode(0, kTurnNorth + 1000));
        JunctionLanes j;
        j.element = element(kNorthElements - 1);
        j.laneCount = 2;
        j.links = {{element(kNorthElements + 1), 0.0f, 1000, 3, 0b01, 0b01},
                   {element(kNorthElements), 90.0f, 1500, 3, 0b10, 0b01}};
        j.count = 2;
        lanes.junctions[j.element] = j;
        manager->setLaneAtlas([this]() -> LaneAtlas* { return &lanes; });
        matchOn(network);
        positions.speedKmh = 90.0f;
        settings::Settings::instance().RoutingAMN.set(2);
        settings::Settings::instance().ShowLanesGauge.set(true);
    }
    ~AnnouncedDriveTest() override { manager->setLaneAtlas(nullptr); }

    static std::int32_t element(std::uint32_t road) {
        return static_cast<std::int32_t>(testing::FakeRoadNetwork::forwardId(road));
    }
    void installTurningRoute() {
        std::vector<Spot> spots;
        for (std::uint32_t k = 0; k < kNorthElements; ++k)
            spots.push_back({kOnGraph, element(k), 0, 1000.0 * k});
        spots.push_back({kOnGraph, element(kNorthElements), 0, kTurnNorth});
        // The route ends on the road east, short of its end.
        spots.push_back({kOnGraph, -1, 1400, kTurnNorth});
        spots.push_back({kOnGraph, -1, 1400, kTurnNorth});
        // A main road: far announcements are made on it.
        install({spots}, true, testing::FakeRoadNetwork::unitsAt(0, 0), [](TrackLeg& leg) {
            leg.setRoadKind(2);
            leg.turnAt(kNorthElements, 90);
        });
    }
    // The drive at 90 km/h over the route with a little noise, every fix
    // reporting hdop; for each voice event heard, the metres then left to
    // the turn along the road.  lanesAt gets the lane count the gauges are
    // handed at each fix, with the metres to the turn (negative beyond).
    struct Heard {
        VoiceHeard item;
        double toTurn;
    };
    std::vector<Heard> drive(float hdop, std::vector<std::pair<double, std::uint8_t>>* lanesAt = nullptr,
                             std::size_t fixes = SIZE_MAX) {
        testing::TraceGenerator trace(network, 7);
        std::vector<testing::DriveLeg> legs;
        for (std::uint32_t k = 0; k <= kNorthElements; ++k)
            legs.push_back({static_cast<std::uint32_t>(element(k)), 0.0, k == kNorthElements ? 0.8 : 1.0});
        std::vector<Heard> heard;
        for (testing::GeneratedFix& g : trace.drive(legs, 90.0, 1.5, 1.0, 5.0f)) {
            if (fixes-- == 0) break;
            g.fix.flags |= app::GpsFix::FIX_HDOP;
            g.fix.hdop = hdop;
            seconds_ += 1.0;
            clock.pass(1);
            if (RoadMatcher* matcher = tracker.get()) matcher->onFix(g.fix);
            manager->onFix(g.fix);
            double east = 0.0;
            double north = 0.0;
            testing::FakeRoadNetwork::metresOf({os::geo::degreesToUnits(g.fix.longitude),
                                                os::geo::degreesToUnits(g.fix.latitude)},
                                               east, north);
            const double toTurn =
                g.element == static_cast<std::uint32_t>(element(kNorthElements)) ? -east : kTurnNorth - north;
            for (const VoiceHeard& item : sounds.voices) heard.push_back({item, toTurn});
            sounds.voices.clear();
            if (lanesAt != nullptr) {
                app::RouteLanes out;
                manager->getLanes(out);
                lanesAt->push_back({toTurn, out.laneCount});
            }
            EXPECT_EQ(manager->getState(), RouteManager::kOnRoute) << toTurn;
        }
        return heard;
    }

    testing::FakeRoadNetwork network;
    DriveLaneAtlas lanes;
};

// At a steady 90 km/h with two-second phrases the right turn is announced
// far, near and at once, in that order, each inside its window of driving
// time; the lanes of its junction reach the gauges once within reach, and
// go when the turn is behind.
TEST_F(AnnouncedDriveTest, TheTurnIsAnnouncedFarNearAndNowAndItsLanesReachTheGauges) {
    installTurningRoute();
    std::vector<std::pair<double, std::uint8_t>> lanesAt;
    const std::vector<Heard> heard = drive(1.0f, &lanesAt);
    ASSERT_EQ(heard.size(), 3u);
    const struct {
        std::int32_t stage;
        double from;
        double to;
    } windows[] = {{VoiceEvent::kFar, 2050, 3800}, {VoiceEvent::kNear, 250, 675}, {VoiceEvent::kNow, 0, 162}};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].item.sound, 2);  // a right turn
        EXPECT_EQ(heard[i].item.stage, windows[i].stage);
        // A few metres for the fixes' noise and the map units' rounding.
        EXPECT_GE(heard[i].toTurn, windows[i].from - 5.0);
        EXPECT_LT(heard[i].toTurn, windows[i].to + 5.0);
        // The distance said is what is left once the phrase is over.
        if (windows[i].stage != VoiceEvent::kNow) {
            EXPECT_NEAR(heard[i].item.distance, heard[i].toTurn - 50.0, 30.0);
        } else {
            EXPECT_EQ(heard[i].item.distance, 0);
        }
    }
    // 750 m of look-ahead at 90 km/h reach the last element before the
    // junction 1,750 m before the turn; beyond the turn there are none.
    bool shown = false;
    for (const auto& [toTurn, count] : lanesAt) {
        if (toTurn > 1800.0 || toTurn < -50.0) {
            EXPECT_EQ(count, 0) << toTurn;
        } else if (toTurn < 1700.0 && toTurn > 50.0) {
            EXPECT_EQ(count, 2) << toTurn;
            shown = true;
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(manager->laneElements().size(), 0u);
}

// Imprecise fixes say nothing, and the announcements start over on a new
// route: the one record of how far they got is reset.
TEST_F(AnnouncedDriveTest, AnHdopOfTenSilencesAndANewRouteStartsTheAnnouncementsAfresh) {
    installTurningRoute();
    EXPECT_TRUE(drive(10.0f).empty());

    // Far said, the same route planned again from the start.
    matchOn(network);
    installTurningRoute();
    const std::vector<Heard> far = drive(9.8f, nullptr, 100);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].item.stage, VoiceEvent::kFar);
    EXPECT_GE(manager->announcementProgress().far, 0);
    matchOn(network);
    installTurningRoute();
    EXPECT_EQ(manager->announcementProgress().far, -1);
    EXPECT_EQ(manager->announcementProgress().now, -1);
    const std::vector<Heard> heard = drive(9.8f);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].item.stage, VoiceEvent::kFar);
}

// Asked again, the next instruction is said as it stands: nothing before
// the first position, then the near phrase with the distance left.
TEST_F(AnnouncedDriveTest, TheRepeatedPromptSaysTheNextTurnAsItStands) {
    installTurningRoute();
    manager->repeatPrompt();
    EXPECT_TRUE(sounds.voices.empty());
    // 176 s at 25 m/s: 1,600 m before the turn, its far phrase said.
    const std::vector<Heard> heard = drive(1.0f, nullptr, 177);
    ASSERT_EQ(heard.size(), 1u);
    manager->repeatPrompt();
    ASSERT_EQ(sounds.voices.size(), 1u);
    EXPECT_EQ(sounds.voices[0].sound, 2);
    EXPECT_EQ(sounds.voices[0].stage, VoiceEvent::kNear);
    EXPECT_NEAR(sounds.voices[0].distance, 1600 - 50, 30);
}

// The road that goes on from an element: straight on without a route, the
// route's road with one, nothing at a dead end or before the matcher has an
// atlas; the record answered is the chosen road's.
TEST_F(AnnouncedDriveTest, TheContinuationIsTheStraightRoadOrTheRoutesOwn) {
    std::int32_t next = 0;
    EXPECT_EQ(manager->continuationOf(element(2), next), nullptr);
    EXPECT_EQ(next, -1);
    fixAt(0, 500);
    const map::RoadPoint* road = manager->continuationOf(element(2), next);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(next, element(3));
    ASSERT_EQ(road->pointCount, 2u);
    EXPECT_EQ(road->polyline[1], testing::FakeRoadNetwork::unitsAt(0, 4000));
    EXPECT_EQ(road->length, 1000u);
    ASSERT_NE(manager->continuationOf(element(kNorthElements - 1), next), nullptr);
    EXPECT_EQ(next, element(kNorthElements + 1));
    EXPECT_EQ(manager->continuationOf(element(kNorthElements + 1), next), nullptr);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(manager->continuationOf(-1, next), nullptr);

    installTurningRoute();
    ASSERT_NE(manager->continuationOf(element(kNorthElements - 1), next), nullptr);
    EXPECT_EQ(next, element(kNorthElements));
}

}  // namespace
}  // namespace guidance
