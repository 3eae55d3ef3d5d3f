// Row renderers of the coverage rasterizer: they walk the rows that
// PolygonRasterizer::prepare reported, turn the flag bytes into pixels and
// leave the row buffers zero and the edge store empty.
//
// Runs of full coverage (mask 255) are written as spans; a partly covered
// pixel is blended with alpha 32 x its covered sub-samples (antialiased rows)
// or stored when at least 4 of 8 are covered (threshold rows).  The policy
// decides how runs and partial pixels treat the painter's two masks.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Plot.h"

namespace graphics {

class PolygonRasterizer;

enum class RowPolicy : std::int32_t {
    Plain,      // runs filled, partial pixels blended or stored
    Unmask,     // runs clear their mask1 bits; threshold pixels clear theirs
    UnderMask,  // only where mask1 is clear
    SetMask,    // every drawn pixel sets its mask1 bit
    SameMasks,  // only where the mask1 and mask2 bits are equal
    Pattern,    // runs copied from Painter::subPainter, tiled from the origin
    Mark,       // runs and threshold pixels under the plotMark rule;
                // antialiased pixels blended where mask1 is clear
};

// The fill policy of a drawing mode (0 and 1 plain, 2 unmask, 3 under mask,
// 4 set mask); false for the modes that fill nothing.
bool rowPolicyForMode(std::int32_t mode, RowPolicy& policy);

// Antialiased rows.  False (nothing drawn) for a target that is not drawable
// (palette or unknown format); the rasterizer is emptied in every case.
bool renderCoverageRowsAA(PolygonRasterizer& rasterizer, const RowPaint& paint, RowPolicy policy);

// Rows without antialiasing: a partial pixel is drawn when its count is 4 or
// more.
bool renderCoverageRowsThreshold(PolygonRasterizer& rasterizer, const RowPaint& paint, RowPolicy policy);

// The same walk through a coverage callback and a run form (Plot.h's
// coverageCallbackFor / fullRunFor); antialiased or thresholded (a drawn
// threshold pixel gets coverage 255).  Null forms draw nothing.
void renderCoverageRows(PolygonRasterizer& rasterizer, const RowPaint& paint, CoverageCallback partial,
                        RunForm run, bool antialiased);

}  // namespace graphics
