// The maneuver arrow that marks the next turn on the route (a band along the
// turn with an arrow head at its end), and the footprint of lines and arrows:
// their shape without colour, which darkens the pixels under it or is merged
// into the painter's 4-bit coverage mask.  Points carry heights.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "render/draw/PolylineStyle.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;

struct ManeuverArrow {
    // Nothing when the width is below 1; else the outline pass (with an
    // outline), then the fill pass.
    static void draw(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                     std::uint32_t count, const PolylineStyle& style);
    // In a row of the tilted view: ground selects the coverage form.
    static void drawInRow(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                          std::uint32_t count, const PolylineStyle& style, bool ground);
};

struct PolylineFootprint {
    // The footprint merged into the painter's coverage mask (raised lines of
    // the rows above the ground).
    static void drawInRow(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                          std::uint32_t count, const PolylineStyle& style);
};

}  // namespace render
