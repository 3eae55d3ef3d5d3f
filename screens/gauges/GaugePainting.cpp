#include "screens/gauges/GaugePainting.h"

#include <algorithm>

namespace screens {

bool intersect(graphics::Rect& out, const graphics::Rect& a, const graphics::Rect& b) {
    // Decided before out is written: out may be a or b.
    const bool overlaps = a.overlapsPixels(b);
    const graphics::Rect overlap(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                                 std::min(a.y1, b.y1));
    out = overlap;
    return overlaps;
}

}  // namespace screens
