// The junction drawing of the next maneuver: the approach road, the other
// roads of the junction and the route as an arrow, or a roundabout, or a
// U-turn, drawn with the painter's polygons into a rectangle.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Geometry.h"

namespace graphics {

class Painter;

class GuidancePicture {
public:
    // Type 0 draws straight on whatever the turn; 7 a roundabout (flag: traffic on the
    // left); 9 and 10 mirror-image U-turns; any other an ordinary junction.  Colour 1 fills
    // the roads, colour 2 outlines them, colour 3 fills the route.  A rectangle without
    // width draws nothing.
    static void draw(Painter& painter, const Rect& rect, float turnAngle, std::int32_t pictureType,
                     std::uint8_t flag, const std::uint32_t* exitWord, std::uint32_t colour1,
                     std::uint32_t colour2, std::uint32_t colour3);
};

}  // namespace graphics
