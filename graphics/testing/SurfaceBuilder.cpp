/*
 * Builds painters with known pixels and reads surfaces back as native values. pixelsOf and
 * changedPixels both go through nativeAt, row by row from the top left.
 */
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace testing {

Painter makePainter(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t fill,
                    std::initializer_list<std::uint32_t> pixels) {
    Painter p(format, width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) p.target->storePixel(x, y, fill);
    std::int32_t i = 0;
    for (std::uint32_t v : pixels) {
        // Surplus values are dropped, and a short list leaves the remaining pixels at fill. With
        // width 3, value number 4 (from 0) lands at x = 1, y = 1. For an empty surface this also
        // stops before the division by width.
        if (i >= width * height) break;
        p.target->storePixel(i % width, i / width, v);
        ++i;
    }
    return p;
}

// Coordinates are not checked. Pixel sizes other than 2 and 4 bytes read as 0.
std::uint32_t nativeAt(const Surface& s, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = s.row(y);
    if (s.bytesPerPixel == 4) return reinterpret_cast<const std::uint32_t*>(row)[x];
    if (s.bytesPerPixel == 2) return reinterpret_cast<const std::uint16_t*>(row)[x];
    return 0;
}

std::vector<std::uint32_t> pixelsOf(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) out.push_back(nativeAt(s, x, y));
    return out;
}

std::vector<Point> changedPixels(const Surface& s, std::uint32_t fill) {
    std::vector<Point> out;
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x)
            if (nativeAt(s, x, y) != fill) out.push_back(Point{x, y});
    return out;
}

}  // namespace testing

}  // namespace graphics
