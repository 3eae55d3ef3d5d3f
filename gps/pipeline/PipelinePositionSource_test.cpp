/*
 * Checks the source against a hand-wired application, first with no members and then with a real
 * history, store and processor that have each been given the same single fix. The stub route
 * supplies nothing but a heading along the road, which is switched off halfway so that both
 * choices of heading are seen. The settings it changes are shared by the process, so their old
 * values are put back at the end.
 */
#include "gps/pipeline/PipelinePositionSource.h"

#include <gtest/gtest.h>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/QuietApplication.h"
#include "base/system/Geo.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"
#include "gps/pipeline/RouteFollowing.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

// No route, no map; the tracker knows the way along the road.
class SourceRoute final : public RouteFollowing {
public:
    bool mapOpen() override { return false; }
    bool findRouteCandidate(RouteCandidate&) override { return false; }
    bool nextRoadElement(std::int32_t, std::int32_t&, RoadElementData&) override { return false; }
    bool lastMatchTick(std::uint32_t&) override { return false; }
    // The heading is written even when the answer is false, so a caller has to go by the return
    // value, not by a changed argument.
    bool headingAlongRoute(float& degrees) override {
        degrees = heading;
        return hasHeading;
    }
    float heading = 250;
    bool hasHeading = true;
};

// The pointers start null and are set in the middle of the test. The source reads them through
// these overrides at each question, so it sees the new members without being rebuilt.
class SourceApplication final : public app::testing::QuietApplication {
public:
    app::FixHistoryAccess* fixHistoryAccess() const override { return history; }
    app::LastPositionAccess* lastPositionAccess() const override { return store; }
    app::FixProcessorAccess* fixProcessorAccess() const override { return processor; }
    FixHistory* history = nullptr;
    LastPositionStore* store = nullptr;
    GpsFixProcessor* processor = nullptr;
};

TEST(PipelinePositionSource, TheMapViewReadsTheThreeMembersOfTheApplication) {
    settings::Settings& s = settings::Settings::instance();
    const bool savedExtrapolation = s.GpsEnableExtrapolation.get();
    const std::uint32_t savedLock = s.LockOnRoad.get();
    // With extrapolation off and the road lock at 0, the matched position is expected to be
    // exactly the fix's own coordinates.
    s.GpsEnableExtrapolation.set(false);
    s.LockOnRoad.set(0);

    SourceApplication application;
    PipelinePositionSource source(&application);
    EXPECT_EQ(source.latestMatchedFix().flags, 0u) << "no members, no position";
    EXPECT_EQ(source.lastKnownPosition().x, 0);
    EXPECT_EQ(source.fixProcessorMode(), GpsFixProcessor::kLost);
    EXPECT_EQ(source.currentFixFlags(), 0u);

    SourceRoute route;
    // Each object takes pointers to those built before it, so the order is processor, history,
    // store; leaving the scope destroys them in reverse.
    GpsFixProcessor processor({&application, nullptr, nullptr, nullptr});
    FixHistory history({&application, &route, &processor});
    LastPositionStore store({&application, &history, &processor});
    application.history = &history;
    application.store = &store;
    application.processor = &processor;

    GpsFix fix;
    fix.flags = GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_SIMULATED;
    fix.longitude = 2.0f;
    fix.latitude = 48.0f;
    fix.speed = 30;
    fix.heading = 240;
    store.onFix(fix);
    history.onFix(fix);
    processor.onFix(fix);

    render::MatchedFix matched = source.latestMatchedFix();
    EXPECT_EQ(matched.flags & render::MatchedFix::kValid, render::MatchedFix::kValid);
    // The expected value goes through the same conversion from the same float, so an exact
    // comparison holds without a tolerance.
    EXPECT_EQ(matched.x, os::geo::degreesToUnits(2.0f));
    EXPECT_EQ(matched.y, os::geo::degreesToUnits(48.0f));
    EXPECT_EQ(matched.flags & render::MatchedFix::kHeadingValid, render::MatchedFix::kHeadingValid);
    EXPECT_FLOAT_EQ(matched.heading, 250.0f) << "the heading along the road";
    // No new fix is delivered here: the changed answer shows that the heading along the route is
    // asked for at each query, not stored when the fix arrives.
    route.hasHeading = false;
    matched = source.latestMatchedFix();
    EXPECT_EQ(matched.flags & render::MatchedFix::kHeadingValid, 0u);
    EXPECT_FLOAT_EQ(matched.heading, 240.0f) << "the fix's own heading";

    EXPECT_EQ(source.lastKnownPosition().x, os::geo::degreesToUnits(2.0f));
    EXPECT_EQ(source.fixProcessorMode(), GpsFixProcessor::kAcquired);
    // The mask limits the check to the position and speed bits; other flags of the published fix
    // may differ without failing it.
    EXPECT_EQ(source.currentFixFlags() & (GpsFix::FIX_POSITION | GpsFix::FIX_SPEED),
              GpsFix::FIX_POSITION | GpsFix::FIX_SPEED);

    s.GpsEnableExtrapolation.set(savedExtrapolation);
    s.LockOnRoad.set(savedLock);
}

}  // namespace
}  // namespace gps
