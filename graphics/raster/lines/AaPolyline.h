// One-pixel antialiased polylines in 24.8 fixed point, solid and dashed.
//
// Every segment is clipped against a 24.8 clip and walked column by column
// (x-major) or row by row (y-major), each step covering two pixels whose
// alphas split the line's position between them (Wu's scheme).  The dashed
// form samples its pattern at a sub-pixel position along the line, so the
// ends of the dashes are antialiased too, and carries the position from one
// segment into the next and over the parts that the clip hides.
//
// The routines pick the pixel type once per call from the target's format;
// palette surfaces and unknown formats draw nothing.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

class Painter;
struct RowPaint;

// How each pixel is stored: plain (plotAlpha), once (plotAlphaOnce: mask2
// records the pass, mask1 protects) or under mask (plotAlphaUnderMask).
enum class AaPolicy { Plain, Once, UnderMask };

// The solid polyline in paint.color, clipped to fixedClip (24.8, right and
// bottom exclusive).  Only the low 16 bits of count are used; closed adds the
// segment from the last point back to the first.
void drawPolylineAA(const RowPaint& paint, const Point* points, std::uint32_t count, const Rect& fixedClip,
                    bool closed, AaPolicy policy);

// The solid polyline in Painter::penColor, clipped to Painter::clipFixed, by
// drawing mode: modes 0 and 2 plain; mode 1 once when width is above 0, under
// the mask otherwise; other modes draw nothing.
void thinPolylineByMode(Painter& p, const Point* points, std::uint32_t count, std::int32_t width,
                        bool closed);

// The dash state of one dashed polyline: the pattern (bit i set: pixel i of
// the period is drawn; bits 32 and above count as clear) and the position in
// it, in 24.8, kept in [0, period).
struct DashPen {
    Painter* painter;
    std::uint32_t color;  // native value
    std::uint32_t pattern;
    std::int32_t length;  // pixels in a period
    std::int64_t period;  // length * 256
    std::int64_t phase;

    // A pen at phase 0.  A length of 0 or less has no period to move
    // through: such a pen draws solid (a one-pixel period that is on).
    static DashPen make(Painter& p, std::uint32_t color, std::uint32_t pattern, std::int32_t length);
    // The pattern's coverage at the phase, 0..255, interpolated between the
    // pixel under the phase and the next one (wrapping at the length).
    std::uint32_t coverage() const;
    // Moves the phase by d (at most a period) along the line.
    void advanceBy(std::int64_t d);
    // Moves the phase over the stretch between two points: the larger of the
    // two distances plus one pixel; nothing for equal points.
    void advance(const Point& from, const Point& to);
};

// The dashed polyline with the pen's pattern, phase carried along (the pen
// is left at the phase after the last segment).  Only the low 16 bits of
// count are used.  Policy Once is not a dashed form and draws nothing.
void drawDashedPolylineAA(DashPen& pen, const Point* points, std::uint32_t count, const Rect& fixedClip,
                          bool closed, AaPolicy policy);

// The dashed open polyline in the colour, clipped to Painter::clipFixed, from
// phase 0: mode 0 plain, mode 1 under the mask; other modes draw nothing.
void dashedPolylineByMode(Painter& p, const Point* points, std::uint32_t count, Color color,
                          std::uint32_t pattern, std::int32_t length);

}  // namespace graphics
