// The producers of skin files and of the plain generated shapes: named
// images, rounded boxes, gradient boxes and fades.
#include <algorithm>
#include <cstdint>
#include <new>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"

namespace graphics {

os::RefPtr<Bitmap> newClearedBitmap(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) return nullptr;
    os::RefPtr<Bitmap> bitmap = os::RefPtr<Bitmap>::adopt(new Bitmap(0, 0));
    // The pixels come from the allocation that asks the memory holders and then gives up,
    // so that a size no memory serves means no image rather than the end of the process.
    Surface& surface = *bitmap->target;
    surface.freeBuffers();
    surface.allocate(width, height, -1, true);
    if (surface.pixels == nullptr) return nullptr;
    bitmap->resetClip();
    bitmap->fillRect(Rect{0, 0, width, height}, 0);
    return bitmap;
}

VectorImageChoice VectorImageChoice::of(const ImageSpec& descriptor) {
    const ImageSpec::Vector& v = descriptor.vector;
    return VectorImageChoice{v.frameId >= 0 ? v.frameId : v.contentId,
                             v.frameId > 0 ? v.fitWithFrame : v.fitWithoutFrame};
}

// --- Kind 1 -------------------------------------------------------------------

os::RefPtr<Bitmap> NamedImageProducer::make(const ImageSpec& descriptor, SkinProvider* skin) {
    os::InputStream* stream = skin != nullptr ? skin->openFile(descriptor.named.id) : nullptr;
    if (stream != nullptr) {
        os::RefPtr<Bitmap> decoded;
        try {
            // The bitmap owns the stream from here on, and deletes it whatever happens.
            decoded = os::RefPtr<Bitmap>::adopt(new Bitmap(stream));
        } catch (const os::Exception&) {
            // A damaged file shows nothing, as a missing one does: whichever reader gave up.
        }
        if (decoded && decoded->isValid()) return decoded;
    }
    return newClearedBitmap(1, 1);
}

// --- Kind 2 -------------------------------------------------------------------

namespace {

// One corner of the outline: the pixel at distance (i, n) from its centre is
// (cx + sx i, cy + sy n).
struct Corner {
    std::int32_t cx, cy, sx, sy;
    std::uint8_t maskBit;
    std::uint8_t edgePair;  // the two edge flags that meet here
};

// Inclusive run of row y between columns a and b in either order.
void paintRun(Painter& p, std::int32_t a, std::int32_t b, std::int32_t y, std::uint32_t native) {
    p.drawHRun(std::min(a, b), std::max(a, b), y, native);
}

}  // namespace

std::int32_t RoundedBoxProducer::automaticRadius(std::int32_t width, std::int32_t height) {
    return std::min(18, static_cast<std::int32_t>(0.33 * std::min(width, height)));
}

os::RefPtr<Bitmap> RoundedBoxProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::RoundedBox& d = descriptor.roundedBoxFields;
    os::RefPtr<Bitmap> bitmap = newClearedBitmap(d.width, d.height);
    if (!bitmap || !bitmap->isValid()) return bitmap;
    Painter& p = *bitmap;

    std::int32_t x0 = 0, y0 = 0, x1 = d.width, y1 = d.height;
    if (d.edgeFlags & 1) ++y0;
    if (d.edgeFlags & 2) --y1;
    if (d.edgeFlags & 4) ++x0;
    if (d.edgeFlags & 8) --x1;
    p.fillRect(Rect{x0, y0, x1, y1}, d.fill);

    // A radius past any bitmap would only walk columns that are all clipped; holding it
    // keeps the squares of the inside test within 64 bits.
    const std::int32_t r = std::min(d.radius < 0 ? automaticRadius(d.width, d.height) : d.radius, 32767);
    const std::int32_t R = std::max(0, std::min(r + 3, y1 - y0));
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    const std::int32_t s = skin ? skin->scaleValue() : 1;

    const std::uint32_t outside = p.nativeColor(d.outside);
    const std::uint32_t border = p.nativeColor(d.border);
    const std::uint32_t edge = p.nativeColor(d.edgeColour);
    const std::uint8_t flags = d.edgeFlags;

    // Straight sides, their lower ends exclusive: the bottom corners' centre row is
    // y1 - 1 - R, so the sides meet both corners alike and the box stays symmetric.
    if (y0 + R <= y1 - R) {
        if (d.hasBorder) {
            p.drawVRun(y0 + R, y1 - R - 1, x0, border);
            p.drawVRun(y0 + R, y1 - R - 1, x1 - 1, border);
        }
        if (flags & 4) p.drawVRun(y0 + R - 2 * s, y1 - R + 2 * s - 1, x0 - 1, edge);
        if (flags & 8) p.drawVRun(y0 + R - 2 * s, y1 - R + 2 * s - 1, x1, edge);
    }

    // Corners: for each row n (from the top of the curve down to its middle) the
    // curve's column e(n) is the farthest column still inside the ellipse
    // i² R² + n² r² <= r² R².  Rows are found walking the columns outward.
    const Corner corners[4] = {
        {x0 + r, y0 + R, -1, -1, 1, 1 | 4},
        {x1 - 1 - r, y0 + R, 1, -1, 2, 1 | 8},
        {x1 - 1 - r, y1 - 1 - R, 1, 1, 4, 2 | 8},
        {x0 + r, y1 - 1 - R, -1, 1, 8, 2 | 4},
    };
    const std::int64_t rr = static_cast<std::int64_t>(r) * r;
    const std::int64_t RR = static_cast<std::int64_t>(R) * R;
    const auto outsideAt = [&](std::int64_t i, std::int64_t n) { return i * i * RR + n * n * rr > rr * RR; };
    std::int32_t previous = 0;  // the curve's column in the row above
    std::int32_t n = R;
    for (std::int32_t i = 0; i <= r && n >= 0; ++i) {
        while (n >= 0 && (i == r || outsideAt(i + 1, n))) {
            // The curve from this row's column back to the one after the row above's.
            const std::int32_t runFrom = n == R ? i : std::min(i, previous + 1);
            for (const Corner& c : corners) {
                const std::int32_t y = c.cy + c.sy * n;
                if ((d.cornerMask & c.maskBit) && i < r)
                    paintRun(p, c.cx + c.sx * (i + 1), c.cx + c.sx * r, y, outside);
                if (d.hasBorder) paintRun(p, c.cx + c.sx * runFrom, c.cx + c.sx * i, y, border);
                if ((flags & c.edgePair) == c.edgePair)
                    paintRun(p, c.cx + c.sx * (runFrom + 1), c.cx + c.sx * (i + 1), y + c.sy, edge);
            }
            previous = i;
            --n;
        }
    }

    // Straight top and bottom.
    if (x1 - r - 1 >= x0 + r) {
        if (d.hasBorder) {
            p.drawHRun(x0 + r, x1 - r - 1, y0, border);
            p.drawHRun(x0 + r, x1 - r - 1, y1 - 1, border);
        }
        if (flags & 1) p.drawHRun(x0 + r, x1 - r - 1, y0 - 1, edge);
        if (flags & 2) p.drawHRun(x0 + r, x1 - r - 1, y1, edge);
    }
    return bitmap;
}

// --- Kind 3 -------------------------------------------------------------------

os::RefPtr<Bitmap> GradientBoxProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::GradientBox& d = descriptor.gradientBoxFields;
    os::RefPtr<Bitmap> bitmap = newClearedBitmap(d.width, d.height);
    if (!bitmap || !bitmap->isValid()) return bitmap;
    Painter& p = *bitmap;
    const std::uint32_t noise = d.dithered ? kDitherNoise : 0;
    const std::int32_t w = d.width, h = d.height;
    if (d.vertical) {
        p.fillRect(Rect{0, 0, w, h / 3}, d.colourA);
        p.fillGradientVertical(Rect{0, h / 3, w, h}, d.colourA, d.colourB, noise, 0, -1);
    } else {
        p.fillRect(Rect{0, 0, w / 3, h}, d.colourA);
        p.fillGradientHorizontal(Rect{w / 3, 0, w, h}, d.colourA, d.colourB, noise, 0, -1);
    }
    if (d.hasBorder) p.drawFrame(Rect{0, 0, w, h}, d.border, 1);
    return bitmap;
}

// --- Kind 7 -------------------------------------------------------------------

os::RefPtr<Bitmap> FadeGradientProducer::make(const ImageSpec& descriptor) {
    const ImageSpec::FadeGradient& d = descriptor.fade;
    os::RefPtr<Bitmap> bitmap = newClearedBitmap(d.width, d.height);
    if (!bitmap || !bitmap->isValid()) return bitmap;
    const std::int32_t w = d.width, h = d.height;
    const Point start{3 * w / 5, h / 2};
    const Point end = w >= h ? Point{w, h / 2} : Point{3 * w / 5, 0};
    // Equal colours come out as a plain fill: the gradient fill makes no ramp for them.
    bitmap->fillLinearGradient(Rect{0, 0, w, h}, start, end, d.colourA, d.colourB, kDitherNoise);
    return bitmap;
}

}  // namespace graphics
