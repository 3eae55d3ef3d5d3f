// One-pixel lines over whole pixels.
//
// Painter::drawThinLine is the hub: per segment it picks, by borderWidth,
// mode and antialias, the plain Bresenham walk, the bordered walk, the
// antialiased column line below or the antialiased bordered line
// (BorderedLine.h).  The walk is LineStepper's: x major on a tie, an error
// of exactly 0 moves the minor coordinate, so reversing the end points can
// change the pixels.
//
// The antialiased lines walk the same path and keep, in an EdgeStepper, the
// signed 16.16 distance of each path pixel from the ideal line.  At each path
// pixel two columns go out across the line, one to each side, each pixel
// blended by the coverage of its distance until the distance reaches the
// table's limit.  Two forms share the walk:
//   - aaColumnLine: the path pixel itself gets the coverage of its distance;
//   - aaStampedLine: every path pixel stamps Painter::stamp opaquely and the
//     columns start from the first and from the last stamp offset.
// Both are templates over their plotting policies (core/Plot.h), so a caller
// picks the member for its format and mode once: for example
//     aaColumnLine<&plotAlphaOnce<Pixel565>>(p, a, b, p.penColor);
//     aaStampedLine<&plotAlphaUnderMask<Px>, &plotMark<Px>>(p, a, b, v);
//
// The coverage table is the one of aaLineTableWidth(p) and Painter::lineMode.
// The last path pixel gets its columns only when Painter::penWidth > 0.  A
// segment with from = to draws its single path pixel (the stamped form: the
// stamp once) and no columns.  Every plot is clip-tested by its policy;
// coordinates wrap rather than overflow, and a segment whose deltas exceed
// 0x3FFFFFFF draws nothing.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"

namespace graphics {

// The width whose coverage table the antialiased thin lines use:
// borderWidth when above 0, else 2 for a pen of width 1 or more, else 1.
std::int32_t aaLineTableWidth(const Painter& p);

namespace thinline {

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t wrapNeg(std::int32_t a) {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// True when the stepper can walk from -> to; sets it up over x and y.
inline bool startWalk(const Point& from, const Point& to, os::LineStepper& walk, std::int32_t& x,
                      std::int32_t& y) {
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    if (dx < -plotdetail::kMaxWalkDelta || dx > plotdetail::kMaxWalkDelta ||
        dy < -plotdetail::kMaxWalkDelta || dy > plotdetail::kMaxWalkDelta)
        return false;
    x = from.x;
    y = from.y;
    walk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
    return true;
}

// The distance walk of a segment whose LineStepper is set up over x and y:
// table of the painter's width and line mode, steps from the slope, and the
// across move turned to lead away from the line on the first column's side.
inline void startDistanceWalk(Painter& p, const os::LineStepper& walk, const std::int32_t* x,
                              const Point& from, const Point& to, EdgeStepper& edge) {
    const bool xMajor = walk.major == x;
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    const std::int32_t major = static_cast<std::int32_t>(xMajor ? adx : ady);
    const std::int32_t minor = static_cast<std::int32_t>(xMajor ? ady : adx);
    const std::int32_t sm = walk.minorStep;
    const std::int32_t sM = walk.majorStep;

    FixedPointTables::select(edge, aaLineTableWidth(p), p.lineMode);
    if (xMajor)
        edge.init(0, sm, major, minor);
    else
        edge.init(sm, 0, major, minor);
    if (xMajor == (sM == sm)) {
        edge.along = wrapNeg(edge.along);
        edge.diagonal = wrapNeg(edge.diagonal);
        edge.acrossDx = -edge.acrossDx;
        edge.acrossDy = -edge.acrossDy;
    }
}

// The two columns of the path pixel (x, y): the first from (x1, y1) with
// v = -distance, moving by the across move, the second from (x2, y2) with
// v = +distance, moving against it.
template <auto AlphaPlot>
void columns(Painter& p, const EdgeStepper& e, std::int32_t x1, std::int32_t y1, std::int32_t x2,
             std::int32_t y2, std::uint32_t value) {
    std::int32_t v = wrapNeg(e.distance);
    for (;;) {
        v = wrapAdd(v, e.across);
        if (v >= e.limit) break;
        x1 = wrapAdd(x1, e.acrossDx);
        y1 = wrapAdd(y1, e.acrossDy);
        AlphaPlot(p, x1, y1, value, e.coverage(v));
    }
    v = e.distance;
    for (;;) {
        v = wrapAdd(v, e.across);
        if (v >= e.limit) break;
        x2 = wrapAdd(x2, wrapNeg(e.acrossDx));
        y2 = wrapAdd(y2, wrapNeg(e.acrossDy));
        AlphaPlot(p, x2, y2, value, e.coverage(v));
    }
}

// The walk both forms share.  onStep writes a path pixel's own share: the
// column form's coverage plot of the previous pixel, or the stamped form's
// stamp at the new position; onColumns(x, y) the two columns of a path
// pixel; onEnd the column form's last pixel.
template <class OnStep, class OnColumns, class OnEnd>
void walkAa(Painter& p, const Point& from, const Point& to, bool stamped, OnStep onStep, OnColumns onColumns,
            OnEnd onEnd, EdgeStepper& edge) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!startWalk(from, to, walk, x, y)) return;
    if (from.x == to.x && from.y == to.y) {
        // No direction to measure across: the single pixel, no columns.
        if (stamped)
            onStep(x, y);
        else
            onEnd(x, y);
        return;
    }
    startDistanceWalk(p, walk, &x, from, to, edge);
    if (stamped) onStep(x, y);

    std::int32_t px = x;
    std::int32_t py = y;
    const bool xMajor = walk.major == &x;
    walk.step();  // a segment of some length has at least one step
    for (;;) {
        if (stamped)
            onStep(x, y);
        else
            onStep(px, py);
        onColumns(px, py);
        const bool minorMoved = xMajor ? py != y : px != x;
        edge.distance = wrapAdd(edge.distance, minorMoved ? edge.diagonal : edge.along);
        px = x;
        py = y;
        if (!walk.step()) break;
    }
    if (!stamped) onEnd(px, py);
    if (p.penWidth > 0) onColumns(px, py);
}

}  // namespace thinline

// The column line in value (a native pixel value) under AlphaPlot, a policy
// of the form plotAlpha<Px>.
template <auto AlphaPlot>
void aaColumnLine(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    EdgeStepper edge;
    auto ownPixel = [&](std::int32_t x, std::int32_t y) {
        AlphaPlot(p, x, y, value, edge.coverage(edge.distance));
    };
    auto columns = [&](std::int32_t x, std::int32_t y) {
        thinline::columns<AlphaPlot>(p, edge, x, y, x, y, value);
    };
    if (from.x == to.x && from.y == to.y) {
        // The table of the line still decides the single pixel's coverage.
        FixedPointTables::select(edge, aaLineTableWidth(p), p.lineMode);
    }
    thinline::walkAa(p, from, to, false, ownPixel, columns, ownPixel, edge);
}

// The stamped line: Painter::stamp (at least one offset) under StampPlot (a
// policy of the form plotStore<Px>) at every path pixel, the columns under
// AlphaPlot from the first and the last offset.  An empty stamp draws
// nothing.
template <auto AlphaPlot, auto StampPlot>
void aaStampedLine(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    if (p.stamp.size() == 0) return;
    EdgeStepper edge;
    auto stampAt = [&](std::int32_t x, std::int32_t y) { plotStampWith<StampPlot>(p, x, y, value); };
    auto columns = [&](std::int32_t x, std::int32_t y) {
        const Point first = p.stamp[0];
        const Point last = p.stamp[p.stamp.size() - 1];
        thinline::columns<AlphaPlot>(p, edge, thinline::wrapAdd(x, first.x), thinline::wrapAdd(y, first.y),
                                     thinline::wrapAdd(x, last.x), thinline::wrapAdd(y, last.y), value);
    };
    auto none = [](std::int32_t, std::int32_t) {};
    thinline::walkAa(p, from, to, true, stampAt, columns, none, edge);
}

// The plain walk under Plot (plotStore<Px> and its kind), both ends
// included.
template <auto Plot>
void thinLineWalk(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    do {
        Plot(p, x, y, value);
    } while (walk.step());
}

// The bordered walk: at each path pixel the center under CenterPlot in
// penValue, then borderWidth pixels to each side along the minor axis under
// BorderPlot in borderValue (first toward minor - 1.., then minor + 1..).  A
// negative border width writes the centers only.
template <auto CenterPlot, auto BorderPlot>
void thinLineBordered(Painter& p, const Point& from, const Point& to, std::uint32_t penValue,
                      std::uint32_t borderValue) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::LineStepper walk;
    if (!thinline::startWalk(from, to, walk, x, y)) return;
    const bool xMajor = walk.major == &x;
    const std::int64_t n = p.borderWidth > 0 ? p.borderWidth : 0;
    // Pixels beyond the clip are never written, so the border run need not
    // go past it: the same pixels for far less work with a huge width.
    const std::int64_t lo = xMajor ? p.clip.y0 : p.clip.x0;
    const std::int64_t hi = xMajor ? p.clip.y1 - 1 : p.clip.x1 - 1;
    do {
        CenterPlot(p, x, y, penValue);
        const std::int64_t m = xMajor ? y : x;
        const std::int64_t major = xMajor ? x : y;
        auto plotAt = [&](std::int64_t c) {
            const std::int32_t c32 = static_cast<std::int32_t>(c);
            const std::int32_t j = static_cast<std::int32_t>(major);
            if (xMajor)
                BorderPlot(p, j, c32, borderValue);
            else
                BorderPlot(p, c32, j, borderValue);
        };
        const std::int64_t downEnd = std::max(m - n, lo);
        for (std::int64_t c = std::min(m - 1, hi); c >= downEnd; --c) plotAt(c);
        const std::int64_t upEnd = std::min(m + n, hi);
        for (std::int64_t c = std::max(m + 1, lo); c <= upEnd; ++c) plotAt(c);
    } while (walk.step());
}

}  // namespace graphics
