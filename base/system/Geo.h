// The geodesic helpers that unit formatting and the route point list need of
// route management: map units to degrees and the bearing between two map
// points.  Map points hold longitude (x) and latitude (y) in 2^31 units per
// full turn.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace os {

namespace geo {

// value * 360 / 2^31.
double unitsToDegrees(std::int32_t units);

// The initial great-circle bearing from a to b in degrees clockwise from
// north, in [0, 360).  Equal points give 0.  The longitude difference is
// taken the short way round, so points either side of the date line work.
double bearing(const os::Point& a, const os::Point& b);

}  // namespace geo

}  // namespace os
