#include "graphics/raster/core/Clippers.h"

namespace graphics {

namespace {

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// v0 + (e - u0) * (v1 - v0) / (u1 - u0), the quotient truncated toward zero,
// for e between u0 and u1 (u0 != u1).  While the differences fit in 32 bits
// this is exactly os::mulDiv's 64-bit product and quotient; beyond that the
// product is taken in 128 bits so that far-out coordinates still land on the
// segment.
std::int32_t interpolate(std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1, std::int32_t e) {
    const std::int64_t along = static_cast<std::int64_t>(e) - u0;
    const std::int64_t rise = static_cast<std::int64_t>(v1) - v0;
    const std::int64_t run = static_cast<std::int64_t>(u1) - u0;
    std::int64_t offset;
    if (fitsInt32(along) && fitsInt32(rise) && fitsInt32(run))
        offset = along * rise / run;
    else
        offset = static_cast<std::int64_t>(static_cast<__int128>(along) * rise / run);
    return static_cast<std::int32_t>(v0 + offset);
}

bool insideClosed(const Rect& r, const Point& p) {
    return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
}

// A vertical (or, with the axes exchanged, horizontal) segment at c running
// from a to b on the other axis, against [cLo, cHi] x [lo, hi].
bool clipAxisAligned(std::int32_t c, std::int32_t cLo, std::int32_t cHi, std::int32_t& a, std::int32_t& b,
                     std::int32_t lo, std::int32_t hi) {
    if (c < cLo || c > cHi) return false;
    // Only touching the rectangle at one end.
    if (b > a ? (b == lo || a == hi) : (b == hi || a == lo)) return false;
    if (a < lo) a = lo;
    if (a > hi) a = hi;
    if (b < lo) b = lo;
    if (b > hi) b = hi;
    return a != b;
}

enum class Edge { X0, X1, Y0, Y1 };

struct Crossing {
    Point at;
    Edge edge;
};

}  // namespace

bool clipSegmentToRect(const Rect& r, Point& p0, Point& p1) {
    const bool in0 = insideClosed(r, p0);
    const bool in1 = insideClosed(r, p1);
    if (in0 && in1) return true;
    if ((p0.x < r.x0 && p1.x < r.x0) || (p0.x > r.x1 && p1.x > r.x1) || (p0.y < r.y0 && p1.y < r.y0) ||
        (p0.y > r.y1 && p1.y > r.y1))
        return false;
    if (p0.x == p1.x) return clipAxisAligned(p0.x, r.x0, r.x1, p0.y, p1.y, r.y0, r.y1);
    if (p0.y == p1.y) return clipAxisAligned(p0.y, r.y0, r.y1, p0.x, p1.x, r.x0, r.x1);

    const std::int32_t minX = p0.x < p1.x ? p0.x : p1.x;
    const std::int32_t maxX = p0.x < p1.x ? p1.x : p0.x;
    const std::int32_t minY = p0.y < p1.y ? p0.y : p1.y;
    const std::int32_t maxY = p0.y < p1.y ? p1.y : p0.y;
    Crossing found[3];
    int n = 0;
    for (Edge edge : {Edge::X0, Edge::X1}) {
        const std::int32_t e = edge == Edge::X0 ? r.x0 : r.x1;
        if (e < minX || e > maxX) continue;
        const std::int32_t y = interpolate(p0.x, p0.y, p1.x, p1.y, e);
        if (y < r.y0 || y > r.y1) continue;
        found[n++] = {Point{e, y}, edge};
    }
    if (n < 2) {
        for (Edge edge : {Edge::Y0, Edge::Y1}) {
            const std::int32_t e = edge == Edge::Y0 ? r.y0 : r.y1;
            if (e < minY || e > maxY) continue;
            const std::int32_t x = interpolate(p0.y, p0.x, p1.y, p1.x, e);
            if (x < r.x0 || x > r.x1) continue;
            found[n++] = {Point{x, e}, edge};
        }
    }
    if (n == 0) return false;
    if (n == 3) {
        // The x-edge crossing is a corner that the y edges found again; the
        // real second crossing is the y edge on the far side of that corner.
        const bool sameSign = (p1.x > p0.x) == (p1.y > p0.y);
        const bool farIsY1 = found[0].edge == Edge::X0 ? sameSign : !sameSign;
        found[1] = farIsY1 ? found[2] : found[1];
        n = 2;
    }
    if (n == 1) {
        if (in0)
            p1 = found[0].at;
        else if (in1)
            p0 = found[0].at;
        else
            return false;
        return !(p0 == p1);
    }
    // Order the two crossings from p0 along the segment's longer axis.
    const bool alongX = static_cast<std::int64_t>(maxX) - minX >= static_cast<std::int64_t>(maxY) - minY;
    auto distanceFromP0 = [&](const Point& c) {
        const std::int64_t d =
            alongX ? static_cast<std::int64_t>(c.x) - p0.x : static_cast<std::int64_t>(c.y) - p0.y;
        return d < 0 ? -d : d;
    };
    Point nearer = found[0].at;
    Point farther = found[1].at;
    if (distanceFromP0(farther) < distanceFromP0(nearer)) {
        nearer = found[1].at;
        farther = found[0].at;
    }
    if (in0) {
        p1 = farther;
    } else if (in1) {
        p0 = nearer;
    } else {
        p0 = nearer;
        p1 = farther;
    }
    return !(p0 == p1);
}

bool intersectSegmentWithLine(const Point3& p, const Point3& q, std::int32_t a, std::int32_t b,
                              std::int32_t c, std::int32_t d, Point3& out) {
    // Which side of the line a point is on; 128 bits hold any int32 inputs.
    auto side = [&](const Point3& v) {
        return static_cast<__int128>(static_cast<std::int64_t>(v.y) - b) * c -
               static_cast<__int128>(static_cast<std::int64_t>(v.x) - a) * d;
    };
    const __int128 sp = side(p);
    const __int128 sq = side(q);
    if (sp == 0) {
        out = p;
        return true;
    }
    if (sq == 0) {
        out = q;
        return true;
    }
    if ((sp < 0) == (sq < 0)) return false;
    const __int128 den = sp - sq;
    const auto x =
        static_cast<std::int32_t>((static_cast<__int128>(q.x) * sp - static_cast<__int128>(p.x) * sq) / den);
    const auto y =
        static_cast<std::int32_t>((static_cast<__int128>(q.y) * sp - static_cast<__int128>(p.y) * sq) / den);
    std::int32_t z = p.z;
    if (p.z != q.z) {
        const std::int64_t dx = static_cast<std::int64_t>(q.x) - p.x;
        const std::int64_t dy = static_cast<std::int64_t>(q.y) - p.y;
        const bool alongX = (dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx);
        const std::int64_t run = alongX ? dx : dy;
        const std::int64_t moved =
            alongX ? static_cast<std::int64_t>(x) - p.x : static_cast<std::int64_t>(y) - p.y;
        const __int128 dz = static_cast<std::int64_t>(q.z) - p.z;
        z = static_cast<std::int32_t>(p.z + static_cast<std::int64_t>(moved * dz / run));
    }
    out = Point3{x, y, z};
    return true;
}

namespace {

// The crossing of pred-cur (one inside r, one outside) with r's border.
// Only the edges that the outside end lies beyond are tried: an inside end
// lying on another edge line would otherwise count as its own crossing and
// cut off a segment that runs across the whole rectangle.
Point3 polylineCrossing(const Point3& pred, const Point3& cur, bool predInside, const Rect& r) {
    const Point3& outside = predInside ? cur : pred;
    const std::int32_t right = static_cast<std::int32_t>(static_cast<std::int64_t>(r.x1) - 1);
    const std::int32_t bottom = static_cast<std::int32_t>(static_cast<std::int64_t>(r.y1) - 1);
    struct Line {
        bool beyond;
        std::int32_t a, b, c, d;
    };
    const Line lines[] = {
        {outside.x < r.x0, r.x0, r.y0, 0, 1},
        {outside.y < r.y0, r.x0, r.y0, 1, 0},
        {outside.x >= r.x1, right, r.y0, 0, 1},
        {outside.y >= r.y1, r.x0, bottom, 1, 0},
    };
    Point3 result = predInside ? pred : cur;
    for (const Line& line : lines) {
        if (!line.beyond) continue;
        Point3 c;
        if (!intersectSegmentWithLine(pred, cur, line.a, line.b, line.c, line.d, c)) continue;
        result = c;
        if (r.contains(c.xy())) break;
    }
    return result;
}

}  // namespace

std::int32_t clipPolylineToRect(const Point3* points, std::int32_t count, const Rect& r, Point3* out) {
    // What "the last written point" is before anything was written.
    static constexpr Point3 kFarPoint{268435455, 268435455, 0};
    if (count <= 0) return 0;
    std::int32_t n = 0;
    Point3 pred = points[0];
    bool predInside = r.contains(pred.xy());
    if (predInside) out[n++] = pred;
    for (std::int32_t i = 1; i < count; ++i) {
        const Point3 cur = points[i];
        const Point3& last = n > 0 ? out[n - 1] : kFarPoint;
        if (cur == last) continue;
        const bool curInside = r.contains(cur.xy());
        if (curInside != predInside) {
            const Point3 crossing = polylineCrossing(pred, cur, predInside, r);
            if (!(crossing == last)) out[n++] = crossing;
            if (curInside && !(cur == crossing)) out[n++] = cur;
        } else if (curInside) {
            out[n++] = cur;
        }
        pred = cur;
        predInside = curInside;
    }
    return n;
}

Point crossingAtX(std::int32_t x, const Point& a, const Point& b) {
    const Point& from = a.x >= b.x ? a : b;
    const Point& to = a.x >= b.x ? b : a;
    if (from.x == to.x) return Point{x, from.y};
    return Point{x, interpolate(from.x, from.y, to.x, to.y, x)};
}

namespace {

template <bool KeepAbove>
bool clipPass(std::int32_t e, const Point* in, std::uint32_t count, os::Vector<Point>& out) {
    out.resize(0);
    if (count == 0) return true;
    auto inside = [e](const Point& p) { return KeepAbove ? p.x >= e : p.x <= e; };
    auto emit = [&out](const Point& p) { return out.pushBack(Point{p.y, p.x}); };
    Point prev = in[count - 1];
    bool prevInside = inside(prev);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point cur = in[i];
        if (cur == prev) continue;
        const bool curInside = inside(cur);
        if (curInside != prevInside && !emit(crossingAtX(e, prev, cur))) return false;
        if (curInside && !emit(cur)) return false;
        prev = cur;
        prevInside = curInside;
    }
    return true;
}

}  // namespace

bool clipPolygonMinX(std::int32_t e, const Point* in, std::uint32_t count, os::Vector<Point>& out) {
    return clipPass<true>(e, in, count, out);
}

bool clipPolygonMaxX(std::int32_t e, const Point* in, std::uint32_t count, os::Vector<Point>& out) {
    return clipPass<false>(e, in, count, out);
}

std::int32_t clipPolygonToRect(const Point* in, std::int32_t count, const Rect& r, os::Vector<Point>& out) {
    // Grows only; freed at exit by its destructor.
    static os::Vector<Point> scratch;
    if (count <= 0) {
        out.resize(0);
        return 0;
    }
    // A first guess at the size; the passes grow either buffer when a
    // polygon clips to more vertices than that (a triangle can give seven).
    const std::uint64_t room = 2 * (static_cast<std::uint64_t>(count) + 2);
    const auto n = static_cast<std::uint32_t>(count);
    // in may lie in out's storage, so out is not touched until in is read.
    bool ok = room <= UINT32_MAX && scratch.reserve(static_cast<std::uint32_t>(room)) &&
              clipPolygonMinX(r.x0, in, n, scratch) && out.reserve(static_cast<std::uint32_t>(room)) &&
              clipPolygonMinX(r.y0, scratch.data(), scratch.size(), out) &&
              clipPolygonMaxX(r.x1, out.data(), out.size(), scratch) &&
              clipPolygonMaxX(r.y1, scratch.data(), scratch.size(), out);
    if (!ok) {
        out.resize(0);
        return 0;
    }
    return static_cast<std::int32_t>(out.size());
}

}  // namespace graphics
