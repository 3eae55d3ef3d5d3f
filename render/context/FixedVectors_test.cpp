#include "render/context/FixedVectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace render {

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(FixedVectors, SaturatingConversionsStopAtTheFormatsEnds) {
    const struct {
        double value;
        std::int32_t q16;
    } cases[] = {
        {0.5, 0x8000},
        {-1.5, -0x18000},
        // Truncated toward zero, not rounded.
        {1.0 / 65536 * 0.75, 0},
        {-1.0 / 65536 * 0.75, 0},
        // The last value kept is 32767.5; anything above saturates.
        {32767.5, 2147450880},
        {32768.0, kMax},
        {1e30, kMax},
        // -32768 itself already saturates; just above it converts.
        {-32768.0, kMin},
        {-32767.75, -2147467264},
        {-1e30, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toQ16Saturated(static_cast<float>(c.value)), c.q16) << c.value;
        EXPECT_EQ(toQ16SaturatedDouble(c.value), c.q16) << c.value;
    }
    // Between 32767.5 and 32768 only the double can tell the difference.
    EXPECT_EQ(toQ16SaturatedDouble(32767.6), kMax);
    EXPECT_EQ(toQ16Saturated(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(toQ16SaturatedDouble(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FixedVectors, InverseSquareRootIsExactAtOneAndCloseElsewhere) {
    EXPECT_EQ(rsqrtQ16(0), kMax);
    EXPECT_EQ(rsqrtQ16(0x10000), 0x10000);
    // Values of every mantissa step and both exponent parities, from the
    // smallest Q16 value to the largest word.
    const std::uint32_t values[] = {1,       2,       3,          0x4000,     0x9000,     0x11000,
                                    0x18000, 0x20000, 0x40000,    0x90000,    0xF0000,    0x123456,
                                    0x1F000, 0x3C000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10001};
    for (const std::uint32_t v : values) {
        const double want = 65536.0 / std::sqrt(v / 65536.0);
        const double got = rsqrtQ16(v);
        EXPECT_NEAR(got, want, want * 2e-4 + 2) << std::hex << v;
    }
}

TEST(FixedVectors, UnitVectorOfAnyLengthKeepsItsPrecision) {
    const struct {
        std::int64_t a;
        std::int64_t b;
    } cases[] = {
        {3, 4},
        {-3, 4},
        {3000, -4000},
        // Past 23 bits both are shifted down before they are squared.
        {std::int64_t{3} << 40, std::int64_t{4} << 40},
        {std::int64_t{-5} << 21, std::int64_t{12} << 21},
        {1, 0},
        {0, -(std::int64_t{1} << 45)},
        {-7, -7},
    };
    for (const auto& c : cases) {
        std::int32_t ua = 0;
        std::int32_t ub = 0;
        unitVector2Q16(c.a, c.b, ua, ub);
        const double length = std::hypot(static_cast<double>(c.a), static_cast<double>(c.b));
        EXPECT_NEAR(ua, c.a / length * 65536, 4) << c.a << ", " << c.b;
        EXPECT_NEAR(ub, c.b / length * 65536, 4) << c.a << ", " << c.b;
    }
    std::int32_t ua = 1;
    std::int32_t ub = 1;
    unitVector2Q16(0, 0, ua, ub);
    EXPECT_EQ(ua, 0);
    EXPECT_EQ(ub, 0);
}

TEST(FixedVectors, CountLeadingZeros) {
    const struct {
        std::uint32_t v;
        std::int32_t zeros;
    } cases[] = {{0, 32}, {1, 31}, {0x10000, 15}, {0x7FFFFFFF, 1}, {0x80000000, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) EXPECT_EQ(countLeadingZeros(c.v), c.zeros) << std::hex << c.v;
}

TEST(FixedVectors, CrossLengthAndNormalize) {
    const FixedVec3 x{0x10000, 0, 0};
    const FixedVec3 y{0, 0x10000, 0};
    const FixedVec3 z{0, 0, 0x10000};
    EXPECT_EQ(FixedVec3::cross(x, y), z);
    EXPECT_EQ(FixedVec3::cross(y, z), x);
    EXPECT_EQ(FixedVec3::cross(y, x), (FixedVec3{0, 0, -0x10000}));
    // Products of large Q16 values need the 64-bit sums.
    EXPECT_EQ(FixedVec3::cross(FixedVec3{0x400000, 0, 0}, FixedVec3{0, 0x400000, 0}),
              (FixedVec3{0, 0, 0x10000000}));

    EXPECT_EQ(FixedVec3::length(FixedVec3{3 << 16, 4 << 16, 0}), 5 << 16);
    // sqrt(3) 2^31 does not fit: the length stops at the int32 limit.
    EXPECT_EQ(FixedVec3::length(FixedVec3{kMin, kMin, kMin}), kMax);

    const FixedVec3 n = FixedVec3::normalize(FixedVec3{3 << 14, -(4 << 14), 0});
    EXPECT_NEAR(n.x, 0.6 * 65536, 1);
    EXPECT_NEAR(n.y, -0.8 * 65536, 1);
    EXPECT_EQ(n.z, 0);
    // The reciprocal is a whole number: the longer the vector, the coarser
    // the result (2^32 / 320.0 in Q16 is 204, not 204.8).
    const FixedVec3 coarse = FixedVec3::normalize(FixedVec3{3 << 22, 4 << 22, 0});
    EXPECT_EQ(coarse, (FixedVec3{3 * 64 * 204, 4 * 64 * 204, 0}));
    // A Q15 unit vector comes out as the exact Q16 one.
    EXPECT_EQ(FixedVec3::normalize(FixedVec3{0, 0, -0x8000}), (FixedVec3{0, 0, -0x10000}));
    // The zero vector has no direction and stays as it is.
    EXPECT_EQ(FixedVec3::normalize(FixedVec3{}), FixedVec3{});
}

// The column-order product a b worked out in double.
void referenceProduct(const std::int32_t* a, const std::int32_t* b, double* out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += (a[4 * k + r] / 65536.0) * (b[4 * c + k] / 65536.0);
            out[4 * c + r] = sum;
        }
    }
}

TEST(FixedVectors, MatrixProductInColumnOrderTakesTheRightOperandFirst) {
    const std::int32_t p[16] = {0x23333, 0,       0,        0,        0, 0x23333, 0,       0,
                                0x8000,  -0x4000, -0x10400, -0x10000, 0, 0,       -0x2000, 0};
    const std::int32_t mv[16] = {0xB504, -0x5A82, 0x5A82, 0, 0xB504, 0x5A82, -0x5A82, 0,
                                 0,      0xB504,  0xB504, 0, 0,      0,      0,       0x10000};
    std::int32_t out[16];
    Matrix4x::multiply(mv, p, out);
    double want[16];
    referenceProduct(p, mv, want);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i] / 65536.0, want[i], 4.0 / 65536) << i;

    std::int32_t id[16];
    Matrix4x::identity(id);
    Matrix4x::multiply(id, p, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], p[i]) << i;
    // The half added before the shift rounds to nearest: 0x8000 squared is
    // 0x4000 exactly, 0x8001 x 0x8000 rounds up to 0x4001 (0x4000.8).
    std::int32_t a[16] = {};
    std::int32_t b[16] = {};
    a[0] = 0x8001;
    b[0] = 0x8000;
    Matrix4x::multiply(a, b, out);
    EXPECT_EQ(out[0], 0x4001);
}

TEST(FixedVectors, GlobePointsAndTheirRounding) {
    const double r = 1000.0;
    const struct {
        os::Point p;
        DoubleVec3 want;
    } cases[] = {
        {{0, 0}, {r, 0, 0}},          {{0x20000000, 0}, {0, r, 0}},  {{-0x20000000, 0}, {0, -r, 0}},
        {{0, 0x20000000}, {0, 0, r}}, {{0x40000000, 0}, {-r, 0, 0}},
    };
    for (const auto& c : cases) {
        const DoubleVec3 v = DoubleVec3::fromGlobe(c.p, r);
        EXPECT_NEAR(v.x, c.want.x, 1e-9) << c.p.x << " " << c.p.y;
        EXPECT_NEAR(v.y, c.want.y, 1e-9) << c.p.x << " " << c.p.y;
        EXPECT_NEAR(v.z, c.want.z, 1e-9) << c.p.x << " " << c.p.y;
    }
    const DoubleVec3 n = DoubleVec3::normalize(DoubleVec3{3, 0, -4});
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.z, -0.8);
    const DoubleVec3 c = DoubleVec3::cross(DoubleVec3{1, 0, 0}, DoubleVec3{0, 1, 0});
    EXPECT_DOUBLE_EQ(c.z, 1.0);

    // Half a Q16 step is added before the truncation.
    constexpr double kStep = 1.0 / 65536;
    EXPECT_EQ(DoubleVec3::toQ16(DoubleVec3{0.5, 0.4 * kStep, 0.6 * kStep}), (FixedVec3{0x8000, 0, 1}));
    EXPECT_EQ(DoubleVec3::toQ16(DoubleVec3{-1.0, 40000.0, -40000.0}), (FixedVec3{-0xFFFF, kMax, kMin}));
    EXPECT_EQ(roundToMapUnits(12.4), 12);
    EXPECT_EQ(roundToMapUnits(-12.4), -12);
    EXPECT_EQ(roundToMapUnits(1e12), kMax);
    EXPECT_EQ(roundToMapUnits(-1e12), kMin);
}

}  // namespace

}  // namespace render
