// A coverage mask placed at a 24.8 rectangle, so that glyphs can start
// between pixels.  Each destination pixel takes the area-weighted sum of the
// up to four mask cells that overlap it (the same 2 x 2 weights as the
// sub-pixel image drawing) as the alpha of the colour.
//
// The mask is W x H cells, W and H the placed size rounded to whole pixels:
// 8-bit rows of W bytes, or with flag 1 monochrome rows of ceil(W / 8) bytes,
// leftmost pixel in the most significant bit, expanded to 0 / 255 as they
// are read.  Flag 2 turns it by 180 degrees.  A placed size that is not a
// whole number of pixels can make the walk cover a column or a row more than
// the mask has: such columns read as 0, and the row cursor stays on the last
// row, so nothing outside the mask is ever read.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// One mask row as the walk sees it: cell k is the k-th cell from the clipped
// left edge in destination order.
template <bool Turned, bool OneBit>
struct MaskRow {
    const std::uint8_t* row;  // start of the mask row in memory
    std::int64_t first;       // mask column of cell 0
    std::int64_t cells;       // cells left in the row from cell 0 on

    std::uint32_t at(std::int64_t k) const {
        if (k >= cells) return 0;
        const std::int64_t column = Turned ? first - k : first + k;
        if constexpr (OneBit) {
            const std::uint32_t bits = row[static_cast<std::ptrdiff_t>(column >> 3)];
            return ((bits >> (7 - (column & 7))) & 1) ? 255 : 0;
        }
        return row[static_cast<std::ptrdiff_t>(column)];
    }
};

struct Placement {
    const std::uint8_t* mask;
    std::int64_t width;        // W
    std::int64_t rowBytes;     // W, or ceil(W / 8) for 1-bit rows
    std::int64_t skipColumns;  // cs
    std::int64_t skipRows;     // rs
    std::int64_t rows;         // H - rs: rows available from the cursor
    std::int64_t height;       // H
    std::uint32_t wA, wB, wC, wD;
    std::int32_t cx0, cx1, lastColumn;  // lastColumn = x1c >> 8
    std::int32_t ry0, ry1, lastRow;     // lastRow = y1c >> 8
};

template <bool Turned, bool OneBit>
MaskRow<Turned, OneBit> rowAt(const Placement& p, std::int64_t j) {
    const std::int64_t maskRow = Turned ? p.height - 1 - p.skipRows - j : p.skipRows + j;
    MaskRow<Turned, OneBit> r;
    r.row = p.mask + static_cast<std::ptrdiff_t>(maskRow * p.rowBytes);
    r.first = Turned ? p.width - 1 - p.skipColumns : p.skipColumns;
    r.cells = p.width - p.skipColumns;
    return r;
}

struct Dest32 {
    using Pixel = std::uint32_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel32(x, y); }
    static void blend(Pixel* d, Color c) { pixel::blendSourceAlpha32(d, c); }
};
struct Dest565 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void blend(Pixel* d, Color c) { pixel::blendSourceAlpha565(d, c); }
};
struct Dest555 {
    using Pixel = std::uint16_t;
    static Pixel* at(Surface& s, std::int32_t x, std::int32_t y) { return s.pixel16(x, y); }
    static void blend(Pixel* d, Color c) { pixel::blendSourceAlpha555(d, c); }
};

// One destination row.  prev or cur is null where that mask row's terms are
// left out (the first and the last partial row).  The previous column's two
// cells are carried along, so each cell is read once per row.
template <class D, bool Turned, bool OneBit>
void drawRow(Surface& s, const Placement& p, std::int32_t y, const MaskRow<Turned, OneBit>* prev,
             const MaskRow<Turned, OneBit>* cur, Color rgb) {
    typename D::Pixel* d = D::at(s, p.cx0, y);
    std::uint32_t curLeft = 0;
    std::uint32_t prevLeft = 0;
    for (std::int32_t x = p.cx0; x <= p.cx1; ++x, ++d) {
        const std::int64_t k = static_cast<std::int64_t>(x) - p.cx0;
        std::uint32_t sum = 0;
        std::uint32_t curHere = 0;
        std::uint32_t prevHere = 0;
        if (x != p.lastColumn) {
            if (cur) curHere = cur->at(k);
            if (prev) prevHere = prev->at(k);
            sum += p.wA * curHere + p.wC * prevHere;
        }
        if (k > 0) sum += p.wB * curLeft + p.wD * prevLeft;
        curLeft = curHere;
        prevLeft = prevHere;
        D::blend(d, rgb | ((sum >> 8) << 24));
    }
}

template <class D, bool Turned, bool OneBit>
void walkMask(Painter& painter, const Placement& p, Color c) {
    using Row = MaskRow<Turned, OneBit>;
    Surface& s = *painter.target;
    const Color rgb = c & 0x00FFFFFFu;
    std::int64_t cursor = 0;
    const Row* none = nullptr;
    Row cur = rowAt<Turned, OneBit>(p, cursor);
    if (p.wA != 0 || p.wB != 0) drawRow<D>(s, p, p.ry0, none, &cur, rgb);
    for (std::int32_t y = p.ry0 + 1; y <= p.ry1; ++y) {
        const Row prev = cur;
        if (y == p.lastRow) {
            if (p.wC != 0 || p.wD != 0) drawRow<D>(s, p, y, &prev, none, rgb);
            break;
        }
        // Past the last available row the cursor stays on it.
        if (cursor + 1 < p.rows) cur = rowAt<Turned, OneBit>(p, ++cursor);
        drawRow<D>(s, p, y, &prev, &cur, rgb);
    }
}

template <class D>
void walkByFlags(Painter& painter, const Placement& p, std::uint32_t flags, Color c) {
    switch (flags & 3) {
    case 0:
        walkMask<D, false, false>(painter, p, c);
        break;
    case 1:
        walkMask<D, false, true>(painter, p, c);
        break;
    case 2:
        walkMask<D, true, false>(painter, p, c);
        break;
    default:
        walkMask<D, true, true>(painter, p, c);
        break;
    }
}

std::uint32_t weight(std::int64_t a, std::int64_t b) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(a * b / 256, 255));
}

}  // namespace

void Painter::drawMaskFixed(const Rect& placed, const std::uint8_t* mask, std::uint32_t flags, Color c) {
    if (!drawableWithFormat(*this) || mask == nullptr) return;

    const Rect clipped{std::max(placed.x0, clipFixed.x0), std::max(placed.y0, clipFixed.y0),
                       std::min(placed.x1, clipFixed.x1), std::min(placed.y1, clipFixed.y1)};
    const std::int64_t spanX = static_cast<std::int64_t>(clipped.x1) - clipped.x0;
    const std::int64_t spanY = static_cast<std::int64_t>(clipped.y1) - clipped.y0;
    if (spanX <= 256 || spanY <= 256) return;

    Placement p;
    p.mask = mask;
    const std::int64_t placedW = std::max<std::int64_t>(0, std::int64_t{placed.x1} - placed.x0);
    const std::int64_t placedH = std::max<std::int64_t>(0, std::int64_t{placed.y1} - placed.y0);
    p.width = (placedW + 128) >> 8;
    p.height = (placedH + 128) >> 8;
    p.rowBytes = (flags & 1) ? (p.width + 7) >> 3 : p.width;
    p.skipColumns = (std::int64_t{clipped.x0} - placed.x0) >> 8;
    p.skipRows = (std::int64_t{clipped.y0} - placed.y0) >> 8;
    p.rows = p.height - p.skipRows;
    // The clipped extent exceeds a pixel, so both of these hold; they are
    // what keeps every read inside the mask.
    if (p.rows <= 0 || p.skipColumns >= p.width) return;

    const std::int64_t fx = clipped.x0 & 255;
    const std::int64_t fy = clipped.y0 & 255;
    p.wA = weight(256 - fx, 256 - fy);
    p.wB = weight(fx, 256 - fy);
    p.wC = weight(256 - fx, fy);
    p.wD = weight(fx, fy);

    p.cx0 = clipped.x0 >> 8;
    p.lastColumn = clipped.x1 >> 8;
    p.cx1 = std::min(rasterClip.x1 - 1, p.lastColumn);
    p.ry0 = clipped.y0 >> 8;
    p.lastRow = clipped.y1 >> 8;
    p.ry1 = std::min(rasterClip.y1 - 1, p.lastRow);

    switch (target->format) {
    case Argb32:
        walkByFlags<Dest32>(*this, p, flags, c);
        break;
    case Rgb565:
        walkByFlags<Dest565>(*this, p, flags, c);
        break;
    default:
        walkByFlags<Dest555>(*this, p, flags, c);
        break;
    }
}

}  // namespace graphics
