#include "base/geometry/FixedTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

namespace os {

namespace {

constexpr std::int32_t kQuarter = 0x20000000;
constexpr std::int32_t kHalf = 0x40000000;

double radians(std::int64_t angle) { return static_cast<double>(angle) * std::numbers::pi / kHalf; }

TEST(FixedTrig, TheTableIsTheRoundedQuarterWave) {
    for (int k = 0; k < 256; ++k) {
        const double exact = 32768.0 * std::sin(k * std::numbers::pi / 512.0);
        EXPECT_EQ(detail::kFixedSineTable[k], static_cast<std::int32_t>(std::lround(exact))) << "entry " << k;
    }
}

TEST(FixedTrig, KnownValues) {
    struct Case {
        const char* what;
        std::int32_t (*f)(std::int32_t);
        std::int32_t angle;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"sin 0", fixedSin, 0, 0},
        {"sin 90", fixedSin, kQuarter, 0x8000},
        {"sin -90", fixedSin, -kQuarter, -0x8000},
        {"sin 180", fixedSin, kHalf, 0},
        {"sin -180", fixedSin, -kHalf, 0},
        {"cos 0", fixedCos, 0, 0x8000},
        {"cos 90", fixedCos, kQuarter, 0},
        {"cos -90", fixedCos, -kQuarter, 0},
        {"cos 180", fixedCos, kHalf, -0x8000},
        {"cos -180", fixedCos, -kHalf, -0x8000},
        {"sin, last step before 90", fixedSin, 0x1FF00000, 0x8000},
        {"core, last step below 90", fixedSineCore, -0x1FE00001, -0x8000},
        {"core at 90 (no table entry 256)", fixedSineCore, kQuarter, 0x8000},
        {"core at -90", fixedSineCore, -kQuarter, -0x8000},
        {"core folds past 90", fixedSineCore, kHalf - 0x10100000, 23241},
        {"sin 45, a step boundary", fixedSin, 0x10000000, 23170},
        {"sin inside step 128", fixedSin, 0x10100000, 23241},
        {"sin -45 - a step", fixedSin, -0x10100000, -23241},
        {"cos 45", fixedCos, 0x10000000, 23170},
        {"cos -135", fixedCos, -0x30000000, -23170},
        {"cos squared 0", fixedCosSquared, 0, 0x40000000},
        {"cos squared 180", fixedCosSquared, kHalf, 0x40000000},
        {"cos squared 90", fixedCosSquared, kQuarter, 0},
        {"cos squared 45", fixedCosSquared, 0x10000000, 23170 * 23170},
        // Whole turns drop away: 360 and -360 degrees are 0, 270 is -90.
        {"sin 360", fixedSin, INT32_MIN, 0},
        {"cos 360", fixedCos, INT32_MIN, 0x8000},
        {"sin 270", fixedSin, 0x60000000, -0x8000},
        {"sin -315", fixedSin, -0x70000000, 23170},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.angle), c.expected) << c.what;
}

TEST(FixedTrig, SinCosAgreesWithSinAndCos) {
    for (std::int64_t a = -kHalf; a <= kHalf; a += 0x00F00001) {
        std::int32_t s = 0;
        std::int32_t c = 0;
        fixedSinCos(static_cast<std::int32_t>(a), s, c);
        EXPECT_EQ(s, fixedSin(static_cast<std::int32_t>(a))) << a;
        EXPECT_EQ(c, fixedCos(static_cast<std::int32_t>(a))) << a;
    }
    for (std::int32_t a : {0, kQuarter, -kQuarter, kHalf, -kHalf}) {
        std::int32_t s = 7;
        std::int32_t c = 7;
        fixedSinCos(a, s, c);
        EXPECT_EQ(s, fixedSin(a)) << a;
        EXPECT_EQ(c, fixedCos(a)) << a;
    }
}

TEST(FixedTrig, FollowsTheSineWithinTwoSteps) {
    // Table rounding (half a step), interpolation (well under one) and the
    // rounding down of the interpolation (under one).
    for (std::int64_t a = -kHalf; a <= kHalf; a += 0x0003F001) {
        const auto angle = static_cast<std::int32_t>(a);
        EXPECT_LE(std::abs(fixedSin(angle) - 32768.0 * std::sin(radians(a))), 2.0) << a;
        EXPECT_LE(std::abs(fixedCos(angle) - 32768.0 * std::cos(radians(a))), 2.0) << a;
    }
}

TEST(FixedTrig, Bearings) {
    struct Case {
        std::int32_t x, y, expected;
    };
    const Case cases[] = {
        {1, 1, 0x10000000},
        {1, -1, 0x30000000},
        {-7, -7, -0x30000000},
        {-3, 3, -0x10000000},
        {0, -5, kHalf},
        {0, 5, 0},
        {0, 0, 0},
        {-5, 0, -kQuarter},
        {5, 0, kQuarter},
        {100000, 100000, 0x10000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedBearing(c.x, c.y), c.expected) << c.x << ", " << c.y;
        if (c.x != 0 && c.y != 0) {
            EXPECT_EQ(fixedBearingEstimate(c.x, c.y), c.expected) << c.x << ", " << c.y;
            EXPECT_EQ(fixedBearingCorrection(c.x, c.y, c.expected), 0) << c.x << ", " << c.y;
        }
    }
    EXPECT_EQ(fixedBearingCorrection(0, 0, 0x1234), 0);
    // The estimate is linear between the 45-degree multiples.
    EXPECT_EQ(fixedBearingEstimate(1, 3), 0x10000000 - 0x10000000 / 2);
    EXPECT_EQ(fixedBearingEstimate(-3, -1), -(0x30000000 - 0x10000000 / 2));
}

// Exact bearings either side of the scaling limits of the correction, worked
// through its steps: e = estimate, m = max(|x|, |y|), (x', y') the scaled
// vector, h = hypot(x', y') (rounded roots, components halved below 2^15
// first when large), S = sine core of e, C = sine core of
// 0x20000000 - |e|, r = ((y' S - x' C) / h) 10441, bearing = e - r.
TEST(FixedTrig, BearingsAtTheScalingLimits) {
    struct Case {
        std::int32_t x, y, expected;
    };
    const Case cases[] = {
        // e = 0x10000000 - 268435456 * 799 / 2199 = 170900245.  m = 1499 < 1500:
        // x' = 700 * 92683 / 1499 = 43280, y' = 92683; h = hypot = 4 * 25572 = 102288
        // (both halved twice: root of 10820^2 + 23170^2 = 25571.9 -> 25572).
        // S: step 81, f = 1030933, 15624 + (1030933 * 176 >> 21) = 15710;
        // C: step 174, f = 1066219, 28707 + (1066219 * 96 >> 21) = 28755.
        // (92683 * 15710 - 43280 * 28755) / 102288 = 211533530 / 102288 = 2068;
        // r = 21591988; 170900245 - 21591988 = 149308257.
        {700, 1499, 149308257},
        // e = 0x10000000 - 268435456 * 800 / 2200 = 170822563.  m = 1500: as it is;
        // h = isqrt(700^2 + 1500^2) = 1655.  S = 15624 + (953251 * 176 >> 21) = 15704;
        // C = 28707 + (1143901 * 96 >> 21) = 28759.
        // (1500 * 15704 - 700 * 28759) / 1655 = 3424700 / 1655 = 2069;
        // r = 21602429; 170822563 - 21602429 = 149220134.
        {700, 1500, 149220134},
        // e = 0x10000000 - 268435456 * 52683 / 132683 = 161850701.  m = 92683: as it
        // is; h = 4 * isqrt(10000^2 + 23170^2) = 4 * 25236 = 100944.
        // S = 14912 + (369997 * 179 >> 21) = 14943; C = 29086 + (1727155 * 92 >> 21) = 29161.
        // (92683 * 14943 - 40000 * 29161) / 100944 = 218522069 / 100944 = 2164;
        // r = 22594324; 161850701 - 22594324 = 139256377.
        {40000, 92683, 139256377},
        // e = 0x10000000 - 268435456 * 52684 / 132684 = 161849481.  m = 92684 > 92683:
        // k = 2, (x', y') = (20000, 46342); h = 2 * isqrt(10000^2 + 23171^2) = 2 * 25237
        // = 50474.  S = 14912 + (368777 * 179 >> 21) = 14943;
        // C = 29086 + (1728375 * 92 >> 21) = 29161.
        // (46342 * 14943 - 20000 * 29161) / 50474 = 109268506 / 50474 = 2164;
        // r = 22594324; 161849481 - 22594324 = 139255157.
        {40000, 92684, 139255157},
        // The same mirrored into the third quadrant: e = -(0x30000000 - 268435456 *
        // 52684 / 132684) = -698720393; (x', y') = (-46342, -20000), S = -29161,
        // C = -14943; (-20000 * -29161 - -46342 * -14943) / 50474 = -2164;
        // r = -22594324; -698720393 + 22594324 = -676126069.
        {-92684, -40000, -676126069},
        // e = 0x30000000 - 268435456 * 1498 / 1500 = 537228826; m = 1499:
        // (x', y') = (92683, -92683 / 1499) = (92683, -61); h = 4 * isqrt(23170^2 + 15^2)
        // = 92680.  S: folded to 536512998, step 255 = 32768; C = -(357914 * 201 >> 21)
        // = -34.  (-61 * 32768 - 92683 * -34) / 92680 = 1152374 / 92680 = 12;
        // r = 125292; 537228826 - 125292 = 537103534.
        {1499, -1, 537103534},
    };
    for (const Case& c : cases) EXPECT_EQ(fixedBearing(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(FixedTrig, BearingFollowsAtan2) {
    // One correction step is 10441 units; the correction takes the estimate
    // to within a few steps of the true direction, at every length.
    int checked = 0;
    for (std::int64_t a = -kHalf + 0x00100000; a <= kHalf; a += 0x00C00007) {
        for (double length : {5.0, 1000.0, 1500.0, 50000.0, 92683.0, 3.0e6, 1.0e9}) {
            const auto x = static_cast<std::int32_t>(std::lround(length * std::sin(radians(a))));
            const auto y = static_cast<std::int32_t>(std::lround(length * std::cos(radians(a))));
            if (x == 0 || y == 0) continue;
            const double truth =
                std::atan2(static_cast<double>(x), static_cast<double>(y)) * kHalf / std::numbers::pi;
            EXPECT_LE(std::abs(fixedBearing(x, y) - truth), 3 * 10441.0) << x << ", " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(FixedTrig, ScaledCopiesHaveTheSameBearing) {
    // Above 92683 the components are divided down, below 1500 multiplied up.
    struct Case {
        std::int32_t x, y, factor;
    };
    const Case cases[] = {{3, 7, 100000}, {-11, 5, 20000}, {-2, -9, 200000}, {13, -4, 9}, {1, 2, 1000000000}};
    for (const Case& c : cases) {
        const std::int32_t small = fixedBearing(c.x, c.y);
        const std::int32_t large = fixedBearing(c.x * c.factor, c.y * c.factor);
        EXPECT_LE(std::abs(static_cast<std::int64_t>(small) - large), 10441) << c.x << ", " << c.y;
    }
    // Extreme components neither overflow nor leave the range.
    for (std::int32_t x : {INT32_MIN, INT32_MAX}) {
        for (std::int32_t y : {INT32_MIN, INT32_MAX}) {
            const std::int32_t b = fixedBearing(x, y);
            EXPECT_GT(b, -kHalf);
            EXPECT_LE(b, kHalf);
            EXPECT_LE(std::abs(static_cast<std::int64_t>(b) - fixedBearing(x > 0 ? 1 : -1, y > 0 ? 1 : -1)),
                      10441);
        }
    }
}

}  // namespace

}  // namespace os
