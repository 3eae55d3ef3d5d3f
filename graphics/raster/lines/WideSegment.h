// One straight segment of a wide whole-pixel pen and its lane separators.
//
// Painter::drawWideSegment draws the segment as a thin line when penWidth is
// 0 or 1, else with the stamp built from the pen vector; then, when
// outlineWidth n is 2 or more and the pen is wide enough across x
// (|penVector.x| >= 2n), n - 1 separator lines parallel to the segment in
// outlineColor that divide the pen into n lanes.  The separators follow the
// painter's dash pattern; its phase runs on from pixel to pixel, from one
// separator to the next and into the next segment, until setOutline resets
// it.  They are drawn only where mask1 and mask2 agree.
//
// The templates are the per-format instances (Px of core/Plot.h).
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

// Painter::drawWideSegment of one format.
template <class Px>
void drawWideSegmentOf(Painter& p, const Point& from, const Point& to, const Point& penVector);

// The separator line without antialiasing: the Bresenham walk from -> to,
// both ends included, every pixel through plotDashSameMasks.
template <class Px>
void drawLaneLine(Painter& p, const Point& from, const Point& to, std::uint32_t value);

// Plots (x, y) with plotSameMasks when bit (dashPhase mod 256) of
// dashPattern is set (bits 32 and above count as clear), then advances
// dashPhase, back to 0 when it is no longer below dashLength (unsigned, so
// a length of 0 keeps it at 0).
template <class Px>
void plotDashSameMasks(Painter& p, std::int32_t x, std::int32_t y, std::uint32_t value);

}  // namespace graphics
