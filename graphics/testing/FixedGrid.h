// Fixtures for the 24.8 polygon fills: pixel-aligned corners and boxes, the
// coverage masks' set bits, and a region of a surface as a character grid
// whose differences read at a glance in a failed expectation.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace testing {

// The 24.8 top-left corner of pixel (x, y) for a polygon that covers whole
// pixels: x on the pixel border; y half a sub-scanline above the border, so
// that the sub-scanlines of a row, sampled from the border on, all fall
// inside (a corner right on the border would leave the first sub-scanline
// of the top row out and take the first one of the row below in).
inline Point cornerOf(std::int32_t x, std::int32_t y) { return Point{x * 256 - 128, y * 256 - 144}; }

// The pixels [x0, x1) x [y0, y1) as a polygon, clockwise on the screen.
inline std::array<Point, 4> pixelBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return {cornerOf(x0, y0), cornerOf(x1, y0), cornerOf(x1, y1), cornerOf(x0, y1)};
}

// The same box counter-clockwise.
inline std::array<Point, 4> pixelBoxReversed(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                             std::int32_t y1) {
    return {cornerOf(x0, y0), cornerOf(x0, y1), cornerOf(x1, y1), cornerOf(x1, y0)};
}

// One line a row, a character a pixel: '.' for background, '#' for colour,
// '?' for anything else.  Both are native values.
inline std::string surfaceGrid(const Painter& p, std::uint32_t background, std::uint32_t colour) {
    std::string out;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            const std::uint32_t v = nativeAt(p, x, y);
            out += v == background ? '.' : v == colour ? '#' : '?';
        }
        out += '\n';
    }
    return out;
}

// The grid of a coverage mask over the painter's size: '#' set, '.' clear.
inline std::string maskGrid(const Painter& p, const CoverageMask& m) {
    std::string out;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) out += m.test(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Rows joined with newlines, for expected grids written one row a string.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

}  // namespace testing

}  // namespace graphics
