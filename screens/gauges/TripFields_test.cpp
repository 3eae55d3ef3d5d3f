/*
 * Checks the trip computer's gauges through a GaugeRegistry: addTripComputerGauges fills the
 * factories, create builds the fields, broadcastFix feeds them made-up fixes, and the checks read
 * the text each field shows. The fixes move north by about 11.1 m a second, so the expected
 * distances, times and averages can be worked out by hand. The fixture cases keep one registry
 * through a test. The restart test runs two sessions in turn over one temporary folder, and the
 * first must close its settings registry before the second opens the store.
 */
#include "screens/gauges/TripFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using app::GpsFix;

class TripFieldsUnits : public os::UnitPreferences {
public:
    void refresh() override {}
    // No digit grouping, so the expected texts hold plain digits.
    bool groupDigits() const override { return false; }
};

// A processor whose five-speed mean is fixed, and which tells the count it
// was asked for.
class FiveSpeedsProcessor : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float averageSpeed(std::int32_t count) override {
        askedCount = count;
        return 12.34f;
    }
    // Starts at 0, so a 5 found later proves that a field did ask.
    std::int32_t askedCount = 0;
};

// Longitude is not set, so successive fixes differ in latitude alone and the distance follows from
// it directly. The altitude is the same each time, which makes the highest and the lowest value
// equal.
GpsFix tripFieldsFix(std::int64_t ms, float latitude, float kmh, bool simulated = false) {
    GpsFix fix;
    fix.time = os::DateTime::fromUnixTime(1715076000u).addMilliseconds(ms);
    fix.latitude = latitude;
    fix.speed = kmh;
    fix.altitude = 300.0f;
    fix.fixMode = GpsFix::kMode3D;
    fix.horizontalError = 0.0f;
    // A member counts as given only if its flag is set, so a value added above needs its flag here
    // too.
    fix.flags = GpsFix::FIX_TIME | GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_ALTITUDE |
                GpsFix::FIX_MODE | GpsFix::FIX_HORIZONTAL_ERROR;
    if (simulated) fix.flags |= GpsFix::FIX_SIMULATED;
    return fix;
}

// Members are built in the order they are declared and destroyed in reverse: settings_ needs
// registry_ first, and gauges_ comes last so that the fields go before the settings they refer to.
class TripFieldsTest : public ::testing::Test {
protected:
    TripFieldsTest() : settings_(registry_) {
        GaugeFactories factories;
        addTripComputerGauges(factories, settings_, [this] { return &processor_; });
        gauges_ = std::make_unique<GaugeRegistry>([](const os::String&) { return true; });
        gauges_->create(factories);
    }

    // Gives the value and unit as one text, such as "12.3 km/h". A field without a value gives "",
    // whatever its unit, and one without a unit, such as a time, gets no trailing space.
    std::string shown(const char16_t* key) {
        GaugeKind* kind = gauges_->findField(os::String(key));
        EXPECT_NE(kind, nullptr) << os::toUtf8String(os::String(key));
        // An ASSERT cannot be used in a function that returns a value, so a missing key is
        // reported above and the "?" keeps the test from following a null pointer.
        if (!kind) return "?";
        os::String value;
        os::String unit;
        kind->source()->valueText(value, unit, units_);
        if (value.isEmpty()) return "";
        return unit.isEmpty() ? os::toUtf8String(value)
                              : os::toUtf8String(value) + " " + os::toUtf8String(unit);
    }

    // Sends one fix a second, always starting from latitude 0. A step of 0.0001 degrees is about
    // 11.13 m, or 40.1 km/h, while the fixes themselves report 40.0; the text thus tells whether
    // an average came from positions or from reported speeds. n fixes make n - 1 steps.
    void drive(std::int64_t fromMs, int fixes, bool simulated = false) {
        for (int i = 0; i < fixes; ++i)
            gauges_->broadcastFix(tripFieldsFix(fromMs + i * 1000, i * 0.0001f, 40.0f, simulated));
    }

    os::SettingsRegistry registry_;
    settings::Settings settings_;
    FiveSpeedsProcessor processor_;
    TripFieldsUnits units_;
    std::unique_ptr<GaugeRegistry> gauges_;
};

TEST_F(TripFieldsTest, EveryKeyHasItsCaptionAndAValueSource) {
    struct Case {
        const char16_t* key;
        const char* caption;
        // What the field shows before any fix. The averages and altitudes have nothing to show yet
        // and stay empty, while distances, times and rates start at zero.
        const char* fresh;
    } const cases[] = {
        {u"avespeed_moving", "Moving Av Spd", ""},
        {u"avespeed_moving2", "Moving Av Spd 2", ""},
        {u"avespeed_overall", "Overall Av Spd", ""},
        {u"avespeed_overall2", "Overall Av Spd 2", ""},
        {u"avespeed_5sec", "5 s Ave.Speed", "12.3 km/h"},
        {u"avespeed_5min", "5 m Ave.Speed", ""},
        {u"odometer", "Odometer", "0 m"},
        {u"tripodometer", "Trip Odometer", "0 m"},
        {u"tripodometer2", "Trip Odometer 2", "0 m"},
        {u"triptime_measured", "Measurement time", "0:00:00"},
        {u"triptime_measured2", "Total Time 2", "0:00:00"},
        {u"triptime_moving", "Moving Time", "0:00:00"},
        {u"triptime_moving2", "Moving Time 2", "0:00:00"},
        {u"triptime_stopped", "Stopping Time", "0:00:00"},
        {u"triptime_stopped2", "Stopping Time 2", "0:00:00"},
        {u"maxelev", "Max Altitude", ""},
        {u"minelev", "Min Altitude", ""},
        {u"maxspeed", "Max Speed", "0.0 km/h"},
        {u"maxvaccent", "Max Ascent", "0.0 m/s"},
        {u"maxvdecent", "Max Descent", "0.0 m/s"},
    };
    for (const Case& c : cases) {
        GaugeKind* kind = gauges_->findField(os::String(c.key));
        // An ASSERT, as the next lines follow the pointer.
        ASSERT_NE(kind, nullptr) << os::toUtf8String(os::String(c.key));
        EXPECT_EQ(os::toUtf8String(kind->caption()), c.caption);
        EXPECT_FALSE(kind->description().isEmpty()) << c.caption;
        EXPECT_EQ(shown(c.key), c.fresh) << c.caption;
    }
    EXPECT_EQ(processor_.askedCount, 5);
    EXPECT_EQ(os::toUtf8String(gauges_->findField(os::String(u"triptime_moving2"))->description()),
              "Time spent moving since the trip computer was last reset.");

    // The processor is asked at each showing: the program builds it after
    // the fields, and until then the five-second speed shows nothing.
    GaugeFactories later;
    FiveSpeedsProcessor* built = nullptr;
    addTripComputerGauges(later, settings_,
                          [&built] { return static_cast<app::FixProcessorAccess*>(built); });
    GaugeRegistry registry([](const os::String&) { return true; });
    registry.create(later);
    os::String value, unit;
    GaugeField* field = registry.findField(os::String(u"avespeed_5sec"))->source();
    field->valueText(value, unit, units_);
    EXPECT_TRUE(value.isEmpty());
    built = &processor_;
    field->valueText(value, unit, units_);
    EXPECT_EQ(os::toUtf8String(value), "12.3");
}

TEST_F(TripFieldsTest, DemosChangeOnlyTheWindowAndAResetOfAllKeepsTheOdometer) {
    // Five simulated fixes fill the five-minute window but must leave the odometer, times and
    // extremes as they were.
    drive(0, 5, true);
    EXPECT_EQ(shown(u"avespeed_5min"), "40.1 km/h");
    EXPECT_EQ(shown(u"odometer"), "0 m");
    EXPECT_EQ(shown(u"triptime_moving"), "0:00:00");
    EXPECT_EQ(shown(u"maxelev"), "");

    // Eleven fixes make ten steps: 10 x 11.13 m shows as 111 m, in 10 s of moving time.
    drive(10000, 11);
    EXPECT_EQ(shown(u"tripodometer"), "111 m");
    EXPECT_EQ(shown(u"tripodometer2"), "111 m");
    EXPECT_EQ(shown(u"triptime_moving"), "0:00:10");
    EXPECT_EQ(shown(u"avespeed_moving"), "40.1 km/h");
    EXPECT_EQ(shown(u"maxelev"), "300.0 m");

    // One field of set 2 clears its set; set 1 keeps its values.
    gauges_->findField(os::String(u"triptime_moving2"))->source()->reset();
    // The reset went to a time field, so a cleared distance and average show that the counters are
    // shared across the set.
    EXPECT_EQ(shown(u"tripodometer2"), "0 m");
    EXPECT_EQ(shown(u"triptime_measured2"), "0:00:00");
    EXPECT_EQ(shown(u"avespeed_moving2"), "");
    EXPECT_EQ(shown(u"tripodometer"), "111 m");

    // Resets both trips, the extremes and the window at once; the odometer alone has to keep its
    // 111 m.
    ASSERT_TRUE(gauges_->resetAll());
    EXPECT_EQ(shown(u"odometer"), "111 m");
    EXPECT_EQ(shown(u"tripodometer"), "0 m");
    EXPECT_EQ(shown(u"triptime_moving"), "0:00:00");
    EXPECT_EQ(shown(u"maxelev"), "");
    EXPECT_EQ(shown(u"avespeed_5min"), "");
    // Looks at the setting itself, since the shown text could be right while the stored value was
    // not.
    EXPECT_EQ(settings_.Odometer.get(), 111);

    // The loss of the position empties the window and breaks the segments.
    drive(30000, 3);
    // The window was empty after the reset, so it has to show a speed first; otherwise the empty
    // text after the loss would prove nothing.
    EXPECT_EQ(shown(u"avespeed_5min"), "40.1 km/h");
    gauges_->broadcastFixLost();
    EXPECT_EQ(shown(u"avespeed_5min"), "");
}

TEST(TripFieldsRestartTest, TheCountersComeBackFromTheSettingsFile) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Settings");
    FiveSpeedsProcessor processor;
    TripFieldsUnits units;
    // Unlike shown(), this always puts a space before the unit, which is why the expected times
    // below end in one.
    auto shownBy = [&](GaugeRegistry& gauges, const char16_t* key) {
        os::String value;
        os::String unit;
        gauges.findField(os::String(key))->source()->valueText(value, unit, units);
        return os::toUtf8String(value) + " " + os::toUtf8String(unit);
    };
    // before and after are indexed by position in this list: 0 is the odometer, 2 the measured
    // time, 3 the moving time of set 2, 4 the stopped time and 5 the highest altitude. A change of
    // order has to be carried into those checks.
    const char16_t* const keys[] = {u"odometer",         u"tripodometer2",    u"triptime_measured",
                                    u"triptime_moving2", u"triptime_stopped", u"maxelev",
                                    u"minelev",          u"maxspeed"};
    std::vector<std::string> before;
    {
        os::SettingsRegistry registry;
        settings::Settings settings(registry);
        settings.openStore();
        GaugeFactories factories;
        addTripComputerGauges(factories, settings, [&processor] { return &processor; });
        GaugeRegistry gauges({}, &registry);
        gauges.create(factories);
        // Three fixes standing still give two gaps, the 2 s of stopped time.
        for (int i = 0; i < 3; ++i) gauges.broadcastFix(tripFieldsFix(i * 1000, 0.0f, 0.0f));
        // Forty moving fixes give 39 steps: 39 s of moving time and 39 x 11.13 m, or 434 m.
        for (int i = 0; i < 40; ++i) gauges.broadcastFix(tripFieldsFix(3000 + i * 1000, i * 0.0001f, 40.0f));
        for (const char16_t* key : keys) before.push_back(shownBy(gauges, key));
        // The fields go first, while the settings they write to are still open; then the registry
        // is closed, so that the file is complete before it is read below.
        gauges.destroy();
        registry.close();
    }
    EXPECT_EQ(before[0], "434 m");
    // 39 s moving and 2 s stopped. The 43 fixes span 42 s, and the second in which the standing
    // fixes turn into moving ones is in neither count.
    EXPECT_EQ(before[2], "0:00:41 ");
    EXPECT_EQ(before[5], "300.0 m");
    const std::string file = root.readFile("Settings/settings.008.ini");
    // Shows that the values reached the file, so the second session cannot pass on what is left in
    // memory.
    EXPECT_NE(file.find("TripTimeMoving2"), std::string::npos) << file.substr(0, 200);

    // The second session has its own registry, settings and gauges and receives no fix, so
    // whatever it shows was read from the file.
    os::SettingsRegistry registry;
    settings::Settings settings(registry);
    settings.openStore();
    GaugeFactories factories;
    addTripComputerGauges(factories, settings, [&processor] { return &processor; });
    GaugeRegistry gauges({}, &registry);
    gauges.create(factories);
    // Six decimals of a day, read back in single precision and truncated,
    // can give back a second less: 39 s is "0.000451" (38.97 s), 2 s is
    // "0.000023" (1.99 s); 41 s is "0.000475" (41.04 s).
    std::vector<std::string> after = before;
    after[3] = "0:00:38 ";
    after[4] = "0:00:01 ";
    EXPECT_EQ(before[3], "0:00:39 ");
    EXPECT_EQ(before[4], "0:00:02 ");
    // Covers every key, so the distances, the measured time and the extremes must come back
    // exactly as they were shown before.
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(shownBy(gauges, keys[i]), after[i]) << os::toUtf8String(os::String(keys[i]));
}

}  // namespace
}  // namespace screens
