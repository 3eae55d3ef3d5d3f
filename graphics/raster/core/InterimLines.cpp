// Lines and open polylines of a width, as the canvas, the frames and the
// outlined rectangles ask for them.
//
// Interim: the wide-pen stroker replaces the width > 1 path below (a square
// of the width stamped at every pixel of each segment) with its real joins
// and caps.  Width 1 and less already is what the stroker draws for a
// one-pixel pen in the normal mode without antialiasing: the Bresenham walk
// of the thin lines, both ends included (the drawing mode and the antialias
// flag are not looked at yet).
//
// Both paths work out which part of a segment can reach the clip before they
// walk it, so a segment with far-away end points costs no more than the
// pixels it shows.  The walk is the LineStepper's exactly: after n major
// steps the minor coordinate has moved floor((2 m n + M) / (2 M)) times (M,
// m the major and minor deltas), which lets the walk start at its first
// visible point with the error term the stepper would have there.
#include <algorithm>
#include <cstdint>

#include "base/geometry/LineStepper.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"

namespace {

using Wide = __int128;

// A segment's Bresenham walk in closed form, over n = 0 .. M steps.
struct Walk {
    bool xMajor;
    std::int64_t a0, b0;  // major and minor start
    std::int64_t M, m;    // absolute major and minor deltas
    std::int32_t sM, sm;  // step signs, +1 for a delta of 0 or more

    Walk(const Point& from, const Point& to) {
        const std::int64_t dx = std::int64_t{to.x} - from.x;
        const std::int64_t dy = std::int64_t{to.y} - from.y;
        const std::int64_t ax = dx < 0 ? -dx : dx;
        const std::int64_t ay = dy < 0 ? -dy : dy;
        xMajor = ax >= ay;
        a0 = xMajor ? from.x : from.y;
        b0 = xMajor ? from.y : from.x;
        M = xMajor ? ax : ay;
        m = xMajor ? ay : ax;
        sM = (xMajor ? dx : dy) >= 0 ? 1 : -1;
        sm = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    }

    // Minor steps taken after n major steps (M > 0).
    std::int64_t minorSteps(std::int64_t n) const {
        return static_cast<std::int64_t>((Wide{2} * m * n + M) / (Wide{2} * M));
    }
    // The stepper's error term after n steps.
    std::int64_t errorAfter(std::int64_t n) const {
        return static_cast<std::int64_t>(Wide{2} * m * (n + 1) - M - Wide{2} * M * minorSteps(n));
    }
    std::int64_t major(std::int64_t n) const { return a0 + sM * n; }
    std::int64_t minor(std::int64_t n) const { return b0 + sm * minorSteps(n); }
    std::int64_t xAt(std::int64_t n) const { return xMajor ? major(n) : minor(n); }
    std::int64_t yAt(std::int64_t n) const { return xMajor ? minor(n) : major(n); }

    // Narrows [n0, n1] to the steps whose major coordinate lies in [lo, hi].
    void limitMajor(std::int64_t lo, std::int64_t hi, std::int64_t& n0, std::int64_t& n1) const {
        const std::int64_t first = sM > 0 ? lo - a0 : a0 - hi;
        const std::int64_t last = sM > 0 ? hi - a0 : a0 - lo;
        n0 = std::max(n0, first);
        n1 = std::min(n1, last);
    }
    // The same for the minor coordinate, which moves at most one a step.
    void limitMinor(std::int64_t lo, std::int64_t hi, std::int64_t& n0, std::int64_t& n1) const {
        std::int64_t kLo = sm > 0 ? lo - b0 : b0 - hi;
        std::int64_t kHi = sm > 0 ? hi - b0 : b0 - lo;
        kLo = std::max<std::int64_t>(kLo, 0);
        kHi = std::min(kHi, m);
        if (kLo > kHi) {
            n1 = n0 - 1;
            return;
        }
        if (m == 0) return;  // the minor coordinate never moves and 0 is in range
        if (kLo > 0) {
            // Smallest n with 2 m n + M >= 2 M kLo.
            const Wide num = Wide{2} * M * kLo - M;
            n0 = std::max(n0, static_cast<std::int64_t>((num + 2 * m - 1) / (2 * m)));
        }
        // Largest n with 2 m n + M < 2 M (kHi + 1).
        const Wide num = Wide{2} * M * (kHi + 1) - M;
        n1 = std::min(n1, static_cast<std::int64_t>((num + 2 * m - 1) / (2 * m)) - 1);
    }
    void limitAxis(bool xAxis, std::int64_t lo, std::int64_t hi, std::int64_t& n0,
                   std::int64_t& n1) const {
        if (xAxis == xMajor)
            limitMajor(lo, hi, n0, n1);
        else
            limitMinor(lo, hi, n0, n1);
    }
};

// Width 1: every pixel of the walk that lies in the clip.
template <class Px>
void thinSegment(Painter& p, const Point& from, const Point& to, std::uint32_t value) {
    const Walk w(from, to);
    if (w.M == 0) return;
    std::int64_t n0 = 0;
    std::int64_t n1 = w.M;
    w.limitAxis(true, p.clip.x0, std::int64_t{p.clip.x1} - 1, n0, n1);
    w.limitAxis(false, p.clip.y0, std::int64_t{p.clip.y1} - 1, n0, n1);
    if (n0 > n1) return;

    if (w.M <= plotdetail::kMaxWalkDelta) {
        // The stepper set up for the whole segment, moved on to step n0.
        std::int32_t x = from.x;
        std::int32_t y = from.y;
        LineStepper walk;
        walk.init(to.x - from.x, to.y - from.y, &x, &y);
        x = static_cast<std::int32_t>(w.xAt(n0));
        y = static_cast<std::int32_t>(w.yAt(n0));
        walk.count = static_cast<std::int32_t>(n1 - n0);
        walk.error = static_cast<std::int32_t>(w.errorAfter(n0));
        do {
            plotStore<Px>(p, x, y, value);
        } while (walk.step());
        return;
    }
    // Too long for the stepper's 32-bit error terms: each point in closed form.
    for (std::int64_t n = n0; n <= n1; ++n)
        plotStore<Px>(p, static_cast<std::int32_t>(w.xAt(n)), static_cast<std::int32_t>(w.yAt(n)),
                      value);
}

// Width > 1: the square lo..hi around every pixel of the walk.  Row by row:
// the centres that reach row y are a run of steps whose x coordinates move
// by at most one a step, so their squares cover one span.
template <class Px>
void squareSegment(Painter& p, const Point& from, const Point& to, std::uint32_t value,
                   std::int32_t width) {
    const Walk w(from, to);
    if (w.M == 0) return;
    const std::int64_t lo = -(width / 2);
    const std::int64_t hi = lo + width - 1;
    const std::int64_t yMin = std::min(from.y, to.y) + lo;
    const std::int64_t yMax = std::max(from.y, to.y) + hi;
    const std::int64_t rowFirst = std::max<std::int64_t>(p.clip.y0, yMin);
    const std::int64_t rowLast = std::min<std::int64_t>(std::int64_t{p.clip.y1} - 1, yMax);
    for (std::int64_t y = rowFirst; y <= rowLast; ++y) {
        std::int64_t n0 = 0;
        std::int64_t n1 = w.M;
        w.limitAxis(false, y - hi, y - lo, n0, n1);
        if (n0 > n1) continue;
        const std::int64_t xa = w.xAt(n0);
        const std::int64_t xb = w.xAt(n1);
        const std::int64_t x0 = std::max<std::int64_t>(std::min(xa, xb) + lo, p.clip.x0);
        const std::int64_t x1 = std::min<std::int64_t>(std::max(xa, xb) + hi, p.clip.x1 - 1);
        if (x0 > x1) continue;
        typename Px::Type* d = Px::at(*p.target, static_cast<std::int32_t>(x0),
                                      static_cast<std::int32_t>(y));
        for (std::int64_t x = x0; x <= x1; ++x) Px::store(d++, value);
    }
}

template <class Px>
void openPolyline(Painter& p, const Point* points, std::uint32_t count, std::int32_t width) {
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (width <= 1)
            thinSegment<Px>(p, points[i], points[i + 1], p.penColor);
        else
            squareSegment<Px>(p, points[i], points[i + 1], p.penColor, width);
    }
}

}  // namespace

void Painter::drawPolylineWidth(const Point* points, std::uint32_t count, Color c,
                                std::int32_t width) {
    penColor = nativeColor(c);
    // A palette surface holds one byte a pixel: no pixel type of ours fits it.
    if (!isValid() || points == nullptr || count < 2 || target->palette) return;
    withPixelType(format(), [&](auto px) {
        openPolyline<decltype(px)>(*this, points, count, width);
    });
}

void Painter::drawLineWidth(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            Color c, std::int32_t width) {
    const Point points[2] = {Point{x0, y0}, Point{x1, y1}};
    drawPolylineWidth(points, 2, c, width);
}
