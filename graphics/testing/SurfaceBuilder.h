// Test fixtures for the raster engine: surfaces and painters built from a
// format and literal pixels, and readers that give back what was drawn.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace testing {

// A width x height painter of the format whose pixels are filled with fill
// (a native value), then with the literal native values row by row.
Painter makePainter(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t fill = 0,
                    std::initializer_list<std::uint32_t> pixels = {});

// The native value at (x, y), whatever the format.
std::uint32_t nativeAt(const Surface& s, std::int32_t x, std::int32_t y);
inline std::uint32_t nativeAt(const Painter& p, std::int32_t x, std::int32_t y) {
    return nativeAt(*p.target, x, y);
}
// All native values, row by row.
std::vector<std::uint32_t> pixelsOf(const Surface& s);
inline std::vector<std::uint32_t> pixelsOf(const Painter& p) { return pixelsOf(*p.target); }
// Pixels whose value differs from fill, as (x, y) pairs; the easy check that
// a drawing stayed inside where it should.
std::vector<Point> changedPixels(const Surface& s, std::uint32_t fill);
inline std::vector<Point> changedPixels(const Painter& p, std::uint32_t fill) {
    return changedPixels(*p.target, fill);
}

}  // namespace testing

}  // namespace graphics
