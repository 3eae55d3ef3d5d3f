/*
 * Drives RouteJamRuns over a fake route, jam source and map window. A test lays out legs as lists
 * of runs, sets the distances, and calls the listener the module registered, just as a route
 * manager would. Notes wait in the module's queue until the test delivers them, after which the
 * window holds what it was told. Each module must be built after the settings it reads on
 * construction, and the route must be changed once before progress can have an effect.
 */
#include "guidance/route/RouteJamRuns.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietMapWindow.h"
#include "base/testing/FakeApplication.h"
#include "base/threads/MainThreadQueue.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

// Stands for a jam because it is neither kGreen nor kNoInfo, the two statuses the module treats as
// free of jams.
constexpr std::int32_t kJam = 1;
constexpr std::int32_t kGreen = 3;
constexpr std::int32_t kNoInfo = 5;

// The module itself asks only isActive; the other answers are neutral fillers, as the jam statuses
// come from the fake route's legs.
class Jams final : public app::JamSource {
public:
    bool routing = true;
    std::int32_t status(std::uint32_t, std::int32_t&, std::int32_t&) override { return kFree; }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kFree; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 0; }
    bool isActive(std::int32_t what) override { return routing && what == kRouting; }
};

// Legs as lists of runs; the driven distance is routeDistance - remaining.
class Route final : public JamRunsRoute {
public:
    std::vector<std::vector<JamRun>> legs;
    std::uint32_t distance = 0;
    std::uint32_t remaining = 0;
    // Room for one listener only, so a module has to be gone before the next one registers.
    app::RouteManagerListener* listener = nullptr;
    // The source handed to legJamRuns, kept to show that the module passes its own on.
    app::JamSource* askedWith = nullptr;

    void addListener(app::RouteManagerListener* l) override { listener = l; }
    void removeListener(app::RouteManagerListener* l) override {
        if (listener == l) listener = nullptr;
    }
    std::uint32_t routeDistance() override { return distance; }
    std::uint32_t remainingDistance() override { return remaining; }
    void legJamRuns(os::Vector<JamRun>& runs, app::JamSource* jams) override {
        askedWith = jams;
        for (const auto& leg : legs) {
            for (const JamRun& run : leg) runs.pushBack(run);
        }
    }
    // The vehicle at metres from the route's start.
    void driveTo(std::uint32_t metres) { remaining = distance - metres; }
};

struct Told {
    std::int32_t delay;
    std::uint32_t length;
    bool operator==(const Told&) const = default;
};

// Records calls in order of arrival; nothing shows up here before the queue is delivered.
class Window final : public app::testing::QuietMapWindow {
public:
    std::vector<Told> jams;
    int routeChanges = 0;
    void onJamAhead(std::int32_t delay, std::uint32_t length) override { jams.push_back({delay, length}); }
    void onRouteChanged() override { ++routeChanges; }
};

class RouteJamRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // Below 2 the module builds no runs, so the tests need at least this vehicle.
        settings::Settings::instance().RoutingVehicle.set(2);
    }
    void TearDown() override { app::testing::dropSettings(); }

    // Runs what the module posted for the application thread.
    static void deliver(RouteJamRuns& module) {
        os::MainThreadQueue& queue = module.mainThread();
        while (queue.pendingCount() > 0) queue.invoke(queue.messageId(), 0);
    }
    // Tells the module the route changed and the notifications arrived.
    void changeRoute(RouteJamRuns& module) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(route.listener, nullptr);
        route.listener->onRouteChanged();
        deliver(module);
    }
    void progress(RouteJamRuns& module, std::uint32_t metres) {
        route.driveTo(metres);
        // Needs a registered listener, as the pointer is not checked. The two zeros carry no
        // meaning: the module looks at the distances alone.
        route.listener->onElementMismatch(0, 0);
        deliver(module);
    }

    os::testing::FakeApplication application;
    // Modules keep references or pointers to these three. As locals of the test bodies they are
    // destroyed before the fixture, so their destructors still find the route.
    Jams jams;
    Route route;
    Window window;
};

// Leaves the times out; tests that care about them read the runs directly.
std::vector<std::pair<std::int32_t, std::uint32_t>> statusesAndLengths(const RouteJamRuns& module) {
    std::vector<std::pair<std::int32_t, std::uint32_t>> out;
    for (const RouteJamRuns::Run& run : module.runs()) out.emplace_back(run.status, run.length);
    return out;
}

TEST_F(RouteJamRunsTest, RebuildMergesLegsAndPutsTheDrivenPartFirst) {
    route.legs = {{{kGreen, 500, 30}, {kJam, 200, 50}}, {{kJam, 100, 40}, {kNoInfo, 300, 0}}};
    // 1500 - 1100 = 400 m driven, plus the first leg's 500 m of green, makes 900 m; the jam is 200
    // + 100 = 300 m.
    route.distance = 1500;
    route.remaining = 1100;
    RouteJamRuns module(route, &jams, &window);
    changeRoute(module);
    EXPECT_EQ(module.runs().size(), 3u);

    EXPECT_EQ(window.routeChanges, 1);
    EXPECT_EQ(route.askedWith, &jams);
    // The driven 400 m is a free run that the route's first free run joins;
    // the jam continues across the leg end.
    EXPECT_EQ(statusesAndLengths(module), (std::vector<std::pair<std::int32_t, std::uint32_t>>{
                                              {kGreen, 900}, {kJam, 300}, {kNoInfo, 300}}));
    // The driven part adds no time, so only the leg's 30 s remain; the jam takes 50 + 40 = 90 s.
    EXPECT_EQ(module.runs()[0].time, 30);
    EXPECT_EQ(module.runs()[1].time, 90);
    EXPECT_EQ(module.currentRun(), 0);
    EXPECT_EQ(module.scannedRun(), -1);
}

TEST_F(RouteJamRunsTest, NoRunsForSlowVehiclesOrWithoutRoutingJams) {
    route.legs = {{{kJam, 300, 600}}};
    route.distance = route.remaining = 300;
    // The first two pairs fail on the vehicle, the third on the inactive routing jams. The jam of
    // 600 s would otherwise fill the list.
    for (const auto& [vehicle, routing] : {std::pair{0, true}, {1, true}, {2, false}}) {
        settings::Settings::instance().RoutingVehicle.set(vehicle);
        jams.routing = routing;
        RouteJamRuns module(route, &jams, &window);
        changeRoute(module);
        // With no runs, advance has to return before it uses the current run as an index.
        progress(module, 0);
        EXPECT_EQ(module.runs().size(), 0u) << vehicle;
        EXPECT_EQ(module.currentRun(), -1);
    }
    // A null source is allowed and counts as no jams.
    RouteJamRuns withoutSource(route, nullptr, &window);
    changeRoute(withoutSource);
    EXPECT_EQ(withoutSource.runs().size(), 0u);
    EXPECT_TRUE(window.jams.empty());
}

TEST_F(RouteJamRunsTest, ShortGreenRunsDoNotEndTheJamAhead) {
    // Starts on a 1,000 m green run; the jam's start counts from 40 m before it.
    route.legs = {
        {{kGreen, 1000, 60}, {kJam, 300, 120}, {kGreen, 800, 0}, {kJam, 200, 60}, {kGreen, 2000, 90}}};
    // The sum of the five runs, with nothing driven yet.
    route.distance = route.remaining = 4300;
    RouteJamRuns module(route, &jams, &window);
    changeRoute(module);

    // 960 + 40 just reaches the green run's end at 1000, which still counts as inside it.
    progress(module, 960);
    EXPECT_EQ(module.currentRun(), 0);
    EXPECT_TRUE(window.jams.empty());
    progress(module, 961);
    EXPECT_EQ(module.currentRun(), 1);
    // 120 + 0 + 60 = 180 s and 300 + 800 + 200 = 1300 m: the green run of 800 m is taken in, the
    // one of 2000 m ends the scan.
    EXPECT_EQ(window.jams, (std::vector<Told>{{180, 1300}}));
    EXPECT_GT(module.scannedRun(), module.currentRun());

    // Inside the same jam, and on the short green run the scan covered: told once.
    progress(module, 1100);
    // The jam ends at 1300, so at 1400 the vehicle is on the green run that ends at 2100.
    progress(module, 1400);
    EXPECT_EQ(module.currentRun(), 2);
    // The second jam was the last run scanned, so entering it posts nothing.
    progress(module, 2100);
    EXPECT_EQ(module.currentRun(), 3);
    EXPECT_EQ(window.jams.size(), 1u);
}

TEST_F(RouteJamRunsTest, LongGreenOrUnknownRunsEndTheScan) {
    struct Case {
        std::vector<JamRun> ahead;  // after a first jam run {kJam, 300, 130}
        std::int32_t delay;
        std::uint32_t length;
    };
    // The cases sit on both sides of a green length of 1500 m. In the last one everything is added
    // up: 130 + 20 + 10 + 5 = 165 s and 300 + 1499 + 1499 + 1 = 3299 m.
    const Case cases[] = {
        // A green run of exactly 1,500 m ends both scans.
        {{{kGreen, 1500, 100}, {kJam, 100, 100}}, 130, 300},
        // A long run without information ends the length only.
        {{{kNoInfo, 1500, 20}, {kGreen, 1500, 0}}, 150, 300},
        // Short ones end neither.
        {{{kNoInfo, 1499, 20}, {kGreen, 1499, 10}, {kJam, 1, 5}}, 165, 3299},
    };
    for (const Case& c : cases) {
        // The jam is a leg of its own, and no case continues with another jam, so it stays a
        // separate run.
        route.legs = {{{kJam, 300, 130}}, c.ahead};
        route.distance = route.remaining = 5000;
        RouteJamRuns module(route, &jams, &window);
        changeRoute(module);
        EXPECT_EQ(module.currentRun(), 0);
        // Called directly, without advance: both scans start from the current run, which is the
        // jam from the outset.
        EXPECT_EQ(module.jamDelayAhead(), c.delay);
        EXPECT_EQ(module.jamLengthAhead(), c.length);
    }
}

TEST_F(RouteJamRunsTest, ShortDelaysAreNotTold) {
    settings::Settings::instance().TrafficJamSegmentMinimumTime.set(2);
    // The minimum is 2 minutes, so the delays lie below, just below and exactly on 120 s.
    for (const auto& [seconds, told] : {std::pair{100, false}, {119, false}, {120, true}}) {
        window.jams.clear();
        route.legs = {{{kGreen, 100, 5}, {kJam, 300, seconds}, {kGreen, 2000, 0}}};
        route.distance = route.remaining = 2400;
        RouteJamRuns module(route, &jams, &window);
        changeRoute(module);
        // The green run ends at 100, so the jam is entered once progress passes 60.
        progress(module, 61);
        // The current run moves into the jam whether or not its delay is told.
        EXPECT_EQ(module.currentRun(), 1) << seconds;
        EXPECT_EQ(window.jams.size(), told ? 1u : 0u) << seconds;
    }
}

TEST_F(RouteJamRunsTest, ListensOnlyWithThePenaltyShownAndLeavesOnDestruction) {
    {
        RouteJamRuns module(route, &jams, &window);
        EXPECT_NE(route.listener, nullptr);
    }
    // The inner scope has destroyed the module, and its destructor has taken the listener off.
    EXPECT_EQ(route.listener, nullptr);
    // Set before the second module is built, since a later change would not affect its listening.
    settings::Settings::instance().ShowTrafficJamsRoutePenalty.set(false);
    RouteJamRuns module(route, &jams, &window);
    EXPECT_EQ(route.listener, nullptr);
}

// Over a route of its own and the map window as it stands when a note
// arrives: a note that waited while the window went is dropped, not sent to
// a window that is gone; the route goes with the module.
TEST_F(RouteJamRunsTest, NotesGoToTheWindowThatIsThereWhenTheyArrive) {
    auto owned = std::make_unique<Route>();
    // Stays usable after the move, as the object itself does not move; it is valid until the
    // module is destroyed.
    Route& own = *owned;
    app::MapWindowSeam* current = &window;
    {
        RouteJamRuns module(std::move(owned), &jams, [&current] { return current; });
        ASSERT_NE(own.listener, nullptr);
        own.listener->onRouteChanged();
        // The window goes between posting and delivery, so the waiting note finds null.
        current = nullptr;
        deliver(module);
        EXPECT_EQ(window.routeChanges, 0);
        // The reverse order: posted with no window, delivered once there is one, and so counted.
        own.listener->onRouteChanged();
        current = &window;
        deliver(module);
        EXPECT_EQ(window.routeChanges, 1);
    }
}

}  // namespace
}  // namespace guidance
