// Map labels turn their glyphs in 8-degree steps.  The mask is turned about
// the pen position, so a turned glyph still hangs from the same baseline
// point, and each output pixel samples the source bilinearly so that the
// edges stay smooth at any angle.
#include "graphics/text/GlyphRotation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/system/IntMath.h"
#include "graphics/text/Font.h"

namespace graphics {

namespace {

// Outside the mask there is no ink.
constexpr std::uint8_t kBorder = 0;

struct Mask {
    const std::uint8_t* bytes;
    std::int32_t width;
    std::int32_t rows;

    std::int32_t at(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= rows) return kBorder;
        return bytes[static_cast<std::ptrdiff_t>(y) * width + x];
    }
};

// Cells just outside the mask still blend with its edge; anything further
// out is border.
std::uint8_t sampleBilinear(const Mask& mask, float fx, float fy) {
    std::int32_t ix = static_cast<std::int32_t>(fx);
    if (fx < 0) --ix;
    std::int32_t iy = static_cast<std::int32_t>(fy);
    if (fy < 0) --iy;
    if (ix < -1 || ix >= mask.width || iy < -1 || iy >= mask.rows) return kBorder;
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const float d = static_cast<float>(mask.at(ix, iy));
    const float e = static_cast<float>(mask.at(ix + 1, iy));
    const float f = static_cast<float>(mask.at(ix, iy + 1));
    const float g = static_cast<float>(mask.at(ix + 1, iy + 1));
    const float value = ((g + d - f - e) * tx + (f - d)) * ty + (e - d) * tx + d;
    // Rounding can leave a hair below zero where every cell is empty.
    if (!(value > 0.0f)) return 0;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(value) & 0xFF);
}

// The forward turn of a corner about the pivot, to whole pixels.
Point turnAbout(const Point& corner, const Point& pivot, float sine, float cosine) {
    if (corner == pivot) return corner;
    const float dx = static_cast<float>(corner.x - pivot.x);
    const float dy = static_cast<float>(corner.y - pivot.y);
    const float rx = dx * cosine + dy * sine;
    const float ry = dy * cosine - dx * sine;
    return {pivot.x + os::floatToInt(rx + 0.5f), pivot.y + os::floatToInt(ry + 0.5f)};
}

// The box that holds the turned rectangle, with room for the blur of the
// bilinear sampling on every side.
Rect rotatedBounds(float sine, float cosine, const Rect& r, const Point& pivot) {
    const Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
    Rect bounds;
    for (const Point& corner : corners) bounds.extendByPoint(turnAbout(corner, pivot, sine, cosine));
    return {bounds.x0 - 2, bounds.y0 - 2, bounds.x1 + 2, bounds.y1 + 2};
}

// Rotating is done on the application thread only, so one buffer serves
// every glyph and grows to the largest seen.
std::vector<std::uint8_t>& scratch() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

}  // namespace

std::uint8_t sampleGlyphMask(const std::uint8_t* mask, std::int32_t width, std::int32_t rows, float x,
                             float y) {
    if (mask == nullptr || width <= 0 || rows <= 0) return kBorder;
    return sampleBilinear(Mask{mask, width, rows}, x, y);
}

std::uint8_t* rotateGlyphMask(const std::uint8_t* source, std::int32_t width, std::int32_t rows,
                              std::int32_t left, std::int32_t top, float sine, float cosine,
                              std::int32_t& outWidth, std::int32_t& outRows, std::int32_t& outLeft,
                              std::int32_t& outTop) {
    outWidth = 0;
    outRows = 0;
    outLeft = 0;
    outTop = 0;
    if (source == nullptr || width <= 0 || rows <= 0) return nullptr;

    const Mask mask{source, width, rows};
    const Rect box = rotatedBounds(sine, cosine, Rect(0, 0, width, rows), Point{-left, -top});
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
            row[x - box.x0] = sampleBilinear(mask, sx, sy);
        }
    }

    // Keep only the rows and columns that carry ink.
    std::int32_t inkLeft = boxWidth, inkRight = -1, inkTop = boxRows, inkBottom = -1;
    for (std::int32_t y = 0; y < boxRows; ++y) {
        const std::uint8_t* row = turned.data() + static_cast<std::size_t>(y) * boxWidth;
        for (std::int32_t x = 0; x < boxWidth; ++x) {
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
    for (std::int32_t y = 0; y < keptRows; ++y) {
        std::memcpy(kept + static_cast<std::size_t>(y) * keptWidth,
                    turned.data() + static_cast<std::size_t>(y + inkTop) * boxWidth + inkLeft,
                    static_cast<std::size_t>(keptWidth));
    }
    outWidth = keptWidth;
    outRows = keptRows;
    outLeft = box.x0 + left + inkLeft;
    outTop = box.y0 + top + inkTop;
    return kept;
}

}  // namespace graphics
