// Pixel reads and the copies between painters.  The painter passed first is
// the source, the second the destination; rectangles are in destination
// coordinates, points in source coordinates.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/raster/blits/AlphaBlit.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The pixel lies in a surface with a block.  Reads outside give 0 rather
// than whatever memory lies there.
bool readable(const Surface& s, std::int32_t x, std::int32_t y) {
    return s.pixels != nullptr && s.palette == nullptr && x >= 0 && y >= 0 && x < s.width && y < s.height;
}

bool copyable(const Surface& s) {
    return s.palette == nullptr && (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

}  // namespace

void Painter::getPixel(Color& out, std::int32_t x, std::int32_t y) const {
    const Surface& s = *target;
    if (!readable(s, x, y)) {
        out = 0;
        return;
    }
    switch (s.format) {
    case Argb32:
        out = reinterpret_cast<const std::uint32_t*>(s.row(y))[x];
        break;
    case Rgb565:
        out = color::fromRgb565(reinterpret_cast<const std::uint16_t*>(s.row(y))[x]);
        break;
    case Rgb555:
        out = color::fromRgb555(reinterpret_cast<const std::uint16_t*>(s.row(y))[x]);
        break;
    default:
        out = 0;
        break;
    }
}

std::uint8_t Painter::alphaAt(std::int32_t x, std::int32_t y) const {
    const Surface& s = *target;
    if (s.format != Argb32 || !readable(s, x, y)) return 0;
    return static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(s.row(y))[x] >> 24);
}

std::int32_t Painter::blitAlpha(const Painter& source, Painter& dest, const Rect& destRect,
                                const Point& sourcePoint, std::uint8_t alpha, bool perPixelAlpha) {
    if (!source.isValid()) return 0;
    // A rectangle wider than int32 can say is cut at its right or bottom
    // edge; no surface reaches that far.
    const std::int32_t width = saturate(static_cast<std::int64_t>(destRect.x1) - destRect.x0);
    const std::int32_t height = saturate(static_cast<std::int64_t>(destRect.y1) - destRect.y0);
    return blitAlphaRect(source, dest, destRect.x0, destRect.y0, width, height, sourcePoint.x, sourcePoint.y,
                         blitFlags(alpha, perPixelAlpha))
               ? 1
               : 0;
}

std::int32_t Painter::blit(const Painter& source, Painter& dest, const Point& position, std::uint8_t alpha,
                           bool perPixelAlpha) {
    if (!source.isValid()) return 0;
    const Rect r{position.x, position.y, saturate(static_cast<std::int64_t>(position.x) + source.width()),
                 saturate(static_cast<std::int64_t>(position.y) + source.height())};
    return blitAlpha(source, dest, r, Point{0, 0}, alpha, perPixelAlpha);
}

std::int32_t Painter::blitFrom(const Painter& source, Painter& dest, std::uint8_t alpha, bool perPixelAlpha) {
    if (!source.isValid()) return 0;
    return blitAlpha(source, dest, Rect{0, 0, source.width(), source.height()}, Point{0, 0}, alpha,
                     perPixelAlpha);
}

std::int32_t Painter::blitRectDirect(const Painter& source, Painter& dest, const Rect& destRect,
                                     const Point& sourcePoint) {
    if (!source.isValid() || !dest.isValid()) return 0;
    // The surface copy converts between the three formats only; it copies
    // nothing from or into a palette surface or any other code, and then
    // the result must say so.
    if (!copyable(*source.target) || !copyable(*dest.target)) return 0;
    Rect r = destRect;
    Point p = sourcePoint;
    if (!clipBlit(source, dest, r, p, true)) return 0;
    // The clip lies inside the surface; should a shared surface have been
    // made smaller under it, the copy still stays inside both blocks.
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    if (r.x0 < 0) {
        p.x -= r.x0;
        r.x0 = 0;
    }
    if (r.y0 < 0) {
        p.y -= r.y0;
        r.y0 = 0;
    }
    r.x1 = std::min(r.x1, dst.width);
    r.y1 = std::min(r.y1, dst.height);
    if (p.x < 0 || p.y < 0 || r.x1 <= r.x0 || r.y1 <= r.y0 ||
        static_cast<std::int64_t>(p.x) + (r.x1 - r.x0) > src.width ||
        static_cast<std::int64_t>(p.y) + (r.y1 - r.y0) > src.height)
        return 0;
    Surface::copyRect(src, dst, r, p);
    return 1;
}

std::int32_t Painter::blitRect(const Painter& source, Painter& dest, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height, std::int32_t sourceX,
                               std::int32_t sourceY) {
    const Rect r{x, y, saturate(static_cast<std::int64_t>(x) + width),
                 saturate(static_cast<std::int64_t>(y) + height)};
    return blitRectDirect(source, dest, r, Point{sourceX, sourceY});
}

void Painter::copySameSize(const Painter& source, Painter& dest, std::uint8_t alpha, Color key) {
    if (!source.isValid() || !dest.isValid()) return;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    if (src.width != dst.width || src.height != dst.height) return;
    Surface::blendKeyed(src, dst, key, alpha);
}

}  // namespace graphics
