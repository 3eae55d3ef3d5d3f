// The small vector routines of wide lines: the pen vector (the segment's
// direction turned a quarter turn to the right, y downwards, and scaled to the
// pen's width), vectors along a segment for the caps, and a halving that keeps
// a one-pixel pen visible.  Vectors are in the units of the points they come
// from, whole pixels or 24.8.
//
// Lengths come from os::hypot; products are taken in 64 bits, so no width or
// coordinate of int32 range overflows before the division.  A zero direction
// never divides by zero.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

// The pen vector of width w for the direction (dx, dy).  Pens of 3 or less are
// snapped to the nearer axis, so a thin pen stays a clean run of pixels;
// wider pens are scaled to w with each component rounded half away from zero.
// A zero direction gives (0, w).
void penVector(std::int32_t w, const Point& direction, Point& out);

// The pen vector scaled with truncation (no axis snapping).
void penVectorExact(std::int32_t w, const Point& direction, Point& out);

// a / b rounded up in magnitude when the remainder is more than half of b,
// but only for a non-zero positive-remainder quotient: a negative numerator
// (with b positive) and a quotient of 0 are never rounded.  0 when b is 0.
std::int64_t divRound(std::int64_t a, std::int64_t b);

// The direction reversed and scaled to w, rounded as divRound does; (0, 0)
// for a zero direction.
void reverseScaled(Point& out, std::int32_t w, const Point& direction);

// The direction reversed and scaled to w / 2, truncated; a zero direction
// divides by a zero length, which os::mulDiv answers with -1: (1, 1).
void reverseHalfScaled(Point& out, std::int32_t w, const Point& direction);

// Each component halved, rounded away from zero: +-1 stays +-1.
void halveAway(Point& out, const Point& v);

}  // namespace graphics
