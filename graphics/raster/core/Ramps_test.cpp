/*
 * Checks ramps, noise and enhancement against literal values or against a table recomputed from
 * the same random sequence. Where a noise test needs exact values, it seeds the generator,
 * computes the table it expects, then seeds again with the same number before the painter draws.
 * This relies on expectedTable drawing as many values as NoiseTable::next and in the same order,
 * so a change to one needs the same change in the other.
 */
#include "graphics/raster/core/Ramps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/system/Random.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::makePainter;
using testing::pixelsOf;

// The four bytes are equal within each colour, so a blend of the two is one byte repeated and
// alpha is checked along with the rest.
constexpr Color kBlack = 0x00000000u;
constexpr Color kWhite = 0xFFFFFFFFu;

struct RampCase {
    std::uint32_t count;
    std::int32_t start, length;
    Color from, to;
    std::vector<Color> expected;
};

TEST(GradientRow, FillsFromRampAndTo) {
    // For start -2 and length 8, entry 1 has weight 3 * 1024 / 8 = 384, and 384 * 255 >> 10 is 95,
    // or 0x5F. Entry 0 is still from, because the start is clamped to 0.
    const RampCase cases[] = {
        {10,
         2,
         4,
         kBlack,
         kWhite,
         {0, 0, 0, 0x3F3F3F3Fu, 0x7F7F7F7Fu, kWhite, kWhite, kWhite, kWhite, kWhite}},
        // The start beyond the row: from up to the last entry, which is to.
        {10, 20, -1, kBlack, kWhite, {0, 0, 0, 0, 0, 0, 0, 0, 0, kWhite}},
        // A ramp that ends where it begins: to from its end on.
        {10, 0, 1, kBlack, kWhite, std::vector<Color>(10, kWhite)},
        {5, 2, 0, kBlack, kWhite, {0, kWhite, kWhite, kWhite, kWhite}},
        // A negative length is the whole count; alpha is ramped as well.
        {4, 0, -1, 0xFF000000u, 0x000000FFu, {0xFF000000u, 0xBF00003Fu, 0x7F00007Fu, 0x000000FFu}},
        // A start before the row weighs from the start.
        {6, -2, 8, kBlack, kWhite, {0, 0x5F5F5F5Fu, 0x7F7F7F7Fu, 0x9F9F9F9Fu, 0xBFBFBFBFu, kWhite}},
        {1, 0, 5, kBlack, kWhite, {kWhite}},
        // Extreme ends neither overflow nor reach past the row.
        {4, INT32_MIN, -1, kBlack, kWhite, {kWhite, kWhite, kWhite, kWhite}},
        {4, INT32_MAX, INT32_MAX, kBlack, kWhite, {0, 0, 0, kWhite}},
        {4, -1000, INT32_MAX, kBlack, kWhite, {0, 0, 0, kWhite}},
        {4, INT32_MIN, INT32_MAX, kBlack, kWhite, {kWhite, kWhite, kWhite, kWhite}},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " " << c.start << " " << c.length);
        std::vector<Color> row(c.count + 1, 0x12345678u);
        gradientRow(row.data(), c.count, c.from, c.to, c.start, c.length);
        EXPECT_EQ(std::vector<Color>(row.begin(), row.end() - 1), c.expected);
        EXPECT_EQ(row.back(), 0x12345678u);  // nothing past the count
    }
    // Without the early return for count 0, the clamp to n - 1 would give -1 and the closing fill
    // would write in front of the row.
    Color untouched = 0x12345678u;
    gradientRow(&untouched, 0, kBlack, kWhite, 0, -1);
    EXPECT_EQ(untouched, 0x12345678u);
}

// The table NoiseTable::next must build from the next 53 x 4 random values.
std::vector<std::int8_t> expectedTable(Color amplitude) {
    // Draws 212 values, entry by entry and lowest byte first. The cast to int8_t wraps large
    // amplitudes just as taking the low byte does.
    std::vector<std::int8_t> table;
    for (int i = 0; i < NoiseTable::Entries; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            const std::int32_t amp = static_cast<std::int32_t>((amplitude >> (8 * ch)) & 0xFF);
            table.push_back(static_cast<std::int8_t>(((16383 - os::randomInt()) * amp) / 16383));
        }
    return table;
}

Color jittered(Color base, const std::vector<std::int8_t>& table, int entry) {
    // The sum is a signed 32-bit value, so it can fall below 0 or pass 255 before fromClamped
    // limits it.
    auto ch = [&](int i) {
        return static_cast<std::int32_t>((base >> (8 * i)) & 0xFF) + table[4 * entry + i];
    };
    return color::fromClamped(ch(0), ch(1), ch(2), ch(3));
}

TEST(NoiseTable, WalksTheTableThenJumpsToARandomEntry) {
    const Color amplitude = 0x30201008u;
    const Color base = 0x80808080u;
    os::seedRandom(1234);
    const std::vector<std::int8_t> table = expectedTable(amplitude);
    // The jump is the draw right after the 212 table values, since walking through the table uses
    // no random numbers.
    const std::int32_t jump = static_cast<std::int32_t>(os::randomInt() * 52u / 32767u);

    os::seedRandom(1234);
    Painter p(Argb32, 1, 1);
    for (int i = 0; i < NoiseTable::Entries; ++i)
        ASSERT_EQ(NoiseTable::next(p, base, amplitude), jittered(base, table, i)) << i;
    EXPECT_EQ(p.noisePosition, jump);
    EXPECT_EQ(p.noiseAmplitude, amplitude);
    EXPECT_EQ(NoiseTable::next(p, base, amplitude), jittered(base, table, jump));

    // Every entry lies within the amplitude of each channel.
    for (int i = 0; i < NoiseTable::Entries; ++i) {
        EXPECT_LE(std::abs(table[4 * i + 0]), 8);
        EXPECT_LE(std::abs(table[4 * i + 3]), 0x30);
    }
}

TEST(NoiseTable, NewAmplitudeRebuildsTheTableAndKeepsThePosition) {
    const Color base = 0xFF00FF00u;  // clamped at both ends
    os::seedRandom(99);
    // The result is dropped; the call only moves the generator past the values of the first table.
    expectedTable(0x05050505u);
    const std::vector<std::int8_t> second = expectedTable(0x7F7F7F7Fu);

    os::seedRandom(99);
    Painter p(Argb32, 1, 1);
    for (int i = 0; i < 5; ++i) NoiseTable::next(p, base, 0x05050505u);
    // Five calls stay short of the table's end, so no jump is drawn between the two tables, and
    // the rebuilt one is read at entry 5. 0x7F is the largest amplitude whose jitter fits a signed
    // byte without wrapping.
    EXPECT_EQ(NoiseTable::next(p, base, 0x7F7F7F7Fu), jittered(base, second, 5));
    EXPECT_EQ(p.noisePosition, 6);
}

TEST(NoiseTable, AmplitudeZeroGivesTheBaseColour) {
    Painter p(Argb32, 1, 1);
    // Twice the table's length passes its end at least once, so a jump is made. No seed is set
    // here, and the checks hold wherever it lands.
    for (int i = 0; i < 2 * NoiseTable::Entries; ++i)
        ASSERT_EQ(NoiseTable::next(p, 0x80402010u, 0), 0x80402010u) << i;
    EXPECT_GE(p.noisePosition, 0);
    EXPECT_LT(p.noisePosition, NoiseTable::Entries);
}

TEST(NoiseTable, PositionOutsideTheTableStartsAtItsFirstEntry) {
    const Color amplitude = 0x10101010u;
    const Color base = 0x80808080u;
    // 53 is the first position past the table. The reset to 0 draws no random number, so the
    // expected table still matches.
    for (std::int32_t position : {53, 1000, -1, INT32_MIN}) {
        SCOPED_TRACE(position);
        os::seedRandom(7);
        const std::vector<std::int8_t> table = expectedTable(amplitude);
        os::seedRandom(7);
        Painter p(Argb32, 1, 1);
        p.noisePosition = position;
        EXPECT_EQ(NoiseTable::next(p, base, amplitude), jittered(base, table, 0));
        EXPECT_EQ(p.noisePosition, 1);
    }
}

TEST(Enhance, RaisesSaturationAndContrastOfTheWholeSurface) {
    struct Case {
        std::int32_t format;
        std::vector<std::uint32_t> before, after;
    } const cases[] = {
        {Argb32,
         {0x64646464u, 0x40000000u, 0xFFFFFFFFu, 0xFF3232C8u},
         {0xC8848484u, 0x80000000u, 0xFFFFFFFFu, 0xFF2020FFu}},
        // 100, 100, 100 reads as 96, 100, 96: grey 65.
        {Rgb565, {0x632C, 0x0000, 0xFFFF, 0xF800}, {0x7C2F, 0x0000, 0xFFFF, 0xF800}},
        {Rgb555, {0x318C, 0x0000, 0x7FFF, 0x03E0}, {0x4210, 0x0000, 0x7FFF, 0x03E0}},
    };
    // For 0xFF3232C8 the mean is 100 and the grey 68: 50 becomes 32, 200 becomes 332 and is cut to
    // 255, and full alpha stays at 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter p = makePainter(c.format, 2, 2, 0, {c.before[0], c.before[1], c.before[2], c.before[3]});
        p.setClip(Rect{0, 0, 1, 1});  // the clip is not used
        p.enhance();
        EXPECT_EQ(pixelsOf(p), c.after);
    }
    Painter empty(Argb32);
    empty.enhance();  // no pixels: nothing
    EXPECT_FALSE(empty.isValid());
}

}  // namespace

}  // namespace graphics
