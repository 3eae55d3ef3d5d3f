// The small clipping routines that fills, copies, spans and fixed-point lines
// share.  Intermediate sums are taken in 64 bits and saturated, so that
// coordinates near the int limits clip instead of wrapping around.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Both rectangles' starts below the other's ends: rectangles that only touch
// do not overlap.
bool overlapsStrictly(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

bool Painter::clipBlit(const Painter& source, const Painter& dest, Rect& r, Point& p, bool limitToSource) {
    const Surface& s = *source.target;
    const Rect& clip = dest.clip;
    if (p.x >= s.width || p.y >= s.height) return false;

    if (r.x0 < clip.x0) {
        p.x = saturate(static_cast<std::int64_t>(p.x) + clip.x0 - r.x0);
        r.x0 = clip.x0;
    }
    if (r.y0 < clip.y0) {
        p.y = saturate(static_cast<std::int64_t>(p.y) + clip.y0 - r.y0);
        r.y0 = clip.y0;
    }
    r.x1 = std::min(r.x1, clip.x1);
    r.y1 = std::min(r.y1, clip.y1);

    if (p.x < 0) {
        r.x0 = saturate(static_cast<std::int64_t>(r.x0) - p.x);
        p.x = 0;
    }
    if (p.y < 0) {
        r.y0 = saturate(static_cast<std::int64_t>(r.y0) - p.y);
        p.y = 0;
    }

    if (limitToSource) {
        const std::int64_t x1 = static_cast<std::int64_t>(r.x0) + s.width - p.x;
        const std::int64_t y1 = static_cast<std::int64_t>(r.y0) + s.height - p.y;
        r.x1 = saturate(std::min<std::int64_t>(r.x1, x1));
        r.y1 = saturate(std::min<std::int64_t>(r.y1, y1));
    }
    return r.x1 > r.x0 && r.y1 > r.y0;
}

bool Painter::orderBox(std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1,
                       std::int32_t& widthLess1, std::int32_t& heightLess1) const {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (!overlapsStrictly(Rect(x0, y0, x1, y1), clip)) return false;
    widthLess1 = saturate(static_cast<std::int64_t>(x1) - x0 - 1);
    heightLess1 = saturate(static_cast<std::int64_t>(y1) - y0 - 1);
    return true;
}

bool Painter::clipSpan(std::int32_t& a, std::int32_t& b, std::int32_t lo, std::int32_t hi) {
    if (a > b) std::swap(a, b);
    if (a < lo) a = lo;
    const std::int64_t last = static_cast<std::int64_t>(hi) - 1;
    if (b > last) b = saturate(last);
    return a <= b;
}

std::int32_t Painter::outcode(const Point& p, const Rect& r) {
    std::int32_t code = 0;
    if (p.x < r.x0)
        code = 1;
    else if (p.x > static_cast<std::int64_t>(r.x1) - 256)
        code = 2;
    if (p.y < r.y0)
        code += 4;
    else if (p.y > static_cast<std::int64_t>(r.y1) - 256)
        code += 8;
    return code;
}

bool Painter::segmentVisible(const Rect& r, const Point& a, const Point& b) {
    // The box starts as the origin, so it always holds (0, 0) too.
    Rect box(0, 0, 0, 0);
    for (const Point& q : {a, b}) {
        box.x0 = std::min(box.x0, q.x);
        box.y0 = std::min(box.y0, q.y);
        box.x1 = std::max(box.x1, q.x);
        box.y1 = std::max(box.y1, q.y);
    }
    return overlapsStrictly(r, box);
}

}  // namespace graphics
