// The small arrows along roads that may be driven one way only: a head and a
// shaft, at most one per segment, spaced 140 display pixels of visible road
// apart.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;

struct OneWayArrows {
    // Flat points projected for the view.  fill and outline are ARGB (fill
    // alpha 0: nothing); halfWidth is the road's half width in pixels;
    // factor 1 moves the arrows back along minor roads.
    static void draw(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                     std::uint32_t count, graphics::Color fill, graphics::Color outline,
                     std::uint32_t halfWidth, std::int32_t factor);
    static void drawWithHeight(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                               std::uint32_t count, graphics::Color fill, graphics::Color outline,
                               std::uint32_t halfWidth, std::int32_t factor);
};

}  // namespace render
