/*
 * Implements the camera arithmetic in Q16 integers and in doubles. Fixed-point products are formed
 * in 64 bits and shifted back by 16, and unitVector2Q16 gets its scale from rsqrtQ16. The double
 * vectors reach fixed point through toQ16, which saturates, while low32 results wrap, so integer
 * callers must keep their results within 32 bits.
 */
#include "render/context/FixedVectors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/system/IntMath.h"

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// 1 / sqrt(1 + (i + 0.5) / 8) in Q16: the start value for a mantissa whose
// three bits below the leading one are i.
constexpr std::int32_t kRsqrtStart[8] = {63579, 60140, 57205, 54661, 52429, 50450, 48679, 47082};
// 1 / sqrt(2) in Q16.
constexpr std::int64_t kHalfSqrt2 = 46341;
// unitVector2Q16 brings a longer component than this many bits down.
constexpr std::uint32_t kUnitVectorBits = 23;

std::uint32_t unitBitLength64(std::uint64_t v) {
    return v >> 32 != 0 ? 32 + os::bitLength(static_cast<std::uint32_t>(v >> 32))
                        : os::bitLength(static_cast<std::uint32_t>(v));
}

}  // namespace

// NaN fails both range comparisons and so reaches the isnan test; converting it to an integer
// would be undefined.
std::int32_t toQ16Saturated(float f) {
    if (f > 32767.5f) return kMax;
    if (f <= -32768.0f) return kMin;
    if (std::isnan(f)) return 0;
    return static_cast<std::int32_t>(f * 65536.0f);
}

std::int32_t toQ16SaturatedDouble(double f) {
    if (f > 32767.5) return kMax;
    if (f <= -32768.0) return kMin;
    if (std::isnan(f)) return 0;
    return static_cast<std::int32_t>(f * 65536.0);
}

std::int32_t rsqrtQ16(std::uint32_t v) {
    if (v == 0) return kMax;
    if (v == 0x10000) return 0x10000;
    // v = 2^e (1 + f) in Q16 with e = lead - 16; the start value is the
    // table's 1 / sqrt(1 + f) times 2^(-e / 2).
    const std::int32_t lead = 31 - countLeadingZeros(v);
    // The three bits below the leading one pick the table entry; the mask drops the leading one
    // itself. Values under 8 are shifted up instead.
    const std::uint32_t bits = lead >= 3 ? (v >> (lead - 3)) & 7 : (v << (3 - lead)) & 7;
    const std::int32_t e = lead - 16;
    // The arithmetic shift rounds down, so e = 2 h + 1 also holds for negative odd e: -1 gives h =
    // -1. For v = 0x20000, e is 1, h is 0 and the start value is 63579 * 46341 >> 16 = 44957,
    // against a true 46341.
    std::int64_t y = kRsqrtStart[bits];
    // With e = 2 h + 1 odd, 2^(-e / 2) is 2^-h / sqrt(2).
    const std::int32_t half = e >> 1;
    if ((e & 1) != 0) y = y * kHalfSqrt2 >> 16;
    y = half >= 0 ? y >> half : y << -half;
    const std::int64_t value = v;
    for (int step = 0; step < 2; ++step) {
        // v y^2 is near 2^48 however small or large v is, so the product
        // fits in 64 bits without an intermediate shift losing the bits
        // of a small v.
        const std::int64_t vy2 = (value * y * y) >> 32;
        // Newton's step y (3 - v y^2) / 2: vy2 is Q16, and the shift by 17 removes the Q16 scale
        // and halves.
        y = (y * ((std::int64_t{3} << 16) - vy2)) >> 17;
    }
    if (y > kMax) return kMax;
    if (y < 0) return 0;
    return low32(y);
}

void unitVector2Q16(std::int64_t a, std::int64_t b, std::int32_t& unitA, std::int32_t& unitB) {
    const std::uint64_t big = static_cast<std::uint64_t>(std::max(a < 0 ? -a : a, b < 0 ? -b : b));
    // (3, 4) has a 3-bit longer component, so both are shifted up by 13 to (24576, 32768). The
    // squared length is 25600 in Q16, its inverse root about 1.6, and the result about (0.6, 0.8).
    if (big < 0x10000) {
        const std::int32_t shift =
            16 - static_cast<std::int32_t>(os::bitLength(static_cast<std::uint32_t>(big)));
        a *= std::int64_t{1} << shift;
        b *= std::int64_t{1} << shift;
    } else if (unitBitLength64(big) > kUnitVectorBits) {
        // Past the squares' range: down to 16 bits, where the root's
        // resolution is finest.
        const std::uint32_t shift = unitBitLength64(big) - 16;
        a >>= shift;
        b >>= shift;
    }
    // With components of at most 23 bits the sum of squares stays below 2^47, so the shifted value
    // fits the 32-bit argument.
    const std::int32_t r = rsqrtQ16(static_cast<std::uint32_t>((a * a + b * b + 0x8000) >> 16));
    unitA = low32((a * r) >> 16);
    unitB = low32((b * r) >> 16);
}

FixedVec3 FixedVec3::cross(const FixedVec3& a, const FixedVec3& b) {
    return FixedVec3{low32((std::int64_t{a.y} * b.z - std::int64_t{a.z} * b.y) >> 16),
                     low32((std::int64_t{a.z} * b.x - std::int64_t{a.x} * b.z) >> 16),
                     low32((std::int64_t{a.x} * b.y - std::int64_t{a.y} * b.x) >> 16)};
}

std::int32_t FixedVec3::length(const FixedVec3& a) {
    // Added unsigned, because three squares of up to 2^62 pass the signed 64-bit limit.
    const std::uint64_t sum = static_cast<std::uint64_t>(std::int64_t{a.x} * a.x) +
                              static_cast<std::uint64_t>(std::int64_t{a.y} * a.y) +
                              static_cast<std::uint64_t>(std::int64_t{a.z} * a.z);
    const std::uint32_t root = os::isqrt64(sum);
    return root > static_cast<std::uint32_t>(kMax) ? kMax : static_cast<std::int32_t>(root);
}

FixedVec3 FixedVec3::normalize(const FixedVec3& a) {
    const std::int32_t len = length(a);
    if (len == 0) return a;
    // The reciprocal of the length in Q16: a length of 0x8000 gives 0x20000, which doubles the
    // vector.
    const std::int64_t factor = (std::int64_t{1} << 32) / len;
    return FixedVec3{low32(a.x * factor >> 16), low32(a.y * factor >> 16), low32(a.z * factor >> 16)};
}

// Results are written while later elements still read both inputs, which is why out must be a
// separate array.
void Matrix4x::multiply(const std::int32_t* a, const std::int32_t* b, std::int32_t* out) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            std::int64_t sum = 0x8000;
            for (int k = 0; k < 4; ++k) sum += std::int64_t{a[4 * i + k]} * b[4 * k + j];
            out[4 * i + j] = low32(sum >> 16);
        }
    }
}

void Matrix4x::identity(std::int32_t* out) {
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 0x10000 : 0;
}

DoubleVec3 DoubleVec3::fromGlobe(const os::Point& point, double radius) {
    const double lon = point.x * kPi / 1073741824.0;
    const double lat = point.y * kPi / 1073741824.0;
    return DoubleVec3{std::cos(lon) * std::cos(lat) * radius, std::sin(lon) * std::cos(lat) * radius,
                      std::sin(lat) * radius};
}

// A zero vector gives NaN components, which toQ16 turns into 0.
DoubleVec3 DoubleVec3::normalize(const DoubleVec3& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return DoubleVec3{v.x / len, v.y / len, v.z / len};
}

DoubleVec3 DoubleVec3::cross(const DoubleVec3& a, const DoubleVec3& b) {
    return DoubleVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

FixedVec3 DoubleVec3::toQ16(const DoubleVec3& v) {
    // Half a step before truncation rounds positive values to nearest, but negative ones lean
    // towards zero: -1.0 becomes -0xFFFF.
    constexpr double kHalfStep = 0x1p-17;
    return FixedVec3{toQ16SaturatedDouble(v.x + kHalfStep), toQ16SaturatedDouble(v.y + kHalfStep),
                     toQ16SaturatedDouble(v.z + kHalfStep)};
}

std::int32_t roundToMapUnits(double v) {
    const double r = v + 0x1p-17;
    // Written as a negated comparison so that NaN enters this branch as well.
    if (!(r < 2147483648.0)) return std::isnan(r) ? 0 : kMax;
    if (!(r > -2147483649.0)) return kMin;
    return static_cast<std::int32_t>(r);
}

}  // namespace render
