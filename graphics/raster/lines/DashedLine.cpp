/*
 * Draws polylines through a repeating dash pattern, either pixel by pixel or as antialiased
 * one-pixel lines. drawPatternPolyline picks the pixel type, patternPolylineByMode picks the plot
 * functions for the drawing mode, and patternPolyline clips each segment and hands it to one of
 * the two walks. The pattern, its length and the current phase live in the Painter and are shared
 * by all segments, so the dashes continue round the corners and the segments have to be processed
 * in order. The antialiased walk is also instantiated for use elsewhere and expects the dash
 * fields to be set already.
 */
#include "graphics/raster/lines/DashedLine.h"

#include <algorithm>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/lines/ThinLine.h"

namespace graphics {

template <class Px, auto Plot>
void drawDashedLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    // The stepper points at the local x and y and moves them itself, so comparing addresses tells
    // which axis is the major one.
    const bool xMajor = walk.major == &x;
    const std::int32_t major = walk.count;
    // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    const std::int64_t minorDelta = xMajor ? std::int64_t{to.y} - from.y : std::int64_t{to.x} - from.x;
    const auto minor = static_cast<std::int32_t>(minorDelta < 0 ? -minorDelta : minorDelta);
    const std::int32_t sM = walk.majorStep;
    const std::int32_t sm = walk.minorStep;

    // A dashed line is always one pixel wide, whatever the pen and border.
    EdgeStepper edge;
    FixedPointTables::select(edge, 1, p.lineMode);
    // A single point has no direction: it is measured as a horizontal line.
    const std::int32_t length = std::max(major, 1);
    if (xMajor)
        edge.init(0, sm, length, minor);
    else
        edge.init(sm, 0, length, minor);
    // The sign of the edge distance depends on the octant. With x major it is turned when both
    // steps have the same sign, with y major when they differ: steps (+1, +1) with x major turn
    // it, (+1, -1) do not. The across terms must turn along with the other two, or the
    // neighbouring columns would get the coverage of the wrong side.
    if (xMajor == (sM == sm)) {
        edge.along = thinline::wrapNeg(edge.along);
        edge.diagonal = thinline::wrapNeg(edge.diagonal);
        edge.acrossDx = -edge.acrossDx;
        edge.acrossDy = -edge.acrossDy;
    }

    for (;;) {
        if (dashdetail::dashOn(p)) {
            Plot(p, x, y, value, edge.coverage(edge.distance));
            thinline::columns<Plot>(p, edge, x, y, x, y, value);
        }
        // Advanced for gaps as well as dashes; inside the condition the pattern would stop at its
        // first gap.
        dashdetail::advanceDash(p);
        // Taken before step, which changes walk.error: a negative error means a move along the
        // major axis only, otherwise a diagonal one.
        edge.distance = thinline::wrapAdd(edge.distance, walk.error < 0 ? edge.along : edge.diagonal);
        if (!walk.step()) break;
    }
}

namespace {

// Takes 64 bits so that the full distance between two 32-bit coordinates has a positive value.
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// The pixel walk of one clipped segment: a pattern position per pixel.
template <auto Plot>
void patternWalk(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    // The body runs before the first step, so a segment cut down to one pixel is still plotted and
    // still uses up one pattern position.
    do {
        if (dashdetail::dashOn(p)) Plot(p, x, y, value);
        dashdetail::advanceDash(p);
    } while (walk.step());
}

template <class Px, auto PixelPlot, auto AlphaPlot>
void patternPolyline(Painter& p, const Point* points, std::uint32_t count, Color c, std::uint32_t pattern,
                     std::int32_t length) {
    if (!drawable(p)) return;
    // A pattern of no length cannot repeat: it is drawn solid.
    p.dashPattern = length == 0 ? ~0u : pattern;
    p.dashLength = length;
    // Each polyline starts at the beginning of its pattern; within it the phase is not reset
    // again.
    p.dashPhase = 0;
    if (points == nullptr || count < 2) return;
    // The clip grown by the width an antialiased column reaches, so that the
    // cut ends keep their columns; inclusive bounds.
    const std::int32_t g = p.antialias ? 3 : 1;
    const Rect e{p.clip.x0 - g, p.clip.y0 - g, p.clip.x1 + g, p.clip.y1 + g};
    const Rect& r = p.rasterClip;
    const std::uint32_t native = p.nativeColor(c);
    for (std::uint32_t i = 1; i < count; ++i) {
        Point a = points[i - 1];
        Point b = points[i];
        // A repeated point draws nothing and leaves the phase alone.
        if (a == b) continue;
        if (std::max(a.x, b.x) < r.x0 || std::min(a.x, b.x) >= r.x1 || std::max(a.y, b.y) < r.y0 ||
            std::min(a.y, b.y) >= r.y1) {
            // Not walked, but the dash moves on as if it had been.
            if (length != 0) {
                // The walk takes one step per pixel of the longer axis, so that axis alone gives
                // the distance. With length 8, phase 5 and a skipped segment of 10 by 4, the phase
                // becomes (5 + 10) % 8 = 7. The sum is kept in 64 bits so that a long segment
                // cannot overflow before the remainder is taken.
                const std::int64_t walked =
                    std::max(magnitude(std::int64_t{b.x} - a.x), magnitude(std::int64_t{b.y} - a.y));
                const std::uint64_t phase =
                    static_cast<std::uint64_t>(walked) + static_cast<std::uint32_t>(p.dashPhase);
                p.dashPhase = static_cast<std::int32_t>(phase % static_cast<std::uint32_t>(length));
            }
            continue;
        }
        if (!clipSegmentToRect(e, a, b)) continue;
        if (p.antialias)
            drawDashedLineAA<Px, AlphaPlot>(p, a, b, native);
        else
            patternWalk<PixelPlot>(p, a, b, native);
    }
}

}  // namespace

template <class Px>
void patternPolylineByMode(Painter& p, const Point* points, std::uint32_t count, Color c,
                           std::uint32_t pattern, std::int32_t length) {
    // Modes other than these two draw nothing and leave the painter's dash fields untouched.
    if (p.mode == DrawModeNormal)
        patternPolyline<Px, &plotStore<Px>, &plotAlpha<Px>>(p, points, count, c, pattern, length);
    else if (p.mode == DrawModeOnce)
        patternPolyline<Px, &plotUnderMask<Px>, &plotAlphaUnderMask<Px>>(p, points, count, c, pattern,
                                                                         length);
}

void Painter::drawPatternPolyline(const Point* points, std::uint32_t count, Color c, std::uint32_t pattern,
                                  std::int32_t length) {
    // Reported before any check, so calls that end up drawing nothing are observed too. The cast
    // passes the pattern's 32 bits on unchanged.
    observe(PainterCall{PainterCall::DashedPolyline, points, count, c, 0, static_cast<std::int32_t>(pattern),
                        length});
    withPixelType(format(), [&](auto px) {
        patternPolylineByMode<decltype(px)>(*this, points, count, c, pattern, length);
    });
}

// The template bodies are in this source file, so every combination that other sources link
// against must be instantiated here. The same-masks plot is one that patternPolylineByMode does
// not choose.
#define ORVALIS_DASHED_LINE_INSTANCES(Px)                                                                    \
    template void drawDashedLineAA<Px, &plotAlpha<Px>>(Painter&, const Point&, const Point&, std::uint32_t); \
    template void drawDashedLineAA<Px, &plotAlphaUnderMask<Px>>(Painter&, const Point&, const Point&,        \
                                                                std::uint32_t);                              \
    template void drawDashedLineAA<Px, &plotAlphaSameMasks<Px>>(Painter&, const Point&, const Point&,        \
                                                                std::uint32_t);                              \
    template void patternPolylineByMode<Px>(Painter&, const Point*, std::uint32_t, Color, std::uint32_t,     \
                                            std::int32_t);

ORVALIS_DASHED_LINE_INSTANCES(Pixel32)
ORVALIS_DASHED_LINE_INSTANCES(Pixel565)
ORVALIS_DASHED_LINE_INSTANCES(Pixel555)

#undef ORVALIS_DASHED_LINE_INSTANCES

}  // namespace graphics
