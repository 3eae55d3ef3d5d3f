/*
 * Turns fix data, the driven track and the clock state into the value and unit texts of gauge
 * fields. Five fields share one path: onFix() copies a single number and its validity bit, and
 * valueText() later formats it or leaves both texts empty. The area field instead accumulates a
 * sum edge by edge and mirrors its state into a setting after each fix with a position, so that
 * attach() can resume from it. The two clock fields keep no number of their own and ask the shared
 * clock object whenever they are drawn. addGpsDataFields() ties the keys to factories for all of
 * these.
 */
#include "screens/gauges/GpsDataFields.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "app/fixdispatch/GpsFix.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "gps/pipeline/GpsClockFixup.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {

namespace {

using app::GpsFix;

// The comparison in onFix() is strict, so a fix at exactly 2.0 km/h still counts as standing.
constexpr float kAreaMovingAboveKmh = 2.0f;
// Half the mean latitude in radians per degree: cos((latA + latB) x this)
// is the cosine of the edge's mean latitude.
constexpr double kHalfRadiansPerDegree = 0.0087266465028;
// Half the square of 10000000 / 90 metres per degree.
constexpr double kHalfSquareMetresPerSquareDegree = 6172839506.172839;
constexpr std::int32_t kDriftSecondsFromMs = 100000;

// Both texts are emptied together, so a unit left over from an earlier call cannot stand beside a
// missing value.
void clearGpsDataTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

}  // namespace

// --- Values from the fix ---------------------------------------------------------------------

void FixValueField::onFix(const GpsFix& fix) {
    // Bit and number are overwritten on each fix, so one fix without the bit is enough to blank
    // the text; no older reading is held over.
    valid_ = (fix.flags & validBit_) != 0 ? 1 : 0;
    value_ = fix.*member_;
}

// The bit and the member named here must belong to the same quantity: onFix() tests one and copies
// the other without relating them. The four constructors below follow the same pattern.
VerticalErrorField::VerticalErrorField()
    : FixValueField(GpsFix::FIX_VERTICAL_ERROR, &GpsFix::verticalError) {}

void VerticalErrorField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    if (!valid()) return clearGpsDataTexts(value, unit);
    os::Units::distanceParts(value, unit, this->value(), units);
}

GeoidHeightField::GeoidHeightField()
    : FixValueField(GpsFix::FIX_GEOID_SEPARATION, &GpsFix::geoidSeparation) {}

void GeoidHeightField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    if (!valid()) return clearGpsDataTexts(value, unit);
    os::Units::formatAltitudeMetres(value, unit, this->value(), units);
}

VerticalSpeedField::VerticalSpeedField()
    : FixValueField(GpsFix::FIX_VERTICAL_SPEED, &GpsFix::verticalSpeed) {}

void VerticalSpeedField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    if (!valid()) return clearGpsDataTexts(value, unit);
    os::Units::formatClimbRate(value, unit, this->value(), units);
}

DepthField::DepthField() : FixValueField(GpsFix::FIX_DEPTH, &GpsFix::depth) {}

void DepthField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    if (!valid()) return clearGpsDataTexts(value, unit);
    os::Units::formatDepth(value, unit, this->value(), units);
}

WaterTemperatureField::WaterTemperatureField()
    : FixValueField(GpsFix::FIX_WATER_TEMPERATURE, &GpsFix::waterTemperature) {}

// The unit preferences are ignored here: the formatter gets the temperature alone.
void WaterTemperatureField::valueText(os::String& value, os::String& unit, const os::UnitPreferences&) {
    if (!valid()) return clearGpsDataTexts(value, unit);
    os::Units::formatTemperature(value, unit, this->value());
}

// --- Area --------------------------------------------------------------------------------------

double AreaField::increment(double lonA, double latA, double lonB, double latB, double lon0) {
    // Twice the edge's mean distance from the start meridian, times its rise in latitude. An edge
    // along a parallel or on the start meridian therefore gives 0. At the equator, an edge 1/128
    // degree east of the start that climbs 1/128 degree gives 2/128 x 1/128 x 6172839506, about
    // 753520 square metres; driven southwards it gives the same amount negative.
    return (lonA + lonB - 2.0 * lon0) * (latB - latA) * std::cos((latA + latB) * kHalfRadiansPerDegree) *
           kHalfSquareMetresPerSquareDegree;
}

// Restores the state that store() wrote. The order is started, sum, previous longitude and
// latitude, start longitude and latitude, and must stay the same in both methods. The reset text
// parses too and yields a field that has not started.
void AreaField::attach() {
    const os::String text = setting_.get();
    std::uint32_t started = 0;
    double numbers[5] = {};
    const int read = text.scan(u"%u %lf %lf %lf %lf %lf", &started, &numbers[0], &numbers[1], &numbers[2],
                               &numbers[3], &numbers[4]);
    // A text no track could have left (infinite or not-a-number values, a
    // point off the globe) is as damaged as one that does not parse.
    bool sound = read == 6;
    // The sum is only required to be finite, as it may have either sign; the limits below apply to
    // the four coordinates.
    for (double n : numbers) sound = sound && std::isfinite(n);
    sound = sound && std::fabs(numbers[1]) <= 180.0 && std::fabs(numbers[2]) <= 90.0 &&
            std::fabs(numbers[3]) <= 180.0 && std::fabs(numbers[4]) <= 90.0;
    // The state is taken over whole or not at all. clear() leaves the setting as it is, so a
    // rejected text remains there until the next fix with a position or a reset.
    if (!sound) return clear();
    started_ = started != 0 ? 1 : 0;
    area_ = numbers[0];
    previousLongitude_ = numbers[1];
    previousLatitude_ = numbers[2];
    startLongitude_ = numbers[3];
    startLatitude_ = numbers[4];
}

// Changes memory only, which lets attach() use it without writing to the setting; reset() adds the
// write.
void AreaField::clear() {
    started_ = 0;
    area_ = startLongitude_ = startLatitude_ = previousLongitude_ = previousLatitude_ = 0;
}

void AreaField::reset() {
    clear();
    setting_.set(os::String(kResetText));
}

void AreaField::onFix(const GpsFix& fix) {
    if ((fix.flags & GpsFix::FIX_POSITION) == 0) return;
    const double longitude = fix.longitude;
    const double latitude = fix.latitude;
    // The first position starts the track whatever its speed. It becomes both the start and the
    // previous point, so the closing edge has no length and the area is 0.
    if (started_ == 0) {
        area_ = 0;
        startLongitude_ = previousLongitude_ = longitude;
        startLatitude_ = previousLatitude_ = latitude;
        started_ = 1;
    } else if ((fix.flags & GpsFix::FIX_SPEED) != 0 && fix.speed > kAreaMovingAboveKmh) {
        // The term uses the old previous point, so it has to be added before that point moves on.
        // When a fix is too slow or has no speed, the point stays put, and the next fast fix draws
        // one straight edge from there.
        area_ += increment(previousLongitude_, previousLatitude_, longitude, latitude, startLongitude_);
        previousLongitude_ = longitude;
        previousLatitude_ = latitude;
    }
    // Reached by slow fixes as well, which write the same state again.
    store();
}

// The sum is rounded to one decimal in the text only; area_ keeps its full precision until a
// restart reads the text back.
void AreaField::store() {
    setting_.set(os::String::format(u"%d %.1f %.7f %.7f %.7f %.7f", static_cast<std::int32_t>(started_),
                                    area_, previousLongitude_, previousLatitude_, startLongitude_,
                                    startLatitude_));
}

double AreaField::closedArea() const {
    if (started_ == 0) return 0;
    // The closing edge is computed afresh and never added to area_. Adding it would count a return
    // to the start that the track has not made.
    return area_ +
           increment(previousLongitude_, previousLatitude_, startLongitude_, startLatitude_, startLongitude_);
}

void AreaField::valueText(os::String& value, os::String& unit, const os::UnitPreferences&) {
    // The sign is dropped here, at display time, because the running sum needs it for edges to
    // cancel one another.
    os::Units::formatArea(value, unit, static_cast<float>(std::fabs(closedArea())));
}

// --- Clock -------------------------------------------------------------------------------------

void ClockDriftField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    const std::int32_t drift = fixup_.driftMs();
    // The test is signed, so negative drifts of any size stay in milliseconds. The division
    // truncates: 100999 ms gives 100 s.
    if (drift >= kDriftSecondsFromMs) {
        os::Units::formatGrouped(value, drift / 1000, units);
        unit = os::tr(u"s");
    } else {
        os::Units::formatGrouped(value, drift, units);
        unit = os::tr(u"ms");
    }
}

// Clears the counter in the shared clock object, not a copy in the field, so whatever else reads
// that object sees 0 too.
void ClockAdjustmentsField::reset() { fixup_.resetAdjustments(); }

void ClockAdjustmentsField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) {
    os::Units::formatGrouped(value, static_cast<std::int32_t>(fixup_.adjustmentCount()), units);
    unit = os::String();
}

// --- Registration ------------------------------------------------------------------------------

void addGpsDataFields(GaugeFactories& factories, settings::Settings& settings,
                      gps::GpsClockFixup& clockFixup) {
    factories.add(u"elevprec", u"Vertical EPE",
                  u"Estimated position error (vertical) - for 95% probability. The data is available only "
                  u"from Garmin receivers.",
                  [] { return std::make_unique<VerticalErrorField>(); });
    factories.add(u"geoid", u"Height of Geoid", u"Height of geoid (mean sea level) above WGS84 ellipsoid.",
                  [] { return std::make_unique<GeoidHeightField>(); });
    factories.add(u"vspeed", u"Vertical Speed",
                  u"Rate of altitude gain/loss over time. The data is available only for Garmin and SiRF "
                  u"protocols.",
                  [] { return std::make_unique<VerticalSpeedField>(); });
    // The factory captures the settings by reference and each field then binds to the Area setting
    // itself, so the settings must stay alive as long as either is in use. Two fields made from it
    // would write to the same text.
    factories.add(u"area", u"Area",
                  u"The area inside the track, and the line linking the current position to the initial one.",
                  [&settings] { return std::make_unique<AreaField>(settings.Area); });
    factories.add(u"depth", u"Depth",
                  u"Depth from sonar. The data is available only if an NMEA-compliant sonar is installed.",
                  [] { return std::make_unique<DepthField>(); });
    factories.add(u"temperature", u"Temperature",
                  u"Water temperature. The data is available only if an NMEA-compliant thermometer is "
                  u"installed.",
                  [] { return std::make_unique<WaterTemperatureField>(); });
    // Both clock factories refer to the same clock object. The drift field takes it as const,
    // while the adjustments field needs it mutable for its reset.
    factories.add(u"clockdrift", u"Clock Drift", u"Current difference between system clock and GPS time.",
                  [&clockFixup] { return std::make_unique<ClockDriftField>(clockFixup); });
    factories.add(u"clockfixups", u"Clock Adjustments",
                  u"Count of system clock adjustments made using GPS time.",
                  [&clockFixup] { return std::make_unique<ClockAdjustmentsField>(clockFixup); });
}

}  // namespace screens
