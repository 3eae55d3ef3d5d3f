// The integer geometry shared by the whole program: points, rectangles and the
// small measures on them.  Map points are in map units (2^31 to a full turn,
// x the longitude, y the latitude); screen points in pixels or in 24.8 fixed
// point where the caller says so.
//
// Products of coordinate differences are taken in 64 bits, quotients truncate
// toward zero, and a product followed by a quotient goes through os::mulDiv.
#pragma once

#include <climits>
#include <cstdint>

namespace os {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

// A point with a third value carried along (a height, a depth, a time).
struct Point3 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    constexpr Point xy() const { return Point{x, y}; }
    friend constexpr bool operator==(const Point3& a, const Point3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// {x0, y0, x1, y1}.  Map rectangles are inclusive on all four sides; pixel
// rectangles treat x1 and y1 as exclusive (containsPixel, overlapsPixels).
// "Empty" means no area, "null" means no point at all: {5, 7, 5, 7} is empty
// but not null.
struct Rect {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;

    // The empty rectangle that any extend operation turns into the bounds of
    // what is added.
    constexpr Rect() : x0(INT_MAX), y0(INT_MAX), x1(INT_MIN), y1(INT_MIN) {}
    constexpr Rect(std::int32_t ax0, std::int32_t ay0, std::int32_t ax1, std::int32_t ay1)
        : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}

    // A span wider than int32 wraps as the 32-bit difference does, without
    // the overflow being undefined.
    constexpr std::int32_t width() const { return x1 > x0 ? span(x0, x1) : 0; }
    constexpr std::int32_t height() const { return y1 > y0 ? span(y0, y1) : 0; }
    constexpr std::int64_t area() const { return static_cast<std::int64_t>(width()) * height(); }
    constexpr bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    constexpr bool isNull() const { return x1 < x0 || y1 < y0; }

    // Inclusive: rectangles that share an edge overlap.
    bool overlaps(const Rect& o) const;
    // Exclusive right and bottom: rectangles that only touch do not overlap.
    bool overlapsPixels(const Rect& o) const;
    bool containsPoint(const Point& p) const;
    constexpr bool containsPixel(std::int32_t x, std::int32_t y) const {
        return x0 <= x && x < x1 && y0 <= y && y < y1;
    }
    // x0 <= p.x < x1 and y0 <= p.y < y1.
    bool contains(const Point& p) const { return containsPixel(p.x, p.y); }
    bool containsRect(const Rect& o) const;
    // containsRect after splitting o at the 180-degree meridian.
    bool containsRectWrapped(const Rect& o) const;

    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }

    Rect& extendByPoint(const Point& p);
    Rect& add(const Point& p) { return extendByPoint(p); }
    Rect& extendPoints(const Point* points, std::uint32_t count);
    Rect& extendPoints3(const Point3* points, std::uint32_t count);
    Rect& extendByRect(const Rect& o);
    // {max, max, min, min}, not normalised: disjoint inputs give a null
    // rectangle.
    static Rect intersection(const Rect& a, const Rect& b);
    // In place: x0 and y0 take the larger, x1 and y1 the smaller value.
    Rect& intersectWith(const Rect& o);
    // In place: x0 and y0 take the smaller, x1 and y1 the larger value.
    Rect& unionWith(const Rect& o);
    Rect& inflate(std::int32_t dx, std::int32_t dy);
    // The map rectangle of the given half-size in metres around center; the x
    // half-size grows as 1 / cos(latitude).
    Rect& setAround(const Point& center, float metres);
    Point clampPoint(const Point& p) const;

    // out = {min x, min y, max x, max y} of the points, maxima inclusive;
    // count must be at least 1.
    static Rect& boundsOfPoints(Rect& out, const Point* points, std::uint32_t count);
    // 24.8 to whole pixels, each field rounded to nearest, halves away from
    // zero.
    static Rect& fromFixed8(const Rect& fixed, Rect& out);

private:
    static constexpr std::int32_t span(std::int32_t from, std::int32_t to) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
    }
};

namespace geom {

// out = (-dy, dx) * length / |d|; returns |d|.  On a y-up plane the result
// points to the left of the direction.  A length above 16383 is used at 1/64
// and the output multiplied by 64; a zero direction gives (0, 0) and 0.
std::int32_t perpendicular(Point& out, std::int32_t length, const Point& direction);
std::int32_t perpendicularOfLength(std::int32_t length, std::int32_t dx, std::int32_t dy, std::int32_t* outX,
                                   std::int32_t* outY);
// out = (dx, dy) * length / |d|; returns |d|.  Besides the length rule of
// perpendicular, a |dy| above 65535 divides dx and dy by 32768 first and the
// returned length is then multiplied by 32768.
std::int32_t withLength(Point& out, std::int32_t length, const Point& direction);
std::int32_t scaleToLength(std::int32_t length, std::int32_t dx, std::int32_t dy, std::int32_t* outX,
                           std::int32_t* outY);
constexpr std::int32_t toFixed16(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}
// a^2 * f / 2^30, f a Q30 factor.
std::int64_t scaledSquare(std::uint32_t a, std::uint32_t f);
// scaledSquare(|q.x - p.x|, f) + (q.y - p.y)^2.
std::int64_t squaredDistance(const Point& p, const Point& q, std::uint32_t f);
double squaredDistanceAsDouble(const Point& p, const Point& q, std::uint32_t f);
// Squared distance between two map rectangles, 0 when they overlap or touch.
std::int64_t rectSquaredDistance(const Rect& a, const Rect& b);
std::int64_t polylineLength(const Point* points, std::uint32_t first, std::uint32_t count,
                            std::int32_t cosine);
// -1, 0 or 1: the sign of the cross product (b - a) x (c - a).
std::int32_t orientation(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
                         std::int32_t cy);
bool samePlaceAtLevels(const Point& a, std::int32_t la, const Point& b, std::int32_t lb);
// Twice the signed area of the closed polygon, summed in 64 bits: negative for
// a clockwise polygon in y-down screen coordinates; 0 for no points.
std::int64_t signedArea2(const Point* points, std::uint32_t count);
// Turns a quadrilateral whose first edge folds back over the second into a
// simple one: when the turns p0 -> p1 -> p2 and p1 -> p2 -> p3 go different
// ways (one cross product negative, the other not), p0 and p1 swap places.
void untwistQuad(Point& p0, Point& p1, Point& p2, Point& p3);
// True when (px, py) lies closer than tolerance to the infinite line through
// (ax, ay) along (dx, dy), which need not be of unit length.  The distance
// is worked out in single precision (the root and the quotient in double,
// each rounded back), so that the gesture that asks it turns on the same
// pixel everywhere.  A zero direction gives 0/0: no line, nothing near it.
bool isPointNearLine(std::int32_t ax, std::int32_t ay, float dx, float dy, std::int32_t px, std::int32_t py,
                     float tolerance);

}  // namespace geom

}  // namespace os
