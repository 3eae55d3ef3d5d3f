// Map labels turn their glyphs in 8-degree steps.  The mask is turned about
// the pen position, so a turned glyph still hangs from the same baseline
// point, and each output pixel samples the source bilinearly so that the
// edges stay smooth at any angle.
#include "graphics/text/GlyphRotation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/system/IntMath.h"
#include "graphics/text/Font.h"

namespace graphics {

namespace {

// The forward turn of a corner about the pivot, to whole pixels.
Point turnAbout(const Point& corner, const Point& pivot, float sine, float cosine) {
    if (corner == pivot) return corner;
    const float dx = static_cast<float>(corner.x - pivot.x);
    const float dy = static_cast<float>(corner.y - pivot.y);
    const float rx = dx * cosine + dy * sine;
    const float ry = dy * cosine - dx * sine;
    return {pivot.x + os::floatToInt(rx + 0.5f), pivot.y + os::floatToInt(ry + 0.5f)};
}

// Rotating is done on the application thread only, so one buffer serves
// every glyph and grows to the largest seen.
std::vector<std::uint8_t>& scratch() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

}  // namespace

std::uint8_t GlyphMask::pixelAt(std::int32_t x, std::int32_t y) const {
    if (bytes == nullptr || x < 0 || y < 0 || x >= size.x || y >= size.y) return kBorder;
    return bytes[static_cast<std::ptrdiff_t>(y) * size.x + x];
}

// Cells just outside the mask still blend with its edge; anything further
// out is border.
std::uint8_t GlyphMask::sampleBilinear(float fx, float fy) const {
    // The cell left of or above the sample is one less than the truncation
    // for negative positions, so -1.0 starts at -2, which is border: the
    // cells from -1 to the last one are what this test lets through.  Testing
    // the float first keeps NaN and far positions out of the conversion.
    if (!(fx > -1.0f && fx < static_cast<float>(size.x) && fy > -1.0f && fy < static_cast<float>(size.y)))
        return kBorder;
    std::int32_t ix = static_cast<std::int32_t>(fx);
    if (fx < 0) --ix;
    std::int32_t iy = static_cast<std::int32_t>(fy);
    if (fy < 0) --iy;
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const float d = static_cast<float>(pixelAt(ix, iy));
    const float e = static_cast<float>(pixelAt(ix + 1, iy));
    const float f = static_cast<float>(pixelAt(ix, iy + 1));
    const float g = static_cast<float>(pixelAt(ix + 1, iy + 1));
    const float value = ((g + d - f - e) * tx + (f - d)) * ty + (e - d) * tx + d;
    // Rounding can leave a hair below zero where every cell is empty.
    if (!(value > 0.0f)) return 0;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(value) & 0xFF);
}

Rect GlyphMask::rotatedBounds(float sine, float cosine, const Rect& r, const Point& pivot) {
    const Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
    Rect bounds;
    for (const Point& corner : corners) bounds.extendByPoint(turnAbout(corner, pivot, sine, cosine));
    return {bounds.x0 - 2, bounds.y0 - 2, bounds.x1 + 2, bounds.y1 + 2};
}

std::uint8_t* GlyphMask::crop(const std::uint8_t* bytes, Point& size, Point& origin) {
    if (bytes == nullptr || size.x <= 0 || size.y <= 0) return nullptr;
    const std::int32_t width = size.x;
    std::int32_t inkLeft = width, inkRight = -1, inkTop = size.y, inkBottom = -1;
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            if (row[x] == 0) continue;
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    }
    if (inkBottom < 0) return nullptr;

    const std::int32_t keptWidth = inkRight - inkLeft + 1;
    const std::int32_t keptRows = inkBottom - inkTop + 1;
    std::uint8_t* kept =
        GlyphBitmap::allocatePixels(static_cast<std::size_t>(keptWidth) * static_cast<std::size_t>(keptRows));
    if (kept == nullptr) return nullptr;
    for (std::int32_t y = 0; y < keptRows; ++y) {
        std::memcpy(kept + static_cast<std::size_t>(y) * keptWidth,
                    bytes + static_cast<std::size_t>(y + inkTop) * width + inkLeft,
                    static_cast<std::size_t>(keptWidth));
    }
    size = {keptWidth, keptRows};
    origin = {origin.x + inkLeft, origin.y + inkTop};
    return kept;
}

std::uint8_t* GlyphMask::rotate(const GlyphMask& source, float sine, float cosine, Point& outSize,
                                Point& outOrigin) {
    outSize = {0, 0};
    outOrigin = {0, 0};
    if (source.bytes == nullptr || source.size.x <= 0 || source.size.y <= 0) return nullptr;

    const std::int32_t left = source.origin.x;
    const std::int32_t top = source.origin.y;
    const Rect box =
        rotatedBounds(sine, cosine, Rect(0, 0, source.size.x, source.size.y), Point{-left, -top});
    const std::int32_t boxWidth = box.x1 - box.x0;
    const std::int32_t boxRows = box.y1 - box.y0;
    std::vector<std::uint8_t>& turned = scratch();
    turned.assign(static_cast<std::size_t>(boxWidth) * static_cast<std::size_t>(boxRows), 0);

    // Each output pixel looks back through the inverse turn, taken about the
    // pen, to where it came from in the source.
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        const float penY = static_cast<float>(y + top);
        std::uint8_t* row = turned.data() + static_cast<std::size_t>(y - box.y0) * boxWidth;
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const float penX = static_cast<float>(x + left);
            const float sx = penX * cosine - penY * sine - static_cast<float>(left);
            const float sy = penX * sine + penY * cosine - static_cast<float>(top);
            row[x - box.x0] = source.sampleBilinear(sx, sy);
        }
    }

    Point size{boxWidth, boxRows};
    Point origin{box.x0 + left, box.y0 + top};
    std::uint8_t* kept = crop(turned.data(), size, origin);
    if (kept == nullptr) return nullptr;
    outSize = size;
    outOrigin = origin;
    return kept;
}

}  // namespace graphics
