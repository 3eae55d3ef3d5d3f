// The scratch copy of a pattern image that the pattern fills read from: the
// rows copy pixels without conversion, so the source is brought into the
// target's format first, into the painter's subPainter.
#pragma once

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"

namespace graphics {

struct PatternFill {
    // paint gets the painter and the native value of the style's colour
    // (the colour of partly covered pixels).  The style's whole source
    // surface is copied into painter.subPainter, which is remade when its
    // format or size does not match.  False when there is no pattern to
    // read: no source, an empty or uncopyable one, or no memory.
    static bool prepare(RowPaint& paint, Painter& painter, const FillStyle& style);
};

}  // namespace graphics
