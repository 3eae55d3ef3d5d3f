// The device's time zone: the cached zone record, the daylight-saving
// decision on it, and the process-wide snapshot of the current zone that ISO
// 8601 output reads its offset from.
#pragma once

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/datetime/SharedRef.h"
#include "base/text/String.h"

namespace os {

// Biases in minutes; UTC = local + bias.
struct TimeZoneInfo {
    std::int32_t bias = 0;
    std::int32_t daylightBias = 0;
    bool daylightInForce = false;
    String standardName;
    String daylightName;
};

// A snapshot of the system's zone, taken when it is built.
class TimeZone {
public:
    TimeZone();
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    // Null only when the info could not be allocated.
    const TimeZoneInfo* info() const { return info_; }

private:
    TimeZoneInfo* info_;
};

// Copies the cached zone record into info and returns the result of the last
// read of the system (platform::kTimeZoneId...: 0 = no daylight saving).  The
// record is read again after the system reports a change of zone.
std::uint32_t getTimeZoneInfo(TimeZoneInformation* info);

// Whether seconds (counted like toUnixSeconds, in local standard time) lie in
// the daylight-saving period of zone.  Only years 1969..2038 are decided.
bool isDaylightSavingAt(const TimeZoneInformation& zone, std::uint32_t seconds);
// The same for the device's zone; false for a zone without daylight saving.
bool isDaylightSaving(std::uint32_t seconds);
// The start (or end) of daylight saving in year, in local standard seconds
// since 1970; 0 for years outside 1969..2038.
std::uint32_t dstTransitionTime(const TimeZoneInformation& zone, int year, bool start);
// A seven-byte transition record of the zone database (bytes 2..6: month,
// day of week, week of the month, hour, minute) as a day-in-month rule.
SystemTime transitionToSystemTime(const std::uint8_t* record);

// A counted reference to a snapshot; the last one released destroys it.
using TimeZoneRef = SharedRef<TimeZone>;

// A counted reference to the current snapshot, made on first use.
TimeZoneRef currentTimeZone();
// Takes a new snapshot of the system's zone for currentTimeZone; references
// to the previous one keep it alive.
void refreshCurrentTimeZone();

}  // namespace os
