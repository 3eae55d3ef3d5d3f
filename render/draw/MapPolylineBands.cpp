// Filled bands: one quadrilateral a segment, whose inner corners meet where
// the offset edges cross and whose outer corners are closed by a bevel, with
// caps at both ends.  The geometry stays in the units of the input points
// (map units, or 16.16 pixels for screen points) and each piece goes to the
// screen only when it is added, so a band stays right under rotation and
// tilt.  All pieces of a pass share one batch and one colour: pieces that
// meet edge to edge fill without seams.
#include <cstdint>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "render/draw/MapPolyline.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using os::Point;
using os::Point3;
// Cross products of 32-bit differences and the multiply-divides of the
// miter points, wide enough that map data of any value cannot overflow them.
using FilledBandWide = __int128;

// Coordinates wrap as 32-bit values do, without the overflow being
// undefined.
std::int32_t filledBandWrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(v));
}

Point filledBandAdd(const Point& a, const Point& b) {
    return Point{filledBandWrap(std::int64_t{a.x} + b.x), filledBandWrap(std::int64_t{a.y} + b.y)};
}

Point filledBandSub(const Point& a, const Point& b) {
    return Point{filledBandWrap(std::int64_t{a.x} - b.x), filledBandWrap(std::int64_t{a.y} - b.y)};
}

// a + d * num / c, each component through a wide product, truncated.
Point filledBandMiter(const Point& a, const Point& d, FilledBandWide num, FilledBandWide c) {
    const FilledBandWide x = static_cast<FilledBandWide>(d.x) * num / c;
    const FilledBandWide y = static_cast<FilledBandWide>(d.y) * num / c;
    return Point{static_cast<std::int32_t>(a.x + x), static_cast<std::int32_t>(a.y + y)};
}

FilledBandWide filledBandCross(const Point& a, const Point& b) {
    return static_cast<FilledBandWide>(a.x) * b.y - static_cast<FilledBandWide>(b.x) * a.y;
}

// --- The point kinds ---------------------------------------------------------------------------
// Each says how its points are read, how a band point near one of them is
// made, how pieces go to the screen and what a pixel width is in its units.

struct FilledBandFlat {
    using P = Point;
    const MapViewport& view;

    static Point xy(const P& p) { return p; }
    static P near(const P&, const Point& at) { return at; }
    P read(const P* points, std::uint32_t i) const { return points[i]; }
    std::uint32_t segment(const P* pair, Point* out) const {
        return view.projPointsToQ8ClippedPublic(pair, 2, out, 2, false);
    }
    void list(const P* in, std::uint32_t n, Point* out) const { view.projectedPointsToQ8Public(in, n, out); }
    bool beyondDepth(const P& p) const { return view.isPointBeyondDepth(p); }
    Point screen(const P& p) const {
        Point out;
        view.projectedPointToScreenQ8(p, out);
        return out;
    }
    std::int32_t units(std::int32_t pixels) const { return view.pixelsToMap(pixels, 0); }
};

// Every band and cap point takes the height of the input point it belongs
// to, raised by the style's height offset when read.
struct FilledBandHeight {
    using P = Point3;
    const MapViewport& view;
    std::int32_t heightOffset;

    static Point xy(const P& p) { return p.xy(); }
    static P near(const P& base, const Point& at) { return P{at.x, at.y, base.z}; }
    P read(const P* points, std::uint32_t i) const {
        const P& p = points[i];
        return P{p.x, p.y, filledBandWrap(std::int64_t{p.z} + heightOffset)};
    }
    std::uint32_t segment(const P* pair, Point* out) const {
        return view.projPoints3ToQ8ClippedPublic(pair, 2, out, 2, false);
    }
    void list(const P* in, std::uint32_t n, Point* out) const { view.projectedPoints3ToQ8Public(in, n, out); }
    bool beyondDepth(const P& p) const { return view.isPoint3BeyondDepth(p); }
    Point screen(const P& p) const {
        Point out;
        view.projectedPoint3ToScreenQ8(p, out);
        return out;
    }
    std::int32_t units(std::int32_t pixels) const { return view.pixelsToMap(pixels, 0); }
};

// 16.16 pixels: 24.8 by a shift, widths shifted up, no depth.
struct FilledBandScreen {
    using P = Point;

    static Point xy(const P& p) { return p; }
    static P near(const P&, const Point& at) { return at; }
    P read(const P* points, std::uint32_t i) const { return points[i]; }
    std::uint32_t segment(const P* pair, Point* out) const {
        return MapViewport::q8PointsToPixelsCount(pair, 2, out);
    }
    void list(const P* in, std::uint32_t n, Point* out) const { MapViewport::q8PointsToPixels(in, n, out); }
    bool beyondDepth(const P&) const { return false; }
    Point screen(const P& p) const { return MapViewport::q8ToPixel(p); }
    std::int32_t units(std::int32_t pixels) const { return os::geom::toFixed16(pixels); }
};

// --- Caps ----------------------------------------------------------------------------------------

// A half disc at -90, -45, 0, 45 and 90 degrees around the end, with 0.75
// and 0.7 standing for cos 45 degrees.
template <class K>
void addFilledRoundCap(const K& kind, graphics::Painter& painter, const graphics::FillStyle& fill,
                       const typename K::P& center, const Point& v) {
    const Point a = K::xy(center);
    const std::int64_t ax = a.x, ay = a.y, vx = v.x, vy = v.y;
    const std::int64_t sideX = -7 * vy / 10;
    const std::int64_t sideY = 7 * vx / 10;
    const Point ring[5] = {
        Point{filledBandWrap(ax - vx), filledBandWrap(ay - vy)},
        Point{filledBandWrap(ax - vx + vx / 4 + sideX), filledBandWrap(ay - vy + vy / 4 + sideY)},
        Point{filledBandWrap(ax - vy), filledBandWrap(ay + vx)},
        Point{filledBandWrap(ax + vx - vx / 4 + sideX), filledBandWrap(ay + vy - vy / 4 + sideY)},
        Point{filledBandWrap(ax + vx), filledBandWrap(ay + vy)},
    };
    typename K::P points[5];
    for (int i = 0; i < 5; ++i) points[i] = K::near(center, ring[i]);
    Point screen[5];
    kind.list(points, 5, screen);
    painter.batchFillPolygon(screen, 5, fill);
}

// Two pixels beyond the end; the outline pass has none, so the fill runs
// past the end of the outline band.
template <class K>
void addFilledSquareCap(const K& kind, graphics::Painter& painter, const graphics::FillStyle& fill,
                        const typename K::P& center, const Point& v, bool outline) {
    if (outline) return;
    const Point a = K::xy(center);
    Point e;
    os::geom::perpendicular(e, kind.units(2), v);
    const Point ring[4] = {filledBandSub(a, v), filledBandAdd(filledBandSub(a, v), e),
                           filledBandAdd(filledBandAdd(a, v), e), filledBandAdd(a, v)};
    typename K::P points[4];
    for (int i = 0; i < 4; ++i) points[i] = K::near(center, ring[i]);
    Point screen[4];
    kind.list(points, 4, screen);
    painter.batchFillPolygon(screen, 4, fill);
}

template <class K>
void addFilledCap(const K& kind, graphics::Painter& painter, const graphics::FillStyle& fill,
                  const typename K::P& center, const Point& v, std::uint8_t code, bool outline) {
    if (code == PolylineStyle::kCapRound)
        addFilledRoundCap(kind, painter, fill, center, v);
    else if (code == PolylineStyle::kCapExtendedButt)
        addFilledSquareCap(kind, painter, fill, center, v, outline);
}

// --- The band ------------------------------------------------------------------------------------

// The quadrilateral [E-', R', L', E+'] of the plus edge [L, E+] and the
// minus edge [E-, R]; false when the segment shows nothing.
template <class K>
bool filledSegmentQuad(const K& kind, const typename K::P& l, const typename K::P& endPlus,
                       const typename K::P& endMinus, const typename K::P& r, Point quad[4]) {
    const typename K::P minus[2] = {endMinus, r};
    const typename K::P plus[2] = {l, endPlus};
    Point m[2];
    Point p[2];
    const std::uint32_t mn = kind.segment(minus, m);
    const std::uint32_t pn = kind.segment(plus, p);
    if (mn == 0 || pn == 0 || (mn < 2 && pn < 2)) return false;
    quad[0] = m[0];
    quad[1] = mn >= 2 ? m[1] : m[0];
    quad[2] = p[0];
    quad[3] = pn >= 2 ? p[1] : p[0];
    return true;
}

template <class K>
void drawFilledBandPass(const K& kind, graphics::Painter& painter, const typename K::P* points,
                        std::uint32_t count, const PolylineStyle& style, bool outline, std::uint8_t startCap,
                        std::uint8_t endCap) {
    using P = typename K::P;
    if (points == nullptr || count < 2) return;
    painter.beginPolygonBatch();
    const graphics::FillStyle fill{graphics::FillSolid, outline ? style.outlineColor : style.color, nullptr};
    const std::int32_t width =
        outline
            ? filledBandWrap(std::int64_t{kind.units(style.width)} + kind.units(style.outlineWidth) / 2)
            : kind.units(filledBandWrap(std::int64_t{style.width} - 2 * std::int64_t{style.outlineWidth}));
    const bool oneSided = style.oneSided != 0;
    const auto offsetOf = [&](const Point& d) {
        Point o;
        os::geom::perpendicular(o, width, d);
        if (!oneSided) {
            o.x /= 2;
            o.y /= 2;
        }
        return o;
    };
    const std::int32_t halfWidth = width / 2;

    const P first = kind.read(points, 0);
    Point d1 = filledBandSub(K::xy(kind.read(points, 1)), K::xy(first));
    Point o1 = offsetOf(d1);
    P l = K::near(first, oneSided ? K::xy(first) : filledBandAdd(K::xy(first), o1));
    P r = K::near(first, filledBandSub(K::xy(first), o1));
    addFilledCap(kind, painter, fill, first, o1, startCap, outline);

    for (std::uint32_t k = 1; k + 1 < count; ++k) {
        const P vertex = kind.read(points, k);
        const Point v = K::xy(vertex);
        const Point d2 = filledBandSub(K::xy(kind.read(points, k + 1)), v);
        const Point o2 = offsetOf(d2);
        const FilledBandWide c = filledBandCross(d1, d2);
        const Point lxy = K::xy(l);
        const Point rxy = K::xy(r);
        // The minus edge's crossing with the next minus edge, as a fraction
        // num / c of the current segment.
        const FilledBandWide minusNum = (static_cast<FilledBandWide>(rxy.y) - v.y + o2.y) * d2.x -
                                        (static_cast<FilledBandWide>(rxy.x) - v.x + o2.x) * d2.y;
        Point endPlus = filledBandAdd(v, o1);
        Point endMinus = filledBandSub(v, o1);
        bool crossed = false;  // the inner corner is the crossing of the edges
        if (oneSided) {
            endPlus = v;
            // Towards the plus side the minus edge is the outer one: its
            // crossing closes the corner however far away it lies.
            if (c > 0 || (c < 0 && c <= minusNum && minusNum <= 0))
                endMinus = filledBandMiter(rxy, d1, minusNum, c);
        } else if (c > 0) {
            const FilledBandWide num = (static_cast<FilledBandWide>(lxy.y) - v.y - o2.y) * d2.x -
                                       (static_cast<FilledBandWide>(lxy.x) - v.x - o2.x) * d2.y;
            const FilledBandWide side =
                static_cast<FilledBandWide>(d1.x) * (static_cast<FilledBandWide>(d2.y) + o2.y - o1.y) -
                static_cast<FilledBandWide>(d1.y) * (static_cast<FilledBandWide>(d2.x) + o2.x - o1.x);
            if (num >= 0 && num <= c && side >= 0) {
                endPlus = filledBandMiter(lxy, d1, num, c);
                crossed = true;
            }
        } else if (c < 0) {
            const FilledBandWide side =
                static_cast<FilledBandWide>(d1.x) * (static_cast<FilledBandWide>(d2.y) - o2.y + o1.y) -
                static_cast<FilledBandWide>(d1.y) * (static_cast<FilledBandWide>(d2.x) - o2.x + o1.x);
            if (c <= minusNum && minusNum <= 0 && side <= 0) {
                endMinus = filledBandMiter(rxy, d1, minusNum, c);
                crossed = true;
            }
        }
        const P endPlusAt = K::near(vertex, endPlus);
        const P endMinusAt = K::near(vertex, endMinus);

        Point quad[5];
        if (filledSegmentQuad(kind, l, endPlusAt, endMinusAt, r, quad)) {
            std::int32_t n = 4;
            if (!oneSided && c != 0) {
                // The outer corner is closed by a bevel to the next
                // segment's outer start, or, when the gap is small, by
                // moving the outer end onto it.
                const Point corner = c > 0 ? filledBandSub(v, o2) : filledBandAdd(v, o2);
                const Point outerEnd = c > 0 ? endMinus : endPlus;
                if (c > 0)
                    os::geom::untwistQuad(quad[3], quad[2], quad[1], quad[0]);
                else
                    os::geom::untwistQuad(quad[0], quad[1], quad[2], quad[3]);
                const P cornerAt = K::near(vertex, corner);
                if (!kind.beyondDepth(cornerAt)) {
                    const Point cornerScreen = kind.screen(cornerAt);
                    const FilledBandWide gx = static_cast<FilledBandWide>(corner.x) - outerEnd.x;
                    const FilledBandWide gy = static_cast<FilledBandWide>(corner.y) - outerEnd.y;
                    if (20 * (gx * gx + gy * gy) < static_cast<FilledBandWide>(halfWidth) * halfWidth) {
                        quad[c > 0 ? 0 : 3] = cornerScreen;
                    } else {
                        quad[4] = cornerScreen;
                        n = 5;
                    }
                }
            }
            painter.batchFillPolygon(quad, n, fill);
        }

        // The next segment starts where this one's edges left off: at the
        // crossing on the inner side, else at the vertex's own offsets.
        if (oneSided) {
            l = endPlusAt;
            r = endMinusAt;
        } else {
            l = c > 0 && crossed ? endPlusAt : K::near(vertex, filledBandAdd(v, o2));
            r = c < 0 && crossed ? endMinusAt : K::near(vertex, filledBandSub(v, o2));
        }
        d1 = d2;
        o1 = o2;
    }

    const P last = kind.read(points, count - 1);
    const Point pn = K::xy(last);
    const P endPlusAt = K::near(last, oneSided ? pn : filledBandAdd(pn, o1));
    const P endMinusAt = K::near(last, filledBandSub(pn, o1));
    Point quad[4];
    if (filledSegmentQuad(kind, l, endPlusAt, endMinusAt, r, quad)) painter.batchFillPolygon(quad, 4, fill);
    addFilledCap(kind, painter, fill, last,
                 Point{filledBandWrap(-std::int64_t{o1.x}), filledBandWrap(-std::int64_t{o1.y})}, endCap,
                 outline);
    painter.endPolygonBatch();
}

}  // namespace

void MapPolyline::drawBand(const MapViewport& view, graphics::Painter& painter, const Point* points,
                           std::uint32_t count, const PolylineStyle& style, bool outline) {
    drawFilledBandPass(FilledBandFlat{view}, painter, points, count, style, outline, style.startCap,
                       style.endCap);
}

void MapPolyline::drawBand(const MapViewport& view, graphics::Painter& painter, const Point3* points,
                           std::uint32_t count, const PolylineStyle& style, bool outline) {
    if (points == nullptr || count < 2) return;
    // The higher end of a ramp is rounded whatever the style says.
    const std::int32_t z0 = points[0].z;
    const std::int32_t zn = points[count - 1].z;
    const std::uint8_t startCap = z0 > zn ? PolylineStyle::kCapRound : style.startCap;
    const std::uint8_t endCap = z0 < zn ? PolylineStyle::kCapRound : style.endCap;
    drawFilledBandPass(FilledBandHeight{view, style.heightOffset}, painter, points, count, style, outline,
                       startCap, endCap);
}

void MapPolyline::drawBandScreen(const MapViewport&, graphics::Painter& painter, const Point* points,
                                 std::uint32_t count, const PolylineStyle& style, bool outline) {
    drawFilledBandPass(FilledBandScreen{}, painter, points, count, style, outline, style.startCap,
                       style.endCap);
}

void MapPolyline::addRoundCap(const MapViewport& view, graphics::Painter& painter,
                              const graphics::FillStyle& fill, const Point& center, const Point& v) {
    addFilledRoundCap(FilledBandFlat{view}, painter, fill, center, v);
}

void MapPolyline::addRoundCap(const MapViewport& view, graphics::Painter& painter,
                              const graphics::FillStyle& fill, const Point3& center, const Point& v) {
    addFilledRoundCap(FilledBandHeight{view, 0}, painter, fill, center, v);
}

void MapPolyline::addRoundCapScreen(graphics::Painter& painter, const graphics::FillStyle& fill,
                                    const Point& center, const Point& v) {
    addFilledRoundCap(FilledBandScreen{}, painter, fill, center, v);
}

void MapPolyline::addSquareCap(const MapViewport& view, graphics::Painter& painter,
                               const graphics::FillStyle& fill, const Point& center, const Point& v,
                               bool outline) {
    addFilledSquareCap(FilledBandFlat{view}, painter, fill, center, v, outline);
}

void MapPolyline::addSquareCap(const MapViewport& view, graphics::Painter& painter,
                               const graphics::FillStyle& fill, const Point3& center, const Point& v,
                               bool outline) {
    addFilledSquareCap(FilledBandHeight{view, 0}, painter, fill, center, v, outline);
}

void MapPolyline::addSquareCapScreen(graphics::Painter& painter, const graphics::FillStyle& fill,
                                     const Point& center, const Point& v, bool outline) {
    addFilledSquareCap(FilledBandScreen{}, painter, fill, center, v, outline);
}

}  // namespace render
