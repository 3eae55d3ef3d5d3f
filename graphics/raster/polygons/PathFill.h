// Vector paths as the raster engine reads them, their flattening into integer
// device polygons, and the paints of the antialiased path fill (plain colour
// or gradient).  The vector-image layer builds the records; the painter only
// reads them.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

// Kinds of PathSegment; any other kind is drawn as a straight line.
enum SegmentKind : std::int32_t {
    SegmentLine = 0,
    SegmentCubic = 1,
    SegmentQuad = 2,
    SegmentEllipse = 3,
};

struct Point2f {
    float x;
    float y;
};

// The two inner control points of a cubic segment.
struct CubicControls {
    float x1;
    float y1;
    float x2;
    float y2;
};

// Arc parameters as the image layer reads them; the fill uses rx and ry only
// (an ellipse segment is a whole ellipse whatever its rotation and flags).
struct EllipseRadii {
    float rx;
    float ry;
    float rotation;
    std::uint8_t largeArc;
    std::uint8_t sweep;
};

// A segment from the current point to (x, y); index names its record in the
// array of its kind (0 for lines).
struct PathSegment {
    std::int32_t kind;
    float x;
    float y;
    std::int32_t index;
};

// A closed contour: its start, then its segments (closed implicitly).
struct PathContour {
    float startX = 0;
    float startY = 0;
    os::Vector<PathSegment> segments;
};

struct VectorPath {
    os::Vector<PathContour> contours;
    os::Vector<CubicControls> cubics;
    os::Vector<Point2f> quads;
    os::Vector<EllipseRadii> ellipses;

    // Flattens every contour into closed device polygons: device position =
    // trunc((path position + offset) * scale).  Points equal to the previous
    // one are not appended.  With two or more contours, ends receives each
    // contour's exclusive end index in points.  Returns the contour count.
    static std::uint32_t flatten(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                                 const VectorPath& path, os::Vector<Point>& points,
                                 os::Vector<std::uint32_t>& ends);
    // A whole ellipse of the radii around center in equal angle steps,
    // starting at (center.x + rx, center.y) and stopping one step short of it.
    static void flattenEllipse(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                               const EllipseRadii& radii, const Point2f& center, os::Vector<Point>& points);
};

struct PathTransform {
    static Point apply(float scaleX, float scaleY, float offsetX, float offsetY, const Point2f& p);
};

// Midpoint subdivision; every flat piece contributes its middle point (the
// curve's end point is left to the caller).  Non-finite control points emit
// nothing, and the subdivision stops at kMaxDepth levels.
struct Bezier {
    static constexpr std::int32_t kMaxDepth = 16;
    static void subdivideCubic(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                               const Point2f& p0, const Point2f& p1, const Point2f& p2, const Point2f& p3,
                               os::Vector<Point>& points);
    static void subdivideQuadratic(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                                   const Point2f& p0, const Point2f& p1, const Point2f& p2,
                                   os::Vector<Point>& points);
};

// Appends p unless it equals the last point; dropped when the list cannot grow.
void appendDevicePoint(os::Vector<Point>& points, const Point& p);

struct ColorStop {
    float offset;
    Color color;
};

// A gradient paint: stops in increasing offset order; (a..f) maps device
// pixels (X, Y) to gradient space (a X + c Y + e, b X + d Y + f); (x0, y0) is
// the start (linear) or the center (radial), (x1, y1) the linear end point;
// a radius greater than 0 selects the radial gradient.
struct GradientPaint {
    os::Vector<ColorStop> stops;
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    float x0 = 0, y0 = 0;
    float x1 = 0, y1 = 0;
    float radius = 0;

    // The colour at gradient parameter p (clamped to the end stops).  A
    // gradient without stops gives 0.
    Color colorAt(float p) const;
};

}  // namespace graphics
