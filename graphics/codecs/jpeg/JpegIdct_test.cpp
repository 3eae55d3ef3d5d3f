/*
 * Checks the integer transforms three ways: bit for bit against a plain 64-bit model of the same
 * steps, against each other (reduced, vector and portable forms), and within a tolerance against
 * the floating-point cosine series. Most tests draw blocks from a generator with a fixed seed,
 * fill the coefficients below a count, and run two routes over the same block. The model also
 * records whether a value left the 32-bit range, because it does not wrap as the decoder does.
 * Forms of the decoder compared with each other need no such filter, since they wrap alike.
 */
#include "graphics/codecs/jpeg/JpegIdct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace graphics {

namespace {

using JpegIdct::kZag;

// Coefficients at zig-zag positions below count, random in [-range, range].
void randomBlock(std::mt19937& rng, int count, int range, std::int16_t* block) {
    // Clearing first keeps the promise that count makes to the transforms: each coefficient at or
    // after that zig-zag position is 0. Those below it may also be drawn as 0, so count is an
    // upper bound only.
    std::memset(block, 0, 64 * sizeof(std::int16_t));
    std::uniform_int_distribution<int> value(-range, range);
    for (int k = 0; k < count; ++k) block[kZag[k]] = static_cast<std::int16_t>(value(rng));
}

// The textbook inverse DCT of a block, sampled at (x, y) in units of its
// own samples.
double floatIdctAt(const std::int16_t* block, double x, double y) {
    const double pi = std::acos(-1.0);
    double sum = 0;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            // The zero frequency is scaled by sqrt(1/2) in each direction, so a DC coefficient
            // contributes c0 * 0.5 / 4 = c0 / 8: c0 = 8 gives 1 + 128 = 129. x and y may be
            // fractional or lie just outside 0-7.
            const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
            const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
            sum += cu * cv * block[v * 8 + u] * std::cos((2 * x + 1) * u * pi / 16) *
                   std::cos((2 * y + 1) * v * pi / 16);
        }
    return sum / 4 + 128;
}

// Limits without rounding, so a tolerance used with it has to cover the decoder's rounding as
// well.
double clamped(double v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The transforms as written out step by step, always in their full form,
// in 64-bit arithmetic: `fits` turns false when a value leaves the 32-bit
// range the decoder computes in (such blocks are not compared).
struct Reference {
    // Sticky: nothing sets it back to true, so a block needs a fresh Reference, and an overflow in
    // either idct or upsample rules out both results.
    bool fits = true;

    // Returns the value unchanged even when it does not fit. The calculation then goes on with a
    // number the decoder would have wrapped, so the samples mean nothing once fits is false.
    std::int64_t w(std::int64_t v) {
        if (v < INT32_MIN || v > INT32_MAX) fits = false;
        return v;
    }

    void transform(const std::int64_t* x, std::int64_t* y) {
        const std::int64_t z1 = w(w(x[2] + x[6]) * 4433);
        const std::int64_t t2 = w(z1 - w(x[6] * 15137)), t3 = w(z1 + w(x[2] * 6270));
        // Multiplying by 8192 is the decoder's shift by 13, written so that it is also defined for
        // negative values in older language standards.
        const std::int64_t t0 = w(w(x[0] + x[4]) * 8192), t1 = w(w(x[0] - x[4]) * 8192);
        const std::int64_t e10 = w(t0 + t3), e13 = w(t0 - t3), e11 = w(t1 + t2), e12 = w(t1 - t2);
        std::int64_t o0 = x[7], o1 = x[5], o2 = x[3], o3 = x[1];
        std::int64_t a1 = w(o0 + o3), a2 = w(o1 + o2), a3 = w(o0 + o2), a4 = w(o1 + o3);
        const std::int64_t z5 = w(w(a3 + a4) * 9633);
        o0 = w(o0 * 2446);
        o1 = w(o1 * 16819);
        o2 = w(o2 * 25172);
        o3 = w(o3 * 12299);
        a1 = w(a1 * -7373);
        a2 = w(a2 * -20995);
        a3 = w(w(a3 * -16069) + z5);
        a4 = w(w(a4 * -3196) + z5);
        o0 = w(o0 + w(a1 + a3));
        o1 = w(o1 + w(a2 + a4));
        o2 = w(o2 + w(a2 + a3));
        o3 = w(o3 + w(a1 + a4));
        // Listed in output order 0 to 7; outputs i and 7 - i are the sum and difference of the
        // same even and odd parts.
        const std::int64_t out[8] = {e10 + o3, e11 + o2, e12 + o1, e13 + o0,
                                     e13 - o0, e12 - o1, e11 - o2, e10 - o3};
        for (int i = 0; i < 8; ++i) y[i] = w(out[i]);
    }

    void idct(const std::int16_t* c, std::uint8_t* samples) {
        std::int64_t ws[64];
        for (int r = 0; r < 8; ++r) {
            std::int64_t x[8], y[8];
            for (int i = 0; i < 8; ++i) x[i] = c[r * 8 + i];
            transform(x, y);
            // 1024 is half of 2^11, so the shift rounds to nearest. The workspace keeps two
            // fractional bits: a lone DC of 8 gives (65536 + 1024) >> 11 = 32, which is 8 * 4.
            for (int i = 0; i < 8; ++i) ws[r * 8 + i] = w(y[i] + 1024) >> 11;
        }
        for (int col = 0; col < 8; ++col) {
            std::int64_t x[8], y[8];
            for (int i = 0; i < 8; ++i) x[i] = ws[i * 8 + col];
            transform(x, y);
            // 33685504 is 128.5 * 2^18: the level shift of 128 plus one half for rounding.
            // Continuing the DC of 8, 32 * 8192 + 33685504 = 33947648, and >> 18 gives 129.
            // Clamping must follow the shift, since results can fall outside 0-255.
            for (int i = 0; i < 8; ++i)
                samples[i * 8 + col] =
                    static_cast<std::uint8_t>(std::clamp<std::int64_t>(w(y[i] + 33685504) >> 18, 0, 255));
        }
    }

    // Ties round upwards: 1536 (1.5) gives 2, while -1536 (-1.5) gives -1.
    std::int64_t d(std::int64_t t) { return w(t + 512) >> 10; }
    void e(const std::int64_t* x, std::int64_t* out) {
        out[0] = x[0];
        // Only the finished sum is checked. A partial sum that leaves the 32-bit range does no
        // harm, because wrapped additions still reach the right total when that total fits.
        out[1] = d(w(426 * x[1] + 810 * x[3] - 360 * x[5] + 284 * x[7]));
        out[2] = x[4];
        out[3] = d(w(23 * x[1] - 99 * x[3] + 502 * x[5] + 887 * x[7]));
    }
    void f(const std::int64_t* x, std::int64_t* out) {
        out[0] = d(w(928 * x[1] - 325 * x[3] + 218 * x[5] - 184 * x[7]));
        out[1] = x[2];
        out[2] = d(w(-75 * x[1] + 526 * x[3] + 787 * x[5] - 383 * x[7]));
        out[3] = x[6];
    }

    void upsample(const std::int16_t* c, std::uint8_t out[4][64]) {
        // Indexed by output column first, so that the vertical step can pass eu[u] or fu[u]
        // straight to e and f as eight values running down the rows.
        std::int64_t eu[4][8], fu[4][8];  // [u][row]
        for (int r = 0; r < 8; ++r) {
            std::int64_t x[8], ev[4], fv[4];
            for (int i = 0; i < 8; ++i) x[i] = c[r * 8 + i];
            e(x, ev);
            f(x, fv);
            for (int u = 0; u < 4; ++u) {
                eu[u][r] = ev[u];
                fu[u][r] = fv[u];
            }
        }
        // Full zeroed blocks, because this idct reads all 64 coefficients while only the top-left
        // 4x4 of each corner is filled.
        std::int16_t corners[4][64] = {};
        for (int u = 0; u < 4; ++u) {
            std::int64_t p[4], q[4], rr[4], s[4];
            e(eu[u], p);
            f(eu[u], q);
            e(fu[u], rr);
            f(fu[u], s);
            for (int v = 0; v < 4; ++v) {
                // The check covers 32 bits only. The cast may still wrap to 16 bits, which the
                // decoder does too, so such blocks remain comparable.
                corners[0][v * 8 + u] = static_cast<std::int16_t>(w((p[v] + q[v]) + (rr[v] + s[v])));
                corners[1][v * 8 + u] = static_cast<std::int16_t>(w((p[v] + q[v]) - (rr[v] + s[v])));
                corners[2][v * 8 + u] = static_cast<std::int16_t>(w((p[v] - q[v]) + (rr[v] - s[v])));
                corners[3][v * 8 + u] = static_cast<std::int16_t>(w((p[v] - q[v]) - (rr[v] - s[v])));
            }
        }
        for (int i = 0; i < 4; ++i) idct(corners[i], out[i]);
    }
};

// Every count, with the reduced forms the count selects, gives exactly the
// samples of the full transforms as written.
TEST(JpegIdct, EqualsTheTransformsAsWrittenBitForBit) {
    std::mt19937 rng(13);
    int compared = 0, tried = 0;
    for (int count = 1; count <= 64; ++count) {
        for (int trial = 0; trial < 30; ++trial) {
            std::int16_t block[64];
            randomBlock(rng, count, trial < 10 ? 50 : trial < 20 ? 600 : 2047, block);
            ++tried;
            // Both reference results are computed before the decoder runs, so one flag decides
            // whether the block is used.
            Reference ref;
            std::uint8_t expected[64], got[64];
            ref.idct(block, expected);
            std::uint8_t expectedUp[4][64], gotUp[4][64];
            ref.upsample(block, expectedUp);
            if (!ref.fits) continue;
            ++compared;
            JpegIdct::idct(block, got, count);
            ASSERT_EQ(0, std::memcmp(got, expected, 64)) << "count " << count << " trial " << trial;
            std::uint8_t* out[4] = {gotUp[0], gotUp[1], gotUp[2], gotUp[3]};
            JpegIdct::upsampleChroma(block, count, out);
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(0, std::memcmp(gotUp[q], expectedUp[q], 64))
                    << "count " << count << " trial " << trial << " quarter " << q;
        }
    }
    // Keeps the skipping from emptying the test: of 64 * 30 = 1920 blocks, more than 1728 must
    // really have been compared.
    EXPECT_GT(compared, tried * 9 / 10);
}

TEST(JpegIdct, DcOnlyBlocksGiveTheirLevelEverywhere) {
    struct Case {
        int c0;
        int sample;
    } cases[] = {{0, 128}, {8, 129}, {-1032, 0}, {1024, 255}, {-1024, 0}, {-1020, 1}, {12, 130}};
    // The expected level is ((c0 + 4) >> 3) + 128, clamped. For 12 that is 2 + 128 = 130, for
    // -1020 it is -127 + 128 = 1, and 1024 reaches 256 and is cut to 255.
    for (const Case& c : cases) {
        std::int16_t block[64] = {};
        block[0] = static_cast<std::int16_t>(c.c0);
        // The DC shortcut and the general path (count 64) agree.
        for (int count : {1, 64}) {
            std::uint8_t out[64];
            JpegIdct::idct(block, out, count);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(out[i], c.sample) << "c0 " << c.c0 << " count " << count << " at " << i;
        }
    }
}

TEST(JpegIdct, AllZeroBlockWithFullCountIs128) {
    const std::int16_t block[64] = {};
    std::uint8_t out[64];
    JpegIdct::idct(block, out, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 128);
}

// Where AVX2 is in use, idct runs the same vector code for each count above 1, so there only count
// 1 sets two different paths against each other; elsewhere the count selects the reduced form.
TEST(JpegIdct, ReducedFormsEqualTheFullTransform) {
    std::mt19937 rng(7);
    for (int count = 1; count <= 64; ++count) {
        for (int trial = 0; trial < 20; ++trial) {
            std::int16_t block[64];
            randomBlock(rng, count, trial < 10 ? 60 : 2000, block);
            std::uint8_t reduced[64], full[64];
            JpegIdct::idct(block, reduced, count);
            JpegIdct::idct(block, full, 64);
            ASSERT_EQ(0, std::memcmp(reduced, full, 64)) << "count " << count;
        }
    }
}

TEST(JpegIdct, MatchesTheTextbookTransformWithinOneLevel) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        std::int16_t block[64];
        randomBlock(rng, 64, trial < 100 ? 40 : 300, block);
        // Replaces the DC drawn above with a wider range, moving the block's mean by up to 112.5
        // levels either side of 128.
        block[0] = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-900, 900)(rng));
        std::uint8_t out[64];
        JpegIdct::idct(block, out, 64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_NEAR(out[y * 8 + x], clamped(floatIdctAt(block, x, y)), 1.0)
                    << "trial " << trial << " at " << x << "," << y;
    }
}

TEST(JpegIdct, Idct4x4IsTheFullTransformOfTheCorner) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 100; ++trial) {
        std::int16_t block[64], corner[64] = {};
        // The coefficients outside the corner stay random in block, so reading any of them would
        // show up as a difference from corner, where they are 0.
        randomBlock(rng, 64, 500, block);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) corner[y * 8 + x] = block[y * 8 + x];
        std::uint8_t a[64], b[64];
        JpegIdct::idct4x4(block, a);  // reads only the corner
        JpegIdct::idct(corner, b, 64);
        ASSERT_EQ(0, std::memcmp(a, b, 64)) << "trial " << trial;
    }
}

TEST(JpegIdct, UpsampledDcOnlyChromaEqualsThePlainTransform) {
    for (int dc : {-1024, -300, -1, 0, 5, 77, 640, 1016}) {
        std::int16_t block[64] = {};
        block[0] = static_cast<std::int16_t>(dc);
        std::uint8_t plain[64];
        JpegIdct::idct(block, plain, 1);
        // With count 64 the operators run in full: e passes x[0] through and the remaining outputs
        // are 0, so each corner gets the DC unchanged. A DC of 77 gives 138 in all four blocks
        // either way.
        for (int count : {1, 64}) {
            std::uint8_t quads[4][64];
            std::uint8_t* out[4] = {quads[0], quads[1], quads[2], quads[3]};
            JpegIdct::upsampleChroma(block, count, out);
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ(0, std::memcmp(quads[q], plain, 64)) << "dc " << dc << " quad " << q;
        }
    }
}

TEST(JpegIdct, UpsamplingWindowsGiveTheFullComputationAtEveryChange) {
    std::mt19937 rng(5);
    // The counts at which the window of rows or columns grows: count 2 adds natural index 1 (a
    // second column), count 3 adds index 8 (a second row). From 36 on both are 8. Testing change -
    // 1 and change covers both sides of each step.
    const int changes[] = {2, 3, 4, 6, 7, 10, 11, 15, 16, 21, 22, 28, 29, 36};
    for (int change : changes) {
        for (int count : {change - 1, change}) {
            for (int trial = 0; trial < 20; ++trial) {
                std::int16_t block[64];
                randomBlock(rng, count, 400, block);
                std::uint8_t a[4][64], b[4][64];
                std::uint8_t* pa[4] = {a[0], a[1], a[2], a[3]};
                std::uint8_t* pb[4] = {b[0], b[1], b[2], b[3]};
                JpegIdct::upsampleChroma(block, count, pa);
                JpegIdct::upsampleChroma(block, 64, pb);
                ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << "count " << count;
            }
        }
    }
}

// Where the processor has a vector form of the transform, it gives the
// samples of the portable one for every block, overflowing ones included
// (both wrap as 32-bit arithmetic does), and so do the corner transform and
// the chroma upsampling.
TEST(JpegIdct, VectorAndPortableFormsAgreeOnEveryBlock) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 3000; ++trial) {
        // Runs through 2 to 64. Count 1 is left out because both forms then take the same DC fill.
        const int count = 2 + trial % 63;
        // The last thousand blocks span nearly the whole 16-bit range, to drive the 32-bit sums
        // into wrapping.
        const int range = trial < 1000 ? 100 : trial < 2000 ? 2047 : 32767;
        std::int16_t block[64];
        randomBlock(rng, count, range, block);
        std::uint8_t vector[64], portable[64];
        JpegIdct::idct(block, vector, count);
        JpegIdct::idctScalar(block, portable, count);
        ASSERT_EQ(0, std::memcmp(vector, portable, 64)) << "count " << count << " trial " << trial;

        std::int16_t corner[64] = {};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) corner[y * 8 + x] = block[y * 8 + x];
        JpegIdct::idct4x4(block, vector);
        JpegIdct::idctScalar(corner, portable, 64);
        ASSERT_EQ(0, std::memcmp(vector, portable, 64)) << "corner, trial " << trial;

        std::uint8_t vectorUp[4][64], portableUp[4][64];
        std::uint8_t* pv[4] = {vectorUp[0], vectorUp[1], vectorUp[2], vectorUp[3]};
        std::uint8_t* pp[4] = {portableUp[0], portableUp[1], portableUp[2], portableUp[3]};
        JpegIdct::upsampleChroma(block, count, pv);
        JpegIdct::upsampleChromaScalar(block, count, pp);
        ASSERT_EQ(0, std::memcmp(vectorUp, portableUp, sizeof(vectorUp))) << "upsampled, trial " << trial;
    }
}

// Low-frequency chroma is upsampled close to the cosine series sampled at
// the full-resolution positions: full-resolution pixel i lies at
// (i - 0.5) / 2 in chroma samples.
TEST(JpegIdct, UpsamplingFollowsTheContinuousSignal) {
    std::mt19937 rng(9);
    double worst = 0, total = 0;
    for (int trial = 0; trial < 100; ++trial) {
        std::int16_t block[64] = {};
        std::uniform_int_distribution<int> value(-120, 120);
        for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 3; ++u) block[v * 8 + u] = static_cast<std::int16_t>(value(rng));
        block[0] = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-500, 500)(rng));
        std::uint8_t quads[4][64];
        std::uint8_t* out[4] = {quads[0], quads[1], quads[2], quads[3]};
        JpegIdct::upsampleChroma(block, 64, out);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Picks the quarter, then the position in it: x = 9, y = 3 is quarter 1, sample 3
                // * 8 + 1 = 25.
                const int q = (y >= 8) * 2 + (x >= 8);
                // Pixels 0 and 1 map to -0.25 and 0.25, evenly placed around chroma sample 0, so
                // the series is also evaluated slightly outside the block.
                const double expected = clamped(floatIdctAt(block, (x - 0.5) / 2, (y - 0.5) / 2));
                const double error = std::fabs(quads[q][(y & 7) * 8 + (x & 7)] - expected);
                worst = std::max(worst, error);
                total += error;
            }
    }
    // Each quarter keeps only its 4x4 lowest frequencies: a few levels at
    // worst near the edges, well under one level on average.
    EXPECT_LE(worst, 6.0);
    // The divisor is the number of samples: 100 trials of 16 * 16.
    EXPECT_LE(total / (100 * 256), 0.75);
}

}  // namespace

}  // namespace graphics
