// The row passes of whole-pixel polygons: the shared row walk, each span cut
// to the fill area and drawn by one run form (plain, marking, unmasking or
// under the mask).
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/polygons/ScanRows.h"

namespace graphics {

namespace {

// Argb32 for the 32-bit passes, either 16-bit format for the others; never a
// palette surface or one without pixels.
template <class Px>
bool passFits(const Surface* s) {
    if (!s || !s->pixels || s->palette) return false;
    if (Px::format == Argb32) return s->format == Argb32;
    return s->format == Rgb565 || s->format == Rgb555;
}

template <class Px, RunForm Run>
void passRows(Painter& p, std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    Surface* s = t.target;
    if (!passFits<Px>(s)) return;
    // The area is the clip, which stays on the surface; a clip set by hand
    // is still held to it.
    Rect area = t.area ? *t.area : p.clip;
    area.x0 = std::max(area.x0, 0);
    area.y0 = std::max(area.y0, 0);
    area.x1 = std::min(area.x1, s->width);
    area.y1 = std::min(area.y1, s->height);
    CoverageMask& m1 = t.mask1 ? *t.mask1 : p.mask1;
    CoverageMask& m2 = t.mask2 ? *t.mask2 : p.mask2;
    const std::uint32_t color = t.color;
    walkScanRows(p, firstRow, lastRow, [&](std::int32_t a, std::int32_t b, std::int32_t y) {
        if (y < area.y0 || y >= area.y1) return;
        if (!Painter::clipSpan(a, b, area.x0, area.x1)) return;
        Run(*s, m1, m2, a, b + 1, y, color);
    });
}

}  // namespace

void Painter::fillRowsSolid32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel32, runStore<Pixel32>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsSolid16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel565, runStore<Pixel565>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsMarking32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel32, runMark<Pixel32>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsMarking16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel565, runMark<Pixel565>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsUnmasking32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel32, runUnmask<Pixel32>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsUnmasking16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel565, runUnmask<Pixel565>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsUnderMask32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel32, runUnderMask<Pixel32>>(*this, firstRow, lastRow, t);
}

void Painter::fillRowsUnderMask16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t) {
    passRows<Pixel565, runUnderMask<Pixel565>>(*this, firstRow, lastRow, t);
}

}  // namespace graphics
