// The colour-keyed copy of an Argb32 image and the grey mask turned into the
// alpha channel of an Argb32 image.
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The palette test is needed beside the format test, because a palette surface carries one of the
// same three codes while holding one byte a pixel.
bool drawable(const Surface& s) {
    return s.pixels != nullptr && s.palette == nullptr &&
           (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

// After clipBlit: held inside both blocks as well, should a shared surface
// have been made smaller under the clip.
bool insideBoth(const Surface& src, const Surface& dst, Rect& r, Point& p) {
    // What is cut from the left or top moves the source point equally, so the pixels keep their
    // places: r.x0 = -3 with p.x = 2 becomes 0 and 5.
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
    if (p.x < 0 || p.y < 0 || r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    // Ends the rectangle where the source runs out: r.x0 = 2, width 5 and p.x = 3 leave columns 2
    // and 3, so r.x1 is at most 4. The sum is taken in 64 bits, as two int32 values can exceed the
    // range. A point at or past the source's edge makes the rectangle empty, which the last line
    // reports.
    r.x1 = static_cast<std::int32_t>(
        std::min<std::int64_t>(r.x1, static_cast<std::int64_t>(r.x0) + src.width - p.x));
    r.y1 = static_cast<std::int32_t>(
        std::min<std::int64_t>(r.y1, static_cast<std::int64_t>(r.y0) + src.height - p.y));
    return r.x1 > r.x0 && r.y1 > r.y0;
}

// The plain mean, rounded down: (248 + 252 + 248) / 3 = 249. It never exceeds 255, so it fits the
// alpha byte.
std::uint32_t greyLevel(Color c) { return (color::red(c) + color::green(c) + color::blue(c)) / 3; }

}  // namespace

void Painter::blitKeyed(const Painter& source, Painter& dest, const Rect& r, const Point& sourcePoint,
                        Color key, bool ignoreAlpha) {
    // Validity comes first because the surfaces are dereferenced right after.
    if (!source.isValid() || !dest.isValid()) return;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    if (src.format != Argb32 || !drawable(src) || !drawable(dst)) return;
    Rect area = r;
    Point p = sourcePoint;
    if (!clipBlit(source, dest, area, p, true) || !insideBoth(src, dst, area, p)) return;
    // Masking both the key and the pixel drops alpha from the comparison alone; the pixel is
    // stored with its alpha intact.
    const std::uint32_t mask = ignoreAlpha ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const std::uint32_t keyed = key & mask;
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(src.row(p.y + y - area.y0)) + p.x;
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            const std::uint32_t s = in[x - area.x0];
            if ((s & mask) == keyed) continue;
            switch (dst.format) {
            case Argb32:
                *dst.pixel32(x, y) = s;
                break;
            case Rgb565:
                *dst.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb565(s));
                break;
            // Stands for Rgb555, the one format drawable lets through besides the two above. A
            // format added there needs its own case here.
            default:
                *dst.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb555(s));
                break;
            }
        }
    }
}

bool Painter::applyMaskRect(Painter& target, const Painter& mask, const Rect& r, const Point& maskPoint,
                            std::uint8_t /*reserved*/) {
    if (!target.isValid() || !mask.isValid()) return false;
    Surface& dst = *target.target;
    const Surface& src = *mask.target;
    if (dst.format != Argb32 || !drawable(dst) || !drawable(src)) return false;
    Rect area = r;
    Point p = maskPoint;
    // The mask takes the source's role, so maskPoint is in mask coordinates and r in target
    // coordinates.
    if (!clipBlit(mask, target, area, p, true) || !insideBoth(src, dst, area, p)) return false;
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        // Stays a byte pointer to the row's start, since the pixel size depends on the format;
        // column mx is applied after the cast.
        const std::uint8_t* in = src.row(p.y + y - area.y0);
        std::uint32_t* out = dst.pixel32(area.x0, y);
        for (std::int32_t i = 0; i < area.x1 - area.x0; ++i) {
            const std::int32_t mx = p.x + i;
            Color m;
            switch (src.format) {
            case Argb32:
                m = reinterpret_cast<const std::uint32_t*>(in)[mx];
                break;
            case Rgb565:
                m = color::fromRgb565(reinterpret_cast<const std::uint16_t*>(in)[mx]);
                break;
            default:
                m = color::fromRgb555(reinterpret_cast<const std::uint16_t*>(in)[mx]);
                break;
            }
            const std::uint32_t g = greyLevel(m);
            // Colour is scaled by the same grey that becomes alpha, which leaves the pixel
            // premultiplied. The target's former alpha is replaced, so scale must return nothing
            // in the top byte for the OR to give exactly g.
            out[i] = pixel::lanes::scale(out[i], g) | (g << 24);
        }
    }
    return true;
}

// Mask and target meet at their top left corners; target pixels beyond a smaller mask keep their
// values.
bool Painter::applyMask(Painter& target, const Painter& mask) {
    return applyMaskRect(target, mask, Rect{0, 0, target.width(), target.height()}, Point{0, 0}, 0);
}

}  // namespace graphics
