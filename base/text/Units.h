// Physical quantities as the texts the user sees: coordinates, distances,
// areas, speeds, climb rates, altitudes, temperatures, times, compass points,
// byte sizes, transfer rates, money and dates.
//
// Most operations write the number and the unit into two strings, which
// callers draw apart.  Unit names and fixed words are translated at every
// call, so a change of language shows on the next call.  The unit system
// comes from a UnitPreferences object passed by the caller (distance and
// elevation units, digit grouping) and from three process-wide integers
// refreshed from the settings (area unit, azimuth format, position format).
//
// "round" below means truncation toward zero of x + 0.5 in single precision
// (so -2.7 gives -2), "trunc" the same without the 0.5; values beyond the
// 32-bit range saturate.
#pragma once

#include <cstdint>

namespace os {

class String;
struct DateTime;
struct Point;
template <class T>
class Vector;

// The units a formatting call works in.  The application keeps one (grouping
// digits), the script engine another (not grouping).
class UnitPreferences {
public:
    UnitPreferences() = default;
    virtual ~UnitPreferences();

    // Reloads the two fields from the settings.
    virtual void refresh() = 0;
    virtual bool groupDigits() const = 0;

    // 0 feet, 1 metres.
    std::int32_t elevationUnit = 1;
    // 0 metric (m, km, km/h), 1 nautical (ft, nm, kt), 2 imperial (ft, mi,
    // mph).  Speeds and climb rates follow it too.
    std::int32_t distanceUnit = 0;
};

// The application's preferences: the fields come from the settings
// OptionElevationUnit and OptionDistanceUnit, and digits are grouped.
class SettingsUnitPreferences : public UnitPreferences {
public:
    // Reads the settings once.
    SettingsUnitPreferences();
    void refresh() override;
    bool groupDigits() const override { return true; }
};

// Decides the whole number of feet shown for a short distance in feet (for
// example in steps of 5 or 10 feet).
class FeetRounder {
public:
    virtual ~FeetRounder() = default;
    virtual std::int32_t invoke(float feet) const = 0;
};

namespace Units {

// Written only by refreshSettings, on the application thread.
// 0 metric, 1 imperial, 2 acres, 3 hectares.
extern std::int32_t areaUnit;
// 0 degrees, 1 compass points.
extern std::int32_t azimuthFormat;
// 0 to 3, see formatCoordinate.
extern std::int32_t positionFormat;

// Reads OptionAreaUnit, OptionAzimuthFormat and OptionPositionFormat, in that
// order, into the globals.
void refreshSettings();

// --- Numbers -------------------------------------------------------------------

// "%d"; with grouping from 1000 on "12 345", from 1,000,000 on rounded to
// thousands: "12 346 000".  The separator is a plain blank.
void formatGrouped(String& out, std::int32_t n, const UnitPreferences& preferences);
// As many decimals as the size allows: "0.0500", "0.123", "12.35", "123.5",
// then whole numbers grouped by the application's preferences.
void formatDecimal(String& out, float v);
// One decimal less than formatDecimal; without grouping always "%.3f".
void formatDecimalShort(String& out, float v, const UnitPreferences& preferences);

// --- Coordinates (degrees) -------------------------------------------------------

// Format 0 "-33.50000"; 1 "S33.50000°"; 2 "S33°30.000'"; 3 "S33°30'00.0"";
// other formats give the empty string.  Zero takes the positive letter.
void formatCoordinate(String& out, float degrees, char16_t positiveLetter, char16_t negativeLetter,
                      std::int32_t format);
// Latitude (N, S), a blank, longitude (E, W).
void formatLatLon(String& out, float longitude, float latitude, std::int32_t format);
// In positionFormat.
void formatLatitude(String& out, float degrees);
void formatLongitude(String& out, float degrees);
void formatPoint(String& out, const Point& point, std::int32_t format);
void formatPointLatitude(String& out, const Point& point);
void formatPointLongitude(String& out, const Point& point);

// --- Quantities ------------------------------------------------------------------
// Unit codes these do not know leave both strings as they were.

// Metres or feet below 1000 (and always without grouping), else km, nm or mi
// with formatDecimal.  A negative distance counts as 0.  The rounder, when
// given, decides the number of feet.
void distanceParts(String& value, String& unit, float metres, const UnitPreferences& preferences,
                   const FeetRounder* feetRounder = nullptr);
// The same with formatDecimalShort for the large units ("1.2" km, not "1.23").
void distancePartsAlt(String& value, String& unit, float metres, const UnitPreferences& preferences,
                      const FeetRounder* feetRounder = nullptr);
// "value unit".
void formatDistance(String& out, float metres, const UnitPreferences& preferences,
                    const FeetRounder* feetRounder = nullptr);
// By areaUnit; grouping by the application's preferences.
void formatArea(String& value, String& unit, float squareMetres);
// Whole numbers; with valueOnly the unit string is left alone.
void formatSpeed(String& value, String& unit, float kmh, const UnitPreferences& preferences, bool valueOnly);
// One decimal.
void formatSpeedDecimal(String& value, String& unit, float kmh, const UnitPreferences& preferences);
// The dashboard's name for formatSpeedDecimal.
void speedParts(String& value, String& unit, float kmh, const UnitPreferences& preferences);
void formatClimbRate(String& value, String& unit, float metresPerSecond, const UnitPreferences& preferences);
// sourceUnit is the unit of altitude: 0 feet, 1 metres.  Whole numbers when
// integer is set, else one decimal.
void formatAltitude(String& value, String& unit, float altitude, std::int32_t sourceUnit,
                    const UnitPreferences& preferences, bool integer);
void formatAltitudeText(String& out, float altitude, std::int32_t sourceUnit,
                        const UnitPreferences& preferences, bool integer);
void formatAltitudeMetres(String& value, String& unit, float metres, const UnitPreferences& preferences);
// A depth in metres, shown as formatAltitudeMetres shows an altitude.
void formatDepth(String& value, String& unit, float metres, const UnitPreferences& preferences);
// Degrees Celsius, one decimal; the unit "°C" is not translated.
void formatTemperature(String& value, String& unit, float celsius);

// --- Time ------------------------------------------------------------------------

// "h:mm:ss"; hours are not wrapped at 24.
void formatClock(String& out, std::uint32_t seconds);
// Rounded to the minute: "1d 1h", "2d", "3h 5m", "1h", "5min", or "29sec".
void formatDuration(String& out, std::uint32_t seconds);
// The same pieces as numbers and units in step (entries that cannot be
// appended for lack of memory are left out).
void durationParts(Vector<String>& values, Vector<String>& units, std::uint32_t seconds);
// "Less than one minute", "29 minutes", "One hour", "3 days", ...
void formatDurationWords(String& out, std::uint32_t seconds, bool capitalised);
// "%d %b - %H:%M" when brief, else "%d %B %Y - %H:%M:%S".
void formatDate(String& out, const DateTime& value, bool brief);

// --- Directions ------------------------------------------------------------------

// By azimuthFormat: "123.4°" or the short compass name ("NE").
void compassPointName(String& out, float bearingDegrees);
// 0 (north) to 7 (northwest).
std::uint32_t compassSector(float bearingDegrees);
// The long name ("Northeast") of sector modulo 8.
void compassPointText(String& out, std::int32_t sector);

// --- Data and money ------------------------------------------------------------------

// Bytes below 1024 (and always without grouping), else KB to TB: "%.4g", or
// when compact "%2.1f" below 10 and "%.0f" from 10 on.
void byteSizeParts(String& value, String& unit, std::uint64_t bytes, bool compact,
                   const UnitPreferences& preferences);
// "value unit" with the application's preferences.
void formatByteSize(String& out, std::uint64_t bytes, bool compact);
// "512 B/s", "1.5 KB/s", "12 MB/s", "3.0 GB/s".
void formatRate(String& out, std::uint64_t bytesPerSecond);
// Empty for an amount <= 0 and for "XXX"; "12.50 Rub.", "$12.50", "€12.50",
// else "12.50 CODE".  Codes are compared without regard to case.
void formatMoney(String& out, float amount, const String& currencyCode);

}  // namespace Units

}  // namespace os
