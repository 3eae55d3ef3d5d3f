// The shadow polyline: a one-pixel antialiased 24.8 polyline that paints no
// colour but darkens what lies under it.  A fully covered pixel is halved, a
// partly covered one scaled by (255 - w / 2) / 256 for its weight w.  The map
// drawing passes lay these under roads and outlines.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/raster/blits/FixedLineWalk.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace fixedline {

bool makeWalkClip(const Rect& clipFixed, std::int32_t surfaceWidth, std::int32_t surfaceHeight,
                  WalkClip& out) {
    // The surface in 24.8; a side beyond what int32 holds in 24.8 is held
    // at INT32_MAX, where no 24.8 point can pass it anyway.
    const auto fixedSide = [](std::int32_t pixels) {
        const std::int64_t v = static_cast<std::int64_t>(std::max(pixels, 0)) * 256;
        return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX));
    };
    out.fixed.x0 = std::max(clipFixed.x0, 0);
    out.fixed.y0 = std::max(clipFixed.y0, 0);
    out.fixed.x1 = std::min(clipFixed.x1, fixedSide(surfaceWidth));
    out.fixed.y1 = std::min(clipFixed.y1, fixedSide(surfaceHeight));
    // Inside means x0 <= x <= x1 - 256: a box narrower than a pixel holds no
    // point, and every segment would be clipped away.
    if (static_cast<std::int64_t>(out.fixed.x1) - out.fixed.x0 < 256 ||
        static_cast<std::int64_t>(out.fixed.y1) - out.fixed.y0 < 256)
        return false;
    Rect::fromFixed8(out.fixed, out.pixels);
    return true;
}

namespace {

// a + (edge - a.u) (b.v - a.v) / (b.u - a.u), truncated toward zero.  The
// crossing lies between a.v and b.v, so it fits in 32 bits; the product may
// need 64 bits and a little more for points at the far ends of the range.
std::int32_t crossing(std::int64_t edge, std::int32_t au, std::int32_t av, std::int32_t bu, std::int32_t bv) {
    const __int128 num = static_cast<__int128>(edge - au) * (static_cast<std::int64_t>(bv) - av);
    const __int128 den = static_cast<std::int64_t>(bu) - au;
    return static_cast<std::int32_t>(av + num / den);
}

}  // namespace

bool clipSegment(Point& a, Point& b, const Rect& r) {
    std::int32_t ca = Painter::outcode(a, r);
    std::int32_t cb = Painter::outcode(b, r);
    const std::int64_t left = r.x0;
    const std::int64_t top = r.y0;
    const std::int64_t right = static_cast<std::int64_t>(r.x1) - 256;
    const std::int64_t bottom = static_cast<std::int64_t>(r.y1) - 256;
    // Each end is moved at most twice (once per axis) before both codes are
    // clear or share a bit; the bound only guards against a mistake.
    for (std::int32_t pass = 0; pass < 8; ++pass) {
        if ((ca | cb) == 0) return true;
        if (ca & cb) return false;
        const bool moveA = ca != 0;
        const std::int32_t code = moveA ? ca : cb;
        // The crossing is always measured from the first end, as it stands.
        Point c;
        if (code & 4) {
            c = Point{crossing(top, a.y, a.x, b.y, b.x), static_cast<std::int32_t>(top)};
        } else if (code & 8) {
            c = Point{crossing(bottom, a.y, a.x, b.y, b.x), static_cast<std::int32_t>(bottom)};
        } else if (code & 2) {
            c = Point{static_cast<std::int32_t>(right), crossing(right, a.x, a.y, b.x, b.y)};
        } else {
            c = Point{static_cast<std::int32_t>(left), crossing(left, a.x, a.y, b.x, b.y)};
        }
        if (moveA) {
            a = c;
            ca = Painter::outcode(a, r);
        } else {
            b = c;
            cb = Painter::outcode(b, r);
        }
    }
    return false;
}

}  // namespace fixedline

namespace {

// Darkens one pixel by weight w (1..255) through the format's darkenPixel.
template <class Px>
struct DarkenPlot {
    Surface& surface;
    void operator()(std::int32_t x, std::int32_t y, std::uint32_t w) {
        typename Px::Type* d = Px::at(surface, x, y);
        if constexpr (Px::format == Argb32)
            pixel::darkenPixel32(d, w);
        else if constexpr (Px::format == Rgb565)
            pixel::darkenPixel565(d, w);
        else
            pixel::darkenPixel555(d, w);
    }
};

}  // namespace

void Painter::drawShadowPolyline(const Point* points, std::uint32_t count) {
    shadowPolylineFixed(points, static_cast<std::uint16_t>(count & 0xFFFF), clipFixed, false);
}

void Painter::shadowPolylineFixed(const Point* points, std::uint16_t count, const Rect& fixedClip,
                                  bool closed) {
    // The segment count wraps in 16 bits: 65535 points closed draw nothing.
    const std::uint16_t n = static_cast<std::uint16_t>(count + (closed ? 1 : 0));
    if (n <= 1 || !points || !isValid() || target->palette) return;
    fixedline::WalkClip walkClip;
    if (!fixedline::makeWalkClip(fixedClip, target->width, target->height, walkClip)) return;
    withPixelType(target->format, [&](auto px) {
        DarkenPlot<decltype(px)> plot{*target};
        fixedline::walkPolyline(plot, walkClip, points, count, closed);
    });
}

}  // namespace graphics
