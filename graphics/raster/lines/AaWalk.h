// The clipping driver and the two segment walkers shared by the solid and the
// dashed one-pixel antialiased polylines.  They are templates over a sink that
// does the plotting and keeps whatever runs along the line:
//
//   sink.pair(x, y, nx, ny, neighbourInside, alpha1, alpha2)
//       the pixel (x, y) with alpha1 and its neighbour (nx, ny) with alpha2,
//       the neighbour only when neighbourInside says it lies in the clip;
//   sink.advanceBy(d)           the walk moved d (24.8) along the line;
//   sink.advance(from, to)      the driver passed over from..to without
//                               walking it (hidden by the clip or too short).
//
// The walkers treat whole pixels as the positions of pixel centres: a line
// at y = 5.25 gives row 5 three quarters and row 6 one quarter.  Alphas are
// kept to 8 bits.  Every pixel a walker hands on lies in the integer clip or
// is a neighbour that the walker tested against it; the plotting policies
// test the clip again.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace aawalk {

inline std::int64_t absolute(std::int64_t v) { return v < 0 ? -v : v; }

// Cohen-Sutherland against fixedClip shrunk by one pixel on the right and at
// the bottom (Painter::outcode), crossings from 128-bit products truncated
// toward zero.  The crossing always lies between the two points, so it fits
// in 32 bits.  A clip too small to hold a pixel may make the codes chase each
// other: after a bounded number of moves the segment counts as hidden.
inline bool clipSegment(Point& p, std::int32_t& cp, Point& q, std::int32_t& cq, const Rect& r) {
    using Wide = __int128;
    const std::int64_t right = std::int64_t{r.x1} - 256;
    const std::int64_t bottom = std::int64_t{r.y1} - 256;
    for (int moves = 0; (cp | cq) != 0; ++moves) {
        if ((cp & cq) != 0 || moves >= 8) return false;
        const bool takeP = cp != 0;
        const std::int32_t code = takeP ? cp : cq;
        const Wide dx = Wide{q.x} - p.x;
        const Wide dy = Wide{q.y} - p.y;
        Point m;
        if (code & 4) {
            m.y = r.y0;
            m.x = static_cast<std::int32_t>(p.x + (Wide{r.y0} - p.y) * dx / dy);
        } else if (code & 8) {
            m.y = static_cast<std::int32_t>(bottom);
            m.x = static_cast<std::int32_t>(p.x + (Wide{bottom} - p.y) * dx / dy);
        } else if (code & 2) {
            m.x = static_cast<std::int32_t>(right);
            m.y = static_cast<std::int32_t>(p.y + (Wide{right} - p.x) * dy / dx);
        } else {
            m.x = r.x0;
            m.y = static_cast<std::int32_t>(p.y + (Wide{r.x0} - p.x) * dy / dx);
        }
        if (takeP) {
            p = m;
            cp = Painter::outcode(p, r);
        } else {
            q = m;
            cq = Painter::outcode(q, r);
        }
    }
    return true;
}

// a.x <= b.x, |b.x - a.x| >= |b.y - a.y| and b.x - a.x >= 256, both points in
// the clip.
template <class Sink>
void walkXMajor(Sink& s, const Point& a, const Point& b, const Rect& clip) {
    const bool down = std::int64_t{b.y} - a.y > 0;
    const std::int32_t step = down ? 1 : -1;
    std::int32_t row = a.y >> 8;
    std::int32_t f = a.y & 255;
    if (!down && f != 0) {
        ++row;
        f = 256 - f;
    }
    const std::int64_t dy = absolute(std::int64_t{b.y} - a.y);
    const std::int32_t slope = static_cast<std::int32_t>(dy * 256 / (std::int64_t{b.x} - a.x));
    auto neighbourInside = [&](std::int32_t r) {
        return down ? std::int64_t{r} + 1 < clip.y1 : std::int64_t{r} - 1 >= clip.y0;
    };
    auto pair = [&](std::int32_t col, std::int32_t a1, std::int32_t a2) {
        s.pair(col, row, col, row + step, neighbourInside(row), static_cast<std::uint32_t>(a1) & 255,
               static_cast<std::uint32_t>(a2) & 255);
    };

    std::int32_t col = a.x >> 8;
    const std::int32_t start = a.x & 255;
    if (start != 0) {
        const std::int32_t w = 255 - start;
        pair(col, ((255 - f) * w) >> 8, (w * f) >> 8);
        ++col;
        f += (w * slope) >> 8;
        s.advanceBy(256 - start);
    }
    const std::int32_t last = b.x >> 8;
    if (col < last) {
        for (; col <= last; ++col) {
            if (f >= 256) {
                f -= 256;
                row += step;
            }
            pair(col, 255 - f, f);
            f += slope;
            s.advanceBy(256);
        }
    }
    const std::int32_t e = b.x & 255;
    if (e == 0 || col >= clip.x1) return;
    if (f >= 256) {
        f -= 256;
        row += step;
    }
    if (down ? row >= clip.y1 : row < clip.y0) {
        // Going up, the end still counts along the line.
        if (!down) s.advanceBy(e);
        return;
    }
    pair(col, ((255 - f) * e) >> 8, (e * f) >> 8);
    s.advanceBy(e);
}

// a.y <= b.y, |b.y - a.y| > |b.x - a.x| and b.y - a.y >= 256, both points in
// the clip.  Unlike the x-major walk the first row is always drawn, with the
// weight 256 - (a.y & 255).
template <class Sink>
void walkYMajor(Sink& s, const Point& a, const Point& b, const Rect& clip) {
    const bool right = std::int64_t{b.x} - a.x > 0;
    const std::int32_t step = right ? 1 : -1;
    std::int32_t col = a.x >> 8;
    std::int32_t f = a.x & 255;
    if (!right && f != 0) {
        ++col;
        f = 256 - f;
    }
    const std::int64_t dx = absolute(std::int64_t{b.x} - a.x);
    const std::int32_t slope = static_cast<std::int32_t>(dx * 256 / (std::int64_t{b.y} - a.y));
    auto neighbourInside = [&](std::int32_t c) {
        return right ? std::int64_t{c} + 1 < clip.x1 : std::int64_t{c} - 1 >= clip.x0;
    };
    auto pair = [&](std::int32_t row, std::int32_t a1, std::int32_t a2) {
        s.pair(col, row, col + step, row, neighbourInside(col), static_cast<std::uint32_t>(a1) & 255,
               static_cast<std::uint32_t>(a2) & 255);
    };

    std::int32_t row = a.y >> 8;
    const std::int32_t start = a.y & 255;
    const std::int32_t w = 256 - start;
    pair(row, ((255 - f) * w) >> 8, (w * f) >> 8);
    ++row;
    f += (w * slope) >> 8;
    s.advanceBy(w);

    const std::int32_t last = b.y >> 8;
    if (row < last) {
        for (; row <= last; ++row) {
            if (f >= 256) {
                f -= 256;
                col += step;
            }
            pair(row, 255 - f, f);
            f += slope;
            s.advanceBy(256);
        }
    }
    const std::int32_t e = b.y & 255;
    if (e == 0 || row >= clip.y1) return;
    if (f >= 256) {
        f -= 256;
        col += step;
    }
    if (right ? col >= clip.x1 : col < clip.x0) return;
    pair(row, ((255 - f) * e) >> 8, (e * f) >> 8);
    s.advanceBy(e);
}

// The fixed clip cut to the surface, so that a clip given by hand cannot make
// a walk run over more pixels than the surface has.
inline Rect clipOnSurface(const Rect& fixedClip, const Surface& s) {
    auto fixed = [](std::int32_t v) -> std::int32_t {
        const std::int64_t f = std::int64_t{v} * 256;
        return f > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(f);
    };
    Rect r = fixedClip;
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > fixed(s.width)) r.x1 = fixed(s.width);
    if (r.y1 > fixed(s.height)) r.y1 = fixed(s.height);
    return r;
}

// The polyline driver: each segment clipped, walked from its end with the
// smaller major coordinate, and the next segment started from the unclipped
// end point.  Segments shorter than a pixel on both axes after clipping are
// passed over.
template <class Sink>
void drivePolyline(Sink& s, const Point* points, std::uint32_t count, const Rect& fixedClip, bool closed) {
    count &= 0xFFFF;
    if (points == nullptr) return;
    const std::uint32_t n = closed ? count + 1 : count;
    if (n <= 1) return;
    Rect clip;
    Rect::fromFixed8(fixedClip, clip);

    Point p = points[0];
    std::int32_t cp = Painter::outcode(p, fixedClip);
    for (std::uint32_t k = 1; k < n; ++k) {
        const Point q = k == count ? points[0] : points[k];
        const std::int32_t cq = Painter::outcode(q, fixedClip);
        Point a = p;
        Point b = q;
        std::int32_t ca = cp;
        std::int32_t cb = cq;
        const bool visible = clipSegment(a, ca, b, cb, fixedClip);
        const std::int64_t dx = absolute(std::int64_t{b.x} - a.x);
        const std::int64_t dy = absolute(std::int64_t{b.y} - a.y);
        if (visible && (dx >= 256 || dy >= 256)) {
            const bool xMajor = dx >= dy;
            const bool forward = xMajor ? a.x <= b.x : a.y <= b.y;
            const Point& from = forward ? a : b;
            const Point& to = forward ? b : a;
            s.advance(forward ? p : q, from);
            if (xMajor)
                walkXMajor(s, from, to, clip);
            else
                walkYMajor(s, from, to, clip);
            s.advance(to, forward ? q : p);
        } else {
            s.advance(p, q);
        }
        p = q;
        cp = cq;
    }
}

}  // namespace aawalk

}  // namespace graphics
