// The vector arithmetic of a frame's camera: Q16 fixed-point vectors and
// 4 x 4 matrices for the per-point work, and double-precision vectors for
// the few steps that run once per frame (the globe camera).
//
// Q16 means 16.16 fixed point (0x10000 is 1.0).  Matrices are 16 values in
// GL's column order: element 4 c + r is column c, row r.
#pragma once

#include <bit>
#include <cstdint>

#include "base/geometry/Geometry.h"

namespace render {

// Leading zero bits of a 32-bit word: 32 for 0.
constexpr std::int32_t countLeadingZeros(std::uint32_t v) { return std::countl_zero(v); }

// A float in Q16; values the format cannot hold stop at its ends (above
// 32767.5 the largest, at or below -32768 the smallest), NaN gives 0.
std::int32_t toQ16Saturated(float f);
std::int32_t toQ16SaturatedDouble(double f);

// 1 / sqrt(v) of a Q16 value, in Q16: 0x7FFFFFFF for 0, exactly 0x10000 for
// 0x10000, otherwise a table estimate refined by two Newton steps.
std::int32_t rsqrtQ16(std::uint32_t v);

// The direction of (a, b) as a Q16 unit vector, scaled by rsqrtQ16 of the
// squared length: a vector whose longer component has fewer than 16
// significant bits is first shifted up to 16 (so that the root keeps its
// precision), one with more than 23 down to 16 (so that the squares stay
// within the root's range).  (0, 0) stays (0, 0).
void unitVector2Q16(std::int64_t a, std::int64_t b, std::int32_t& unitA, std::int32_t& unitB);

struct FixedVec3 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    // a x b, each sum of products taken in 64 bits and shifted right by 16.
    static FixedVec3 cross(const FixedVec3& a, const FixedVec3& b);
    // The square root of the 64-bit sum of squares (Q16 for a Q16 vector).
    static std::int32_t length(const FixedVec3& a);
    // a scaled to length 0x10000; a zero vector comes back unchanged.
    static FixedVec3 normalize(const FixedVec3& a);

    friend constexpr bool operator==(const FixedVec3& a, const FixedVec3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

struct Matrix4x {
    // out = a b with the arrays read row by row: each element is the 64-bit
    // sum of four products plus 0x8000, shifted right by 16.  Read in GL's
    // column order the same call gives b a, so multiply(modelView,
    // projection) is the projection times the model-view.  out may not be
    // a or b.
    static void multiply(const std::int32_t* a, const std::int32_t* b, std::int32_t* out);
    // The identity: 0x10000 on the diagonal.
    static void identity(std::int32_t* out);
};

struct DoubleVec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    // The map point (x the longitude, y the latitude, 2^30 units to pi
    // radians) on a sphere of the radius given, centred on the origin: x
    // towards longitude 0 on the equator, z towards the north pole.
    static DoubleVec3 fromGlobe(const os::Point& point, double radius);
    // v / |v|; a zero vector is not guarded.
    static DoubleVec3 normalize(const DoubleVec3& v);
    static DoubleVec3 cross(const DoubleVec3& a, const DoubleVec3& b);
    // Each component plus 2^-17, then toQ16SaturatedDouble.
    static FixedVec3 toQ16(const DoubleVec3& v);

    friend DoubleVec3 operator+(const DoubleVec3& a, const DoubleVec3& b) {
        return DoubleVec3{a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend DoubleVec3 operator-(const DoubleVec3& a, const DoubleVec3& b) {
        return DoubleVec3{a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend DoubleVec3 operator*(const DoubleVec3& a, double s) {
        return DoubleVec3{a.x * s, a.y * s, a.z * s};
    }
};

// A double in map units to int32: plus 2^-17, truncated toward zero, kept
// within the int32 range.
std::int32_t roundToMapUnits(double v);

}  // namespace render
