// Floating-point work on one segment {x0, y0, x1, y1}: points along it and
// beside it, its length and its rotation, for the polyline geometry of
// label placement and for rotated glyphs.  Lengths and factors are single
// precision; every result coordinate is rounded by adding 0.5 and taking the
// floor, so the same input gives the same pixels everywhere.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace graphics {

struct Segment {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // The point at a / b of the way from (x0, y0) towards (x1, y1).
    static void pointAt(const Segment& s, os::Point& out, float a, float b);
    // From the offsetting code's table for short segments; otherwise the
    // integer square root of the squared length, 0 when that does not fit
    // in a signed 32-bit value.
    static float length(const Segment& s);
    // The point along the segment at distance along from (x0, y0), moved by
    // side to the right of the direction ((dy, -dx) / length).  A segment of
    // no length gives (x0, y0).
    static void sidePoint(const Segment& s, os::Point& out, float side, float along);
    static void sidePointWithLength(const Segment& s, os::Point& out, float along, float side, float length);
    // The same from the middle of the segment (halves truncated toward 0).
    static void midSidePoint(const Segment& s, os::Point& out, float side);
    // The segment turned about (x0, y0) by angle radians.
    static void rotated(const Segment& s, Segment& out, float angle);
    static void rotatedBy(const Segment& s, Segment& out, float sine, float cosine);
};

}  // namespace graphics
