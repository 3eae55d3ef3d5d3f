/*
 * Turns the last GPS fix and the current time into short texts for the gauges. Data arrives
 * through onFix, which keeps the few values a field needs and a validity flag, and leaves through
 * valueText, which computes and formats them afresh on each draw. A change of clock, time zone or
 * coordinate format therefore shows on the next draw without a new fix. The time zone field keeps
 * no fix data at all, and addSunTimeFields ties each kind of field to its key.
 */
#include "screens/gauges/SunTimeFields.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/TimeZone.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/gauges/SunCalculation.h"

namespace screens {

namespace {

// Locale pattern kinds.
constexpr int kTimeOfDayKind = 8;
constexpr int kDateKind = 2;

// Calling an empty std::function throws, so the clock is tested before it is called.
os::DateTime utcNow(const UtcClock& clock) { return clock ? clock() : os::DateTime(true); }

// Runs first in every valueText here, so an early return leaves both texts empty instead of what
// the caller's strings held before. The unit is never filled in afterwards.
void clearTexts(os::String& value, os::String& unit) {
    value = os::String();
    unit = os::String();
}

}  // namespace

// --- SunEventField ---------------------------------------------------------------------------

SunEventField::SunEventField(bool sunrise, UtcClock clock) : clock_(std::move(clock)), sunrise_(sunrise) {}

void SunEventField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    // The old coordinates stay in place but are not read again until a fix with a position
    // replaces them.
    if (!valid_) return;
    longitude_ = fix.longitude;
    latitude_ = fix.latitude;
}

void SunEventField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearTexts(value, unit);
    if (!valid_) return;
    const os::DateTime now = utcNow(clock_);
    const float hours = sunEventUtcHours(now, longitude_, latitude_, sunrise_);
    // Real events lie between 0 and 24 hours, far above the -100 of kNoSunEvent, so the comparison
    // cannot mistake one for a missing event.
    if (hours <= kNoSunEvent) {
        value = sunrise_ ? os::tr(u"no rise") : os::tr(u"no set");
        return;
    }
    // The event goes on today's UTC date even where the local day is
    // another one.
    os::DateTime event = now;
    event.hour = 0;
    event.minute = 0;
    event.second = 0;
    // Counts from midnight UTC: 2.75 hours become 9900 seconds, so 02:45:00 UTC, and floor drops a
    // partial second. Converting to local time comes last, so the offset is the one in force at
    // the event, not at the moment of drawing.
    event = event.addSeconds(static_cast<std::int32_t>(std::floor(static_cast<double>(hours) * 3600.0)))
                .toLocal();
    value = os::Locale::instance().formatDate(event, kTimeOfDayKind);
}

// --- TimeZoneField ---------------------------------------------------------------------------

TimeZoneField::TimeZoneField(UtcClock clock) : clock_(std::move(clock)) {}

void TimeZoneField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearTexts(value, unit);
    os::TimeZoneRef zone = os::currentTimeZone();
    // Without a zone or its information the text stays empty.
    if (zone && zone->info() != nullptr) {
        const bool daylight = utcNow(clock_).toLocal().daylight;
        value = daylight ? zone->info()->daylightName : zone->info()->standardName;
    }
    // Given up only after the last read through zone, and on the path without information too; the
    // shared zone's use count must end as it began.
    zone.release();
}

// --- GpsClockField ---------------------------------------------------------------------------

void GpsClockField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_TIME) != 0 && (fix.flags & app::GpsFix::FIX_TIME_FROM_CLOCK) == 0;
    // Stored even when the time is not valid, which is harmless because valueText checks valid_
    // before it reads time_.
    time_ = fix.time;
}

void GpsClockField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearTexts(value, unit);
    if (!valid_) return;
    // The conversion precedes the formatting because it can change the date as well: 23:30 UTC on
    // 21 June is already 22 June at two hours east.
    const os::DateTime shown = (mode_ & kLocal) != 0 ? time_.toLocal() : time_;
    value = os::Locale::instance().formatDate(shown, (mode_ & kTimeOfDay) != 0 ? kTimeOfDayKind : kDateKind);
}

// --- LatitudeField and LongitudeField --------------------------------------------------------

void LatitudeField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    if (valid_) value_ = fix.latitude;
}

void LatitudeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearTexts(value, unit);
    if (valid_) os::Units::formatLatitude(value, value_);
}

void LongitudeField::onFix(const app::GpsFix& fix) {
    valid_ = (fix.flags & app::GpsFix::FIX_POSITION) != 0;
    if (valid_) value_ = fix.longitude;
}

void LongitudeField::valueText(os::String& value, os::String& unit, const os::UnitPreferences& /*units*/) {
    clearTexts(value, unit);
    if (valid_) os::Units::formatLongitude(value, value_);
}

// --- Registration ----------------------------------------------------------------------------

void addSunTimeFields(GaugeFactories& factories, UtcClock clock) {
    // Each factory holds its own copy of clock, so the caller's may go away after registration,
    // and each call makes a new, independent field.
    factories.add(u"sunrise", u"Sunrise", u"The local time of sunrise for the current position.",
                  [clock] { return std::make_unique<SunEventField>(true, clock); });
    factories.add(u"sunset", u"Sunset", u"The local time of sunset for the current position.",
                  [clock] { return std::make_unique<SunEventField>(false, clock); });
    factories.add(u"timezone", u"Time zone", u"Time zone for the current location.",
                  [clock] { return std::make_unique<TimeZoneField>(clock); });
    factories.add(u"time", u"Time of Day", u"Local time of the day reported by GPS receiver.", [] {
        return std::make_unique<GpsClockField>(GpsClockField::kTimeOfDay | GpsClockField::kLocal);
    });
    factories.add(u"date", u"Date", u"Local date reported by GPS receiver.",
                  [] { return std::make_unique<GpsClockField>(GpsClockField::kLocal); });
    factories.add(u"time_utc", u"Time GMT", u"GMT time reported by GPS receiver.",
                  [] { return std::make_unique<GpsClockField>(GpsClockField::kTimeOfDay); });
    // Mode 0 has neither bit set: the date, in UTC as received.
    factories.add(u"date_utc", u"Date GMT", u"GMT date reported by GPS receiver.",
                  [] { return std::make_unique<GpsClockField>(0); });
    factories.add(u"y", u"Latitude",
                  u"Latitude of the current position, expressed in WGS84 or whatever other datum the GPS "
                  u"receiver outputs.",
                  [] { return std::make_unique<LatitudeField>(); });
    factories.add(u"x", u"Longitude",
                  u"Longitude of the current position, expressed in WGS84 or whatever other datum the GPS "
                  u"receiver outputs.",
                  [] { return std::make_unique<LongitudeField>(); });
}

}  // namespace screens
