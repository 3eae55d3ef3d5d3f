// The pen stamp of wide whole-pixel lines and the writers that move it along
// a segment.
//
// A wide line is its center line's Bresenham walk with a stamp of pixel
// offsets plotted around every path pixel.  Painter::buildStamp turns the pen
// vector (the segment direction turned a quarter turn to the right, y
// downwards, scaled to the pen width) into Painter::stamp, element 0 on the
// left of the direction of travel.  Painter::drawStampedLine picks the writer
// by borderWidth, mode and antialias; Painter::drawSideBorder replaces the
// stamp by a one-sided run of borderWidth pixels and walks it in the border
// colour.
//
// The Painter methods pick the instance of the target's format; the
// templates below are those instances (Px is Pixel32, Pixel565 or Pixel555 of
// core/Plot.h) for callers that have already picked it.  Palette surfaces and
// other formats are never drawn.  Every plot is clip-tested, so the points may
// lie anywhere.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

// The largest stamp built: a pen vector that would need more elements leaves
// the stamp empty, as a stamp that cannot be sized does.
constexpr std::uint32_t kMaxStampElements = 1u << 20;

// Painter::drawStampedLine of one format.
template <class Px>
void drawStampedLineOf(Painter& p, const Point& from, const Point& to);

// Walks from -> to, both ends included, plotting every stamp element with
// plotMark in value (a native value).
template <class Px>
void stampWalkMark(Painter& p, const Point& from, const Point& to, std::uint32_t value);

// The bordered wide line without antialiasing: the stamp in pen, then the
// outer element of each side repeated borderWidth pixels further along the
// walk's minor axis in border.  Modes 0 and 2 store both; with once (mode 1)
// the stamp marks the masks (plotMark) and the border takes back only what
// this pass marked (plotReclaim).
template <class Px>
void drawBorderedWideLine(Painter& p, const Point& from, const Point& to, std::uint32_t pen,
                          std::uint32_t border, bool once);

// Painter::drawSideBorder of one format.
template <class Px>
void drawSideBorderOf(Painter& p, const Point& from, const Point& to, bool rightSide);

}  // namespace graphics
