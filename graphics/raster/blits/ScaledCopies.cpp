// Copies into a destination of another size: nearest-sample scaling,
// bilinear enlargement and the exact 2:1 reduction.  Source windows are
// trusted no further than the source surface: samples that would fall
// outside it are not drawn.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/blits/AlphaBlit.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Brings a 64-bit edge back into 32 bits. Callers add position and size in 64 bits first, so dx =
// INT_MAX - 10 with dw = 100 ends at INT_MAX instead of wrapping to a negative edge.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The destination rectangle cut to the destination surface only.
bool clipToSurface(const Surface& s, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                   Rect& out) {
    // Position and size are added in 64 bits before the surface bound is applied. A rectangle
    // wholly to the left, such as dx = -10 with dw = 4, yields x0 = 0 and x1 = -6, which the final
    // test reports as empty.
    out = Rect{std::max(dx, 0), std::max(dy, 0),
               saturate(std::min<std::int64_t>(static_cast<std::int64_t>(dx) + dw, s.width)),
               saturate(std::min<std::int64_t>(static_cast<std::int64_t>(dy) + dh, s.height))};
    return out.x1 > out.x0 && out.y1 > out.y0;
}

// Copies raw pixel words without conversion, so both surfaces must share a format whose pixel is
// as wide as Word. The area must lie inside both the destination surface and the rectangle at dx,
// dy; that keeps y - dy within 0 to dh - 1.
template <typename Word>
void stretchNearest(const Surface& src, Surface& dst, const Rect& area, std::int32_t dx, std::int32_t dy,
                    std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                    std::int32_t sh) {
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        // The product is formed in 64 bits and the division rounds down. With sh = 2 and dh = 5
        // the five rows take source rows 0, 0, 0, 1, 1. The offset stays below sh, so only sy or
        // an oversized window can lead outside the source.
        const std::int64_t row = sy + (static_cast<std::int64_t>(sh) * (y - dy)) / dh;
        if (row < 0 || row >= src.height) continue;
        const Word* in = reinterpret_cast<const Word*>(src.row(static_cast<std::int32_t>(row)));
        Word* out = reinterpret_cast<Word*>(dst.row(y));
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            const std::int64_t col = sx + (static_cast<std::int64_t>(sw) * (x - dx)) / dw;
            // Skipping, rather than clamping to the edge, leaves the destination pixel as it was.
            if (col < 0 || col >= src.width) continue;
            out[x] = in[col];
        }
    }
}

// Writes one interpolated pixel in the destination's format. With compose set, the colour goes
// through the premultiplied blend; otherwise it replaces the pixel, after conversion for the
// 16-bit formats.
void storeBilinear(Surface& dst, std::int32_t x, std::int32_t y, Color c, bool compose) {
    switch (dst.format) {
    case Argb32:
        if (compose)
            pixel::addPremultiplied32(dst.pixel32(x, y), c);
        else
            *dst.pixel32(x, y) = c;
        break;
    case Rgb565:
        if (compose)
            pixel::addPremultiplied565(dst.pixel16(x, y), c);
        else
            *dst.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb565(c));
        break;
    case Rgb555:
        if (compose)
            pixel::addPremultiplied555(dst.pixel16(x, y), c);
        else
            *dst.pixel16(x, y) = static_cast<std::uint16_t>(color::toRgb555(c));
        break;
    default:
        break;
    }
}

// floor(256 n / d) for 0 <= n < 2^62 and d > 0, without the product
// overflowing: the whole quotient and the remainder's share apart.
std::int64_t scaledQuotient(std::int64_t n, std::int64_t d) { return (n / d) * 256 + ((n % d) * 256) / d; }

// Weighs four neighbouring pixels by the fractions fx and fy, each 0 to 255, and treats alpha like
// the colour channels. For fx = 128 and fy = 64 the weights are w00 = 24576, w10 = 24576, w01 =
// 8192 and w11 = 8192.
Color interpolate(Color p00, Color p10, Color p01, Color p11, std::uint32_t fx, std::uint32_t fy) {
    const std::uint32_t w11 = fx * fy;
    const std::uint32_t w01 = fy * 256 - w11;
    const std::uint32_t w10 = fx * 256 - w11;
    // Taking the remainder makes the weights total exactly 65536, so four equal pixels come back
    // unchanged.
    const std::uint32_t w00 = 65536 - w10 - w01 - w11;
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The largest value is 65536 * 255, which fits in 32 bits, and after the shift by 16 it is
        // at most 255, so no channel spills into the next.
        const std::uint32_t v = w00 * ((p00 >> shift) & 0xFF) + w10 * ((p10 >> shift) & 0xFF) +
                                w01 * ((p01 >> shift) & 0xFF) + w11 * ((p11 >> shift) & 0xFF);
        out |= (v >> 16) << shift;
    }
    return out;
}

}  // namespace

// Nearest-sample copy between surfaces of the same format. Equal sizes need no scaling and go to
// blitRect; the scaled path is bounded by the destination surface and does not consult dest.clip.
void Painter::stretchBlit(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                          std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw,
                          std::int32_t sh) {
    if (source.target->format != dest.target->format || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        blitRect(source, dest, dx, dy, dw, dh, sx, sy);
        return;
    }
    if (!drawableWithFormat(source) || !drawableWithFormat(dest)) return;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    Rect area;
    if (!clipToSurface(dst, dx, dy, dw, dh, area)) return;
    // One 16-bit version serves both Rgb565 and Rgb555, because the words are moved without
    // looking at their fields.
    if (dst.format == Argb32)
        stretchNearest<std::uint32_t>(src, dst, area, dx, dy, dw, dh, sx, sy, sw, sh);
    else
        stretchNearest<std::uint16_t>(src, dst, area, dx, dy, dw, dh, sx, sy, sw, sh);
}

// Nearest-sample scaling with blending. Each needed source row is stretched into a one-row scratch
// painter, which is then blended into the destination at 1:1. Unlike stretchBlit, the formats may
// differ and dest.clip applies to the scaled path.
void Painter::stretchBlend(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                           std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                           std::int32_t sw, std::int32_t sh, std::uint8_t alpha, bool perPixelAlpha) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || &source == &dest) return;
    if (dw == sw && dh == sh) {
        const Rect r{dx, dy, saturate(static_cast<std::int64_t>(dx) + dw),
                     saturate(static_cast<std::int64_t>(dy) + dh)};
        blitAlpha(source, dest, r, Point{sx, sy}, alpha, perPixelAlpha);
        return;
    }
    if (!drawableWithFormat(source) || !drawableWithFormat(dest)) return;
    const Surface& src = *source.target;
    Rect area;
    if (!clipToSurface(*dest.target, dx, dy, dw, dh, area)) return;
    // The rectangle is already inside the surface, so cutting it further to the clip can only
    // shrink it.
    area.x0 = std::max(area.x0, dest.clip.x0);
    area.y0 = std::max(area.y0, dest.clip.y0);
    area.x1 = std::min(area.x1, dest.clip.x1);
    area.y1 = std::min(area.y1, dest.clip.y1);
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return;

    // The source column of each destination column grows with x, so the
    // columns that sample inside the source form one run.
    const auto columnOf = [&](std::int32_t x) {
        return sx + (static_cast<std::int64_t>(sw) * (static_cast<std::int64_t>(x) - dx)) / dw;
    };
    // For dx = 0, dw = 8, sx = -2, sw = 4 and a source one pixel wide, x = 0 to 3 sample columns
    // -2 and -1, x = 4 and 5 sample column 0, and x = 6 samples column 1. The run is therefore
    // first = 4, end = 6.
    std::int32_t first = area.x0;
    while (first < area.x1 && columnOf(first) < 0) ++first;
    std::int32_t end = first;
    while (end < area.x1 && columnOf(end) < src.width) ++end;
    if (end <= first) return;

    // Each source row is gathered once into a row of the source's format and
    // composed by the blit, so that the blends are exactly blitAlpha's.
    Painter gathered(src.format, end - first, 1);
    // The scratch painter has to be drawable before its surface is written through.
    if (!drawableWithFormat(gathered)) return;
    Surface& row = *gathered.target;
    const std::uint32_t flags = blitFlags(alpha, perPixelAlpha);
    // No drawable row is negative, so -1 forces the first one to be gathered.
    std::int64_t gatheredRow = -1;
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        const std::int64_t sourceRow =
            sy + (static_cast<std::int64_t>(sh) * (static_cast<std::int64_t>(y) - dy)) / dh;
        if (sourceRow < 0 || sourceRow >= src.height) continue;
        // Source rows never decrease as y grows, so remembering the last one is enough. Enlarging
        // 2 rows to 6 gathers twice and blends six times.
        if (sourceRow != gatheredRow) {
            const std::uint8_t* in = src.row(static_cast<std::int32_t>(sourceRow));
            for (std::int32_t x = first; x < end; ++x) {
                const std::int64_t column = columnOf(x);
                // Column x of the destination sits at x - first in the scratch row, and first to
                // end was chosen so that every column read here lies inside the source.
                if (src.format == Argb32)
                    reinterpret_cast<std::uint32_t*>(row.row(0))[x - first] =
                        reinterpret_cast<const std::uint32_t*>(in)[column];
                else
                    reinterpret_cast<std::uint16_t*>(row.row(0))[x - first] =
                        reinterpret_cast<const std::uint16_t*>(in)[column];
            }
            gatheredRow = sourceRow;
        }
        // The scratch row holds exactly end - first pixels, hence the source origin 0, 0 and the
        // height of 1.
        blitAlphaRect(gathered, dest, first, y, end - first, 1, 0, 0, flags);
    }
}

// Bilinear enlargement from an Argb32 source into any of the three pixel formats. Column positions
// are computed once into a table, row positions once per row, and each pixel then mixes its four
// neighbours. Equal sizes are passed to the plain or the alpha blit.
void Painter::stretchBlitBilinear(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                                  std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                                  std::int32_t sw, std::int32_t sh, std::uint8_t alpha, bool blend) {
    if (source.target->format != Argb32 || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        if (blend) {
            const Rect r{dx, dy, saturate(static_cast<std::int64_t>(dx) + dw),
                         saturate(static_cast<std::int64_t>(dy) + dh)};
            blitAlpha(source, dest, r, Point{sx, sy}, alpha, true);
        } else {
            blitRect(source, dest, dx, dy, dw, dh, sx, sy);
        }
        return;
    }
    if (!drawableWithFormat(source) || !drawableWithFormat(dest)) return;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;

    // Only enlargement is interpolated: a larger source is cut to the
    // destination's size from its top-left corner.
    sw = std::min(sw, dw);
    // An axis cut this way advances one whole source pixel per destination pixel with a zero
    // fraction, while the other axis may still be enlarged.
    sh = std::min(sh, dh);

    Rect area;
    if (!clipToSurface(dst, dx, dy, dw, dh, area)) return;
    if (blend) {
        // The point is needed only for the call: sampling below is worked out from dx, dy, sx and
        // sy, so moving the area's edges does not shift the picture.
        Point p{sx, sy};
        if (!clipBlit(source, dest, area, p, false)) return;
        // The loops below address destination pixels without further checks, so the area must be
        // inside the surface when they start.
        area.x0 = std::max(area.x0, 0);
        area.y0 = std::max(area.y0, 0);
        area.x1 = std::min(area.x1, dst.width);
        area.y1 = std::min(area.y1, dst.height);
        if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
    }

    // Source x of each destination column in 24.8, corners on corners.  The
    // table ends where a column would reach the source's right edge; the
    // columns past it are left untouched.
    const std::int64_t cw = dw == 1 ? 1 : static_cast<std::int64_t>(dw) - 1;
    // There are dh - 1 steps between dh rows, which puts the last row on the last source row; a
    // single row uses 1 to avoid dividing by zero. With sh = 3 and dh = 5, source y runs 0, 128,
    // 256, 384, 512 in 24.8.
    const std::int64_t ch = dh == 1 ? 1 : static_cast<std::int64_t>(dh) - 1;
    // The table starts at the first column on the surface, not at the clipped area, so lookups
    // subtract firstColumn and not area.x0.
    const std::int32_t firstColumn = std::max(dx, 0);
    const std::int64_t columnEnd = std::min<std::int64_t>(static_cast<std::int64_t>(dx) + dw, dst.width);
    // Held in 64 bits: a source x far left of the source would wrap in 32 and
    // land on a column inside it.
    os::Vector<std::int64_t> columns;
    // If room for the table cannot be had, nothing is drawn.
    if (!columns.reserve(static_cast<std::uint32_t>(columnEnd - firstColumn))) return;
    for (std::int64_t x = firstColumn; x < columnEnd; ++x) {
        const std::int64_t entry = scaledQuotient((static_cast<std::int64_t>(sw) - 1) * (x - dx), cw) +
                                   static_cast<std::int64_t>(sx) * 256;
        // Entries never decrease with x, so once one reaches the right edge all later ones would
        // too.
        if (entry >= static_cast<std::int64_t>(src.width) * 256) break;
        columns.pushBack(entry);
    }
    // Last column and row of the source window; interpolation must not mix in pixels beyond them
    // even where the surface has more.
    const std::int64_t lastColumn = static_cast<std::int64_t>(sx) + sw - 1;
    const std::int64_t lastRow = static_cast<std::int64_t>(sy) + sh - 1;

    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        const std::int64_t sourceY = scaledQuotient((static_cast<std::int64_t>(sh) - 1) * (y - dy), ch) +
                                     static_cast<std::int64_t>(sy) * 256;
        // The shift rounds towards minus infinity, so a position of -128 gives row -1 and is
        // skipped; a division would give row 0 and draw it.
        const std::int64_t row = sourceY >> 8;
        if (row < 0 || row >= src.height) continue;
        const std::uint32_t fy = static_cast<std::uint32_t>(sourceY & 255);
        // On the window's or the surface's last row the row serves as its own lower neighbour,
        // which keeps the read in bounds.
        const std::int64_t below = row >= lastRow ? row : std::min<std::int64_t>(row + 1, src.height - 1);
        const std::uint32_t* top =
            reinterpret_cast<const std::uint32_t*>(src.row(static_cast<std::int32_t>(row)));
        const std::uint32_t* bottom =
            reinterpret_cast<const std::uint32_t*>(src.row(static_cast<std::int32_t>(below)));
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            const std::uint32_t index = static_cast<std::uint32_t>(x - firstColumn);
            // Columns beyond the table's end lie past the source's right edge, so the rest of the
            // row is left alone.
            if (index >= columns.size()) break;
            const std::int64_t t = columns[index];
            const std::int64_t c0 = t >> 8;
            // Later columns may still enter the source from the left, so this one is skipped
            // without ending the row.
            if (c0 < 0) continue;
            const std::uint32_t fx = static_cast<std::uint32_t>(t & 255);
            const std::int64_t c1 = c0 >= lastColumn ? c0 : std::min<std::int64_t>(c0 + 1, src.width - 1);
            const Color p00 = top[c0], p10 = top[c1], p01 = bottom[c0], p11 = bottom[c1];
            // When blending, four neighbours with zero alpha leave the destination untouched. A
            // plain copy still stores them.
            if (blend && ((p00 | p10 | p01 | p11) >> 24) == 0) continue;
            const Color c = interpolate(p00, p10, p01, p11, fx, fy);
            // A fully opaque result is stored directly even when blending.
            storeBilinear(dst, x, y, c, blend && (c >> 24) != 255);
        }
    }
}

// Fills the whole destination from the source's top-left corner, each pixel being the average of a
// 2 x 2 block. Source pixels beyond twice the destination's size are not read: a 5 x 5 source for
// a 2 x 2 destination loses its last row and column.
void Painter::downsampleHalf(const Painter& source, Painter& dest) {
    if (!drawableWithFormat(source) || !drawableWithFormat(dest)) return;
    const Surface& src = *source.target;
    Surface& dst = *dest.target;
    // Every destination pixel reads a 2 x 2 block: a smaller source or one of
    // another format has no such block to give.
    if (src.format != dst.format ||
        static_cast<std::int64_t>(src.width) < 2 * static_cast<std::int64_t>(dst.width) ||
        static_cast<std::int64_t>(src.height) < 2 * static_cast<std::int64_t>(dst.height))
        return;
    for (std::int32_t y = 0; y < dst.height; ++y) {
        // The size check above guarantees that row 2 * y + 1 and column 2 * x + 1 exist.
        const std::uint8_t* r0 = src.row(2 * y);
        const std::uint8_t* r1 = src.row(2 * y + 1);
        if (dst.format == Argb32) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(r0);
            const auto* b = reinterpret_cast<const std::uint32_t*>(r1);
            std::uint32_t* out = dst.pixel32(0, y);
            for (std::int32_t x = 0; x < dst.width; ++x) {
                const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
                std::uint32_t v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 0;
                    // Four channels add up to at most 1020, and the quarter, rounded down, fits in
                    // 8 bits again: 10, 11, 11, 11 sum to 43 and give 10.
                    for (std::uint32_t q : p) sum += (q >> shift) & 0xFF;
                    v |= (sum / 4) << shift;
                }
                out[x] = v;
            }
        } else {
            // Field masks and positions: red, green, blue.
            const bool is565 = dst.format == Rgb565;
            const std::uint32_t masks[3] = {0x1Fu, is565 ? 0x3Fu : 0x1Fu, 0x1Fu};
            // Red starts at bit 11 or 10 depending on the format; green starts at bit 5 in both
            // and differs only in width.
            const int shifts[3] = {is565 ? 11 : 10, 5, 0};
            const auto* a = reinterpret_cast<const std::uint16_t*>(r0);
            const auto* b = reinterpret_cast<const std::uint16_t*>(r1);
            std::uint16_t* out = dst.pixel16(0, y);
            for (std::int32_t x = 0; x < dst.width; ++x) {
                const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
                std::uint32_t v = 0;
                for (int k = 0; k < 3; ++k) {
                    std::uint32_t sum = 0;
                    // Each field is isolated before adding, since summing whole words would carry
                    // from one field into the next. For Rgb555 the top bit belongs to no field, so
                    // it is written as 0.
                    for (std::uint32_t q : p) sum += (q >> shifts[k]) & masks[k];
                    v |= (sum / 4) << shifts[k];
                }
                out[x] = static_cast<std::uint16_t>(v);
            }
        }
    }
}

}  // namespace graphics
