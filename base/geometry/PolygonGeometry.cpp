#include "base/geometry/PolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/collections/Vector.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"

namespace os::geom {

namespace {

// Differences of full-range coordinates need 33 bits and their products 66:
// cross and dot products that may see them are formed in 128 bits.
using Wide = __int128;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

std::int64_t clampTo64(Wide v) {
    if (v > kInt64Max) return kInt64Max;
    if (v < kInt64Min) return kInt64Min;
    return static_cast<std::int64_t>(v);
}

std::int32_t clampTo32(Wide v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// As the 32-bit machine adds: the low 32 bits, without undefined behaviour.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int64_t diff(std::int32_t to, std::int32_t from) { return static_cast<std::int64_t>(to) - from; }

// v * cosine / 0x8000, truncated toward zero: os::mulDiv without its 32-bit
// limit on v.
std::int64_t scaleByCosine(std::int64_t v, std::int32_t cosine) { return v * cosine / 0x8000; }

float wideToFloat(Wide v) {
    // The plain conversion from 64 bits wherever it fits, as the quotients
    // here were always taken.
    if (v >= kInt64Min && v <= kInt64Max) return static_cast<float>(static_cast<std::int64_t>(v));
    return static_cast<float>(v);
}

// Each coordinate of d times t, plus 0.5, rounded down, in single precision.
std::int64_t scaledRounded(std::int64_t d, float t) {
    const float v = static_cast<float>(d) * t + 0.5f;
    return static_cast<std::int64_t>(std::floor(v));
}

// os::hypot where the differences fit its 32-bit arguments; beyond that the
// length in double precision.
std::int64_t vectorLength(std::int64_t dx, std::int64_t dy) {
    if (dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX)
        return os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx) * static_cast<double>(dx) +
                                               static_cast<double>(dy) * static_cast<double>(dy)));
}

std::int64_t squaredSum(Wide a, Wide b) { return clampTo64(a * a + b * b); }

// Ground lengths in metres along a run, each step truncated as the running
// sum is.
std::int32_t truncatedMetres(float metres) {
    if (!(metres < 2147483520.0f)) return INT32_MAX;
    if (metres <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(metres);
}

std::int32_t signOf(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// --- Nearest points ---------------------------------------------------------

std::int64_t nearestPointOnSegment(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                                   Point& out, bool& inside) {
    const std::int64_t dx = diff(b.x, a.x);
    const std::int64_t dy = diff(b.y, a.y);
    const std::int64_t dxs = scaleByCosine(dx, cosine);
    const std::int64_t px = scaleByCosine(diff(p.x, a.x), cosine);
    const std::int64_t py = diff(p.y, a.y);
    const Wide dot = static_cast<Wide>(px) * dxs + static_cast<Wide>(py) * dy;
    if (dot <= 0) {
        out = a;
        inside = dot == 0;
        return squaredSum(px, py);
    }
    const Wide length2 = static_cast<Wide>(dxs) * dxs + static_cast<Wide>(dy) * dy;
    if (dot >= length2) {
        out = b;
        inside = false;
    } else {
        const float t = wideToFloat(dot) / wideToFloat(length2);
        out = Point{low32(a.x + scaledRounded(dx, t)), low32(a.y + scaledRounded(dy, t))};
        inside = true;
    }
    const std::int64_t cos2 = static_cast<std::int64_t>(cosine) * cosine;
    const std::uint32_t ex = static_cast<std::uint32_t>(std::llabs(diff(out.x, p.x)));
    const Wide ey = diff(out.y, p.y);
    return clampTo64(static_cast<Wide>(scaledSquare(ex, static_cast<std::uint32_t>(cos2))) + ey * ey);
}

float squaredDistanceToSegment(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                               Point& out) {
    bool inside = false;
    return static_cast<float>(nearestPointOnSegment(a, b, p, cosine, out, inside));
}

std::int64_t nearestPointOnSegmentOrdered(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                                          Point& out, bool& inside) {
    const bool aFirst = a.x < b.x || (a.x == b.x && a.y <= b.y);
    return aFirst ? nearestPointOnSegment(a, b, p, cosine, out, inside)
                  : nearestPointOnSegment(b, a, p, cosine, out, inside);
}

float nearestPointOnSegment3(const Point3& a, const Point3& b, const Point& p, std::int32_t cosine,
                             Point3& out) {
    Point flat;
    bool inside = false;
    const std::int64_t distance = nearestPointOnSegment(a.xy(), b.xy(), p, cosine, flat, inside);
    std::int32_t z = a.z;
    if (b.z != a.z) {
        // A segment whose ends differ only in z has no length to share out:
        // its nearest point keeps the first end's height.
        const std::int64_t whole = vectorLength(diff(b.x, a.x), diff(b.y, a.y));
        if (whole != 0) {
            const std::int64_t part = vectorLength(diff(flat.x, a.x), diff(flat.y, a.y));
            z = clampTo32(a.z + static_cast<Wide>(diff(b.z, a.z)) * part / whole);
        }
    }
    out = Point3{flat.x, flat.y, z};
    return static_cast<float>(distance);
}

std::int64_t nearestPointOnPolylineBy(const Point* points, std::uint32_t count, const Point& p,
                                      std::int32_t cosine, bool closed, Point& out, std::uint32_t& segment,
                                      SegmentNearest nearest) {
    std::int64_t best = -1;
    if (count == 0) return best;
    const std::uint32_t segments = closed ? count : count - 1;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const Point& b = points[i + 1 == count ? 0 : i + 1];
        Point at;
        bool inside = false;
        const std::int64_t d = nearest(points[i], b, p, cosine, at, inside);
        // Strictly nearer: among equal distances the earliest segment stays.
        if (best < 0 || d < best) {
            best = d;
            out = at;
            segment = i;
        }
    }
    return best;
}

std::int64_t nearestPointOnPolyline(const Point* points, std::uint32_t count, const Point& p,
                                    std::int32_t cosine, bool closed, Point& out, std::uint32_t& segment) {
    return nearestPointOnPolylineBy(points, count, p, cosine, closed, out, segment, nearestPointOnSegment);
}

std::int64_t nearestPointOnPolylineOrdered(const Point* points, std::uint32_t count, const Point& p,
                                           std::int32_t cosine, bool closed, Point& out,
                                           std::uint32_t& segment) {
    return nearestPointOnPolylineBy(points, count, p, cosine, closed, out, segment,
                                    nearestPointOnSegmentOrdered);
}

float distanceToPolyline(const Point* points, std::uint32_t count, const Point& p, std::int32_t cosine,
                         bool closed, Point& out, std::uint32_t& segment) {
    return static_cast<float>(nearestPointOnPolyline(points, count, p, cosine, closed, out, segment));
}

float nearestPointOnPolyline3(const Point3* points, std::uint32_t count, const Point& p, std::int32_t cosine,
                              bool closed, Point3& out, std::uint32_t& segment) {
    float best = -1.0f;
    if (count == 0) return best;
    const std::uint32_t segments = closed ? count : count - 1;
    for (std::uint32_t i = 0; i < segments; ++i) {
        const Point3& b = points[i + 1 == count ? 0 : i + 1];
        Point3 at;
        const float d = nearestPointOnSegment3(points[i], b, p, cosine, at);
        // Nearer or as near: among equal distances the latest segment wins.
        if (best < 0 || best >= d) {
            best = d;
            out = at;
            segment = i;
        }
    }
    return best;
}

// --- Polygons -----------------------------------------------------------------

namespace {

// The walk of pointInPolygon over one edge at a time.
class RayWalk {
public:
    explicit RayWalk(const Point& p) : px_(p.x), py_(p.y), pxf_(static_cast<float>(p.x)) {}

    enum class Step { Next, OnBoundary, Deferred };

    // One edge prev -> cur.
    Step visit(const Point& prev, const Point& cur) {
        if (prev.y == cur.y) {
            // Zero-length edges and horizontal edges off P's line count for
            // nothing; a horizontal edge on the line only when it holds P.
            if (cur.y != py_ || prev.x == cur.x) return Step::Next;
            const bool holds =
                prev.x < cur.x ? (prev.x <= px_ && px_ <= cur.x) : (cur.x <= px_ && px_ <= prev.x);
            return holds ? Step::OnBoundary : Step::Next;
        }
        if (prev.y != py_ && cur.y != py_) {
            if ((prev.y < py_) == (cur.y < py_)) return Step::Next;
            // Strictly across the line: the crossing's x in single precision.
            const float x = static_cast<float>(prev.x) + static_cast<float>(diff(py_, prev.y)) *
                                                             static_cast<float>(diff(cur.x, prev.x)) /
                                                             static_cast<float>(diff(cur.y, prev.y));
            if (x == pxf_) return Step::OnBoundary;
            if (x < pxf_) odd_ = !odd_;
            return Step::Next;
        }
        if (cur.y == py_) {
            // Arriving at a vertex on the line: left of P, remember which side
            // the walk came from.
            if (cur.x == px_) return Step::OnBoundary;
            if (cur.x < px_) arrival_ = prev.y < py_ ? Side::Below : Side::Above;
            return Step::Next;
        }
        // Leaving a vertex on the line.
        if (prev.x == px_) return Step::OnBoundary;
        if (prev.x > px_) return Step::Next;
        if (arrival_ == Side::Unknown) return Step::Deferred;
        const Side leaving = cur.y < py_ ? Side::Below : Side::Above;
        if (leaving != arrival_) odd_ = !odd_;
        return Step::Next;
    }

    bool odd() const { return odd_; }

private:
    enum class Side { Unknown, Below, Above };

    std::int32_t px_;
    std::int32_t py_;
    float pxf_;
    bool odd_ = false;
    Side arrival_ = Side::Unknown;
};

}  // namespace

bool pointInPolygon(const Point* polygon, std::uint32_t count, const Point& p) {
    if (count < 3) return false;
    RayWalk walk(p);
    // -1, 0 or 1: below, on or above P's line.  Most edges lie wholly on one
    // side and are passed over on their ends' sides alone.
    const auto sideOf = [y = p.y](const Point& v) { return (v.y > y) - (v.y < y); };
    // The first leaving edge left of P met before any arrival: the walk began
    // in a run of vertices on P's line that holds vertex 0, and which side the
    // run was entered from is only known once the walk has come round to it.
    std::uint32_t deferred = 0;
    int prevSide = sideOf(polygon[0]);
    for (std::uint32_t k = 1; k <= count; ++k) {
        const Point& cur = polygon[k == count ? 0 : k];
        const int side = sideOf(cur);
        if (side == prevSide && side != 0) continue;
        prevSide = side;
        const RayWalk::Step step = walk.visit(polygon[k - 1], cur);
        if (step == RayWalk::Step::OnBoundary) return true;
        if (step == RayWalk::Step::Deferred && deferred == 0) deferred = k;
    }
    // Past the end of the first pass, up to and including that leaving edge.
    // Only the run's horizontal edges lie between, and each edge is visited
    // at most twice, so the walk always ends.
    for (std::uint32_t k = 1; k <= deferred; ++k) {
        if (walk.visit(polygon[k - 1], polygon[k == count ? 0 : k]) == RayWalk::Step::OnBoundary) return true;
    }
    return walk.odd();
}

bool pointInConvexPolygon(const Point* polygon, std::uint32_t count, const Point& p) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[i + 1 == count ? 0 : i + 1];
        if (orientation(a.x, a.y, b.x, b.y, p.x, p.y) > 0) return false;
    }
    return true;
}

bool polygonSeparatesCorners(const Point* polygon, std::uint32_t count, const std::int64_t xs[4],
                             const std::int64_t ys[4]) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[i + 1 == count ? 0 : i + 1];
        const Wide ex = diff(b.x, a.x);
        const Wide ey = diff(b.y, a.y);
        bool allOutside = true;
        for (int q = 0; q < 4 && allOutside; ++q) {
            const Wide cross = ex * (static_cast<Wide>(ys[q]) - a.y) - ey * (static_cast<Wide>(xs[q]) - a.x);
            allOutside = cross >= 0;
        }
        if (allOutside) return false;
    }
    return true;
}

bool convexPolygonMayOverlapRect(const Point* polygon, std::uint32_t count, const Rect& rect) {
    const std::int64_t xs[4] = {rect.x0, rect.x1, rect.x1, rect.x0};
    const std::int64_t ys[4] = {rect.y0, rect.y0, rect.y1, rect.y1};
    return polygonSeparatesCorners(polygon, count, xs, ys);
}

bool pointInTriangle(const Point& p, const Point& t0, const Point& t1, const Point& t2) {
    const std::int32_t turn = orientation(t0.x, t0.y, t1.x, t1.y, t2.x, t2.y);
    if (turn == 0) return false;
    const Point& a = turn == 1 ? t1 : t0;
    const Point& b = turn == 1 ? t0 : t1;
    return orientation(a.x, a.y, b.x, b.y, p.x, p.y) != 1 &&
           orientation(b.x, b.y, t2.x, t2.y, p.x, p.y) != 1 &&
           orientation(t2.x, t2.y, a.x, a.y, p.x, p.y) != 1;
}

// --- Intersections ------------------------------------------------------------

namespace {

struct LineCrossing {
    Wide denominator;
    Wide numerator;  // along a-b: the crossing is a + (b - a) * numerator / denominator
    bool onFirst;
    bool onSecond;
    Point at;
};

// False when the lines are parallel (only the denominator is set then).
bool crossLines(const Point& a, const Point& b, const Point& c, const Point& d, LineCrossing& x) {
    const Wide abx = diff(b.x, a.x);
    const Wide aby = diff(b.y, a.y);
    const Wide cdx = diff(d.x, c.x);
    const Wide cdy = diff(d.y, c.y);
    const Wide cax = diff(a.x, c.x);
    const Wide cay = diff(a.y, c.y);
    x.denominator = cdy * abx - aby * cdx;
    if (x.denominator == 0) return false;
    x.numerator = cay * cdx - cdy * cax;
    const Wide numeratorB = cay * abx - aby * cax;
    if (x.denominator > 0) {
        x.onFirst = x.numerator >= 0 && x.numerator <= x.denominator;
        x.onSecond = numeratorB >= 0 && numeratorB <= x.denominator;
    } else {
        x.onFirst = x.numerator <= 0 && x.numerator >= x.denominator;
        x.onSecond = numeratorB <= 0 && numeratorB >= x.denominator;
    }
    // Products of up to 99 bits; the crossing of nearly parallel lines may
    // lie beyond the int32 range and is held at its edge.
    x.at = Point{clampTo32(a.x + abx * x.numerator / x.denominator),
                 clampTo32(a.y + aby * x.numerator / x.denominator)};
    return true;
}

// numerator / denominator as two int64 values of the same ratio: both are
// halved together until they fit, which only full-range coordinates need.
void narrowRatio(Wide numerator, Wide denominator, std::int64_t& outNumerator, std::int64_t& outDenominator) {
    while (numerator > kInt64Max || numerator < kInt64Min || denominator > kInt64Max ||
           denominator < kInt64Min) {
        numerator /= 2;
        denominator /= 2;
    }
    outNumerator = static_cast<std::int64_t>(numerator);
    outDenominator = static_cast<std::int64_t>(denominator);
}

std::int32_t zAlong(const Point3& a, const Point3& b, const LineCrossing& x) {
    return clampTo32(a.z + static_cast<Wide>(diff(b.z, a.z)) * x.numerator / x.denominator);
}

Rect boundsOf(const Point& a, const Point& b) {
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

}  // namespace

bool lineIntersection(const Point& a, const Point& b, const Point& c, const Point& d, Point& out,
                      bool& onFirst, bool& onSecond, std::int64_t& denominator, std::int64_t& numerator) {
    LineCrossing x;
    if (!crossLines(a, b, c, d, x)) {
        denominator = 0;
        return false;
    }
    narrowRatio(x.numerator, x.denominator, numerator, denominator);
    onFirst = x.onFirst;
    onSecond = x.onSecond;
    out = x.at;
    return true;
}

bool intersectLines(const Point& a, const Point& b, const Point& c, const Point& d, Point& out, bool& onFirst,
                    bool& onSecond) {
    std::int64_t denominator = 0, numerator = 0;
    return lineIntersection(a, b, c, d, out, onFirst, onSecond, denominator, numerator);
}

bool segmentsIntersect(const Point& a, const Point& b, const Point& c, const Point& d, Point& out) {
    LineCrossing x;
    if (!crossLines(a, b, c, d, x)) return false;
    out = x.at;
    return x.onFirst && x.onSecond;
}

bool segmentsIntersect3(const Point3& a, const Point3& b, const Point& c, const Point& d, Point3& out) {
    LineCrossing x;
    if (!crossLines(a.xy(), b.xy(), c, d, x)) return false;
    out = Point3{x.at.x, x.at.y, zAlong(a, b, x)};
    return x.onFirst && x.onSecond;
}

bool segmentIntersection3(const Point3& a, const Point3& b, std::int32_t cx, std::int32_t cy, std::int32_t dx,
                          std::int32_t dy, Point3& out) {
    LineCrossing x;
    if (!crossLines(a.xy(), b.xy(), Point{cx, cy}, Point{dx, dy}, x)) return false;
    out = Point3{x.at.x, x.at.y, a.z == b.z ? a.z : zAlong(a, b, x)};
    return x.onFirst && x.onSecond;
}

bool segmentCrossesRing(const Point& a, const Point& b, const Point* ring, std::uint32_t count) {
    if (count == 0) return false;
    const Rect span = boundsOf(a, b);
    const Point* prev = &ring[count - 1];
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point& cur = ring[i];
        if (span.overlaps(boundsOf(*prev, cur))) {
            LineCrossing x;
            if (crossLines(a, b, *prev, cur, x) && x.onFirst && x.onSecond) return true;
        }
        prev = &cur;
    }
    return false;
}

bool ringsCross(const Point* r, std::uint32_t rCount, const Point* s, std::uint32_t sCount,
                bool* firstInside) {
    if (firstInside != nullptr) *firstInside = rCount > 0 && pointInPolygon(s, sCount, r[0]);
    for (std::uint32_t i = 0; i < rCount; ++i) {
        if (segmentCrossesRing(r[i], r[i + 1 == rCount ? 0 : i + 1], s, sCount)) return true;
    }
    return false;
}

// --- Clipping -----------------------------------------------------------------

bool clipSegment(const Rect& rect, const Point& a, const Point& b, Point* start, Point* end) {
    const double dx = static_cast<double>(diff(b.x, a.x));
    const double dy = static_cast<double>(diff(b.y, a.y));
    double t0 = 0.0;
    double t1 = 1.0;
    // One bound: p is the rate at which the segment leaves its inside, q the
    // room a has.
    const auto bound = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t0) t0 = r;
        } else if (r < t1) {
            t1 = r;
        }
        return t0 <= t1;
    };
    if (!bound(-dx, static_cast<double>(diff(a.x, rect.x0))) ||
        !bound(dx, static_cast<double>(diff(rect.x1, a.x))) ||
        !bound(-dy, static_cast<double>(diff(a.y, rect.y0))) ||
        !bound(dy, static_cast<double>(diff(rect.y1, a.y))))
        return false;
    if (start == nullptr || end == nullptr) return true;
    // Truncated toward zero, not rounded; the values lie in the rectangle.
    const auto at = [&](double t) {
        return Point{static_cast<std::int32_t>(dx * t + a.x), static_cast<std::int32_t>(dy * t + a.y)};
    };
    *end = t1 >= 1.0 ? b : at(t1);
    *start = t0 <= 0.0 ? a : at(t0);
    return true;
}

namespace {

// One Sutherland-Hodgman stage against x >= bound (keepAbove) or x <= bound,
// written with x and y exchanged into at most room points; when the room
// ends the outline ends there.
template <bool keepAbove>
std::uint32_t clipStage(std::int32_t bound, const Point* src, std::uint32_t count, Point* dst,
                        std::uint64_t room) {
    if (count == 0) return 0;
    std::uint32_t written = 0;
    Point prev = src[count - 1];
    bool prevIn = keepAbove ? prev.x >= bound : prev.x <= bound;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point cur = src[i];
        if (cur == prev) continue;
        const bool curIn = keepAbove ? cur.x >= bound : cur.x <= bound;
        if (curIn != prevIn) {
            if (written == room) return written;
            // prev.x and cur.x lie on either side of bound, so the quotient
            // stays within cur.y - prev.y.
            const std::int64_t run = diff(cur.x, prev.x);
            const std::int64_t rise = diff(cur.y, prev.y);
            const std::int64_t part = diff(bound, prev.x);
            constexpr std::int64_t kNarrow = std::int64_t{1} << 31;
            const bool narrow = part > -kNarrow && part < kNarrow && rise > -kNarrow && rise < kNarrow;
            const std::int64_t y =
                prev.y + (narrow ? part * rise / run
                                 : static_cast<std::int64_t>(static_cast<Wide>(part) * rise / run));
            dst[written++] = Point{static_cast<std::int32_t>(y), bound};
        }
        if (curIn) {
            if (written == room) return written;
            dst[written++] = Point{cur.y, cur.x};
        }
        prev = cur;
        prevIn = curIn;
    }
    return written;
}

// Scratch of small calls stays on the stack.
constexpr std::uint32_t kLocalClipPoints = 256;

}  // namespace

std::uint32_t clipAtLeast(std::int32_t bound, const Point* polygon, std::uint32_t count, Point* out) {
    return clipStage<true>(bound, polygon, count, out, 2 * std::uint64_t{count});
}

std::uint32_t clipAtMost(std::int32_t bound, const Point* polygon, std::uint32_t count, Point* out) {
    return clipStage<false>(bound, polygon, count, out, 2 * std::uint64_t{count});
}

std::uint32_t clipPolygon(const Point* polygon, std::uint32_t count, const Rect& rect, Point* out) {
    if (count == 0) return 0;
    // Storage of the call, never shared: the map classes, the atlas and the
    // overlays clip on several threads.
    const std::uint64_t scratchRoom = 2 * (std::uint64_t{count} + 2);
    const std::uint64_t outRoom = 2 * std::uint64_t{count};
    Point local[kLocalClipPoints];
    Vector<Point> heap;
    Point* scratch = local;
    if (scratchRoom > kLocalClipPoints) {
        if (scratchRoom > UINT32_MAX || !heap.resizeNoInit(static_cast<std::uint32_t>(scratchRoom))) return 0;
        scratch = heap.data();
    }
    std::uint32_t c = clipStage<true>(rect.x0, polygon, count, scratch, scratchRoom);
    c = clipStage<true>(rect.y0, scratch, c, out, outRoom);
    c = clipStage<false>(rect.x1, out, c, scratch, scratchRoom);
    return clipStage<false>(rect.y1, scratch, c, out, outRoom);
}

// --- Simplification -------------------------------------------------------------

namespace {

// The farthest point of the range (first, last) from its chord.  Acc is the
// type of the cross products: int64 when every coordinate difference of the
// run fits in 31 bits, 128 bits otherwise.
template <class Acc, class P>
std::uint32_t farthestFromChord(const P* p, std::uint32_t first, std::uint32_t last, std::int32_t cosine,
                                std::uint64_t& distance2) {
    const P& a = p[first];
    const P& b = p[last];
    const std::int64_t dy = diff(b.y, a.y);
    const std::int64_t dxs = scaleByCosine(diff(b.x, a.x), cosine);
    const std::int64_t dys = scaleByCosine(dy, cosine);
    const Acc length2 = static_cast<Acc>(dxs) * dxs + static_cast<Acc>(dy) * dy;
    std::uint32_t farthest = first + 1;
    Acc greatest = -1;
    if (length2 == 0) {
        // The chord is a point: plain distances from it.
        for (std::uint32_t i = first + 1; i < last; ++i) {
            const Acc ex = scaleByCosine(diff(p[i].x, a.x), cosine);
            const Acc ey = diff(p[i].y, a.y);
            const Acc d = ex * ex + ey * ey;
            if (d > greatest) {
                greatest = d;
                farthest = i;
            }
        }
        distance2 =
            static_cast<std::uint64_t>(std::min<Wide>(greatest, std::numeric_limits<std::uint64_t>::max()));
        return farthest;
    }
    // |(p - a) x chord| in the cosine-scaled plane, which is the distance
    // from the chord times the chord's length.
    for (std::uint32_t i = first + 1; i < last; ++i) {
        Acc c = static_cast<Acc>(diff(p[i].y, a.y)) * dxs - static_cast<Acc>(diff(p[i].x, a.x)) * dys;
        if (c < 0) c = -c;
        if (c > greatest) {
            greatest = c;
            farthest = i;
        }
    }
    // The cross product is shifted down until it fits in 32 bits, so that its
    // square fits in 64, and the squared length by twice as much.
    Wide m = greatest;
    unsigned shift = 0;
    while ((m >> shift) >= 0xFFFFFFFF) ++shift;
    const std::uint64_t mm = static_cast<std::uint64_t>(m >> shift);
    const Wide divisor = static_cast<Wide>(length2) >> (2 * shift);
    // A chord short beside a point that far: the point is certainly kept.
    if (divisor == 0)
        distance2 = std::numeric_limits<std::uint64_t>::max();
    else
        distance2 = static_cast<std::uint64_t>(static_cast<Wide>(mm * mm) / divisor);
    return farthest;
}

// Pending right halves of the recursion: a few on the stack, more on the
// heap.
class RangeStack {
public:
    bool push(std::uint32_t end) {
        if (size_ < kLocal) {
            local_[size_++] = end;
            return true;
        }
        if (!more_.pushBack(end)) return false;
        ++size_;
        return true;
    }
    bool isEmpty() const { return size_ == 0; }
    std::uint32_t pop() {
        --size_;
        if (size_ < kLocal) return local_[size_];
        const std::uint32_t end = more_.back();
        more_.popBack();
        return end;
    }

private:
    static constexpr std::uint32_t kLocal = 64;
    std::uint32_t local_[kLocal];
    std::uint32_t size_ = 0;
    Vector<std::uint32_t> more_;
};

template <class Acc, class P>
std::uint32_t simplifyRangeAs(P* p, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                              std::uint64_t squaredTolerance, std::int32_t cosine) {
    // The kept points are found left to right, each range after the ranges
    // before it, and written behind the last kept one at once: the same
    // points as taking the right half of each split first and moving the
    // array down after every dropped run, without moving the tail each time.
    // A kept point is never written past the point it came from, so the
    // ranges still to come read their points unchanged.
    std::uint32_t write = first + 1;
    std::uint32_t start = first;
    std::uint32_t end = last;
    RangeStack pending;
    for (;;) {
        if (end > start + 1) {
            std::uint64_t distance2 = 0;
            const std::uint32_t k = farthestFromChord<Acc>(p, start, end, cosine, distance2);
            if (distance2 >= squaredTolerance) {
                if (pending.push(end)) {
                    end = k;
                    continue;
                }
                // No room to note the right half: this range keeps all its
                // points rather than losing some it needs.
                for (std::uint32_t i = start + 1; i < end; ++i) p[write++] = p[i];
            }
        }
        p[write++] = p[end];
        start = end;
        if (pending.isEmpty()) break;
        end = pending.pop();
    }
    const std::uint32_t removed = last + 1 - write;
    if (removed != 0 && last + 1 < count)
        std::memmove(static_cast<void*>(&p[write]), &p[last + 1], (count - last - 1) * sizeof(P));
    return removed;
}

template <class P>
std::uint32_t simplifyRangeOf(P* p, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                              std::uint64_t squaredTolerance, std::int32_t cosine) {
    if (last >= count || last <= first || last - first < 2) return 0;
    // 64-bit cross products hold while every coordinate difference of the
    // run fits in 31 bits and the cosine does not enlarge it.
    std::int32_t x0 = p[first].x, x1 = x0, y0 = p[first].y, y1 = y0;
    for (std::uint32_t i = first + 1; i <= last; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    constexpr std::int64_t kNarrow = std::int64_t{1} << 31;
    if (diff(x1, x0) < kNarrow && diff(y1, y0) < kNarrow && cosine >= -0x8000 && cosine <= 0x8000)
        return simplifyRangeAs<std::int64_t>(p, count, first, last, squaredTolerance, cosine);
    return simplifyRangeAs<Wide>(p, count, first, last, squaredTolerance, cosine);
}

template <class P>
std::uint32_t simplifyPolylineOf(P* p, std::uint32_t count, std::uint32_t tolerance) {
    if (count <= 2) return 0;
    const std::uint64_t squaredTolerance = std::uint64_t{tolerance} * tolerance;
    return simplifyRangeOf(p, count, 0, count - 1, squaredTolerance, fixedCos(p[0].y));
}

}  // namespace

std::uint32_t simplifyPolyline(Point* points, std::uint32_t count, std::uint32_t tolerance) {
    return simplifyPolylineOf(points, count, tolerance);
}

std::uint32_t simplifyPolyline3(Point3* points, std::uint32_t count, std::uint32_t tolerance) {
    return simplifyPolylineOf(points, count, tolerance);
}

std::uint32_t simplifyRange(Point* points, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                            std::uint64_t squaredTolerance, std::int32_t cosine) {
    return simplifyRangeOf(points, count, first, last, squaredTolerance, cosine);
}

std::uint32_t simplifyRange3(Point3* points, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                             std::uint64_t squaredTolerance, std::int32_t cosine) {
    return simplifyRangeOf(points, count, first, last, squaredTolerance, cosine);
}

// --- The third coordinate -------------------------------------------------------

void interpolateZAt(const Point3& a, Point3& p, const Point3& b) {
    p.z = a.z;
    if (b.z == a.z) return;
    const bool alongX = std::llabs(diff(b.x, a.x)) > std::llabs(diff(b.y, a.y));
    const std::int64_t part = alongX ? diff(p.x, a.x) : diff(p.y, a.y);
    const std::int64_t whole = alongX ? diff(b.x, a.x) : diff(b.y, a.y);
    // Ends that differ only in z: the first end's height.
    if (whole == 0) return;
    p.z = clampTo32(a.z + static_cast<Wide>(part) * diff(b.z, a.z) / whole);
}

namespace {

// z0 + dz * distance / total, a total of 0 giving z0.
std::int32_t zAtDistance(std::int32_t z0, std::int64_t dz, std::int32_t distance, std::int32_t total) {
    if (total == 0) return z0;
    return low32(z0 + dz * distance / total);
}

// The first and the last step of the run move by at least one: a flat start
// is pushed toward the end height, a flat end back toward the start.
void spreadFlatEnds(Point3* p, std::uint32_t count) {
    const std::int32_t s = signOf(diff(p[count - 1].z, p[0].z));
    if (p[1].z == p[0].z) {
        p[1].z = low32(std::int64_t{p[1].z} + s);
        for (std::uint32_t i = 2; i <= count - 2; ++i) {
            if (signOf(diff(p[i].z, p[i - 1].z)) == s) break;
            p[i].z = low32(std::int64_t{p[i].z} + s);
        }
    }
    if (p[count - 2].z == p[count - 1].z) {
        p[count - 2].z = low32(std::int64_t{p[count - 2].z} - s);
        for (std::uint32_t i = count - 3; i >= 1; --i) {
            if (signOf(diff(p[i + 1].z, p[i].z)) == s) break;
            p[i].z = low32(std::int64_t{p[i].z} - s);
        }
    }
}

}  // namespace

void distributeZ(Point3* points, std::uint32_t count, const std::int32_t* cumulative, std::int32_t total) {
    if (count < 3) return;
    const std::int32_t z0 = points[0].z;
    const std::int64_t dz = diff(points[count - 1].z, z0);
    for (std::uint32_t i = 1; i + 1 < count; ++i) points[i].z = zAtDistance(z0, dz, cumulative[i - 1], total);
    spreadFlatEnds(points, count);
}

void interpolateZByDistance(Point3* points, std::uint32_t count) {
    if (count < 3 || points[0].z == points[count - 1].z) return;
    // The running sum is formed twice, once for the total and once while the
    // heights are set, rather than kept in an array.
    const auto step = [points](std::int32_t sum, std::uint32_t i) {
        return truncatedMetres(static_cast<float>(sum) + geo::distance(points[i - 1].xy(), points[i].xy()));
    };
    std::int32_t total = 0;
    for (std::uint32_t i = 1; i < count; ++i) total = step(total, i);
    const std::int32_t z0 = points[0].z;
    const std::int64_t dz = diff(points[count - 1].z, z0);
    std::int32_t sum = 0;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        sum = step(sum, i);
        points[i].z = zAtDistance(z0, dz, sum, total);
    }
    spreadFlatEnds(points, count);
}

void reversePoints(Point* points, std::uint32_t count) { std::reverse(points, points + count); }

void reversePoints3(Point3* points, std::uint32_t count) { std::reverse(points, points + count); }

}  // namespace os::geom
