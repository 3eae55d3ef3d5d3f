// The fix history as the vehicle position the map frame, the links and the
// screens ask: what it answers itself and what it takes from the fix
// processor, the last position store and the GPS controller.
#include <gtest/gtest.h>

#include <memory>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "base/system/Geo.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"
#include "gps/pipeline/RouteFollowing.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;
using app::MatchedFix;

// No route, no map; the tracker knows the way along the road.
class SourceRoute final : public RouteFollowing {
public:
    // With no open map and no candidate there is nothing to snap to, so the matched positions in
    // these tests are the fix's own and just the heading along the road comes from here.
    bool mapOpen() override { return false; }
    bool findRouteCandidate(RouteCandidate&) override { return false; }
    bool nextRoadElement(std::int32_t, std::int32_t&, RoadElementData&) override { return false; }
    bool lastMatchTick(std::uint32_t&) override { return false; }
    // The degrees are filled in whatever the answer is, so the return value alone tells whether
    // they count.
    bool headingAlongRoute(float& degrees) override {
        degrees = heading;
        return hasHeading;
    }
    float heading = 250;
    bool hasHeading = true;
};

// One flag drives the hub, the switch and the live source, so the three answers cannot contradict
// each other when a test turns GPS on.
class HubGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return running; }
    bool isSwitchedOff() override { return !running; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return running; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool running = false;
};

TEST(FixHistoryPosition, AnswersFromTheHistoryTheProcessorTheStoreAndTheController) {
    settings::Settings& s = settings::Settings::instance();
    const bool savedExtrapolation = s.GpsEnableExtrapolation.get();
    const std::uint32_t savedLock = s.LockOnRoad.get();
    // This test runs on the real clock. With extrapolation off the time that passes cannot move
    // the position, which lets the coordinates be compared exactly.
    s.GpsEnableExtrapolation.set(false);
    s.LockOnRoad.set(0);

    app::testing::QuietApplication application;
    SourceRoute route;
    GpsFixProcessor processor({&application, nullptr, nullptr, nullptr});
    HubGps gps;
    FixHistoryEnvironment environment;
    environment.application = &application;
    environment.route = &route;
    environment.processor = &processor;
    environment.gps = &gps;
    // The environment is passed by value while lastPosition is still null, so naming a store in it
    // further down does not change this history.
    FixHistory alone(environment);
    EXPECT_FALSE(alone.matchedFix(MatchedFix::kAll).hasPosition()) << "no fix, no position";
    EXPECT_EQ(alone.lastKnownPosition(), (os::Point{0, 0})) << "no store, nothing known";
    EXPECT_EQ(alone.fixProcessorMode(), GpsFixProcessor::kLost);
    EXPECT_EQ(alone.currentFixFlags(), 0u);
    EXPECT_FALSE(alone.gpsConnected());

    // The store is built over a history, and the history under test asks a store. A helper history
    // breaks the circle: it is made first, the store over it, and position last, from an
    // environment that now names the store.
    FixHistory history(environment);
    LastPositionStore store({&application, &history, &processor});
    environment.lastPosition = &store;
    FixHistory position(environment);

    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_SIMULATED;
    fix.longitude = 2.0f;
    fix.latitude = 48.0f;
    fix.speed = 30;
    fix.heading = 240;
    // Nothing dispatches fixes here, so each receiver is handed the fix itself. The processor
    // needs it as much as the history does: a present position takes both a held position and a
    // published fix that has one.
    store.onFix(fix);
    position.onFix(fix);
    processor.onFix(fix);
    gps.running = true;

    MatchedFix matched = position.matchedFix(MatchedFix::kAll);
    ASSERT_TRUE(matched.hasPosition());
    EXPECT_EQ(matched.position.x, os::geo::degreesToUnits(2.0f));
    EXPECT_EQ(matched.position.y, os::geo::degreesToUnits(48.0f));
    EXPECT_EQ(matched.flags & MatchedFix::kRouteHeading, MatchedFix::kRouteHeading);
    EXPECT_FLOAT_EQ(matched.routeHeading, 250.0f) << "the heading along the road";
    // No new fix is needed for the change to show, because without a held snapshot the next
    // request asks the route again.
    route.hasHeading = false;
    matched = position.matchedFix(MatchedFix::kAll);
    EXPECT_EQ(matched.flags & MatchedFix::kRouteHeading, 0u);
    EXPECT_EQ(matched.flags & MatchedFix::kHeading, MatchedFix::kHeading);
    EXPECT_FLOAT_EQ(matched.heading, 240.0f) << "the fix's own heading";
    std::int32_t x = 0, y = 0;
    EXPECT_TRUE(position.matchedPosition(x, y));
    EXPECT_EQ(x, os::geo::degreesToUnits(2.0f));

    EXPECT_EQ(position.lastKnownPosition().x, os::geo::degreesToUnits(2.0f));
    EXPECT_EQ(position.fixProcessorMode(), GpsFixProcessor::kAcquired);
    EXPECT_EQ(position.currentFixFlags() & (GpsFix::FIX_POSITION | GpsFix::FIX_SPEED),
              GpsFix::FIX_POSITION | GpsFix::FIX_SPEED);
    EXPECT_TRUE(position.gpsConnected());

    s.GpsEnableExtrapolation.set(savedExtrapolation);
    s.LockOnRoad.set(savedLock);
}

// The map window hears of every fix that moves or turns the position, and
// of none that leaves it where it was.
TEST(FixHistoryPosition, TheMapWindowIsToldWhenThePositionChanges) {
    settings::Settings& s = settings::Settings::instance();
    const bool savedExtrapolation = s.GpsEnableExtrapolation.get();
    s.GpsEnableExtrapolation.set(false);
    class CountingWindow final : public app::testing::QuietMapWindow {
    public:
        void onPositionChanged() override { ++told; }
        int told = 0;
    };
    app::testing::QuietApplication application;
    CountingWindow window;
    application.setMapWindow(&window);
    SourceRoute route;
    FixHistoryEnvironment environment;
    environment.application = &application;
    environment.route = &route;
    FixHistory history(environment);
    GpsFix fix;
    // No heading is flagged, so the notices counted below come from the position alone.
    fix.flags = GpsFix::FIX_POSITION | GpsFix::FIX_SIMULATED;
    fix.longitude = 2.0f;
    fix.latitude = 48.0f;
    history.onFix(fix);
    EXPECT_EQ(window.told, 1);
    history.onFix(fix);
    EXPECT_EQ(window.told, 1) << "the same position again";
    // A thousandth of a degree of latitude is about 111 m, well beyond rounding to map units.
    fix.latitude = 48.001f;
    history.onFix(fix);
    EXPECT_EQ(window.told, 2);
    // The window is looked up at each fix, so once it is taken away the count stays at 2.
    // Detaching it also matters at the end of the test, where the window is destroyed before the
    // application that pointed to it.
    application.setMapWindow(nullptr);
    fix.latitude = 48.002f;
    history.onFix(fix);
    EXPECT_EQ(window.told, 2) << "no window, nobody told";
    s.GpsEnableExtrapolation.set(savedExtrapolation);
}

}  // namespace
}  // namespace gps
