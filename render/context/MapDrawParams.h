// The drawing members of the per-map drawing parameters the map decoding
// walks with: the render context (null when the walk only searches), the
// level zoom it draws at, the region it tests boxes and points against,
// the clip and search rectangles and the margin kept around icons.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace render {

struct DrawRegion;
class MapRenderContext;

struct MapDrawParams {
    MapRenderContext* ctx = nullptr;
    std::uint8_t level = 0;
    const DrawRegion* frustum = nullptr;
    os::Rect clipRect;
    // The clip rectangle grown by a display pixel on each side.
    os::Rect searchRect;
    std::int32_t iconMargin = 0;

    // Fills the drawing members for ctx; without a context only ctx and
    // frustum (null) are set.
    static void init(MapDrawParams& params, MapRenderContext* ctx);
};

}  // namespace render
