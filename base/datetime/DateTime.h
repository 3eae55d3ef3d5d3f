// os::DateTime: the program's one calendar value, and the calendar functions
// it is built on.  Every calendar computation is our own; the system is asked
// only for the clock and the zone.  Nothing here throws.
#pragma once

#include <cstdint>

#include "platform/TimeZoneProvider.h"

namespace os {

class String;
struct TimeRule;
struct TrText;

using SystemTime = platform::SystemTime;
using TimeZoneInformation = platform::TimeZoneInformation;

// The calendar record that the %-pattern formatter and the ISO 8601 parser
// work on.
struct TimeFields {
    std::int32_t second = 0;
    std::int32_t minute = 0;
    std::int32_t hour = 0;
    std::int32_t dayOfMonth = 0;  // 1..31
    std::int32_t month0 = 0;      // 0..11
    std::int32_t yearsSince1900 = 0;
    std::int32_t dayOfWeek = 0;   // 0 = Sunday
    std::int32_t dayOfYear0 = 0;  // 0..365
    std::int32_t daylight = 0;    // 0 or 1
};

// A plain value, copied whole.  The cleared value (all zero) means no date.
struct DateTime {
    std::int32_t second = 0;       // 0..59
    std::int32_t minute = 0;       // 0..59
    std::int32_t hour = 0;         // 0..23
    std::int32_t day = 0;          // 1..31
    std::int32_t month = 0;        // 1..12
    std::int32_t year = 0;         // the full year
    std::int32_t dayOfWeek = 0;    // 0 = Sunday
    std::int32_t dayOfYear = 0;    // 1 = 1 January
    std::int32_t millisecond = 0;  // 0..999
    bool daylight = false;         // a local value in daylight-saving time
    bool utc = false;              // clear: local wall-clock time

    // 1970-01-01 00:00:00.000 UTC: stored and compared as "no date set".
    static const DateTime epoch;
    // 2020-09-09 00:00:00.000 UTC, the reference of fixWeekRollover.
    static const DateTime gpsRolloverReference;

    // The cleared value.
    constexpr DateTime() = default;
    // The current time, UTC or local.
    explicit DateTime(bool utc);

    void clear() { *this = DateTime(); }

    // Computes dayOfWeek and dayOfYear; daylight is false for UTC, else the
    // daylight decision on the value's own fields.
    static DateTime fromFields(int year, int month, int day, int hour, int minute, int second,
                               int millisecond, bool utc);
    // The fields of a system time record, dayOfYear computed, daylight false.
    static DateTime fromSystemTime(const SystemTime& time, bool utc);
    // A UTC value; millisecond 0.
    static DateTime fromUnixTime(std::uint32_t seconds);
    // Days since 1899-12-30 00:00.
    static DateTime fromOleDate(double days);
    // Always UTC; the cleared value when the text does not parse.  A text
    // without a zone designator is taken as UTC.
    static DateTime fromIso8601(const String& text);
    // Fills the calendar fields, dayOfWeek and dayOfYear and the daylight
    // flag from fields; millisecond and utc are left as they are.
    void fromTimeFields(const TimeFields& fields);

    // Day, month and year set and dayOfWeek and dayOfYear agreeing with them.
    bool isValid() const;

    // -1, 0 or 1.  Values with different daylight flags are compared as OLE
    // dates; the utc flags are not looked at.
    static int compare(const DateTime& a, const DateTime& b);

    // The result has the kind (local or UTC) of this value.
    DateTime addSeconds(std::int32_t seconds) const;
    DateTime addMilliseconds(std::int64_t milliseconds) const;

    // From a UTC value to local time, and back.
    DateTime toLocal() const;
    DateTime toUtc() const;

    // Seconds since 1970-01-01 00:00:00 UTC (a local value is converted first).
    std::uint32_t toUnixTime() const;
    // The same count from the fields as they stand, without zone conversion.
    std::uint32_t toUnixSeconds() const;
    double toOleDate() const;
    TimeFields toTimeFields() const;
    SystemTime toSystemTime() const;

    // The %-pattern text (see formatTimeFields), at most 127 characters.
    String format(const char16_t* pattern) const;
    // "2024-05-07T10:20:30Z" for UTC, else with the offset of the current
    // zone snapshot ("+02:00").
    String formatIso8601() const;

    // A GPS time that lies before reference by about whole 1024-week periods
    // is moved forward by them.
    static DateTime fixWeekRollover(const DateTime& value, const DateTime& reference);

    // Whether a time restriction applies at value; conditions a rule needs
    // and that are not given make it fail.
    static bool matchesRule(const TimeRule& rule, const DateTime& value, bool conditionA, bool conditionB);
};

// --- Calendar functions (month 1..12) ------------------------------------------
// dayOfWeek and dayOfYear use the four-year leap rule alone: right for
// 1901..2099.

// 0 = Sunday .. 6; -1 when any argument is 0 or negative.
int dayOfWeek(int day, int month, int year);
// 1..366; -1 when any argument is 0 or negative.
int dayOfYear(int day, int month, int year);
// 28..31; 30 for a month outside 1..12.
int daysInMonth(int year, int month);

// UTC fields of a Unix time; daylight 0.
TimeFields timeFieldsFromUnix(std::uint32_t seconds);

// Reads ISO 8601 date and time text ("2024-05-07T10:20:30.125+03:00" and the
// basic form without separators).  All outputs are cleared first; false when
// a number does not convert or the zone designator is not "Z", "+" or "-".
bool parseIso8601(const String& text, TimeFields* fields, int* offsetMinutes, bool* isUtc);

// Time stamps as the position modules and the map screen compare them.
struct TimeStamp {
    // Milliseconds from b to a: the difference of their seconds since 1970,
    // taken from the fields as they stand, times 1000, plus that of their
    // millisecond fields.
    static std::int64_t diffMs(const DateTime& a, const DateTime& b);
};

// Writes the %-pattern text of fields into buffer (size characters, the
// terminator included).  Returns the number of characters written, or 0 when
// the text did not fit (the buffer then holds its first size - 1 characters).
int formatTimeFields(char16_t* buffer, int size, const char16_t* pattern, const TimeFields& fields);

// The English names, translated when printed.
extern const TrText weekdayShortNames[7];
extern const TrText weekdayNames[7];
extern const TrText monthShortNames[12];
extern const TrText monthNames[12];

}  // namespace os
