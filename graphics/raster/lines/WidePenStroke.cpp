// The wide pen's walk along a polyline.  Short segments are merged into their
// neighbours instead of being joined on their own; where two long segments
// meet, the join either replaces the overlap of the two bodies (their end
// points move to where the inner edges cross, so a translucent pen blends
// every pixel once) or fills a wedge at the vertex.  Segments are clipped to
// the raster clip grown by the pen's reach before any pen geometry is done,
// so far-away points cost nothing and all geometry stays small.
#include <algorithm>
#include <cstdint>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PenGeometry.h"
#include "graphics/raster/lines/WidePen.h"

namespace graphics {

namespace widepen {

namespace {

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Points far outside the stroke rectangle may come near the int32 limits;
// their sums saturate, which only bends polygon corners that are far off.
Point add(const Point& a, std::int64_t dx, std::int64_t dy) {
    return Point{clamp32(a.x + dx), clamp32(a.y + dy)};
}
Point add(const Point& a, const Point& b) { return add(a, b.x, b.y); }
Point sub(const Point& a, const Point& b) { return add(a, -std::int64_t{b.x}, -std::int64_t{b.y}); }

Point low(const Point& n) { return Point{lowHalf(n.x), lowHalf(n.y)}; }
Point high(const Point& n) { return Point{highHalf(n.x), highHalf(n.y)}; }

bool isZero(const Point& p) { return p.x == 0 && p.y == 0; }

struct Walk {
    const StrokeSetup& s;
    Pieces& pieces;

    bool isShort(const Point& d) const {
        const std::int64_t ax = d.x < 0 ? -std::int64_t{d.x} : d.x;
        const std::int64_t ay = d.y < 0 ? -std::int64_t{d.y} : d.y;
        return ax <= s.reach && ay <= s.reach;
    }
    // The vector across the segment with the inner width as its length: for an inner width of 9,
    // (40, 0) gives (0, 9) and (0, 40) gives (-9, 0).
    Point pen(const Point& d) const {
        Point out;
        penVector(s.inner, d, out);
        return out;
    }

    // The bisector point of the vertex v for the working pen vectors.
    Point bisector(const Point& v, const Point& n1, const Point& n2) const {
        // The difference of the two vectors, turned a quarter, points out of the turn. It is
        // scaled to the inner width and halved: (0, 8) and (-8, 0) at width 9 give (8, -8), length
        // about 11, then (7, -7) and an offset of (3, -3). Equal vectors give no direction, and
        // the early return also avoids dividing by zero.
        const std::int64_t ux = std::int64_t{n1.y} - n2.y;
        const std::int64_t uy = std::int64_t{n2.x} - n1.x;
        if (ux == 0 && uy == 0) return v;
        const std::int64_t len = os::hypot(clamp32(ux), clamp32(uy));
        const std::int64_t ex = roundedQuotient(std::int64_t{s.inner} * ux, len);
        const std::int64_t ey = roundedQuotient(std::int64_t{s.inner} * uy, len);
        return add(v, ex / 2, ey / 2);
    }

    // The join at the vertex v between the pending segment a -> b (direction
    // dir, pen n) and the new segment from -> to (direction d, pen n2).  May
    // move b and from.
    void join(const Point& v, const Point& a, Point& b, const Point& dir, const Point& n, Point& from,
              const Point& to, const Point& d, const Point& n2) {
        const std::int64_t cross = std::int64_t{dir.x} * d.y - std::int64_t{dir.y} * d.x;
        const bool side = cross < 0;
        if (s.inner < 4) {
            // Narrow pens: both vectors lie on an axis.
            if (s.outlineFlag) {
                if (cross < 0 && std::int64_t{n2.x} + n2.y == -(std::int64_t{n.x} + n.y))
                    pieces.cap(to, n, false);
            } else if (n2.x == 0) {
                // A vector on the same axis with the opposite sign means the line turns straight
                // back, which gets an end cap. A quarter turn gets a corner instead, in both
                // branches with the vector on the x axis, so its pixel is moved sideways.
                if (n2.y == -n.y)
                    pieces.cap(b, n, false);
                else if (n.x != 0 && s.antialias)
                    pieces.corner(b, n, side);
            } else {
                if (n2.x == -n.x)
                    pieces.cap(b, n, false);
                else if (n.y != 0 && s.antialias)
                    pieces.corner(b, n2, side);
            }
            return;
        }
        // Parallel segments have no single crossing of their inner edges, and cross is a divisor
        // below.
        if (cross == 0) return;

        const Point w1 = shortenAxis(n, s.antialias);
        const Point w2 = shortenAxis(n2, s.antialias);
        // Finds how far from the vertex the inner edges cross, as the fraction t / cross of dir.
        // For (40, 0) then (0, 40) with inner width 9, turn is -360, cross 1600 and t -180, so x
        // lies 180 * 40 / 1600 = 4.5, truncated to 4, before the vertex.
        const std::int64_t turn = (std::int64_t{n.y} - n2.y) * d.x - (std::int64_t{n.x} - n2.x) * d.y;
        Point inner1, inner2, outer1, outer2;
        std::int64_t t;
        if (cross < 0) {
            inner1 = low(w1), inner2 = low(w2), outer1 = high(w1), outer2 = high(w2);
            t = -(turn / 2);
        } else {
            inner1 = high(w1), inner2 = high(w2), outer1 = low(w1), outer2 = low(w2);
            t = turn / 2;
        }
        // X: the point of the pending centre line whose inner edge point is
        // where the two inner edges cross.
        const auto along = [&](std::int32_t c) {
            return static_cast<std::int32_t>(static_cast<std::int64_t>(__int128{t} * c / cross));
        };
        const Point x = add(v, along(dir.x), along(dir.y));
        const Point corner = add(x, inner1);
        const Point start = sub(corner, inner2);

        // A point lies between two ends when its distances to them have different signs, with zero
        // counted as positive. Only the longer axis of each segment is tested, because the shorter
        // one may not change at all.
        const auto differ = [](std::int64_t p, std::int64_t q) { return (p >= 0) != (q >= 0); };
        const bool dirX = std::abs(std::int64_t{dir.x}) >= std::abs(std::int64_t{dir.y});
        const bool dX = std::abs(std::int64_t{d.x}) >= std::abs(std::int64_t{d.y});
        const bool between = (dirX ? differ(std::int64_t{x.x} - a.x, std::int64_t{x.x} - b.x)
                                   : differ(std::int64_t{x.y} - a.y, std::int64_t{x.y} - b.y)) &&
                             (dX ? differ(std::int64_t{start.x} - from.x, std::int64_t{start.x} - to.x)
                                 : differ(std::int64_t{start.y} - from.y, std::int64_t{start.y} - to.y));

        // The squared distance between the pen vectors grows with the turn, so angles are told
        // apart without roots or trigonometry: it is 2 times inner squared at a right angle, half
        // of inner squared near 41 degrees and 3.5 times near 139.
        const std::int64_t ddx = std::int64_t{n2.x} - n.x;
        const std::int64_t ddy = std::int64_t{n2.y} - n.y;
        const std::int64_t l2 = ddx * ddx + ddy * ddy;
        const std::int64_t w2sq = std::int64_t{s.inner} * s.inner;

        Point poly[7];
        std::int32_t count = 0;
        if (between) {
            // Starts and ends with the inner corner; the border drawing leaves out the first and
            // last point and relies on this order.
            poly[count++] = corner;
            poly[count++] = add(x, outer1);
            if (2 * l2 >= w2sq) {
                poly[count++] = add(v, outer1);
                if (l2 >= 2 * w2sq) poly[count++] = bisector(v, w1, w2);
                poly[count++] = add(v, outer2);
            }
            poly[count++] = add(start, outer2);
            poly[count++] = corner;
            pieces.join(poly, count, side, true);
            b = x;
            from = start;
            return;
        }
        if (!s.bounds.contains(v)) return;
        poly[count++] = add(v, outer1);
        if (2 * l2 < 7 * w2sq) {
            if (l2 >= 2 * w2sq) poly[count++] = bisector(v, w1, w2);
        } else {
            // A sharp turn back gets a squared-off tip like a cap: each outer corner moves half a
            // pen ahead and a quarter inwards. With v (40, 0) and w1 (0, 8), the corner (40, -4)
            // moves by (4, 2) to (44, -2).
            const std::int64_t sign = cross > 0 ? 1 : -1;
            const Point h1 = high(w1);
            const Point h2 = high(w2);
            poly[count++] = add(add(v, outer1), sign * roundedQuotient(w1.x, 4) + h1.y,
                                sign * roundedQuotient(w1.y, 4) - std::int64_t{h1.x});
            poly[count++] = add(add(v, outer2), sign * roundedQuotient(w2.x, 4) - std::int64_t{h2.y},
                                sign * roundedQuotient(w2.y, 4) + h2.x);
        }
        poly[count++] = add(v, outer2);
        poly[count++] = v;
        pieces.join(poly, count, side, false);
    }

    void run(const Point* pts, std::uint32_t n, bool closed) {
        if (n == 2) {
            Point a = pts[0];
            Point b = pts[1];
            if (!clipSegmentToRect(s.bounds, a, b) || a == b) return;
            const Point pn = pen(sub(b, a));
            if (s.capsOn) {
                if (a == pts[0]) pieces.cap(a, pn, true);
                if (b == pts[1]) pieces.cap(b, pn, false);
            }
            pieces.segment(a, b, pn);
            return;
        }

        // cur is the last vertex reached, unclipped, while a and b are the ends of the pending
        // body after clipping and joins. A body is held back until the next segment is known,
        // because the join may still move its end. A closed line starts from its last point, so
        // the closing segment comes first.
        Point cur = closed ? pts[n - 1] : pts[0];
        std::uint32_t i = closed ? 0 : 1;
        bool pending = false;
        Point dir{0, 0}, pn{0, 0}, a{0, 0}, b{0, 0};
        for (; i < n; ++i) {
            const Point p = pts[i];
            if (p == cur) continue;
            Point from = cur;
            Point to = p;
            if (!clipSegmentToRect(s.bounds, from, to)) {
                // The line leaves the bounds: the pending body is drawn as it stands, without a
                // join or end cap. A short one has not been given its pen yet.
                if (pending && !isZero(dir)) {
                    if (!(a == b)) {
                        if (isShort(dir)) pn = pen(dir);
                        pieces.segment(a, b, pn);
                    } else {
                        dir = pn = Point{0, 0};
                    }
                }
                pending = false;
                cur = p;
                continue;
            }
            const Point d = sub(to, from);
            if (isZero(d)) continue;
            if (s.width == 1) {
                pieces.thinLine(from, to);
                cur = p;
                continue;
            }
            if (!pending) {
                dir = d;
                if (!isShort(d)) {
                    pn = pen(d);
                    if (s.capsOn && from == pts[0]) pieces.cap(from, pn, true);
                }
                pending = true;
                a = from;
                b = to;
                cur = p;
                continue;
            }
            if (isShort(dir)) {
                b = to;
                dir = sub(b, a);
                cur = p;
                if (!isShort(dir)) {
                    pn = pen(dir);
                    if (s.capsOn && a == pts[0]) pieces.cap(a, pn, true);
                }
                continue;
            }
            // cur stays where it is, so the next segment starts from the same vertex and takes in
            // the skipped step. The last point is never skipped here, or the line would stop
            // before its end.
            if (isShort(d) && i < n - 1) continue;
            const Point pn2 = pen(d);
            // The join goes first because it may move b and from, which the body below and the
            // next pending segment use.
            if (s.joinsOn) join(cur, a, b, dir, pn, from, to, d, pn2);
            if (!(a == b)) pieces.segment(a, b, pn);
            pn = pn2;
            dir = d;
            a = from;
            b = to;
            cur = p;
        }
        if (pending && !isZero(dir)) {
            // Worked out again because a merged segment that stayed short has no pen yet.
            pn = pen(dir);
            if (s.capsOn && b == pts[n - 1]) pieces.cap(b, pn, false);
            if (!(a == b)) pieces.segment(a, b, pn);
        }
    }
};

}  // namespace

// Odd widths round away from zero here and towards zero in highHalf, so the two halves are exactly
// n apart: 9 gives -5 and 4.
std::int32_t lowHalf(std::int32_t n) {
    if (n > 0) return -static_cast<std::int32_t>((std::int64_t{n} + 1) / 2);
    if (n < 0) return -static_cast<std::int32_t>((std::int64_t{n} - 1) / 2);
    return 0;
}

std::int32_t highHalf(std::int32_t n) { return n / 2; }

std::int32_t roundedQuotient(std::int64_t a, std::int64_t b) {
    return static_cast<std::int32_t>(divRound(a, b));
}

// Without antialiasing a pen on an axis loses one: (0, 9) becomes (0, 8), whose halves -4 and 4
// take in nine rows with both ends counted. Slanted vectors stay as they are.
Point shortenAxis(const Point& n, bool antialias) {
    if (antialias) return n;
    const auto towardZero = [](std::int32_t c) { return c > 0 ? c - 1 : c < 0 ? c + 1 : 0; };
    if (n.x == 0) return Point{0, towardZero(n.y)};
    if (n.y == 0) return Point{towardZero(n.x), 0};
    return n;
}

CapShape capShape(const Point& at, std::int32_t nx, std::int32_t ny, bool isStart, bool antialias) {
    const Point n = shortenAxis(Point{nx, ny}, antialias);
    CapShape out;
    // Tested after shortening, so (3, 0) gives a dot without antialiasing and a polygon with it.
    if (n.x >= -2 && n.x <= 2 && n.y >= -2 && n.y <= 2) {
        const auto sign = [](std::int32_t c) { return c > 0 ? 1 : c < 0 ? -1 : 0; };
        out.isDot = true;
        if (n.x != 0)
            out.dot = Point{isStart ? -sign(n.x) : sign(n.x), 0};
        else
            out.dot = Point{0, isStart ? sign(n.y) : -sign(n.y)};
        return out;
    }
    const Point p0 = add(at, low(n));
    const Point p3 = add(p0, n);
    // A quarter of the pen inwards and half of it outwards make the trapezoid: a start cap at (10,
    // 10) with (0, 8) runs (10, 6), (6, 8), (6, 12), (10, 14). The first and last points lie on
    // the segment's end, and the border leaves the edge between them free.
    const std::int64_t qx = roundedQuotient(n.x, 4);
    const std::int64_t qy = roundedQuotient(n.y, 4);
    const std::int64_t hx = n.x / 2;
    const std::int64_t hy = n.y / 2;
    Point p1, p2;
    if (isStart) {
        p1 = add(p0, -hy + qx, hx + qy);
        p2 = add(p3, -hy - qx, hx - qy);
    } else {
        p1 = add(p0, hy + qx, -hx + qy);
        p2 = add(p3, hy - qx, -hx - qy);
    }
    out.polygon[0] = p0;
    out.polygon[1] = p1;
    out.polygon[2] = p2;
    out.polygon[3] = p3;
    return out;
}

StrokeSetup makeSetup(const Painter& p, std::int32_t w, std::int32_t bw, bool closed) {
    StrokeSetup s;
    s.width = std::clamp(w, 1, kMaxWidth);
    s.border = bw;
    s.antialias = p.antialias != 0;
    // Without antialiasing the border takes its share from both sides of the pen, 9 - 2 * 2 = 5;
    // with it the inner width does not depend on the border.
    const std::int64_t inner = s.antialias ? s.width - 1 : std::int64_t{s.width} - 2 * std::int64_t{bw};
    s.inner = clamp32(inner);
    const std::int32_t small = s.antialias ? 1 : 2;
    s.outlineFlag = p.outlineFlag != 0;
    s.capsOn = p.maskActive != 0 && s.inner > small && !closed && !s.outlineFlag;
    s.joinsOn = s.inner > small && (p.outlineWidth == 0 || !s.outlineFlag);
    const std::int64_t margin =
        !s.antialias ? s.width + 1 : (bw == 0 ? s.width + 3 : std::int64_t{s.width} + bw);
    const Rect& rc = p.rasterClip;
    s.bounds = Rect{clamp32(rc.x0 - margin), clamp32(rc.y0 - margin), clamp32(rc.x1 + margin),
                    clamp32(rc.y1 + margin)};
    s.reach = clamp32(std::int64_t{bw} + s.width / 2);
    return s;
}

void stroke(const StrokeSetup& s, const Point* points, std::uint32_t n, bool closed, Pieces& pieces) {
    if (n == 0 || points == nullptr) return;
    Walk walk{s, pieces};
    walk.run(points, n, closed);
}

}  // namespace widepen

}  // namespace graphics
