// Where and when the vehicle is: the local times of sunrise and sunset at
// the last position, the current time zone's name, the receiver's time of
// day and date (local and UTC), and the latitude and longitude.  None of
// them is resettable or stores anything; after the position is lost each
// keeps showing what it last had.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/datetime/DateTime.h"
#include "screens/gauges/GaugeField.h"

namespace screens {

class GaugeFactories;

// The current UTC time.  Empty: the system clock.
using UtcClock = std::function<os::DateTime()>;

// "sunrise" and "sunset": today's event by the UTC calendar at the last
// position, in local time, recomputed on every draw.
class SunEventField final : public GaugeField {
public:
    explicit SunEventField(bool sunrise, UtcClock clock = {});

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    UtcClock clock_;
    bool sunrise_;
    bool valid_ = false;
    float longitude_ = 0;
    float latitude_ = 0;
};

// "timezone": the current zone's daylight name while daylight saving applies
// now, else its standard name.
class TimeZoneField final : public GaugeField {
public:
    explicit TimeZoneField(UtcClock clock = {});

    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    UtcClock clock_;
};

// "time", "date", "time_utc" and "date_utc": the receiver's own time of the
// last fix.  A time the device's clock filled in is not the receiver's and
// is not shown.
class GpsClockField final : public GaugeField {
public:
    // Bits of the mode.
    static constexpr std::int32_t kTimeOfDay = 1;  // else the date
    static constexpr std::int32_t kLocal = 2;      // else UTC as received

    explicit GpsClockField(std::int32_t mode) : mode_(mode) {}

    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    std::int32_t mode_;
    bool valid_ = false;
    os::DateTime time_;
};

// "y": the latitude in the configured coordinate format.
class LatitudeField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float value_ = 0;
};

// "x": the longitude in the configured coordinate format.
class LongitudeField final : public GaugeField {
public:
    void onFix(const app::GpsFix& fix) override;
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) override;

private:
    bool valid_ = false;
    float value_ = 0;
};

// The factories of the nine keys above; the sun and time zone fields read
// clock (empty: the system clock).
void addSunTimeFields(GaugeFactories& factories, UtcClock clock = {});

}  // namespace screens
