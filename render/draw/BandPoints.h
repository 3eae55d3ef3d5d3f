// What the band drawers of textured bands, maneuver arrows and footprints
// share: the three kinds of points they take (flat map points projected for
// the view, points with a height, 16.16 screen points), each with its units
// and its way to the screen, and the corner arithmetic of one band segment.
//
// Coordinates come from map data: sums and differences wrap instead of
// overflowing, and the miter products are taken in 128 bits, so that a
// damaged polyline draws garbage at worst and never trips the arithmetic.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "render/draw/PolylineStyle.h"
#include "render/view/MapViewport.h"

namespace render::bandpoints {

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// A value held to the int32 range.
inline std::int32_t clampToInt(std::int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}
inline std::int64_t magnitude(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

inline os::Point xy(const os::Point& p) { return p; }
inline os::Point xy(const os::Point3& p) { return os::Point{p.x, p.y}; }

// p moved by v (or against it); a height stays.
inline os::Point plus(const os::Point& p, const os::Point& v) {
    return os::Point{wrapAdd(p.x, v.x), wrapAdd(p.y, v.y)};
}
inline os::Point3 plus(const os::Point3& p, const os::Point& v) {
    return os::Point3{wrapAdd(p.x, v.x), wrapAdd(p.y, v.y), p.z};
}
inline os::Point minus(const os::Point& p, const os::Point& v) {
    return os::Point{wrapSub(p.x, v.x), wrapSub(p.y, v.y)};
}
inline os::Point3 minus(const os::Point3& p, const os::Point& v) {
    return os::Point3{wrapSub(p.x, v.x), wrapSub(p.y, v.y), p.z};
}
inline os::Point negated(const os::Point& v) { return os::Point{wrapSub(0, v.x), wrapSub(0, v.y)}; }
// b - a in the plane.
template <class Pt>
os::Point between(const Pt& a, const Pt& b) {
    return os::Point{wrapSub(b.x, a.x), wrapSub(b.y, a.y)};
}
// The point at a plane position with the height of ref.
inline os::Point placed(const os::Point& at, const os::Point&) { return at; }
inline os::Point3 placed(const os::Point& at, const os::Point3& ref) { return os::Point3{at.x, at.y, ref.z}; }
inline std::int32_t heightOf(const os::Point&) { return 0; }
inline std::int32_t heightOf(const os::Point3& p) { return p.z; }

// The offset of a segment with direction d: length w across it, halved
// (toward zero) for a two-sided band.
inline os::Point offsetAcross(const os::Point& d, std::int32_t w, bool halve) {
    os::Point o;
    os::geom::perpendicular(o, w, d);
    if (halve) o = os::Point{o.x / 2, o.y / 2};
    return o;
}

// Flat map points, already projected for the view.
struct FlatPoints {
    using Pt = os::Point;
    const MapViewport& view;

    Pt read(const Pt* points, std::uint32_t i, const PolylineStyle&) const { return points[i]; }
    std::int32_t units(std::int32_t pixels) const { return view.pixelsToMap(pixels, 0); }
    // The longest piece a band is cut into: half of 32768 pixels.
    std::int32_t longestPiece() const {
        const std::int32_t m = units(32768) / 2;
        return m > 0 ? m : 0;
    }
    // The edge a -> b to the screen: up to two 24.8 points, clipped at the
    // tilted view's depth.
    std::uint32_t edge(const Pt& a, const Pt& b, os::Point out[2]) const {
        const Pt in[2] = {a, b};
        return view.projPointsToQ8ClippedPublic(in, 2, out, 2, false);
    }
    os::Point screen(const Pt& p) const {
        os::Point out;
        view.projectedPointToScreenQ8(p, out);
        return out;
    }
    // Every point to the screen, none clipped.
    std::uint32_t screenList(const Pt* in, std::uint32_t n, os::Point* out) const {
        return view.projectedPointsToQ8Public(in, n, out);
    }
    bool beyondDepth(const Pt& p) const { return view.isPointBeyondDepth(p); }
};

// Points with a height; the style's height offset is added as they are read.
struct HeightPoints {
    using Pt = os::Point3;
    const MapViewport& view;

    Pt read(const Pt* points, std::uint32_t i, const PolylineStyle& style) const {
        const Pt& p = points[i];
        return Pt{p.x, p.y, wrapAdd(p.z, style.heightOffset)};
    }
    std::int32_t units(std::int32_t pixels) const { return view.pixelsToMap(pixels, 0); }
    std::int32_t longestPiece() const {
        const std::int32_t m = units(32768) / 2;
        return m > 0 ? m : 0;
    }
    std::uint32_t edge(const Pt& a, const Pt& b, os::Point out[2]) const {
        const Pt in[2] = {a, b};
        return view.projPoints3ToQ8ClippedPublic(in, 2, out, 2, false);
    }
    os::Point screen(const Pt& p) const {
        os::Point out;
        view.projectedPoint3ToScreenQ8(p, out);
        return out;
    }
    std::uint32_t screenList(const Pt* in, std::uint32_t n, os::Point* out) const {
        return view.projectedPoints3ToQ8Public(in, n, out);
    }
    bool beyondDepth(const Pt& p) const { return view.isPoint3BeyondDepth(p); }
};

// 16.16 screen points: pixel widths are shifted instead of converted, the
// screen is a shift right by 8, and nothing lies beyond the depth.
struct ScreenPoints {
    using Pt = os::Point;
    const MapViewport& view;

    Pt read(const Pt* points, std::uint32_t i, const PolylineStyle&) const { return points[i]; }
    std::int32_t units(std::int32_t pixels) const { return os::geom::toFixed16(pixels); }
    // 32768 pixels in 16.16 is no positive int32: pieces are never cut.
    std::int32_t longestPiece() const { return 0; }
    std::uint32_t edge(const Pt& a, const Pt& b, os::Point out[2]) const {
        const Pt in[2] = {a, b};
        return MapViewport::q8PointsToPixelsCount(in, 2, out);
    }
    os::Point screen(const Pt& p) const { return MapViewport::q8ToPixel(p); }
    std::uint32_t screenList(const Pt* in, std::uint32_t n, os::Point* out) const {
        MapViewport::q8PointsToPixels(in, n, out);
        return n;
    }
    bool beyondDepth(const Pt&) const { return false; }
};

// The step of the pieces that overlap their neighbour: 2 pixels top-down, 5
// in the tilted view.
template <class Kind>
std::int32_t overlapStep(const Kind& kind) {
    return kind.units(kind.view.tilt() == MapViewport::topDownTilt() ? 2 : 5);
}

// One segment of a band ending at the vertex v, with the next segment's
// direction and offset: where the plus edge (from l) and the minus edge (from
// r) end.  Inner corners end at the meeting point of the two segments' inner
// edges when it lies within the segment; the answer says whether they did.
// turn is the sign of the cross product of the two directions: 1 when the
// plus side is the inner one, -1 the minus side, 0 straight on.
template <class Pt>
struct SegmentEnds {
    Pt plusEnd;
    Pt minusEnd;
    bool miter = false;
    std::int32_t turn = 0;
};

// The x or y of base + d num / c, in 128 bits.
inline std::int32_t alongBy(std::int32_t base, std::int32_t d, __int128 num, __int128 c) {
    return static_cast<std::int32_t>(static_cast<__int128>(base) + static_cast<__int128>(d) * num / c);
}

template <class Pt>
SegmentEnds<Pt> segmentEnds(const Pt& l, const Pt& r, const Pt& v, const os::Point& d1, const os::Point& o1,
                            const os::Point& d2, const os::Point& o2, bool oneSided) {
    const __int128 c = static_cast<__int128>(d1.x) * d2.y - static_cast<__int128>(d2.x) * d1.y;
    SegmentEnds<Pt> e{plus(v, o1), minus(v, o1), false, c > 0 ? 1 : c < 0 ? -1 : 0};
    // The miter point on the minus side; the plus side mirrors it.
    const __int128 rNum =
        (static_cast<__int128>(r.y) - v.y + o2.y) * d2.x - (static_cast<__int128>(r.x) - v.x + o2.x) * d2.y;
    auto minusMiter = [&] {
        return placed(os::Point{alongBy(r.x, d1.x, rNum, c), alongBy(r.y, d1.y, rNum, c)}, v);
    };
    if (oneSided) {
        e.plusEnd = v;
        if (c > 0) {
            e.minusEnd = minusMiter();
            e.miter = true;
        } else if (c < 0 && c <= rNum && rNum <= 0) {
            e.minusEnd = minusMiter();
            e.miter = true;
        }
        return e;
    }
    if (c > 0) {
        const __int128 num = (static_cast<__int128>(l.y) - v.y - o2.y) * d2.x -
                             (static_cast<__int128>(l.x) - v.x - o2.x) * d2.y;
        const __int128 side = static_cast<__int128>(d1.x) * (static_cast<std::int64_t>(d2.y) + o2.y - o1.y) -
                              static_cast<__int128>(d1.y) * (static_cast<std::int64_t>(d2.x) + o2.x - o1.x);
        if (num >= 0 && num <= c && side >= 0) {
            e.plusEnd = placed(os::Point{alongBy(l.x, d1.x, num, c), alongBy(l.y, d1.y, num, c)}, v);
            e.miter = true;
        }
    } else if (c < 0) {
        const __int128 side = static_cast<__int128>(d1.x) * (static_cast<std::int64_t>(d2.y) - o2.y + o1.y) -
                              static_cast<__int128>(d1.y) * (static_cast<std::int64_t>(d2.x) - o2.x + o1.x);
        if (rNum >= c && rNum <= 0 && side <= 0) {
            e.minusEnd = minusMiter();
            e.miter = true;
        }
    }
    return e;
}

// Where the next segment's plus and minus edges start.  An inner corner that
// did not meet its neighbour's edge starts the next edge beside the vertex,
// so that the two pieces overlap there.
template <class Pt>
void nextStarts(const SegmentEnds<Pt>& e, const Pt& v, const os::Point& o2, bool oneSided, Pt& l, Pt& r) {
    if (oneSided) {
        l = e.plusEnd;
        r = e.minusEnd;
        return;
    }
    l = e.turn > 0 && e.miter ? e.plusEnd : plus(v, o2);
    r = e.turn < 0 && e.miter ? e.minusEnd : minus(v, o2);
}

// The screen quadrilateral [E-', R', L', E+'] of a piece whose plus edge runs
// from l to plusEnd and minus edge from r to minusEnd.  False when an edge
// leaves nothing on the screen or neither keeps two points; an edge cut to
// one point stands for both of its corners.
template <class Kind>
bool pieceQuad(const Kind& kind, const typename Kind::Pt& l, const typename Kind::Pt& r,
               const typename Kind::Pt& plusEnd, const typename Kind::Pt& minusEnd, os::Point q[4]) {
    os::Point plusEdge[2];
    os::Point minusEdge[2];
    const std::uint32_t np = kind.edge(l, plusEnd, plusEdge);
    const std::uint32_t nm = kind.edge(minusEnd, r, minusEdge);
    if (np == 0 || nm == 0 || (np < 2 && nm < 2)) return false;
    q[0] = minusEdge[0];
    q[1] = nm >= 2 ? minusEdge[1] : minusEdge[0];
    q[2] = plusEdge[0];
    q[3] = np >= 2 ? plusEdge[1] : plusEdge[0];
    return true;
}

}  // namespace render::bandpoints
