// Coverage rows without antialiasing: a partly covered pixel is stored when
// at least half of its sub-samples are inside, so edges stay hard.
#include "graphics/raster/lines/CoverageRowWalk.h"
#include "graphics/raster/lines/CoverageRows.h"

namespace graphics {

bool renderCoverageRowsThreshold(PolygonRasterizer& rasterizer, const RowPaint& paint, RowPolicy policy) {
    return coveragerows::renderFor<false>(rasterizer, paint, policy);
}

}  // namespace graphics
