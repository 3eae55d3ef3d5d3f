/*
 * Checks the zone reader, the change count and the clock conversions against fixed expectations.
 * The same expected record is compared with what the rule parser, the system reader and the
 * localtime_r scan produce, so the three ways are held to agree. Tests that change TZ use a
 * fixture that restores it, because the environment is shared by the whole process; those that
 * need real zones are skipped without tzdata.
 */
#include "platform/TimeZoneProvider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

namespace platform {
namespace {

// Narrows each unit to one char, which is lossless for the ASCII names used here.
std::string ascii(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s);
    return out;
}

// The week stands where SystemTime keeps day, so {3, 0, 5, 2, 0} reads as the last Sunday of March
// at 02:00.
struct Rule {
    int month, dayOfWeek, week, hour, minute;
};

void expectRule(const SystemTime& t, const Rule& r) {
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.month, r.month);
    EXPECT_EQ(t.dayOfWeek, r.dayOfWeek);
    EXPECT_EQ(t.day, r.week);
    EXPECT_EQ(t.hour, r.hour);
    EXPECT_EQ(t.minute, r.minute);
    EXPECT_EQ(t.second, 0);
}

// start is compared with daylightDate and end with standardDate, the reverse of their order in the
// record.
struct Expected {
    int bias, daylightBias;
    Rule start, end;
    const char* standardName;
    const char* daylightName;
};

void expectZone(const TimeZoneInformation& z, const Expected& e) {
    EXPECT_EQ(z.bias, e.bias);
    EXPECT_EQ(z.daylightBias, e.daylightBias);
    EXPECT_EQ(z.standardBias, 0);
    expectRule(z.daylightDate, e.start);
    expectRule(z.standardDate, e.end);
    EXPECT_EQ(ascii(z.standardName), e.standardName);
    EXPECT_EQ(ascii(z.daylightName), e.daylightName);
}

// Sets TZ for one test and puts the old value back.
class TzTest : public ::testing::Test {
protected:
    TzTest() {
        const char* old = std::getenv("TZ");
        hadTz_ = old != nullptr;
        // The value is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        if (old) oldTz_ = old;
    }
    ~TzTest() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its own parsed zone, so restoring the variable alone would leave the
        // next test with the old one.
        tzset();
    }
    void setTz(const char* value) {
        setenv("TZ", value, 1);
        tzset();
    }
    // Berlin's file stands in for the whole zone database.
    static bool haveZoneFiles() { return access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0; }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST(PosixRule, ReadsZoneRules) {
    const struct {
        const char* rule;
        Expected zone;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", {-60, -60, {3, 0, 5, 2, 0}, {10, 0, 5, 3, 0}, "CET", "CEST"}},
        {"EST5EDT,M3.2.0,M11.1.0", {300, -60, {3, 0, 2, 2, 0}, {11, 0, 1, 2, 0}, "EST", "EDT"}},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", {-600, -60, {10, 0, 1, 2, 0}, {4, 0, 1, 3, 0}, "AEST", "AEDT"}},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
         {-630, -30, {10, 0, 1, 2, 0}, {4, 0, 1, 2, 0}, "+1030", "+11"}},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3:45", {-720, -60, {9, 0, 5, 2, 0}, {4, 0, 1, 3, 45}, "NZST", "NZDT"}},
        // Winter is the "daylight" time here; turned around so that daylight
        // time is the one ahead of standard time.
        {"IST-1GMT0,M10.5.0,M3.5.0/1", {0, -60, {3, 0, 5, 1, 0}, {10, 0, 5, 2, 0}, "GMT", "IST"}},
        {"IST-5:30", {-330, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, "IST", ""}},
        {"<-03>3", {180, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, "-03", ""}},
        {"UTC0", {0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, "UTC", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TimeZoneInformation z;
        ASSERT_TRUE(timeZoneFromPosixRule(c.rule, &z));
        expectZone(z, c.zone);
    }
    // Covers a name that is too short, missing offsets and dates, the Julian form, month 13, week
    // 6, weekday 7, a time before midnight, trailing text and an unclosed bracket.
    for (const char* bad :
         {"", "X1", "CET", "CET-1CEST", "CET-1CEST,J60,J300", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0",
          "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
          "CET-1CEST,M3.5.0,M10.5.0/3junk", "<+01"}) {
        TimeZoneInformation z;
        // The odd bias is a marker: it must survive, which shows that a refused rule writes
        // nothing.
        z.bias = 12345;
        EXPECT_FALSE(timeZoneFromPosixRule(bad, &z)) << bad;
        EXPECT_EQ(z.bias, 12345) << bad;
    }
}

TEST_F(TzTest, RealZonesFromTzdata) {
    if (!haveZoneFiles()) GTEST_SKIP() << "tzdata is not installed";
    const struct {
        const char* name;
        Expected zone;
        // A summer and a winter instant of the zone.
        std::time_t daylightAt, standardAt;
    } cases[] = {
        {"Europe/Berlin",
         {-60, -60, {3, 0, 5, 2, 0}, {10, 0, 5, 3, 0}, "CET", "CEST"},
         1782864000,
         1767225600},
        {"America/New_York",
         {300, -60, {3, 0, 2, 2, 0}, {11, 0, 1, 2, 0}, "EST", "EDT"},
         1782864000,
         1767225600},
        {"Australia/Sydney",
         {-600, -60, {10, 0, 1, 2, 0}, {4, 0, 1, 3, 0}, "AEST", "AEDT"},
         1767225600,
         1782864000},
    };
    // 1767225600 is 1 January 2026 and 1782864000 is 1 July 2026, both at midnight UTC. Sydney has
    // them the other way round, since January is in its summer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char rule[256];
        ASSERT_TRUE(
            readTzifFooter((std::string("/usr/share/zoneinfo/") + c.name).c_str(), rule, sizeof rule));

        setTz(c.name);
        TimeZoneInformation fromSystem;
        const std::uint32_t id = readSystemTimeZone(&fromSystem);
        expectZone(fromSystem, c.zone);
        EXPECT_NE(id, kTimeZoneIdUnknown);

        // The transitions that the C library computes for 2026 give the same rules.
        TimeZoneInformation scanned;
        // The year is fixed, so the result does not depend on when the test runs.
        ASSERT_TRUE(timeZoneFromLocaltime(2026, &scanned));
        expectZone(scanned, c.zone);

        // The local clock agrees with the C library's.
        for (const std::time_t t : {c.daylightAt, c.standardAt}) {
            struct tm local {};
            localtime_r(&t, &local);
            // For Berlin in July this is -60 * (-60 - 60) = 7200 seconds east; in January the
            // daylight part drops out and 3600 remains.
            EXPECT_EQ(local.tm_gmtoff,
                      -60L * (fromSystem.bias + (t == c.daylightAt ? fromSystem.daylightBias : 0)));
        }
    }
}

TEST_F(TzTest, OtherForms) {
    if (!haveZoneFiles()) GTEST_SKIP() << "tzdata is not installed";
    TimeZoneInformation z;
    // A rule in TZ itself.
    setTz("EST5EDT,M3.2.0,M11.1.0");
    // No zone file goes by this text, so the reader has to fall back to TZ as a rule.
    readSystemTimeZone(&z);
    expectZone(z, {300, -60, {3, 0, 2, 2, 0}, {11, 0, 1, 2, 0}, "EST", "EDT"});
    // A path, with the leading colon.
    setTz(":/usr/share/zoneinfo/Australia/Sydney");
    readSystemTimeZone(&z);
    EXPECT_EQ(z.bias, -600);
    // A zone without daylight saving.
    setTz("Asia/Kolkata");
    // India is 5 hours 30 minutes ahead of UTC, hence -330; the zero month is what makes the id
    // unknown.
    EXPECT_EQ(readSystemTimeZone(&z), kTimeZoneIdUnknown);
    EXPECT_EQ(z.bias, -330);
    EXPECT_EQ(z.daylightDate.month, 0);
    // Empty TZ is UTC.
    setTz("");
    EXPECT_EQ(readSystemTimeZone(&z), kTimeZoneIdUnknown);
    EXPECT_EQ(z.bias, 0);
    // Dublin's winter "daylight" time comes out as summer time ahead of GMT.
    setTz("Europe/Dublin");
    readSystemTimeZone(&z);
    EXPECT_EQ(z.bias, 0);
    EXPECT_EQ(z.daylightBias, -60);
    TimeZoneInformation scanned;
    ASSERT_TRUE(timeZoneFromLocaltime(2026, &scanned));
    EXPECT_EQ(scanned.bias, 0);
    EXPECT_EQ(scanned.daylightBias, -60);
    // The scan has to agree with the rule after normalising: daylight time starts in March and
    // ends in October.
    EXPECT_EQ(scanned.daylightDate.month, 3);
    EXPECT_EQ(scanned.standardDate.month, 10);
}

TEST(TzifFooter, RefusesWhatIsNotAZoneFile) {
    char rule[64];
    EXPECT_FALSE(readTzifFooter("/nonexistent/zone", rule, sizeof rule));
    EXPECT_FALSE(readTzifFooter("/etc/hostname", rule, sizeof rule));
    // A folder can be opened for reading, so it is the file type check that refuses it.
    EXPECT_FALSE(readTzifFooter("/usr/share/zoneinfo", rule, sizeof rule));  // a folder
    if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) == 0) {
        // The footer has 26 characters and needs 27 bytes with its terminator, so eight bytes are
        // refused rather than filled with a cut rule.
        char tiny[8];
        EXPECT_FALSE(readTzifFooter("/usr/share/zoneinfo/Europe/Berlin", tiny, sizeof tiny));
        EXPECT_TRUE(readTzifFooter("/usr/share/zoneinfo/Europe/Berlin", rule, sizeof rule));
        EXPECT_STREQ(rule, "CET-1CEST,M3.5.0,M10.5.0/3");
    }
}

TEST_F(TzTest, ChangesOfTheZoneAreNoticed) {
    setTz("UTC0");
    const std::uint32_t first = timeZoneChangeCount();
    // Asking again without a change must not move the count.
    EXPECT_EQ(timeZoneChangeCount(), first);
    setTz("EST5EDT,M3.2.0,M11.1.0");
    const std::uint32_t second = timeZoneChangeCount();
    EXPECT_NE(second, first);
    EXPECT_EQ(timeZoneChangeCount(), second);

    TimeZoneInformation fixed;
    fixed.bias = -120;
    // Declared outside the inner block so that it outlives its installation.
    FixedTimeZoneProvider provider(fixed, kTimeZoneIdUnknown);
    std::uint32_t count = 0;
    {
        ScopedTimeZoneProvider scoped(provider);
        count = timeZoneChangeCount();
        EXPECT_NE(count, second);
        TimeZoneInformation z;
        EXPECT_EQ(getTimeZoneInformation(&z), kTimeZoneIdUnknown);
        EXPECT_EQ(z.bias, -120);
        setTz("UTC0");  // the system is not asked while a provider is installed
        EXPECT_EQ(timeZoneChangeCount(), count);
        fixed.bias = -180;
        provider.set(fixed, kTimeZoneIdStandard);
        // The first call takes up the provider's new count; the next one reads the settled value
        // for the comparison after the block.
        EXPECT_NE(timeZoneChangeCount(), count);
        count = timeZoneChangeCount();
        EXPECT_EQ(getTimeZoneInformation(&z), kTimeZoneIdStandard);
        EXPECT_EQ(z.bias, -180);
    }
    // Removing the provider counts as a change in itself, even before the system's zone is looked
    // at.
    EXPECT_NE(timeZoneChangeCount(), count);
    TimeZoneInformation z;
    getTimeZoneInformation(&z);
    // TZ was set to UTC0 while the provider was installed, and the system is now read afresh.
    EXPECT_EQ(z.bias, 0);
}

TEST(Clock, FileTimesAndTheSystemClock) {
    const struct {
        std::uint64_t intervals;
        int year, month, day, dayOfWeek, hour, minute, second, milliseconds;
    } cases[] = {
        {0, 1601, 1, 1, 1, 0, 0, 0, 0},
        {116444736000000000ull, 1970, 1, 1, 4, 0, 0, 0, 0},
        {116444736000000000ull + 1709214330ull * 10000000ull + 2500000ull, 2024, 2, 29, 4, 13, 45, 30, 250},
        {116444736000000000ull + 4107542399ull * 10000000ull, 2100, 2, 28, 0, 23, 59, 59, 0},
        {116444736000000000ull + 4107542400ull * 10000000ull, 2100, 3, 1, 1, 0, 0, 0, 0},
    };
    // The cases hold both epochs, a leap day with 2500000 intervals making 250 ms, and the two
    // seconds around the end of February 2100, which is no leap year, so 1 March follows the 28th.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intervals);
        SystemTime t;
        ASSERT_TRUE(fileTimeToSystemTime(c.intervals, &t));
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.milliseconds, c.milliseconds);
    }
    SystemTime t;
    // The largest count falls near the year 60000, beyond the limit of 30827.
    EXPECT_FALSE(fileTimeToSystemTime(~std::uint64_t(0), &t));

    // The readings before and after enclose the call, so the year check also holds if the year
    // turns in between.
    const std::time_t before = std::time(nullptr);
    getSystemTime(&t);
    const std::time_t after = std::time(nullptr);
    struct tm lo {
    }, hi{};
    gmtime_r(&before, &lo);
    gmtime_r(&after, &hi);
    EXPECT_GE(t.year, lo.tm_year + 1900);
    EXPECT_LE(t.year, hi.tm_year + 1900);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LT(t.milliseconds, 1000);
}

}  // namespace
}  // namespace platform
