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
    // One pass, each piece filled at once in the pass's colour: the outline
    // pass is wider and, with the wrapped start cap, reaches 1.5 outline
    // widths behind the first point; the fill pass's head ends 2.4 outline
    // widths short of the outline's tip.
    static void drawPass(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                         std::uint32_t count, const PolylineStyle& style, bool outline);
    // The fill pass's shape without the start wrap, every piece covered into
    // the painter's coverage layer at once instead of filled.
    static void drawCoveragePass(const MapViewport& view, graphics::Painter& painter,
                                 const os::Point3* points, std::uint32_t count, const PolylineStyle& style,
                                 bool outline);
};

struct PolylineFootprint {
    // The footprint merged into the painter's coverage mask (raised lines of
    // the rows above the ground).
    static void drawInRow(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                          std::uint32_t count, const PolylineStyle& style);
    // The shape of the line into the painter's open polygon batch, without a
    // fill style.  Thin and dashed styles give one-pixel coverage lines.
    // elevated: a raised line's footprint, whose ends on the ground are
    // shortened by 10 pixels and whose raised ends get round caps.
    static void add(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                    std::uint32_t count, const PolylineStyle& style, bool elevated);
    // One-pixel coverage lines along the segments; toMask merges them into
    // the coverage layer, else they darken the pixels.
    static void addThin(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                        std::uint32_t count, bool toMask);
    // A half disc of radius |v| beyond the point (v the band's offset there).
    static void addRoundCap(const MapViewport& view, graphics::Painter& painter, const os::Point3& at,
                            const os::Point& v);
};

}  // namespace render
