// Which way text runs along a line: the reading angle that keeps a label
// upright on a segment, and whether a polyline mostly runs toward increasing
// x, so that a line label is laid along it or against it.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace os::geom {

// The angle in whole degrees, counter-clockwise on the screen, of text along
// a segment with y difference a and x difference b (screen y grows
// downward), turned by half a circle where it would read upside down: 0 for
// (0, 5), 180 for (0, -5), -90 for (5, 0), 90 for (-5, 0).  Taken from the
// table-driven arc tangent, rounded half up.
std::int32_t uprightAngleDegrees(std::int32_t a, std::int32_t b);
// A segment steeper than 16:1 runs forward when it goes down the screen
// (dy > 0); any other when it goes right (dx > 0).
bool segmentRunsForward(const Point& a, const Point& b);
// True for fewer than two points; else the answer of the first segment when
// every segment agrees with it, and otherwise whether the forward segments
// are strictly longer in sum than the others.
bool polylineRunsForward(const Point* points, std::uint32_t count);

}  // namespace os::geom
