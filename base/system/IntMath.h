// Cheap arithmetic for drawing, map decoding and routing: floor conversions
// from floating point, integer square roots and vector lengths, and sines,
// cosines and arctangents from tables with one-degree (0.01 for the
// arctangent ratio) resolution.  Code that needs more precision calls the C
// library directly.
//
// The table functions do one multiplication, a few comparisons and one
// table read; only values outside the tables' range fall back to the C
// library in double precision.
#pragma once

#include <cstdint>

namespace os {

// --- Conversions ------------------------------------------------------------
// The largest integer not above the value (1.5 gives 1, -0.5 gives -1), worked
// out on the bit pattern.  Valid while the floor fits in 32 bits.
std::int32_t floatToInt(float value);
std::int32_t doubleToInt(double value);

// --- Square roots and lengths -----------------------------------------------
// floor(sqrt(n)).
std::uint32_t isqrt(std::uint32_t n);
// sqrt(n) rounded to the nearest integer.
std::uint32_t isqrtRounded(std::uint32_t n);
// sqrt(n) rounded to the nearest integer.  The roots of the values above
// 0xFFFFFFFF00000000, which round to 2^32, give 0xFFFFFFFF.
std::uint32_t isqrt64(std::uint64_t n);
// Length of the vector (a, b), rounded.
std::uint32_t hypot(std::int32_t a, std::int32_t b);
// Length of (a sqrt(c / 256), b): c is a factor with 256 as 1.0, such as the
// cosine of a latitude.
std::uint32_t scaledHypot(std::int32_t a, std::int32_t b, std::uint32_t c);
// a b / c through a 64-bit product, truncated toward zero; the low 32 bits of
// the quotient.  -1 when c is 0.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
// a b / c in 64 bits.  While b lies within +-(2^32 - 1) the product is formed
// in 64 bits (modulo 2^64) and divided by c, truncated toward zero; a larger
// b goes through single precision as (b / c) a, so the result is only as
// exact as a float, and saturates where it leaves the 64-bit range.  -1 when
// c is 0.
std::int64_t muldiv64(std::int64_t a, std::int64_t b, std::int64_t c);
// Significant bits of x: 0 for 0, else floor(log2 x) + 1.
std::uint32_t bitLength(std::uint32_t x);
// Bits needed to number n items: 0 for n <= 1, else bitLength(n - 1).
std::uint32_t bitsFor(std::uint32_t n);

// --- Trigonometry and angles --------------------------------------------------
// From the sine table for -2 pi <= x <= 2 pi (nearest whole degree), else the
// C library.
float fastSin(float radians);
float fastCos(float radians);
// Angle of (x, y) in radians in [-pi, pi], the ratio taken to the nearest 0.01.
float fastAtan2(std::int32_t y, std::int32_t x);
// Cosine of whole degrees in fixed point, 65536 being 1.0.
std::int32_t cosDegrees(std::int32_t degrees);
float degToRad(float degrees);

// A positive value into [0, 360); zero and negative values into (0, 360].
float normalizeDegrees(float degrees);
// Into (-180, 180].
float normalizeSignedDegrees(float degrees);
// A positive value into [0, 2 pi); zero and negative values into (0, 2 pi].
float normalizeRadians(float radians);
// Whole turns removed: into (-2 pi, 2 pi).
float wrapTurns(float radians);
// Into (-pi, pi].
float wrapToPi(float radians);
// A value >= 0 into [0, 360); a negative value into (0, 360].
std::int32_t normalizeDegreesInt(std::int32_t degrees);

}  // namespace os
