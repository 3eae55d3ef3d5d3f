// Area labels of areas stored as several parts.  Neighbouring parts of a
// large area share edges; labelling each part alone would give one name per
// part, placed as if the area were cut along those edges.  Consecutive parts
// that share a chain of vertices are merged into one ring with the shared
// chain cut out, and each merged ring is handed to the label layout once.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace map {

class MapRenderContextSeam;

// The parts lie one after the other in points (pointCount of them);
// lengths lists their vertex counts and ends with 0.  Each merged ring goes
// to ctx.addAreaLabel with type, text and value.  A part that reaches past
// pointCount throws os::IOException ("IO Exception"); nothing is handed
// over for it or the parts after it.
void handOverMergedOutlines(MapRenderContextSeam& ctx, std::uint16_t type, const os::String& text,
                            std::int32_t value, const os::Point* points, std::uint32_t pointCount,
                            const std::uint16_t* lengths);

}  // namespace map
