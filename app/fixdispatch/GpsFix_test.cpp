/*
 * Pins down the numbers and defaults of the fix records and the text fixModeName gives for each
 * mode. The expected flag values and the mode numbers are written as literals instead of being
 * taken from the constants, so a renumbered constant fails here rather than passing unnoticed.
 * Each test builds its own records and installs no geoid model, so the tests do not depend on the
 * order they run in.
 */
#include "app/fixdispatch/GpsFix.h"

#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

#include "app/fixdispatch/FixFacts.h"
#include "base/text/String.h"

namespace app {
namespace {

// The bits are shared with every source and with the fixes stored in files,
// so each keeps its value.
TEST(GpsFix, FlagBitsKeepTheirValuesAndDoNotOverlap) {
    // The second column is the constant as compiled, the third the number it must keep; the name
    // only labels a failure.
    struct Bit {
        const char* name;
        std::uint32_t bit;
        std::uint32_t value;
    } const bits[] = {
        {"FIX_TIME", GpsFix::FIX_TIME, 0x1},
        {"FIX_POSITION", GpsFix::FIX_POSITION, 0x2},
        {"FIX_HORIZONTAL_ERROR", GpsFix::FIX_HORIZONTAL_ERROR, 0x4},
        {"FIX_ALTITUDE", GpsFix::FIX_ALTITUDE, 0x8},
        {"FIX_VERTICAL_ERROR", GpsFix::FIX_VERTICAL_ERROR, 0x10},
        {"FIX_GEOID_SEPARATION", GpsFix::FIX_GEOID_SEPARATION, 0x20},
        {"FIX_HEADING", GpsFix::FIX_HEADING, 0x40},
        {"FIX_MAGNETIC_VARIATION", GpsFix::FIX_MAGNETIC_VARIATION, 0x80},
        {"FIX_SPEED", GpsFix::FIX_SPEED, 0x100},
        {"FIX_VERTICAL_SPEED", GpsFix::FIX_VERTICAL_SPEED, 0x200},
        {"FIX_SATELLITES_USED", GpsFix::FIX_SATELLITES_USED, 0x400},
        {"FIX_MODE", GpsFix::FIX_MODE, 0x800},
        {"FIX_HDOP", GpsFix::FIX_HDOP, 0x1000},
        {"FIX_VDOP", GpsFix::FIX_VDOP, 0x2000},
        {"FIX_DGPS_AGE", GpsFix::FIX_DGPS_AGE, 0x4000},
        {"FIX_DGPS_STATION", GpsFix::FIX_DGPS_STATION, 0x8000},
        {"FIX_DEPTH", GpsFix::FIX_DEPTH, 0x10000},
        {"FIX_WATER_TEMPERATURE", GpsFix::FIX_WATER_TEMPERATURE, 0x20000},
        {"FIX_TIME_FROM_CLOCK", GpsFix::FIX_TIME_FROM_CLOCK, 0x40000},
        {"FIX_REPLAYED", GpsFix::FIX_REPLAYED, 0x80000},
        {"FIX_SIMULATED", GpsFix::FIX_SIMULATED, 0x80000000u},
    };
    // Union of the rows checked so far. A bit must still be clear in it before it is added, so two
    // flags sharing a bit fail at the later row. A new flag is covered only once it has a row
    // above.
    std::uint32_t seen = 0;
    for (const Bit& b : bits) {
        EXPECT_EQ(b.bit, b.value) << b.name;
        EXPECT_EQ(seen & b.bit, 0u) << b.name << " overlaps an earlier bit";
        seen |= b.bit;
    }
    // Code that reads the flags as a signed word finds a simulated fix
    // negative, and only that one.
    EXPECT_LT(static_cast<std::int32_t>(GpsFix::FIX_SIMULATED), 0);
    // Without the top bit the union is 0xFFFFF, or 1048575, which is positive as a signed word.
    EXPECT_GT(static_cast<std::int32_t>(seen & ~GpsFix::FIX_SIMULATED), 0);
}

TEST(GpsFix, ANewFixAndTheEmptyFixCarryNoInformation) {
    const GpsFix fresh;
    // Both fixes rest on the same member initialisers, so they get the same checks; a changed
    // default shows up in both.
    for (const GpsFix* fix : {&fresh, &GpsFix::empty()}) {
        EXPECT_EQ(fix->flags, 0u);
        EXPECT_TRUE(fix->isEmpty());
        EXPECT_FALSE(fix->has(GpsFix::FIX_POSITION));
        EXPECT_EQ(fix->time.year, 0);
        EXPECT_EQ(fix->time.month, 0);
        EXPECT_EQ(fix->time.day, 0);
        EXPECT_EQ(fix->time.millisecond, 0);
        EXPECT_EQ(fix->longitude, 0.0f);
        EXPECT_EQ(fix->latitude, 0.0f);
        EXPECT_EQ(fix->altitude, 0.0f);
        EXPECT_EQ(fix->geoidSeparation, 0.0f);
        EXPECT_EQ(fix->verticalSpeed, 0.0f);
        EXPECT_EQ(fix->satellitesUsed, 0);
        EXPECT_EQ(fix->fixMode, GpsFix::kModeInvalid);
        EXPECT_EQ(fix->dgpsStation, 0u);
        EXPECT_EQ(fix->waterTemperature, 0.0f);
    }
    EXPECT_EQ(&GpsFix::empty(), &GpsFix::empty()) << "one empty fix for the whole program";

    // Any bit, an origin bit included, makes the fix carry something; clear()
    // takes every field back.
    GpsFix fix;
    fix.flags = GpsFix::FIX_REPLAYED;
    EXPECT_FALSE(fix.isEmpty());
    // Neither field has its flag bit set here. clear() assigns a whole new GpsFix, so it resets
    // fields whether or not they were marked valid.
    fix.depth = 12.5f;
    fix.dgpsStation = 0xFFFF;
    fix.clear();
    EXPECT_TRUE(fix.isEmpty());
    EXPECT_EQ(fix.depth, 0.0f);
    EXPECT_EQ(fix.dgpsStation, 0u);
}

TEST(GpsFix, ModeNames) {
    struct Case {
        std::uint32_t flags;
        std::int32_t mode;
        const char16_t* name;
    } const cases[] = {
        {GpsFix::FIX_MODE, 0, u"Invalid"},
        {GpsFix::FIX_MODE, 1, u"Unknown"},
        {GpsFix::FIX_MODE, 2, u"2D"},
        {GpsFix::FIX_MODE, 3, u"3D"},
        {GpsFix::FIX_MODE, 4, u"2D diff"},
        {GpsFix::FIX_MODE, 5, u"3D diff"},
        {GpsFix::FIX_MODE, 6, u"PPS"},
        {GpsFix::FIX_MODE, 7, u"RTK"},
        {GpsFix::FIX_MODE, 8, u"Float RTK"},
        {GpsFix::FIX_MODE, 9, u"Estimated"},
        // Outside the table.
        {GpsFix::FIX_MODE, 10, u"Unknown"},
        {GpsFix::FIX_MODE, -1, u"Unknown"},
        {GpsFix::FIX_MODE | GpsFix::FIX_POSITION, 3, u"3D"},
        // Without the mode bit the value means nothing, whatever it holds.
        {0, 3, u"-"},
        {GpsFix::FIX_POSITION | GpsFix::FIX_HDOP, 5, u"-"},
        {0, 42, u"-"},
    };
    for (const auto& c : cases) {
        GpsFix fix;
        fix.flags = c.flags;
        fix.fixMode = c.mode;
        // Compares with the English text, so it holds only while os::tr hands the name back
        // unchanged.
        EXPECT_TRUE(fixModeName(fix) == c.name) << "mode " << c.mode << " flags " << c.flags;
    }
}

TEST(GpsFix, GlonassNumbers) {
    // The rows sit on both sides of each limit: 64 and 65, then 96 and 97. The negative numbers
    // would catch a check that ignored the sign, since -80 without it lies inside the range.
    struct Case {
        std::int32_t prn;
        bool glonass;
    } const cases[] = {{0, false},   {1, false},   {32, false},  {64, false},
                       {65, true},   {80, true},   {96, true},   {97, false},
                       {120, false}, {-65, false}, {-80, false}, {0x7FFFFFFF, false}};
    for (const auto& c : cases) EXPECT_EQ(isGlonassPrn(c.prn), c.glonass) << c.prn;
    // A default record claims neither that the satellite is in view nor that it is used. Nothing
    // in the struct derives isGlonass from prn, so whoever fills in the number has to set both.
    const SatelliteInfo satellite;
    EXPECT_EQ(satellite.usage, SatelliteInfo::kUsageNotReported);
    EXPECT_EQ(satellite.isGlonass, 0);
}

}  // namespace
}  // namespace app
