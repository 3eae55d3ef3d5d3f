/*
 * Drives the fix processor with made-up fixes and device times and checks what it leaves in the
 * clock state: requests, adjustments and drift. The fixture switches the clock setting on with a
 * threshold of 1500 ms and replaces the tick source, so the wait between requests passes only when
 * a test advances it. One test runs against a private state object, one against the program's own,
 * and the last calls the state directly from several threads.
 */
#include "gps/pipeline/GpsClockFixup.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/system/Clock.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "platform/DeviceClock.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

class FixupDeviceClock final : public platform::DeviceClock {
public:
    // The answer is fixed for the object's life, so a case decides by it alone whether a request
    // becomes an adjustment.
    explicit FixupDeviceClock(bool accepts) : accepts_(accepts) {}
    bool set(const platform::SystemTime&) override { return accepts_; }

private:
    bool accepts_;
};

os::DateTime fixupTime(int second) { return os::DateTime::fromFields(2026, 5, 17, 9, 30, second, 0, true); }

// Carries no altitude and no horizontal error; the satellite count decides whether the clock check
// looks at the fix at all.
GpsFix fixupFix(int second, int satellites) {
    GpsFix fix;
    fix.flags = GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_SATELLITES_USED;
    fix.time = fixupTime(second);
    fix.latitude = 48.0f;
    fix.longitude = 11.0f;
    fix.satellitesUsed = satellites;
    return fix;
}

class GpsClockFixupTest : public ::testing::Test {
protected:
    // The settings are one object for the whole process, so the old values are kept and put back
    // for the tests that follow.
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        savedClock_ = s.FixupClock.get();
        savedThreshold_ = s.FixupClockThreshold.get();
        s.FixupClock.set(true);
        s.FixupClockThreshold.set(1500);
    }
    void TearDown() override {
        settings::Settings& s = settings::Settings::instance();
        s.FixupClock.set(savedClock_);
        s.FixupClockThreshold.set(savedThreshold_);
    }

    // Must stand before installedTicks, which refers to it: members are destroyed in reverse
    // order, so the source outlives its installation.
    os::ManualTickSource ticks{5000};
    os::ScopedTickSource installedTicks{ticks};

private:
    bool savedClock_ = false;
    std::uint32_t savedThreshold_ = 1500;
};

TEST_F(GpsClockFixupTest, TheProcessorsClockCheckLeavesItsFindingsHere) {
    const struct {
        const char* what;
        bool accepts;
        bool fixupClock;
        int satellites;
        int deviceMs;  // device clock minus fix time
        std::uint32_t requests;
        std::uint32_t adjustments;
        std::int32_t drift;
    } cases[] = {
        {"a clock that takes the time", true, true, 5, 2000, 1, 1, 0},
        {"a clock that refuses", false, true, 5, 2000, 1, 0, 2000},
        {"behind, refused", false, true, 5, -250000, 1, 0, -250000},
        {"below the threshold", true, true, 5, 1499, 0, 0, 1499},
        {"switched off", true, false, 5, 4000, 0, 0, 4000},
        {"three satellites", true, true, 3, 4000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A new state and a new processor for each case: an earlier attempt would otherwise hold
        // back the next request, as the ticks stand still here.
        GpsClockFixup fixup;
        FixupDeviceClock clock(c.accepts);
        // With deviceMs 2000 the device shows 22 s while the fix says 20 s, a drift of +2000; a
        // negative value puts the device behind.
        const os::DateTime deviceNow = fixupTime(20).addMilliseconds(c.deviceMs);
        GpsFixProcessor::Environment environment;
        environment.deviceClock = &clock;
        environment.clockFixup = &fixup;
        environment.utcNow = [deviceNow] { return deviceNow; };
        GpsFixProcessor processor(environment);
        settings::Settings::instance().FixupClock.set(c.fixupClock);
        processor.onFix(fixupFix(20, c.satellites));
        EXPECT_EQ(fixup.requestCount(), c.requests) << c.what;
        EXPECT_EQ(fixup.adjustmentCount(), c.adjustments) << c.what;
        EXPECT_EQ(fixup.driftMs(), c.drift) << c.what;
        // The processor keeps the offset for itself as well and writes both together, so they must
        // agree in every case, also after an accepted request.
        EXPECT_EQ(fixup.driftMs(), processor.clockOffsetMs()) << c.what;
        if (c.requests != 0) {
            EXPECT_EQ(os::TimeStamp::diffMs(fixup.lastRequest(), fixupTime(20)), 0) << c.what;
        }
    }
}

TEST_F(GpsClockFixupTest, TheProgramsClockIsNeverSetAndTheDriftStays) {
    // Without a clock of its own the processor has the host's stand-in and
    // the program's state.
    GpsClockFixup& fixup = GpsClockFixup::instance();
    // Other tests in the same process may have used this state, so the counts are compared with
    // their values from before.
    const std::uint32_t requestsBefore = fixup.requestCount();
    const std::uint32_t adjustmentsBefore = fixup.adjustmentCount();
    os::DateTime deviceNow = fixupTime(43);
    GpsFixProcessor::Environment environment;
    environment.utcNow = [&deviceNow] { return deviceNow; };
    GpsFixProcessor processor(environment);
    processor.onFix(fixupFix(40, 7));
    EXPECT_EQ(fixup.requestCount(), requestsBefore + 1);
    EXPECT_EQ(fixup.adjustmentCount(), adjustmentsBefore);
    EXPECT_EQ(fixup.driftMs(), 3000);

    // Within ten seconds no second request; the drift follows the fixes.
    ticks.advance(4000);
    // Seen by the processor at once, because utcNow holds a reference to deviceNow. 44 s against a
    // fix of 48 s gives -4000, far enough for a request if the wait were over.
    deviceNow = fixupTime(44);
    processor.onFix(fixupFix(48, 7));
    EXPECT_EQ(fixup.requestCount(), requestsBefore + 1);
    EXPECT_EQ(fixup.driftMs(), -4000);
}

TEST_F(GpsClockFixupTest, AdjustmentsFromManyThreadsAreAllCountedAndResetToZero) {
    GpsClockFixup fixup;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&fixup] {
            for (int i = 0; i < kEach; ++i) fixup.countAdjustment();
        });
    }
    for (std::thread& t : threads) t.join();
    // An increment lost between two threads would leave the total below 20000.
    EXPECT_EQ(fixup.adjustmentCount(), static_cast<std::uint32_t>(kThreads * kEach));
    fixup.resetAdjustments();
    EXPECT_EQ(fixup.adjustmentCount(), 0u);
}

}  // namespace
}  // namespace gps
