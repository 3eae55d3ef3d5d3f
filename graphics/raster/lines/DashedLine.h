// One-pixel lines that follow the painter's dash pattern (dashPattern,
// dashLength, dashPhase): bit i of the pattern set means position i is
// drawn; the phase moves on by one at every path pixel, drawn or not, and
// carries over from one segment and one call to the next.  A phase of 32 or
// more reads as a clear bit.
//
// drawDashedLineAA is the antialiased walk: at each path pixel whose bit is
// set it writes the coverage column of a line one pixel wide.
// drawPatternPolyline (and patternPolylineByMode, its instance per format)
// draws a whole-pixel polyline dashed, a plain pixel per position without
// antialiasing, a column per position with it.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"

namespace graphics {

namespace dashdetail {

// Whether the painter's current dash position is drawn.
inline bool dashOn(const Painter& p) {
    const std::uint32_t bit = static_cast<std::uint32_t>(p.dashPhase) & 255u;
    return bit < 32 && ((p.dashPattern >> bit) & 1u) != 0;
}

// One position on; the phase wraps to 0 at the length (compared unsigned).
inline void advanceDash(Painter& p) {
    const std::uint32_t next = static_cast<std::uint32_t>(p.dashPhase) + 1u;
    p.dashPhase = next >= static_cast<std::uint32_t>(p.dashLength) ? 0 : static_cast<std::int32_t>(next);
}

}  // namespace dashdetail

// The alpha twin of plotSameMasks: only where mask1 and mask2 agree, inside
// the clip; no mask bit changes.
template <class Px>
inline void plotAlphaSameMasks(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t v,
                               std::uint32_t alpha) {
    if (alpha == 0 || !p.clip.containsPixel(x, y)) return;
    if (p.mask1.test(x, y) != p.mask2.test(x, y)) return;
    plotdetail::blendOrStore<Px>(*p.target, x, y, v, alpha);
}

// The antialiased dashed line from -> to, both ends included, in value (a
// native value) through Plot: plotAlpha, plotAlphaUnderMask or
// plotAlphaSameMasks of the format Px.  The coverage table is the one of
// width 1 and Painter::lineMode.  A zero-length segment is the single path
// pixel of a horizontal line.
template <class Px, auto Plot>
void drawDashedLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t value);

// The dashed pixel polyline of one format: modes 0 (plain) and 1 (under
// mask1) draw, others nothing.  Stores pattern, length and phase 0 in the
// painter first; the phase keeps its last value afterwards.  A length of 0
// draws solid.
template <class Px>
void patternPolylineByMode(Painter& p, const Point* points, std::uint32_t count, Color c,
                           std::uint32_t pattern, std::int32_t length);

}  // namespace graphics
