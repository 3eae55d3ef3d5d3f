#include "base/system/IntMath.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/system/TrigTables.h"

namespace os {

namespace {

using detail::kAtanTable;
using detail::kSineTable;
using detail::kSineTableQ16;

// The single-precision constants the table code multiplies and compares
// with; the folding of angles depends on these exact values.
constexpr float kTwoOverPi = 0.6366197466850281f;
constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831854820251465f;
constexpr float kThreePi = 9.42477798461914f;
constexpr float kFourPi = 12.566370964050293f;
constexpr float kDegToRad = 0.01745329238474369f;

// Floor of (-1)^negative x mantissa x 2^(exponent - fractionBits), where the
// mantissa holds the implicit leading bit.  Only the low 32 bits of the
// result are kept; values beyond 32 bits are outside the contract but must
// not shift by more than the width.
std::int32_t floorOfParts(bool negative, int exponent, std::uint64_t mantissa, int fractionBits) {
    std::uint64_t whole;
    bool fraction;
    if (exponent <= fractionBits) {
        const int drop = fractionBits - exponent;
        whole = mantissa >> drop;
        fraction = (mantissa & ((std::uint64_t{1} << drop) - 1)) != 0;
    } else {
        const int shift = exponent - fractionBits;
        whole = shift < 64 - fractionBits ? mantissa << shift : 0;
        fraction = false;
    }
    const auto magnitude = static_cast<std::uint32_t>(whole);
    if (!negative) return static_cast<std::int32_t>(magnitude);
    return static_cast<std::int32_t>(0u - magnitude - (fraction ? 1u : 0u));
}

std::uint32_t magnitude(std::int32_t v) {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Bit-by-bit root: one result bit per step, two bits of n per step.  Returns
// floor(sqrt(n)) and leaves n - root^2 in remainder.
template <class U>
U rootWithRemainder(U n, U& remainder) {
    U root = 0;
    U bit = U{1} << (sizeof(U) * 8 - 2);
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    remainder = n;
    return root;
}

// The same for 32 bits through the hardware root, which is many times faster
// than the steps above.  The double root of a 32-bit value is correctly
// rounded and lies at least 1/(2 * 65536) from the next integer when the
// value is no square, far more than its rounding, so its truncation is the
// integer root.
std::uint32_t rootWithRemainder(std::uint32_t n, std::uint32_t& remainder) {
    const auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
    remainder = n - root * root;
    return root;
}

constexpr std::uint8_t kSmallRoots[17] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4};
constexpr std::uint8_t kSmallRootsRounded[17] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4};

float libraryFmod(float x, float y) {
    return static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace

std::int32_t floatToInt(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    if (exponent < 0) return negative && (bits & 0x7FFFFFFFu) != 0 ? -1 : 0;
    return floorOfParts(negative, exponent, (bits & 0x7FFFFFu) | 0x800000u, 23);
}

std::int32_t doubleToInt(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < 0) return negative && (bits & 0x7FFFFFFFFFFFFFFFull) != 0 ? -1 : 0;
    return floorOfParts(negative, exponent, (bits & 0xFFFFFFFFFFFFFull) | (std::uint64_t{1} << 52), 52);
}

std::uint32_t isqrt(std::uint32_t n) {
    if (n <= 16) return kSmallRoots[n];
    std::uint32_t remainder;
    return rootWithRemainder(n, remainder);
}

std::uint32_t isqrtRounded(std::uint32_t n) {
    if (n <= 16) return kSmallRootsRounded[n];
    // n = (r + 1/2)^2 has no integer solution, and the double root of a
    // 32-bit n lies at least 0.25 / 65536 from any r + 1/2, far more than its
    // rounding: rounding the double root to nearest is exact.
    return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)) + 0.5);
}

std::uint32_t isqrt64(std::uint64_t n) {
    if ((n >> 32) == 0) return isqrtRounded(static_cast<std::uint32_t>(n));
    std::uint64_t remainder;
    const std::uint64_t root = rootWithRemainder(n, remainder);
    if (remainder > root && root < 0xFFFFFFFFu) return static_cast<std::uint32_t>(root + 1);
    return static_cast<std::uint32_t>(root);
}

std::uint32_t hypot(std::int32_t a, std::int32_t b) {
    std::uint32_t x = magnitude(a);
    std::uint32_t y = magnitude(b);
    if (x <= 46340 && y <= 46340) return isqrtRounded(x * x + y * y);
    const std::uint32_t shift = bitLength((x | y) >> 15);
    x >>= shift;
    y >>= shift;
    return isqrtRounded(x * x + y * y) << shift;
}

std::uint32_t scaledHypot(std::int32_t a, std::int32_t b, std::uint32_t c) {
    const std::uint32_t x = magnitude(a);
    const std::uint32_t y = magnitude(b);
    if (x < 32768 && y < 32768) {
        const std::uint32_t scaled = x < 2048 ? (x * x * c) >> 8 : ((c * x) >> 8) * x;
        return isqrtRounded(y * y + scaled);
    }
    std::uint32_t shift;
    if (x < (1u << 20) && y < (1u << 20))
        shift = 5;
    else if (x < (1u << 25) && y < (1u << 25))
        shift = 10;
    else
        shift = 16;
    const std::uint32_t xs = x >> shift;
    const std::uint32_t ys = y >> shift;
    return isqrtRounded(((c * xs) >> 8) * xs + ys * ys) << shift;
}

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    return static_cast<std::int32_t>(product / c);
}

std::int64_t muldiv64(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return -1;
    constexpr std::int64_t kNarrow = 0xFFFFFFFFll;
    if (b >= -kNarrow && b <= kNarrow) {
        // Unsigned arithmetic wraps where the signed one would be undefined:
        // the product modulo 2^64, and the one quotient that overflows
        // (the lowest value by -1) wrapping back to itself.
        const std::int64_t product =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
        if (c == -1) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(product));
        return product / c;
    }
    const float result = static_cast<float>(b) / static_cast<float>(c) * static_cast<float>(a);
    // 2^63 is exact in float; the conversion of anything at or beyond it
    // would be undefined.
    constexpr float kLimit = 9223372036854775808.0f;
    if (result >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (result < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(result);
}

std::uint32_t bitLength(std::uint32_t x) { return static_cast<std::uint32_t>(std::bit_width(x)); }

std::uint32_t bitsFor(std::uint32_t n) { return n == 0 ? 0 : bitLength(n - 1); }

float fastSin(float x) {
    if (!(x >= -kTwoPi && x <= kTwoPi)) return static_cast<float>(std::sin(static_cast<double>(x)));
    float b = x * kTwoOverPi;  // quarter turns
    if (x < 0) b = -b;
    float sign = 1.0f;
    if (b >= 2.0f) {
        b = 4.0f - b;
        sign = -1.0f;
    }
    if (b >= 1.0f) b = 2.0f - b;
    const float result = kSineTable[floatToInt(b * 90.0f + 0.5f)] * sign;
    return x < 0 ? -result : result;
}

float fastCos(float x) {
    if (!(x >= -kTwoPi && x <= kTwoPi)) return static_cast<float>(std::cos(static_cast<double>(x)));
    float b = (x < 0 ? -x : x) * kTwoOverPi;
    if (b >= 2.0f) b = 4.0f - b;
    float sign = 1.0f;
    if (b >= 1.0f) {
        b = 2.0f - b;
        sign = -1.0f;
    }
    return kSineTable[floatToInt((1.0f - b) * 90.0f + 0.5f)] * sign;
}

float fastAtan2(std::int32_t y, std::int32_t x) {
    if (y == 0) return x < 0 ? kPi : 0.0f;
    if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
    const float ax = x < 0 ? -static_cast<float>(x) : static_cast<float>(x);
    const float ay = y < 0 ? -static_cast<float>(y) : static_cast<float>(y);
    float a;
    if (ay < ax)
        a = kAtanTable[floatToInt(ay / ax * 100.0f + 0.5f)];
    else
        a = kHalfPi - kAtanTable[floatToInt(ax / ay * 100.0f + 0.5f)];
    if (x < 0) a = kPi - a;
    if (y < 0) a = -a;
    return a;
}

std::int32_t cosDegrees(std::int32_t degrees) {
    std::uint32_t m = magnitude(degrees);
    if (m > 360) m %= 360;
    const std::uint32_t f = m > 180 ? 360 - m : m;
    if (f > 90) return -kSineTableQ16[f - 90];
    return kSineTableQ16[90 - f];
}

float degToRad(float degrees) { return degrees * kDegToRad; }

float normalizeDegrees(float x) {
    if (x > 0) {
        if (x < 360.0f) return x;
        if (x < 720.0f) return x - 360.0f;
        return libraryFmod(x, 360.0f);
    }
    if (x > -360.0f) return x + 360.0f;
    if (x > -720.0f) return x + 720.0f;
    return libraryFmod(x, 360.0f) + 360.0f;
}

float normalizeSignedDegrees(float x) {
    if (x > 540.0f || x <= -540.0f) x = libraryFmod(x, 360.0f);
    if (x > 180.0f) return x - 360.0f;
    if (x <= -180.0f) return x + 360.0f;
    return x;
}

float normalizeRadians(float x) {
    if (x > 0) {
        if (x < kTwoPi) return x;
        if (x < kFourPi) return x - kTwoPi;
        return libraryFmod(x, kTwoPi);
    }
    if (x > -kTwoPi) return x + kTwoPi;
    if (x > -kFourPi) return x + kFourPi;
    return libraryFmod(x, kTwoPi) + kTwoPi;
}

float wrapTurns(float x) {
    if (x > -kTwoPi && x < kTwoPi) return x;
    if (x >= kTwoPi && x < kFourPi) return x - kTwoPi;
    if (x > -kFourPi && x <= -kTwoPi) return x + kTwoPi;
    return libraryFmod(x, kTwoPi);
}

float wrapToPi(float x) {
    if (x > kThreePi || x <= -kThreePi) x = libraryFmod(x, kTwoPi);
    if (x > kPi) return x - kTwoPi;
    if (x <= -kPi) return x + kTwoPi;
    return x;
}

std::int32_t normalizeDegreesInt(std::int32_t a) {
    if (a >= 0) return a % 360;
    const std::int64_t q = a / 360;
    return static_cast<std::int32_t>(a + (1 - q) * 360);
}

}  // namespace os
