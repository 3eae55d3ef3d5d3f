// Small pieces that the polygon fills share: the orientation of a 24.8
// polygon, the texture corners of textured polygons, the start of a pattern
// fill, and the lazy interpolator of colour-ramp spans.  The painter's own
// rasterizer access (Painter::rasterizerFor, rasterizerAdd) is declared with
// the Painter.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Painter;
class Surface;

// True for a positive turn at the first corner that is not straight (and
// for a polygon all of whose corners are straight).
bool polygonWinding(const Point* points, std::int32_t count);

// The texture coordinates of the four corners of a textured polygon.
inline constexpr Point kTextureCorners[4] = {{0, 0}, {0xFFFF, 0}, {0xFFFF, 0xFFFF}, {0, 0xFFFF}};

// Vertex corners[j] gets texture corner j; the vertices between two corners
// are interpolated by their count along the outline.
void mapTextureCorners(const std::int32_t corners[4], Point* out, std::int32_t count);

// Where a pattern fill starting at pixel (x, y) reads the pattern.
struct PatternCursor {
    Surface* pattern = nullptr;
    std::int32_t row = 0;     // y mod the pattern height
    std::int32_t width = 0;   // of the pattern
    std::int32_t column = 0;  // x mod the pattern width
    // False (cursor empty) without a pattern painter or for an empty pattern.
    bool init(std::int32_t x, std::int32_t y, const Painter* patternPainter);
};

// Reports a produced count through the holder.
struct CountHolder {
    std::int32_t** target;
    std::int32_t count;
};
void storeCount(const CountHolder& holder);

// A linear function of the pixel along a span, computed once, on the first
// pixel asked for, and kept for the rest of the span.
struct SpanInterpolator {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t slopeX = 0;  // 16.16 per 16.16 unit of span length
    std::int32_t slopeY = 0;
    std::int32_t start = 0;  // 16.16
    std::int32_t valueX = 0;
    std::int32_t valueY = 0;
    std::uint8_t computed = 0;

    // start and end are 16.16 positions; p0 is the value at start, p1 at end.
    void init(std::int32_t startPos, std::int32_t endPos, const Point& p0, const Point& p1);
    // The value at pixel a, the first time; the kept value afterwards.
    Point at(std::int32_t a);
};

// Inline: the textured and ramp rows ask once a pixel.
inline void SpanInterpolator::init(std::int32_t startPos, std::int32_t endPos, const Point& p0,
                                   const Point& p1) {
    x0 = p0.x;
    y0 = p0.y;
    if (startPos == endPos) {
        slopeX = slopeY = 0;
    } else {
        const std::int64_t len = static_cast<std::int64_t>(endPos) - startPos;
        slopeX = static_cast<std::int32_t>((static_cast<std::int64_t>(p1.x) - p0.x) * 65536 / len);
        slopeY = static_cast<std::int32_t>((static_cast<std::int64_t>(p1.y) - p0.y) * 65536 / len);
    }
    start = startPos;
    computed = 0;
}

inline Point SpanInterpolator::at(std::int32_t a) {
    if (!computed) {
        // A pixel far from the span start can carry the product past 64
        // bits; 128 gives the same quotient wherever 64 would have held.
        const std::int64_t f = static_cast<std::int64_t>(a) * 65536 - start;
        valueX = static_cast<std::int32_t>(x0 + static_cast<__int128>(slopeX) * f / 65536);
        valueY = static_cast<std::int32_t>(y0 + static_cast<__int128>(slopeY) * f / 65536);
        computed = 1;
    }
    return Point{valueX, valueY};
}

}  // namespace graphics
