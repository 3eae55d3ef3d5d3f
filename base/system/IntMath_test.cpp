/*
 * Pins down the arithmetic of os in three ways: tables of chosen inputs at limits and sign
 * changes, long runs over random or evenly spaced inputs, and comparisons with the entries of the
 * sine and arctangent tables. The entries have a test of their own against long double results,
 * which lets the trigonometry tests use them as expected values. Where the entry to be read is
 * known the results must be equal; elsewhere the tolerance follows from the step of the table or
 * the bits a shift drops. The random engines have fixed seeds, so a failing input comes up again
 * on the next run.
 */
#include "base/system/IntMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "base/system/TrigTables.h"

namespace os {

namespace {

using os::detail::kAtanTable;
using os::detail::kSineTable;
using os::detail::kSineTableQ16;

// The long double value serves for computing references. The two floats are the nearest to pi and
// 2 pi, both slightly above the true value, and kTwoPiF is exactly twice kPiF, so results at these
// angles can be compared for equality.
constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr float kPiF = 3.1415927410125732f;
constexpr float kTwoPiF = 6.2831854820251465f;

// --- Conversions --------------------------------------------------------------

TEST(IntMath, FloatToIntTakesTheFloor) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // Truncation would give 0 for -0.5 and for -1e-30, the floor is -1. 8388607.5 is the largest
    // float that still has a fraction, and 2147483520 is 2^31 - 128, the last float below 2^31.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.5f, 1},
        {-0.5f, -1},
        {-1.5f, -2},
        {-0.25f, -1},
        {0.999f, 0},
        {-3.0f, -3},
        {3.0f, 3},
        {1e-30f, 0},
        {-1e-30f, -1},
        {8388607.5f, 8388607},
        {-8388607.5f, -8388608},
        {16777216.0f, 16777216},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(os::floatToInt(c.in), c.out) << c.in;
}

TEST(IntMath, FloatToIntMatchesFloorOverRandomValues) {
    // Random bit patterns rather than random values: the exponents come out evenly spread, so tiny
    // numbers and subnormals are tried as often as their share of the patterns.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    int checked = 0;
    while (checked < 200000) {
        const float f = std::bit_cast<float>(bits(rng));
        // Written as a negated comparison so that NaN is skipped too: it compares false with
        // everything. Skipped patterns do not count, so 200000 usable values are really compared.
        if (!(std::fabs(f) < 2147483520.0f)) continue;  // floors that fit 32 bits
        ASSERT_EQ(os::floatToInt(f), static_cast<std::int32_t>(std::floor(f))) << f;
        ++checked;
    }
}

TEST(IntMath, DoubleToIntTakesTheFloor) {
    EXPECT_EQ(os::doubleToInt(-0.5), -1);
    EXPECT_EQ(os::doubleToInt(-0.0), 0);
    EXPECT_EQ(os::doubleToInt(0.0), 0);
    // The value lies above the largest 32-bit integer, but its floor still fits.
    EXPECT_EQ(os::doubleToInt(2147483647.9), 2147483647);
    EXPECT_EQ(os::doubleToInt(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(os::doubleToInt(-1e-300), -1);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> wide(-2147483648.0, 2147483647.0);
    std::uniform_real_distribution<double> narrow(-4.0, 4.0);
    // Odd rounds draw from the whole 32-bit range, even rounds from -4 to 4, because values near
    // zero would hardly ever come up in the wide range.
    for (int i = 0; i < 100000; ++i) {
        const double d = (i & 1) ? wide(rng) : narrow(rng);
        ASSERT_EQ(os::doubleToInt(d), static_cast<std::int32_t>(std::floor(d))) << d;
    }
}

// --- Square roots and lengths ---------------------------------------------------

// floor and nearest roots checked with exact integer arithmetic.
void expectRoots(std::uint32_t n) {
    // Held in 64 bits: for r = 65535 the square of r + 1 is 2^32, which would wrap to 0 in 32
    // bits. The ASSERT macros leave only this helper, so the caller's loop goes on after a
    // failure.
    const std::uint64_t r = os::isqrt(n);
    ASSERT_LE(r * r, n) << n;
    ASSERT_GT((r + 1) * (r + 1), n) << n;
    const std::uint64_t q = os::isqrtRounded(n);
    // |sqrt(n) - q| < 1/2, squared and times 4; no tie is possible.
    ASSERT_LT(4 * q * q, 4 * std::uint64_t(n) + 4 * q + 1) << n;
    // For n = 15 the root 4 gives 81 against 60 and passes; 3 would give 49 and fail as too small.
    ASSERT_GT(4 * q * q + 4 * q + 1, 4 * std::uint64_t(n)) << n;
}

TEST(IntMath, IntegerSquareRoots) {
    EXPECT_EQ(os::isqrt(15), 3u);
    EXPECT_EQ(os::isqrtRounded(15), 4u);
    EXPECT_EQ(os::isqrt(0xFFFFFFFFu), 65535u);
    EXPECT_EQ(os::isqrtRounded(0xFFFFFFFFu), 65536u);
    // The step from r to r + 1 comes between r * r + r and the next integer: 2 gives 1 but 3 gives
    // 2, 6 gives 2 but 7 gives 3, 12 gives 3 but 13 gives 4.
    const std::uint32_t rounded[17] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4};
    for (std::uint32_t n = 0; n <= 16; ++n) EXPECT_EQ(os::isqrtRounded(n), rounded[n]) << n;
    for (std::uint32_t n = 0; n < 200000; ++n) expectRoots(n);
    std::mt19937 rng(3);
    for (int i = 0; i < 200000; ++i) expectRoots(rng());
    // 65535 is the largest r whose square fits in 32 bits, and r * r + r + 1 still fits for it, so
    // none of these arguments wraps.
    for (std::uint32_t r = 65530; r <= 65535; ++r) {
        expectRoots(r * r - 1);
        expectRoots(r * r);
        expectRoots(r * r + r);      // below (r + 1/2)^2
        expectRoots(r * r + r + 1);  // above it
    }
}

TEST(IntMath, SixtyFourBitRoundedRoot) {
    EXPECT_EQ(os::isqrt64(15), 4u);
    EXPECT_EQ(os::isqrt64(0xFFFFFFFFull), 65536u);
    EXPECT_EQ(os::isqrt64(0x100000000ull), 65536u);
    // 3037000499 is the largest integer whose square stays below 2^63.
    EXPECT_EQ(os::isqrt64(std::uint64_t{3037000499} * 3037000499), 3037000499u);
    // 2^32 would not fit: the largest root stays at 0xFFFFFFFF.
    EXPECT_EQ(os::isqrt64(0xFFFFFFFF00000000ull), 0xFFFFFFFFu);
    // 0xFFFFFFFF00000000 is r * r + r for r = 0xFFFFFFFF, the last value that rounds down to r.
    // From one above it the nearest root is 2^32, and the result is held at r.
    EXPECT_EQ(os::isqrt64(0xFFFFFFFF00000001ull), 0xFFFFFFFFu);
    EXPECT_EQ(os::isqrt64(~0ull), 0xFFFFFFFFu);
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100000; ++i) {
        // The shift varies the size of n, from the full 64 bits down to 33 bits and fewer.
        const std::uint64_t n = rng() >> (i % 32);
        // 4 * q * q can come close to 2^66, so the check needs 128 bits.
        const unsigned __int128 q = os::isqrt64(n);
        // The largest root may be a held value instead of the nearest one, and then the
        // inequalities below need not hold.
        if (q == 0xFFFFFFFFu) continue;
        const unsigned __int128 m = n;
        ASSERT_LT(4 * q * q, 4 * m + 4 * q + 1) << n;
        ASSERT_GT(4 * q * q + 4 * q + 1, 4 * m) << n;
    }
}

TEST(IntMath, Hypot) {
    EXPECT_EQ(os::hypot(3, 4), 5u);
    EXPECT_EQ(os::hypot(-3, -4), 5u);
    // The sum of squares is 4294791200, which fits in 32 unsigned bits but not in signed ones.
    EXPECT_EQ(os::hypot(46340, 46340), 65535u);  // exact path, sum of squares above 2^31
    EXPECT_EQ(os::hypot(46341, 0), 46340u);      // shifted by 1: 23170 * 2
    // The magnitude 2^31 exists only as an unsigned number, so the component must not be negated
    // as a signed one.
    EXPECT_EQ(os::hypot(std::numeric_limits<std::int32_t>::min(), 0), 2147483648u);
    std::mt19937 rng(9);
    for (int i = 0; i < 100000; ++i) {
        // The two shifts run independently, 31 * 31 pairs in all, so long vectors, short ones and
        // very unequal components are all tried. The shift of a negative number keeps its sign.
        const auto a = static_cast<std::int32_t>(rng()) >> (i % 31);
        const auto b = static_cast<std::int32_t>(rng()) >> ((i / 31) % 31);
        const double exact = std::hypot(double(a), double(b));
        // The magnitude is taken in double because the lowest 32-bit integer has no positive
        // counterpart.
        const std::uint32_t m =
            std::max(std::uint32_t(std::fabs(double(a))), std::uint32_t(std::fabs(double(b))));
        // Each component loses less than 2^s to the shift; the root rounds.
        const double slack = m <= 46340 ? 0.5 : std::ldexp(2.0, int(os::bitLength(m >> 15)));
        // For m = 46341, m >> 15 is 1 and its bit length is 1, so the components are shifted by 1
        // and the slack is 4.
        ASSERT_NEAR(double(os::hypot(a, b)), exact, slack) << a << ", " << b;
    }
}

TEST(IntMath, ScaledHypotOnEveryPath) {
    struct Case {
        std::int32_t a, b;
        std::uint32_t c;
    };
    // The rows are chosen by the larger component: below 2^15, below 2^20, below 2^25 and above.
    // 2047 and 2048 lie on either side of the branch inside the small path.
    const Case cases[] = {
        {3, 4, 256},
        {2047, 1000, 128},
        {2048, 1000, 128},
        {30000, -30000, 181},
        {-500000, 100000, 200},
        {1 << 24, 1 << 23, 64},
        {2000000000, 5, 256},
        {0, 0, 100},
    };
    for (const Case& k : cases) {
        const double exact = std::hypot(k.a * std::sqrt(k.c / 256.0), double(k.b));
        const double m = std::max(std::fabs(double(k.a)), std::fabs(double(k.b)));
        // The small path truncates the scaled square; the others drop the
        // low 5, 10 or 16 bits of both components.
        const int lost = m < 32768 ? 0 : m < (1 << 20) ? 5 : m < (1 << 25) ? 10 : 16;
        // Twice the weight of the dropped bits: 64 for 5 bits, 2048 for 10 and 131072 for 16.
        const double slack = lost == 0 ? 1.5 : std::ldexp(2.0, lost);
        EXPECT_NEAR(double(os::scaledHypot(k.a, k.b, k.c)), exact, slack)
            << k.a << ", " << k.b << ", " << k.c;
    }
    EXPECT_EQ(os::scaledHypot(3, 4, 256), 5u);
    EXPECT_EQ(os::scaledHypot(4, 3, 64), 4u);  // 2 and 3 → 3.6, rounded
    // Both branches of the small path agree on 256 = 1.0.
    for (std::int32_t a : {2047, 2048, 20000}) EXPECT_EQ(os::scaledHypot(a, 7, 256), os::hypot(a, 7));
}

TEST(IntMath, MulDiv) {
    struct Case {
        std::int32_t a, b, c, out;
    };
    // -7 * 1 / 2 is -3.5 and gives -3, where a floor would give -4. A zero divisor gives -1
    // whatever the signs, even for 0 * 0.
    const Case cases[] = {
        {7, 3, 2, 10},
        {-7, 3, 2, -10},
        {7, -3, -2, 10},
        {-7, 1, 2, -3},
        {65536, 65536, 65536, 65536},                                 // the product needs 64 bits
        {65536, 65536, 2, std::numeric_limits<std::int32_t>::min()},  // low 32 bits of 2^31
        {2147483647, 2147483647, 2147483647, 2147483647},
        {5, 6, 0, -1},
        {0, 0, 0, -1},
        {-100, 100, 0, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(os::mulDiv(k.a, k.b, k.c), k.out) << k.a << "*" << k.b << "/" << k.c;
}

// The integer path while b fits in 32 bits, single precision beyond.
TEST(IntMath, MulDiv64) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t a, b, c, out;
    };
    // For kMax * 2 / 2 the product 2^64 - 2 wraps to -2, hence the quotient -1. In the row with 7
    // and 2^40 the floats around the result are 2^18 apart, and the expected value is 9786710 *
    // 262144, the multiple that the rounded steps arrive at.
    const Case cases[] = {
        {std::int64_t{1} << 40, 3, 3, std::int64_t{1} << 40},
        {-7, 3, 2, -10},  // truncated toward zero
        {7, -3, -2, 10},
        // The widest b of the integer path, both signs: exact to the unit.
        {1, 0xFFFFFFFFll, 1, 0xFFFFFFFFll},
        {3, -0xFFFFFFFFll, 1, -0x2FFFFFFFDll},
        {std::int64_t{1} << 20, 0xFFFFFFFFll, std::int64_t{1} << 20, 0xFFFFFFFFll},
        // The product wraps modulo 2^64 instead of leaving the word.
        {std::int64_t{1} << 62, 8, 1, 0},
        {std::int64_t{1} << 62, 2, 1, kMin},
        {kMax, 2, 2, -1},
        // The one quotient past the range wraps onto itself.
        {kMin, 1, -1, kMin},
        {kMax, 1, -1, -kMax},
        // No quotient by zero, on either path.
        {5, 6, 0, -1},
        {0, 0, 0, -1},
        {5, std::int64_t{1} << 40, 0, -1},

        // Through float.  2^32 + 1 has no float: it becomes 2^32, where the
        // integer path would give the odd value.
        {1, 0x100000001ll, 1, 0x100000000ll},
        {-1, 0x100000001ll, 1, -0x100000000ll},
        {1, -0x100000001ll, 1, -0x100000000ll},
        // b / c first: 2^40 / 2^20 is exact, times 3.
        {3, std::int64_t{1} << 40, std::int64_t{1} << 20, 3 << 20},
        // 7 * 2^40 / 3 is 2565527131477; the float of 2^40 / 3 keeps only 24
        // bits, and the product with them.
        {7, std::int64_t{1} << 40, 3, 2565527306240ll},
        // Where the float leaves the 64-bit range the result saturates.
        {kMax, std::int64_t{1} << 40, 1, kMax},
        {kMax, std::int64_t{1} << 40, -1, kMin},
        {kMin, -(std::int64_t{1} << 40), 1, kMax},
    };
    for (const Case& k : cases)
        EXPECT_EQ(os::muldiv64(k.a, k.b, k.c), k.out) << k.a << "*" << k.b << "/" << k.c;
}

TEST(IntMath, BitLengthAndBitsFor) {
    // Each row is an input and its result. The pairs around a power of two show the step: 255
    // takes 8 bits, 256 takes 9.
    const std::uint32_t lengths[][2] = {{0, 0},   {1, 1},   {2, 2},        {3, 2},
                                        {255, 8}, {256, 9}, {0x10000, 17}, {0xFFFFFFFFu, 32}};
    for (const auto& l : lengths) EXPECT_EQ(os::bitLength(l[0]), l[1]) << l[0];
    // 256 items are numbered 0 to 255 and need 8 bits, one more item needs 9. For n = 0, n - 1
    // would wrap to 0xFFFFFFFF and give 32, so 0 must be caught first.
    const std::uint32_t bits[][2] = {{0, 0}, {1, 0},   {2, 1},   {3, 2},           {4, 2},
                                     {5, 3}, {256, 8}, {257, 9}, {0xFFFFFFFFu, 32}};
    for (const auto& b : bits) EXPECT_EQ(os::bitsFor(b[0]), b[1]) << b[0];
}

// --- Tables ------------------------------------------------------------------

TEST(IntMathTables, MatchTheLibraryToTheLastBit) {
    for (int k = 0; k <= 90; ++k) {
        // kPiL makes the whole expression long double, so the reference is worked out in that type
        // and then rounded to float.
        const long double s = std::sin(k * kPiL / 180);
        EXPECT_EQ(kSineTable[k], static_cast<float>(s)) << k;
        // Cut toward zero; the guard keeps sin(30) = 1/2 from rounding below.
        EXPECT_EQ(kSineTableQ16[k], static_cast<std::int32_t>(std::floor(65536 * s + 1e-9L))) << k;
    }
    EXPECT_EQ(kSineTableQ16[0], 0);
    EXPECT_EQ(kSineTableQ16[30], 32768);
    EXPECT_EQ(kSineTableQ16[90], 65536);
    EXPECT_EQ(kSineTable[90], 1.0f);
    // The index is the ratio in hundredths, 0 to 1, which covers angles up to 45 degrees.
    for (int k = 0; k <= 100; ++k) EXPECT_EQ(kAtanTable[k], static_cast<float>(std::atan(k / 100.0L))) << k;
}

// --- Trigonometry ----------------------------------------------------------------

// The table value of sin(d degrees) for whole degrees, by quadrant.
float tableSinDegrees(int d) {
    // The % operator keeps the sign of d, so a turn is added and the remainder taken again: -60
    // becomes 300, and the last branch returns minus the entry for 60.
    const int r = ((d % 360) + 360) % 360;
    if (r <= 90) return kSineTable[r];
    if (r <= 180) return kSineTable[180 - r];
    if (r <= 270) return -kSineTable[r - 180];
    return -kSineTable[360 - r];
}

TEST(IntMath, FastSinAndCosReadTheTableAtWholeDegrees) {
    for (int d = -360; d <= 360; ++d) {
        // The rounding to float moves the angle far less than the half degree that would select a
        // neighbouring entry, so equality can be asked for. At 360 the value is kTwoPiF itself,
        // which still belongs to the table's range.
        const float x = static_cast<float>(d * kPiL / 180);
        EXPECT_EQ(os::fastSin(x), tableSinDegrees(d)) << d;
        // cos d = sin(90 - d), so one reference function serves both. A zero with a minus sign
        // still compares equal to 0.
        EXPECT_EQ(os::fastCos(x), tableSinDegrees(90 - d)) << d;
    }
    EXPECT_EQ(os::fastSin(1.5707963705062866f), 1.0f);
    EXPECT_EQ(os::fastSin(-1.5707963705062866f), -1.0f);
    EXPECT_EQ(os::fastCos(0.0f), 1.0f);
    EXPECT_EQ(os::fastSin(kTwoPiF), 0.0f);
    EXPECT_EQ(os::fastCos(-kTwoPiF), 1.0f);
}

TEST(IntMath, FastSinAndCosStayWithinHalfADegree) {
    // The nearest whole degree is at most half a degree away.
    const double tolerance = 0.5 * M_PI / 180 + 1e-5;
    // The step is about 0.017 degrees, so each table entry is hit by dozens of angles on both
    // sides of its centre. Sine and cosine change no faster than the angle, which makes half a
    // degree in radians a bound for the error of the value as well.
    for (float x = -kTwoPiF; x <= kTwoPiF; x += 0.0003f) {
        ASSERT_NEAR(os::fastSin(x), std::sin(double(x)), tolerance) << x;
        ASSERT_NEAR(os::fastCos(x), std::cos(double(x)), tolerance) << x;
    }
}

TEST(IntMath, FastSinAndCosUseTheLibraryBeyondTwoPi) {
    // The nextafter value is the first float past the range, so the switch to the library is
    // tested right at the limit.
    const float outside[] = {7.0f, -7.0f, std::nextafter(kTwoPiF, 10.0f), 1000.5f, -12345.0f};
    for (float x : outside) {
        EXPECT_EQ(os::fastSin(x), static_cast<float>(std::sin(double(x)))) << x;
        EXPECT_EQ(os::fastCos(x), static_cast<float>(std::cos(double(x)))) << x;
    }
    // NaN lies in no range and has no table index; it has to come out as NaN.
    EXPECT_TRUE(std::isnan(os::fastSin(std::numeric_limits<float>::quiet_NaN())));
}

TEST(IntMath, FastAtan2) {
    // On the axes the results are exact, and x = 0 must not lead to a division. (1, 1) has the
    // ratio 1 and reads the last entry; (-1, -1) reads the same one, taken from pi and negated for
    // the third quadrant.
    EXPECT_EQ(os::fastAtan2(0, -5), kPiF);
    EXPECT_EQ(os::fastAtan2(0, 5), 0.0f);
    EXPECT_EQ(os::fastAtan2(0, 0), 0.0f);
    EXPECT_EQ(os::fastAtan2(3, 0), 1.5707963705062866f);
    EXPECT_EQ(os::fastAtan2(-3, 0), -1.5707963705062866f);
    EXPECT_EQ(os::fastAtan2(1, 1), 0.7853981852531433f);
    EXPECT_EQ(os::fastAtan2(-1, -1), -(kPiF - 0.7853981852531433f));
    EXPECT_EQ(os::fastAtan2(1, 100), kAtanTable[1]);
    // Half a step of 0.01 in the ratio moves atan by at most 0.005.
    std::mt19937 rng(13);
    for (int i = 0; i < 100000; ++i) {
        const auto y = static_cast<std::int32_t>(rng()) >> (i % 24);
        const auto x = static_cast<std::int32_t>(rng()) >> ((i / 24) % 24);
        // Points on the axes are left out, since the exact cases above cover them.
        if (x == 0 || y == 0) continue;
        const float a = os::fastAtan2(y, x);
        ASSERT_NEAR(a, std::atan2(double(y), double(x)), 0.00501) << y << ", " << x;
        ASSERT_LE(std::fabs(a), kPiF);
    }
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    // Neither component can be negated in 32 bits, yet the ratio is 1 and the angle -135 degrees.
    EXPECT_NEAR(os::fastAtan2(lowest, lowest), -3 * M_PI / 4, 1e-6);
}

TEST(IntMath, CosDegrees) {
    // 361 degrees is one degree past a full turn, and cos 1 = sin 89, hence entry 89. The negative
    // rows rely on the cosine being even.
    const std::int32_t cases[][2] = {{0, 65536},    {360, 65536},
                                     {180, -65536}, {90, 0},
                                     {-60, 32768},  {60, 32768},
                                     {270, 0},      {-180, -65536},
                                     {720, 65536},  {361, kSineTableQ16[89]},
                                     {120, -32768}, {-300, 32768}};
    for (const auto& c : cases) EXPECT_EQ(os::cosDegrees(c[0]), c[1]) << c[0];
    for (std::int32_t d = -2000; d <= 2000; ++d) {
        const double exact = 65536 * std::cos(d * M_PI / 180);
        // The magnitude may not exceed the exact one, as a cut never rounds up; 1e-6 only absorbs
        // the error of the double reference.
        ASSERT_LE(std::fabs(os::cosDegrees(d)), std::fabs(exact) + 1e-6) << d;  // cut toward zero
        ASSERT_NEAR(os::cosDegrees(d), exact, 1.0) << d;
    }
    // The lowest integer has no positive counterpart, so a plain change of sign before the
    // reduction would overflow.
    const std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t d : extremes)
        EXPECT_NEAR(os::cosDegrees(d), 65536 * std::cos(double(d) * M_PI / 180), 1.0) << d;
}

// --- Angles --------------------------------------------------------------------

TEST(IntMath, NormalizeDegrees) {
    // A whole number of turns depends on the sign: 360 and 720 give 0, while 0, -0, -360 and -720
    // give 360. 1e6 is 2777 turns and 280 degrees.
    const float cases[][2] = {{0, 360},    {360, 0},         {-90, 270},   {725, 5},
                              {-360, 360}, {-720, 360},      {-725, 355},  {719, 359},
                              {720, 0},    {359.5f, 359.5f}, {-0.0f, 360}, {1e6f, 280}};
    for (const auto& c : cases) EXPECT_EQ(os::normalizeDegrees(c[0]), c[1]) << c[0];
    EXPECT_EQ(os::degToRad(180.0f), kPiF);
}

TEST(IntMath, NormalizeSignedDegrees) {
    // The half turn has one form, 180, reached from -180 and -540 too. 541 less a turn is 181,
    // past the limit, and so becomes -179; 1000 less three turns is -80.
    const float cases[][2] = {{180, 180},  {-180, 180}, {181, -179}, {540, 180}, {541, -179},
                              {-540, 180}, {-541, 179}, {900, 180},  {0, 0},     {1000, -80}};
    for (const auto& c : cases) EXPECT_EQ(os::normalizeSignedDegrees(c[0]), c[1]) << c[0];
}

TEST(IntMath, RadianForms) {
    // A full turn is the float kTwoPiF in all three functions, so taking it off leaves exactly 0.
    EXPECT_EQ(os::normalizeRadians(0.0f), kTwoPiF);
    EXPECT_EQ(os::normalizeRadians(kTwoPiF), 0.0f);
    EXPECT_EQ(os::normalizeRadians(-kTwoPiF), kTwoPiF);
    EXPECT_EQ(os::normalizeRadians(1.0f), 1.0f);
    EXPECT_EQ(os::wrapTurns(kTwoPiF), 0.0f);
    EXPECT_EQ(os::wrapTurns(-kTwoPiF), 0.0f);
    EXPECT_EQ(os::wrapTurns(-1.0f), -1.0f);
    EXPECT_EQ(os::wrapToPi(kPiF), kPiF);
    EXPECT_EQ(os::wrapToPi(-kPiF), kPiF);
    EXPECT_EQ(os::wrapToPi(0.5f), 0.5f);
}

// Every angle form lands in its interval and keeps the angle modulo a turn.
TEST(IntMath, AngleFormsLandInTheirIntervals) {
    // One angle function with its turn and target interval; the two flags tell whether an end is
    // excluded.
    struct Form {
        const char* name;
        float (*f)(float);
        double turn, low, high;
        bool lowOpen, highOpen;
    };
    // The float's own value, not 2 pi: wrapToPi may return kPiF, which is above pi and would fall
    // outside a limit worked out from pi.
    const double tp = kTwoPiF;
    const Form forms[] = {
        {"normalizeSignedDegrees", os::normalizeSignedDegrees, 360, -180, 180, true, false},
        {"wrapTurns", os::wrapTurns, tp, -tp, tp, true, true},
        {"wrapToPi", os::wrapToPi, tp, -tp / 2, tp / 2, true, false},
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> dist(-5000.0f, 5000.0f);
    for (int i = 0; i < 50000; ++i) {
        // The divisor runs from 1 to 50, so angles of many turns and angles within a single turn
        // are both tried.
        const float x = dist(rng) / float(1 + i % 50);
        for (const Form& f : forms) {
            const double y = f.f(x);
            ASSERT_TRUE(f.lowOpen ? y > f.low : y >= f.low) << f.name << "(" << x << ") = " << y;
            ASSERT_TRUE(f.highOpen ? y < f.high : y <= f.high) << f.name << "(" << x << ") = " << y;
            // The difference must be a whole number of turns: 541 to -179 is 720, two turns. The
            // tolerance absorbs float rounding.
            const double turns = (double(x) - y) / f.turn;
            ASSERT_NEAR(turns, std::round(turns), 1e-4) << f.name << "(" << x << ")";
        }
        // These two stand outside the table of forms because their interval depends on the sign of
        // x.
        const double d = os::normalizeDegrees(x);
        ASSERT_TRUE(x > 0 ? d >= 0 && d < 360 : d > 0 && d <= 360) << x << " -> " << d;
        const double r = os::normalizeRadians(x / 100);
        ASSERT_TRUE(x > 0 ? r >= 0 && r < tp : r > 0 && r <= tp) << x / 100 << " -> " << r;
    }
}

TEST(IntMath, NormalizeDegreesInt) {
    // As in the float form, -360 gives 360 and 360 gives 0, but here 0 stays 0. The lowest integer
    // leaves the remainder -128, and a turn added gives 232.
    const std::int32_t cases[][2] = {{0, 0},
                                     {359, 359},
                                     {360, 0},
                                     {725, 5},
                                     {-10, 350},
                                     {-360, 360},
                                     {-361, 359},
                                     {-720, 360},
                                     {-725, 355},
                                     {-1, 359},
                                     {std::numeric_limits<std::int32_t>::max(), 2147483647 % 360},
                                     {std::numeric_limits<std::int32_t>::min(), 232}};
    for (const auto& c : cases) EXPECT_EQ(os::normalizeDegreesInt(c[0]), c[1]) << c[0];
    for (std::int32_t a = -5000; a <= 5000; ++a) {
        const std::int32_t r = os::normalizeDegreesInt(a);
        // Checks that the result differs from a by whole turns; the next line checks the interval,
        // and together they fix the result.
        ASSERT_EQ(((r - a) % 360 + 360) % 360, 0) << a;
        ASSERT_TRUE(a >= 0 ? r >= 0 && r < 360 : r > 0 && r <= 360) << a;
    }
}

}  // namespace

}  // namespace os
