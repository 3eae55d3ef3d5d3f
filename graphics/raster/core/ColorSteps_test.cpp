/*
 * Checks the gradient steps against increments worked out by hand, first for one linear step, then
 * for the three-stop and double three-stop builders that are made of such steps, and last the
 * wrapping pair product. The linear cases run from a table whose names are printed on failure. The
 * multi-stop tests choose position 255, so that a channel falling or rising by 255 over the first
 * half moves exactly one level per unit.
 */
#include "graphics/raster/core/ColorSteps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace graphics {

namespace {

using Increments = std::array<std::int32_t, 3>;

// Copies the raw array into a std::array, which compares element by element; two raw arrays would
// decay to pointers and compare by address.
Increments incrementsOf(const ColorStep& step) {
    return {step.increment[0], step.increment[1], step.increment[2]};
}

TEST(ColorSteps, IncrementsPerChannelInUnitsOfTwoToTheMinus23) {
    struct Case {
        const char* name;
        Color a, b;
        std::int32_t length;
        Increments expected;
    };
    // One level per unit is 1 << 23 = 8388608, so 255 levels over 255 units give exactly that, and
    // 32 levels over 16 units give twice as much.
    const Case cases[] = {
        {"byte 0 up by 255 over 255", 0x000000, 0x0000FF, 255, {8388608, 0, 0}},
        {"byte 0 down by 255 over 255", 0x0000FF, 0x000000, 255, {-8388608, 0, 0}},
        // Bytes 0x30, 0x20, 0x10 to 0x10, 0x20, 0x30: -32, 0, +32 levels over 16.
        {"each byte on its own", 0x102030, 0x302010, 16, {-16777216, 0, 16777216}},
        // Signed division truncates toward zero: -1 * 2^23 / 3 = -2796202.67.
        {"truncation toward zero", 0x000001, 0x000000, 3, {-2796202, 0, 0}},
        {"the alpha byte plays no part", 0xFF000000, 0x00000000, 10, {0, 0, 0}},
        {"a negative length runs backwards", 0x000000, 0xFFFFFF, -255, {-8388608, -8388608, -8388608}},
        // Length 0 has nothing to divide by: the gradient stays at its start.
        {"length 0", 0x000000, 0xFFFFFF, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ColorStep step = makeColorStep(c.a, c.b, c.length);
        EXPECT_EQ(step.start, c.a) << c.name;
        EXPECT_EQ(incrementsOf(step), c.expected) << c.name;
    }
}

TEST(ColorSteps, ThreeStopStepsTurnAtThePosition) {
    const ThreeStopStep step = makeThreeStopStep(0x000000, 0x0000FF, 0x00FF00, 255);
    EXPECT_EQ(step.start, 0x000000u);
    EXPECT_EQ(step.position, 255);
    // Byte 0 climbs from 0 to 255 in the first half; in the second it falls again while byte 1
    // climbs. As 65280 is 255 * 256, those increments are exactly -32768 and 32768, with no
    // truncation.
    EXPECT_EQ(incrementsOf(step.first), (Increments{8388608, 0, 0}));
    // The middle colour to the end over 65535 - 255 = 65280.
    EXPECT_EQ(incrementsOf(step.second), (Increments{-(255 << 23) / 65280, (255 << 23) / 65280, 0}));
    EXPECT_EQ(step.second.start, 0x0000FFu);

    // At either end one half has no length, and no increments.
    EXPECT_EQ(incrementsOf(makeThreeStopStep(0, 0xFFFFFF, 0, 0).first), (Increments{0, 0, 0}));
    // Position 65535 leaves 65535 - 65535 = 0 for the second half.
    EXPECT_EQ(incrementsOf(makeThreeStopStep(0, 0xFFFFFF, 0, 65535).second), (Increments{0, 0, 0}));
}

TEST(ColorSteps, DoubleThreeStopStepsShareThePosition) {
    const DoubleThreeStopStep step =
        makeDoubleThreeStopStep(0x000000, 0x0000FF, 0x000000, 0xFFFFFF, 0x00FFFF, 0x00FF00, 255);
    EXPECT_EQ(step.position, 255);
    EXPECT_EQ(step.startA, 0x000000u);
    EXPECT_EQ(step.startB, 0xFFFFFFu);
    // The order is a to b, b to c, d to e, e to f. In the third step only byte 2 changes, from
    // 0xFF to 0, hence the single negative entry in the last place.
    const Increments expected[4] = {
        {8388608, 0, 0},
        {-(255 << 23) / 65280, 0, 0},
        {0, 0, -8388608},
        {-(255 << 23) / 65280, 0, 0},
    };
    const Color starts[4] = {0x000000, 0x0000FF, 0xFFFFFF, 0x00FFFF};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(incrementsOf(step.steps[i]), expected[i]) << "step " << i;
        EXPECT_EQ(step.steps[i].start, starts[i]) << "step " << i;
    }
}

TEST(ColorSteps, PairScalingMultipliesBothIn32Bits) {
    // The second product below is 65536 * 65537 = 2^32 + 65536, of which 65536 remains.
    EXPECT_EQ(scalePair(3, {4, -5}), (Point{12, -15}));
    EXPECT_EQ(scalePair(-2, {7, 0}), (Point{-14, 0}));
    // 65536 * 65536 does not fit: 32-bit products keep the low bits.
    EXPECT_EQ(scalePair(65536, {65536, 65537}), (Point{0, 65536}));
}

}  // namespace

}  // namespace graphics
