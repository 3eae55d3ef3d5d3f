// Every line-shaped map object (roads, railways, borders, water lines,
// tracks, overlay lines) is drawn through one of four entries, one for each
// kind of point the drawing code holds: flat points already projected for
// the view, points with a height, plain map points and screen points in
// 16.16 fixed point.  Each chooses from the style a thin line, a dashed line,
// a filled band or a textured band; bands run an outline pass and a fill
// pass with the painter's mode set around them.  Whatever the kind, what
// reaches the painter is in 24.8 fixed-point pixels.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "render/draw/PolylineStyle.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;

struct MapPolyline {
    // --- The entries (count at least 2; callers skip shorter lines) -------------
    static void drawFlat(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                         std::uint32_t count, const PolylineStyle& style);
    static void drawWithHeight(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                               std::uint32_t count, const PolylineStyle& style);
    static void drawUnprojected(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                                std::uint32_t count, const PolylineStyle& style);
    // Points in 16.16 screen pixels.
    static void drawScreen(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                           std::uint32_t count, const PolylineStyle& style);

    // --- Filled bands: one pass (outline or fill) ----------------------------------
    static void drawBand(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                         std::uint32_t count, const PolylineStyle& style, bool outline);
    static void drawBand(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                         std::uint32_t count, const PolylineStyle& style, bool outline);
    static void drawBandScreen(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                               std::uint32_t count, const PolylineStyle& style, bool outline);

    // --- Textured bands: one pass --------------------------------------------------
    static void drawTexturedBand(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                                 std::uint32_t count, const PolylineStyle& style, bool outline);
    static void drawTexturedBand(const MapViewport& view, graphics::Painter& painter,
                                 const os::Point3* points, std::uint32_t count, const PolylineStyle& style,
                                 bool outline);
    static void drawTexturedBandScreen(const MapViewport& view, graphics::Painter& painter,
                                       const os::Point* points, std::uint32_t count,
                                       const PolylineStyle& style, bool outline);
    // The skin's road rows draw all outlines, then all fills, without
    // touching the painter's mode: fill clear runs only the outline pass
    // (and only with an outline), fill set only the fill pass.
    static void drawTexturedBandPasses(const MapViewport& view, graphics::Painter& painter,
                                       const os::Point3* points, std::uint32_t count,
                                       const PolylineStyle& style, bool fill);
};

}  // namespace render
