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
struct FillStyle;
}  // namespace graphics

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

    // --- One-pixel lines, one of each per point kind ----------------------------------
    // Segment by segment: an outlined style's thin line is 5/7 fill and 2/7
    // outline; a dashed line restarts its pattern at every segment and lies
    // over a solid outline-coloured line when the style has an outline.
    static void drawThin(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                         std::uint32_t count, const PolylineStyle& style);
    static void drawThin(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                         std::uint32_t count, const PolylineStyle& style);
    static void drawThinUnprojected(const MapViewport& view, graphics::Painter& painter,
                                    const os::Point* points, std::uint32_t count, const PolylineStyle& style);
    static void drawThinScreen(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                               std::uint32_t count, const PolylineStyle& style);
    static void drawDashed(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                           std::uint32_t count, const PolylineStyle& style);
    static void drawDashed(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                           std::uint32_t count, const PolylineStyle& style);
    static void drawDashedUnprojected(const MapViewport& view, graphics::Painter& painter,
                                      const os::Point* points, std::uint32_t count,
                                      const PolylineStyle& style);
    static void drawDashedScreen(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                                 std::uint32_t count, const PolylineStyle& style);

    // --- Filled bands: one pass (outline or fill) ----------------------------------
    // The pieces of a pass go into one painter batch in the pass's colour:
    // the outline pass is width + outlineWidth / 2 pixels wide, the fill
    // pass width - 2 outlineWidth.  With heights, the higher end of a ramp is
    // rounded whatever the style says.
    static void drawBand(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                         std::uint32_t count, const PolylineStyle& style, bool outline);
    static void drawBand(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                         std::uint32_t count, const PolylineStyle& style, bool outline);
    static void drawBandScreen(const MapViewport& view, graphics::Painter& painter, const os::Point* points,
                               std::uint32_t count, const PolylineStyle& style, bool outline);

    // Caps into the painter's open batch, in the units of the band's points
    // (map units; 16.16 pixels for the screen members).  v is the band's
    // offset at the end: the start offset at the first point, its negation
    // at the last.  A round cap is a five-point half disc of radius |v|
    // beyond the end; a square cap (fill pass only) reaches two pixels
    // beyond it.
    static void addRoundCap(const MapViewport& view, graphics::Painter& painter,
                            const graphics::FillStyle& fill, const os::Point& center, const os::Point& v);
    static void addRoundCap(const MapViewport& view, graphics::Painter& painter,
                            const graphics::FillStyle& fill, const os::Point3& center, const os::Point& v);
    static void addRoundCapScreen(graphics::Painter& painter, const graphics::FillStyle& fill,
                                  const os::Point& center, const os::Point& v);
    static void addSquareCap(const MapViewport& view, graphics::Painter& painter,
                             const graphics::FillStyle& fill, const os::Point& center, const os::Point& v,
                             bool outline);
    static void addSquareCap(const MapViewport& view, graphics::Painter& painter,
                             const graphics::FillStyle& fill, const os::Point3& center, const os::Point& v,
                             bool outline);
    static void addSquareCapScreen(graphics::Painter& painter, const graphics::FillStyle& fill,
                                   const os::Point& center, const os::Point& v, bool outline);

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
