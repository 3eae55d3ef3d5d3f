/*
 * Feeds hand-built GPS fixes to the trip computer and checks the texts it shows, the texts it
 * writes to its settings, and its raw totals. The fixture tests share one path: start() builds
 * registry, settings and computer in that order, feed() hands over a fix, and shown() and stored()
 * read back the two kinds of text. A restart is played by taking the stored texts with saved() and
 * passing them to start() again. The later tests drive the five-minute window by itself, with no
 * settings behind it. Expected distances come from the geodesic function or from steps of about
 * 11.13 m, so the step size, the fix times and the expected texts depend on each other.
 */
#include "screens/gauges/TripComputer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/memory/Heap.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "screens/testing/TripComputerHarness.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using app::GpsFix;
using screens::testing::TripComputer;

// 2024-05-07 10:00:00 UTC.
constexpr std::uint32_t kTripStart = 1715076000u;

// Fixes the formatting the expected texts rely on. Without digit grouping a distance reads "1002
// m", with no separator inside the number.
class TripMetricUnits : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

std::string tripUtf8(const os::String& text) { return os::toUtf8String(text); }

// A fix at a time after the start of the trip, with the fields it is given
// marked valid.
class TripFix {
public:
    // Starts with the time as its one valid field, so a test has to name every other field it
    // wants the computer to see.
    explicit TripFix(std::int64_t ms) {
        fix_.time = os::DateTime::fromUnixTime(kTripStart).addMilliseconds(ms);
        fix_.flags = GpsFix::FIX_TIME;
    }
    // Clears the flag but leaves the time value in the fix, which shows that the code under test
    // goes by the flag.
    TripFix& noTime() {
        fix_.flags &= ~GpsFix::FIX_TIME;
        return *this;
    }
    // Longitude comes first, as in the distance function. Swapping the two would still compile, as
    // both are floats.
    TripFix& at(float longitude, float latitude) {
        fix_.longitude = longitude;
        fix_.latitude = latitude;
        fix_.flags |= GpsFix::FIX_POSITION;
        return *this;
    }
    TripFix& speed(float kmh) {
        fix_.speed = kmh;
        fix_.flags |= GpsFix::FIX_SPEED;
        return *this;
    }
    TripFix& altitude(float metres) {
        fix_.altitude = metres;
        fix_.flags |= GpsFix::FIX_ALTITUDE;
        return *this;
    }
    TripFix& climb(float metresPerSecond) {
        fix_.verticalSpeed = metresPerSecond;
        fix_.flags |= GpsFix::FIX_VERTICAL_SPEED;
        return *this;
    }
    TripFix& mode(std::int32_t mode) {
        fix_.fixMode = mode;
        fix_.flags |= GpsFix::FIX_MODE;
        return *this;
    }
    TripFix& hdop(float hdop) {
        fix_.hdop = hdop;
        fix_.flags |= GpsFix::FIX_HDOP;
        return *this;
    }
    TripFix& error(float metres) {
        fix_.horizontalError = metres;
        fix_.flags |= GpsFix::FIX_HORIZONTAL_ERROR;
        return *this;
    }
    TripFix& simulated() {
        fix_.flags |= GpsFix::FIX_SIMULATED;
        return *this;
    }
    // Takes back validity flags after the setters have run. The values stay behind, so a fix can
    // hold a plausible speed or position that must still be ignored.
    TripFix& without(std::uint32_t bits) {
        fix_.flags &= ~bits;
        return *this;
    }
    // Lets a chain of setters go straight to a function that takes a fix. The reference points
    // into this object, so it must not be kept longer than the TripFix, which is often a
    // temporary.
    operator const GpsFix&() const { return fix_; }

private:
    GpsFix fix_;
};

// A fix the five-minute window takes: a 3D fix with a known small error.
TripFix windowFix(std::int64_t ms, float latitude, float kmh = 40.0f) {
    TripFix fix(ms);
    fix.at(0.0f, latitude).speed(kmh).mode(GpsFix::kMode3D).error(0.0f);
    return fix;
}

// The stored texts of the trip computer's keys, as a settings file would keep
// them across a restart.
using StoredTexts = std::map<std::u16string, std::u16string>;

// The keys saved() copies. A counter whose key is not listed here would come back with its default
// after a simulated restart, so a new persistent counter needs an entry.
const char16_t* const kTripSettingKeys[] = {
    u"Odometer",        u"TripOdometer",      u"TripOdometer2",   u"TripTimeMeasured", u"TripTimeMoving",
    u"TripTimeStopped", u"TripTimeMeasured2", u"TripTimeMoving2", u"TripTimeStopped2", u"MaxSpeed",
    u"MaxElevation",    u"MinElevation",      u"MaxVAccent",      u"MaxVDecent",
};

class TripComputerTest : public ::testing::Test {
protected:
    TripComputerTest() { start(); }

    // Builds a new computer over the given stored texts and can be called repeatedly within a
    // test. Teardown runs from user to used: the computer first, then the settings it was built
    // from, then the registry beneath them.
    void start(const StoredTexts& stored = {}) {
        computer_.reset();
        settings_.reset();
        registry_ = std::make_unique<os::SettingsRegistry>();
        settings_ = std::make_unique<settings::Settings>(*registry_);
        // The texts go in before the computer is built and attached, so that it finds them when it
        // loads, as it would after a real restart.
        for (const auto& [key, text] : stored) setting(key).fromText(os::String(text.c_str()));
        computer_ = std::make_unique<TripComputer>(*settings_);
        computer_->attach();
    }

    // The key must be a registered one. The expectation prints the key, so a misspelt name can be
    // recognised in the test output.
    os::Setting& setting(const std::u16string& key) {
        os::Setting* found = registry_->findSetting(os::String(key.c_str()));
        EXPECT_NE(found, nullptr) << tripUtf8(os::String(key.c_str()));
        return *found;
    }

    std::string stored(const char16_t* key) {
        os::String text;
        setting(key).toText(text);
        return tripUtf8(text);
    }

    // Copies the texts into strings of their own, because start() replaces the registry they are
    // read from.
    StoredTexts saved() {
        StoredTexts texts;
        for (const char16_t* key : kTripSettingKeys) {
            os::String text;
            setting(key).toText(text);
            texts[key] = std::u16string(text.c_str(), text.length());
        }
        return texts;
    }

    // "value unit", or "" when the field has no value.
    std::string shown(const char16_t* key) {
        os::String value;
        os::String unit;
        // An unknown key fails here, so tests of refused keys call valueText() directly.
        EXPECT_TRUE(computer_->valueText(os::String(key), value, unit, units_)) << tripUtf8(os::String(key));
        // A field without a value must not leave a lone unit behind. Times have a value but no
        // unit, so they come back without a trailing space.
        if (value.isEmpty()) {
            EXPECT_TRUE(unit.isEmpty());
            return "";
        }
        return unit.isEmpty() ? tripUtf8(value) : tripUtf8(value) + " " + tripUtf8(unit);
    }

    void feed(const GpsFix& fix) { computer_->onFix(fix); }

    TripMetricUnits units_;
    // Members are destroyed in reverse order of declaration, so this order also takes down the
    // computer before the settings and the settings before the registry.
    std::unique_ptr<os::SettingsRegistry> registry_;
    std::unique_ptr<settings::Settings> settings_;
    std::unique_ptr<TripComputer> computer_;
};

// ~11.13 m of latitude.
constexpr float kStep = 0.0001f;

// Calls the geodesic function directly, so expected values carry its exact result and not a
// rounded 11.13 m. One kStep a second is about 11.13 m/s, times 3.6 about 40.1 km/h, the average
// many tests expect.
double metresBetween(float lat1, float lat2) { return os::geo::distanceDegrees(0.0f, lat1, 0.0f, lat2); }

// The limit is exclusive: exactly 2.0 km/h is stopped. A fix without a valid speed counts as
// stopped too, even though the field still holds 50.
TEST_F(TripComputerTest, TwoKilometresPerHourIsStoppedAndAnythingAboveIsMoving) {
    struct Case {
        float kmh;
        bool speedValid;
        bool moving;
    } const cases[] = {{2.0f, true, false}, {2.1f, true, true}, {50.0f, false, false}, {0.0f, true, false}};
    for (const Case& c : cases) {
        TripFix fix(0);
        fix.speed(c.kmh);
        if (!c.speedValid) fix.without(GpsFix::FIX_SPEED);
        EXPECT_EQ(isMovingFix(fix), c.moving) << c.kmh;
    }

    // Driving at exactly 2.0 adds neither distance nor moving time; 2.1 adds both.
    for (const float kmh : {2.0f, 2.1f}) {
        start();
        // Three fixes one second apart make two intervals and two segments, hence totals of 2
        // seconds and about 22 m.
        for (int i = 0; i < 3; ++i) feed(TripFix(i * 1000).at(0.0f, i * kStep).speed(kmh));
        const bool moving = kmh > 2.0f;
        // The total can be absent. Falling back to -1, which matches neither expected value, turns
        // that into a failed comparison before anything is dereferenced.
        EXPECT_EQ(computer_->tripSet(1).movingSeconds ? *computer_->tripSet(1).movingSeconds : -1,
                  moving ? 2 : 0);
        EXPECT_EQ(*computer_->tripSet(1).stoppedSeconds, moving ? 0 : 2);
        EXPECT_EQ(*computer_->tripSet(1).measuredSeconds, 2);
        EXPECT_EQ(*computer_->tripSet(1).distance > 0.0, moving) << kmh;
        // The stored odometer is in whole metres, cut and not rounded, so the expected value goes
        // through the same casts: two steps of about 11.13 m give 22.
        EXPECT_EQ(stored(u"Odometer"),
                  moving ? std::to_string(static_cast<int>(static_cast<float>(
                               metresBetween(0.0f, kStep) + metresBetween(kStep, 2 * kStep))))
                         : "0");
    }
}

// The fix that ends a segment decides whether it counts. The speed at its start plays no part, but
// a position must have been known there.
TEST_F(TripComputerTest, ASegmentCountsOnlyWhenItEndsAtAMovingFixWithAPositionBefore) {
    // Each fix: latitude steps, speed; and whether the segment that ends at
    // it is counted.
    struct Step {
        float latitude;
        float kmh;
        bool hasPosition;
        bool counted;
    } const steps[] = {
        {0 * kStep, 0.0f, true, false},    // the first fix only sets the previous point
        {1 * kStep, 30.0f, true, true},    // stopped to moving: counted
        {2 * kStep, 30.0f, true, true},    // moving to moving
        {3 * kStep, 1.0f, true, false},    // ends stopped: not counted
        {4 * kStep, 30.0f, false, false},  // no position: the previous point is dropped
        {5 * kStep, 30.0f, true, false},   // nothing across the loss
        {6 * kStep, 30.0f, true, true},
    };
    double expected = 0;
    float previous = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        TripFix fix(static_cast<std::int64_t>(i) * 1000);
        fix.at(0.0f, s.latitude).speed(s.kmh);
        // The latitude stays in the fix while its flag is cleared, so using it by mistake would
        // show up as extra distance.
        if (!s.hasPosition) fix.without(GpsFix::FIX_POSITION);
        feed(fix);
        if (s.counted) expected += metresBetween(previous, s.latitude);
        // Moves on after uncounted steps as well, since a counted segment is measured from the fix
        // just before it and not from the last counted one.
        previous = s.latitude;
        // Both trip sets receive the same segments. They differ only after one of them is reset.
        EXPECT_DOUBLE_EQ(*computer_->tripSet(1).distance, expected) << i;
        EXPECT_DOUBLE_EQ(*computer_->tripSet(2).distance, expected) << i;
    }
    // Whole metres, truncated: 3 counted steps of ~11.13 m.
    const std::string whole = std::to_string(static_cast<int>(static_cast<float>(expected)));
    EXPECT_EQ(whole, "33");
    EXPECT_EQ(stored(u"Odometer"), whole);
    EXPECT_EQ(stored(u"TripOdometer"), whole);
    EXPECT_EQ(stored(u"TripOdometer2"), whole);

    // A fix loss drops the previous point too.
    computer_->onFixLost();
    // This point lies 14 steps past the last one. Had the previous point survived the loss, about
    // 156 m would be added here.
    feed(TripFix(10000).at(0.0f, 20 * kStep).speed(30.0f));
    EXPECT_DOUBLE_EQ(*computer_->tripSet(1).distance, expected);
    EXPECT_EQ(shown(u"odometer"), "33 m");
}

// Time goes to a mode only when both ends of the interval are in it, and measured time is the sum
// of the two modes, not the elapsed time. From 10 s to 15 s the mode changes, so those 5 seconds
// appear in no total.
TEST_F(TripComputerTest, AnIntervalCountsInTheModesOfBothItsEnds) {
    // Seconds after the start, speed, and the totals after the fix.
    struct Step {
        std::int64_t second;
        float kmh;
        bool timeValid;
        std::int64_t moving, stopped, measured;
    } const steps[] = {
        {0, 0.0f, true, 0, 0, 0},      {10, 0.0f, true, 0, 10, 10},   // stopped, stopped
        {15, 40.0f, true, 0, 10, 10},                                 // stopped to moving: no mode
        {45, 40.0f, true, 30, 10, 40}, {50, 1.0f, true, 30, 10, 40},  // moving to stopped: no mode
        {90, 1.0f, false, 30, 10, 40},  // no time: nothing changes, not even the previous time
        {60, 1.0f, true, 30, 20, 50},  {55, 1.0f, true, 30, 15, 45},  // a clock that steps back subtracts
    };
    // Taken once and read after each fix, so it has to refer to the live totals and not to a copy.
    const TripCounterSet& set = computer_->tripSet(1);
    for (const Step& s : steps) {
        TripFix fix(s.second * 1000);
        fix.speed(s.kmh);
        // The fix without a time is stamped 90 s. If it became the previous time, the next one at
        // 60 s would subtract 30 s; instead it adds 10 s, counted from 50 s.
        if (!s.timeValid) fix.noTime();
        feed(fix);
        EXPECT_EQ(*set.movingSeconds, s.moving) << s.second;
        EXPECT_EQ(*set.stoppedSeconds, s.stopped) << s.second;
        EXPECT_EQ(*set.measuredSeconds, s.measured) << s.second;
        EXPECT_EQ(*computer_->tripSet(2).measuredSeconds, s.measured) << s.second;
    }
    // Times are stored as fractions of a day with six decimals: 30 / 86400 = 0.000347, 15 / 86400
    // = 0.000174 and 45 / 86400 = 0.000521.
    EXPECT_EQ(stored(u"TripTimeMoving"), "0.000347");
    EXPECT_EQ(stored(u"TripTimeStopped"), "0.000174");
    EXPECT_EQ(stored(u"TripTimeMeasured2"), "0.000521");
    EXPECT_EQ(shown(u"triptime_moving"), "0:00:30");
    EXPECT_EQ(shown(u"triptime_measured"), "0:00:45");
}

// A stored day is 86400 s, so 0.5 loads as 43200 s and shows as 12:00:00.
TEST_F(TripComputerTest, StoredDaysLoadInSinglePrecisionAndAreRewrittenByTheNextFix) {
    start({{u"TripTimeMoving", u"0.500000"}, {u"TripTimeStopped2", u"1.000000"}});
    EXPECT_EQ(computer_->tripSet(1).movingSeconds ? *computer_->tripSet(1).movingSeconds : -1, 43200);
    EXPECT_EQ(shown(u"triptime_moving"), "12:00:00");
    EXPECT_EQ(shown(u"triptime_stopped2"), "24:00:00");
    // Hours are not wrapped; large day counts lose the seconds single
    // precision cannot hold.
    start({{u"TripTimeMeasured", u"100.123456"}});
    // 100.123456 days are 8650666.6 s, which cut to whole seconds would end in 46. A float above
    // 8388608 holds whole numbers only, and the rounding ends in 47.
    EXPECT_EQ(shown(u"triptime_measured"), "2402:57:47");

    start({{u"TripTimeMoving", u"0.500000"}});
    // The first fix has no earlier time to count from, so the loaded half day must stay as it was.
    feed(TripFix(0).speed(0.0f));
    EXPECT_EQ(stored(u"TripTimeMoving"), "0.500000");
    feed(TripFix(1000).speed(0.0f));
    EXPECT_EQ(stored(u"TripTimeMoving"), "0.500000");
    // One stopped second is 1 / 86400 = 0.0000116 days, rounded to 0.000012. The moving total
    // beside it is unchanged by the stopped interval.
    EXPECT_EQ(stored(u"TripTimeStopped"), "0.000012");
}

// Any key of a set clears its distance and all three times together. The other set and the
// lifetime odometer must keep both their shown and their stored texts.
TEST_F(TripComputerTest, ResettingAnyCounterOfASetClearsTheWholeSetAndOnlyIt) {
    const char16_t* const set1[] = {u"tripodometer", u"triptime_measured", u"triptime_moving",
                                    u"triptime_stopped"};
    const char16_t* const set2[] = {u"tripodometer2", u"triptime_measured2", u"triptime_moving2",
                                    u"triptime_stopped2"};
    struct Case {
        const char16_t* key;
        int cleared;
    };
    std::vector<Case> cases;
    for (const char16_t* key : set1) cases.push_back({key, 1});
    for (const char16_t* key : set2) cases.push_back({key, 2});

    // Every key gets a new computer, so that no case starts from totals an earlier reset has
    // cleared.
    for (const Case& c : cases) {
        start();
        // Stopped for 10 s, then driving for 20 s.
        feed(TripFix(0).at(0.0f, 0.0f).speed(0.0f));
        feed(TripFix(10000).at(0.0f, 0.0f).speed(0.0f));
        for (int i = 1; i <= 20; ++i) feed(TripFix(10000 + i * 1000).at(0.0f, i * kStep).speed(40.0f));
        const char16_t* const* cleared = c.cleared == 1 ? set1 : set2;
        const char16_t* const* kept = c.cleared == 1 ? set2 : set1;
        // Taken before the reset, as these are the values that must come through it unchanged.
        const std::string odometer = shown(u"odometer");
        const std::string storedOdometer = stored(u"Odometer");
        const std::string keptDistance = shown(kept[0]);
        ASSERT_NE(keptDistance, "0 m");

        ASSERT_TRUE(computer_->reset(os::String(c.key))) << tripUtf8(os::String(c.key));
        const std::string label = tripUtf8(os::String(c.key));
        EXPECT_EQ(shown(cleared[0]), "0 m") << label;
        EXPECT_EQ(shown(cleared[1]), "0:00:00") << label;
        EXPECT_EQ(shown(cleared[2]), "0:00:00") << label;
        EXPECT_EQ(shown(cleared[3]), "0:00:00") << label;
        // With distance and times cleared, both averages of the set lose their value and show
        // nothing, not 0 km/h.
        EXPECT_EQ(shown(c.cleared == 1 ? u"avespeed_moving" : u"avespeed_moving2"), "") << label;
        EXPECT_EQ(shown(c.cleared == 1 ? u"avespeed_overall" : u"avespeed_overall2"), "") << label;
        EXPECT_EQ(shown(kept[0]), keptDistance) << label;
        // The second in which stopped turns to moving belongs to no mode. The 20 driving fixes
        // therefore give 19 s of moving time, and with the 10 s stopped 29 s measured.
        EXPECT_EQ(shown(kept[1]), "0:00:29") << label;
        EXPECT_EQ(shown(kept[2]), "0:00:19") << label;
        EXPECT_EQ(shown(kept[3]), "0:00:10") << label;
        EXPECT_NE(shown(c.cleared == 1 ? u"avespeed_moving2" : u"avespeed_moving"), "") << label;
        EXPECT_EQ(shown(u"odometer"), odometer) << label;
        EXPECT_EQ(stored(u"Odometer"), storedOdometer) << label;

        const std::u16string suffix = c.cleared == 1 ? u"" : u"2";
        const std::u16string keptSuffix = c.cleared == 1 ? u"2" : u"";
        for (const char16_t* key : {u"TripTimeMeasured", u"TripTimeMoving", u"TripTimeStopped"}) {
            // A reset writes a plain "0", while counting writes six decimals, so "0" also shows
            // that no count has followed the reset.
            EXPECT_EQ(stored((key + suffix).c_str()), "0") << label;
            EXPECT_NE(stored((key + keptSuffix).c_str()), "0") << label;
        }
        EXPECT_EQ(stored((u"TripOdometer" + suffix).c_str()), "0") << label;
        EXPECT_NE(stored((u"TripOdometer" + keptSuffix).c_str()), "0") << label;

        // The counter reset also forgets its previous fix, so the next fix
        // only starts it anew; the others of the set count on from theirs.
        feed(TripFix(40000).at(0.0f, 40 * kStep).speed(40.0f));
        EXPECT_EQ(shown(c.key), label.starts_with("tripodometer") ? "0 m" : "0:00:00") << label;
        // The last fix before the reset was at 30 s and step 20. If the distance was the key
        // reset, moving time still counts from there and gains 10 s; if a time was, the distance
        // gains 20 steps, 222.6 m shown as 223 m. Comparing the key pointers works because the
        // cases copy them from these same arrays.
        EXPECT_EQ(shown(c.key == cleared[0] ? cleared[2] : cleared[0]),
                  c.key == cleared[0] ? "0:00:10" : "223 m")
            << label;
    }

    // The lifetime odometer is not resettable, and unknown keys are refused.
    EXPECT_FALSE(computer_->reset(os::String(u"odometer")));
    EXPECT_FALSE(computer_->reset(os::String(u"avespeed_moving")));
    EXPECT_FALSE(computer_->reset(os::String(u"nosuchfield")));
    os::String value;
    os::String unit;
    EXPECT_FALSE(computer_->valueText(os::String(u"nosuchfield"), value, unit, units_));
}

// An average is shown once its own kind of time is above zero. The segment from stopped to moving
// has a distance but adds to neither moving nor measured time, so both averages stay empty.
TEST_F(TripComputerTest, AveragesNeedTimeOfTheirKind) {
    // Stopped to moving: distance but no moving time.
    feed(TripFix(0).at(0.0f, 0.0f).speed(0.0f));
    feed(TripFix(1000).at(0.0f, kStep).speed(40.0f));
    EXPECT_GT(*computer_->tripSet(1).distance, 0.0);
    EXPECT_EQ(shown(u"avespeed_moving"), "");
    EXPECT_EQ(shown(u"avespeed_overall"), "");

    // 100 s stopped, then 100 s at ~40.1 km/h: the overall average halves.
    start();
    feed(TripFix(0).at(0.0f, 0.0f).speed(0.0f));
    feed(TripFix(100000).at(0.0f, 0.0f).speed(0.0f));
    // Switches to moving without changing position. The 100 steps that follow then match exactly
    // 100 s of moving time, and the changeover second falls out of the totals.
    feed(TripFix(101000).at(0.0f, 0.0f).speed(40.0f));
    for (int i = 1; i <= 100; ++i) feed(TripFix(101000 + i * 1000).at(0.0f, i * kStep).speed(40.0f));
    EXPECT_EQ(shown(u"avespeed_moving"), "40.1 km/h");
    // About 1113 m over 200 s of measured time gives 20.0 km/h, against 40.1 km/h over the 100 s
    // of moving.
    EXPECT_EQ(shown(u"avespeed_overall"), "20.0 km/h");
    EXPECT_EQ(shown(u"avespeed_moving2"), "40.1 km/h");
}

// Each extreme has its own reset value. For the altitudes these are -1000 and 100000, which are
// stored but shown as no value.
TEST_F(TripComputerTest, ExtremesFollowTheFixesAndResetToTheirOwnValues) {
    // Right after start-up the defaults: nothing for the altitudes.
    EXPECT_EQ(shown(u"maxelev"), "");
    EXPECT_EQ(shown(u"minelev"), "");
    EXPECT_EQ(shown(u"maxspeed"), "0.0 km/h");
    EXPECT_EQ(shown(u"maxvaccent"), "0.0 m/s");
    EXPECT_EQ(shown(u"maxvdecent"), "0.0 m/s");

    // Texts are rounded to one decimal: 1.26 shows as 1.3. The float nearest to 55.55 lies
    // slightly below it, so it shows as 55.5.
    feed(TripFix(0).altitude(120.04f).speed(55.55f).climb(1.26f));
    // Descent is kept as a positive amount, so a climb of -3.44 m/s shows as a largest descent of
    // 3.4 m/s.
    feed(TripFix(1000).altitude(80.0f).speed(30.0f).climb(-3.44f));
    feed(TripFix(2000).altitude(100.0f).speed(20.0f).climb(0.5f));
    feed(TripFix(3000).without(GpsFix::FIX_TIME).climb(-2.0f));  // slower descent: kept
    struct Case {
        const char16_t* key;
        const char16_t* setting;
        const char* shownText;
        const char* storedText;
        const char* resetShown;
        const char* resetStored;
    } const cases[] = {
        {u"maxelev", u"MaxElevation", "120.0 m", "120.0", "", "-1000"},
        {u"minelev", u"MinElevation", "80.0 m", "80.0", "", "100000"},
        {u"maxspeed", u"MaxSpeed", "55.5 km/h", "55.5", "0.0 km/h", "0"},
        {u"maxvaccent", u"MaxVAccent", "1.3 m/s", "1.3", "0.0 m/s", "0"},
        {u"maxvdecent", u"MaxVDecent", "3.4 m/s", "3.4", "0.0 m/s", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.key), c.shownText) << tripUtf8(os::String(c.key));
        EXPECT_EQ(stored(c.setting), c.storedText) << tripUtf8(os::String(c.key));
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(computer_->reset(os::String(c.key)));
        EXPECT_EQ(shown(c.key), c.resetShown) << tripUtf8(os::String(c.key));
        EXPECT_EQ(stored(c.setting), c.resetStored) << tripUtf8(os::String(c.key));
    }
    // After a reset the next fix sets every extreme again, even a low one.
    feed(TripFix(4000).altitude(-20.0f).speed(3.0f).climb(0.0f));
    EXPECT_EQ(shown(u"maxelev"), "-20.0 m");
    EXPECT_EQ(shown(u"minelev"), "-20.0 m");
    EXPECT_EQ(shown(u"maxspeed"), "3.0 km/h");
    EXPECT_EQ(stored(u"MaxVAccent"), "0");  // 0 is not above 0: nothing written
}

// Text without a number reads as 0, but an empty altitude keeps its default and shows nothing,
// hence "0.0 m" for "high" and "" for the empty text. For -0.5 days, -43200 s wraps to 4294967296
// - 43200 = 4294924096 s, which is 1193034:28:16.
TEST_F(TripComputerTest, TextsThatDoNotParseStartAfresh) {
    struct Case {
        const char16_t* setting;
        const char16_t* text;
        const char16_t* key;
        const char* shownText;
    } const cases[] = {
        {u"TripTimeMoving", u"soon", u"triptime_moving", "0:00:00"},
        {u"TripTimeMoving", u"", u"triptime_moving", "0:00:00"},
        // More digits than a float holds: an infinite number of days.
        {u"TripTimeMoving", u"9999999999999999999999999999999999999999999999", u"triptime_moving", "0:00:00"},
        {u"TripTimeStopped", u"1e300", u"triptime_stopped", "24:00:00"},  // the number it starts with
        // A negative total shows as its low 32 bits.
        {u"TripTimeMeasured", u"-0.5", u"triptime_measured", "1193034:28:16"},
        {u"MaxElevation", u"high", u"maxelev", "0.0 m"},
        {u"MaxElevation", u"", u"maxelev", ""},
        {u"MinElevation", u"", u"minelev", ""},
        {u"MaxSpeed", u"999999999999999999999999999999999999999999999", u"maxspeed", "0.0 km/h"},
        {u"MaxVDecent", u"2.24", u"maxvdecent", "2.2 m/s"},
    };
    for (const Case& c : cases) {
        start({{c.setting, c.text}});
        EXPECT_EQ(shown(c.key), c.shownText) << tripUtf8(os::String(c.text));
    }
}

// Compares every shown field before and after a restart. The differences allowed are those that
// come from the precision of the stored texts.
TEST_F(TripComputerTest, EveryCounterButTheWindowSurvivesARestart) {
    feed(TripFix(0).at(0.0f, 0.0f).speed(0.0f).altitude(10.0f));
    feed(TripFix(5000).at(0.0f, 0.0f).speed(0.0f).altitude(12.0f));
    for (int i = 1; i <= 90; ++i)
        feed(windowFix(5000 + i * 1000, i * kStep).altitude(12.0f + i).climb(1.0f + i * 0.01f));
    // These two fixes add 3 s of stopped time between them, for 8 s in all with the first 5 s.
    // They carry no fix mode, so the five-minute window does not take them.
    feed(TripFix(96000).at(0.0f, 90 * kStep).speed(0.0f).climb(-0.75f));
    feed(TripFix(99000).at(0.0f, 90 * kStep).speed(0.0f));

    const char16_t* const keys[] = {u"avespeed_moving",   u"avespeed_moving2",  u"avespeed_overall",
                                    u"avespeed_overall2", u"odometer",          u"tripodometer",
                                    u"tripodometer2",     u"triptime_measured", u"triptime_measured2",
                                    u"triptime_moving",   u"triptime_moving2",  u"triptime_stopped",
                                    u"triptime_stopped2", u"maxelev",           u"minelev",
                                    u"maxspeed",          u"maxvaccent",        u"maxvdecent"};
    std::map<std::u16string, std::string> before;
    for (const char16_t* key : keys) before[key] = shown(key);
    EXPECT_EQ(before[u"triptime_moving"], "0:01:29");
    EXPECT_EQ(before[u"triptime_stopped"], "0:00:08");
    EXPECT_EQ(before[u"maxelev"], "102.0 m");
    EXPECT_NE(shown(u"avespeed_5min"), "");

    const double distance = *computer_->tripSet(1).distance;
    // Must be read before start(), which replaces the settings these texts live in.
    const StoredTexts texts = saved();
    start(texts);
    // What a restart loses: sub-metre distance (1001.8 m shown as 1002 m
    // reloads as 1001 m), and time below the six decimals of a day (89 s is
    // "0.001030", 88.99 s, truncated to 88 s).
    const std::map<std::u16string, std::string> lost = {
        {u"odometer", "1001 m"},         {u"tripodometer", "1001 m"},      {u"tripodometer2", "1001 m"},
        {u"triptime_moving", "0:01:28"}, {u"triptime_moving2", "0:01:28"},
    };
    EXPECT_EQ(before[u"odometer"], "1002 m");
    for (const char16_t* key : keys) {
        // The averages are worked out from distance and time, which both change a little: about
        // 1001.8 m in 89 s is 40.5 km/h, 1001 m in 88 s is 40.9 or more. They are only checked for
        // having a value.
        if (std::u16string(key).starts_with(u"avespeed")) continue;
        const auto changed = lost.find(key);
        // Moving time is the one time that changes. The 8 s stopped are stored as 0.000093, which
        // is 8.04 s and still cuts to 8, while 89 s fall just short of their second.
        EXPECT_EQ(shown(key), changed == lost.end() ? before[key] : changed->second)
            << tripUtf8(os::String(key));
    }
    EXPECT_EQ(*computer_->tripSet(1).distance, static_cast<double>(static_cast<std::int64_t>(distance)));
    EXPECT_EQ(*computer_->tripSet(2).distance, static_cast<double>(static_cast<std::int64_t>(distance)));
    EXPECT_NE(shown(u"avespeed_moving"), "");
    EXPECT_EQ(shown(u"avespeed_5min"), "");
    // The first fix after the restart only sets the previous point and time.
    feed(TripFix(200000).at(0.0f, 0.0f).speed(50.0f));
    EXPECT_EQ(shown(u"triptime_moving"), "0:01:28");
    EXPECT_EQ(shown(u"tripodometer"), "1001 m");
}

// The fixes are good enough to change every counter: they move at 40 km/h, climb, and carry an
// altitude. What keeps the totals and extremes at their defaults is the simulated flag alone.
TEST_F(TripComputerTest, SimulatedFixesReachOnlyTheFiveMinuteWindow) {
    for (int i = 0; i < 5; ++i) feed(windowFix(i * 1000, i * kStep).altitude(50.0f).climb(2.0f).simulated());
    EXPECT_EQ(shown(u"avespeed_5min"), "40.1 km/h");
    for (const char16_t* key : {u"odometer", u"tripodometer", u"tripodometer2"}) EXPECT_EQ(shown(key), "0 m");
    for (const char16_t* key : {u"triptime_measured", u"triptime_moving2"}) EXPECT_EQ(shown(key), "0:00:00");
    EXPECT_EQ(shown(u"maxelev"), "");
    EXPECT_EQ(shown(u"maxspeed"), "0.0 km/h");
    EXPECT_EQ(stored(u"TripTimeMeasured"), "0");
}

// --- The five-minute window -------------------------------------------------------------------

TEST(FiveMinuteWindowTest, TakesOnlyGoodEnoughFixes) {
    struct Case {
        const char* name;
        // Held by value. The setters return a reference to the temporary they were called on, and
        // the copy is made before that temporary is gone.
        TripFix fix;
        bool accepted;
    } const cases[] = {
        {"3D", windowFix(0, 0.0f), true},
        {"2D", TripFix(0).at(0, 0).speed(5).mode(GpsFix::kMode2D), true},
        {"mode unknown", TripFix(0).at(0, 0).speed(5).mode(GpsFix::kModeUnknown), false},
        {"no mode", TripFix(0).at(0, 0).speed(5), false},
        {"no time", TripFix(0).at(0, 0).speed(5).mode(3).noTime(), false},
        {"no position", TripFix(0).speed(5).mode(3), false},
        {"no speed", TripFix(0).at(0, 0).mode(3), false},
        {"HDOP 9.9", TripFix(0).at(0, 0).speed(5).mode(3).hdop(9.9f), true},
        {"HDOP 10.0", TripFix(0).at(0, 0).speed(5).mode(3).hdop(10.0f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FiveMinuteWindow::accepts(c.fix), c.accepted) << c.name;

    // onFix() has to apply the same test itself, so a refused fix leaves no sample behind.
    FiveMinuteWindow window;
    window.onFix(TripFix(0).at(0, 0).speed(5).mode(3).hdop(10.0f));
    EXPECT_EQ(window.sampleCount(), 0u);
}

TEST(FiveMinuteWindowTest, ErrorEstimateAndGain) {
    EXPECT_FLOAT_EQ(FiveMinuteWindow::positionError(TripFix(0).hdop(9.9f)), 59.4f);
    EXPECT_FLOAT_EQ(FiveMinuteWindow::positionError(TripFix(0).hdop(9.9f).error(7.5f)), 7.5f);
    EXPECT_FLOAT_EQ(FiveMinuteWindow::positionError(TripFix(0)), 50.0f);

    struct Case {
        float error;
        std::int64_t dtMs;
        float kmh;
        float gain;
    } const cases[] = {
        {0.0f, 1000, 40.0f, 1.0f},
        {10.0f, 1000, 36.0f, 1.0f - 0.4831f * 10.0f * 3.6f / 36.0f},  // 0.5169
        {10.0f, 2000, 36.0f, 1.0f - 0.4831f * 5.0f * 3.6f / 36.0f},
        {50.0f, 1000, 36.0f, 0.1f},   // far below: the floor
        {-50.0f, 1000, 36.0f, 1.0f},  // above 1: the ceiling
        {59.4f, 1000, 0.1f, 0.1f},
    };
    // With 10 m over 2 s at 36 km/h the gain is 1 - 0.4831 * 5 * 0.1 = 0.758. With 50 m over 1 s
    // it would be -1.4, which the floor raises to 0.1.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FiveMinuteWindow::gain(c.error, c.dtMs, c.kmh), c.gain) << c.error << " " << c.dtMs;
}

// The limit includes its end: a sample exactly 300000 ms older than the newest stays, one more
// millisecond drops it.
TEST(FiveMinuteWindowTest, KeepsFiveMinutesAndNeedsTwoSamplesAndASpan) {
    TripMetricUnits units;
    os::String value;
    os::String unit;
    // Writes into the value and unit declared outside, so every call has to leave them matching
    // the window it was given, also when there is no speed to show.
    auto shownBy = [&](const FiveMinuteWindow& w) {
        w.valueText(value, unit, units);
        return value.isEmpty() ? std::string() : tripUtf8(value) + " " + tripUtf8(unit);
    };
    struct Case {
        std::int64_t lastMs;
        std::uint32_t samples;
    } const cases[] = {{300000, 3}, {300001, 2}};
    for (const Case& c : cases) {
        FiveMinuteWindow window;
        window.onFix(windowFix(0, 0.0f));
        EXPECT_EQ(shownBy(window), "") << "one sample";
        window.onFix(windowFix(1000, kStep));
        EXPECT_EQ(shownBy(window), "40.1 km/h");
        window.onFix(windowFix(c.lastMs, 2 * kStep));
        EXPECT_EQ(window.sampleCount(), c.samples) << c.lastMs;
        // The dropped sample's distance leaves the sum with it.
        const double kept = c.samples == 3 ? 2 * metresBetween(0, kStep) : metresBetween(kStep, 2 * kStep);
        EXPECT_NEAR(window.distanceSum(), kept, 0.05) << c.lastMs;
        // After the drop the oldest sample is the one at 1000 ms, so the span is 300001 - 1000 =
        // 299001 ms.
        EXPECT_FLOAT_EQ(window.timeSpan(), c.samples == 3 ? 300.0f : 299.001f) << c.lastMs;
    }

    // A fix at the same time as the newest sample only updates the span.
    FiveMinuteWindow same;
    same.onFix(windowFix(0, 0.0f));
    same.onFix(windowFix(0, kStep));
    EXPECT_EQ(same.sampleCount(), 1u);

    // Times that step back leave two samples with no span between the
    // oldest and the newest: the speed is unknown.
    FiveMinuteWindow back;
    back.onFix(windowFix(5000, 0.0f));
    back.onFix(windowFix(6000, kStep));
    back.onFix(windowFix(2000, 2 * kStep));
    EXPECT_EQ(back.sampleCount(), 2u);
    EXPECT_FLOAT_EQ(back.timeSpan(), 0.0f);
    EXPECT_EQ(shownBy(back), "");

    // A reset and a fix loss both empty it.
    FiveMinuteWindow window;
    window.onFix(windowFix(0, 0.0f));
    window.onFix(windowFix(1000, kStep));
    window.reset();
    EXPECT_EQ(window.sampleCount(), 0u);
    EXPECT_EQ(window.distanceSum(), 0.0f);
    // Were an older sample still in the window, this fix would make a pair with it and give a
    // speed.
    window.onFix(windowFix(2000, 2 * kStep));
    EXPECT_EQ(shownBy(window), "");
}

TEST(FiveMinuteWindowTest, SmoothsByTheErrorAndRaisesAStandingSpeed) {
    // With a large error against a slow speed the window follows a fix by
    // the floor gain only.
    FiveMinuteWindow noisy;
    // At 10 km/h an error of 50 m over 1 s gives 1 - 0.4831 * 50 * 0.36, about -7.7, so the floor
    // of 0.1 applies. The window then moves about 1.1 m of the 11.13 m step.
    noisy.onFix(windowFix(0, 0.0f).error(50.0f));
    noisy.onFix(windowFix(1000, kStep, 10.0f).error(50.0f));
    EXPECT_NEAR(noisy.distanceSum(), 0.1 * metresBetween(0, kStep), 0.01);

    // A speed of 0 is taken as 0.1 km/h, not as a division by zero; 0.2 is
    // taken as it is.
    struct Case {
        float kmh;
        float gain;
    } const cases[] = {{0.0f, FiveMinuteWindow::gain(0.05f, 1000, 0.1f)},
                       {0.1f, FiveMinuteWindow::gain(0.05f, 1000, 0.1f)},
                       {0.2f, FiveMinuteWindow::gain(0.05f, 1000, 0.2f)}};
    for (const Case& c : cases) {
        FiveMinuteWindow window;
        // The small error keeps the gains above the floor: about 0.13 at 0.1 km/h and 0.57 at 0.2
        // km/h, or roughly 1.5 m and 6.3 m of the step. A larger error would press both to 0.1 and
        // hide the difference.
        window.onFix(windowFix(0, 0.0f, c.kmh).error(0.05f));
        window.onFix(windowFix(1000, kStep, c.kmh).error(0.05f));
        EXPECT_NEAR(window.distanceSum(), c.gain * metresBetween(0, kStep), 0.01) << c.kmh;
    }
    // Makes sure the cases can tell the raised speed from the unchanged one; with equal gains the
    // loop above would prove nothing.
    EXPECT_LT(cases[0].gain, cases[2].gain);
}

// Counts the blocks taken from os::Memory while it is installed.
class WindowCountingHeap final : public os::Heap {
public:
    // Installs itself on construction and keeps the heap that was in place, so counting covers
    // exactly the lifetime of this object.
    WindowCountingHeap() : under_(os::Heap::defaultHeap()), previous_(os::Heap::install(this)) {}
    ~WindowCountingHeap() { os::Heap::install(previous_); }
    // A copy would put the previous heap back when destroyed, while the first object still counts
    // on being installed.
    WindowCountingHeap(const WindowCountingHeap&) = delete;
    WindowCountingHeap& operator=(const WindowCountingHeap&) = delete;
    void* allocate(std::size_t size) override {
        ++allocations;
        return under_.allocate(size);
    }
    void free(void* p) override { under_.free(p); }
    // Counted like an allocation, since growing a block may take a new one. Frees are passed on
    // uncounted.
    void* reallocate(void* p, std::size_t size) override {
        ++allocations;
        return under_.reallocate(p, size);
    }
    void trim(std::size_t pad) override { under_.trim(pad); }
    os::HeapStatistics statistics() const override { return under_.statistics(); }

    int allocations = 0;

private:
    os::Heap& under_;
    os::Heap* previous_;
};

TEST(FiveMinuteWindowTest, SteadyDrivingReusesTheNodesOfDroppedSamples) {
    FiveMinuteWindow window;
    // Past five minutes at one fix a second: the window holds 301 samples.
    int second = 0;
    for (; second < 400; ++second) window.onFix(windowFix(second * 1000, second * kStep));
    EXPECT_EQ(window.sampleCount(), 301u);
    // Installed after the window has filled, so the blocks taken while it grew are not counted.
    // Being declared after the window, it is also removed before the window is destroyed.
    WindowCountingHeap heap;
    // In these 300 fixes each new sample pushes out the oldest, so nearly the whole window is
    // replaced. With 0 allocations the new samples must be using the storage of the dropped ones.
    for (; second < 700; ++second) window.onFix(windowFix(second * 1000, second * kStep));
    EXPECT_EQ(heap.allocations, 0);
    EXPECT_EQ(window.sampleCount(), 301u);
    EXPECT_FLOAT_EQ(window.timeSpan(), 300.0f);
}

}  // namespace
}  // namespace screens
