// The device's time zone for the rest of the program: the zone record kept
// until the process's or the system's zone changes, setting a new zone when
// the vehicle crossed into one, and setting the clock from GPS time.
//
// On Linux a new zone is the process's own: it becomes a POSIX TZ rule made
// from the record; the machine's zone stays what its user chose.  The clock
// is never set here (platform::DeviceClock refuses).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/datetime/DateTime.h"
#include "base/datetime/TimeZone.h"
#include "base/text/String.h"
#include "platform/DeviceClock.h"
#include "platform/TimeZoneProvider.h"

namespace device {

// A transition date as the zone database stores it (7 bytes, little-endian
// year).  For a transition rule the year is ignored and day is the week of
// the month (5 = the last).
struct PackedDate {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t dayOfWeek = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
};

constexpr std::uint32_t kPackedDateSize = 7;
PackedDate readPackedDate(const std::uint8_t* bytes);
// As the zone record holds it: year 0, seconds and milliseconds 0.
platform::SystemTime packedDateToSystemTime(const PackedDate& date);

// The current zone record and the system's answer with it (a
// platform::kTimeZoneId value).  Read again only after the zone changed.
std::uint32_t getTimeZoneInformation(platform::TimeZoneInformation* info);

// The program's view of the current zone.
os::TimeZoneInfo currentTimeZoneInfo();

// Holds one view of the zone as it was when the holder was made.
class TimeZoneInfoHolder {
public:
    TimeZoneInfoHolder() : info_(currentTimeZoneInfo()) {}
    const os::String& standardName() const { return info_.standardName; }
    const os::String& daylightName() const { return info_.daylightName; }
    const os::TimeZoneInfo& info() const { return info_; }
    // Whether daylight time applies at when under the current zone's rules.
    bool isDaylightTime(const os::DateTime& when) const;

private:
    os::TimeZoneInfo info_;
};

// The POSIX TZ rule of a zone record; a record whose transitions do not fit
// a rule gives a zone without daylight saving.
std::string posixRuleFor(const platform::TimeZoneInformation& zone);

// Makes this the process's zone.  The names come from the registry key
// "Time Zones\<keyName>" ("Std" and "Dlt"), else both from the arguments.
// False when the biases cannot describe a zone (nothing is changed then).
bool setTimeZone(const os::String& keyName, const os::String& daylightFallbackName, std::int16_t bias,
                 std::int16_t daylightBias, const PackedDate& standardDate, const PackedDate& daylightDate);

// Sets the clock to when (a local value is converted to UTC first); the
// product's clock refuses, so the result is false.
bool setSystemClock(const os::DateTime& when, platform::DeviceClock& clock = platform::DeviceClock::system());

// A local calendar value from broken-down C time.
os::DateTime dateTimeFromTm(const std::tm& time);

}  // namespace device
