// One colour painted through a mask over a rectangle of whole pixels: glyph
// bitmaps (8-bit coverage or 1-bit monochrome, possibly turned for upside-down
// labels) and precomputed alpha shapes of the map objects.
//
// The mask always describes the whole unclipped rectangle, so the clipped
// part starts reading at the matching offset of each row.
#include <cstddef>
#include <cstdint>

#include "graphics/raster/Surface.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"

namespace {

// The 16-bit blends of the mask drawing work on the colour cut to the
// format's fields and blend each field in place; a pixel that already holds
// the cut colour is left alone whatever the alpha.
void blendColor565(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t r = (c & 0xF8) << 8;
    const std::uint32_t g = ((c >> 8 & 0xFF) >> 2) << 5;
    const std::uint32_t b = (c >> 16 & 0xFF) >> 3;
    const std::uint32_t p = *d;
    if (p == (r | g | b)) return;
    const std::uint32_t na = 256 - a;
    const std::uint32_t red = (r * a + (p & 0xF800) * na) & 0xF80000;
    const std::uint32_t green = (g * a + (p & 0x7E0) * na) & 0x7E000;
    const std::uint32_t blue = b * a + (p & 0x1F) * na;
    *d = static_cast<std::uint16_t>((red | green | blue) >> 8);
}

void blendColor555(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t r = (c & 0xF8) << 7;
    const std::uint32_t g = ((c >> 8 & 0xFF) >> 3) << 5;
    const std::uint32_t b = (c >> 16 & 0xFF) >> 3;
    const std::uint32_t p = *d;
    if (p == (r | g | b)) return;
    const std::uint32_t na = 256 - a;
    const std::uint32_t red = (r * a + (p & 0x7C00) * na) & 0x7C0000;
    const std::uint32_t green = (g * a + (p & 0x3E0) * na) & 0x3E000;
    const std::uint32_t blue = b * a + (p & 0x1F) * na;
    *d = static_cast<std::uint16_t>((red | green | blue) >> 8);
}

struct Format32 {
    using Pixel = std::uint32_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel32(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = native; }
    static void blend(Pixel* d, Color c, std::uint32_t a) {
        pixel::blendSourceAlpha32(d, (c & 0x00FFFFFFu) | (a << 24));
    }
};

struct Format565 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = static_cast<Pixel>(native); }
    static void blend(Pixel* d, Color c, std::uint32_t a) { blendColor565(d, c, a); }
};

struct Format555 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void store(Pixel* d, std::uint32_t native) { *d = static_cast<Pixel>(native); }
    static void blend(Pixel* d, Color c, std::uint32_t a) { blendColor555(d, c, a); }
};

// The visible part of a destination rectangle and where its first pixel
// lies in the unclipped mask.  Mask coordinates are 64-bit: the rectangle's
// own extent may not fit in 32 bits even when the visible part is small.
struct MaskWalk {
    Rect visible;
    std::int64_t width;   // of the unclipped rectangle
    std::int64_t height;
    std::int64_t firstColumn;  // mask column of visible.x0 before turning
    std::int64_t firstRow;     // mask row of visible.y0 before turning
};

template <class F>
void drawMaskIn(Painter& painter, const MaskWalk& walk, const std::uint8_t* mask,
                std::uint32_t flags, Color c) {
    Surface& s = *painter.target;
    const std::uint32_t alpha = color::alpha(c);
    const std::uint32_t native = painter.nativeColor(c);
    const bool oneBit = (flags & 1) != 0;
    const bool turned = (flags & 2) != 0;
    // Exactly one of turned and mirrored reads a row from its end.
    const bool reversed = turned != ((flags & 4) != 0);
    const std::int64_t rowBytes = oneBit ? (walk.width + 7) >> 3 : walk.width;

    for (std::int32_t y = walk.visible.y0; y < walk.visible.y1; ++y) {
        const std::int64_t j = walk.firstRow + (y - walk.visible.y0);
        const std::int64_t maskRow = turned ? walk.height - 1 - j : j;
        const std::uint8_t* row = mask + static_cast<std::ptrdiff_t>(maskRow * rowBytes);
        typename F::Pixel* d = F::at(s, walk.visible.x0, y);
        for (std::int32_t x = walk.visible.x0; x < walk.visible.x1; ++x, ++d) {
            const std::int64_t i = walk.firstColumn + (x - walk.visible.x0);
            const std::int64_t column = reversed ? walk.width - 1 - i : i;
            if (oneBit) {
                const std::uint32_t bits = row[static_cast<std::ptrdiff_t>(column >> 3)];
                if (((bits >> (7 - (column & 7))) & 1) == 0) continue;
                if (alpha == 255)
                    F::store(d, native);
                else
                    F::blend(d, c, alpha);
                continue;
            }
            const std::uint32_t m = row[static_cast<std::ptrdiff_t>(column)];
            if (m == 0) continue;
            if (alpha == 255) {
                if (m == 255)
                    F::store(d, native);
                else
                    F::blend(d, c, m);
            } else {
                F::blend(d, c, m == 255 ? alpha : (m * alpha) >> 8);
            }
        }
    }
}

void drawMask32(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format32>(p, w, m, f, c);
}
void drawMask565(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format565>(p, w, m, f, c);
}
void drawMask555(Painter& p, const MaskWalk& w, const std::uint8_t* m, std::uint32_t f, Color c) {
    drawMaskIn<Format555>(p, w, m, f, c);
}

}  // namespace

void Painter::drawMask(const Rect& dest, const std::uint8_t* mask, std::uint32_t flags, Color c) {
    if (!isValid() || mask == nullptr || color::alpha(c) == 0) return;
    MaskWalk walk;
    walk.visible = dest;
    clipRect(walk.visible);
    if (walk.visible.isEmpty() || walk.visible.x0 >= target->width ||
        walk.visible.y0 >= target->height)
        return;
    walk.width = static_cast<std::int64_t>(dest.x1) - dest.x0;
    walk.height = static_cast<std::int64_t>(dest.y1) - dest.y0;
    walk.firstColumn = static_cast<std::int64_t>(walk.visible.x0) - dest.x0;
    walk.firstRow = static_cast<std::int64_t>(walk.visible.y0) - dest.y0;
    switch (target->format) {
    case Argb32:
        drawMask32(*this, walk, mask, flags, c);
        break;
    case Rgb565:
        drawMask565(*this, walk, mask, flags, c);
        break;
    case Rgb555:
        drawMask555(*this, walk, mask, flags, c);
        break;
    default:
        break;
    }
}
