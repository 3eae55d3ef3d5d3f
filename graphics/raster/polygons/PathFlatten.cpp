// Flattening of vector paths into integer device polygons: lines as they
// are, cubic and quadratic curves by midpoint subdivision, ellipses in equal
// angle steps.  Everything runs in single precision in the order written
// below so that the device points match bit for bit.
#include <cmath>
#include <cstdint>

#include "graphics/raster/polygons/PathFill.h"

namespace graphics {

namespace {

// Paths come from image files: a coordinate that overflows or is not a
// number must still give a point that the polygon filler can clip, so the
// device range is held well inside int32.
constexpr float kDeviceLimit = 1073741824.0f;  // 2^30

// Casting a float outside int32, or a NaN, to an integer is undefined, so both are settled before
// the cast. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2, so everything strictly
// between -1 and 1 lands on 0.
std::int32_t toDevice(float v) {
    if (std::isnan(v)) return 0;
    if (v >= kDeviceLimit) return static_cast<std::int32_t>(kDeviceLimit);
    if (v <= -kDeviceLimit) return -static_cast<std::int32_t>(kDeviceLimit);
    return static_cast<std::int32_t>(v);  // toward zero
}

bool finite(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Ellipses are bounded like the curves: at most 2^16 points each.
constexpr std::uint32_t kMaxEllipsePoints = 65536;

struct Mapping {
    float sx, sy, ox, oy;
    void emit(os::Vector<Point>& points, const Point2f& p) const {
        appendDevicePoint(points, PathTransform::apply(sx, sy, ox, oy, p));
    }
};

Point2f mid(const Point2f& a, const Point2f& b) { return Point2f{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// Splits at the curve's midpoint until a piece is flat, then emits only that piece's own midpoint.
// Neither the end points nor the split points are emitted; the caller supplies p0 and p3.
void cubic(const Mapping& m, double tolerance, const Point2f& p0, const Point2f& p1, const Point2f& p2,
           const Point2f& p3, std::int32_t depth, os::Vector<Point>& points) {
    const Point2f m01 = mid(p0, p1);
    const Point2f m12 = mid(p1, p2);
    const Point2f m23 = mid(p2, p3);
    const Point2f m012 = mid(m01, m12);
    const Point2f m123 = mid(m12, m23);
    const Point2f mm = mid(m012, m123);
    const float e1 = p2.x + p0.x - 2.0f * p1.x;
    const float e2 = p2.y + p0.y - 2.0f * p1.y;
    const float e3 = p3.x + p1.x - 2.0f * p2.x;
    const float e4 = p1.y + p3.y - 2.0f * p2.y;
    // The sum of the second differences is 0 for evenly spaced collinear controls and grows with
    // the bend. For (0,0), (0,4), (4,4), (4,0) it is 16, and each half has 3, so a tolerance of 4
    // gives two points. If the differences overflow to NaN, the comparison with the tolerance is
    // false and only the depth ends the recursion.
    const double d = std::fabs(static_cast<double>(e4)) + std::fabs(static_cast<double>(e3)) +
                     std::fabs(static_cast<double>(e2)) + std::fabs(static_cast<double>(e1));
    // The depth bound ends curves that never get flat (overflowing ones).
    if (d <= tolerance || depth >= Bezier::kMaxDepth) {
        m.emit(points, mm);
        return;
    }
    // The half at p0 goes first so that the points come out in path order.
    cubic(m, tolerance, p0, m01, m012, mm, depth + 1, points);
    cubic(m, tolerance, mm, m123, m23, p3, depth + 1, points);
}

void quadratic(const Mapping& m, double tolerance, const Point2f& p0, const Point2f& p1, const Point2f& p2,
               std::int32_t depth, os::Vector<Point>& points) {
    const Point2f m01 = mid(p0, p1);
    const Point2f m12 = Point2f{(p2.x + p1.x) * 0.5f, (p2.y + p1.y) * 0.5f};
    const Point2f mm = Point2f{(m12.x + m01.x) * 0.5f, (m12.y + m01.y) * 0.5f};
    const float e1 = p0.x - p1.x;
    const float e2 = p0.y - p1.y;
    const float e3 = p2.x - p1.x;
    const float e4 = p2.y - p1.y;
    // Unlike the cubic test, this adds up the lengths of the two control legs, so even a straight
    // curve is split while it is long. With (0,0), (8,0), (16,0) and tolerance 4 the sum goes 16,
    // 8, 4, and the four pieces emit x = 2, 6, 10, 14.
    const double d = std::fabs(static_cast<double>(e1)) + std::fabs(static_cast<double>(e2)) +
                     std::fabs(static_cast<double>(e3)) + std::fabs(static_cast<double>(e4));
    if (d <= tolerance || depth >= Bezier::kMaxDepth) {
        m.emit(points, mm);
        return;
    }
    quadratic(m, tolerance, p0, m01, mm, depth + 1, points);
    quadratic(m, tolerance, mm, m12, p2, depth + 1, points);
}

}  // namespace

// Drops a point equal to the last one only; a later return to an earlier point is kept.
void appendDevicePoint(os::Vector<Point>& points, const Point& p) {
    if (!points.isEmpty() && points.back().x == p.x && points.back().y == p.y) return;
    points.pushBack(p);  // dropped when the list cannot grow
}

Point PathTransform::apply(float scaleX, float scaleY, float offsetX, float offsetY, const Point2f& p) {
    const float x = (p.x + offsetX) * scaleX;
    const float y = (p.y + offsetY) * scaleY;
    return Point{toDevice(x), toDevice(y)};
}

void Bezier::subdivideCubic(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                            const Point2f& p0, const Point2f& p1, const Point2f& p2, const Point2f& p3,
                            os::Vector<Point>& points) {
    // One control point that is not finite drops the whole curve, and flatten then joins its ends
    // with a straight line. The tolerance is compared before the mapping, so it is in path units
    // and the scale does not refine the curve.
    if (!finite(p0) || !finite(p1) || !finite(p2) || !finite(p3)) return;
    const Mapping m{scaleX, scaleY, offsetX, offsetY};
    cubic(m, tolerance, p0, p1, p2, p3, 0, points);
}

void Bezier::subdivideQuadratic(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                                const Point2f& p0, const Point2f& p1, const Point2f& p2,
                                os::Vector<Point>& points) {
    if (!finite(p0) || !finite(p1) || !finite(p2)) return;
    const Mapping m{scaleX, scaleY, offsetX, offsetY};
    quadratic(m, tolerance, p0, p1, p2, 0, points);
}

void VectorPath::flattenEllipse(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                                const EllipseRadii& radii, const Point2f& center, os::Vector<Point>& points) {
    const float rx = radii.rx;
    const float ry = radii.ry;
    if (!std::isfinite(rx) || !std::isfinite(ry) || !finite(center)) return;
    const float r =
        static_cast<float>((std::fabs(static_cast<double>(rx)) + std::fabs(static_cast<double>(ry))) * 0.5);
    // With r the mean radius, q is the cosine of half the step, so a larger r or a smaller
    // tolerance gives more points. For r = 10 and tolerance 0.1 the step is about 0.2817, count is
    // about 22.8 and n is 22. A negative tolerance with a larger r makes q exceed 1, so acos gives
    // NaN and nothing is drawn.
    const float q = r / (r + tolerance);
    const float step = static_cast<float>(2.0 * std::acos(static_cast<double>(q)));
    const float twoPi = 6.2831855f;
    const double count = static_cast<double>(twoPi / step) + 0.5;
    if (std::isnan(count) || count < 1.0) return;
    // A step that rounds to 0 (huge radius, tiny tolerance) would ask for
    // endless points.
    const std::uint32_t n = count >= static_cast<double>(kMaxEllipsePoints)
                                ? kMaxEllipsePoints
                                : static_cast<std::uint32_t>(count);
    // Dividing the full turn again by the whole n spaces the points evenly, with no short last
    // step.
    const float dTheta = twoPi / static_cast<float>(n);
    const Mapping m{scaleX, scaleY, offsetX, offsetY};
    for (std::uint32_t i = 0; i < n; ++i) {
        // The angle is multiplied out from i, not summed, so rounding errors do not build up.
        // Angle 0 is the point at center.x + rx, and it is not repeated at the end.
        const float theta = static_cast<float>(i) * dTheta;
        const double t = theta;
        const Point2f p{static_cast<float>(static_cast<double>(rx) * std::cos(t) + center.x),
                        static_cast<float>(static_cast<double>(ry) * std::sin(t) + center.y)};
        m.emit(points, p);
    }
}

// Appends all contours to one list without clearing it and returns their number. Only with two or
// more contours does ends receive the list size after each: contours of 4 and 3 points in an empty
// list give 4 and 7. A single contour leaves ends as it was.
std::uint32_t VectorPath::flatten(float scaleX, float scaleY, float offsetX, float offsetY, float tolerance,
                                  const VectorPath& path, os::Vector<Point>& points,
                                  os::Vector<std::uint32_t>& ends) {
    const std::uint32_t contourCount = path.contours.size();
    if (contourCount == 0) return 0;
    const Mapping m{scaleX, scaleY, offsetX, offsetY};
    for (const PathContour& contour : path.contours) {
        Point2f current{contour.startX, contour.startY};
        // A new contour starts with its own point, even when it repeats the
        // previous contour's last one.
        points.pushBack(PathTransform::apply(scaleX, scaleY, offsetX, offsetY, current));
        for (const PathSegment& s : contour.segments) {
            const Point2f end{s.x, s.y};
            // The unsigned cast turns a negative index into a huge one, so the single size test
            // below rejects it too.
            const auto index = static_cast<std::uint32_t>(s.index);
            switch (s.kind) {
            case SegmentCubic:
                if (index < path.cubics.size()) {
                    const CubicControls& c = path.cubics[index];
                    Bezier::subdivideCubic(scaleX, scaleY, offsetX, offsetY, tolerance, current,
                                           Point2f{c.x1, c.y1}, Point2f{c.x2, c.y2}, end, points);
                }
                break;
            case SegmentQuad:
                if (index < path.quads.size())
                    Bezier::subdivideQuadratic(scaleX, scaleY, offsetX, offsetY, tolerance, current,
                                               path.quads[index], end, points);
                break;
            // The segment's end is the ellipse's point at angle 0, so the centre lies rx to its
            // left: end (30,10) with rx 10 gives centre (20,10). Emitting the end afterwards
            // closes the ring.
            case SegmentEllipse:
                if (index < path.ellipses.size()) {
                    const EllipseRadii& e = path.ellipses[index];
                    flattenEllipse(scaleX, scaleY, offsetX, offsetY, tolerance, e, Point2f{s.x - e.rx, s.y},
                                   points);
                }
                break;
            default:
                break;
            }
            // Runs for every kind: it is all a line needs, it completes the curves, which stop
            // short of their end, and it replaces a segment whose index was rejected by a straight
            // line.
            m.emit(points, end);
            current = end;
        }
        if (contourCount > 1) ends.pushBack(points.size());
    }
    return contourCount;
}

}  // namespace graphics
