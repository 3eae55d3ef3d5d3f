// Thick polylines already in the painter's whole-pixel coordinates, as the
// vector image renderer strokes them: every segment a filled quadrilateral
// of the stroke's width with flat ends, inner corners cut where the offset
// edges cross, outer corners closed by a bevel triangle.  Each piece is
// filled at once in the stroke's colour (Painter::fillPixelPolygon, so the
// painter's mode and antialias flag apply); there is no batch and no cap.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

class Painter;

// The width is in the units of the points; the colour is the painter's
// 32-bit colour with its alpha.
struct StrokeSpec {
    std::int32_t width = 0;
    Color color = 0;
};

class ScreenPolyline {
public:
    // Receives the pieces of a thick polyline in drawing order: the
    // quadrilateral of each segment, then the bevel of the corner it ends in.
    class PieceSink {
    public:
        virtual ~PieceSink() = default;
        virtual void piece(const Point* points, std::uint32_t count) = 0;
    };

    // Fills the pieces of the polyline; fewer than two points draw nothing.
    static void drawThick(Painter& painter, const Point* points, std::uint32_t count,
                          const StrokeSpec& stroke);

    // The pieces drawThick fills, handed to the sink instead.  Degenerate
    // quadrilaterals (those of zero-length segments) are left out.
    static void strokePieces(const Point* points, std::uint32_t count, std::int32_t width, PieceSink& sink);

    // The vector of length w perpendicular to (dx, dy), a quarter turn
    // clockwise on the screen (y down): (-dy w / len, dx w / len), each component rounded to nearest
    // with halves away from zero.  Returns len, the length of (dx, dy) by
    // os::hypot.  A width above 16383 is worked in 1/64 steps (w, dx and dy
    // divided by 64 first, truncating; the components and len multiplied by
    // 64 after).  A zero direction gives (0, 0) and 0.
    static std::uint32_t perpendicular(std::int32_t w, std::int32_t dx, std::int32_t dy, std::int32_t& outX,
                                       std::int32_t& outY);

    // out = base + direction * numerator / denominator, per component with a
    // wide product and a division truncating toward zero; the low 32 bits of
    // the sum.  A denominator of 0 leaves out at base.
    static void intersect(Point& out, const Point& base, const Point& direction, std::int64_t numerator,
                          std::int64_t denominator);
};

}  // namespace graphics
