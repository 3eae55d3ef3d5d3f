// What the rasterizer fills of this folder share before they draw.
#pragma once

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace filltarget {

// Argb32, Rgb565 or Rgb555 without a palette; the rows also need pixels,
// which they check themselves.
inline bool drawable(const Surface& s) {
    return s.palette == nullptr && (s.format == Argb32 || s.format == Rgb565 || s.format == Rgb555);
}

// The painter's rasterizer (made on first use), empty: a pending batch is
// drawn first, in its own style, and whatever else another call left in the
// store is dropped, so that it is never drawn in this fill's colour.  Null
// when no rasterizer can be made.
inline PolygonRasterizer* emptyRasterizer(Painter& p) {
    p.flushBatch();
    PolygonRasterizer* r = p.ensureRasterizer();
    if (r) r->reset();
    return r;
}

}  // namespace filltarget

}  // namespace graphics
