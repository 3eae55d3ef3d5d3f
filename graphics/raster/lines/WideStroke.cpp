// The wide 24.8 stroke: the walk over the polyline that decides the pieces,
// the join geometry, caps, and the public stroke operations of the painter.
#include "graphics/raster/lines/WideStroke.h"

#include <algorithm>
#include <climits>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PenGeometry.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/AaPolyline.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/raster/polygons/FillTarget.h"

namespace graphics {

namespace {

// --- Wrapping 32-bit vector arithmetic ---------------------------------------
// Far-away points may not have a 32-bit difference; the wrapped value only
// misplaces pieces that the rasterizer clips away, and is never undefined.

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v)); }

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

Point operator+(const Point& a, const Point& b) { return {wrapAdd(a.x, b.x), wrapAdd(a.y, b.y)}; }
Point operator-(const Point& a, const Point& b) { return {wrapSub(a.x, b.x), wrapSub(a.y, b.y)}; }
Point operator-(const Point& a) { return {wrapSub(0, a.x), wrapSub(0, a.y)}; }

std::int64_t magnitude(std::int32_t v) { return v < 0 ? -std::int64_t{v} : v; }

// The normal of a direction: turned a quarter turn to (-dy, dx) and scaled to
// the width, truncated; exact on the axes.
Point normalOf(const Point& d, std::int32_t w) {
    Point n;
    penVectorExact(w, d, n);
    return n;
}

Point halfAwayOf(const Point& v) {
    Point h;
    halveAway(h, v);
    return h;
}
// The two halves of a normal: the low side rounded away from zero, the high
// side truncated, so that together they span the whole width.
Point lowHalf(const Point& n) { return -halfAwayOf(n); }
Point highHalf(const Point& n) { return {n.x / 2, n.y / 2}; }

// c / 4 rounded away from zero when the remainder is three quarters.
std::int32_t quarter(std::int32_t c) { return low32(divRound(c, 4)); }

// A direction is short when it fits within half the width on both axes.
bool isShort(const Point& d, std::int32_t half) { return magnitude(d.x) <= half && magnitude(d.y) <= half; }

bool isZero(const Point& p) { return p.x == 0 && p.y == 0; }

// Whether the bounding box of a and b overlaps r (strictly).
bool boxOverlaps(const Rect& r, const Point& a, const Point& b) {
    return std::min(a.x, b.x) < r.x1 && r.x0 < std::max(a.x, b.x) && std::min(a.y, b.y) < r.y1 &&
           r.y0 < std::max(a.y, b.y);
}

// The point at half the width from v along the bisector of the outer side.
Point bisectorPoint(const Point& v, const Point& n, const Point& n2, std::int32_t w) {
    const Point u{wrapSub(n.y, n2.y), wrapSub(n2.x, n.x)};
    if (isZero(u)) return v;
    const std::int64_t len2 = 2 * std::int64_t{os::hypot(u.x, u.y)};
    return v + Point{low32(std::int64_t{u.x} * w / len2), low32(std::int64_t{u.y} * w / len2)};
}

// True when value - a and value - b lie on different sides of zero (zero
// counting as non-negative): value is between a and b.
bool straddles(std::int32_t value, std::int32_t a, std::int32_t b) {
    const std::int64_t da = std::int64_t{value} - a;
    const std::int64_t db = std::int64_t{value} - b;
    return (da < 0) != (db < 0);
}

class StrokeWalk {
public:
    StrokeWalk(const StrokeSetup& setup, StrokePieceSink& sink)
        : w_(setup.width),
          half_(setup.width / 2),
          w2_(std::int64_t{setup.width} * setup.width),
          caps_(setup.caps),
          cull_(setup.cull),
          sink_(sink) {}

    void twoPoints(const Point& a, const Point& b) {
        if (!Painter::segmentVisible(cull_, a, b) || a == b) return;
        const Point n = normalOf(b - a, w_);
        if (caps_) {
            cap(a, n, true);
            cap(b, n, false);
        }
        quad(a, b, n);
    }

    void walk(const Point* points, std::uint32_t count, bool closed) {
        const Point first = points[0];
        const Point last = points[count - 1];
        Point cur = closed ? last : first;
        bool pending = false;
        Point a, b, dir, n;
        for (std::uint32_t i = closed ? 0 : 1; i < count; ++i) {
            const Point p = points[i];
            if (p == cur) continue;
            if (!boxOverlaps(cull_, cur, p)) {
                // Dropped whole: the pending segment ends here without a
                // join or a cap.
                if (pending && !isZero(dir)) {
                    if (a == b) {
                        dir = n = Point{};
                    } else {
                        if (isShort(dir, half_)) n = normalOf(dir, w_);
                        quad(a, b, n);
                    }
                }
                pending = false;
                cur = p;
                continue;
            }
            const Point d = p - cur;
            if (!pending) {
                dir = d;
                if (!isShort(d, half_)) {
                    n = normalOf(d, w_);
                    if (caps_ && cur == first) cap(cur, n, true);
                }
                pending = true;
                a = cur;
                b = p;
                cur = p;
            } else if (isShort(dir, half_)) {
                // Still too short to have a direction of its own: grows.
                b = p;
                dir = b - a;
                cur = p;
                if (!isShort(dir, half_)) {
                    n = normalOf(dir, w_);
                    if (caps_ && a == first) cap(a, n, true);
                }
            } else if (isShort(d, half_) && i + 1 < count) {
                // A short step: measured again from the same vertex.
                continue;
            } else {
                const Point n2 = normalOf(d, w_);
                Point start = cur;
                join(a, b, dir, n, cur, p, d, n2, start);
                if (!(a == b)) quad(a, b, n);
                n = n2;
                dir = d;
                a = start;
                b = p;
                cur = p;
            }
        }
        if (pending && !isZero(dir)) {
            n = normalOf(dir, w_);
            if (caps_ && b == last) cap(b, n, false);
            if (!(a == b)) quad(a, b, n);
        }
    }

private:
    void add(std::initializer_list<Point> pts) {
        sink_.addPiece(pts.begin(), static_cast<std::int32_t>(pts.size()));
    }

    void quad(const Point& a, const Point& b, const Point& n) {
        const Point h = halfAwayOf(n);
        add({a - h, b - h, b + h, a + h});
    }

    void cap(const Point& c, const Point& n, bool isStart) {
        Point pts[5];
        strokeCapPolygon(c, n, isStart, pts);
        sink_.addPiece(pts, 5);
    }

    // The join at v between the pending segment a to b (direction dir, normal
    // n) and the next one v to p (direction d, normal n2).  May move b back
    // and the next segment's start forward, to where the inner edges cross.
    void join(const Point& a, Point& b, const Point& dir, const Point& n, const Point& v, const Point& p,
              const Point& d, const Point& n2, Point& start) {
        const __int128 crossWide =
            (static_cast<__int128>(dir.x) * d.y - static_cast<__int128>(dir.y) * d.x) / 256;
        if (crossWide == 0) return;
        const bool positive = crossWide > 0;
        const Point inner = positive ? highHalf(n) : lowHalf(n);
        const Point inner2 = positive ? highHalf(n2) : lowHalf(n2);
        const Point outer = positive ? lowHalf(n) : highHalf(n);
        const Point outer2 = positive ? lowHalf(n2) : highHalf(n2);

        const std::int64_t ny = std::int64_t{n.y} - n2.y;
        const std::int64_t nx = std::int64_t{n.x} - n2.x;
        __int128 t = (static_cast<__int128>(d.x) * ny - static_cast<__int128>(d.y) * nx) / 256;
        t /= 2;
        if (!positive) t = -t;
        const std::int32_t t32 = low32(static_cast<std::int64_t>(t));
        const std::int32_t cross32 = low32(static_cast<std::int64_t>(crossWide));
        const Point x = v + Point{os::mulDiv(t32, dir.x, cross32), os::mulDiv(t32, dir.y, cross32)};
        const Point c = x + inner;
        const Point vs = c - inner2;

        const bool dirXMajor = magnitude(dir.x) >= magnitude(dir.y);
        const bool dXMajor = magnitude(d.x) >= magnitude(d.y);
        const bool between = (dirXMajor ? straddles(x.x, a.x, b.x) : straddles(x.y, a.y, b.y)) &&
                             (dXMajor ? straddles(vs.x, v.x, p.x) : straddles(vs.y, v.y, p.y));

        // Squares of differences of 32-bit values: 128 bits, so that no width
        // or normal overflows the comparisons below.
        const __int128 ex = std::int64_t{n2.x} - n.x;
        const __int128 ey = std::int64_t{n2.y} - n.y;
        const __int128 l2 = ex * ex + ey * ey;
        const __int128 w2 = w2_;
        if (between) {
            if (2 * l2 < w2)
                add({c, x + outer, vs + outer2, c});
            else if (l2 < 2 * w2)
                add({c, x + outer, v + outer, v + outer2, vs + outer2, c});
            else
                add({c, x + outer, v + outer, bisectorPoint(v, n, n2, w_), v + outer2, vs + outer2, c});
            b = x;
            start = vs;
            return;
        }
        if (!cull_.contains(v)) return;
        if (2 * l2 < 7 * w2) {
            if (l2 < 2 * w2)
                add({v + outer, v + outer2, v});
            else
                add({v + outer, bisectorPoint(v, n, n2, w_), v + outer2, v});
            return;
        }
        // A sharp turn: a point beyond the vertex on each side.
        const std::int32_t s = positive ? 1 : -1;
        const Point h = highHalf(n);
        const Point h2 = highHalf(n2);
        const Point q1 = v + outer + Point{s * quarter(n.x), s * quarter(n.y)} + Point{h.y, -h.x};
        const Point q2 = v + outer2 + Point{s * quarter(n2.x), s * quarter(n2.y)} + Point{-h2.y, h2.x};
        add({v + outer, q1, q2, v + outer2, v});
    }

    std::int32_t w_;
    std::int32_t half_;
    std::int64_t w2_;
    bool caps_;
    Rect cull_;
    StrokePieceSink& sink_;
};

class RasterizerSink final : public StrokePieceSink {
public:
    explicit RasterizerSink(PolygonRasterizer& r) : r_(r) {}
    void addPiece(const Point* points, std::int32_t count) override { r_.addPolygon(points, count); }

private:
    PolygonRasterizer& r_;
};

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Rect strokeCullRect(const Rect& clipFixed, std::int32_t width) {
    const std::int64_t grow = 768 + std::int64_t{width};
    return Rect(saturate(clipFixed.x0 - grow), saturate(clipFixed.y0 - grow), saturate(clipFixed.x1 + grow),
                saturate(clipFixed.y1 + grow));
}

void strokeCapPolygon(const Point& c, const Point& n, bool isStart, Point out[5]) {
    // For an end cap every offset turns around.
    const Point h = isStart ? halfAwayOf(n) : -halfAwayOf(n);
    // Back along the segment, as long as h.
    const Point back{wrapSub(0, h.y), h.x};
    const Point e{low32(std::int64_t{h.x} * 707 / 1000), low32(std::int64_t{h.y} * 707 / 1000)};
    const Point f{wrapSub(0, e.y), e.x};
    out[0] = c - h;
    out[1] = c - e + f;
    out[2] = c + back;
    out[3] = c + e + f;
    out[4] = c + h;
}

void addStrokeCap(Painter& p, const Point& c, const Point& n, bool isStart) {
    if (p.rasterizer == nullptr) return;
    Point pts[5];
    strokeCapPolygon(c, n, isStart, pts);
    p.rasterizer->addPolygon(pts, 5);
}

void buildStrokePieces(const Point* points, std::uint32_t count, bool closed, const StrokeSetup& setup,
                       StrokePieceSink& sink) {
    if (points == nullptr || count == 0) return;
    StrokeWalk walk(setup, sink);
    if (count == 2)
        walk.twoPoints(points[0], points[1]);
    else
        walk.walk(points, count, closed);
}

void strokePolylineAA(Painter& p, const Point* points, std::uint32_t count, std::int32_t width, bool closed) {
    if (count == 0 || points == nullptr || !drawableWithFormat(p)) return;
    const std::int32_t w = std::max(width, 256);
    p.fillColor = p.penColor;
    if (p.mode == DrawModeOnce) p.mask2.clear();
    if (w == 256) {
        thinPolylineByMode(p, points, count, 256, closed);
        return;
    }
    // A pending batch is drawn first, in its own style, and anything else
    // left in the store is dropped: neither belongs to this stroke's colour.
    if (!filltarget::emptyRasterizer(p) || !p.rasterizerFor()) return;
    PolygonRasterizer& r = *p.rasterizer;
    RowPolicy policy;
    switch (p.mode) {
    case DrawModeNormal:
    case DrawModeUnmask:
        policy = RowPolicy::Plain;
        break;
    case DrawModeOnce:
        policy = RowPolicy::SameMasks;
        break;
    default:
        // Nothing to draw in these modes, and nothing is left behind for
        // the next fill to draw in its own colour.
        return;
    }
    const StrokeSetup setup{w, p.maskActive != 0 && !closed, strokeCullRect(p.clipFixed, w)};
    RasterizerSink sink(r);
    buildStrokePieces(points, count, closed, setup, sink);
    r.prepare();
    renderCoverageRowsAA(r, RowPaint{&p, p.penColor}, policy);
}

// --- Painter operations --------------------------------------------------------

void Painter::strokePolylineFixed(const Point* points, std::uint32_t count, Color c, std::int32_t width) {
    observe(PainterCall{PainterCall::Polyline, points, count, c, 0, width});
    if (!drawableWithFormat(*this)) return;
    penColor = nativeColor(c);
    strokePolylineAA(*this, points, count, width, false);
}

void Painter::drawContourOutlinesWide(const Point* points, const std::uint16_t* counts, std::int32_t width,
                                      Color c) {
    if (points == nullptr || counts == nullptr || !drawableWithFormat(*this)) return;
    penColor = nativeColor(c);
    for (; *counts != 0; ++counts) {
        strokePolylineAA(*this, points, *counts, width, true);
        points += *counts;
    }
}

void Painter::strokePolylineFixedPx(const Point* points, std::uint32_t count, Color c, std::int32_t width) {
    strokePolylineFixed(points, count, c, saturate(std::int64_t{width} * 256));
}

bool Painter::fillPolygonOutlined(const Point* points, std::uint32_t count, Color fill, Color outline) {
    observe(PainterCall{PainterCall::FillOutlined, points, count, fill, outline});
    if (!drawableWithFormat(*this)) return false;
    if (fillPolygon(points, static_cast<std::uint16_t>(count), fill) == 0) return false;
    penColor = nativeColor(outline);
    strokePolylineAA(*this, points, count, 256, true);
    return true;
}

void Painter::strokePolylinePen(const Point* points, std::uint32_t count, const StrokePen& pen) {
    const std::int32_t w = saturate(std::int64_t{pen.width} * 256 + 128);
    if (pen.style == 0)
        observe(PainterCall{PainterCall::Polyline, points, count, pen.color, 0, std::max(w, 256)});
    else if (pen.style == 1 || pen.style == 2)
        observe(PainterCall{PainterCall::DashedPolyline, points, count, pen.color, 0, pen.style == 1 ? 63 : 7,
                            pen.style == 1 ? 12 : 6});
    if (count < 2 || points == nullptr || !drawableWithFormat(*this)) return;
    switch (pen.style) {
    case 0: {
        penColor = nativeColor(pen.color);
        strokePolylineAA(*this, points, count, std::max(w, 256), false);
        break;
    }
    case 1:
        dashedPolylineByMode(*this, points, count, pen.color, 63, 12);
        break;
    case 2:
        dashedPolylineByMode(*this, points, count, pen.color, 7, 6);
        break;
    default:
        break;
    }
}

}  // namespace graphics
