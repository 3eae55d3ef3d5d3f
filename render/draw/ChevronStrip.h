// Strips of arrow-shaped chevrons running along a road, shifted along it by
// an animation phase so that they move from frame to frame.  A chevron that
// runs over a vertex is cut into one piece per segment.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;

// The marks of a road type: the phase period (0: the type's arrows are not
// drawn as moving chevrons) and three scales in 1/256.
struct ChevronParams {
    std::int32_t period = 0;
    std::int32_t widthScale = 256;
    std::int32_t lengthScale = 256;
    std::int32_t spacingScale = 256;
};

// The chevron parameters of a road type (low 12 bits the type code).
ChevronParams roadTypeScales(std::uint32_t type);

// One segment of the polyline being marked.
struct ChevronSegment {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t length = 0;
};

// Working storage kept by the caller between frames, so that drawing a
// strip allocates nothing once the arrays have grown.
struct ChevronScratch {
    os::Vector<os::Point> points;
    os::Vector<ChevronSegment> segments;
    os::Vector<os::Point3> points3;
    os::Vector<ChevronSegment> segments3;
};

struct ChevronStrip {
    static void draw(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                     std::uint32_t count, graphics::Color fill, graphics::Color outline,
                     std::uint32_t halfWidth, const ChevronParams& params, std::uint32_t phase,
                     ChevronScratch& scratch);
    static void drawWithHeight(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                               std::uint32_t count, graphics::Color fill, graphics::Color outline,
                               std::uint32_t halfWidth, const ChevronParams& params, std::uint32_t phase,
                               ChevronScratch& scratch);
};

}  // namespace render
