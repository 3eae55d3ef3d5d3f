/*
 * Checks the calendar code against results obtained by other means: timegm, gmtime_r, std::chrono,
 * or literals worked out by hand. Small helpers build the expected second counts and the zone
 * rules, and much of the work is done by tables of cases run through one loop. Tests that depend
 * on the zone use the ZoneTest fixture, which swaps the zone provider and then refreshes the
 * current snapshot; these are two separate pieces of shared state, so both steps are needed before
 * every reader sees a new zone. The plain tests use UTC values, pass a zone in, or check results
 * that the machine's own zone cannot change.
 */
#include "base/datetime/DateTime.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime/TimeZone.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace os {
namespace {

using testing::toUtf8;

// Uses the C library as a reference that shares no code with the calendar functions under test.
// The fields are counted as they stand, with no zone applied, so the same helper also supplies the
// "local standard seconds" that the daylight-saving functions take. The result is cut to 32 bits,
// which is enough up to 2106-02-07 06:28:15.
std::uint32_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::uint32_t>(timegm(&t));
}

// Leaves out the millisecond and both flags, so a test that cares about those must check them
// separately.
std::string text(const DateTime& v) { return toUtf8(v.format(u"%Y-%m-%d %H:%M:%S")); }

// Builds a day-in-month rule: the year is not set, and day then holds the week of the month, 1 to
// 4, or 5 for the last one. For example rule(3, 0, 5, 2) is the last Sunday of March at 02:00.
SystemTime rule(int month, int dayOfWeek, int week, int hour, int minute = 0) {
    SystemTime t;
    t.month = static_cast<std::uint16_t>(month);
    t.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.day = static_cast<std::uint16_t>(week);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    return t;
}

// Both biases are minutes to add to local time to get UTC, so zones east of Greenwich are
// negative: -60 is UTC+1. The start rule is read on the standard clock and the end rule on the
// daylight clock, which is why Berlin ends at 03:00 here but at 02:00 in standard time.
TimeZoneInformation zone(int bias, int daylightBias, SystemTime start, SystemTime end) {
    TimeZoneInformation z;
    z.bias = bias;
    z.daylightBias = daylightBias;
    z.daylightDate = start;
    z.standardDate = end;
    return z;
}

// 2nd Sunday of March to 1st Sunday of November, at 02:00 local time.
const TimeZoneInformation kNewYork = zone(300, -60, rule(3, 0, 2, 2), rule(11, 0, 1, 2));
// Last Sunday of March 02:00 to last Sunday of October 03:00.
const TimeZoneInformation kBerlin = zone(-60, -60, rule(3, 0, 5, 2), rule(10, 0, 5, 3));
// Southern: 1st Sunday of October 02:00 to 1st Sunday of April 03:00.
const TimeZoneInformation kSydney = zone(-600, -60, rule(10, 0, 1, 2), rule(4, 0, 1, 3));
// UTC+5:30 without daylight saving: the month 0 in both dates marks that there are no transitions.
const TimeZoneInformation kNoDaylight = zone(-330, 0, SystemTime(), SystemTime());

// Installs a fixed zone for the device and for the current snapshot.
class ZoneTest : public ::testing::Test {
protected:
    // The refresh has to come after the provider is installed; without it the snapshot would still
    // describe whatever zone was current before the test.
    ZoneTest() : provider_(kBerlin, platform::kTimeZoneIdStandard), scoped_(provider_) {
        refreshCurrentTimeZone();
    }
    // Later tests start from a snapshot of the system's zone.
    static void TearDownTestSuite() { refreshCurrentTimeZone(); }

    // Sets the live zone and the snapshot together. A test that wants the two to differ calls
    // provider_.set() alone. The id matters as well as the rules: with kTimeZoneIdUnknown the zone
    // counts as having no daylight saving.
    void use(const TimeZoneInformation& z, std::uint32_t id = platform::kTimeZoneIdStandard) {
        provider_.set(z, id);
        refreshCurrentTimeZone();
    }

    // The order of these two members matters: scoped_ is built from provider_, so provider_ must
    // be constructed first and destroyed last.
    platform::FixedTimeZoneProvider provider_;
    platform::ScopedTimeZoneProvider scoped_;
};

// --- Calendar functions --------------------------------------------------------------

TEST(Calendar, DayOfWeekAndYearAgreeWithTheCalendarFor1901To2099) {
    using namespace std::chrono;
    // The range is as wide as the four-year leap rule allows. 2000 is a leap year under both
    // rules, while 1900 and 2100 are leap years under the four-year rule alone, so one more year
    // on the far side would soon fail.
    for (sys_days d = sys_days(year(1901) / January / 1); d <= sys_days(year(2099) / December / 31);
         d += days(1)) {
        const year_month_day ymd(d);
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), dd = int(unsigned(ymd.day()));
        ASSERT_EQ(dayOfWeek(dd, m, y), int(weekday(d).c_encoding())) << y << '-' << m << '-' << dd;
        // The difference from 1 January is 0 on that day, while dayOfYear counts from 1.
        const int expected = int((d - sys_days(ymd.year() / January / 1)).count()) + 1;
        ASSERT_EQ(dayOfYear(dd, m, y), expected) << y << '-' << m << '-' << dd;
    }
}

// The limits of the three functions differ: dayOfWeek and dayOfYear refuse bad input with -1,
// while daysInMonth answers 30 for a month it does not know. The row with month 13 shows that a
// month past December is refused as well, whereas toUnixSeconds rolls it over into the next year.
TEST(Calendar, EdgeValues) {
    EXPECT_EQ(dayOfWeek(1, 1, 2024), 1);
    EXPECT_EQ(dayOfWeek(1, 1, 1970), 4);
    EXPECT_EQ(dayOfYear(1, 3, 2024), 61);
    EXPECT_EQ(dayOfYear(1, 3, 2023), 60);
    EXPECT_EQ(dayOfYear(1, 3, 2100), 61);  // the four-year rule alone
    for (const auto& bad : {std::array{0, 1, 2024}, {1, 0, 2024}, {1, 1, 0}, {-1, 1, 2024}, {1, 13, 2024}}) {
        EXPECT_EQ(dayOfWeek(bad[0], bad[1], bad[2]), -1);
        EXPECT_EQ(dayOfYear(bad[0], bad[1], bad[2]), -1);
    }
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(daysInMonth(2023, m), lengths[m - 1]);
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2100, 2), 29);
    EXPECT_EQ(daysInMonth(2024, 0), 30);
    EXPECT_EQ(daysInMonth(2024, 13), 30);
}

TEST(Calendar, UnixSecondsFollowTheGregorianRule) {
    // Every day from 1970 to the end of the 32-bit range, at a changing time.
    int step = 0;
    // 49710 whole days are 4294944000 seconds, just below 2^32, so no sum here can overflow; the
    // part day that follows is covered by the 0xFFFFFFFF case below. The time of day moves on by
    // 3917 seconds (01:05:17) a day, and as 3917 and 86400 have no common factor, no time of day
    // comes up twice.
    for (std::uint32_t day = 0; day < 49710; ++day, ++step) {
        const std::uint32_t s = day * 86400u + (step * 3917u) % 86400u;
        const TimeFields f = timeFieldsFromUnix(s);
        struct tm t {};
        const time_t raw = s;
        gmtime_r(&raw, &t);
        ASSERT_EQ(f.yearsSince1900, t.tm_year) << s;
        ASSERT_EQ(f.month0, t.tm_mon) << s;
        ASSERT_EQ(f.dayOfMonth, t.tm_mday) << s;
        ASSERT_EQ(f.hour * 3600 + f.minute * 60 + f.second, t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec) << s;
        ASSERT_EQ(f.dayOfWeek, t.tm_wday) << s;
        // Closes the circle from count to TimeFields to DateTime and back to the count. The utc
        // flag of v stays clear, which does no harm because toUnixSeconds ignores the zone;
        // toUnixTime would first convert the value as local time.
        DateTime v;
        v.fromTimeFields(f);
        ASSERT_EQ(v.toUnixSeconds(), s) << s;
    }
    // Counts worked out apart from the code where possible: 2000-03-01 is 10957 days to the start
    // of 2000, plus 31 and 29, which makes 11017. The 2038 and 2106 rows are the last seconds of
    // the signed and the unsigned 32-bit range.
    const struct {
        int year, month, day, hour, minute, second;
        std::uint32_t seconds;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 11017u * 86400u},
        {2038, 1, 19, 3, 14, 7, 2147483647u},
        {2106, 2, 7, 6, 28, 15, 0xFFFFFFFFu},
        {2100, 3, 1, 0, 0, 0, utcSeconds(2100, 3, 1)},   // 2100 is not a leap year here
        {2024, 13, 1, 0, 0, 0, utcSeconds(2025, 1, 1)},  // a month past December rolls over
    };
    // The fields are set one by one, so dayOfWeek and dayOfYear stay 0; the count must therefore
    // come from the date and time fields alone.
    for (const auto& c : cases) {
        DateTime v;
        v.year = c.year;
        v.month = c.month;
        v.day = c.day;
        v.hour = c.hour;
        v.minute = c.minute;
        v.second = c.second;
        EXPECT_EQ(v.toUnixSeconds(), c.seconds) << c.year << '-' << c.month;
    }
}

// --- Values ---------------------------------------------------------------------------

TEST(DateTimeValue, ConstantsAndValidity) {
    EXPECT_EQ(DateTime::epoch.toUnixSeconds(), 0u);
    EXPECT_TRUE(DateTime::epoch.isValid());
    EXPECT_TRUE(DateTime::epoch.utc);
    EXPECT_EQ(DateTime::gpsRolloverReference.toUnixSeconds(), utcSeconds(2020, 9, 9));
    EXPECT_TRUE(DateTime::gpsRolloverReference.isValid());
    EXPECT_FALSE(DateTime().isValid());

    // 7 May 2024 is day 31 + 29 + 31 + 30 + 7 = 128 of a leap year, and a Tuesday.
    const DateTime v = DateTime::fromFields(2024, 5, 7, 10, 20, 30, 125, true);
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.dayOfWeek, 2);
    EXPECT_EQ(v.dayOfYear, 128);
    EXPECT_FALSE(v.daylight);
    // A weekday that disagrees with the date is enough to make a value invalid, so code that
    // changes day, month or year by hand must also recompute the derived fields.
    DateTime wrong = v;
    wrong.dayOfWeek = 3;
    EXPECT_FALSE(wrong.isValid());

    const SystemTime t = v.toSystemTime();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.dayOfWeek, 2);
    EXPECT_EQ(t.day, 7);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 20);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.milliseconds, 125);

    const TimeFields f = v.toTimeFields();
    EXPECT_EQ(f.month0, 4);
    EXPECT_EQ(f.yearsSince1900, 124);
    EXPECT_EQ(f.dayOfYear0, 127);
    // millisecond and utc have no place in TimeFields and fromTimeFields leaves them alone, so
    // they are set here by hand. The flag gets its own check at the end because compare does not
    // look at it.
    DateTime back;
    back.millisecond = 125;
    back.utc = true;
    back.fromTimeFields(f);
    EXPECT_EQ(DateTime::compare(back, v), 0);
    EXPECT_TRUE(back.utc);
}

TEST(DateTimeValue, ClockReadsTheSystemTime) {
    // The system clock itself, not time(): glibc reads that from a coarse
    // clock, which can still show the last second when the fine one has
    // passed into the next.
    const auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // The clock is read on both sides of the value, so the test holds even when a second passes in
    // between. Whole seconds are compared because toUnixTime carries no fraction.
    const auto before = seconds();
    const DateTime now(true);
    const auto after = seconds();
    EXPECT_TRUE(now.utc);
    EXPECT_TRUE(now.isValid());
    EXPECT_GE(now.toUnixTime(), static_cast<std::uint32_t>(before));
    EXPECT_LE(now.toUnixTime(), static_cast<std::uint32_t>(after));
    const DateTime local(false);
    EXPECT_FALSE(local.utc);
    EXPECT_TRUE(local.isValid());
}

TEST(DateTimeValue, UnixAndOleDates) {
    const DateTime v = DateTime::fromUnixTime(1715077230);  // 2024-05-07 10:20:30
    EXPECT_EQ(text(v), "2024-05-07 10:20:30");
    EXPECT_TRUE(v.utc);
    EXPECT_FALSE(v.daylight);
    EXPECT_EQ(v.millisecond, 0);
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.toUnixTime(), 1715077230u);

    // 25569 is the number of days from 1899-12-30 to 1970-01-01, and the half day is noon. The
    // next constant follows from it: 25569 + 10957 days to the start of 2000 is 36526.
    const DateTime noon = DateTime::fromOleDate(25569.5);
    EXPECT_EQ(text(noon), "1970-01-01 12:00:00");
    EXPECT_EQ(noon.millisecond, 0);
    EXPECT_TRUE(noon.utc);
    EXPECT_EQ(DateTime::fromFields(2000, 1, 1, 0, 0, 0, 0, true).toOleDate(), 36526.0);

    // A quarter of a second survives the round trip.
    const DateTime precise = DateTime::fromFields(2024, 5, 7, 10, 20, 30, 250, true);
    // The date is about 45419 days, where a double has steps of roughly 0.6 microseconds, so a
    // millisecond can be recovered exactly even though 250 ms is not an exact fraction of a day.
    const DateTime again = DateTime::fromOleDate(precise.toOleDate());
    EXPECT_EQ(DateTime::compare(again, precise), 0);
    EXPECT_EQ(again.millisecond, 250);

    // Dates before 1970 have no count: the epoch, not an undefined conversion.
    EXPECT_EQ(DateTime::compare(DateTime::fromOleDate(-1000.0), DateTime::epoch), 0);
}

TEST(DateTimeValue, Compare) {
    // UTC values have equal daylight flags, so compare goes by the fields here and not by OLE
    // dates; the other path is covered in ToUtcAndBack.
    const DateTime a = DateTime::fromFields(2024, 5, 7, 10, 0, 0, 0, true);
    const DateTime b = DateTime::fromFields(2024, 5, 7, 10, 0, 0, 1, true);
    EXPECT_EQ(DateTime::compare(a, b), -1);
    EXPECT_EQ(DateTime::compare(b, a), 1);
    EXPECT_EQ(DateTime::compare(a, a), 0);
    // The larger field must win regardless of the smaller ones: this date is later in month, day,
    // hour and everything below, yet its year makes it the earlier one. In the next line the month
    // decides against a smaller day and hour.
    EXPECT_EQ(DateTime::compare(a, DateTime::fromFields(2023, 12, 31, 23, 59, 59, 999, true)), 1);
    EXPECT_EQ(DateTime::compare(a, DateTime::fromFields(2024, 6, 1, 0, 0, 0, 0, true)), -1);
}

TEST(DateTimeValue, AddTime) {
    const DateTime noon = DateTime::fromFields(2024, 5, 7, 12, 0, 0, 0, true);
    // Subtracting from a value with millisecond 0 has to borrow a second: the result is .999 of
    // the second before, not a negative millisecond.
    const DateTime before = noon.addMilliseconds(-1);
    EXPECT_EQ(text(before), "2024-05-07 11:59:59");
    EXPECT_EQ(before.millisecond, 999);
    // 800 + 1500 = 2300 ms, which carries 2 seconds and leaves 300.
    const DateTime later = DateTime::fromFields(2024, 5, 7, 12, 0, 0, 800, true).addMilliseconds(1500);
    EXPECT_EQ(text(later), "2024-05-07 12:00:02");
    EXPECT_EQ(later.millisecond, 300);
    // One second more than the twelve hours back to midnight, so the borrow runs through minute
    // and hour into the day. The two additions after it carry the other way, into a leap day and
    // into a new year.
    EXPECT_EQ(text(noon.addSeconds(-12 * 3600 - 1)), "2024-05-06 23:59:59");
    EXPECT_EQ(text(DateTime::fromFields(2024, 2, 28, 23, 0, 0, 0, true).addSeconds(3600)),
              "2024-02-29 00:00:00");
    EXPECT_EQ(text(DateTime::fromFields(2023, 12, 31, 23, 59, 59, 0, true).addSeconds(1)),
              "2024-01-01 00:00:00");
    EXPECT_EQ(noon.addMilliseconds(-86400000LL * 2).day, 5);
}

TEST(DateTimeValue, MillisecondDifferences) {
    struct Case {
        const char* what;
        DateTime a;
        DateTime b;
        std::int64_t ms;
    } const cases[] = {
        // The millisecond fields differ the other way than the seconds.
        {"across a whole second", DateTime::fromFields(2024, 5, 7, 10, 0, 0, 900, true),
         DateTime::fromFields(2024, 5, 7, 9, 59, 59, 950, true), 950},
        {"the other way round", DateTime::fromFields(2024, 5, 7, 9, 59, 59, 950, true),
         DateTime::fromFields(2024, 5, 7, 10, 0, 0, 900, true), -950},
        {"the same instant", DateTime::fromFields(2024, 5, 7, 10, 0, 0, 5, true),
         DateTime::fromFields(2024, 5, 7, 10, 0, 0, 5, true), 0},
        {"over midnight and a leap day", DateTime::fromFields(2024, 3, 1, 0, 0, 1, 0, true),
         DateTime::fromFields(2024, 2, 28, 23, 59, 59, 500, true), 86400000 + 1500},
        // More than 2^31 ms: the 64 bits are needed.
        {"years apart", DateTime::fromFields(2030, 1, 1, 0, 0, 0, 0, true),
         DateTime::fromFields(2000, 1, 1, 0, 0, 0, 0, true), 946771200000LL},
        // Local values are taken as their fields stand, with no zone.
        {"two local values", DateTime::fromFields(2024, 7, 1, 12, 0, 0, 0, false),
         DateTime::fromFields(2024, 7, 1, 11, 0, 0, 250, false), 3599750},
    };
    // The seconds and the millisecond fields are subtracted separately and then added, so their
    // signs may differ. In the first case that is 1 * 1000 + (900 - 950) = 950, and for the leap
    // day 86402 * 1000 + (0 - 500) = 86401500.
    for (const Case& c : cases) EXPECT_EQ(TimeStamp::diffMs(c.a, c.b), c.ms) << c.what;
}

TEST(DateTimeValue, WeekRollover) {
    const DateTime& ref = DateTime::gpsRolloverReference;
    // A period is 1024 weeks, that is 7168 days or 619315200 seconds. 2001-01-20 plus 7168 days is
    // 2020-09-05, still some days before the reference: the result is the closest period, not the
    // first one past the reference.
    const DateTime old = DateTime::fromFields(2001, 1, 20, 8, 30, 0, 0, true);
    EXPECT_EQ(text(DateTime::fixWeekRollover(old, ref)), "2020-09-05 08:30:00");
    // Another full period back, in June 1981. This is still after 1970, so the unsigned
    // subtraction does not wrap, and two periods must be added to reach the same date.
    const DateTime twice = DateTime::fromUnixTime(old.toUnixTime() - 619315200u);
    EXPECT_EQ(text(DateTime::fixWeekRollover(twice, ref)), "2020-09-05 08:30:00");
    const DateTime after = DateTime::fromFields(2020, 9, 10, 0, 0, 0, 0, true);
    EXPECT_EQ(DateTime::compare(DateTime::fixWeekRollover(after, ref), after), 0);
    // Less than half a period back: left alone.
    const DateTime recent = DateTime::fromFields(2015, 1, 1, 0, 0, 0, 0, true);
    // 2078 days lie between this date and the reference, less than the 3584 days of half a period.
    EXPECT_EQ(DateTime::compare(DateTime::fixWeekRollover(recent, ref), recent), 0);
}

// --- Zones and daylight saving ----------------------------------------------------------

TEST(DaylightSaving, TransitionsInDayInMonthForm) {
    // Both ends are expected on the standard clock, although the end rule is written on the
    // daylight clock. New York's 02:00 in November therefore becomes 01:00, and Sydney's 03:00 in
    // April becomes 02:00. In the southern rows begin is later in the year than end.
    const struct {
        const char* name;
        const TimeZoneInformation* zone;
        int year;
        std::uint32_t begin, end;  // local standard seconds
    } cases[] = {
        // Both months start on a Sunday in 2026.
        {"2nd Sunday of March, 1st of November", &kNewYork, 2026, utcSeconds(2026, 3, 8, 2),
         utcSeconds(2026, 11, 1, 1)},
        {"last Sunday", &kBerlin, 2026, utcSeconds(2026, 3, 29, 2), utcSeconds(2026, 10, 25, 2)},
        {"last Sunday in a leap year", &kBerlin, 2024, utcSeconds(2024, 3, 31, 2),
         utcSeconds(2024, 10, 27, 2)},
        {"southern", &kSydney, 2026, utcSeconds(2026, 10, 4, 2), utcSeconds(2026, 4, 5, 2)},
        {"first Sunday late in the week", &kNewYork, 2025, utcSeconds(2025, 3, 9, 2),
         utcSeconds(2025, 11, 2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dstTransitionTime(*c.zone, c.year, true), c.begin);
        EXPECT_EQ(dstTransitionTime(*c.zone, c.year, false), c.end);
    }
    // A last-Sunday rule in December stays in December.
    const TimeZoneInformation december = zone(0, -60, rule(12, 0, 5, 1), rule(1, 0, 5, 1));
    // December 2026 has four Sundays, 6, 13, 20 and 27, so week 5 has to mean the last one;
    // counting on to a fifth would land on 3 January 2027.
    EXPECT_EQ(dstTransitionTime(december, 2026, true), utcSeconds(2026, 12, 27, 1));
    // An absolute date.
    TimeZoneInformation absolute = kBerlin;
    // With a year set, day is the day of the month instead of a week number. Month and hour still
    // come from the Berlin rule, which gives 15 March at 02:00.
    absolute.daylightDate.year = 2026;
    absolute.daylightDate.day = 15;
    EXPECT_EQ(dstTransitionTime(absolute, 2026, true), utcSeconds(2026, 3, 15, 2));
    // Only 1969..2038 are decided.
    EXPECT_EQ(dstTransitionTime(kBerlin, 2039, true), 0u);
    EXPECT_EQ(dstTransitionTime(kBerlin, 1968, true), 0u);
    // The year limit reaches the decision too: a date in July 2040 counts as standard time
    // although the rules would put it in summer.
    EXPECT_FALSE(isDaylightSavingAt(kBerlin, utcSeconds(2040, 7, 1)));
}

TEST(DaylightSaving, DecisionNorthernAndSouthern) {
    const struct {
        const TimeZoneInformation* zone;
        std::uint32_t seconds;
        bool daylight;
    } cases[] = {
        {&kNewYork, utcSeconds(2026, 3, 8, 1, 59, 59), false},
        {&kNewYork, utcSeconds(2026, 3, 8, 2), true},
        {&kNewYork, utcSeconds(2026, 7, 1), true},
        {&kNewYork, utcSeconds(2026, 11, 1, 0, 59, 59), true},
        {&kNewYork, utcSeconds(2026, 11, 1, 1), false},
        {&kNewYork, utcSeconds(2026, 1, 1), false},
        {&kSydney, utcSeconds(2026, 1, 1), true},
        {&kSydney, utcSeconds(2026, 4, 5, 1, 59, 59), true},
        {&kSydney, utcSeconds(2026, 4, 5, 2), false},
        {&kSydney, utcSeconds(2026, 7, 1), false},
        {&kSydney, utcSeconds(2026, 10, 4, 2), true},
        {&kNoDaylight, utcSeconds(2026, 7, 1), false},
    };
    // The begin second belongs to daylight time and the end second no longer does. New York's
    // 00:59:59 standard on 1 November is 01:59:59 on the summer clock, the last second of daylight
    // time. For Sydney daylight time is what lies outside the span from end to begin, so January
    // is true and July false.
    for (const auto& c : cases) EXPECT_EQ(isDaylightSavingAt(*c.zone, c.seconds), c.daylight) << c.seconds;
}

TEST(TransitionRecords, DatabaseRecordBecomesADayInMonthRule) {
    // The first two bytes are nonzero so that they would show if they slipped into the result. The
    // year must come out as 0, as that is what makes the record a day-in-month rule with 5 as the
    // last week.
    const std::uint8_t record[7] = {0xAA, 0xBB, 3, 0, 5, 2, 30};
    const SystemTime t = transitionToSystemTime(record);
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.dayOfWeek, 0);
    EXPECT_EQ(t.day, 5);
    EXPECT_EQ(t.hour, 2);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.milliseconds, 0);
}

TEST_F(ZoneTest, ToLocalSwitchesAtTheTransitionInstant) {
    // The decision is made on local standard time: with the UTC count the
    // switch would come |bias| hours off.
    const struct {
        // Each switch is tested one second before and at the instant. In New York 06:59:59 UTC
        // less 5 hours is 01:59:59 standard; a second later standard time reaches 02:00, daylight
        // time begins, and the added hour gives 03:00. The row at 02:30 UTC is still 21:30 of the
        // evening before, and would come out as daylight time if the UTC count were compared with
        // the rule.
        const TimeZoneInformation* zone;
        DateTime utc;
        const char* local;
        bool daylight;
    } cases[] = {
        {&kNewYork, DateTime::fromFields(2026, 3, 8, 6, 59, 59, 0, true), "2026-03-08 01:59:59", false},
        {&kNewYork, DateTime::fromFields(2026, 3, 8, 7, 0, 0, 0, true), "2026-03-08 03:00:00", true},
        {&kNewYork, DateTime::fromFields(2026, 3, 8, 2, 30, 0, 0, true), "2026-03-07 21:30:00", false},
        {&kNewYork, DateTime::fromFields(2026, 11, 1, 5, 59, 59, 0, true), "2026-11-01 01:59:59", true},
        {&kNewYork, DateTime::fromFields(2026, 11, 1, 6, 0, 0, 0, true), "2026-11-01 01:00:00", false},
        {&kBerlin, DateTime::fromFields(2026, 3, 29, 0, 59, 59, 0, true), "2026-03-29 01:59:59", false},
        {&kBerlin, DateTime::fromFields(2026, 3, 29, 1, 0, 0, 0, true), "2026-03-29 03:00:00", true},
        {&kBerlin, DateTime::fromFields(2026, 10, 25, 0, 59, 59, 0, true), "2026-10-25 02:59:59", true},
        {&kBerlin, DateTime::fromFields(2026, 10, 25, 1, 0, 0, 0, true), "2026-10-25 02:00:00", false},
        {&kSydney, DateTime::fromFields(2026, 4, 4, 15, 59, 59, 0, true), "2026-04-05 02:59:59", true},
        {&kSydney, DateTime::fromFields(2026, 4, 4, 16, 0, 0, 0, true), "2026-04-05 02:00:00", false},
        {&kSydney, DateTime::fromFields(2026, 10, 3, 15, 59, 59, 0, true), "2026-10-04 01:59:59", false},
        {&kSydney, DateTime::fromFields(2026, 10, 3, 16, 0, 0, 0, true), "2026-10-04 03:00:00", true},
        {&kNoDaylight, DateTime::fromFields(2026, 7, 1, 0, 0, 0, 0, true), "2026-07-01 05:30:00", false},
    };
    for (const auto& c : cases) {
        // A zone whose start rule has month 0 has no transitions, so it is installed with the id
        // that reports no daylight saving.
        use(*c.zone,
            c.zone->daylightDate.month ? platform::kTimeZoneIdStandard : platform::kTimeZoneIdUnknown);
        SCOPED_TRACE(c.local);
        const DateTime local = c.utc.toLocal();
        EXPECT_EQ(text(local), c.local);
        EXPECT_EQ(local.daylight, c.daylight);
        EXPECT_FALSE(local.utc);
        EXPECT_TRUE(local.isValid());
    }
}

TEST_F(ZoneTest, ToUtcAndBack) {
    for (const TimeZoneInformation* z : {&kNewYork, &kBerlin, &kSydney}) {
        use(*z);
        // Noon of every day of 2026 lies outside the hours that a switch skips or repeats.
        for (std::uint32_t s = utcSeconds(2026, 1, 1, 12); s < utcSeconds(2027, 1, 1); s += 86400) {
            // fromUnixTime serves just to fill the fields; clearing utc then makes the same noon a
            // local time. Its daylight flag stays false even in summer, so the round trip can
            // succeed only if toUtc decides from the fields instead of trusting the flag. With the
            // flag, Berlin's noon in July would become 11:00 UTC and come back as 13:00.
            DateTime local = DateTime::fromUnixTime(s);
            local.utc = false;
            local.millisecond = 42;
            const DateTime u = local.toUtc();
            ASSERT_TRUE(u.utc);
            ASSERT_EQ(u.millisecond, 42);
            const DateTime back = u.toLocal();
            ASSERT_EQ(text(back), text(local)) << z->bias;
            ASSERT_EQ(back.millisecond, 42);
        }
    }
    use(kBerlin);
    // Berlin is two hours ahead of UTC in July and one hour in January, so the same local noon is
    // 10:00 and 11:00 UTC.
    const DateTime summer = DateTime::fromFields(2026, 7, 1, 12, 0, 0, 0, false);
    EXPECT_TRUE(summer.daylight);
    EXPECT_EQ(summer.toUnixTime(), utcSeconds(2026, 7, 1, 10));
    const DateTime winter = DateTime::fromFields(2026, 1, 1, 12, 0, 0, 0, false);
    EXPECT_FALSE(winter.daylight);
    EXPECT_EQ(winter.toUnixTime(), utcSeconds(2026, 1, 1, 11));
    // A local value stays local through arithmetic, across the switch.
    const DateTime evening = DateTime::fromFields(2026, 3, 28, 22, 0, 0, 0, false);
    // Twelve hours of elapsed time, not of wall-clock time: 22:00 is 21:00 UTC, twelve hours on is
    // 09:00 UTC, and that is 11:00 in summer time. Adding to the local fields would give 10:00.
    const DateTime next = evening.addSeconds(12 * 3600);
    EXPECT_EQ(text(next), "2026-03-29 11:00:00");
    EXPECT_FALSE(next.utc);
    EXPECT_TRUE(next.daylight);
    // Different daylight flags compare by the instant: 02:30 in the skipped
    // hour is taken as summer time, 00:30 UTC, before 01:59 winter time.
    const DateTime skipped = DateTime::fromFields(2026, 3, 29, 2, 30, 0, 0, false);
    const DateTime before = DateTime::fromFields(2026, 3, 29, 1, 59, 0, 0, false);
    ASSERT_TRUE(skipped.daylight);
    ASSERT_FALSE(before.daylight);
    EXPECT_EQ(DateTime::compare(skipped, before), -1);
    // Differing flags alone send compare to the OLE dates, and both values must then give the same
    // instant. The conversion goes by the fields, so a stale daylight flag does not shift a value.
    DateTime sameFields = skipped;
    sameFields.daylight = false;
    EXPECT_EQ(DateTime::compare(skipped, sameFields), 0);
}

TEST_F(ZoneTest, ZoneChangesAreSeen) {
    use(kNoDaylight, platform::kTimeZoneIdUnknown);
    TimeZoneInformation z;
    EXPECT_EQ(getTimeZoneInfo(&z), platform::kTimeZoneIdUnknown);
    EXPECT_EQ(z.bias, -330);
    EXPECT_FALSE(isDaylightSaving(utcSeconds(2026, 7, 1)));
    use(kBerlin, platform::kTimeZoneIdDaylight);
    EXPECT_EQ(getTimeZoneInfo(&z), platform::kTimeZoneIdDaylight);
    EXPECT_EQ(z.bias, -60);
    EXPECT_TRUE(isDaylightSaving(utcSeconds(2026, 7, 1)));
    // A zone that reports no daylight saving is never in it, whatever its rules.
    use(kBerlin, platform::kTimeZoneIdUnknown);
    EXPECT_FALSE(isDaylightSaving(utcSeconds(2026, 7, 1)));
}

TEST_F(ZoneTest, SnapshotLivesWhileReferenced) {
    use(kSydney, platform::kTimeZoneIdDaylight);
    const SharedRef<TimeZone> first = currentTimeZone();
    ASSERT_TRUE(first);
    ASSERT_NE(first->info(), nullptr);
    EXPECT_EQ(first->info()->bias, -600);
    EXPECT_EQ(first->info()->daylightBias, -60);
    // This follows the id passed to use(), not the date or the rules: the same field is false
    // below, where New York is installed with the standard id.
    EXPECT_TRUE(first->info()->daylightInForce);
    EXPECT_EQ(first.useCount(), 2);  // the slot and this copy
    // A refresh puts a new object in the slot and does not change the old one, so a holder keeps a
    // consistent zone for as long as it keeps its reference.
    use(kNewYork);
    EXPECT_EQ(first.useCount(), 1);  // the slot let go of it
    EXPECT_EQ(first->info()->bias, -600);
    const SharedRef<TimeZone> second = currentTimeZone();
    EXPECT_EQ(second->info()->bias, 300);
    EXPECT_FALSE(second->info()->daylightInForce);
}

TEST_F(ZoneTest, SnapshotCopiesAndRefreshesOnSeveralThreads) {
    use(kBerlin);
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([] {
            // Built as UTC and then relabelled, so the daylight flag is false without any zone
            // being asked. The text is 19 characters of date and time plus 6 of offset, the 25
            // checked below.
            DateTime v = DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true);
            v.utc = false;
            for (int i = 0; i < 2000; ++i) {
                const SharedRef<TimeZone> zone = currentTimeZone();
                ASSERT_TRUE(zone);
                ASSERT_EQ(zone->info()->bias, -60);
                ASSERT_EQ(v.formatIso8601().length(), 25u);
            }
        });
    }
    // The slot is replaced again and again while the readers copy from it. The zone itself stays
    // the same, so a reader that sees another bias or a null reference has caught a half-made
    // exchange.
    for (int i = 0; i < 200; ++i) refreshCurrentTimeZone();
    // The readers must be finished before the count is checked, because a reference held by one of
    // them would add to it.
    for (auto& t : readers) t.join();
    EXPECT_EQ(currentTimeZone().useCount(), 2);  // the slot and the temporary
}

// --- ISO 8601 ---------------------------------------------------------------------------

TEST_F(ZoneTest, Iso8601Output) {
    EXPECT_EQ(toUtf8(DateTime::fromFields(2024, 5, 7, 10, 20, 30, 125, true).formatIso8601()),
              "2024-05-07T10:20:30Z");
    // The suffix is the negated bias, plus an hour when the value's daylight flag is set: a bias
    // of -60 with the flag gives +02:00, and 300 with the flag gives -04:00.
    const struct {
        int bias;
        bool daylight;
        const char* suffix;
    } cases[] = {
        {-180, false, "+03:00"},
        {-330, false, "+05:30"},
        {210, false, "-03:30"},
        {-60, true, "+02:00"},
        {0, false, "+00:00"},
        {300, true, "-04:00"},
        // The daylight shift is a fixed hour, whatever the zone says.
        {-600, true, "+11:00"},
        // Kept as the stored texts have it: a bias under an hour loses its sign.
        {30, false, "+00:30"},
    };
    for (const auto& c : cases) {
        TimeZoneInformation z = kBerlin;
        z.bias = c.bias;
        // An unusual half-hour shift, chosen to differ from the fixed hour: if it were used, the
        // Sydney-like row would read +10:30 instead of +11:00.
        z.daylightBias = -30;
        use(z);
        // Making the value as UTC and setting the flags afterwards keeps the daylight decision out
        // of the test. A local value for this May date would otherwise get its flag from the
        // zone's rules.
        DateTime v = DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true);
        v.utc = false;
        v.daylight = c.daylight;
        EXPECT_EQ(toUtf8(v.formatIso8601()), std::string("2024-05-07T10:20:30") + c.suffix) << c.bias;
    }
}

TEST_F(ZoneTest, Iso8601OutputReadsTheSnapshotNotTheLiveZone) {
    use(kBerlin);
    provider_.set(kNewYork, platform::kTimeZoneIdStandard);  // no refresh
    DateTime v = DateTime::fromFields(2024, 1, 7, 10, 20, 30, 0, true);
    v.utc = false;
    // The live zone would have given -05:00. Code that changes the zone must refresh the snapshot
    // before such texts follow it.
    EXPECT_EQ(toUtf8(v.formatIso8601()), "2024-01-07T10:20:30+01:00");
}

TEST(Iso8601, Parse) {
    // The offset is in minutes, positive east of UTC, and its sign covers the minutes too: -02:30
    // is -150. A text without a designator and one with "Z" both give offset 0, and isUtc tells
    // them apart. Missing month and day become 1, a missing time becomes 0.
    const struct {
        const char16_t* text;
        bool ok;
        int year, month, day, hour, minute, second, offset;
        bool isUtc;
    } cases[] = {
        {u"2024-05-07T10:20:30.125+03:00", true, 2024, 5, 7, 10, 20, 30, 180, false},
        {u"2024-05-07T10:20:30.125Z", true, 2024, 5, 7, 10, 20, 30, 0, true},
        {u"2024-05-07T10:20:30-02:30", true, 2024, 5, 7, 10, 20, 30, -150, false},
        {u"2024-05-07T10:20", true, 2024, 5, 7, 10, 20, 0, 0, false},
        {u"2024-05-07T10:20Z", true, 2024, 5, 7, 10, 20, 0, 0, true},
        {u"20240507T1020Z", true, 2024, 5, 7, 10, 20, 0, 0, true},
        // The basic form reads seconds only after a ":".
        {u"20240507T102030Z", false, 0, 0, 0, 0, 0, 0, 0, false},
        {u"20240131T0930", true, 2024, 1, 31, 9, 30, 0, 0, false},
        {u"2024", true, 2024, 1, 1, 0, 0, 0, 0, false},
        {u"2024-05", true, 2024, 5, 1, 0, 0, 0, 0, false},
        {u"2024-05-07", true, 2024, 5, 7, 0, 0, 0, 0, false},
        {u"2024-05-07 10:20:30", true, 2024, 5, 7, 0, 0, 0, 0, false},  // no "T": the date only
        {u"2024-05-07T10:20:30.5+0300", true, 2024, 5, 7, 10, 20, 30, 180, false},
        {u"2024-ab-07", false, 0, 0, 0, 0, 0, 0, 0, false},
        {u"2024-05-07T10", false, 0, 0, 0, 0, 0, 0, 0, false},  // minutes missing
        {u"2024-05-07T10:20:30X", false, 0, 0, 0, 0, 0, 0, 0, false},
        {u"2024-05-07T10:20:30+", false, 0, 0, 0, 0, 0, 0, 0, false},
        {u"abcd", false, 0, 0, 0, 0, 0, 0, 0, false},
        {u"", false, 0, 0, 0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.text)));
        TimeFields f;
        // The outputs start with values no case expects, or with the opposite flag, to show that
        // parseIso8601 clears them itself: a date without a time must not keep the hour 99, nor a
        // text without a designator the offset 77.
        f.hour = 99;
        int offset = 77;
        bool isUtc = true;
        ASSERT_EQ(parseIso8601(String(c.text), &f, &offset, &isUtc), c.ok);
        if (!c.ok) {
            EXPECT_EQ(DateTime::compare(DateTime::fromIso8601(String(c.text)), DateTime()), 0);
            EXPECT_FALSE(DateTime::fromIso8601(String(c.text)).isValid());
            continue;
        }
        // The record counts years from 1900 and months from 0, so both are brought back to
        // calendar numbers here.
        EXPECT_EQ(f.yearsSince1900 + 1900, c.year);
        EXPECT_EQ(f.month0 + 1, c.month);
        EXPECT_EQ(f.dayOfMonth, c.day);
        EXPECT_EQ(f.hour, c.hour);
        EXPECT_EQ(f.minute, c.minute);
        EXPECT_EQ(f.second, c.second);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(isUtc, c.isUtc);
    }
}

TEST(Iso8601, ValuesAreAlwaysUtc) {
    // The offset is subtracted to reach UTC: 10:20:30 less 180 minutes is 07:20:30. The fraction
    // .125 is accepted in the text but not kept, hence the millisecond 0 below.
    const DateTime shifted = DateTime::fromIso8601(String(u"2024-05-07T10:20:30.125+03:00"));
    EXPECT_EQ(text(shifted), "2024-05-07 07:20:30");
    EXPECT_TRUE(shifted.utc);
    EXPECT_TRUE(shifted.isValid());
    EXPECT_EQ(shifted.millisecond, 0);
    // A western offset moves the time forward, here by 180 minutes past midnight, so the date
    // changes and the weekday has to follow, from Tuesday to Wednesday.
    const DateTime west = DateTime::fromIso8601(String(u"2024-05-07T22:00:00-03:00"));
    EXPECT_EQ(text(west), "2024-05-08 01:00:00");
    EXPECT_EQ(west.dayOfWeek, 3);
    const DateTime plain = DateTime::fromIso8601(String(u"2024-05-07T10:20:30"));
    EXPECT_EQ(text(plain), "2024-05-07 10:20:30");
    EXPECT_TRUE(plain.utc);
    // The round trip is exact because the value has no milliseconds, which the written text could
    // not carry.
    const DateTime roundTrip = DateTime::fromIso8601(plain.formatIso8601());
    EXPECT_EQ(DateTime::compare(roundTrip, plain), 0);
}

// --- The %-pattern formatter ---------------------------------------------------------------

TEST(Format, Conversions) {
    const DateTime tuesday = DateTime::fromFields(2024, 5, 7, 9, 5, 3, 0, true);
    const DateTime evening = DateTime::fromFields(2024, 5, 7, 21, 45, 0, 0, true);
    const DateTime midnight = DateTime::fromFields(2024, 1, 1, 0, 0, 0, 0, true);  // Monday
    const DateTime sunday = DateTime::fromFields(2024, 1, 7, 12, 0, 0, 0, true);
    // %h and %i are the unpadded forms of %H and %I, and hour 0 is 12 AM on the 12-hour clock. %U
    // counts weeks from the first Sunday and %W from the first Monday, with week 0 before it. For
    // 7 May, with 127 days before it and weekday 2, that is (127 + 7 - 2) / 7 = 18 and (127 + 7 -
    // 1) / 7 = 19.
    const struct {
        const DateTime* value;
        const char16_t* pattern;
        const char* result;
    } cases[] = {
        {&tuesday, u"%A %d %B %Y", "Tuesday 07 May 2024"},
        {&tuesday, u"%a %b", "Tue May"},
        {&tuesday, u"%c", "Tue May 07 09:05:03 2024"},
        {&tuesday, u"%h|%H|%i|%I|%p", "9|09|9|09|AM"},
        {&evening, u"%h|%H|%i|%I|%p", "21|21|9|09|PM"},
        {&midnight, u"%h|%H|%i|%I|%p", "0|00|12|12|AM"},
        {&tuesday, u"%j %m %M %S %w", "128 05 05 03 2"},
        {&tuesday, u"%x %X", "05/07/2024 09:05:03"},
        {&tuesday, u"%y %Y", "24 2024"},
        {&tuesday, u"%U %W", "18 19"},
        {&midnight, u"%U %W %j", "00 01 001"},
        {&sunday, u"%U %W %w", "01 01 0"},
        {&tuesday, u"100%% %q", "100% %q"},
        {&tuesday, u"%", "%"},
        {&tuesday, u"at %", "at %"},
        {&tuesday, u"", ""},
    };
    // The last rows fix what happens to text that is no conversion: an unknown letter is copied
    // together with its percent sign, and a lone percent sign at the end is kept.
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(c.value->format(c.pattern)), c.result) << toUtf8(String(c.pattern));
}

TEST(Format, LimitsOfTheOutput) {
    const DateTime v = DateTime::fromFields(2024, 5, 7, 9, 5, 3, 0, true);
    // 40 conversions of 9 characters: only the first 127 are kept.
    std::u16string pattern;
    // Every turn yields "May|", so the full text would be 160 characters; the 127 that are kept
    // are 31 whole groups and a final "May".
    for (int i = 0; i < 40; ++i) pattern += u"%B|";
    const std::string full = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "May|";
        return s;
    }();
    // A text that is too long still comes back, cut to its beginning, even though formatTimeFields
    // reports 0 in that case.
    EXPECT_EQ(toUtf8(v.format(pattern.c_str())), full.substr(0, 127));
    std::u16string longNames;
    for (int i = 0; i < 20; ++i) longNames += u"%A ";
    const String cut = v.format(longNames.c_str());
    EXPECT_EQ(cut.length(), 127u);

    char16_t buffer[8];
    const TimeFields f = v.toTimeFields();
    // A buffer of 8 holds 7 characters and the terminator. "09:05:03" needs 9 places, so the call
    // returns 0 and leaves "09:05:0" behind, while "09:05:%" fills the 7 exactly and is reported
    // as written.
    EXPECT_EQ(formatTimeFields(buffer, 8, u"%H:%M", f), 5);
    EXPECT_EQ(toUtf8(String(buffer)), "09:05");
    EXPECT_EQ(formatTimeFields(buffer, 8, u"%H:%M:%S", f), 0);  // 8 characters do not fit
    EXPECT_EQ(toUtf8(String(buffer)), "09:05:0");
    EXPECT_EQ(formatTimeFields(buffer, 8, u"%H:%M:%", f), 7);  // exactly size - 1
    // An empty pattern returns 0 just as an overflow does, so the return value alone does not tell
    // them apart; the buffer does, as it holds an empty string here.
    EXPECT_EQ(formatTimeFields(buffer, 8, u"", f), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(Format, ClearedValueHasNoNames) {
    // A cleared value has month 0: no name rather than a read before the table.
    EXPECT_EQ(toUtf8(DateTime().format(u"[%B][%b][%d]")), "[][][00]");
}

}  // namespace
}  // namespace os
