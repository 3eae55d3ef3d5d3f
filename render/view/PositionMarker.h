// The vehicle's position on the 2D map: a faceted arrow along the heading,
// or a disc without one, drawn with painter polygons; and the questions map
// code asks about the position (is there one, where on the screen, where for
// a view).
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class MapViewportSeam;
class Painter;
struct MarkerStyle;
}  // namespace graphics

namespace map {
class MapRenderContextSeam;
}

namespace app {
class VehiclePosition;
}

namespace render {

class PositionMarker {
public:
    // The arrow as drawn: 24.8 screen points after the view's transform.
    struct Arrow {
        // A0 rear right, A1 rear notch, A2 rear left, A3 tip, A4 = A0.
        os::Point outline[5];
        os::Point apex;
        bool hasShadow = false;
        os::Point shadow[5];
        // Left front, right front, right back, left back.
        graphics::Color facets[4] = {0, 0, 0, 0};
    };

    // Each question is asked of the vehicle position the frame was given.
    //
    // Draws the marker and sets dirty to the pixels it covered, {1, 1, 0, 0}
    // when nothing was drawn.
    static void draw(graphics::Painter& painter, const map::MapRenderContextSeam& frame,
                     app::VehiclePosition& vehicle, os::Rect& dirty);
    // A valid matched fix, or a last known position other than (0, 0).
    static bool hasPosition(app::VehiclePosition& vehicle);
    // The position's whole-pixel screen point; false without a position or
    // when the frame does not show it.
    static bool screenPoint(const map::MapRenderContextSeam& frame, app::VehiclePosition& vehicle,
                            os::Point& out);
    // The position for a view with the override applied, and its heading in
    // whole degrees (the view's rotation + 90 without a valid one); false
    // without a position or when the view's screen does not show it.
    static bool viewPosition(const graphics::MapViewportSeam& viewport, app::VehiclePosition& vehicle,
                             os::Point3& out, std::int32_t& heading, bool& hasHeading);
    // The viewport's override point replaces (x, y) while its flag is set,
    // unless the fix processor runs in mode 1.
    static void applyOverride(std::int32_t& x, std::int32_t& y, const graphics::MapViewportSeam& viewport,
                              app::VehiclePosition& vehicle);

    // The marker size in pixels from the skin's size record.
    static std::int32_t markerSize(const graphics::MapViewportSeam& viewport,
                                   const graphics::MarkerStyle& style);
    // The arrow of size S for the heading (degrees) about the 24.8 screen
    // point q, lit from the lower right.
    static Arrow arrowGeometry(const graphics::MapViewportSeam& viewport, const os::Point& q,
                               std::int32_t size, float heading, graphics::Color fill,
                               graphics::Color outline1, graphics::Color outline2);
};

}  // namespace render
