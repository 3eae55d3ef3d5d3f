/*
 * Turns physical quantities into display text by scaling the input to the chosen unit, picking a
 * number of decimals from its size and writing the result through String::formatInto. Distances,
 * speeds, climb rates and altitudes take their unit from the UnitPreferences argument, while
 * areas, bearings and the latitude and longitude helpers read three globals that refreshSettings
 * loads. Related functions share a core so that their texts agree: distanceWith serves both
 * distance styles, setDecimal serves areas and large distances, and roundDuration serves both
 * short duration forms. Conversions from floating point to integer go through saturating helpers,
 * and unit names are looked up with tr at each call.
 */
#include "base/text/Units.h"

#include <cmath>

#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"

namespace os {

// Defined out of line, which gives the compiler one place to emit the virtual table of this
// abstract class.
UnitPreferences::~UnitPreferences() = default;

// During construction the virtual call resolves to this class's own refresh, so a further derived
// override would not run here.
SettingsUnitPreferences::SettingsUnitPreferences() { refresh(); }

// Loads the distance and elevation units only. The area unit, azimuth format and position format
// are separate globals that Units::refreshSettings reloads, so a settings change that touches both
// groups needs both calls.
void SettingsUnitPreferences::refresh() {
    BaseSettingsView& settings = BaseSettingsView::instance();
    elevationUnit = settings.OptionElevationUnit.get();
    distanceUnit = settings.OptionDistanceUnit.get();
}

namespace Units {

// These initial values apply until refreshSettings runs: square metres or square kilometres,
// bearings in degrees, and coordinates in degrees with decimal minutes.
std::int32_t areaUnit = 0;
std::int32_t azimuthFormat = 0;
std::int32_t positionFormat = 2;

}  // namespace Units

namespace {

// Conversion constants, single precision unless the name says otherwise.
constexpr float kFeetPerMetre = 3.2808399f;
constexpr float kMetresPerFoot = 0.3048f;
constexpr float kNauticalMilesPerMetre = 0.00053995679f;
constexpr float kMilesPerMetre = 0.00062138814f;
constexpr float kKnotsPerKmh = 0.5399568f;
constexpr float kMphPerKmh = 0.6213882f;
constexpr float kSquareMilesPerSquareMetre = 3.8612325e-07f;
constexpr float kSquareFeetPerSquareMetre = 10.76391f;
// A float area times one of these double factors is computed in double, and formatArea narrows the
// product back to float for setDecimal.
constexpr double kAcresPerSquareMetreD = 0.00024709661477637757;
constexpr double kHectaresPerSquareMetreD = 0.0001;
constexpr double kSquareKmPerSquareMetreD = 1e-06;
// Eight compass sectors of 45 degrees each; multiplying a bearing by this gives its position in
// sectors, so 90 degrees gives 2.
constexpr double kSectorsPerDegreeD = 1.0 / 45;

// Truncation toward zero, saturated at the 32-bit range (NaN gives 0), so
// that an absurd input gives an absurd text rather than undefined behaviour.
std::int32_t toIntTowardZero(float x) {
    // NaN is the one value that differs from itself. It has to be caught first, because it would
    // fail both range tests below and reach the cast, which is undefined for it.
    if (!(x == x)) return 0;
    // The bound is 2^31, which a float holds exactly; INT32_MAX itself has no float
    // representation. Floats below the bound are at most 2147483520 and so fit the cast.
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

std::int32_t toIntTowardZero(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483648.0) return INT32_MAX;
    // A double can hold fractions next to the limit, so the bound lies one lower than in the float
    // version: -2147483648.5 still truncates to INT32_MIN, which is a valid result.
    if (x <= -2147483649.0) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

// The saturation in toIntTowardZero matters to callers that scale before rounding: a huge v * 100
// becomes INT32_MAX and still compares correctly against their thresholds.
std::int32_t roundHalfUp(float x) { return toIntTowardZero(x + 0.5f); }

// A plural entry of the catalogue (the English rule without one).
String translatePlural(const char16_t* singular, const char16_t* plural, std::uint32_t count) {
    // The narrowing cast loses nothing for formatDurationWords, whose largest count, a 32-bit
    // number of seconds in minutes, is about 71.6 million.
    return Translator::instance().translatePlural(singular, plural, static_cast<std::int32_t>(count));
}

// From 1 upward the branch is chosen by the rounded value, not the raw one, so that rounding
// cannot add a digit. 99.996 times 100 rounds to 10000, fails the two-decimal test and prints as
// "100.0" instead of "100.00"; 999.96 likewise skips the one-decimal form and becomes the whole
// number 1000.
void setDecimal(String& out, float v, const UnitPreferences& grouping) {
    if (v < 1.0f) {
        // An exact zero is written as a bare "0", where the small-value patterns below would give
        // trailing zeros.
        if (v == 0.0f)
            out.assign(u"0");
        else if (static_cast<double>(v) >= 0.1)
            out.formatInto(u"%.3f", v);
        else
            out.formatInto(u"%.4f", v);
    } else if (roundHalfUp(v * 100.0f) < 10000) {
        out.formatInto(u"%.2f", v);
    } else if (roundHalfUp(v * 10.0f) < 10000) {
        out.formatInto(u"%.1f", v);
    } else {
        Units::formatGrouped(out, roundHalfUp(v), grouping);
    }
}

using LargeFormatter = void (*)(String& out, float v, const UnitPreferences& preferences);

// Adapts formatDecimal to the LargeFormatter signature. The caller's preferences are dropped here,
// because formatDecimal groups digits by the application's preferences.
void formatDecimalLarge(String& out, float v, const UnitPreferences&) { Units::formatDecimal(out, v); }

// Shared body of distanceParts and distancePartsAlt, which differ only in the function passed as
// large. The caller's preferences pick the unit and decide whether large units are used at all.
void distanceWith(String& value, String& unit, float metres, const UnitPreferences& preferences,
                  const FeetRounder* feetRounder, LargeFormatter large) {
    if (metres < 0.0f) metres = 0.0f;
    const bool group = preferences.groupDigits();
    switch (preferences.distanceUnit) {
    case 0:
        if (metres < 1000.0f || !group) {
            value.formatInto(u"%d", roundHalfUp(metres));
            unit = tr(u"m");
        } else {
            large(value, metres * 0.001f, preferences);
            unit = tr(u"km");
        }
        break;
    case 1:
    case 2: {
        // The switch to large units happens at 1000 feet, well below one mile, so large also
        // receives values under 1. 457.2 m is 1500 ft, which gives 0.2469 nm: "0.247" through
        // formatDecimal and "0.25" through formatDecimalShort.
        const float feet = metres * kFeetPerMetre;
        if (feet < 1000.0f || !group) {
            // The rounder applies only to this short form in feet; metres and the large units
            // ignore it.
            value.formatInto(u"%d", feetRounder ? feetRounder->invoke(feet) : roundHalfUp(feet));
            unit = tr(u"ft");
        } else if (preferences.distanceUnit == 1) {
            large(value, metres * kNauticalMilesPerMetre, preferences);
            unit = tr(u"nm");
        } else {
            large(value, metres * kMilesPerMetre, preferences);
            unit = tr(u"mi");
        }
        break;
    }
    default:
        break;
    }
}

// Speed factor and unit of a distance unit; false for unknown units.
bool speedUnit(std::int32_t distanceUnit, float& factor, const char16_t*& unit) {
    switch (distanceUnit) {
    case 0:
        factor = 1.0f;
        unit = u"km/h";
        return true;
    case 1:
        factor = kKnotsPerKmh;
        unit = u"kt";
        return true;
    case 2:
        factor = kMphPerKmh;
        unit = u"mph";
        return true;
    default:
        // Both outputs are left unset here, so a caller must test the result before it reads them.
        return false;
    }
}

// Indexed by sector, clockwise from north in steps of 45 degrees. The order and the length of
// eight must match kCompassLong and the modulo 8 arithmetic of the compass functions.
const TrText kCompassShort[8] = {
    {u"N", nullptr}, {u"NE", nullptr}, {u"E", nullptr}, {u"SE", nullptr},
    {u"S", nullptr}, {u"SW", nullptr}, {u"W", nullptr}, {u"NW", nullptr},
};

const TrText kCompassLong[8] = {
    {u"North", nullptr}, {u"Northeast", nullptr}, {u"East", nullptr}, {u"Southeast", nullptr},
    {u"South", nullptr}, {u"Southwest", nullptr}, {u"West", nullptr}, {u"Northwest", nullptr},
};

// Appends a value and its unit as one entry each; an entry that cannot be
// appended is left out of both vectors.
void appendPart(Vector<String>& values, Vector<String>& units, std::uint32_t number, const char16_t* unit,
                const char16_t* context) {
    // Both vectors must stay the same length, because a value and its unit are paired by index. If
    // the second append fails, the first is undone.
    if (!values.pushBack()) return;
    if (!units.pushBack()) {
        values.popBack();
        return;
    }
    values[values.size() - 1].formatInto(u"%d", number);
    // The context goes along with the lookup because short units are ambiguous: "m" stands for
    // minutes here, while distanceWith looks up "m" for metres without a context.
    units[units.size() - 1] = tr(unit, context);
}

}  // namespace

namespace Units {

void refreshSettings() {
    BaseSettingsView& settings = BaseSettingsView::instance();
    areaUnit = settings.OptionAreaUnit.get();
    azimuthFormat = settings.OptionAzimuthFormat.get();
    positionFormat = settings.OptionPositionFormat.get();
}

// --- Numbers -----------------------------------------------------------------------------------

void formatGrouped(String& out, std::int32_t n, const UnitPreferences& preferences) {
    // Negative numbers also take this branch, so they are written without grouping whatever their
    // size.
    if (n < 1000 || !preferences.groupDigits()) {
        out.formatInto(u"%d", n);
    } else if (n < 1000000) {
        // The remainder is padded to three digits, so 12005 gives "12 005" and not "12 5".
        out.formatInto(u"%d %03d", n / 1000, n % 1000);
    } else {
        // Rounds to the nearest thousand: 12345678 becomes 12346 thousands and prints as "12 346
        // 000". The sum is taken in 64 bits because n may be INT32_MAX, the saturated result of
        // roundHalfUp, and adding 500 to that would overflow.
        const std::int64_t m = (static_cast<std::int64_t>(n) + 500) / 1000;
        out.formatInto(u"%d %03d 000", static_cast<std::int32_t>(m / 1000),
                       static_cast<std::int32_t>(m % 1000));
    }
}

void formatDecimal(String& out, float v) { setDecimal(out, v, ApplicationSeam::units()); }

void formatDecimalShort(String& out, float v, const UnitPreferences& preferences) {
    // Without grouping the pattern is fixed and does not depend on the size of the value.
    if (!preferences.groupDigits()) {
        out.formatInto(u"%.3f", v);
    } else if (v < 1.0f) {
        if (v == 0.0f)
            out.assign(u"0");
        else if (static_cast<double>(v) >= 0.1)
            out.formatInto(u"%.2f", v);
        else
            out.formatInto(u"%.3f", v);
    } else if (roundHalfUp(v * 10.0f) < 100) {
        // As in setDecimal, the test is on the rounded value: 9.96 times 10 rounds to 100, so it
        // goes on to the whole-number branch and prints "10", not "10.0".
        out.formatInto(u"%.1f", v);
    } else {
        formatGrouped(out, roundHalfUp(v), preferences);
    }
}

// --- Coordinates -------------------------------------------------------------------------------

void formatCoordinate(String& out, float degrees, char16_t positiveLetter, char16_t negativeLetter,
                      std::int32_t format) {
    // This format keeps the sign and uses no hemisphere letter, so it has to return before the
    // sign is stripped below.
    if (format == 0) {
        out.formatInto(u"%.5f", degrees);
        return;
    }
    if (format < 1 || format > 3) {
        out.release();
        return;
    }
    char16_t letter = positiveLetter;
    float a = degrees;
    // From here on the letter carries the sign and a is not negative, so the truncations below
    // split off whole degrees and minutes correctly.
    if (a < 0.0f) {
        a = -a;
        letter = negativeLetter;
    }
    if (format == 1) {
        out.formatInto(u"%c%.5f\u00B0", letter, a);
        return;
    }
    const std::int32_t d = toIntTowardZero(a);
    const float minutes = (a - static_cast<float>(d)) * 60.0f;
    if (format == 2) {
        // The width of 6 counts the decimal point and three decimals, so minutes below 10 get a
        // leading zero, as in "05.250".
        out.formatInto(u"%c%d\u00B0%06.3f'", letter, d, minutes);
        return;
    }
    // The fraction of a minute becomes seconds: 33.5125 degrees leaves 30.75 minutes, which splits
    // into 30 minutes and 45.0 seconds.
    const std::int32_t wholeMinutes = toIntTowardZero(minutes);
    const float seconds = (minutes - static_cast<float>(wholeMinutes)) * 60.0f;
    out.formatInto(u"%c%d\u00B0%02d'%04.1f\"", letter, d, wholeMinutes, seconds);
}

// The parameters come longitude first, but the text puts latitude first. Both are floats, so the
// compiler would not notice swapped arguments.
void formatLatLon(String& out, float longitude, float latitude, std::int32_t format) {
    String lat;
    String lon;
    formatCoordinate(lat, latitude, u'N', u'S', format);
    formatCoordinate(lon, longitude, u'E', u'W', format);
    out.formatInto(u"%ls %ls", lat, lon);
}

void formatLatitude(String& out, float degrees) {
    formatCoordinate(out, degrees, u'N', u'S', positionFormat);
}

void formatLongitude(String& out, float degrees) {
    formatCoordinate(out, degrees, u'E', u'W', positionFormat);
}

void formatPoint(String& out, const Point& point, std::int32_t format) {
    // x is the longitude and y the latitude, which matches the parameter order of formatLatLon.
    formatLatLon(out, static_cast<float>(geo::unitsToDegrees(point.x)),
                 static_cast<float>(geo::unitsToDegrees(point.y)), format);
}

void formatPointLatitude(String& out, const Point& point) {
    formatLatitude(out, static_cast<float>(geo::unitsToDegrees(point.y)));
}

void formatPointLongitude(String& out, const Point& point) {
    formatLongitude(out, static_cast<float>(geo::unitsToDegrees(point.x)));
}

// --- Quantities --------------------------------------------------------------------------------

void distanceParts(String& value, String& unit, float metres, const UnitPreferences& preferences,
                   const FeetRounder* feetRounder) {
    distanceWith(value, unit, metres, preferences, feetRounder, formatDecimalLarge);
}

void distancePartsAlt(String& value, String& unit, float metres, const UnitPreferences& preferences,
                      const FeetRounder* feetRounder) {
    distanceWith(value, unit, metres, preferences, feetRounder, formatDecimalShort);
}

void formatDistance(String& out, float metres, const UnitPreferences& preferences,
                    const FeetRounder* feetRounder) {
    String value;
    String unit;
    distanceParts(value, unit, metres, preferences, feetRounder);
    out.formatInto(u"%ls %ls", value, unit);
}

void formatArea(String& value, String& unit, float a) {
    const UnitPreferences& grouping = ApplicationSeam::units();
    switch (areaUnit) {
    case 0:
        // The change to square kilometres comes at a tenth of one, so these values start with
        // three decimals: 250000 square metres gives "0.250".
        if (a < 100000.0f) {
            formatGrouped(value, roundHalfUp(a), grouping);
            unit = tr(u"sq m");
        } else {
            setDecimal(value, static_cast<float>(a * kSquareKmPerSquareMetreD), grouping);
            unit = tr(u"sq km");
        }
        break;
    case 1: {
        const float miles = a * kSquareMilesPerSquareMetre;
        if (static_cast<double>(miles) < 0.01) {
            // Square feet are truncated, not rounded: 100 square metres are 1076.39 square feet
            // and give "1 076". The branch ends near 279000 square feet, which is a hundredth of a
            // square mile.
            formatGrouped(value, toIntTowardZero(a * kSquareFeetPerSquareMetre), grouping);
            unit = tr(u"sq ft");
        } else {
            setDecimal(value, miles, grouping);
            unit = tr(u"sq mi");
        }
        break;
    }
    case 2:
        // Acres and hectares have no smaller companion unit, so small areas rely on the extra
        // decimals of setDecimal: 500 square metres give "0.0500" hectares.
        setDecimal(value, static_cast<float>(a * kAcresPerSquareMetreD), grouping);
        unit = tr(u"ac");
        break;
    case 3:
        setDecimal(value, static_cast<float>(a * kHectaresPerSquareMetreD), grouping);
        unit = tr(u"ha");
        break;
    default:
        break;
    }
}

void formatSpeed(String& value, String& unit, float kmh, const UnitPreferences& preferences, bool valueOnly) {
    float factor;
    const char16_t* name;
    // An unknown distance unit returns before factor and name, which are still uninitialised, can
    // be read.
    if (!speedUnit(preferences.distanceUnit, factor, name)) return;
    value.formatInto(u"%d", roundHalfUp(kmh * factor));
    if (!valueOnly) unit = tr(name);
}

void formatSpeedDecimal(String& value, String& unit, float kmh, const UnitPreferences& preferences) {
    float factor;
    const char16_t* name;
    if (!speedUnit(preferences.distanceUnit, factor, name)) return;
    value.formatInto(u"%.1f", kmh * factor);
    unit = tr(name);
}

void speedParts(String& value, String& unit, float kmh, const UnitPreferences& preferences) {
    formatSpeedDecimal(value, unit, kmh, preferences);
}

void formatClimbRate(String& value, String& unit, float metresPerSecond, const UnitPreferences& preferences) {
    switch (preferences.distanceUnit) {
    case 0:
        value.formatInto(u"%.1f", metresPerSecond);
        unit = tr(u"m/s");
        break;
    // Nautical and imperial preferences share feet per second, so 5 m/s gives "16.4" for both.
    case 1:
    case 2:
        value.formatInto(u"%.1f", metresPerSecond * kFeetPerMetre);
        unit = tr(u"ft/s");
        break;
    default:
        break;
    }
}

void formatAltitude(String& value, String& unit, float altitude, std::int32_t sourceUnit,
                    const UnitPreferences& preferences, bool integer) {
    // The value is converted only when the source and display units differ. elevationUnit and
    // sourceUnit use the same codes, 0 for feet and 1 for metres, so 1000 feet shown in metres
    // becomes 304.8.
    float v = altitude;
    if (preferences.elevationUnit == 0) {
        unit = tr(u"ft");
        if (sourceUnit == 1) v *= kFeetPerMetre;
    } else if (preferences.elevationUnit == 1) {
        unit = tr(u"m");
        if (sourceUnit == 0) v *= kMetresPerFoot;
    }
    if (integer)
        value.formatInto(u"%d", roundHalfUp(v));
    else
        value.formatInto(u"%.1f", v);
}

void formatAltitudeText(String& out, float altitude, std::int32_t sourceUnit,
                        const UnitPreferences& preferences, bool integer) {
    String value;
    String unit;
    formatAltitude(value, unit, altitude, sourceUnit, preferences, integer);
    out.formatInto(u"%ls %ls", value, unit);
}

void formatAltitudeMetres(String& value, String& unit, float metres, const UnitPreferences& preferences) {
    // The 1 marks the input as metres and the false asks for one decimal.
    formatAltitude(value, unit, metres, 1, preferences, false);
}

void formatDepth(String& value, String& unit, float metres, const UnitPreferences& preferences) {
    formatAltitude(value, unit, metres, 1, preferences, false);
}

void formatTemperature(String& value, String& unit, float celsius) {
    value.formatInto(u"%.1f", celsius);
    unit.assign(u"\u00B0C");
}

// --- Time --------------------------------------------------------------------------------------

void formatClock(String& out, std::uint32_t seconds) {
    // 3725 seconds gives "1:02:05"; the hours are neither padded nor limited.
    out.formatInto(u"%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

namespace {

// An input split into units after rounding. The seconds matter only when the other three fields
// are zero, which is the case for inputs below 30 seconds.
struct RoundedDuration {
    std::uint32_t days, hours, minutes, seconds;
};

// Rounded to the nearest minute; the seconds are those of the input.
RoundedDuration roundDuration(std::uint32_t seconds) {
    // 64 bits, so that the last half minute of the range does not wrap to 0.
    const std::uint64_t s = seconds % 60 >= 30 ? std::uint64_t(seconds) + 30 : seconds;
    // The units are all split from the rounded total, so a carry reaches the larger ones: 3570
    // seconds is 59 minutes 30, rounds up to 3600 and gives 1 hour and 0 minutes.
    return {static_cast<std::uint32_t>(s / 86400), static_cast<std::uint32_t>((s / 3600) % 24),
            static_cast<std::uint32_t>((s / 60) % 60), seconds % 60};
}

}  // namespace

void formatDuration(String& out, std::uint32_t seconds) {
    const RoundedDuration d = roundDuration(seconds);
    if (d.days > 0) {
        // At most two units are shown, and minutes beside days are dropped without rounding: 1
        // day, 1 hour and 59 minutes gives "1d 1h". The translated text serves as the format
        // string, so a translation has to keep placeholders that match the arguments.
        if (d.hours > 0)
            out.formatInto(tr(u"%dd %dh", u"Duration in days and hours").c_str(), d.days, d.hours);
        else
            out.formatInto(tr(u"%dd", u"Duration in days").c_str(), d.days);
    } else if (d.hours > 0) {
        if (d.minutes > 0)
            out.formatInto(tr(u"%dh %dm", u"Duration in hours and minutes (m)").c_str(), d.hours, d.minutes);
        else
            out.formatInto(tr(u"%dh", u"Duration in hours").c_str(), d.hours);
    } else if (d.minutes > 0) {
        out.formatInto(tr(u"%dmin", u"Duration in minutes (min)").c_str(), d.minutes);
    } else {
        out.formatInto(tr(u"%dsec", u"Duration in seconds (sec)").c_str(), d.seconds);
    }
}

// Makes the same choices as formatDuration, so the two must change together. Entries are added
// after whatever the vectors already hold; nothing is cleared here.
void durationParts(Vector<String>& values, Vector<String>& units, std::uint32_t seconds) {
    const RoundedDuration d = roundDuration(seconds);
    if (d.days > 0) {
        appendPart(values, units, d.days, u"d", u"Abbreviation for duration in days");
        if (d.hours > 0) appendPart(values, units, d.hours, u"h", u"Abbreviation for duration in hours");
    } else if (d.hours > 0) {
        appendPart(values, units, d.hours, u"h", u"Abbreviation for duration in hours");
        if (d.minutes > 0)
            appendPart(values, units, d.minutes, u"m", u"Abbreviation for duration in minutes");
    } else if (d.minutes > 0) {
        appendPart(values, units, d.minutes, u"min", u"Abbreviation for duration in minutes");
    } else {
        appendPart(values, units, d.seconds, u"sec", u"Abbreviation for duration in seconds");
    }
}

void formatDurationWords(String& out, std::uint32_t seconds, bool capitalised) {
    const std::uint32_t m = seconds / 60;
    const std::uint32_t hours = m / 60;
    // The sum is taken in 64 bits because adding 30 to an input near the 32-bit maximum would
    // wrap.
    const std::uint32_t roundedMinutes = static_cast<std::uint32_t>((std::uint64_t(seconds) + 30) / 60);
    const std::uint32_t roundedHours = (m + 30) / 60;
    // Days and weeks round to the nearest: 12 hours already count as one day, and 252 hours (10.5
    // days) as two weeks. Months are blocks of 30 whole days and are truncated, so 59 days are one
    // month.
    const std::uint32_t days = (hours + 12) / 24;
    const std::uint32_t weeks = ((hours + 84) / 24) / 7;
    const std::uint32_t months = (hours / 24) / 30;

    // Anything below 60 seconds ends here, which ensures that the count in the branches below is
    // at least 1.
    if (m == 0) {
        out = tr(capitalised ? u"Less than one minute" : u"less than one minute");
        return;
    }
    const char16_t* singular;
    const char16_t* plural;
    std::uint32_t count;
    // The tests run from the smallest unit up, and the first that fits wins. 29 minutes 59 seconds
    // still has roundedHours 0 and gives "30 minutes"; from 30 minutes on it is "One hour", and
    // from 12 hours on "One day".
    if (roundedHours == 0) {
        singular = capitalised ? u"One minute" : u"one minute";
        plural = u"%d minutes";
        count = roundedMinutes;
    } else if (days == 0) {
        singular = capitalised ? u"One hour" : u"one hour";
        plural = u"%d hours";
        count = roundedHours;
    } else if (days < 7) {
        singular = capitalised ? u"One day" : u"one day";
        plural = u"%d days";
        count = days;
    } else if (months == 0) {
        singular = capitalised ? u"One week" : u"one week";
        plural = u"%d weeks";
        count = weeks;
    } else {
        singular = capitalised ? u"One month" : u"one month";
        plural = u"%d months";
        count = months;
    }
    const String pattern = translatePlural(singular, plural, count);
    // The count is passed even when the pattern is a singular such as "One hour", which has no
    // placeholder for it. Plural patterns begin with the number, so capitalised affects only the
    // singular ones.
    out.formatInto(pattern.c_str(), count);
}

void formatDate(String& out, const DateTime& value, bool brief) {
    out = value.format(brief ? u"%d %b - %H:%M" : u"%d %B %Y - %H:%M:%S");
}

// --- Directions --------------------------------------------------------------------------------

void compassPointName(String& out, float bearingDegrees) {
    switch (azimuthFormat) {
    case 0:
        out.formatInto(u"%.1f\u00B0", bearingDegrees);
        break;
    case 1: {
        const float sector =
            static_cast<float>((static_cast<double>(bearingDegrees) + 22.5) * kSectorsPerDegreeD);
        // Adding half a sector centres each name on its direction, so 22.5 up to 67.5 degrees is
        // "NE". The mask folds sector 8 back to north: 350 degrees gives 372.5 / 45 = 8.28, then
        // 8, then 0.
        out = tr(kCompassShort[toIntTowardZero(sector) & 7]);
        break;
    }
    default:
        out.release();
        break;
    }
}

std::uint32_t compassSector(float bearingDegrees) {
    const float b = normalizeDegrees(bearingDegrees);
    // Rounds to the nearest sector. Bearings from 337.5 degrees up give 8, which the mask below
    // turns into 0 for north.
    const double sector = std::floor(static_cast<double>(b) * kSectorsPerDegreeD + 0.5);
    return static_cast<std::uint32_t>(toIntTowardZero(sector)) & 7u;
}

void compassPointText(String& out, std::int32_t sector) {
    // The remainder of a negative number is negative in C++, so 8 is added before the second
    // modulo: -1 becomes 7, northwest, and 8 becomes 0.
    const std::int32_t index = ((sector % 8) + 8) % 8;
    out = tr(kCompassLong[index]);
}

// --- Data and money ----------------------------------------------------------------------------

void byteSizeParts(String& value, String& unit, std::uint64_t bytes, bool compact,
                   const UnitPreferences& preferences) {
    if (bytes < 1024 || !preferences.groupDigits()) {
        // The full 64-bit count: sizes of 2 GB and more must not wrap.
        value.formatInto(u"%llu", bytes);
        unit = tr(u"B");
        return;
    }
    static const char16_t* const kUnits[4] = {u"KB", u"MB", u"GB", u"TB"};
    double v = static_cast<double>(bytes);
    int step = 0;
    // The body runs at least once, which is right because bytes is 1024 or more here. The limit on
    // step keeps the index into kUnits at 3 or less, so larger sizes stay in TB. 1234567 bytes
    // take two steps to 1.177 MB, or "1.2" when compact.
    do {
        v *= 1.0 / 1024;
        ++step;
    } while (v >= 1024.0 && step < 4);
    if (!compact)
        value.formatInto(u"%.4g", v);
    else if (v < 10.0)
        value.formatInto(u"%2.1f", v);
    else
        value.formatInto(u"%.0f", v);
    unit = tr(kUnits[step - 1]);
}

void formatByteSize(String& out, std::uint64_t bytes, bool compact) {
    String value;
    String unit;
    byteSizeParts(value, unit, bytes, compact, ApplicationSeam::units());
    out.formatInto(u"%ls %ls", value, unit);
}

void formatRate(String& out, std::uint64_t bytesPerSecond) {
    if (bytesPerSecond < 1024) {
        // The cast is lossless because the value is below 1024, and it makes the argument fit the
        // 32-bit %d.
        out.formatInto(u"%d %ls", static_cast<std::uint32_t>(bytesPerSecond), tr(u"B/s"));
        return;
    }
    double v = static_cast<double>(bytesPerSecond) / 1024;
    const char16_t* name = u"KB/s";
    // Unlike byteSizeParts this does not look at the grouping preference, and it stops at GB/s, so
    // higher rates just show a larger number.
    if (v >= 1024.0) {
        v /= 1024;
        name = u"MB/s";
        if (v >= 1024.0) {
            v /= 1024;
            name = u"GB/s";
        }
    }
    out.formatInto(v < 10.0 ? u"%.1f %ls" : u"%.0f %ls", v, tr(name));
}

void formatMoney(String& out, float amount, const String& currencyCode) {
    // XXX is the ISO 4217 code for a transaction without a currency, so there is no price to show.
    if (amount <= 0.0f || currencyCode.compareRangeNoCase(String(u"XXX")) == 0) {
        out.release();
        return;
    }
    // The dollar and euro signs stand before the amount without a blank, and only the rouble
    // abbreviation is translated. Other codes are printed as the caller spelled them, so "chf"
    // gives "12.50 chf".
    if (currencyCode.compareRangeNoCase(String(u"RUB")) == 0)
        out.formatInto(u"%.2f %ls", amount, tr(u"Rub."));
    else if (currencyCode.compareRangeNoCase(String(u"USD")) == 0)
        out.formatInto(u"$%.2f", amount);
    else if (currencyCode.compareRangeNoCase(String(u"EUR")) == 0)
        out.formatInto(u"\u20AC%.2f", amount);
    else
        out.formatInto(u"%.2f %ls", amount, currencyCode);
}

}  // namespace Units

}  // namespace os
