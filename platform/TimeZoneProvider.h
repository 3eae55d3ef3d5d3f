// The device's clock and time-zone services on Linux.
//
// The device describes its zone with one record: the standard bias and the
// two yearly transitions as "the n-th weekday of a month" rules.  Here that
// record is built from the system's tzdata: from the POSIX rule of the zone
// (the TZ variable itself, or the footer of a TZif v2+ file), and when there
// is none, from the transitions of the current year found with localtime_r.
// The record is read again when TZ or /etc/localtime changes.  Tests install
// a provider with fixed zones in place of the system.
#pragma once

#include <cstdint>

namespace platform {

// A calendar time as the device's clock reports it.  In a transition rule
// with year 0, day is the occurrence (1..5, 5 = the last) of dayOfWeek in
// month.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;      // 1..12
    std::uint16_t dayOfWeek = 0;  // 0 = Sunday
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// The zone record; biases in minutes, UTC = local + bias.  standardDate is the
// end of daylight saving in local daylight time, daylightDate its start in
// local standard time; a zero month in either means no daylight saving.
struct TimeZoneInformation {
    std::int32_t bias = 0;
    char16_t standardName[32] = {};
    SystemTime standardDate;
    std::int32_t standardBias = 0;
    char16_t daylightName[32] = {};
    SystemTime daylightDate;
    std::int32_t daylightBias = 0;
};

// Results of getTimeZoneInformation.
constexpr std::uint32_t kTimeZoneIdUnknown = 0;  // the zone has no daylight saving
constexpr std::uint32_t kTimeZoneIdStandard = 1;
constexpr std::uint32_t kTimeZoneIdDaylight = 2;

// A source of the zone record.
class TimeZoneProvider {
public:
    virtual ~TimeZoneProvider() = default;
    // Fills info and returns one of the kTimeZoneId values.
    virtual std::uint32_t read(TimeZoneInformation& info) = 0;
    // Grows whenever the zone may have changed since an earlier call.
    virtual std::uint32_t changeCount() = 0;
};

// A provider that reports the record it was given; for tests.
class FixedTimeZoneProvider final : public TimeZoneProvider {
public:
    FixedTimeZoneProvider(const TimeZoneInformation& info, std::uint32_t id) : info_(info), id_(id) {}
    std::uint32_t read(TimeZoneInformation& info) override {
        info = info_;
        return id_;
    }
    std::uint32_t changeCount() override { return changes_; }
    // Replaces the record, as a change of the system's zone would.
    void set(const TimeZoneInformation& info, std::uint32_t id) {
        info_ = info;
        id_ = id;
        ++changes_;
    }

private:
    TimeZoneInformation info_;
    std::uint32_t id_;
    std::uint32_t changes_ = 0;
};

// The zone record of the installed provider, else of the system.
std::uint32_t getTimeZoneInformation(TimeZoneInformation* info);

// A count that grows whenever the zone may have changed: TZ or /etc/localtime
// changed, or a provider was installed or removed.  Serves as the device's
// change notification.
std::uint32_t timeZoneChangeCount();

// Installs a provider and returns the previous one; null puts the system back.
// The provider must outlive its installation.
TimeZoneProvider* setTimeZoneProvider(TimeZoneProvider* provider);

class ScopedTimeZoneProvider {
public:
    explicit ScopedTimeZoneProvider(TimeZoneProvider& provider) : previous_(setTimeZoneProvider(&provider)) {}
    ~ScopedTimeZoneProvider() { setTimeZoneProvider(previous_); }
    ScopedTimeZoneProvider(const ScopedTimeZoneProvider&) = delete;
    ScopedTimeZoneProvider& operator=(const ScopedTimeZoneProvider&) = delete;

private:
    TimeZoneProvider* previous_;
};

// --- The pieces of the system reader, open for tests ---------------------------

// Reads a POSIX zone rule ("CET-1CEST,M3.5.0,M10.5.0/3") into info.  False
// when the text is not such a rule or its transitions do not fit the record
// (Julian-day forms, times outside a day).  Without daylight saving the
// transitions stay zero.
bool timeZoneFromPosixRule(const char* rule, TimeZoneInformation* info);

// The POSIX rule at the end of a TZif v2+ file; empty when there is none.
// Never reads more than the file's footer.
bool readTzifFooter(const char* path, char* rule, std::uint32_t size);

// Builds the record from the system's current zone (as localtime_r sees it)
// and its transitions in the given year.  The occurrence of a transition day
// in its month is 5 (the last) when no later same weekday fits the month.
bool timeZoneFromLocaltime(int year, TimeZoneInformation* info);

// The record of the system's zone, built afresh: the rule of TZ or of the
// zone file it names (/etc/localtime when TZ is unset), else the transitions
// of the current year.  Returns a kTimeZoneId value for the current time.
std::uint32_t readSystemTimeZone(TimeZoneInformation* info);

// --- Clocks ----------------------------------------------------------------------

// The current time in UTC, and as the system's local wall-clock time.
void getSystemTime(SystemTime* time);
void getLocalTime(SystemTime* time);

// 100-nanosecond intervals since 1601-01-01 to calendar fields; false (and
// nothing written) beyond year 30827.
bool fileTimeToSystemTime(std::uint64_t intervals, SystemTime* time);

// Calendar fields of a day count from 1970-01-01 (days may be negative), in the
// proleptic Gregorian calendar.  Pure arithmetic: safe in a signal handler.
void civilFromDays(std::int64_t days, std::int64_t* year, int* month, int* day);

}  // namespace platform
