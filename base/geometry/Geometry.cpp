#include "base/geometry/Geometry.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"

namespace {

constexpr std::int32_t kMeridian180 = 0x40000000;
constexpr std::int64_t kFullTurn = std::int64_t{1} << 31;

// Coordinate sums that may leave int32 wrap as the 32-bit machine did,
// without undefined behaviour.
constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

// value * length / l truncated toward zero, the low 32 bits of the quotient.
// The product is taken in 64 bits: the same result as the 32-bit product the
// small cases allow, and as os::mulDiv otherwise, but with room for a
// reduced length above 16383 * 64 and a vector length above INT32_MAX.
// l is never 0 here.
std::int32_t component(std::int64_t length, std::int32_t value, std::int64_t l) {
    return static_cast<std::int32_t>(length * value / l);
}

// A length above 16383 is worked at 1/64 and the result scaled back up, so
// the output components are multiples of 64.
struct LengthScale {
    std::int32_t length;
    std::int32_t factor;
};
LengthScale reduceLength(std::int32_t length) {
    if (abs64(length) > 0x3FFF) return {length / 64, 64};
    return {length, 1};
}

}  // namespace

namespace os {

bool Rect::overlaps(const Rect& o) const { return !(x1 < o.x0 || x0 > o.x1 || y1 < o.y0 || y0 > o.y1); }

bool Rect::overlapsPixels(const Rect& o) const { return x1 > o.x0 && x0 < o.x1 && y1 > o.y0 && y0 < o.y1; }

bool Rect::containsPoint(const Point& p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }

bool Rect::containsRect(const Rect& o) const { return x0 <= o.x0 && x1 >= o.x1 && y0 <= o.y0 && y1 >= o.y1; }

bool Rect::containsRectWrapped(const Rect& o) const {
    if (o.x0 < -kMeridian180) {
        const Rect east(static_cast<std::int32_t>(o.x0 + kFullTurn), o.y0, kMeridian180, o.y1);
        const Rect west(-kMeridian180, o.y0, o.x1, o.y1);
        return containsRect(east) && containsRect(west);
    }
    if (o.x1 > kMeridian180) {
        const Rect east(o.x0, o.y0, kMeridian180, o.y1);
        const Rect west(-kMeridian180, o.y0, static_cast<std::int32_t>(o.x1 - kFullTurn), o.y1);
        return containsRect(east) && containsRect(west);
    }
    return containsRect(o);
}

Rect& Rect::extendByPoint(const Point& p) {
    // Each bound on its own: the empty rectangle becomes the point itself.
    if (p.x < x0) x0 = p.x;
    if (p.x > x1) x1 = p.x;
    if (p.y < y0) y0 = p.y;
    if (p.y > y1) y1 = p.y;
    return *this;
}

Rect& Rect::extendPoints(const Point* points, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) extendByPoint(points[i]);
    return *this;
}

Rect& Rect::extendPoints3(const Point3* points, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) extendByPoint(points[i].xy());
    return *this;
}

Rect& Rect::extendByRect(const Rect& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
    return *this;
}

Rect Rect::intersection(const Rect& a, const Rect& b) {
    return Rect(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
}

Rect& Rect::intersectWith(const Rect& o) {
    *this = intersection(*this, o);
    return *this;
}

Rect& Rect::unionWith(const Rect& o) { return extendByRect(o); }

Rect& Rect::inflate(std::int32_t dx, std::int32_t dy) {
    // The empty rectangle (and one too wide to measure) keeps its x bounds,
    // so that it stays recognisable.
    if (x1 >= x0 && static_cast<std::int64_t>(x1) - x0 <= INT32_MAX) {
        x0 = wrapSub(x0, dx);
        x1 = wrapAdd(x1, dx);
    }
    y0 = wrapSub(y0, dy);
    y1 = wrapAdd(y1, dy);
    return *this;
}

Rect& Rect::setAround(const Point& center, float metres) {
    const std::int32_t h = geo::metresToUnits(metres);
    // At the poles the cosine is 0 and mulDiv gives -1: a rectangle null in x.
    const std::int32_t hx = os::mulDiv(h, 0x8000, fixedCos(center.y));
    x0 = wrapSub(center.x, hx);
    y0 = wrapSub(center.y, h);
    x1 = wrapAdd(center.x, hx);
    y1 = wrapAdd(center.y, h);
    return *this;
}

Point Rect::clampPoint(const Point& p) const {
    return Point{p.x < x0 ? x0 : std::min(p.x, x1), p.y < y0 ? y0 : std::min(p.y, y1)};
}

Rect& Rect::boundsOfPoints(Rect& out, const Point* points, std::uint32_t count) {
    // No points at all leaves the empty rectangle rather than reading past
    // the array.
    if (count == 0) {
        out = Rect();
        return out;
    }
    out = Rect(points[0].x, points[0].y, points[0].x, points[0].y);
    for (std::uint32_t i = 1; i < count; ++i) {
        const Point& p = points[i];
        if (p.x < out.x0) out.x0 = p.x;
        if (p.x > out.x1) out.x1 = p.x;
        if (p.y < out.y0) out.y0 = p.y;
        if (p.y > out.y1) out.y1 = p.y;
    }
    return out;
}

namespace {

std::int32_t fixed8ToPixels(std::int32_t c) {
    const std::int64_t v = c;
    if (v >= 0) return static_cast<std::int32_t>((v + 128) >> 8);
    return static_cast<std::int32_t>((v - 128) / 256);
}

}  // namespace

Rect& Rect::fromFixed8(const Rect& fixed, Rect& out) {
    const Rect f = fixed;  // out may be fixed itself
    out.x0 = fixed8ToPixels(f.x0);
    out.y0 = fixed8ToPixels(f.y0);
    out.x1 = fixed8ToPixels(f.x1);
    out.y1 = fixed8ToPixels(f.y1);
    return out;
}

namespace geom {

std::int32_t perpendicular(Point& out, std::int32_t length, const Point& direction) {
    return perpendicularOfLength(length, direction.x, direction.y, &out.x, &out.y);
}

std::int32_t perpendicularOfLength(std::int32_t length, std::int32_t dx, std::int32_t dy, std::int32_t* outX,
                                   std::int32_t* outY) {
    const LengthScale s = reduceLength(length);
    if (dx == 0 && dy == 0) {
        *outX = 0;
        *outY = 0;
        return 0;
    }
    const std::int64_t l = os::hypot(dx, dy);
    const std::int32_t x = component(-static_cast<std::int64_t>(s.length), dy, l);
    const std::int32_t y = component(s.length, dx, l);
    *outX = wrapMul(x, s.factor);
    *outY = wrapMul(y, s.factor);
    return static_cast<std::int32_t>(l);
}

std::int32_t withLength(Point& out, std::int32_t length, const Point& direction) {
    return scaleToLength(length, direction.x, direction.y, &out.x, &out.y);
}

std::int32_t scaleToLength(std::int32_t length, std::int32_t dx, std::int32_t dy, std::int32_t* outX,
                           std::int32_t* outY) {
    const LengthScale s = reduceLength(length);
    std::int32_t lengthFactor = 1;
    // Only dy is looked at: a long x with a short y keeps its full size.
    if (abs64(dy) > 65535) {
        dx /= 32768;
        dy /= 32768;
        lengthFactor = 32768;
    }
    if (dx == 0 && dy == 0) {
        *outX = 0;
        *outY = 0;
        return 0;
    }
    const std::int64_t l = os::hypot(dx, dy);
    *outX = wrapMul(component(s.length, dx, l), s.factor);
    *outY = wrapMul(component(s.length, dy, l), s.factor);
    return wrapMul(static_cast<std::int32_t>(l), lengthFactor);
}

namespace {

// Squares of differences over the whole 32-bit range reach 2^64: they stop
// at the largest value, and so do their sums.
std::int64_t saturated(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

}  // namespace

std::int64_t scaledSquare(std::uint32_t a, std::uint32_t f) {
    const std::uint64_t a64 = a;
    // Unsigned 64-bit forms: the values are never negative, so the shifts
    // are the truncating divisions, and nothing overflows for any factor.
    if (a <= 65535) return static_cast<std::int64_t>((a64 * a64 * f) >> 30);
    return saturated(((a64 * f) >> 30) * a64);
}

namespace {

std::uint32_t absDiff(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(abs64(static_cast<std::int64_t>(a) - b));
}

// |v| stays below 2^33 here, so the unsigned square does not wrap.
std::int64_t square(std::int64_t v) {
    return saturated(static_cast<std::uint64_t>(v) * static_cast<std::uint64_t>(v));
}

}  // namespace

std::int64_t squaredDistance(const Point& p, const Point& q, std::uint32_t f) {
    return saturatedSum(scaledSquare(absDiff(q.x, p.x), f), square(static_cast<std::int64_t>(q.y) - p.y));
}

double squaredDistanceAsDouble(const Point& p, const Point& q, std::uint32_t f) {
    return static_cast<double>(squaredDistance(p, q, f));
}

std::int64_t rectSquaredDistance(const Rect& a, const Rect& b) {
    const bool left = b.x1 < a.x0;
    const bool right = a.x1 < b.x0;
    const bool down = b.y1 < a.y0;
    const bool up = a.y1 < b.y0;
    auto corner = [](std::int32_t latA, std::int32_t latB, std::uint32_t dx, std::int64_t dy) {
        const std::int32_t lat = latA / 2 + latB / 2;
        return saturatedSum(scaledSquare(dx, static_cast<std::uint32_t>(fixedCosSquared(lat))), square(dy));
    };
    if (up && left) return corner(b.y0, a.y1, absDiff(b.x1, a.x0), static_cast<std::int64_t>(b.y0) - a.y1);
    if (left && down) return corner(a.y0, b.y1, absDiff(b.x1, a.x0), static_cast<std::int64_t>(b.y1) - a.y0);
    if (down && right) return corner(a.y0, b.y1, absDiff(b.x0, a.x1), static_cast<std::int64_t>(b.y1) - a.y0);
    if (right && up) return corner(b.y0, a.y1, absDiff(b.x0, a.x1), static_cast<std::int64_t>(b.y0) - a.y1);
    const std::int32_t middle = static_cast<std::int32_t>((static_cast<std::int64_t>(b.y0) + b.y1) / 2);
    if (left) return scaledSquare(absDiff(a.x0, b.x1), static_cast<std::uint32_t>(fixedCosSquared(middle)));
    if (right) return scaledSquare(absDiff(b.x0, a.x1), static_cast<std::uint32_t>(fixedCosSquared(middle)));
    if (down) return square(static_cast<std::int64_t>(a.y0) - b.y1);
    if (up) return square(static_cast<std::int64_t>(b.y0) - a.y1);
    return 0;
}

std::int64_t polylineLength(const Point* points, std::uint32_t first, std::uint32_t count,
                            std::int32_t cosine) {
    std::int64_t total = 0;
    for (std::uint32_t i = first; i + 1 < count; ++i) {
        const std::int32_t dx = os::mulDiv(wrapSub(points[i + 1].x, points[i].x), cosine, 0x8000);
        total += os::hypot(dx, wrapSub(points[i + 1].y, points[i].y));
    }
    return total;
}

std::int32_t orientation(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                         std::int32_t cy) {
    // Differences of full-range coordinates need 33 bits and their products
    // 66, so the cross product is formed in 128 bits to keep its sign.
    const __int128 cross =
        static_cast<__int128>(static_cast<std::int64_t>(bx) - ax) * (static_cast<std::int64_t>(cy) - ay) -
        static_cast<__int128>(static_cast<std::int64_t>(by) - ay) * (static_cast<std::int64_t>(cx) - ax);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

bool samePlaceAtLevels(const Point& a, std::int32_t la, const Point& b, std::int32_t lb) {
    if (a == b) return true;
    if (la == lb) return false;
    const std::int64_t levels = abs64(static_cast<std::int64_t>(la) - lb);
    if (levels >= 32) return false;
    const std::int64_t tolerance = std::int64_t{1} << (levels - 1);
    const std::int64_t dx = abs64(static_cast<std::int64_t>(b.x) - a.x);
    const std::int64_t dy = abs64(static_cast<std::int64_t>(b.y) - a.y);
    return std::max(dx, dy) <= tolerance;
}

std::int64_t signedArea2(const Point* points, std::uint32_t count) {
    // 64-bit two's complement arithmetic throughout, done unsigned so that
    // an overflow at the extremes wraps instead of being undefined.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point& p = points[i];
        const Point& q = points[i + 1 < count ? i + 1 : 0];
        const std::uint64_t dx = static_cast<std::uint64_t>(static_cast<std::int64_t>(q.x) - p.x);
        const std::uint64_t sy = static_cast<std::uint64_t>(static_cast<std::int64_t>(q.y) + p.y);
        sum += dx * sy;
    }
    return static_cast<std::int64_t>(sum);
}

namespace {

// cross(b - a, c - b), wide enough for any 32-bit points.
__int128 untwistTurn(const Point& a, const Point& b, const Point& c) {
    const __int128 ux = static_cast<__int128>(b.x) - a.x;
    const __int128 uy = static_cast<__int128>(b.y) - a.y;
    const __int128 vx = static_cast<__int128>(c.x) - b.x;
    const __int128 vy = static_cast<__int128>(c.y) - b.y;
    return ux * vy - vx * uy;
}

}  // namespace

void untwistQuad(Point& p0, Point& p1, Point& p2, Point& p3) {
    const bool firstRight = untwistTurn(p0, p1, p2) < 0;
    const bool secondRight = untwistTurn(p1, p2, p3) < 0;
    if (firstRight != secondRight) {
        const Point t = p0;
        p0 = p1;
        p1 = t;
    }
}

bool isPointNearLine(std::int32_t ax, std::int32_t ay, float dx, float dy, std::int32_t px, std::int32_t py,
                     float tolerance) {
    const float lengthSquared = dx * dx + dy * dy;
    const auto length = static_cast<float>(std::sqrt(static_cast<double>(lengthSquared)));
    // The offsets are taken in 64 bits: points a full 32-bit range apart
    // must not wrap round to near ones.
    const auto offsetX = static_cast<float>(std::int64_t{px} - ax);
    const auto offsetY = static_cast<float>(std::int64_t{py} - ay);
    const float cross = offsetY * dx - offsetX * dy;
    const auto distance =
        static_cast<float>(static_cast<double>(std::fabs(cross)) / static_cast<double>(length));
    return distance < tolerance;
}

}  // namespace geom

}  // namespace os
