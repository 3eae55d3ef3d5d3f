/*
 * Checks the text formatters of Units by comparing their exact UTF-16 output with fixed strings.
 * Most tests hold a table of Case entries, whose lambdas go through one() or parts() to turn
 * output parameters into a single string, and UnitsTest::check walks the table. Choices of unit
 * reach the formatters in three ways: a preferences argument, the globals areaUnit, azimuthFormat
 * and positionFormat, and the application's preferences installed through ApplicationSeam. The
 * last two are shared by the whole process, so the fixture sets them before a test and puts them
 * back after it. The settings test runs outside the fixture and has to restore what it changes by
 * itself.
 */
#include "base/text/Units.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/text/String.h"

namespace os {
namespace {

// Preferences fixed at construction, so expected strings do not depend on what the settings hold.
class TestPreferences final : public UnitPreferences {
public:
    // The two unit fields belong to the base class, and a derived initializer list cannot name
    // inherited members, so they are assigned in the body.
    TestPreferences(std::int32_t distance, std::int32_t elevation, bool group) : group_(group) {
        distanceUnit = distance;
        elevationUnit = elevation;
    }
    // Does nothing, so the values given to the constructor stay in force whoever calls it.
    void refresh() override {}
    bool groupDigits() const override { return group_; }

private:
    bool group_;
};

// The arguments are distance unit, elevation unit and grouping. In the cases below distance 0
// leads to km and km/h, 1 to nm and kt, 2 to mi and mph; elevation 0 leads to feet and 1 to
// metres.
const TestPreferences kMetric(0, 1, true);
const TestPreferences kNautical(1, 0, true);
const TestPreferences kImperial(2, 0, true);
// The plain variants differ from their namesakes only in grouping, yet that also decides the unit:
// 5000 m is expected as "5000|m" here instead of in kilometres.
const TestPreferences kMetricPlain(0, 1, false);
const TestPreferences kImperialPlain(2, 0, false);
// Neither 7 nor 5 matches a known unit, so this object drives the formatters into the path where
// they leave outputs untouched.
const TestPreferences kUnknown(7, 5, true);

// Feet in steps of ten, rounded down.
class TenFeet final : public FeetRounder {
public:
    // The cast drops the fraction and the integer division drops the last digit: 997.4 becomes
    // 997, then 99, then 990.
    std::int32_t invoke(float feet) const override { return static_cast<std::int32_t>(feet) / 10 * 10; }
};
const TenFeet kTenFeet;

// Passing the length with the pointer keeps a zero unit inside the text part of the comparison
// instead of ending the copy there.
std::u16string text(const String& s) { return std::u16string(s.c_str(), s.length()); }

// Both outputs of a two-string operation as "value|unit"; both start as
// "keep" so that untouched outputs show.
std::u16string parts(const std::function<void(String&, String&)>& run) {
    // Both strings are made anew on each call, so no case can see what an earlier one wrote.
    String value(u"keep");
    String unit(u"keep");
    run(value, unit);
    return text(value) + u"|" + text(unit);
}

// Counterpart of parts() for a single output. Because the string starts as "keep", an expected
// empty result proves that the formatter cleared it, as with an unknown coordinate format.
std::u16string one(const std::function<void(String&)>& run) {
    String out(u"keep");
    run(out);
    return text(out);
}

// The formatter call is stored, not its result, so it runs inside check(), in table order and
// under the globals in force at that moment.
struct Case {
    // Points at a string literal, so nothing has to own it; it is printed when the case fails.
    const char* what;
    std::function<std::u16string()> run;
    std::u16string expected;
};

// The application's preferences group digits; the globals start as at load.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The returned pointer is kept because TearDown must hand the same object back.
        previous_ = ApplicationSeam::setUnits(&appUnits_);
        Units::areaUnit = 0;
        Units::azimuthFormat = 0;
        // Formatters that take no format argument read this global, and the coordinate table
        // expects degrees and minutes from them, which is format 2.
        Units::positionFormat = 2;
    }
    void TearDown() override {
        // This must happen in TearDown at the latest: appUnits_ dies with the fixture right
        // afterwards, and the seam would be left pointing at a destroyed object.
        ApplicationSeam::setUnits(previous_);
        // Resetting here as well as in SetUp keeps values written by a test body from reaching
        // tests that do not use this fixture.
        Units::areaUnit = 0;
        Units::azimuthFormat = 0;
        Units::positionFormat = 2;
    }
    // EXPECT_EQ lets the remaining cases run after a mismatch. The call returns only when the
    // table is done, so lambdas may capture locals of the test body by reference.
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
    }

    // Same values as kMetric. Formatters called without preferences therefore group digits:
    // formatDecimal gives "1 235" for 1234.567.
    TestPreferences appUnits_{0, 1, true};
    UnitPreferences* previous_ = nullptr;
};

// Inputs sit on both sides of each change in behaviour. From a million on, grouped numbers are
// rounded to thousands, so 12345678 becomes 12 346 000 while 1999499 falls to 1 999 000. From a
// billion on, the part above the thousands is one group, hence 2147 484 000. Negative numbers are
// expected without separators.
TEST_F(UnitsTest, NumbersGroupAndChooseTheirDecimals) {
    using namespace Units;
    // formatDecimal drops decimals as the value grows: four below 0.1, three below 1, two below
    // 100, one below 1000, then none. Negative values fall in the first range, so -2.7 gives
    // -2.7000. Just under a limit, rounding matters: 999.96 would print as 1000.0 with one
    // decimal, so the whole form "1 000" is expected. formatDecimalShort does the same at 10,
    // where 9.94 gives 9.9 but 9.96 gives 10.
    check({
        {"grouped 999", [] { return one([](String& o) { formatGrouped(o, 999, kMetric); }); }, u"999"},
        {"grouped 1000", [] { return one([](String& o) { formatGrouped(o, 1000, kMetric); }); }, u"1 000"},
        {"grouped 999999", [] { return one([](String& o) { formatGrouped(o, 999999, kMetric); }); },
         u"999 999"},
        {"grouped 1000000", [] { return one([](String& o) { formatGrouped(o, 1000000, kMetric); }); },
         u"1 000 000"},
        {"grouped rounds millions to thousands",
         [] { return one([](String& o) { formatGrouped(o, 12345678, kMetric); }); }, u"12 346 000"},
        {"grouped rounds down below half",
         [] { return one([](String& o) { formatGrouped(o, 1999499, kMetric); }); }, u"1 999 000"},
        {"from a billion the millions stay one group",
         [] { return one([](String& o) { formatGrouped(o, INT32_MAX, kMetric); }); }, u"2147 484 000"},
        {"negative not grouped", [] { return one([](String& o) { formatGrouped(o, -5000, kMetric); }); },
         u"-5000"},
        {"no grouping", [] { return one([](String& o) { formatGrouped(o, 1234567, kMetricPlain); }); },
         u"1234567"},

        {"decimal 0", [] { return one([](String& o) { formatDecimal(o, 0.0f); }); }, u"0"},
        {"decimal below 0.1", [] { return one([](String& o) { formatDecimal(o, 0.05f); }); }, u"0.0500"},
        {"decimal 0.1", [] { return one([](String& o) { formatDecimal(o, 0.1f); }); }, u"0.100"},
        {"decimal below 1", [] { return one([](String& o) { formatDecimal(o, 0.5f); }); }, u"0.500"},
        {"decimal negative", [] { return one([](String& o) { formatDecimal(o, -2.7f); }); }, u"-2.7000"},
        {"decimal 1", [] { return one([](String& o) { formatDecimal(o, 1.0f); }); }, u"1.00"},
        {"decimal 99.99", [] { return one([](String& o) { formatDecimal(o, 99.99f); }); }, u"99.99"},
        {"decimal 100", [] { return one([](String& o) { formatDecimal(o, 100.0f); }); }, u"100.0"},
        {"decimal 999.94", [] { return one([](String& o) { formatDecimal(o, 999.94f); }); }, u"999.9"},
        {"decimal 999.96 becomes whole", [] { return one([](String& o) { formatDecimal(o, 999.96f); }); },
         u"1 000"},
        {"decimal large", [] { return one([](String& o) { formatDecimal(o, 1234.567f); }); }, u"1 235"},

        {"short without grouping",
         [] { return one([](String& o) { formatDecimalShort(o, 1234.5678f, kMetricPlain); }); }, u"1234.568"},
        {"short 0", [] { return one([](String& o) { formatDecimalShort(o, 0.0f, kMetric); }); }, u"0"},
        {"short below 0.1", [] { return one([](String& o) { formatDecimalShort(o, 0.05f, kMetric); }); },
         u"0.050"},
        {"short below 1", [] { return one([](String& o) { formatDecimalShort(o, 0.5f, kMetric); }); },
         u"0.50"},
        {"short 1.234", [] { return one([](String& o) { formatDecimalShort(o, 1.234f, kMetric); }); },
         u"1.2"},
        {"short 9.94", [] { return one([](String& o) { formatDecimalShort(o, 9.94f, kMetric); }); }, u"9.9"},
        {"short 9.96 becomes whole",
         [] { return one([](String& o) { formatDecimalShort(o, 9.96f, kMetric); }); }, u"10"},
        {"short large", [] { return one([](String& o) { formatDecimalShort(o, 1234.5f, kMetric); }); },
         u"1 235"},
    });
}

// The larger unit is chosen from the unrounded distance: 999.6 m is still below 1000, so it stays
// in metres and prints as 1000. In the imperial system the switch comes at 1000 feet: 304 m is
// 997.4 ft and stays in feet, while 305 m is 1000.7 ft and becomes 0.190 mi.
TEST_F(UnitsTest, DistancesByUnitSystem) {
    using namespace Units;
    // A negative distance is expected as 0, and an unknown unit must leave both outputs alone. The
    // alternative form differs only in the larger unit, where it uses fewer decimals: 12345 m is
    // 12.35 km in one and 12 km in the other.
    check({
        {"999 m", [] { return parts([](String& v, String& u) { distanceParts(v, u, 999.0f, kMetric); }); },
         u"999|m"},
        {"1000 m", [] { return parts([](String& v, String& u) { distanceParts(v, u, 1000.0f, kMetric); }); },
         u"1.00|km"},
        {"1234567 m",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 1234567.0f, kMetric); }); },
         u"1 235|km"},
        {"999.6 m rounds to 1000 m",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 999.6f, kMetric); }); }, u"1000|m"},
        {"negative", [] { return parts([](String& v, String& u) { distanceParts(v, u, -5.0f, kMetric); }); },
         u"0|m"},
        {"not grouped",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 5000.0f, kMetricPlain); }); },
         u"5000|m"},
        {"304 m imperial",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 304.0f, kImperial); }); },
         u"997|ft"},
        {"305 m imperial",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 305.0f, kImperial); }); },
         u"0.190|mi"},
        {"305 m nautical",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 305.0f, kNautical); }); },
         u"0.165|nm"},
        {"feet rounder",
         [] {
             // The rounder gets the distance in feet: 304 m is 997.4 ft, which TenFeet turns into
             // 990 where the plain case gives 997.
             return parts([](String& v, String& u) { distanceParts(v, u, 304.0f, kImperial, &kTenFeet); });
         },
         u"990|ft"},
        {"imperial not grouped",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 5000.0f, kImperialPlain); }); },
         u"16404|ft"},
        {"unknown unit",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 5000.0f, kUnknown); }); },
         u"keep|keep"},
        {"12345 m",
         [] { return parts([](String& v, String& u) { distanceParts(v, u, 12345.0f, kMetric); }); },
         u"12.35|km"},
        {"alt 1234 m",
         [] { return parts([](String& v, String& u) { distancePartsAlt(v, u, 1234.0f, kMetric); }); },
         u"1.2|km"},
        {"alt 12345 m",
         [] { return parts([](String& v, String& u) { distancePartsAlt(v, u, 12345.0f, kMetric); }); },
         u"12|km"},
        {"alt short distance",
         [] { return parts([](String& v, String& u) { distancePartsAlt(v, u, 999.0f, kMetric); }); },
         u"999|m"},
        {"alt 305 m imperial",
         [] { return parts([](String& v, String& u) { distancePartsAlt(v, u, 305.0f, kImperial); }); },
         u"0.19|mi"},
        {"joined", [] { return one([](String& o) { formatDistance(o, 1234.0f, kMetric); }); }, u"1.23 km"},
    });
}

TEST_F(UnitsTest, AreasByTheAreaUnitSetting) {
    using namespace Units;
    // formatArea takes no preferences, so the unit has to be put in the global before the call.
    // The value stays there until the next call or TearDown, which is why each case names its
    // unit.
    const auto area = [](std::int32_t unit, float a) {
        Units::areaUnit = unit;
        return parts([a](String& v, String& u) { formatArea(v, u, a); });
    };
    // Square metres give way to square kilometres at 100000, not at a million, so 100000 is
    // expected as 0.100 sq km. Grouping in "99 999" comes from the application's preferences that
    // SetUp installed.
    check({
        {"square metres", [&] { return area(0, 99999.0f); }, u"99 999|sq m"},
        {"square metres rounded", [&] { return area(0, 12.5f); }, u"13|sq m"},
        {"square kilometres", [&] { return area(0, 100000.0f); }, u"0.100|sq km"},
        {"square kilometres larger", [&] { return area(0, 2500000.0f); }, u"2.50|sq km"},
        {"square feet truncated", [&] { return area(1, 100.0f); }, u"1 076|sq ft"},
        {"square miles", [&] { return area(1, 1000000.0f); }, u"0.386|sq mi"},
        {"acres", [&] { return area(2, 10000.0f); }, u"2.47|ac"},
        {"hectares", [&] { return area(3, 10000.0f); }, u"1.00|ha"},
        {"unknown", [&] { return area(4, 10000.0f); }, u"keep|keep"},
    });
}

// Speeds go in as km/h: 100 is 53.996 kt or 62.137 mph. Whole values match adding one half and
// cutting the fraction: 53.996 gives 54, but -2.7 becomes -2.2 and then -2. The last flag of
// formatSpeed asks for the value alone and must leave the unit output as it was.
TEST_F(UnitsTest, SpeedsClimbRatesAltitudesTemperatures) {
    using namespace Units;
    // In formatAltitude the number after the value tells the unit of the input, 0 for feet and 1
    // for metres, while elevationUnit picks the unit of the output. So 1000 with 0 and kMetric is
    // 304.8 m, or 305 with the whole-number flag. An unknown elevation unit still writes the
    // value, unconverted, and leaves only the unit untouched, unlike the distance and speed
    // formatters.
    check({
        {"km/h",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, 100.0f, kMetric, false); }); },
         u"100|km/h"},
        {"knots",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, 100.0f, kNautical, false); }); },
         u"54|kt"},
        {"mph",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, 100.0f, kImperial, false); }); },
         u"62|mph"},
        {"value only",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, 100.0f, kImperial, true); }); },
         u"62|keep"},
        {"negative rounds toward zero",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, -2.7f, kMetric, false); }); },
         u"-2|km/h"},
        {"unknown speed unit",
         [] { return parts([](String& v, String& u) { formatSpeed(v, u, 100.0f, kUnknown, false); }); },
         u"keep|keep"},
        {"speed decimal",
         [] { return parts([](String& v, String& u) { formatSpeedDecimal(v, u, 100.0f, kImperial); }); },
         u"62.1|mph"},
        {"speed parts",
         [] { return parts([](String& v, String& u) { speedParts(v, u, 100.0f, kNautical); }); }, u"54.0|kt"},
        {"speed parts, unknown unit",
         [] { return parts([](String& v, String& u) { speedParts(v, u, 100.0f, kUnknown); }); },
         u"keep|keep"},
        {"climb metric",
         [] { return parts([](String& v, String& u) { formatClimbRate(v, u, 1.26f, kMetric); }); },
         u"1.3|m/s"},
        {"climb imperial",
         [] { return parts([](String& v, String& u) { formatClimbRate(v, u, 1.0f, kImperial); }); },
         u"3.3|ft/s"},
        {"climb unknown",
         [] { return parts([](String& v, String& u) { formatClimbRate(v, u, 1.0f, kUnknown); }); },
         u"keep|keep"},
        {"feet to metres",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, 1000.0f, 0, kMetric, true); }); },
         u"305|m"},
        {"feet to metres, decimal",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, 1000.0f, 0, kMetric, false); }); },
         u"304.8|m"},
        {"metres to feet",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, 100.0f, 1, kImperial, true); }); },
         u"328|ft"},
        {"feet stay feet",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, 100.0f, 0, kImperial, true); }); },
         u"100|ft"},
        {"negative altitude rounds toward zero",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, -2.7f, 1, kMetric, true); }); },
         u"-2|m"},
        {"unknown elevation unit: value only, unconverted",
         [] { return parts([](String& v, String& u) { formatAltitude(v, u, 12.0f, 0, kUnknown, false); }); },
         u"12.0|keep"},
        {"altitude text",
         [] { return one([](String& o) { formatAltitudeText(o, 100.0f, 1, kMetric, true); }); }, u"100 m"},
        {"altitude metres",
         [] { return parts([](String& v, String& u) { formatAltitudeMetres(v, u, 1234.56f, kMetric); }); },
         u"1234.6|m"},
        {"depth in feet",
         [] { return parts([](String& v, String& u) { formatDepth(v, u, 10.0f, kImperial); }); }, u"32.8|ft"},
        {"temperature", [] { return parts([](String& v, String& u) { formatTemperature(v, u, 21.5f); }); },
         u"21.5|\u00B0C"},
        {"temperature below zero",
         [] { return parts([](String& v, String& u) { formatTemperature(v, u, -3.26f); }); },
         u"-3.3|\u00B0C"},
    });
}

TEST_F(UnitsTest, CoordinatesInEveryFormat) {
    using namespace Units;
    // Longitude is in x and latitude in y, with east and north positive. The lambdas below copy
    // the point.
    Point p;
    p.x = 268435456;   // 45 degrees east
    p.y = -268435456;  // 45 degrees south
    // Format 0 keeps the sign; 1 to 3 replace it with a letter, and zero counts as positive. For
    // format 3, 48.1234 leaves 0.1234 degrees, which is 7.404 minutes, and the 0.404 left over is
    // 24.2 seconds. formatLatLon takes longitude first but prints latitude first.
    check({
        {"format 0", [] { return one([](String& o) { formatCoordinate(o, -33.5f, u'N', u'S', 0); }); },
         u"-33.50000"},
        {"format 1", [] { return one([](String& o) { formatCoordinate(o, -33.5f, u'N', u'S', 1); }); },
         u"S33.50000\u00B0"},
        {"format 2", [] { return one([](String& o) { formatCoordinate(o, -33.5f, u'N', u'S', 2); }); },
         u"S33\u00B030.000'"},
        {"format 3", [] { return one([](String& o) { formatCoordinate(o, -33.5f, u'N', u'S', 3); }); },
         u"S33\u00B030'00.0\""},
        {"format 3 seconds",
         [] { return one([](String& o) { formatCoordinate(o, 48.1234f, u'N', u'S', 3); }); },
         u"N48\u00B007'24.2\""},
        {"zero takes the positive letter",
         [] { return one([](String& o) { formatCoordinate(o, 0.0f, u'E', u'W', 2); }); }, u"E0\u00B000.000'"},
        {"unknown format", [] { return one([](String& o) { formatCoordinate(o, 10.0f, u'N', u'S', 4); }); },
         u""},
        {"latitude first", [] { return one([](String& o) { formatLatLon(o, 13.4f, 52.5f, 2); }); },
         u"N52\u00B030.000' E13\u00B024.000'"},
        {"latitude in the position format", [] { return one([](String& o) { formatLatitude(o, -33.5f); }); },
         u"S33\u00B030.000'"},
        {"longitude in the position format",
         [] { return one([](String& o) { formatLongitude(o, -33.5f); }); }, u"W33\u00B030.000'"},
        {"map point", [p] { return one([p](String& o) { formatPoint(o, p, 1); }); },
         u"S45.00000\u00B0 E45.00000\u00B0"},
        {"map point latitude", [p] { return one([p](String& o) { formatPointLatitude(o, p); }); },
         u"S45\u00B000.000'"},
        {"map point longitude", [p] { return one([p](String& o) { formatPointLongitude(o, p); }); },
         u"E45\u00B000.000'"},
    });
    // Changed only after the table has run, because its cases without a format argument rely on
    // format 2. The same latitude must now come out as a signed number, which shows that the
    // global is read at each call.
    Units::positionFormat = 0;
    EXPECT_EQ(one([](String& o) { Units::formatLatitude(o, -33.5f); }), u"-33.50000");
}

// Short durations are rounded to the minute from 30 s on, so 3599 s becomes 60 minutes and prints
// as 1h. The clock form does not split off days: 90061 s is 25:01:01.
TEST_F(UnitsTest, ClockAndDurations) {
    using namespace Units;
    const auto duration = [](std::uint32_t s) { return one([s](String& o) { formatDuration(o, s); }); };
    // The flag matters only for results that begin with a word; "3 days" starts with a digit
    // either way.
    const auto words = [](std::uint32_t s, bool capitalised) {
        return one([s, capitalised](String& o) { formatDurationWords(o, s, capitalised); });
    };
    // Adding 30 to 4294967279 in 32 bits would wrap to 13, so this case expects 49710 days and 6
    // hours instead. In words, each unit takes over at half of the next: 30 minutes is one hour,
    // 12 hours one day, 156 hours one week. Under a minute there is no such rounding, and 59 s is
    // still less than one minute.
    check({
        {"clock", [] { return one([](String& o) { formatClock(o, 3725); }); }, u"1:02:05"},
        {"clock past a day", [] { return one([](String& o) { formatClock(o, 90061); }); }, u"25:01:01"},
        {"0 s", [&] { return duration(0); }, u"0sec"},
        {"29 s", [&] { return duration(29); }, u"29sec"},
        {"30 s rounds up", [&] { return duration(30); }, u"1min"},
        {"3599 s", [&] { return duration(3599); }, u"1h"},
        {"hours and minutes", [&] { return duration(3720); }, u"1h 2m"},
        {"one day", [&] { return duration(86400); }, u"1d"},
        {"day and hour", [&] { return duration(90000); }, u"1d 1h"},
        {"end of the range does not wrap", [&] { return duration(4294967279u); }, u"49710d 6h"},
        {"words 0", [&] { return words(0, true); }, u"Less than one minute"},
        {"words 59 lower-case", [&] { return words(59, false); }, u"less than one minute"},
        {"words 89 s", [&] { return words(89, true); }, u"One minute"},
        {"words 90 s", [&] { return words(90, true); }, u"2 minutes"},
        {"words 29 min", [&] { return words(29 * 60, true); }, u"29 minutes"},
        {"words 30 min", [&] { return words(30 * 60, true); }, u"One hour"},
        {"words 30 min lower-case", [&] { return words(30 * 60, false); }, u"one hour"},
        {"words 90 min", [&] { return words(90 * 60, true); }, u"2 hours"},
        {"words 12 h", [&] { return words(12 * 3600, true); }, u"One day"},
        {"words 3 days", [&] { return words(3 * 86400, false); }, u"3 days"},
        {"words 6.5 days", [&] { return words(156 * 3600, true); }, u"One week"},
        {"words 14 days", [&] { return words(14 * 86400, true); }, u"2 weeks"},
        {"words 30 days", [&] { return words(30 * 86400, true); }, u"One month"},
        {"words 60 days", [&] { return words(60 * 86400, false); }, u"2 months"},
    });
}

TEST_F(UnitsTest, DurationPartsComeInStep) {
    struct PartsCase {
        std::uint32_t seconds;
        std::u16string joined;
    };
    // Zero parts are left out, so 86400 gives a single entry. Minutes are spelled "m" next to
    // hours but "min" when they stand alone.
    const PartsCase cases[] = {
        {90000, u"1 d, 1 h"}, {86400, u"1 d"}, {3720, u"1 h, 2 m"},
        {3600, u"1 h"},       {300, u"5 min"}, {29, u"29 sec"},
    };
    for (const PartsCase& c : cases) {
        // New vectors for each duration, so parts of the previous one cannot be mixed in.
        Vector<String> values;
        Vector<String> units;
        Units::durationParts(values, units, c.seconds);
        // Must be an ASSERT: the loop below indexes units by the size of values, and with unequal
        // sizes it could read past the end.
        ASSERT_EQ(values.size(), units.size()) << c.seconds;
        std::u16string joined;
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            if (i) joined += u", ";
            joined += text(values[i]) + u" " + text(units[i]);
        }
        EXPECT_EQ(joined, c.joined) << c.seconds;
    }
}

TEST_F(UnitsTest, DatesCompassDataAndMoney) {
    using namespace Units;
    const DateTime when = DateTime::fromFields(2024, 1, 31, 17, 45, 2, 0, false);
    // compassPointName takes its format from the global, so each case sets it first: 0 for
    // degrees, 1 for the short name. Any other value, such as 2, is expected to clear the output.
    const auto compassName = [](std::int32_t format, float bearing) {
        Units::azimuthFormat = format;
        return one([bearing](String& o) { compassPointName(o, bearing); });
    };
    // Amounts of zero or less and the code "xxx" must give an empty text. The case with "rub"
    // shows a lower-case code being recognised, and a code without a special form is placed after
    // the amount.
    const auto money = [](float amount, const char16_t* code) {
        return one([amount, code](String& o) { formatMoney(o, amount, String(code)); });
    };
    // Each compass sector starts 22.5 degrees before its centre, so 22.4 is still north and 22.5
    // is northeast. Sizes divide by 1024 and keep four significant digits: 123456789 / 1048576 is
    // 117.74, shown as 117.7. Sizes stop at TB and rates at GB, so the number grows past the last
    // unit: 2^50 bytes is 1024 TB, and 2^40 bytes a second is 1024 GB/s.
    check({
        {"brief date", [&] { return one([&](String& o) { formatDate(o, when, true); }); }, u"31 Jan - 17:45"},
        {"full date", [&] { return one([&](String& o) { formatDate(o, when, false); }); },
         u"31 January 2024 - 17:45:02"},

        {"bearing in degrees", [&] { return compassName(0, 90.0f); }, u"90.0\u00B0"},
        {"north", [&] { return compassName(1, 22.4f); }, u"N"},
        {"northeast from 22.5", [&] { return compassName(1, 22.5f); }, u"NE"},
        {"south", [&] { return compassName(1, 180.0f); }, u"S"},
        {"359 is north", [&] { return compassName(1, 359.0f); }, u"N"},
        {"unknown azimuth format", [&] { return compassName(2, 90.0f); }, u""},
        {"long name", [] { return one([](String& o) { compassPointText(o, 1); }); }, u"Northeast"},
        {"long name modulo 8", [] { return one([](String& o) { compassPointText(o, 9); }); }, u"Northeast"},
        {"long name of a negative sector", [] { return one([](String& o) { compassPointText(o, -1); }); },
         u"Northwest"},

        {"1023 bytes",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 1023, false, kMetric); }); },
         u"1023|B"},
        {"1024 bytes",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 1024, false, kMetric); }); },
         u"1|KB"},
        {"1536 bytes",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 1536, false, kMetric); }); },
         u"1.5|KB"},
        {"megabytes %.4g",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 123456789, false, kMetric); }); },
         u"117.7|MB"},
        {"compact below 10",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 1024, true, kMetric); }); },
         u"1.0|KB"},
        {"compact from 10",
         [] {
             // 10640 bytes are 10.39 KB; from 10 upwards the compact form shows no decimals, while
             // 1024 bytes give 1.0.
             return parts([](String& v, String& u) { byteSizeParts(v, u, 10 * 1024 + 400, true, kMetric); });
         },
         u"10|KB"},
        {"at most terabytes",
         [] { return parts([](String& v, String& u) { byteSizeParts(v, u, 1ull << 50, false, kMetric); }); },
         u"1024|TB"},
        {"not grouped: whole count",
         [] {
             // This count is exactly 3 GB, so the expected bytes come from the ungrouped
             // preferences and not from an uneven division.
             return parts(
                 [](String& v, String& u) { byteSizeParts(v, u, 3221225472ull, false, kMetricPlain); });
         },
         u"3221225472|B"},
        {"byte size joined", [] { return one([](String& o) { formatByteSize(o, 1536, false); }); },
         u"1.5 KB"},

        {"rate in bytes", [] { return one([](String& o) { formatRate(o, 1023); }); }, u"1023 B/s"},
        {"rate 1 KB", [] { return one([](String& o) { formatRate(o, 1024); }); }, u"1.0 KB/s"},
        {"rate 15 KB", [] { return one([](String& o) { formatRate(o, 15 * 1024); }); }, u"15 KB/s"},
        {"rate 1 MB", [] { return one([](String& o) { formatRate(o, 1u << 20); }); }, u"1.0 MB/s"},
        {"rate 3 GB", [] { return one([](String& o) { formatRate(o, 3ull << 30); }); }, u"3.0 GB/s"},
        {"rate past 1024 GB", [] { return one([](String& o) { formatRate(o, 1ull << 40); }); }, u"1024 GB/s"},

        {"no money", [&] { return money(0.0f, u"USD"); }, u""},
        {"negative money", [&] { return money(-1.0f, u"USD"); }, u""},
        {"no currency", [&] { return money(12.5f, u"xxx"); }, u""},
        {"roubles", [&] { return money(12.5f, u"rub"); }, u"12.50 Rub."},
        {"dollars", [&] { return money(12.5f, u"USD"); }, u"$12.50"},
        {"euros", [&] { return money(12.5f, u"EUR"); }, u"\u20AC12.50"},
        {"other code", [&] { return money(12.5f, u"GBP"); }, u"12.50 GBP"},
    });
}

// Uses only formatters that take no preferences argument, so the grouping in their output can come
// from nowhere but the seam.
TEST_F(UnitsTest, ApplicationPreferencesDecideGroupingWhereNoneArePassed) {
    TestPreferences plain(0, 1, false);
    // The return value is not needed, since the object replaced here is the appUnits_ that SetUp
    // installed.
    ApplicationSeam::setUnits(&plain);
    String out;
    Units::formatDecimal(out, 1234.567f);
    EXPECT_EQ(text(out), u"1235");
    Units::formatByteSize(out, 3221225472ull, false);
    EXPECT_EQ(text(out), u"3221225472 B");
    String value;
    String unit;
    Units::formatArea(value, unit, 99999.0f);
    EXPECT_EQ(text(value), u"99999");
    // The local preferences are destroyed at the end of this body, before TearDown runs, so the
    // seam must stop pointing at them here. The checks above are EXPECTs, so a mismatch does not
    // skip this line.
    ApplicationSeam::setUnits(&appUnits_);
}

// Eight sectors of 45 degrees are numbered from 0 at north. Adding 22.5 and dividing by 45 gives
// 7.99 for 337.4, hence 7, and exactly 8 for 337.5, which wraps to 0. Bearings outside the circle
// are brought back first: -90 counts as 270 and gives 6, 405 counts as 45 and gives 1.
TEST(UnitsCompassSector, NormalisesAndRoundsToTheNearestSector) {
    const struct {
        float bearing;
        std::uint32_t sector;
    } cases[] = {{0.0f, 0},   {22.4f, 0},  {22.5f, 1},  {180.0f, 4}, {337.4f, 7},
                 {337.5f, 0}, {359.0f, 0}, {-90.0f, 6}, {405.0f, 1}, {720.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(Units::compassSector(c.bearing), c.sector) << c.bearing;
}

// Writes to the shared settings object and the Units globals without a fixture to undo it, so the
// end of the body has to restore both.
TEST(UnitsSettings, RefreshReadsTheSettings) {
    BaseSettingsView& settings = BaseSettingsView::instance();
    // The settings' defaults are the values the globals have at load.
    Units::refreshSettings();
    // These values hold only if no earlier test has left the settings changed.
    EXPECT_EQ(Units::areaUnit, 0);
    EXPECT_EQ(Units::azimuthFormat, 0);
    EXPECT_EQ(Units::positionFormat, 2);

    // The first three values differ from those just checked, so a refresh that skipped one would
    // show. Elevation and distance have no check among the globals; they are read through
    // SettingsUnitPreferences further down.
    settings.OptionAreaUnit.set(3);
    settings.OptionAzimuthFormat.set(1);
    settings.OptionPositionFormat.set(1);
    settings.OptionElevationUnit.set(0);
    settings.OptionDistanceUnit.set(2);
    Units::refreshSettings();
    EXPECT_EQ(Units::areaUnit, 3);
    EXPECT_EQ(Units::azimuthFormat, 1);
    EXPECT_EQ(Units::positionFormat, 1);

    // The built-in application preferences group digits.
    EXPECT_TRUE(ApplicationSeam::units().groupDigits());
    // Created after the settings were changed and checked without calling refresh(), so
    // construction alone must load the current values.
    SettingsUnitPreferences preferences;
    EXPECT_EQ(preferences.elevationUnit, 0);
    EXPECT_EQ(preferences.distanceUnit, 2);
    EXPECT_TRUE(preferences.groupDigits());
    // Changes the setting behind an object that already exists; refresh() has to bring the new
    // value in.
    settings.OptionDistanceUnit.set(1);
    preferences.refresh();
    EXPECT_EQ(preferences.distanceUnit, 1);

    // Each setting goes back to its own default instead of a number repeated here.
    for (os::EnumSetting* s :
         {&settings.OptionAreaUnit, &settings.OptionAzimuthFormat, &settings.OptionPositionFormat,
          &settings.OptionElevationUnit, &settings.OptionDistanceUnit})
        s->set(s->defaultValue());
    // The globals are separate copies that refreshSettings fills, so they are put back by hand
    // along with the settings.
    Units::areaUnit = 0;
    Units::azimuthFormat = 0;
    Units::positionFormat = 2;
}

}  // namespace
}  // namespace os
