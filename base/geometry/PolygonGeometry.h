// Operations on polylines and polygons of integer points: nearest points,
// containment, intersections, clipping to rectangles, simplification and the
// third coordinate of Point3 runs.  The map readers, routing, search and the
// drawing code call them on arrays they own; nothing here keeps state.
//
// The rules of Geometry.h hold: products of coordinate differences are wide
// enough not to overflow, quotients truncate toward zero, and where the x
// difference is scaled by a cosine (Q15, 0x8000 = 1.0) it is the longitude
// difference measured at a latitude.  Floating point is used only where a
// function says so.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace os::geom {

// --- Nearest points ---------------------------------------------------------

// The point of segment a-b nearest to p (out) and the squared distance to it
// with x differences scaled by cosine.  inside tells whether p projects
// onto the segment: true from exactly over a up to short of b, false before
// a and from b on, where out is that end.  A segment of one point gives that
// point, inside.
std::int64_t nearestPointOnSegment(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                                   Point& out, bool& inside);
// The same distance in single precision.
float squaredDistanceToSegment(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                               Point& out);
// nearestPointOnSegment with the ends taken in lexicographic order (smaller x
// first, then smaller y), so that both directions of a segment give the same
// point.
std::int64_t nearestPointOnSegmentOrdered(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                                          Point& out, bool& inside);
// x and y as nearestPointOnSegment; out.z moves from a.z toward b.z in
// proportion to the unscaled distance from a.  A segment whose ends differ
// only in z gives a.z.
float nearestPointOnSegment3(const Point3& a, const Point3& b, const Point& p, std::int32_t cosine,
                             Point3& out);

using SegmentNearest = std::int64_t (*)(const Point& a, const Point& b, const Point& p, std::int32_t cosine,
                                        Point& out, bool& inside);

// The nearest point of a polyline (closed: a ring, the last point joined to
// the first) by the given per-segment operation.  Returns the best squared
// distance and writes its point and segment (segment i runs from point i);
// among equal distances the earliest segment wins.  -1 when there is no
// segment, the outputs then untouched.
std::int64_t nearestPointOnPolylineBy(const Point* points, std::uint32_t count, const Point& p,
                                      std::int32_t cosine, bool closed, Point& out, std::uint32_t& segment,
                                      SegmentNearest nearest);
std::int64_t nearestPointOnPolyline(const Point* points, std::uint32_t count, const Point& p,
                                    std::int32_t cosine, bool closed, Point& out, std::uint32_t& segment);
std::int64_t nearestPointOnPolylineOrdered(const Point* points, std::uint32_t count, const Point& p,
                                           std::int32_t cosine, bool closed, Point& out,
                                           std::uint32_t& segment);
// nearestPointOnPolyline's result in single precision (-1.0 for none).
float distanceToPolyline(const Point* points, std::uint32_t count, const Point& p, std::int32_t cosine,
                         bool closed, Point& out, std::uint32_t& segment);
// By nearestPointOnSegment3, in single precision; among equal distances the
// latest segment wins.  -1.0 when there is no segment.
float nearestPointOnPolyline3(const Point3* points, std::uint32_t count, const Point& p, std::int32_t cosine,
                              bool closed, Point3& out, std::uint32_t& segment);

// --- Polygons -----------------------------------------------------------------

// Even-odd rule with a ray from p toward decreasing x; the boundary counts as
// inside.  Fewer than three points: false.
bool pointInPolygon(const Point* polygon, std::uint32_t count, const Point& p);
// True when p is on the inner side of, or on, every edge ((b - a) x (p - a)
// <= 0: a polygon running clockwise on a y-up plane).  No points: true.
bool pointInConvexPolygon(const Point* polygon, std::uint32_t count, const Point& p);
// Whether the four points (xs[i], ys[i]) may reach into the convex polygon:
// false when some edge has all four on or outside its line ((b - a) x (q - a)
// >= 0), which separates them from the polygon; true otherwise.  A rectangle
// that only touches the polygon from outside is separated.
bool polygonSeparatesCorners(const Point* polygon, std::uint32_t count, const std::int64_t xs[4],
                             const std::int64_t ys[4]);
// polygonSeparatesCorners with the rectangle's corners: false only when the
// rectangle certainly lies outside the convex polygon.
bool convexPolygonMayOverlapRect(const Point* polygon, std::uint32_t count, const Rect& rect);
// Inside or on an edge of the triangle, whichever way it turns; three
// collinear corners contain nothing.
bool pointInTriangle(const Point& p, const Point& t0, const Point& t1, const Point& t2);

// --- Intersections ------------------------------------------------------------

// The crossing of the lines a-b and c-d.  False when they are parallel, with
// nothing written.  Otherwise out is the crossing (also when it lies beyond
// the segments, then held to the int32 range), onFirst and onSecond tell
// whether it lies on a-b and on c-d (ends included), and the crossing is at
// a + (b - a) * numerator / denominator.
bool lineIntersection(const Point& a, const Point& b, const Point& c, const Point& d, Point& out,
                      bool& onFirst, bool& onSecond, std::int64_t& denominator, std::int64_t& numerator);
bool intersectLines(const Point& a, const Point& b, const Point& c, const Point& d, Point& out, bool& onFirst,
                    bool& onSecond);
// True when the segments cross or touch; out is the crossing.
bool segmentsIntersect(const Point& a, const Point& b, const Point& c, const Point& d, Point& out);
// segmentsIntersect with out.z interpolated along a-b.
bool segmentsIntersect3(const Point3& a, const Point3& b, const Point& c, const Point& d, Point3& out);
// The same with c and d given as coordinates; out.z is a.z when a and b have
// the same z.
bool segmentIntersection3(const Point3& a, const Point3& b, std::int32_t cx, std::int32_t cy, std::int32_t dx,
                          std::int32_t dy, Point3& out);
// True when segment a-b meets an edge of the closed ring.
bool segmentCrossesRing(const Point& a, const Point& b, const Point* ring, std::uint32_t count);
// True when an edge of ring r (closing edge included) meets an edge of ring
// s.  firstInside, when given, receives whether r's first point lies in s.
bool ringsCross(const Point* r, std::uint32_t rCount, const Point* s, std::uint32_t sCount,
                bool* firstInside = nullptr);

// --- Clipping -----------------------------------------------------------------

// True when some part of a-b lies in the rectangle (bounds inclusive).  When
// both start and end are given they receive the part, computed in double
// precision and truncated toward zero.
bool clipSegment(const Rect& rect, const Point& a, const Point& b, Point* start = nullptr,
                 Point* end = nullptr);
// The closed polygon cut to the rectangle (bounds inclusive), written to out;
// returns the number of points written.  out must have room for 2 * count
// points.  A repeated point is dropped.  Should a cut outline need more room
// than that (only possible for outlines that wind across the rectangle's
// edges many times), it ends where the room ends.  Safe on any number of
// threads.
std::uint32_t clipPolygon(const Point* polygon, std::uint32_t count, const Rect& rect, Point* out);
// One stage of clipPolygon: the part of the closed polygon with x >= bound
// (clipAtLeast) or x <= bound (clipAtMost), written to out with x and y
// exchanged, so that the next stage cuts in y.  out must have room for
// 2 * count points.  Returns the number written.
std::uint32_t clipAtLeast(std::int32_t bound, const Point* polygon, std::uint32_t count, Point* out);
std::uint32_t clipAtMost(std::int32_t bound, const Point* polygon, std::uint32_t count, Point* out);

// --- Simplification -------------------------------------------------------------

// Farthest-point (Douglas-Peucker) simplification in place: points closer
// than tolerance (map units) to the chord of their range go; a point exactly
// at the tolerance stays.  x differences are scaled by the cosine of the
// first point's latitude.  Returns the number of points removed; the kept
// points are at the front in their order.  Fewer than three points: 0.
std::uint32_t simplifyPolyline(Point* points, std::uint32_t count, std::uint32_t tolerance);
std::uint32_t simplifyPolyline3(Point3* points, std::uint32_t count, std::uint32_t tolerance);
// The same between the points first and last of an array of count points,
// with the squared tolerance and the cosine given: the points after last
// move down behind the kept ones.  Returns the number removed.
std::uint32_t simplifyRange(Point* points, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                            std::uint64_t squaredTolerance, std::int32_t cosine);
std::uint32_t simplifyRange3(Point3* points, std::uint32_t count, std::uint32_t first, std::uint32_t last,
                             std::uint64_t squaredTolerance, std::int32_t cosine);

// --- The third coordinate -------------------------------------------------------

// p.z from a.z toward b.z in proportion to p's place between a and b on the
// longer axis of a-b.
void interpolateZAt(const Point3& a, Point3& p, const Point3& b);
// The z of the interior points from the first point's to the last's in
// proportion to the ground distance along the run.  Nothing changes with
// fewer than three points or equal end heights.
void interpolateZByDistance(Point3* points, std::uint32_t count);
// The z of the interior points from the first point's to the last's in
// proportion to the cumulative distances (count - 2 of them, the distance
// from the first point to each interior point) over total; then the first
// and last steps are made to move by at least one.  A total of 0 (all points
// at one place) leaves the first point's z on every interior point before
// that.
void distributeZ(Point3* points, std::uint32_t count, const std::int32_t* cumulative, std::int32_t total);
void reversePoints(Point* points, std::uint32_t count);
void reversePoints3(Point3* points, std::uint32_t count);

}  // namespace os::geom
