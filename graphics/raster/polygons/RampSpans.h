// Colour ramps of the shaded polygons and the rows that paint them.
//
// A shaded polygon carries two numbers a vertex, u and v in 0..65535, which
// the coverage rasterizer carries down its value edges.  For each row the
// renderer takes the leftmost and rightmost value-edge crossings, steps u and
// v linearly between them, one step a pixel drawn, and colours each pixel
// from a ramp: by u alone, or by u on two ramps blended by v.
#pragma once

#include <cstdint>

#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/RasterAccess.h"

namespace graphics {

class Painter;
class PolygonRasterizer;

// Two linear segments of three components (red, green, blue): the first from
// t = 0, the second from t = split.  Slopes are changes per unit of t times
// 2^23.
struct RampSegments {
    std::uint8_t start0[3];
    std::uint8_t pad0;
    std::int32_t slope0[3];
    std::uint8_t start1[3];
    std::uint8_t pad1;
    std::int32_t slope1[3];
};

// One-parameter ramp: the segments over t, the second from t = split.
struct ColorRamp {
    RampSegments segments;
    std::int32_t split;
};

// Two-parameter ramp: ramps a and b over u, sharing the split, blended by v.
struct ColorRamp2 {
    std::int32_t split;
    std::int32_t unused[2];
    RampSegments a;
    RampSegments b;
};

// What the row renderer is handed: one of the two ramps, the painter, and
// the interpolator of u (x) and v (y) along the current row.
struct RampSpan {
    const ColorRamp* ramp = nullptr;
    const ColorRamp2* ramp2 = nullptr;
    Painter* painter = nullptr;
    SpanInterpolator interpolator;
};

// The most vertices a ramp polygon may have.
inline constexpr std::int32_t kMaxRampVertices = 32;

// The (u, v) pairs of count vertices into values (two numbers a vertex):
// vertex corners[j] gets corner j of (0, 0), (65535, 0), (65535, 65535),
// (0, 65535), the vertices between two corners are spread by their count
// along the outline, and vertices no corner reaches keep (0, 0).  False
// (values untouched) for a count of 0 or more than kMaxRampVertices.
bool rampCoordinates(const std::int32_t corners[4], std::int32_t count,
                     std::int32_t values[2 * kMaxRampVertices]);

// Component k (0 red, 1 green, 2 blue) of the segments at t, t held to
// 0..65535.  The arithmetic is 32-bit and only the low 8 bits are kept: a
// ramp that overshoots wraps rather than saturating.
std::uint32_t rampComponent(const RampSegments& segments, std::int32_t split, std::int32_t t, int k);
// Opaque colours (alpha 255) at t, and at (u, v) for the two-parameter ramp.
Color rampColor(const ColorRamp& ramp, std::int32_t t);
Color rampColor2(const ColorRamp2& ramp, std::int32_t u, std::int32_t v);

// Paints the rows that the rasterizer has prepared (value edges added with
// the polygon), with setMask marking mask1 under every pixel written.  A
// row that no value edge crosses is not drawn.  The rasterizer is emptied
// in every case; false when the target cannot be drawn (palette or unknown
// format) or the span holds no ramp.
bool renderRampRows(PolygonRasterizer& rasterizer, RampSpan& span, bool setMask);

}  // namespace graphics
