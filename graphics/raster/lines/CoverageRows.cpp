// Antialiased coverage rows, the policy of a drawing mode, and the walk
// through a coverage callback and a run form.
#include "graphics/raster/lines/CoverageRows.h"

#include "graphics/raster/lines/CoverageRowWalk.h"

namespace graphics {

// Modes without a case return false and leave policy as it was, so a caller must test the result
// before reading it.
bool rowPolicyForMode(std::int32_t mode, RowPolicy& policy) {
    switch (mode) {
    case DrawModeNormal:
    case DrawModeOnce:
        policy = RowPolicy::Plain;
        return true;
    case DrawModeUnmask:
        policy = RowPolicy::Unmask;
        return true;
    case DrawModeUnderMask:
        policy = RowPolicy::UnderMask;
        return true;
    case DrawModeMask:
        policy = RowPolicy::SetMask;
        return true;
    default:
        return false;
    }
}

bool renderCoverageRowsAA(PolygonRasterizer& rasterizer, const RowPaint& paint, RowPolicy policy) {
    return coveragerows::renderFor<true>(rasterizer, paint, policy);
}

void renderCoverageRows(PolygonRasterizer& rasterizer, const RowPaint& paint, CoverageCallback partial,
                        RunForm run, bool antialiased) {
    Painter* p = paint.painter;
    // Emptying the rasterizer here too keeps this polygon's edges out of the next fill.
    if (!partial || !run || !p || !p->target || !coveragerows::drawable(*p->target)) {
        rasterizer.reset();
        return;
    }
    Surface& s = *p->target;
    coveragerows::walk<false>(
        rasterizer, s.width, s.height,
        [&](std::int32_t x0, std::int32_t x1, std::int32_t y) {
            run(s, p->mask1, p->mask2, x0, x1, y, paint.color);
        },
        [&](std::int32_t x, std::int32_t y, std::uint32_t mask, std::uint8_t) {
            // Mask 0x0F has 4 sub-samples: the callback gets alpha 4 x 32 = 128, or 255 when
            // thresholded. Mask 0x07 has 3 and gives 96, or no call at all. Mask 255 would wrap to
            // 0 (8 x 32 = 256), which is why full pixels have to arrive through run instead.
            if (antialiased)
                partial(paint, x, y, coveragerows::coverageAlpha(mask));
            else if (std::popcount(mask & 255u) >= 4)
                partial(paint, x, y, 255);
        });
}

}  // namespace graphics
