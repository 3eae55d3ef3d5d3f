// Sunrise and sunset at a place: the almanac method with the official zenith
// of 90 degrees 50 minutes (refraction and the sun's upper limb), as the sun
// fields and the automatic day and night switch use it.
#pragma once

#include "ui/daynight/SunTimes.h"

namespace os {
struct DateTime;
}

namespace screens {

// What sunEventUtcHours answers when the event does not happen that day.
// Callers test for a result at or below it.
constexpr float kNoSunEvent = -100.0f;

// The UTC hour of sunrise (sunrise true) or sunset on the day of the year of
// when at the place (degrees, east and north positive), or kNoSunEvent when
// the sun stays up or down all day.  Only when's day of the year is read.
// Coordinates that are no place on the earth (non-finite, beyond 180 degrees
// of longitude or 90 of latitude) have no event either.
float sunEventUtcHours(const os::DateTime& when, float longitude, float latitude, bool sunrise);

// The day and night switch's sun times, by sunEventUtcHours.
class AlmanacSunTimes final : public ui::SunTimes {
public:
    float sunTime(const os::DateTime& date, float longitude, float latitude, bool rising) override;
};

// Installs the process's AlmanacSunTimes as ui::SunTimes' calculation.
void installSunTimes();

}  // namespace screens
