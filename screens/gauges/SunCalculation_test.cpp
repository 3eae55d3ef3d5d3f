/*
 * Compares sunEventUtcHours with known almanac times, then covers the days and coordinates that
 * have no event, the inputs that must not matter and the folding into the UTC day. These tests
 * need no setup, since the function takes its date and place as arguments. The last test is
 * different: the installed ui::SunTimes calculation is shared by the process, so that test clears
 * it both before and after use.
 */
#include "screens/gauges/SunCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/datetime/DateTime.h"

namespace screens {
namespace {

// Noon serves as the default because the calculation reads just the day of the year; a test passes
// another hour to show that it makes no difference.
os::DateTime utcDate(int year, int month, int day, int hour = 12) {
    return os::DateTime::fromFields(year, month, day, hour, 0, 0, 0, true);
}

TEST(SunEventUtcHours, GivesTheAlmanacTimesOfEquinoxAndMidsummer) {
    struct Case {
        const char* what;
        int month;
        int day;
        float longitude;
        float latitude;
        bool sunrise;
        double minutes;  // UTC minutes of the day
    };
    const Case cases[] = {
        {"equator, equinox, rise", 3, 20, 0.0f, 0.0f, true, 6 * 60 + 4},
        {"equator, equinox, set", 3, 20, 0.0f, 0.0f, false, 18 * 60 + 10},
        {"Berlin, midsummer, rise", 6, 21, 13.4f, 52.5f, true, 2 * 60 + 43},
        {"Berlin, midsummer, set", 6, 21, 13.4f, 52.5f, false, 19 * 60 + 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float hours =
            sunEventUtcHours(utcDate(2026, c.month, c.day), c.longitude, c.latitude, c.sunrise);
        // The answer is in hours and the table in minutes: 6 * 60 + 4 is 364, so 6.07 hours, or
        // 364.2 minutes, passes.
        EXPECT_NEAR(hours * 60.0, c.minutes, 1.0);
    }
}

TEST(SunEventUtcHours, HasNoEventWhereTheSunStaysUpOrDown) {
    struct Case {
        const char* what;
        int month;
        int day;
        float latitude;
        bool sunrise;
    };
    // The sign of the latitude swaps the seasons: 25 June is midnight sun at 80 degrees and polar
    // night at -80. The answer is the same constant for both, so a caller cannot tell from it
    // whether the sun is up.
    const Case cases[] = {
        {"midnight sun, rise", 6, 25, 80.0f, true},  {"midnight sun, set", 6, 25, 80.0f, false},
        {"polar night, rise", 12, 25, 80.0f, true},  {"polar night, set", 12, 25, 80.0f, false},
        {"south, polar night", 6, 25, -80.0f, true}, {"south, midnight sun", 12, 25, -80.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sunEventUtcHours(utcDate(2026, c.month, c.day), 15.0f, c.latitude, c.sunrise), kNoSunEvent);
    }
    // The same places in spring do see the sun rise and set.
    EXPECT_GT(sunEventUtcHours(utcDate(2026, 3, 20), 15.0f, 80.0f, true), kNoSunEvent);
    EXPECT_GT(sunEventUtcHours(utcDate(2026, 3, 20), 15.0f, 80.0f, false), kNoSunEvent);
}

TEST(SunEventUtcHours, ReadsOnlyTheDayOfTheYear) {
    const float noon = sunEventUtcHours(utcDate(2026, 6, 21, 12), 13.4f, 52.5f, true);
    // Another hour, another year with 21 June on the same day of the year,
    // and a local value: all the same day of the year.
    os::DateTime local = utcDate(2025, 6, 21, 23);
    // Only the flag changes, with no conversion: the fields still say 21 June, 23:00.
    local.utc = false;
    EXPECT_EQ(sunEventUtcHours(utcDate(2026, 6, 21, 0), 13.4f, 52.5f, true), noon);
    // 31 + 28 + 31 + 30 + 31 + 21 makes 21 June day 172 in 2023, 2025 and 2026, but day 173 in
    // 2024. The same day number must give the very same float, hence the exact comparison.
    EXPECT_EQ(sunEventUtcHours(utcDate(2023, 6, 21, 5), 13.4f, 52.5f, true), noon);
    EXPECT_EQ(sunEventUtcHours(local, 13.4f, 52.5f, true), noon);
    // A leap year's 21 June is a day later in the year.
    EXPECT_NE(sunEventUtcHours(utcDate(2024, 6, 21), 13.4f, 52.5f, true), noon);
}

TEST(SunEventUtcHours, FoldsTheTimeIntoTheUtcDay) {
    // Far east and far west the local morning and evening lie across UTC
    // midnight; every answer stays an hour of the day.
    for (float longitude : {-179.9f, -120.0f, -60.0f, 0.0f, 60.0f, 120.0f, 179.9f}) {
        for (bool sunrise : {true, false}) {
            for (int month = 1; month <= 12; ++month) {
                SCOPED_TRACE(::testing::Message()
                             << longitude << (sunrise ? " rise" : " set") << " month " << month);
                const float hours = sunEventUtcHours(utcDate(2026, month, 15), longitude, 40.0f, sunrise);
                // Without folding, Tokyo's 04:24 at nine hours east would come out as 4.4 - 9 =
                // -4.6; adding 24 gives the 19.4 expected below.
                EXPECT_GE(hours, 0.0f);
                EXPECT_LE(hours, 24.0f);
            }
        }
    }
    // Tokyo's summer sunrise is in the UTC evening before.
    EXPECT_NEAR(sunEventUtcHours(utcDate(2026, 6, 21), 139.7f, 35.7f, true), 19.4, 0.1);
}

TEST(SunEventUtcHours, HasNoEventForCoordinatesThatAreNoPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float longitude;
        float latitude;
    };
    // NaN compares false with every limit, so a check of the form "greater than 180" would let it
    // through. -1e30 is finite, so a check for finiteness alone would miss it.
    const Case cases[] = {{nan, 50.0f},    {10.0f, nan},    {inf, 50.0f},   {10.0f, -inf},
                          {180.5f, 50.0f}, {-1e30f, 50.0f}, {10.0f, 90.5f}, {10.0f, -91.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.longitude << ", " << c.latitude);
        EXPECT_EQ(sunEventUtcHours(utcDate(2026, 3, 20), c.longitude, c.latitude, true), kNoSunEvent);
        EXPECT_EQ(sunEventUtcHours(utcDate(2026, 3, 20), c.longitude, c.latitude, false), kNoSunEvent);
    }
    // The edges themselves are places.
    EXPECT_GT(sunEventUtcHours(utcDate(2026, 3, 20), 180.0f, 0.0f, true), kNoSunEvent);
    EXPECT_GT(sunEventUtcHours(utcDate(2026, 3, 20), -180.0f, 0.0f, false), kNoSunEvent);
}

TEST(AlmanacSunTimes, AnswersTheDayAndNightSwitchOnceInstalled) {
    const os::DateTime date = utcDate(2026, 6, 21);
    // Starts from no calculation, whatever ran earlier in the process.
    ui::SunTimes::install(nullptr);
    EXPECT_EQ(ui::SunTimes::at(date, 13.4f, 52.5f, true), ui::SunTimes::kNoTime);

    installSunTimes();
    ASSERT_NE(ui::SunTimes::installed(), nullptr);
    // The switch must pass on the hour unchanged. Longitude and latitude differ here, so swapping
    // them on the way would show.
    EXPECT_EQ(ui::SunTimes::at(date, 13.4f, 52.5f, true), sunEventUtcHours(date, 13.4f, 52.5f, true));
    EXPECT_EQ(ui::SunTimes::at(date, 13.4f, 52.5f, false), sunEventUtcHours(date, 13.4f, 52.5f, false));
    EXPECT_EQ(ui::SunTimes::at(date, 15.0f, 80.0f, false), ui::SunTimes::kNoTime);
    ui::SunTimes::install(nullptr);
}

}  // namespace
}  // namespace screens
