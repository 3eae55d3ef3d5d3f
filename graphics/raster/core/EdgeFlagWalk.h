// The row walk under every renderer of the coverage rasterizer: it steps the
// rasterizer row by row, runs the exclusive-or along each row's flag bytes and
// hands out full-coverage runs and partly covered pixels, clearing every byte
// it reads so that the buffers are zero for the next row and the next fill.
// A template over its callbacks, so that they inline into the byte loop.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/raster/core/PolygonRasterizer.h"

namespace graphics {

namespace edgeflagdetail {

// Index of the first non-zero flag byte after i, or end + 1.  Inside and
// outside a wide shape the clear bytes come in long stretches: they are
// passed over eight at a time.
inline std::int32_t nextSet(const std::uint8_t* f, std::int32_t i, std::int32_t end) {
    ++i;
    while (i + 8 <= end + 1) {
        std::uint64_t word;
        std::memcpy(&word, f + i, 8);
        if (word != 0) break;
        i += 8;
    }
    while (i <= end && f[i] == 0) ++i;
    return i;
}

}  // namespace edgeflagdetail

// Walks the rows the rasterizer prepared, from firstRow() to lastRow(), held
// to drawHeight:
//   beginRow(y) -> bool           once the row is stepped; false leaves it
//                                 undrawn (its bytes are still cleared)
//   run(x0, x1, y)                pixels x0 <= x < x1 fully covered
//   partial(x, y, mask, marker)   mask is neither 0 nor 255; marker is the
//                                 pixel's marker byte (0 without markers)
// Drawing is held to drawWidth; the bytes are cleared over the whole range
// the rasterizer reported.  With markers the rows are stepped with them and
// the vertex markers are cleared.  spanEnds, when not null, is reset before
// each row and holds the row's value-edge span ends when beginRow runs.  The
// edge store is left for the caller to reset.
template <bool WithMarkers, class BeginRow, class Run, class Partial>
void walkEdgeFlagRows(PolygonRasterizer& r, std::int32_t drawWidth, std::int32_t drawHeight,
                      PolygonRasterizer::SpanEnds* spanEnds, BeginRow&& beginRow, Run&& run,
                      Partial&& partial) {
    if (!r.hasStore() || r.lastRow() < r.firstRow()) return;
    const std::int32_t first = r.firstRow() < 0 ? 0 : r.firstRow();
    std::int32_t last = r.lastRow() < 0 ? 0 : r.lastRow();
    if (last >= r.height()) last = r.height() - 1;
    if (last >= drawHeight) last = drawHeight - 1;
    const std::int32_t width = r.width();
    if (drawWidth > width) drawWidth = width;
    std::uint8_t* f = r.flags();
    std::uint8_t* mk = r.markers();
    PolygonRasterizer::ActiveEdges active;
    PolygonRasterizer::ActiveEdges activeValues;

    for (std::int32_t y = first; y <= last; ++y) {
        PolygonRasterizer::XRange range;
        if (spanEnds) spanEnds->reset();
        r.stepRow(y, active, activeValues, range, spanEnds, WithMarkers);
        if (WithMarkers) r.clearVertexMarkers(y);
        if (range.min > range.max) continue;
        const std::int32_t lo = range.min;
        const std::int32_t end = range.max + 1 < width ? range.max + 1 : width;
        if (lo < 0 || lo >= end || !beginRow(y)) {
            // Nothing to draw, but the row's bytes must not reach the next row.
            const std::int32_t a = lo < 0 ? 0 : lo;
            const std::int32_t b = range.max + 1 < width + 2 ? range.max + 1 : width + 2;
            if (a <= b) {
                std::memset(f + a, 0, static_cast<std::size_t>(b - a + 1));
                if (WithMarkers) std::memset(mk + a, 0, static_cast<std::size_t>(b - a + 1));
            }
            continue;
        }

        std::int32_t x = lo;
        std::uint32_t m = f[x];
        f[x] = 0;
        for (;;) {
            if (m == 0) {
                const std::int32_t i = edgeflagdetail::nextSet(f, x, end);
                if (i > end) break;
                x = i;
                m = f[x];
                f[x] = 0;
            } else if (m == 255) {
                const std::int32_t i = edgeflagdetail::nextSet(f, x, end);
                std::int32_t stop = i < end ? i : end;
                if (stop > drawWidth) stop = drawWidth;
                if (x < stop) run(x, stop, y);
                if (i > end) break;
                x = i;
                m = 255u ^ f[x];
                f[x] = 0;
            } else {
                if (x >= end) break;
                if (x < drawWidth) partial(x, y, m, WithMarkers ? mk[x] : std::uint8_t{0});
                ++x;
                m ^= f[x];
                f[x] = 0;
            }
        }
        // Markers inside runs and gaps too: none may carry into a later row.
        if (WithMarkers) std::memset(mk + lo, 0, static_cast<std::size_t>(end - lo + 1));
    }
}

}  // namespace graphics
