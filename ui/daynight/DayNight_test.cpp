/*
 * Drives the day and night switch with a fake host, a fake skin, fixed sun times and timers that
 * move only when a test advances them. A test sets the setting and the host's fix, builds a
 * DayNight, calls update or setMode, and then looks at the skin's variant, the count of notices
 * and the hold-back. The setting and the installed sun times are shared by the whole process, so
 * the fixture and FixedSunTimes put them back after use.
 */
#include "ui/daynight/DayNight.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/datetime/DateTime.h"
#include "settings/Settings.h"
#include "ui/daynight/SunTimes.h"
#include "ui/testing/FakeDialogTimers.h"

namespace ui {
namespace {

os::EnumSetting& nightMode() { return settings::Settings::instance().NightMode; }

class FakeVariants final : public SkinVariants {
public:
    bool isLoaded() const override { return loaded; }
    bool isDayShown() const override { return day; }
    std::int32_t showVariant(bool wantDay) override {
        // Recorded before the refusal, so the list holds every request, including those that fail
        // or change nothing.
        asked.push_back(wantDay);
        // Only the night variant can be made to fail, and the shown variant then stays, as the
        // interface demands.
        if (!wantDay && refuseNight) return kFailed;
        if (wantDay == day) return kAlreadyShown;
        day = wantDay;
        return kSwitched;
    }

    bool loaded = true;
    bool day = true;
    bool refuseNight = false;
    std::vector<bool> asked;
};

class FakeHost final : public DayNightHost {
public:
    app::GpsFix currentFix() override { return fix; }
    bool onCoveredRoad() override { return covered; }
    // Counts real switches: DayNight tells the host only after showVariant answers kSwitched.
    void notifySkinChanged() override { ++notices; }

    app::GpsFix fix;
    bool covered = false;
    int notices = 0;
};

// Sun times fixed by the test; records what it was asked.
class FixedSunTimes final : public SunTimes {
public:
    FixedSunTimes(float rise, float set) : rise_(rise), set_(set) { install(this); }
    // Leaves no calculation installed, whatever was there before, so two of these must not overlap
    // in a test.
    ~FixedSunTimes() override { install(nullptr); }
    // The date and place are kept so that a test can see which fix was used, the current one or
    // the last valid one.
    float sunTime(const os::DateTime& date, float longitude, float latitude, bool rising) override {
        lastDate = date;
        lastLongitude = longitude;
        lastLatitude = latitude;
        return rising ? rise_ : set_;
    }
    void set(float rise, float set) {
        rise_ = rise;
        set_ = set;
    }

    os::DateTime lastDate;
    float lastLongitude = -1;
    float lastLatitude = -1;

private:
    float rise_;
    float set_;
};

// A valid 3D fix at 50 N, 0 E on 21 June 2026 at the UTC time.
app::GpsFix fixAt(std::int32_t hour, std::int32_t minute = 0, std::int32_t second = 0) {
    app::GpsFix fix;
    fix.time.year = 2026;
    fix.time.month = 6;
    fix.time.day = 21;
    fix.time.hour = hour;
    fix.time.minute = minute;
    fix.time.second = second;
    fix.time.utc = true;
    fix.latitude = 50.0f;
    fix.longitude = 0.0f;
    fix.fixMode = app::GpsFix::kMode3D;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    return fix;
}

// Sunrise and sunset at 50 N, 0 E on 21 June: 03:57 and 20:12 UTC.
constexpr float kJuneRise = 3.95f;
constexpr float kJuneSet = 20.2f;

class DayNightTest : public ::testing::Test {
protected:
    // The setting is stored outside the test, so its value is saved here and restored afterwards.
    // It must be set before a test calls update, because a DayNight reads its mode in the first
    // update.
    void SetUp() override {
        saved_ = nightMode().get();
        nightMode().set(DayNight::kModeAuto);
    }
    void TearDown() override {
        nightMode().set(saved_);
        SunTimes::install(nullptr);
    }

    // A fixture member outlives the DayNight objects local to the test bodies, whose destructors
    // still stop their timers.
    testing::FakeDialogTimers timers_;
    FakeHost host_;
    FakeVariants skin_;

private:
    std::int32_t saved_ = 3;
};

// Covers both orders of sunrise and sunset and the exact limits: with sunrise at 4.0 and sunset at
// 20.0, 04:00:00 is day, 03:59:59 and 20:00:00 are night.
TEST_F(DayNightTest, AutomaticModeFollowsTheSunAtTheFix) {
    struct Case {
        const char* what;
        float rise, set;
        std::int32_t hour, minute, second;
        bool day;
    };
    const Case cases[] = {
        {"noon in June", kJuneRise, kJuneSet, 12, 0, 0, true},
        {"one at night in June", kJuneRise, kJuneSet, 1, 0, 0, false},
        {"at sunrise itself", 4.0f, 20.0f, 4, 0, 0, true},
        {"a second before sunrise", 4.0f, 20.0f, 3, 59, 59, false},
        {"at sunset itself", 4.0f, 20.0f, 20, 0, 0, false},
        // Far west: the UTC day wraps, sunset comes before sunrise.
        {"wrapped, before sunset", 13.5f, 3.25f, 2, 0, 0, true},
        {"wrapped, between", 13.5f, 3.25f, 8, 0, 0, false},
        {"wrapped, after sunrise", 13.5f, 3.25f, 20, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedSunTimes sun(c.rise, c.set);
        FakeVariants skin;
        // Starts with the wrong variant, so each case passes only if a switch really takes place.
        skin.day = !c.day;
        host_.fix = fixAt(c.hour, c.minute, c.second);
        DayNight dayNight(host_, skin);
        EXPECT_TRUE(dayNight.update());
        EXPECT_EQ(skin.day, c.day);
        EXPECT_EQ(sun.lastLatitude, 50.0f);
        EXPECT_EQ(sun.lastLongitude, 0.0f);
        EXPECT_EQ(sun.lastDate.day, 21);
        EXPECT_EQ(sun.lastDate.month, 6);
    }
}

// Follows one hold-back from start to end: the switch to night starts 15000 ms, day is decided
// meanwhile, still waits at 14999 ms and is shown at 15000.
TEST_F(DayNightTest, SwitchesAreHeldBackFifteenSeconds) {
    FixedSunTimes sun(kJuneRise, kJuneSet);
    host_.fix = fixAt(12);
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    // Day was shown already: nothing switched, nothing held back.
    EXPECT_EQ(host_.notices, 0);
    EXPECT_FALSE(dayNight.isHoldingBack());

    host_.fix = fixAt(1);
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day);
    EXPECT_EQ(host_.notices, 1);
    ASSERT_TRUE(dayNight.isHoldingBack());

    host_.fix = fixAt(12);
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day) << "a decision within the hold-back waits";
    timers_.advance(DayNight::kHoldBackMs - 1);
    EXPECT_FALSE(skin_.day);
    timers_.advance(1);
    EXPECT_TRUE(skin_.day) << "the waiting decision applies when the hold-back ends";
    EXPECT_EQ(host_.notices, 2);
    EXPECT_TRUE(dayNight.isHoldingBack()) << "a switch starts a new hold-back";

    // Nothing was decided during this second hold-back, so its end switches nothing, sends no
    // notice and starts no new timer.
    timers_.advance(DayNight::kHoldBackMs);
    EXPECT_FALSE(dayNight.isHoldingBack());
    EXPECT_EQ(timers_.count(), 0u);
    EXPECT_EQ(host_.notices, 2);
}

TEST_F(DayNightTest, ADecisionWaitingForTheHoldBackIsDroppedByALaterSwitchOrModeChange) {
    FixedSunTimes sun(kJuneRise, kJuneSet);
    {
        SCOPED_TRACE("the user picks night while day waits");
        FakeVariants skin;
        host_.fix = fixAt(12);
        DayNight dayNight(host_, skin);
        ASSERT_TRUE(dayNight.update());
        host_.fix = fixAt(1);
        ASSERT_TRUE(dayNight.update());
        ASSERT_FALSE(skin.day);
        host_.fix = fixAt(12);
        ASSERT_TRUE(dayNight.update());  // day waits for the hold-back
        // setModeRaw drops the waiting day. Night is already shown, so no switch happens and the
        // first hold-back simply runs out with nothing pending.
        ASSERT_TRUE(dayNight.setMode(DayNight::kModeNight));
        timers_.advance(DayNight::kHoldBackMs);
        EXPECT_FALSE(skin.day) << "the mode is night";
        EXPECT_EQ(dayNight.mode(), DayNight::kModeNight);
    }
    {
        SCOPED_TRACE("leaving a covered road while night waits");
        // The block before left the setting at night, and a fixed mode would never look at the
        // covered road.
        nightMode().set(DayNight::kModeAuto);
        FakeVariants skin;
        host_.fix = fixAt(1);
        DayNight dayNight(host_, skin);
        ASSERT_TRUE(dayNight.update());  // night, hold-back runs
        host_.fix = fixAt(12);
        // No update was called since the fix changed, so nothing waits and this only ends the
        // hold-back; the update after it can then switch to day at once.
        timers_.advance(DayNight::kHoldBackMs);
        ASSERT_TRUE(dayNight.update());  // day, hold-back runs again
        ASSERT_TRUE(skin.day);
        ASSERT_TRUE(dayNight.isHoldingBack());
        host_.covered = true;
        // An empty fix has no time or position, so on leaving the road the remembered variant
        // decides and not the sun.
        host_.fix = app::GpsFix();
        ASSERT_TRUE(dayNight.update());  // night waits
        host_.covered = false;
        // The remembered day is applied without hold-back. It is already shown, yet the call
        // matters: it clears the waiting night that the timer would otherwise show.
        ASSERT_TRUE(dayNight.update());  // back to day at once
        timers_.advance(DayNight::kHoldBackMs);
        EXPECT_TRUE(skin.day) << "the road was left, night no longer applies";
    }
}

// Values outside 0 to 24 hours, infinities and NaN make the sun unknown; update then answers true
// and leaves the skin alone. 1e30 is finite, but as seconds it would not fit the integer
// conversion.
TEST_F(DayNightTest, SunTimesThatAreNoHourOfADayCountAsUnknown) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -0.5f,
                         24.5f,
                         1e30f};
    for (float value : bad) {
        // Each value is tried in both places, since one bad time is enough to make the answer
        // unknown.
        for (bool badRise : {true, false}) {
            SCOPED_TRACE(::testing::Message() << value << (badRise ? " as sunrise" : " as sunset"));
            FixedSunTimes sun(badRise ? value : kJuneRise, badRise ? kJuneSet : value);
            FakeVariants skin;
            skin.day = false;
            host_.fix = fixAt(12);  // would be day, were the sun known
            DayNight dayNight(host_, skin);
            EXPECT_TRUE(dayNight.update());
            EXPECT_FALSE(skin.day);
        }
    }
}

TEST_F(DayNightTest, UnreadModeZeroBecomesAutomaticAndIsWrittenBack) {
    nightMode().set(0);
    DayNight dayNight(host_, skin_);
    EXPECT_EQ(dayNight.mode(), DayNight::kModeUnread);
    // Before the first update the mode is still 0, and nextMode has nothing to offer.
    EXPECT_EQ(dayNight.nextMode(), 0);
    ASSERT_TRUE(dayNight.update());
    EXPECT_EQ(dayNight.mode(), DayNight::kModeAuto);
    EXPECT_EQ(nightMode().get(), DayNight::kModeAuto);
}

// Neither a valid fix nor sun times are set up, because a fixed mode decides before either is
// looked at.
TEST_F(DayNightTest, FixedModesShowTheirVariantAtOnce) {
    nightMode().set(DayNight::kModeNight);
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day);
    // Fixed modes are not held back.
    ASSERT_TRUE(dayNight.setMode(DayNight::kModeDay));
    EXPECT_TRUE(skin_.day);
    EXPECT_EQ(nightMode().get(), DayNight::kModeDay);
    EXPECT_EQ(host_.notices, 2);
}

// Goes into the covered road twice. The first way out has no fix and restores day from the
// remembered state; the second has a valid fix, so the sun decides and the usual hold-back
// applies.
TEST_F(DayNightTest, CoveredRoadShowsNightAndLeavingItRestoresTheVariantBefore) {
    FixedSunTimes sun(kJuneRise, kJuneSet);
    host_.fix = fixAt(12);
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    ASSERT_TRUE(skin_.day);

    host_.covered = true;
    host_.fix = app::GpsFix();  // no reception in the tunnel
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day) << "no switch happened before, so night comes at once";

    host_.covered = false;
    ASSERT_TRUE(dayNight.update());
    EXPECT_TRUE(skin_.day) << "out without a fix: back to what was shown, hold-back or not";

    // In again within 15 s of the last switch: night waits for the timer.
    host_.covered = true;
    // The way out reset the remembered state, so day is recorded anew here while night is put to
    // wait.
    ASSERT_TRUE(dayNight.update());
    EXPECT_TRUE(skin_.day);
    // Night is shown by the timer and starts another hold-back, which is why the noon fix below
    // has to wait in turn.
    timers_.advance(DayNight::kHoldBackMs);
    EXPECT_FALSE(skin_.day);

    // Out with a valid fix at noon: the sun decides, held back as usual.
    host_.covered = false;
    host_.fix = fixAt(12);
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day);
    timers_.advance(DayNight::kHoldBackMs);
    EXPECT_TRUE(skin_.day);
}

// The remembered state is night this time. Night is shown before, on and after the road, so
// showVariant never reports a switch and no notice is sent.
TEST_F(DayNightTest, CoveredRoadEnteredAtNightReturnsToNight) {
    FixedSunTimes sun(kJuneRise, kJuneSet);
    host_.fix = fixAt(1);
    skin_.day = false;
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    host_.covered = true;
    host_.fix = app::GpsFix();
    ASSERT_TRUE(dayNight.update());
    host_.covered = false;
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day);
    EXPECT_EQ(host_.notices, 0);
}

// Either sunrise or sunset may be missing: the first round has no sunrise and a sunset at 20.0,
// the second a sunrise at 4.0 and no sunset. Each is tried with both variants shown.
TEST_F(DayNightTest, PolarDayOrNightAndUnknownSunKeepTheVariant) {
    for (bool day : {true, false}) {
        for (float rise : {SunTimes::kNoTime, 4.0f}) {
            FixedSunTimes sun(rise, rise == SunTimes::kNoTime ? 20.0f : SunTimes::kNoTime);
            FakeVariants skin;
            skin.day = day;
            host_.fix = fixAt(day ? 1 : 12);  // the hour would switch, were the sun known
            DayNight dayNight(host_, skin);
            EXPECT_TRUE(dayNight.update());
            EXPECT_EQ(skin.day, day);
        }
    }
    // No calculation installed at all: the same.
    skin_.day = false;
    // The loop's sun times are gone by now, and noon would ask for day if the sun were known.
    host_.fix = fixAt(12);
    DayNight dayNight(host_, skin_);
    EXPECT_TRUE(dayNight.update());
    EXPECT_FALSE(skin_.day);
}

// Each of the four fixes fails for its own reason: empty, simulated, only 2D, or without a time. A
// new DayNight has no earlier valid fix to fall back on, so it chooses day.
TEST_F(DayNightTest, WithoutAValidFixTheDayVariantShowsAndTheLastFixIsKept) {
    FixedSunTimes sun(kJuneRise, kJuneSet);
    auto simulated = fixAt(1);
    simulated.flags |= app::GpsFix::FIX_SIMULATED;
    auto twoD = fixAt(1);
    twoD.fixMode = app::GpsFix::kMode2D;
    auto noDate = fixAt(1);
    noDate.flags = app::GpsFix::FIX_POSITION;
    for (const app::GpsFix& fix : {app::GpsFix(), simulated, twoD, noDate}) {
        FakeVariants skin;
        // Starting from night shows that day is really requested and not just left in place.
        skin.day = false;
        host_.fix = fix;
        DayNight dayNight(host_, skin);
        EXPECT_TRUE(dayNight.update());
        EXPECT_TRUE(skin.day);
    }
    // Day already shown and loaded: not even asked.
    FakeVariants shown;
    host_.fix = app::GpsFix();
    DayNight quiet(host_, shown);
    EXPECT_TRUE(quiet.update());
    EXPECT_TRUE(shown.asked.empty());

    // The last valid fix decides while the current one is invalid.
    host_.fix = fixAt(1);
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    ASSERT_FALSE(skin_.day);
    // From here the fix of 01:00 kept inside the object is the only one that can be used.
    host_.fix = app::GpsFix();
    sun.set(0.5f, 2.0f);  // so that 01:00 of the last fix is day now
    // Ends the hold-back of the switch to night; otherwise the new decision would only wait and
    // the skin would stay at night.
    timers_.advance(DayNight::kHoldBackMs);
    ASSERT_TRUE(dayNight.update());
    EXPECT_TRUE(skin_.day);
    // The sun was asked for the hour of the kept fix, since the empty one carries no time.
    EXPECT_EQ(sun.lastDate.hour, 1);
}

// setMode first takes night and writes it to the setting, the skin refuses, and then day is taken
// and written back. Day was shown all along, so nobody is notified.
TEST_F(DayNightTest, FailedVariantLoadRevertsTheMode) {
    nightMode().set(DayNight::kModeDay);
    skin_.refuseNight = true;
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    EXPECT_FALSE(dayNight.setMode(DayNight::kModeNight));
    EXPECT_EQ(dayNight.mode(), DayNight::kModeDay);
    EXPECT_EQ(nightMode().get(), DayNight::kModeDay);
    EXPECT_TRUE(skin_.day);
    EXPECT_EQ(host_.notices, 0);
}

// The entry depends on the mode before as well as the current one: night reached from automatic
// offers day, while night reached from day offers automatic.
TEST_F(DayNightTest, NextModeOfTheMenuEntry) {
    struct Case {
        std::int32_t before, now;
        bool dayShown;
        std::int32_t next;
    };
    const Case cases[] = {
        {DayNight::kModeAuto, DayNight::kModeNight, false, DayNight::kModeDay},
        {DayNight::kModeDay, DayNight::kModeNight, false, DayNight::kModeAuto},
        {DayNight::kModeNight, DayNight::kModeDay, true, DayNight::kModeAuto},
        {DayNight::kModeAuto, DayNight::kModeDay, true, DayNight::kModeNight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " then " << c.now);
        // Written while no DayNight is alive, so the first update below reads it as the starting
        // mode and setMode then makes it the previous one.
        nightMode().set(c.before);
        FakeVariants skin;
        DayNight dayNight(host_, skin);
        ASSERT_TRUE(dayNight.update());
        ASSERT_TRUE(dayNight.setMode(c.now));
        EXPECT_EQ(skin.day, c.dayShown);
        EXPECT_EQ(dayNight.nextMode(), c.next);
    }
    // Automatic offers the variant not shown.
    FixedSunTimes sun(kJuneRise, kJuneSet);
    for (std::int32_t hour : {12, 1}) {
        FakeVariants skin;
        host_.fix = fixAt(hour);
        // The table left a fixed mode in the setting, which would hide the sun's decision.
        nightMode().set(DayNight::kModeAuto);
        DayNight dayNight(host_, skin);
        ASSERT_TRUE(dayNight.update());
        EXPECT_EQ(dayNight.nextMode(), hour == 12 ? DayNight::kModeNight : DayNight::kModeDay);
    }
}

TEST_F(DayNightTest, SettingChangesTakeTheModeAndTheCurrentValueChangesNothing) {
    nightMode().set(DayNight::kModeDay);
    DayNight dayNight(host_, skin_);
    ASSERT_TRUE(dayNight.update());
    // An unchanged request count shows that the notice ended before update, not merely that the
    // variant stayed the same.
    const std::size_t asked = skin_.asked.size();
    dayNight.onSettingChanged();
    EXPECT_EQ(skin_.asked.size(), asked);
    // Reading the mode in the first update is no mode change, so there is no previous mode yet.
    EXPECT_EQ(dayNight.previousMode(), DayNight::kModeUnread);

    nightMode().set(DayNight::kModeNight);
    // If writing the setting has already notified the object, this second call finds the mode
    // equal and returns, so the previous mode is still day.
    dayNight.onSettingChanged();
    EXPECT_EQ(dayNight.mode(), DayNight::kModeNight);
    EXPECT_EQ(dayNight.previousMode(), DayNight::kModeDay);
    EXPECT_FALSE(skin_.day);
}

TEST_F(DayNightTest, OnlyTheLiveObjectIsCurrent) {
    EXPECT_EQ(DayNight::current(), nullptr);
    {
        DayNight dayNight(host_, skin_);
        EXPECT_EQ(DayNight::current(), &dayNight);
        // Works without an update before it: the mode goes from unread straight to night, and the
        // switch away from day starts the timer that the destructor must stop.
        ASSERT_TRUE(dayNight.setMode(DayNight::kModeNight));
        ASSERT_TRUE(dayNight.isHoldingBack());
    }
    EXPECT_EQ(DayNight::current(), nullptr);
    EXPECT_EQ(timers_.count(), 0u) << "the hold-back timer dies with the object";
}

}  // namespace
}  // namespace ui
