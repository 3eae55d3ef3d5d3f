// Antialiased lines with a border: a pen-coloured line whose two edges carry
// a band of Painter::borderWidth pixels in the border colour, blended by the
// coverage of the distance from the edge.
//
// Both walk the integer Bresenham path of the segment and keep, in 16.16,
// the signed distance of each path pixel from the ideal line.  At each path
// pixel two edge columns are drawn across the line: each writes the pen
// colour opaquely on the inner side of its edge first and then blends the
// border colour over the band.  The thin line puts both edges on the path
// pixel; the wide line puts them on the outer elements of Painter::stamp and
// stores the inner elements in the pen colour.
//
// The member is picked from the target's format and Painter::mode: modes 0
// and 2 blend plainly (plotAlpha, stamp plotStore); mode 1 writes the pen
// colour under mask1 (plotAlphaUnderMask, stamp plotMark) and the border
// through plotAlphaReclaim.  Other modes, palette surfaces and formats that
// cannot be drawn get nothing.  Every plot is clip-tested, so the points may
// lie anywhere.  A segment with from = to draws the column set of its single
// pixel as if walked towards +x (and the wide line the stamp around it); a
// segment whose deltas exceed 0x3FFFFFFF (beyond LineStepper) draws nothing.
//
// penValue and borderValue are native values of the target's format.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

// The one-pixel line with antialiased border edges.  Reads borderWidth,
// penWidth and lineMode (the coverage table), and, for the corner fringe at
// the end point only, the stamp with stampFirstStep and stampLastStep as the
// last stamp build left them.
void drawBorderedLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t penValue,
                        std::uint32_t borderValue);

// One segment of a wide bordered line: Painter::stamp (at least two
// elements) moved along the center line, with corner fringes at both ends
// when the stamp is diagonal (stampFirstStep above 0).
void drawBorderedWideLineAA(Painter& p, const Point& from, const Point& to, std::uint32_t penValue,
                            std::uint32_t borderValue);

}  // namespace graphics
