// Drawing a premultiplied Argb32 image at a 24.8 position: each destination
// pixel gets the area-weighted sum of the up to four source pixels over it,
// composed onto the destination in its own format.
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The four weights of one call: current column and row (a), previous column
// (b), previous row (c), both previous (d).
struct Weights {
    std::uint32_t a, b, c, d;
};

// Two channels a multiply: red and blue in rb, green and alpha in ag.  The
// weights add up to at most 256, so no lane overflows into the next.
struct Sum {
    std::uint32_t rb = 0;
    std::uint32_t ag = 0;
    void add(std::uint32_t p, std::uint32_t w) {
        rb += (p & 0x00FF00FF) * w;
        ag += ((p >> 8) & 0x00FF00FF) * w;
    }
    std::uint32_t value() const { return ((rb >> 8) & 0x00FF00FF) | (ag & 0xFF00FF00); }
};

// One destination row from column count pixels on.  Cur and Prev say whether
// the current and the previous source row take part; the first column has
// no previous column, and with lastEdge the column after the count gets only
// the previous-column terms.
template <class T, void (*Compose)(T*, Color), bool Cur, bool Prev>
void drawRow(T* d, const std::uint32_t* cur, const std::uint32_t* prev, std::int32_t count, bool lastEdge,
             const Weights& w) {
    std::uint32_t leftCur = 0, leftPrev = 0;  // carried along the row
    for (std::int32_t i = 0; i < count; ++i, ++d) {
        Sum s;
        std::uint32_t pc = 0, pp = 0;
        if constexpr (Cur) {
            pc = cur[i];
            s.add(pc, w.a);
            s.add(leftCur, w.b);
        }
        if constexpr (Prev) {
            pp = prev[i];
            s.add(pp, w.c);
            s.add(leftPrev, w.d);
        }
        Compose(d, s.value());
        leftCur = pc;
        leftPrev = pp;
    }
    if (lastEdge) {
        Sum s;
        if constexpr (Cur) s.add(leftCur, w.b);
        if constexpr (Prev) s.add(leftPrev, w.d);
        Compose(d, s.value());
    }
}

template <class T, void (*Compose)(T*, Color)>
bool drawSubPixel(Painter& dest, const Painter& source, const Point& position, bool centered) {
    if (!source.isValid() || source.format() != Argb32) return false;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    if (src.palette != nullptr || dst.pixels == nullptr || dst.palette != nullptr) return false;

    // Placement and clip in 64 bits: no position or size can wrap.
    const std::int64_t w = src.width, h = src.height;
    std::int64_t originX = position.x, originY = position.y;
    if (centered) {
        originX -= (w * 256) / 2;
        originY -= (h * 256) / 2;
    }
    // The fixed clip lies inside the surface; the surface bounds are applied
    // as well so that a surface made smaller under the clip is not overrun.
    const Rect& cf = dest.clipFixed;
    const std::int64_t x0c = std::max<std::int64_t>({originX, cf.x0, 0});
    const std::int64_t y0c = std::max<std::int64_t>({originY, cf.y0, 0});
    const std::int64_t x1c =
        std::min<std::int64_t>({originX + 256 * w, cf.x1, static_cast<std::int64_t>(dst.width) * 256});
    const std::int64_t y1c =
        std::min<std::int64_t>({originY + 256 * h, cf.y1, static_cast<std::int64_t>(dst.height) * 256});
    if (x1c - x0c <= 256 || y1c - y0c <= 256) return false;

    // The fractions of the clipped corner, not of the placed origin.
    const std::uint32_t fx = static_cast<std::uint32_t>(x0c & 255);
    const std::uint32_t fy = static_cast<std::uint32_t>(y0c & 255);
    const Weights wt{std::min<std::uint32_t>(255, ((256 - fx) * (256 - fy)) >> 8), (fx * (256 - fy)) >> 8,
                     ((256 - fx) * fy) >> 8, (fx * fy) >> 8};

    const std::int64_t cx0 = x0c >> 8, lastCol = x1c >> 8;
    const std::int64_t cx1 =
        std::min<std::int64_t>({static_cast<std::int64_t>(dest.rasterClip.x1) - 1, lastCol, dst.width - 1});
    const std::int64_t ry0 = y0c >> 8, lastRow = y1c >> 8;
    const std::int64_t ry1 =
        std::min<std::int64_t>({static_cast<std::int64_t>(dest.rasterClip.y1) - 1, lastRow, dst.height - 1});
    if (cx1 < cx0 || ry1 < ry0) return true;
    const std::int64_t sx0 = (x0c - originX) >> 8;
    const std::int64_t sy0 = (y0c - originY) >> 8;

    // Columns that read the current source column; the column lastCol, when
    // drawn, gets only the previous column's terms.
    const bool lastEdge = lastCol <= cx1;
    const auto count = static_cast<std::int32_t>((lastEdge ? lastCol : cx1 + 1) - cx0);
    const auto srcRow = [&](std::int64_t j) {
        return reinterpret_cast<const std::uint32_t*>(src.row(static_cast<std::int32_t>(j))) + sx0;
    };
    for (std::int64_t r = ry0; r <= ry1; ++r) {
        T* d = reinterpret_cast<T*>(dst.row(static_cast<std::int32_t>(r))) + cx0;
        const std::int64_t j = sy0 + (r - ry0);
        // The first row has no previous row; row lastRow, when drawn, has no
        // current one.  A clip above it leaves the last row drawn whole.
        const bool cur = r != lastRow;
        const bool prev = r != ry0;
        if (cur && prev)
            drawRow<T, Compose, true, true>(d, srcRow(j), srcRow(j - 1), count, lastEdge, wt);
        else if (cur)
            drawRow<T, Compose, true, false>(d, srcRow(j), nullptr, count, lastEdge, wt);
        else if (prev)
            drawRow<T, Compose, false, true>(d, nullptr, srcRow(j - 1), count, lastEdge, wt);
    }
    return true;
}

}  // namespace

bool Painter::blitTo(const Painter& source, Painter& dest, const Point& position, bool centered) {
    return blitFixed(dest, source, position, centered);
}

bool Painter::blitFixed(Painter& dest, const Painter& source, const Point& position, bool centered) {
    switch (dest.format()) {
    case Argb32:
        return drawSubPixel<std::uint32_t, pixel::addPremultiplied32>(dest, source, position, centered);
    case Rgb565:
        return drawSubPixel<std::uint16_t, pixel::addPremultiplied565>(dest, source, position, centered);
    case Rgb555:
        return drawSubPixel<std::uint16_t, pixel::addPremultiplied555>(dest, source, position, centered);
    default:
        return false;
    }
}

}  // namespace graphics
