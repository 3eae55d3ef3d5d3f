// Darker shades of a colour for what lies below: roads under the ground row
// and objects of lower 3D layers are drawn in their colour with a lowered HSV
// value.  Hue and saturation are fixed point, so a shade is the same on every
// machine.
#pragma once

#include <cstdint>

#include "graphics/raster/core/PixelFormat.h"

namespace graphics::color {

// Hue in 16.16 degrees, 0 to below 360 << 16 (60 degrees is 60 << 16);
// saturation with 0xFFFF standing for 1; value the largest channel.
struct Hsv {
    std::uint32_t hue = 0;
    std::uint16_t saturation = 0;
    std::uint8_t value = 0;
};

// Ties between equal largest channels go to red, then green.
Hsv toHsv(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Writes r, g and b and answers true; a hue of 360 degrees or more writes
// nothing and answers false.  1 is 0xFFFF here, so a full channel may come
// back one lower than it went in.
bool fromHsv(const Hsv& hsv, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
// Level 0 or above: the colour as it is, alpha included.  Below 0: the HSV
// value times (1024 + 76 level) / 1024, opaque; from level -14 down, where
// that factor would turn negative, black.
Color shade(Color c, std::int32_t level);

}  // namespace graphics::color
