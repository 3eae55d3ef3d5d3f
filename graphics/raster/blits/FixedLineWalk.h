// The clipped two-pixel walk of a one-pixel antialiased 24.8 polyline, shared
// by the shadow polyline (which darkens the pixels it touches) and the shade
// line (which raises levels of the painter's level map).  Each segment is
// clipped in 24.8 against the clip with region codes, then walked one column
// (or one row) at a time; every step hands the two pixels that straddle the
// exact line, with complementary weights, to the caller's plotter.
//
// A plotter is called as plot(x, y, weight) with a weight of 1 to 255.  The
// first pixel of a pair is not tested against the clip: the clipped segment
// keeps it inside the clip's pixels, and the clip is first cut down to the
// surface, so no walk ever reaches past the surface's rows or columns.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

namespace fixedline {

// The clip of a walk: clipFixed cut down to the surface of the given size,
// and its whole-pixel form (each bound rounded to nearest, halves away from
// zero) that bounds the second pixel of each pair and the end fractions.
struct WalkClip {
    Rect fixed;
    Rect pixels;
};

// False when no point can lie inside the clip (nothing will be drawn).
bool makeWalkClip(const Rect& clipFixed, std::int32_t surfaceWidth, std::int32_t surfaceHeight,
                  WalkClip& out);

// Cuts a-b to the points of the 24.8 box x0 <= x <= x1 - 256, y0 <= y <= y1 -
// 256 (Cohen-Sutherland; crossings truncate toward zero).  False when the
// segment misses the box.
bool clipSegment(Point& a, Point& b, const Rect& clipFixed);

namespace detail {

// The pair of an x-major step: (col, row) and its neighbour one row further
// in the line's vertical direction.
template <class Plot>
inline void pairX(Plot& plot, const Rect& pix, bool down, std::int32_t col, std::int32_t row, std::uint32_t a,
                  std::uint32_t b) {
    if (a != 0) plot(col, row, a);
    if (b == 0) return;
    if (down) {
        if (row + 1 < pix.y1) plot(col, row + 1, b);
    } else {
        if (row - 1 >= pix.y0) plot(col, row - 1, b);
    }
}

template <class Plot>
inline void pairY(Plot& plot, const Rect& pix, bool right, std::int32_t col, std::int32_t row,
                  std::uint32_t a, std::uint32_t b) {
    if (a != 0) plot(col, row, a);
    if (b == 0) return;
    if (right) {
        if (col + 1 < pix.x1) plot(col + 1, row, b);
    } else {
        if (col - 1 >= pix.x0) plot(col - 1, row, b);
    }
}

// From s to e with s.x <= e.x and e.x - s.x >= 256.  f is the line's
// distance below row (or, going up, above it) in 1/256 pixel; going up the
// walk mirrors, so that f only ever grows.
template <class Plot>
void walkX(Plot& plot, const Rect& pix, const Point& s, const Point& e) {
    std::int32_t f = s.y & 255;
    std::int32_t row = s.y >> 8;
    std::int64_t dy = static_cast<std::int64_t>(e.y) - s.y;
    const bool down = dy > 0;
    if (!down) {
        if (f != 0) {
            ++row;
            f = 256 - f;
        }
        dy = -dy;
    }
    const std::int32_t step = down ? 1 : -1;
    // At most 256: the walk is x-major.
    const std::int32_t slope = static_cast<std::int32_t>(dy * 256 / (static_cast<std::int64_t>(e.x) - s.x));
    std::int32_t col = s.x >> 8;
    const std::int32_t fx = s.x & 255;
    const std::int32_t fe = e.x & 255;
    const std::int32_t last = e.x >> 8;

    if (fx != 0) {
        const std::int32_t k = 255 - fx;
        pairX(plot, pix, down, col, row, (((255 - f) * k) >> 8) & 255, ((f * k) >> 8) & 255);
        ++col;
        f += k * slope / 256;
    }
    if (col < last) {
        do {
            if (f >= 256) {
                f -= 256;
                row += step;
            }
            pairX(plot, pix, down, col, row, (255 - f) & 255, f & 255);
            ++col;
            f += slope;
        } while (col <= last);
    }
    // The end fraction goes to the column after the last full one; it lies
    // beyond the clipped end point, so its row is checked.
    if (fe != 0 && col < pix.x1) {
        if (f >= 256) {
            f -= 256;
            row += step;
        }
        if (down ? row < pix.y1 : row >= pix.y0)
            pairX(plot, pix, down, col, row, ((255 - f) * fe) >> 8, (fe * f) >> 8);
    }
}

// From s to e with s.y <= e.y and e.y - s.y >= 256.  Unlike the x-major walk
// the first row is always drawn, weighted by its whole remaining height
// 256 - fraction; from a whole-pixel start both walks give the same pixels.
template <class Plot>
void walkY(Plot& plot, const Rect& pix, const Point& s, const Point& e) {
    std::int32_t f = s.x & 255;
    std::int32_t col = s.x >> 8;
    std::int64_t dx = static_cast<std::int64_t>(e.x) - s.x;
    const bool right = dx > 0;
    if (!right) {
        if (f != 0) {
            ++col;
            f = 256 - f;
        }
        dx = -dx;
    }
    const std::int32_t step = right ? 1 : -1;
    const std::int32_t slope = static_cast<std::int32_t>(dx * 256 / (static_cast<std::int64_t>(e.y) - s.y));
    std::int32_t row = s.y >> 8;
    const std::int32_t fe = e.y & 255;
    const std::int32_t last = e.y >> 8;

    const std::int32_t k = 256 - (s.y & 255);
    pairY(plot, pix, right, col, row, (((255 - f) * k) >> 8) & 255, ((k * f) >> 8) & 255);
    ++row;
    f += k * slope / 256;

    // From a whole-pixel start the first row is the first full row, so the
    // full rows go on through the last one as the x-major full columns do;
    // testing row < last alone would drop the end row of a segment one pixel
    // long, which the x-major walk draws.
    if (row < last || ((s.y & 255) == 0 && row == last)) {
        do {
            if (f >= 256) {
                f -= 256;
                col += step;
            }
            pairY(plot, pix, right, col, row, (255 - f) & 255, f & 255);
            ++row;
            f += slope;
        } while (row <= last);
    }
    if (fe != 0 && row < pix.y1) {
        if (f >= 256) {
            f -= 256;
            col += step;
        }
        if (right ? col < pix.x1 : col >= pix.x0)
            pairY(plot, pix, right, col, row, ((255 - f) * fe) >> 8, (fe * f) >> 8);
    }
}

}  // namespace detail

// Walks the segments points[k - 1] to points[k] for k = 1 .. count - 1 and,
// when closed, points[count - 1] back to points[0].  Each segment is clipped
// on its own and the next one starts from the unclipped end point, so the
// pixels at a shared vertex are plotted by both segments.  A clipped segment
// shorter than one pixel on both axes is not drawn.
template <class Plot>
void walkPolyline(Plot& plot, const WalkClip& clip, const Point* points, std::uint32_t count, bool closed) {
    if (count == 0) return;
    const std::uint64_t n = static_cast<std::uint64_t>(count) + (closed ? 1 : 0);
    Point from = points[0];
    for (std::uint64_t i = 1; i < n; ++i) {
        const Point to = i == count ? points[0] : points[i];
        Point a = from;
        Point b = to;
        from = to;
        if (!clipSegment(a, b, clip.fixed)) continue;
        const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
        const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
        const std::int64_t adx = dx < 0 ? -dx : dx;
        const std::int64_t ady = dy < 0 ? -dy : dy;
        if (adx < 256 && ady < 256) continue;
        if (adx < ady) {
            if (a.y <= b.y)
                detail::walkY(plot, clip.pixels, a, b);
            else
                detail::walkY(plot, clip.pixels, b, a);
        } else {
            if (a.x <= b.x)
                detail::walkX(plot, clip.pixels, a, b);
            else
                detail::walkX(plot, clip.pixels, b, a);
        }
    }
}

}  // namespace fixedline

}  // namespace graphics
