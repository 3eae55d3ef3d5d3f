// Tests on decoded triangle lists for identify and search: whether a point
// lies in a mesh, and how far it is from one.  Index lists come from map
// data; a triangle with an index past the points is left out, never read.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

class Triangles {
public:
    // The triangles are the index list's entries three at a time, or
    // without a list the points three at a time.  Fewer than 3 points:
    // false.
    static bool holdsPoint(const os::Point* points, std::uint32_t count, const std::uint16_t* indices,
                           std::uint32_t indexCount, const os::Point& point);
    // The nearest point of the triangle's three edges (x differences scaled
    // by the Q15 cosine) replaces best and bestPoint when it is nearer.
    static void nearestOnTriangle(const os::Point& a, const os::Point& b, const os::Point& c,
                                  const os::Point& point, std::int32_t cosine, std::int64_t& best,
                                  os::Point& bestPoint);
};

}  // namespace map
