/*
 * Drives the gauge fields through a real registry and settings object and checks the texts they
 * show and the "Area" text they store. Fixes come from a small builder, go in through feed() and
 * are read back through shown(), storedArea() or the field itself. start() rebuilds settings and
 * gauges, which is how the tests play a restart, while the clock object lives through it. The area
 * tests rest on a drive round a small square whose coordinates are exact in a float, so expected
 * sums can be compared closely.
 */
#include "screens/gauges/GpsDataFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Units.h"
#include "gps/pipeline/GpsClockFixup.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using app::GpsFix;

// Preferences that the tests set directly through the unit members. Digit grouping is on, which is
// why 99999 is expected as "99 999".
class GpsDataUnits : public os::UnitPreferences {
public:
    // Does nothing, so the units a test has chosen stay in force.
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

// A fix with a time; each call adds one value and its bit.
class GpsDataFix {
public:
    // Only the time bit is set at first, so a value not added by a call below counts as missing
    // from the fix.
    GpsDataFix() {
        fix_.time = os::DateTime::fromUnixTime(1767225600u);
        fix_.flags = GpsFix::FIX_TIME;
    }
    GpsDataFix& at(float longitude, float latitude) {
        fix_.longitude = longitude;
        fix_.latitude = latitude;
        return with(GpsFix::FIX_POSITION);
    }
    GpsDataFix& speed(float kmh) {
        fix_.speed = kmh;
        return with(GpsFix::FIX_SPEED);
    }
    GpsDataFix& verticalError(float m) {
        fix_.verticalError = m;
        return with(GpsFix::FIX_VERTICAL_ERROR);
    }
    GpsDataFix& geoid(float m) {
        fix_.geoidSeparation = m;
        return with(GpsFix::FIX_GEOID_SEPARATION);
    }
    GpsDataFix& climb(float ms) {
        fix_.verticalSpeed = ms;
        return with(GpsFix::FIX_VERTICAL_SPEED);
    }
    GpsDataFix& depth(float m) {
        fix_.depth = m;
        return with(GpsFix::FIX_DEPTH);
    }
    GpsDataFix& water(float celsius) {
        fix_.waterTemperature = celsius;
        return with(GpsFix::FIX_WATER_TEMPERATURE);
    }
    // Drops bits again: the value stays in the record.
    GpsDataFix& without(std::uint32_t bits) {
        // Produces a fix whose number is filled in but not marked valid, which separates a field
        // that checks the bit from one that looks at the number.
        fix_.flags &= ~bits;
        return *this;
    }
    // Lets a chain of builder calls be passed straight to feed() or stored in a vector of fixes.
    operator const GpsFix&() const { return fix_; }

private:
    // Bits are added to those already there, so calls can be chained in any order.
    GpsDataFix& with(std::uint32_t bit) {
        fix_.flags |= bit;
        return *this;
    }
    GpsFix fix_;
};

std::string gpsDataUtf8(const os::String& text) { return os::toUtf8String(text); }

// Holds one running set of settings and gauges for each test. The area unit is a static shared by
// the whole process, so the fixture sets it to 0 and the destructor puts the earlier value back.
class GpsDataFieldsTest : public ::testing::Test {
protected:
    // The member initialisers have run by now, so the area unit is already 0 when the first gauges
    // are built.
    GpsDataFieldsTest() { start(); }
    ~GpsDataFieldsTest() override { os::Units::areaUnit = savedAreaUnit_; }

    // A fresh program over the stored "Area" text (none: never stored).
    void start(const std::u16string* storedArea = nullptr) {
        // The gauges go first because the area field refers to a setting inside the settings, and
        // the settings go before the registry they were built on is replaced.
        gauges_.reset();
        settings_.reset();
        registry_ = std::make_unique<os::SettingsRegistry>();
        settings_ = std::make_unique<settings::Settings>(*registry_);
        // The text must be in place before the gauges are created, since the tests expect the
        // restored state as soon as start() returns.
        if (storedArea) settings_->Area.set(os::String(storedArea->c_str()));
        GaugeFactories factories;
        // The factories keep a reference to *settings_, not to anything local, so it stays good
        // after this function ends.
        addGpsDataFields(factories, *settings_, fixup_);
        gauges_ = std::make_unique<GaugeRegistry>([](const os::String&) { return true; });
        gauges_->create(factories);
    }

    GaugeField& field(const char16_t* key) {
        GaugeKind* kind = gauges_->findField(os::String(key));
        EXPECT_NE(kind, nullptr);
        return *kind->source();
    }
    // Looks the field up on each call, because start() replaces the gauges and would leave a kept
    // reference dangling. The cast throws if the key belongs to a field of another type.
    AreaField& area() { return dynamic_cast<AreaField&>(field(u"area")); }
    std::string storedArea() { return gpsDataUtf8(settings_->Area.get()); }

    // "value unit", or "" when the field has no value.
    std::string shown(const char16_t* key) {
        os::String value;
        os::String unit;
        field(key).valueText(value, unit, units_);
        // A field without a value must leave the unit empty too; a lone unit fails the test here.
        if (value.isEmpty()) {
            EXPECT_TRUE(unit.isEmpty()) << gpsDataUtf8(os::String(key));
            return "";
        }
        return unit.isEmpty() ? gpsDataUtf8(value) : gpsDataUtf8(value) + " " + gpsDataUtf8(unit);
    }

    void feed(const GpsFix& fix) { gauges_->broadcastFix(fix); }

    GpsDataUnits units_;
    gps::GpsClockFixup fixup_;
    // The order of these three matters: members are destroyed from the last to the first, so the
    // gauges go before the settings and the settings before the registry.
    std::unique_ptr<os::SettingsRegistry> registry_;
    std::unique_ptr<settings::Settings> settings_;
    std::unique_ptr<GaugeRegistry> gauges_;

private:
    // Stores the old unit and sets 0 in one step. As an initialiser it runs before the constructor
    // body.
    std::int32_t savedAreaUnit_ = std::exchange(os::Units::areaUnit, 0);
};

// Each row feeds one fix and reads one field. The rows in feet show which preference counts: for
// the geoid only the elevation unit differs from the metric row, for the climb only the distance
// unit. 10 m is rounded to "33 ft" as a distance but shown as "32.8 ft" as an altitude, so mixing
// up the two formatters would be noticed. Water stays in Celsius under both sets of units.
TEST_F(GpsDataFieldsTest, FixValuesShowWhileTheirBitIsSetInTheChosenUnits) {
    struct Case {
        const char* what;
        const char16_t* key;
        GpsDataFix fix;
        std::int32_t distanceUnit;
        std::int32_t elevationUnit;
        const char* shown;
    } const cases[] = {
        {"vertical error", u"elevprec", GpsDataFix().verticalError(12.0f), 0, 1, "12 m"},
        {"vertical error in feet", u"elevprec", GpsDataFix().verticalError(10.0f), 2, 1, "33 ft"},
        {"vertical error without its bit", u"elevprec",
         GpsDataFix().verticalError(12.0f).without(GpsFix::FIX_VERTICAL_ERROR), 0, 1, ""},
        {"geoid", u"geoid", GpsDataFix().geoid(47.5f), 0, 1, "47.5 m"},
        {"geoid in feet", u"geoid", GpsDataFix().geoid(10.0f), 0, 0, "32.8 ft"},
        {"geoid from a fix without it", u"geoid", GpsDataFix().climb(1.0f), 0, 1, ""},
        {"climb", u"vspeed", GpsDataFix().climb(-1.5f), 0, 1, "-1.5 m/s"},
        {"climb in feet", u"vspeed", GpsDataFix().climb(2.0f), 1, 1, "6.6 ft/s"},
        {"climb without its bit", u"vspeed", GpsDataFix().climb(2.0f).without(GpsFix::FIX_VERTICAL_SPEED), 0,
         1, ""},
        {"depth", u"depth", GpsDataFix().depth(23.5f), 0, 1, "23.5 m"},
        {"depth without its bit", u"depth", GpsDataFix().depth(23.5f).without(GpsFix::FIX_DEPTH), 0, 1, ""},
        {"water", u"temperature", GpsDataFix().water(18.5f), 0, 1, "18.5 \u00B0C"},
        {"water below zero", u"temperature", GpsDataFix().water(-1.5f), 2, 0, "-1.5 \u00B0C"},
        {"water without its bit", u"temperature",
         GpsDataFix().water(18.5f).without(GpsFix::FIX_WATER_TEMPERATURE), 0, 1, ""},
    };
    for (const Case& c : cases) {
        // The units are read when the text is made, so setting them on the same gauges is enough;
        // no restart is needed between rows.
        units_.distanceUnit = c.distanceUnit;
        units_.elevationUnit = c.elevationUnit;
        feed(c.fix);
        EXPECT_EQ(shown(c.key), c.shown) << c.what;
    }

    // The value comes with every fix, the bit decides only what is shown:
    // a fix without the bit blanks the field but keeps its number.
    units_.distanceUnit = 0;
    units_.elevationUnit = 1;
    feed(GpsDataFix().depth(7.5f));
    // The number differs from the one before, so the check for 9.0 proves that the later fix was
    // taken over and the earlier 7.5 was not merely kept.
    feed(GpsDataFix().depth(9.0f).without(GpsFix::FIX_DEPTH));
    const auto& depth = dynamic_cast<const DepthField&>(field(u"depth"));
    EXPECT_FALSE(depth.valid());
    EXPECT_EQ(depth.value(), 9.0f);
    EXPECT_EQ(shown(u"depth"), "");
}

TEST_F(GpsDataFieldsTest, EveryKeyIsRegisteredButTheAltitudeOfTheMotionFields) {
    // A separate set of factories, so that keys can be looked up without creating any field.
    GaugeFactories factories;
    addGpsDataFields(factories, *settings_, fixup_);
    for (const char16_t* key :
         {u"elevprec", u"geoid", u"vspeed", u"area", u"depth", u"temperature", u"clockdrift", u"clockfixups"})
        EXPECT_NE(factories.find(os::String(key)), nullptr) << gpsDataUtf8(os::String(key));
    EXPECT_EQ(factories.find(os::String(u"elev")), nullptr);
    EXPECT_EQ(gpsDataUtf8(gauges_->findField(os::String(u"clockdrift"))->caption()), "Clock Drift");
    EXPECT_EQ(gpsDataUtf8(gauges_->findField(os::String(u"elevprec"))->caption()), "Vertical EPE");
}

// Corners and edges of a square of d degrees a side whose first corner is
// (lon0, lat0), walked anticlockwise (east first) or clockwise (north
// first).  The coordinates are multiples of 1/128 degree, exact in a float
// and in seven decimals.
constexpr float kSide = 1.0f / 128.0f;

// Returns 19 fixes: one at the start, then six for each of three corners, of which four are fast
// and two must be ignored. The corners are thus reached at indexes 4, 10 and 16. The fourth side
// is not driven, as the closing edge supplies it.
std::vector<GpsFix> squareDrive(float lon0, float lat0, bool eastFirst) {
    const float lon1 = lon0 + kSide;
    const float lat1 = lat0 + kSide;
    struct Corner {
        float lon, lat;
    };
    const Corner anticlockwise[] = {{lon0, lat0}, {lon1, lat0}, {lon1, lat1}, {lon0, lat1}};
    const Corner clockwise[] = {{lon0, lat0}, {lon0, lat1}, {lon1, lat1}, {lon1, lat0}};
    const Corner* corners = eastFirst ? anticlockwise : clockwise;
    std::vector<GpsFix> drive;
    // Standing at the start, then at each later corner: slow fixes a little
    // off the corner must move nothing.
    drive.push_back(GpsDataFix().at(lon0, lat0).speed(0.0f));
    for (int i = 1; i < 4; ++i) {
        const Corner& from = corners[i - 1];
        const Corner& to = corners[i];
        for (int step = 1; step <= 4; ++step) {
            // Quarter steps cut each side into four edges, so the sum is also tested over several
            // small terms.
            const float t = step / 4.0f;
            drive.push_back(GpsDataFix()
                                .at(from.lon + (to.lon - from.lon) * t, from.lat + (to.lat - from.lat) * t)
                                .speed(30.0f));
        }
        // At walking pace, and without a speed.
        drive.push_back(GpsDataFix().at(to.lon + kSide / 4, to.lat - kSide / 4).speed(2.0f));
        // Without the speed bit the fix must be ignored too, though its position is valid.
        drive.push_back(GpsDataFix().at(to.lon - kSide / 8, to.lat));
    }
    return drive;
}

// The square's area as a rectangle on the start meridian's plane: metres
// of latitude per degree 10000000 / 90, of longitude that times the cosine
// of the middle latitude.
double squareMetres(float lat0) {
    // Computed as side times side rather than with the field's own formula, so that an error in
    // increment() does not cancel out in the comparison.
    const double metresPerDegree = 10000000.0 / 90.0;
    const double middle = (static_cast<double>(lat0) + kSide / 2.0) * 3.14159265358979323846 / 180.0;
    return (kSide * metresPerDegree) * (kSide * metresPerDegree * std::cos(middle));
}

// On the equator the side is about 868 m and the area 0.754 sq km; at sixty north the cosine
// halves it to 0.377. Driven anticlockwise, the whole sum comes from the eastern side going north;
// clockwise, from the same side going south, hence the opposite sign and the same shown area.
TEST_F(GpsDataFieldsTest, ASquareDrivenEitherWayEnclosesItsAreaOnceTheLastCornerIsReached) {
    struct Case {
        const char* what;
        float lon0, lat0;
        bool eastFirst;
        const char* shown;
    } const cases[] = {
        {"equator, anticlockwise", -0.5f, 0.0f, true, "0.754 sq km"},
        {"equator, clockwise", -0.5f, 0.0f, false, "0.754 sq km"},
        {"sixty north, anticlockwise", 10.0f, 60.0f, true, "0.377 sq km"},
        {"sixty north, clockwise", 10.0f, 60.0f, false, "0.377 sq km"},
    };
    for (const Case& c : cases) {
        // Resets the track, since all the rows share one field and the next square would otherwise
        // be joined to the last.
        area().reset();
        const std::vector<GpsFix> drive = squareDrive(c.lon0, c.lat0, c.eastFirst);
        const double expected = squareMetres(c.lat0);
        for (std::size_t i = 0; i < drive.size(); ++i) {
            feed(drive[i]);
            // After the second edge the closing line cuts the square in two.
            if (i == 10) {
                EXPECT_NEAR(std::fabs(area().closedArea()), expected / 2, expected * 1e-6) << c.what;
            }
        }
        // Checked after the two ignored fixes at the last corner, so it also shows that they moved
        // nothing.
        EXPECT_NEAR(std::fabs(area().closedArea()), expected, expected * 1e-6) << c.what;
        EXPECT_EQ(area().closedArea() > 0, c.eastFirst) << c.what << ": the sign follows the direction";
        EXPECT_EQ(shown(u"area"), c.shown) << c.what;
    }
}

TEST_F(GpsDataFieldsTest, TheFirstPositionStartsTheTrackAndEveryPositionIsStored) {
    // Fast but without a position, which must neither start the track nor write to the setting.
    feed(GpsDataFix().speed(50.0f));
    EXPECT_FALSE(area().started()) << "no position, no start";
    EXPECT_EQ(storedArea(), "0 0 0 0 0 0");
    EXPECT_EQ(shown(u"area"), "0 sq m");

    // This fix carries no speed at all, yet it has to start the track.
    feed(GpsDataFix().at(10.0f, 50.0f));
    EXPECT_TRUE(area().started());
    EXPECT_EQ(storedArea(), "1 0.0 10.0000000 50.0000000 10.0000000 50.0000000");
    EXPECT_EQ(shown(u"area"), "0 sq m");

    // Due east along a parallel, so this edge adds 0. The next goes due north and brings the whole
    // sum, which is why the expected value is a single increment().
    feed(GpsDataFix().at(10.0078125f, 50.0f).speed(20.0f));
    feed(GpsDataFix().at(10.0078125f, 50.0078125f).speed(20.0f));
    const double expected = AreaField::increment(10.0078125, 50.0, 10.0078125, 50.0078125, 10.0);
    EXPECT_EQ(storedArea(),
              gpsDataUtf8(
                  os::String::format(u"1 %.1f 10.0078125 50.0078125 10.0000000 50.0000000", expected)));

    // A fix without a position changes and stores nothing.
    settings_->Area.set(os::String(u"left alone"));
    feed(GpsDataFix().speed(20.0f));
    EXPECT_EQ(storedArea(), "left alone");
}

// Compares a drive broken by a restart with the same drive in one piece, and both with the
// calculated square.
TEST_F(GpsDataFieldsTest, TheTrackGoesOnAfterARestart) {
    const std::vector<GpsFix> drive = squareDrive(7.0f, 45.0f, true);
    // Up to the third corner, so that the stored sum is not zero.
    constexpr std::size_t kBeforeRestart = 12;
    for (std::size_t i = 0; i < kBeforeRestart; ++i) feed(drive[i]);
    // Copied out before the restart, because start() destroys the settings that hold the text.
    const std::u16string stored(settings_->Area.get().c_str());

    start(&stored);
    EXPECT_TRUE(area().started());
    for (std::size_t i = kBeforeRestart; i < drive.size(); ++i) feed(drive[i]);
    const double restarted = area().closedArea();

    start();
    for (const GpsFix& fix : drive) feed(fix);
    // The stored sum keeps one decimal; the corners are exact in seven.
    EXPECT_NEAR(restarted, area().closedArea(), 0.05 + 1e-6);
    EXPECT_NEAR(restarted, squareMetres(45.0f), squareMetres(45.0f) * 1e-6);
}

TEST_F(GpsDataFieldsTest, AStoredTextThatDoesNotParseStartsAfresh) {
    // The rows cover an empty text, words in place of numbers, too few numbers, a negative start
    // flag, values that are not finite, and coordinates beyond 180 or 90 degrees.
    const std::u16string damaged[] = {
        u"",
        u"x",
        u"1 abc 10 50 10 50",
        u"1 5000.0 10 50",
        u"-1 5000.0 10 50 10 50",
        u"1 1e999 10 50 10 50",
        u"1 nan 10 50 10 50",
        u"1 5000.0 10 inf 10 50",
        u"1 5000.0 200 50 10 50",
        u"1 5000.0 10 50 10 -91",
    };
    for (const std::u16string& text : damaged) {
        start(&text);
        const std::string what = gpsDataUtf8(os::String(text.c_str()));
        EXPECT_FALSE(area().started()) << what;
        // Several texts carry a sum of 5000.0, so a field that took over the numbers before a bad
        // one would show it here.
        EXPECT_EQ(shown(u"area"), "0 sq m") << what;
        // The next position must start a new track and replace the damaged text with a good one.
        feed(GpsDataFix().at(3.0f, 4.0f).speed(40.0f));
        EXPECT_EQ(storedArea(), "1 0.0 3.0000000 4.0000000 3.0000000 4.0000000") << what;
        EXPECT_EQ(shown(u"area"), "0 sq m") << what;
    }

    // A sound text carries on where it was: the stored sum plus the closing
    // edge from the stored point.
    const std::u16string sound = u"1 1234.5 10.0078125 50.0078125 10 50";
    start(&sound);
    EXPECT_TRUE(area().started());
    EXPECT_DOUBLE_EQ(area().closedArea(),
                     1234.5 + AreaField::increment(10.0078125, 50.0078125, 10.0, 50.0, 10.0));
}

TEST_F(GpsDataFieldsTest, AResetForgetsTheTrackAndStoresTheResetText) {
    for (const GpsFix& fix : squareDrive(1.0f, 2.0f, false)) feed(fix);
    // Makes sure there is an area to forget; without it the checks below could pass on a field
    // that never added anything.
    ASSERT_NE(shown(u"area"), "0 sq m");
    gauges_->resetAll();
    EXPECT_FALSE(area().started());
    EXPECT_EQ(storedArea(), "0 0 0 0 0 0");
    EXPECT_EQ(shown(u"area"), "0 sq m");
    // Far from the old square, so a start point left over from it would show up in the stored
    // text.
    feed(GpsDataFix().at(5.0f, 6.0f).speed(40.0f));
    EXPECT_EQ(storedArea(), "1 0.0 5.0000000 6.0000000 5.0000000 6.0000000");
}

// The rows sit on both sides of the limit: 99999 stays in milliseconds and 100000 turns to "100
// s". 100999 gives 100 as well, since the rest is cut off, not rounded. Negative drifts keep
// milliseconds at any size and are expected without grouping.
TEST_F(GpsDataFieldsTest, TheClockDriftTurnsToSecondsFromOneHundredThousandMilliseconds) {
    struct Case {
        std::int32_t driftMs;
        const char* shown;
    } const cases[] = {
        {0, "0 ms"},       {999, "999 ms"},      {99999, "99 999 ms"}, {100000, "100 s"},
        {100999, "100 s"}, {1234567, "1 234 s"}, {-1500, "-1500 ms"},  {-250000, "-250000 ms"},
    };
    for (const Case& c : cases) {
        // No fix is fed: the field reads the clock object when the text is made, so the new drift
        // shows at once.
        fixup_.setDriftMs(c.driftMs);
        EXPECT_EQ(shown(u"clockdrift"), c.shown) << c.driftMs;
    }
}

TEST_F(GpsDataFieldsTest, TheClockAdjustmentsCountAndResetTheProcessCounter) {
    EXPECT_EQ(shown(u"clockfixups"), "0");
    // Enough adjustments to reach four digits, so the grouping is tested along with the count.
    for (int i = 0; i < 1234; ++i) fixup_.countAdjustment();
    EXPECT_EQ(shown(u"clockfixups"), "1 234");
    field(u"clockfixups").reset();
    // Asks the clock object directly, as the reset has to reach the shared counter and not just
    // the text.
    EXPECT_EQ(fixup_.adjustmentCount(), 0u);
    EXPECT_EQ(shown(u"clockfixups"), "0");
    // The drift is the fix processor's; no reset reaches it.
    fixup_.setDriftMs(2500);
    gauges_->resetAll();
    EXPECT_EQ(shown(u"clockdrift"), "2 500 ms");
}

}  // namespace
}  // namespace screens
