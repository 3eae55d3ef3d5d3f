/*
 * Feeds hand-made fixes into onFix and checks what the processor then publishes, remembers and
 * passes on. The fixture replaces the tick source, the device clock, the zone service and the UTC
 * time with fakes that the tests steer or inspect, so no real time passes. Settings and the
 * follower list are program-wide, so the fixture saves and registers them before a test and puts
 * them back afterwards. A timed fix needs a new satellite time to get through while the position
 * holds, which is why the tests keep moving the seconds on.
 */
#include "gps/pipeline/GpsFixProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/system/Clock.h"
#include "platform/DeviceClock.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"

namespace gps {
namespace {

using app::GpsFix;

// Records each request and answers with accepts, so a test can tell an attempt from a correction
// that took effect.
class ProcessorClock final : public platform::DeviceClock {
public:
    bool set(const platform::SystemTime& utc) override {
        requests.push_back(utc);
        return accepts;
    }
    bool accepts = true;
    std::vector<platform::SystemTime> requests;
};

// The number of latitudes kept is the number of times the zone was asked, which is what the test
// counts.
class ProcessorZone final : public platform::TimeZoneService {
public:
    void setFromPosition(float latitude, float, const platform::SystemTime&) override {
        latitudes.push_back(latitude);
    }
    std::vector<float> latitudes;
};

// Claims the day skin is already showing, so a day decision succeeds without a skin change.
class ProcessorSkin final : public ui::SkinVariants {
public:
    bool isLoaded() const override { return true; }
    bool isDayShown() const override { return true; }
    std::int32_t showVariant(bool day) override { return day ? kAlreadyShown : kFailed; }
};

class ProcessorDayNightHost final : public ui::DayNightHost {
public:
    app::GpsFix currentFix() override { return {}; }
    bool onCoveredRoad() override { return false; }
    void notifySkinChanged() override {}
};

// Keeps one entry per published fix, so an unchanged size proves that a fix was dropped.
class ProcessorFollower final : public FixFollower {
public:
    void onPublishedFix(const GpsFix& fix) override { flags.push_back(fix.flags); }
    void onPositionLost() override { ++lost; }
    std::vector<std::uint32_t> flags;
    int lost = 0;
};

// Times within one fixed minute, so two results differ by exactly the seconds and milliseconds
// passed in.
os::DateTime processorTime(int second, int millisecond = 0) {
    return os::DateTime::fromFields(2026, 5, 17, 12, 0, second, millisecond, true);
}

// A position fix with its satellite time; no other field.
GpsFix processorFix(int second, float latitude = 47.0f, float longitude = 8.0f) {
    GpsFix fix;
    fix.flags = GpsFix::FIX_TIME | GpsFix::FIX_POSITION;
    fix.time = processorTime(second);
    fix.latitude = latitude;
    fix.longitude = longitude;
    return fix;
}

// Members are built in the order declared and destroyed in reverse, so the manual ticks are
// installed before the processor exists and stay until it is gone.
class GpsFixProcessorTest : public ::testing::Test {
protected:
    // Clock and zone fix-up start switched off, so tests about other things trigger neither. The
    // clock tests work out their cases against the threshold of 1500 ms.
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        savedClock_ = s.FixupClock.get();
        savedThreshold_ = s.FixupClockThreshold.get();
        savedZone_ = s.FixupTimezone.get();
        s.FixupClock.set(false);
        s.FixupClockThreshold.set(1500);
        s.FixupTimezone.set(false);
        addFixFollower(&follower);
    }
    // The follower is a fixture member and has to leave the program-wide list before it is
    // destroyed. Restoring here also covers the tests that switch a fix-up on and leave it on.
    void TearDown() override {
        removeFixFollower(&follower);
        settings::Settings& s = settings::Settings::instance();
        s.FixupClock.set(savedClock_);
        s.FixupClockThreshold.set(savedThreshold_);
        s.FixupTimezone.set(savedZone_);
    }

    // The time function captures the fixture and reads deviceNow at each call, so assigning
    // deviceNow moves the device's time for processors already built. The application stays null,
    // so no screen update is requested.
    GpsFixProcessor::Environment environment() {
        GpsFixProcessor::Environment e;
        e.deviceClock = &clock;
        e.timeZone = &zone;
        e.utcNow = [this] { return deviceNow; };
        return e;
    }

    os::ManualTickSource ticks{1000};
    os::ScopedTickSource installedTicks{ticks};
    ProcessorClock clock;
    ProcessorZone zone;
    ProcessorFollower follower;
    os::DateTime deviceNow = processorTime(0);
    GpsFixProcessor processor{environment()};

private:
    bool savedClock_ = false;
    std::uint32_t savedThreshold_ = 1500;
    bool savedZone_ = false;
};

// The three means cover the whole ring, the newest five and the newest three speeds. After 60 they
// are 210 / 6 = 35, (20 + 30 + 40 + 50 + 60) / 5 = 40 and (40 + 50 + 60) / 3 = 50.
TEST_F(GpsFixProcessorTest, SpeedsAboveWalkingPaceFillTheRingAndItsMeans) {
    // These fixes carry neither time nor position. The ring still fills, because the state is lost
    // from the start and no loss occurs that would empty it.
    const auto feed = [this](float speed) {
        GpsFix fix;
        fix.flags = GpsFix::FIX_SPEED;
        fix.speed = speed;
        processor.onFix(fix);
    };
    feed(2.0f);
    EXPECT_EQ(processor.averageSpeed(), 0.0f) << "2.0 km/h is standing still";
    feed(2.1f);
    EXPECT_FLOAT_EQ(processor.averageSpeed(), 2.1f);
    // Without this the 2.1 would stay in the ring and the first mean of the table would be 6.05
    // instead of 10.
    processor.reset();
    const struct {
        float speed;
        float average;
        float recent;
        float shortMean;
    } steps[] = {
        {10, 10, 10, 10}, {20, 15, 15, 15}, {30, 20, 20, 20},
        {40, 25, 25, 30}, {50, 30, 30, 40}, {60, 35, 40, 50},
    };
    for (const auto& step : steps) {
        feed(step.speed);
        EXPECT_FLOAT_EQ(processor.averageSpeed(), step.average) << step.speed;
        EXPECT_FLOAT_EQ(processor.recentSpeed(), step.recent) << step.speed;
        EXPECT_FLOAT_EQ(processor.shortSpeed(), step.shortMean) << step.speed;
    }
    // The count picks one of the three means and is not an exact length: 100 gives the whole ring,
    // 5 the newest five and 3 the newest three.
    EXPECT_FLOAT_EQ(processor.averageSpeed(100), 35.0f);
    EXPECT_FLOAT_EQ(processor.averageSpeed(5), 40.0f);
    EXPECT_FLOAT_EQ(processor.averageSpeed(3), 50.0f);

    // Past 100 speeds the oldest go: 1..105 leave 6..105.
    processor.reset();
    // 1 and 2 are standing still and never enter, so 103 speeds go in and the first three of them,
    // 3 to 5, are overwritten. The newest five are 101 to 105, with a mean of 103.
    for (int i = 1; i <= 105; ++i) feed(static_cast<float>(i));
    EXPECT_FLOAT_EQ(processor.averageSpeed(), 55.5f);
    EXPECT_FLOAT_EQ(processor.recentSpeed(), 103.0f);
}

// Each heading counts as its signed difference from the newest, taken the short way round. For
// 350, 10, 20 these are -30, -10 and 0, so the result is 20 - 40 / 3 = 6.67, where a plain mean
// would give 126.67.
TEST_F(GpsFixProcessorTest, HeadingsAreSmoothedOverTheShortWayRound) {
    const auto feed = [this](float heading) {
        GpsFix fix;
        fix.flags = GpsFix::FIX_HEADING;
        fix.heading = heading;
        processor.onFix(fix);
        return processor.smoothedHeading();
    };
    EXPECT_FLOAT_EQ(feed(350), 350.0f);
    EXPECT_NEAR(feed(10), 0.0f, 1e-4);
    EXPECT_NEAR(feed(20), 6.6667f, 1e-3) << "not about 126";

    // Five slots: the sixth heading replaces the oldest, so four 10s
    // remain beside the new 100: (4 x -90) / 5 + 100.
    processor.reset();
    // The 200 goes in first, so it is the slot that the sixth heading overwrites.
    for (int i = 0; i < 5; ++i) feed(i == 0 ? 200.0f : 10.0f);
    EXPECT_NEAR(feed(100), 28.0f, 1e-4);
    // The second 100 replaces one of the 10s: (3 x -90) / 5 + 100 = 46.
    EXPECT_FLOAT_EQ(feed(100), 46.0f) << "now 10, 10, 10, 100, 100";
}

TEST_F(GpsFixProcessorTest, SpeedsAndHeadingsThatAreNoNumbersStayOutOfTheRings) {
    GpsFix fix;
    fix.flags = GpsFix::FIX_SPEED | GpsFix::FIX_HEADING;
    fix.speed = 40;
    fix.heading = 10;
    processor.onFix(fix);
    // One infinity or NaN in a ring would spoil its means until it was overwritten, so the values
    // of the first fix must still stand after each.
    for (const float bad :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        fix.speed = bad;
        fix.heading = bad;
        processor.onFix(fix);
        EXPECT_FLOAT_EQ(processor.averageSpeed(), 40.0f);
        EXPECT_FLOAT_EQ(processor.smoothedHeading(), 10.0f);
    }
    // A huge heading is folded in one step, not one turn at a time.
    fix.speed = 40;
    // Near 1e30 neighbouring floats lie far more than 360 apart, so subtracting 360 leaves the
    // value unchanged and a loop doing so would never end. Only the range is checked, since such a
    // value has no meaningful direction.
    fix.heading = 1e30f;
    processor.onFix(fix);
    EXPECT_GE(processor.smoothedHeading(), 0.0f);
    EXPECT_LE(processor.smoothedHeading(), 360.0f);
}

// A rise from 100 to 136 within 10 seconds gives 3.6. The first fix has no predecessor to compare
// with, so it is published without a vertical speed.
TEST_F(GpsFixProcessorTest, VerticalSpeedComesFromTwoTimedAltitudes) {
    GpsFix first = processorFix(0);
    // With the separation flag set the altitudes are published as given, not lowered to sea level.
    first.flags |= GpsFix::FIX_ALTITUDE | GpsFix::FIX_GEOID_SEPARATION;
    first.altitude = 100;
    processor.onFix(first);
    EXPECT_EQ(processor.publishedFix().flags & GpsFix::FIX_VERTICAL_SPEED, 0u);

    GpsFix second = first;
    second.time = processorTime(10);
    second.altitude = 136;
    processor.onFix(second);
    GpsFix published = processor.publishedFix();
    ASSERT_TRUE(published.has(GpsFix::FIX_VERTICAL_SPEED));
    EXPECT_FLOAT_EQ(published.verticalSpeed, 3.6f);

    // The same time to the millisecond again: dropped entirely.
    GpsFix repeated = second;
    repeated.altitude = 500;
    repeated.latitude = 10;
    // Neither the follower nor the published latitude may show any trace of the repeated fix.
    const std::size_t before = follower.flags.size();
    processor.onFix(repeated);
    EXPECT_EQ(follower.flags.size(), before);
    EXPECT_FLOAT_EQ(processor.publishedFix().latitude, 47.0f);

    // A millisecond later is another time: published, within the same
    // whole second no vertical speed.
    repeated.time = second.time.addMilliseconds(1);
    // The altitude jumps by 364 while zero whole seconds pass, so a rate would mean dividing by
    // zero.
    processor.onFix(repeated);
    published = processor.publishedFix();
    EXPECT_FLOAT_EQ(published.latitude, 10.0f);
    EXPECT_FALSE(published.has(GpsFix::FIX_VERTICAL_SPEED));

    // The receiver's own vertical speed stands.
    GpsFix own = second;
    own.time = processorTime(30);
    own.flags |= GpsFix::FIX_VERTICAL_SPEED;
    // Computed from the altitudes, 500 down to 136 in about 20 seconds, the value would be near
    // -18, so -1.5 can only be the receiver's.
    own.verticalSpeed = -1.5f;
    processor.onFix(own);
    EXPECT_FLOAT_EQ(processor.publishedFix().verticalSpeed, -1.5f);
}

// At latitude 0, longitude 0 the expected separation is 18, so 50 is published as 32, and the
// separation used is published with it.
TEST_F(GpsFixProcessorTest, AltitudesWithoutSeparationAreLoweredToSeaLevel) {
    GpsFix fix = processorFix(0, 0.0f, 0.0f);
    fix.flags |= GpsFix::FIX_ALTITUDE;
    fix.altitude = 50;
    processor.onFix(fix);
    GpsFix published = processor.publishedFix();
    EXPECT_TRUE(published.has(GpsFix::FIX_GEOID_SEPARATION));
    EXPECT_FLOAT_EQ(published.geoidSeparation, 18.0f);
    EXPECT_FLOAT_EQ(published.altitude, 32.0f);

    // The receiver's own separation is kept, and so is its altitude; one
    // without FIX_ALTITUDE is lowered all the same.
    fix.time = processorTime(1);
    fix.flags |= GpsFix::FIX_GEOID_SEPARATION;
    // Were this 3 subtracted as well, the altitude would come out as 47 instead of 50.
    fix.geoidSeparation = 3;
    processor.onFix(fix);
    EXPECT_FLOAT_EQ(processor.publishedFix().altitude, 50.0f);
    fix.time = processorTime(2);
    // The field still holds 3, but without its flag it is ignored: the result is 50 - 18 = 32
    // again.
    fix.flags &= ~(GpsFix::FIX_GEOID_SEPARATION | GpsFix::FIX_ALTITUDE);
    processor.onFix(fix);
    EXPECT_FLOAT_EQ(processor.publishedFix().altitude, 32.0f);
}

// Acquired lasts for a single fix: the next one with a position turns it into continuing. The
// first fix without a position means lost, which empties both rings and tells the followers.
TEST_F(GpsFixProcessorTest, PositionStateFollowsAcquisitionAndLoss) {
    EXPECT_EQ(processor.positionState(), GpsFixProcessor::kLost);
    GpsFix moving = processorFix(0);
    moving.flags |= GpsFix::FIX_SPEED | GpsFix::FIX_HEADING;
    moving.speed = 50;
    moving.heading = 90;
    processor.onFix(moving);
    EXPECT_EQ(processor.positionState(), GpsFixProcessor::kAcquired);
    // With the old time the fix would be dropped and the state would stay acquired.
    moving.time = processorTime(1);
    processor.onFix(moving);
    EXPECT_EQ(processor.positionState(), GpsFixProcessor::kContinuing);
    EXPECT_FLOAT_EQ(processor.averageSpeed(), 50.0f);

    GpsFix noPosition;
    noPosition.flags = GpsFix::FIX_TIME;
    noPosition.time = processorTime(2);
    processor.onFix(noPosition);
    EXPECT_EQ(processor.positionState(), GpsFixProcessor::kLost);
    EXPECT_EQ(follower.lost, 1);
    EXPECT_EQ(processor.averageSpeed(), 0.0f) << "the rings went with the position";
    EXPECT_EQ(processor.smoothedHeading(), 0.0f);
    // The same fix again is still published, so the follower holds four entries, two with a
    // position and two without, but hears of the loss once.
    processor.onFix(noPosition);
    EXPECT_EQ(follower.lost, 1) << "lost once";
    EXPECT_EQ(follower.flags.size(), 4u) << "every published fix is told";
}

TEST_F(GpsFixProcessorTest, EachPublishedFixIsADayNightDecision) {
    os::EnumSetting& mode = settings::Settings::instance().NightMode;
    const std::int32_t saved = mode.get();
    // A fixed day mode makes the decision independent of the fix's time and place.
    mode.set(ui::DayNight::kModeDay);
    {
        ProcessorDayNightHost host;
        ProcessorSkin skin;
        // The processor is never handed this switch. That its mode leaves kModeUnread after onFix
        // shows that the processor reaches it by itself.
        ui::DayNight dayNight(host, skin);
        ASSERT_EQ(dayNight.mode(), ui::DayNight::kModeUnread);
        processor.onFix(processorFix(0));
        EXPECT_EQ(dayNight.mode(), ui::DayNight::kModeDay) << "the switch decided";
        EXPECT_EQ(follower.flags.size(), 1u);
    }
    mode.set(saved);
}

// The earlier position must not survive: the published fix carries nothing but an invalid mode, so
// lastFixPosition has nothing to report.
TEST_F(GpsFixProcessorTest, AFixWithoutInformationPublishesModeInvalid) {
    processor.onFix(processorFix(0));
    processor.onFix(GpsFix());
    const GpsFix published = processor.publishedFix();
    EXPECT_EQ(published.flags, GpsFix::FIX_MODE);
    EXPECT_EQ(published.fixMode, GpsFix::kModeInvalid);
    EXPECT_EQ(processor.positionState(), GpsFixProcessor::kLost);
    std::int32_t x = 0, y = 0;
    EXPECT_FALSE(processor.lastFixPosition(x, y));
}

// A degree of latitude is about 111 km, so the steps are roughly 5.6 m, 11 m and 111 m against an
// error of 10 m. The largest step is not asked about because the fix is simulated.
TEST_F(GpsFixProcessorTest, TheZoneIsAskedOnlyWhenThePositionMovedBeyondItsError) {
    settings::Settings::instance().FixupTimezone.set(true);
    const struct {
        const char* what;
        float latitudeStep;
        bool simulated;
        bool asked;
    } cases[] = {
        {"the first position", 0.0f, false, true},
        {"within 10 m of error", 0.00005f, false, false},
        {"beyond it", 0.0001f, false, true},
        {"a simulated fix", 0.001f, true, false},
    };
    float latitude = 47.0f;
    int second = 0;
    for (const auto& c : cases) {
        latitude += c.latitudeStep;
        // The second moves on with each case, as a fix with a repeated time would be dropped
        // before the zone is considered.
        GpsFix fix = processorFix(second++, latitude);
        fix.flags |= GpsFix::FIX_HORIZONTAL_ERROR;
        fix.horizontalError = 10;
        if (c.simulated) fix.flags |= GpsFix::FIX_SIMULATED;
        const std::size_t before = zone.latitudes.size();
        processor.onFix(fix);
        EXPECT_EQ(zone.latitudes.size() - before, c.asked ? 1u : 0u) << c.what;
    }
}

// The device runs 2000 ms ahead, beyond the threshold of 1500, so the clock is set to the fix's
// time and the offset returns to 0. The wait before the next attempt is measured in ticks, not in
// device time, so the test advances both separately.
TEST_F(GpsFixProcessorTest, TheClockIsSetOnceThenNotAgainWithinTenSeconds) {
    settings::Settings::instance().FixupClock.set(true);
    GpsFix fix = processorFix(10);
    fix.flags |= GpsFix::FIX_SATELLITES_USED;
    fix.satellitesUsed = 5;
    deviceNow = processorTime(12);
    processor.onFix(fix);
    ASSERT_EQ(clock.requests.size(), 1u);
    EXPECT_EQ(clock.requests[0].second, 10);
    EXPECT_EQ(processor.clockOffsetMs(), 0);
    EXPECT_EQ(processor.clockCorrections(), 1u);

    ticks.advance(5000);
    fix.time = processorTime(15);
    deviceNow = processorTime(17);
    processor.onFix(fix);
    EXPECT_EQ(clock.requests.size(), 1u);
    // Inside the waiting time the offset is still measured and kept, so gpsTime gives 17 s - 2 s =
    // 15 s.
    EXPECT_EQ(processor.clockOffsetMs(), 2000);
    EXPECT_EQ(os::TimeStamp::diffMs(processor.gpsTime(), processorTime(15)), 0);

    ticks.advance(5001);
    fix.time = processorTime(25);
    deviceNow = processorTime(27);
    processor.onFix(fix);
    EXPECT_EQ(clock.requests.size(), 2u) << "more than 10000 ms since the last attempt";
}

// The threshold applies to the size of the offset and includes its own value, so -1500 leads to a
// request and 1499 does not. With three satellites nothing is measured and the offset stays 0;
// with the setting off it is measured but no request follows.
TEST_F(GpsFixProcessorTest, TheClockCheckKeepsTheOffsetWhereItCorrectsNothing) {
    settings::Settings::instance().FixupClock.set(true);
    const struct {
        const char* what;
        int satellites;
        int deviceMs;  // device clock minus fix time
        bool fixupClock;
        std::uint32_t requests;
        std::int32_t offset;
    } cases[] = {
        {"below the threshold", 5, 1499, true, 0, 1499},
        {"behind by the threshold", 5, -1500, true, 1, -1500},
        {"three satellites", 3, 4000, true, 0, 0},
        {"switched off", 5, 4000, false, 0, 4000},
    };
    for (const auto& c : cases) {
        ProcessorClock refusing;
        // A refused request must leave the offset at -1500 and the correction count at 0, unlike
        // an accepted one.
        refusing.accepts = false;
        GpsFixProcessor::Environment e = environment();
        e.deviceClock = &refusing;
        // A new processor per case starts with offset 0 and no earlier attempt, so the ten-second
        // wait cannot hide a request.
        GpsFixProcessor fresh(e);
        settings::Settings::instance().FixupClock.set(c.fixupClock);
        GpsFix fix = processorFix(30);
        fix.satellitesUsed = c.satellites;
        deviceNow = processorTime(30).addMilliseconds(c.deviceMs);
        fresh.onFix(fix);
        EXPECT_EQ(refusing.requests.size(), c.requests) << c.what;
        EXPECT_EQ(fresh.clockOffsetMs(), c.offset) << c.what;
        EXPECT_EQ(fresh.clockCorrections(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace gps
