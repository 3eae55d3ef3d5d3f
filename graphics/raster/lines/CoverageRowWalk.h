// The coverage row renderers of the fills and strokes: the rasterizer's row
// walk (core/EdgeFlagWalk.h) with the drawing policies of the modes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "graphics/raster/core/EdgeFlagWalk.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/core/RasterAccess.h"
#include "graphics/raster/lines/CoverageRows.h"

namespace graphics {

namespace coveragerows {

// The rasterizer's rows through walkEdgeFlagRows with every row drawn, then
// the rasterizer emptied.  run(x0, x1, y) takes fully covered pixels,
// partial(x, y, mask, marker) the others; both held to drawWidth x
// drawHeight (the surface).
template <bool WithMarkers, class Run, class Partial>
void walk(PolygonRasterizer& r, std::int32_t drawWidth, std::int32_t drawHeight, Run&& run,
          Partial&& partial) {
    walkEdgeFlagRows<WithMarkers>(
        r, drawWidth, drawHeight, nullptr, [](std::int32_t) { return true; }, run, partial);
    r.reset();
}

// Alpha of a partly covered pixel: 32 for each covered sub-sample, modulo 256.
// A table: every edge pixel of every fill asks, and without the processor's
// own instruction (not assumed) the count is a library call.
inline constexpr auto kCoverageAlpha = [] {
    std::array<std::uint8_t, 256> alpha{};
    for (std::uint32_t mask = 0; mask < 256; ++mask)
        alpha[mask] =
            static_cast<std::uint8_t>((32u * static_cast<std::uint32_t>(std::popcount(mask))) & 255u);
    return alpha;
}();
inline std::uint32_t coverageAlpha(std::uint32_t mask) { return kCoverageAlpha[mask & 255u]; }

// With markers: a pixel on hard edges only (marker 1) is drawn fully.
inline std::uint32_t markedAlpha(std::uint32_t mask, std::uint8_t marker) {
    return marker == 1 ? 255u : coverageAlpha(mask);
}

// A surface the coverage rows may draw on: a drawable format, pixels, no
// palette.
inline bool drawable(const Surface& s) {
    return s.pixels != nullptr && s.palette == nullptr && s.width > 0 && s.height > 0 &&
           (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

// Pixels [x0, x1) of row y copied from the pattern (the destination's
// format), tiled from the surface origin.
template <class Px>
void patternRun(Surface& s, const Painter* patternPainter, std::int32_t x0, std::int32_t x1, std::int32_t y) {
    if (!plotdetail::cutRun(s, x0, x1, y)) return;
    PatternCursor c;
    if (!c.init(x0, y, patternPainter) || c.pattern->format != s.format) return;
    const typename Px::Type* src = Px::at(*c.pattern, 0, c.row);
    typename Px::Type* d = Px::at(s, x0, y);
    std::int32_t col = c.column;
    for (std::int32_t x = x0; x < x1; ++x) {
        *d++ = src[col];
        if (++col == c.width) col = 0;
    }
}

// The renderer of one pixel type and policy: antialiased (alpha 32 x count)
// or thresholded (stored at count 4 or more).
template <class Px, RowPolicy P, bool Antialiased>
void render(PolygonRasterizer& r, const RowPaint& paint) {
    Painter& p = *paint.painter;
    Surface& s = *p.target;
    const std::uint32_t v = paint.color;
    CoverageMask& m1 = p.mask1;
    CoverageMask& m2 = p.mask2;
    auto run = [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
        if constexpr (P == RowPolicy::Plain) runStore<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::Unmask) runUnmask<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::UnderMask) runUnderMask<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::SetMask) runSetMask<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::SameMasks) runSameMasks<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::Mark) runMark<Px>(s, m1, m2, x0, x1, y, v);
        if constexpr (P == RowPolicy::Pattern) patternRun<Px>(s, p.subPainter, x0, x1, y);
    };
    auto partial = [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t) {
        typename Px::Type* d = Px::at(s, x, y);
        if constexpr (Antialiased) {
            const std::uint32_t a = coverageAlpha(mask);
            if (a == 0) return;
            if constexpr (P == RowPolicy::UnderMask || P == RowPolicy::Mark) {
                if (m1.test(x, y)) return;
            }
            if constexpr (P == RowPolicy::SameMasks) {
                if (m1.test(x, y) != m2.test(x, y)) return;
            }
            if constexpr (P == RowPolicy::SetMask) m1.set(x, y);
            Px::blend(d, v, a);
        } else {
            if (std::popcount(mask & 255u) < 4) return;
            if constexpr (P == RowPolicy::UnderMask) {
                if (m1.test(x, y)) return;
            }
            if constexpr (P == RowPolicy::SameMasks) {
                if (m1.test(x, y) != m2.test(x, y)) return;
            }
            if constexpr (P == RowPolicy::Unmask) m1.reset(x, y);
            if constexpr (P == RowPolicy::SetMask) m1.set(x, y);
            if constexpr (P == RowPolicy::Mark) {
                if (m1.testAndSet(x, y)) m2.set(x, y);
            }
            Px::store(d, v);
        }
    };
    walk<false>(r, s.width, s.height, run, partial);
}

template <bool Antialiased>
bool renderFor(PolygonRasterizer& r, const RowPaint& paint, RowPolicy policy) {
    if (!paint.painter || !paint.painter->target || !drawable(*paint.painter->target)) {
        r.reset();
        return false;
    }
    withPixelType(paint.painter->target->format, [&](auto px) {
        using Px = decltype(px);
        switch (policy) {
        case RowPolicy::Plain:
            render<Px, RowPolicy::Plain, Antialiased>(r, paint);
            break;
        case RowPolicy::Unmask:
            render<Px, RowPolicy::Unmask, Antialiased>(r, paint);
            break;
        case RowPolicy::UnderMask:
            render<Px, RowPolicy::UnderMask, Antialiased>(r, paint);
            break;
        case RowPolicy::SetMask:
            render<Px, RowPolicy::SetMask, Antialiased>(r, paint);
            break;
        case RowPolicy::SameMasks:
            render<Px, RowPolicy::SameMasks, Antialiased>(r, paint);
            break;
        case RowPolicy::Pattern:
            render<Px, RowPolicy::Pattern, Antialiased>(r, paint);
            break;
        case RowPolicy::Mark:
            render<Px, RowPolicy::Mark, Antialiased>(r, paint);
            break;
        }
    });
    r.reset();
    return true;
}

}  // namespace coveragerows

}  // namespace graphics
