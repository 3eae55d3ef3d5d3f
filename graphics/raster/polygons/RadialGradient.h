// The record of a radial gradient fill in progress and the table of colours
// by distance that both the radial ellipse and the radial rectangle read.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

// What Painter::spanContext points to while the ellipse spans are drawn.
struct RadialGradient {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    // The distance from the middle point to the rim point, rounded down.
    std::int64_t count = 0;
    // table[i - first] is the colour at distance i.  Only the entries the
    // fill can reach are made (size of them from first on), so a far middle
    // or rim point costs no memory.
    const Color* table = nullptr;
    std::int64_t first = 0;
    std::int64_t size = 0;
    std::uint32_t noise = 0;

    // The entry for the pixel (x, y): the rounded-down distance, or the last
    // ramp entry at the rim's distance and beyond.
    Color colorAt(std::int32_t x, std::int32_t y) const;
};

namespace radial {

// floor(sqrt(dx^2 + dy^2)) without overflow, saturating at 2^32 - 1.
std::int64_t distance(std::int64_t dx, std::int64_t dy);

// Entry i of the count-entry two-colour ramp (start 0, whole length): from
// at 0, to at count - 1, the ramp's blend between.
Color rampEntry(std::int64_t i, std::int64_t count, Color from, Color to);

// Makes the entries of g's ramp (g.count, g.cx and g.cy set) that a fill of
// the rectangle box (not empty) can read, into table, and points g at them.
// False when the memory is refused.
bool buildTable(RadialGradient& g, os::Vector<Color>& table, Color from, Color to, const Rect& box);

}  // namespace radial

}  // namespace graphics
