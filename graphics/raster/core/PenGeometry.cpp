#include "graphics/raster/core/PenGeometry.h"

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"

namespace graphics {

namespace {

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// a * b / c, the product in 64 bits, truncated toward zero, as os::mulDiv does
// for a divisor that fits in int32; a length can reach 2^32 - 1 here.
std::int64_t scaleBy(std::int64_t a, std::int64_t b, std::int64_t c) { return a * b / c; }

// Half the length, carrying the sign of v: added before a truncating division
// it rounds the quotient half away from zero.
std::int64_t halfWithSign(std::int64_t length, std::int32_t v) { return v < 0 ? -(length / 2) : length / 2; }

}  // namespace

void penVector(std::int32_t w, const Point& direction, Point& out) {
    const std::int32_t dx = direction.x;
    const std::int32_t dy = direction.y;
    const std::int64_t ax = dx < 0 ? -std::int64_t{dx} : dx;
    const std::int64_t ay = dy < 0 ? -std::int64_t{dy} : dy;
    const std::int64_t wide = w;
    if (w <= 3 || dy == 0 || dx == 0) {
        // A wide pen on an axis ends up here too: its exact vector is the
        // snapped one.
        const bool yMajor = w <= 3 ? ax < ay : dy != 0;
        if (yMajor)
            out = Point{low32(dy >= 0 ? -wide : wide), 0};
        else
            out = Point{0, low32(dx >= 0 ? wide : -wide)};
        return;
    }
    const std::int64_t length = os::hypot(dx, dy);
    out.x = low32(-((wide * dy + halfWithSign(length, dy)) / length));
    out.y = low32((wide * dx + halfWithSign(length, dx)) / length);
}

void penVectorExact(std::int32_t w, const Point& direction, Point& out) {
    const std::int32_t dx = direction.x;
    const std::int32_t dy = direction.y;
    const std::int64_t wide = w;
    if (dy == 0) {
        out = Point{0, low32(dx >= 0 ? wide : -wide)};
        return;
    }
    if (dx == 0) {
        out = Point{low32(dy < 0 ? wide : -wide), 0};
        return;
    }
    const std::int64_t length = os::hypot(dx, dy);
    out = Point{low32(-scaleBy(dy, w, length)), low32(scaleBy(dx, w, length))};
}

std::int64_t divRound(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    const std::int64_t q = a / b;
    const std::int64_t r = a - q * b;
    if (2 * r > b) {
        if (q > 0) return q + 1;
        if (q < 0) return q - 1;
    }
    return q;
}

void reverseScaled(Point& out, std::int32_t w, const Point& direction) {
    const std::int64_t length = os::hypot(direction.x, direction.y);
    out = Point{low32(-divRound(std::int64_t{w} * direction.x, length)),
                low32(-divRound(std::int64_t{w} * direction.y, length))};
}

void reverseHalfScaled(Point& out, std::int32_t w, const Point& direction) {
    const std::int64_t length = os::hypot(direction.x, direction.y);
    if (length == 0) {
        // Each component is -os::mulDiv(c, w, 0), and os::mulDiv answers a
        // zero divisor with -1: no direction gives (1, 1).
        out = Point{1, 1};
        return;
    }
    out = Point{low32(-scaleBy(direction.x, w, 2 * length)), low32(-scaleBy(direction.y, w, 2 * length))};
}

void halveAway(Point& out, const Point& v) {
    auto half = [](std::int32_t c) -> std::int32_t {
        if (c > 0) return low32((std::int64_t{c} + 1) / 2);
        if (c < 0) return low32((std::int64_t{c} - 1) / 2);
        return 0;
    };
    out = Point{half(v.x), half(v.y)};
}

namespace {

// Frees mask1 where mask2 is set along the n pixels from start (its first
// pixel included) one step apart on the major axis.  Only the steps that land
// in the clip are visited, so a long walk costs no more than the clip is wide.
void unmaskWalk(Painter& p, const Point& start, bool xMajor, std::int64_t step, std::int64_t n) {
    const Rect& c = p.clip;
    const std::int64_t minor = xMajor ? start.y : start.x;
    if (minor < (xMajor ? c.y0 : c.x0) || minor >= (xMajor ? c.y1 : c.x1)) return;
    const std::int64_t origin = xMajor ? start.x : start.y;
    const std::int64_t lo = xMajor ? c.x0 : c.y0;
    const std::int64_t hi = xMajor ? c.x1 : c.y1;
    // origin + k * step in [lo, hi) for 0 <= k < n.
    std::int64_t first = step > 0 ? lo - origin : origin - hi + 1;
    std::int64_t end = step > 0 ? hi - origin : origin - lo + 1;
    if (first < 0) first = 0;
    if (end > n) end = n;
    for (std::int64_t k = first; k < end; ++k) {
        const std::int64_t major = origin + k * step;
        const std::int32_t x = static_cast<std::int32_t>(xMajor ? major : minor);
        const std::int32_t y = static_cast<std::int32_t>(xMajor ? minor : major);
        if (p.mask2.test(x, y)) p.mask1.reset(x, y);
    }
}

}  // namespace

void Painter::unmaskSegmentEnds(const Point& a, const Point& b, std::int32_t n, bool atStart, bool atEnd) {
    if (n <= 0) return;
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const bool xMajor = (dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx);
    const std::int64_t along = xMajor ? dx : dy;
    if (atStart) unmaskWalk(*this, a, xMajor, along >= 0 ? 1 : -1, n);
    if (atEnd) unmaskWalk(*this, b, xMajor, along > 0 ? -1 : 1, n);
}

void Painter::addSegmentQuad(const Point& a, const Point& b, const Point& pen) {
    if (rasterizer == nullptr) return;
    Point h;
    halveAway(h, pen);
    auto minus = [](const Point& p, const Point& d) {
        return Point{low32(std::int64_t{p.x} - d.x), low32(std::int64_t{p.y} - d.y)};
    };
    auto plus = [](const Point& p, const Point& d) {
        return Point{low32(std::int64_t{p.x} + d.x), low32(std::int64_t{p.y} + d.y)};
    };
    const Point quad[4] = {minus(a, h), minus(b, h), plus(b, h), plus(a, h)};
    rasterizer->addPolygon(quad, 4);
}

}  // namespace graphics
