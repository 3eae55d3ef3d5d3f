// The space around the globe of the zoomed-out top-down view: black outside
// the disc, and the atmosphere, a soft ring from just inside the globe's rim
// to a little beyond it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace graphics {
class Painter;
}

namespace map {
class Map;
}

namespace render {

class MapViewport;

// The ring's alpha for one set of radii, kept by the map screen from frame
// to frame.  Only one eighth of the ring is held, row by row: the octant
// above the centre, where rows are no shorter than their height.
struct RingMask {
    struct Row {
        // First column (offset right of the centre) and where its bytes
        // start in alpha.
        std::int32_t first = 0;
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
    };
    os::Vector<std::uint8_t> alpha;
    // One row per offset above the centre, 0 to the outer radius.
    os::Vector<Row> rows;
    std::int32_t inner = -1;
    std::int32_t middle = -1;
    std::int32_t outer = -1;
    // Scratch of the disc's half widths, by row offset.
    os::Vector<std::int32_t> halfWidths;
};

class GlobeRim {
public:
    static constexpr std::uint32_t kSpace = 0xFF000000u;
    // Red 131, green 168, blue 201, opaque.
    static constexpr std::uint32_t kAtmosphere = 0xFFC9A883u;

    // Nothing without an atlas, in a tilted view or a flat top-down one, or
    // when the globe covers the screen.
    static void draw(RingMask& cache, graphics::Painter& painter, const MapViewport& view,
                     const map::Map* atlas);

    // The mask of the radii (reused when they are those of the cache);
    // false when it could not be held.
    static bool buildMask(RingMask& cache, std::int32_t inner, std::int32_t middle, std::int32_t outer);
};

}  // namespace render
