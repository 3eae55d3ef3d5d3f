// Cutting geometry to a rectangle before it is rasterized: one segment to a
// closed rectangle, a polyline of three-coordinate points to a half-open one
// (the third value interpolated at the cuts), and a closed polygon to a closed
// rectangle.  Integer arithmetic only; crossings truncate toward zero.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

// Replaces p0 and p1 by the ends of the part of the segment inside r
// (x0 <= x <= x1, y0 <= y <= y1), p0 staying the end nearer to the given p0.
// False when nothing is inside or what is left is a single point; a
// zero-length segment inside is kept.
bool clipSegmentToRect(const Rect& r, Point& p0, Point& p1);

// Writes the part of the polyline inside r (x0 <= x < x1, y0 <= y < y1) to out
// and returns the number of points written.  Where the line leaves and comes
// back, the exit crossing is joined directly to the entry crossing; a segment
// with both ends outside is dropped, so r should reach beyond the view.  out
// must have room for 2 * count - 1 points.
std::int32_t clipPolylineToRect(const Point3* points, std::int32_t count, const Rect& r, Point3* out);

// Clips the closed polygon to r (x0 <= x <= x1, y0 <= y <= y1) into out (its
// old contents are dropped) and returns the vertex count, 0 when nothing is
// left or memory runs out.  The passes share one process-wide scratch buffer:
// not for two threads at once.
std::int32_t clipPolygonToRect(const Point* in, std::int32_t count, const Rect& r, os::Vector<Point>& out);

// The crossing of segment p-q with the line through (a, b) in direction
// (c, d).  An end on the line is its own crossing (p before q); ends on the
// same side give false.  z is interpolated along the segment's longer axis.
bool intersectSegmentWithLine(const Point3& p, const Point3& q, std::int32_t a, std::int32_t b,
                              std::int32_t c, std::int32_t d, Point3& out);

// The point of segment a-b at abscissa x, interpolated from the end with the
// larger x (a when both are equal), so an edge gives the same crossing in
// either direction.  a.x and b.x must differ.
Point crossingAtX(std::int32_t x, const Point& a, const Point& b);

// One pass of the polygon clipper: keeps the half-plane x >= e (MinX) or
// x <= e (MaxX) of the closed polygon, writing every point with x and y
// exchanged so that the next pass again works on the first coordinate.  out
// is emptied first; false when memory runs out.
bool clipPolygonMinX(std::int32_t e, const Point* in, std::uint32_t count, os::Vector<Point>& out);
bool clipPolygonMaxX(std::int32_t e, const Point* in, std::uint32_t count, os::Vector<Point>& out);

}  // namespace graphics
