// Integer vector lengths, angle cosines and facet lighting for shaded
// markers drawn with painter polygons, and the scope that puts a painter's
// drawing mode back.  Rectangle bounds of point lists and the 24.8 to pixel
// rectangle conversion are os::Rect::boundsOfPoints, extendByPoint and
// fromFixed8.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Painter;

struct Geometry {
    // The rounded integer square root of x^2 + y^2, taken in 64 bits.
    static std::int32_t length(const Point& v);
    // The cosine of the angle at b between b - a and b - c, 256 being 1.0;
    // 0 for angles of 90 degrees and more, 256 when either vector is zero.
    static std::int32_t cosineAt(const Point& a, const Point& b, const Point& c);
    // The light on the facet b, c, d seen from l: the cosine at b between l
    // and the normal of the edge c-d that points toward the edge's middle.
    static std::int32_t facetCosine(const Point& l, const Point& b, const Point& c, const Point& d);
};

struct Colour {
    // Red, green and blue scaled by min(256, g + 92) / 256, alpha kept: a
    // light value of 164 or more leaves the colour as it is.
    static Color darken(Color colour, std::int32_t g);
};

// Remembers a painter's drawing mode and sets it back at the end of the
// scope (or at apply).
class PainterMode {
public:
    explicit PainterMode(Painter& painter);
    ~PainterMode() { apply(); }
    PainterMode(const PainterMode&) = delete;
    PainterMode& operator=(const PainterMode&) = delete;

    void apply();

private:
    Painter& painter_;
    std::int32_t mode_;
};

}  // namespace graphics
