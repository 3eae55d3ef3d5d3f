#include "graphics/raster/core/Clippers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "base/testing/RefusingHeap.h"

namespace os {

inline void PrintTo(const Point3& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

}  // namespace os

namespace graphics {

namespace {

const Rect kBox(0, 0, 10, 10);

bool insideClosed(const Rect& r, const Point& p) {
    return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
}

// --- Segments -------------------------------------------------------------------

TEST(ClipSegment, CasesAgainstAClosedRectangle) {
    struct Case {
        const char* what;
        Point p0, p1;
        bool visible;
        Point q0, q1;  // the ends after clipping, when visible
    };
    const Case cases[] = {
        {"horizontal through", {-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
        {"horizontal reversed", {20, 5}, {-10, 5}, true, {10, 5}, {0, 5}},
        {"vertical touching the top", {5, -10}, {5, 0}, false, {}, {}},
        {"vertical entering", {5, -10}, {5, 1}, true, {5, 0}, {5, 1}},
        {"vertical touching the bottom going up", {5, 20}, {5, 10}, false, {}, {}},
        {"vertical leaving from the top edge", {5, 0}, {5, -10}, false, {}, {}},
        {"vertical leaving from the bottom edge", {5, 10}, {5, 30}, false, {}, {}},
        {"vertical beside", {11, -5}, {11, 5}, false, {}, {}},
        {"horizontal touching the left", {-10, 5}, {0, 5}, false, {}, {}},
        {"diagonal through corners", {-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
        {"diagonal reversed", {15, 15}, {-5, -5}, true, {10, 10}, {0, 0}},
        {"zero length inside", {3, 3}, {3, 3}, true, {3, 3}, {3, 3}},
        {"zero length outside", {30, 3}, {30, 3}, false, {}, {}},
        {"inside", {1, 2}, {9, 8}, true, {1, 2}, {9, 8}},
        {"all left", {-5, -20}, {-1, 30}, false, {}, {}},
        {"all below", {-5, 11}, {20, 30}, false, {}, {}},
        {"leaving right", {5, 5}, {25, 15}, true, {5, 5}, {10, 7}},
        {"entering from the left", {-15, 0}, {5, 10}, true, {0, 7}, {5, 10}},
        {"missing the corner", {-5, 3}, {3, -5}, false, {}, {}},
        {"touching one corner only", {-5, 5}, {5, -5}, false, {}, {}},
        // One x-edge crossing at a corner that the y edges find again: the
        // far crossing is on y1 or y0 by the signs of the differences.
        {"corner x0, same signs", {-1, -2}, {6, 12}, true, {0, 0}, {5, 10}},
        {"corner x0, opposite signs", {-1, 12}, {6, -2}, true, {0, 10}, {5, 0}},
        {"corner x1, opposite signs", {11, -2}, {4, 12}, true, {10, 0}, {5, 10}},
        {"corner x1, same signs", {11, 12}, {4, -2}, true, {10, 10}, {5, 0}},
        // Crossings truncate toward zero from p0.
        {"truncation", {-3, 1}, {13, 8}, true, {0, 2}, {10, 6}},  // 2.31 and 6.69
        {"from an edge outwards", {0, 5}, {20, 20}, true, {0, 5}, {6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Point p0 = c.p0, p1 = c.p1;
        ASSERT_EQ(clipSegmentToRect(kBox, p0, p1), c.visible);
        if (c.visible) {
            EXPECT_EQ(p0, c.q0);
            EXPECT_EQ(p1, c.q1);
        }
    }
}

TEST(ClipSegment, ExtremeCoordinatesLandOnTheRectangle) {
    Point p0{INT32_MIN, INT32_MIN}, p1{INT32_MAX, INT32_MAX};
    ASSERT_TRUE(clipSegmentToRect(kBox, p0, p1));
    EXPECT_EQ(p0, (Point{0, 0}));
    EXPECT_EQ(p1, (Point{10, 10}));

    const Rect screen(0, 0, 639, 479);
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> near(-100, 700);
    int visible = 0;
    for (int i = 0; i < 20000; ++i) {
        // One end near the screen, the other anywhere in the int32 plane.
        Point a{near(random), near(random)}, b{any(random), any(random)};
        if (i % 2) std::swap(a, b);
        if (!clipSegmentToRect(screen, a, b)) continue;
        ++visible;
        ASSERT_TRUE(insideClosed(screen, a)) << i;
        ASSERT_TRUE(insideClosed(screen, b)) << i;
    }
    EXPECT_GT(visible, 1000);
}

TEST(ClipSegment, KeepsWhatIsVisibleAndStaysOnTheLine) {
    const Rect r(0, 0, 40, 30);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> coordinate(-60, 100);
    for (int i = 0; i < 20000; ++i) {
        const Point a{coordinate(random), coordinate(random)};
        const Point b{coordinate(random), coordinate(random)};
        Point p0 = a, p1 = b;
        const bool visible = clipSegmentToRect(r, p0, p1);
        SCOPED_TRACE(::testing::Message()
                     << "(" << a.x << ", " << a.y << ") - (" << b.x << ", " << b.y << ")");
        // A point of the segment well inside must keep it visible.
        bool deepInside = false;
        for (int k = 0; k <= 64 && !deepInside; ++k) {
            const double x = a.x + (b.x - a.x) * k / 64.0;
            const double y = a.y + (b.y - a.y) * k / 64.0;
            deepInside = x > r.x0 + 1.5 && x < r.x1 - 1.5 && y > r.y0 + 1.5 && y < r.y1 - 1.5;
        }
        if (deepInside) {
            ASSERT_TRUE(visible);
        }
        if (!visible) continue;
        ASSERT_TRUE(insideClosed(r, p0));
        ASSERT_TRUE(insideClosed(r, p1));
        ASSERT_FALSE(p0 == p1 && !(a == b));
        // Both ends stay within a unit of the line, and in order along it.
        if (a == b) continue;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        auto across = [&](const Point& p) { return ((p.x - a.x) * dy - (p.y - a.y) * dx) / length; };
        auto along = [&](const Point& p) { return ((p.x - a.x) * dx + (p.y - a.y) * dy) / length; };
        EXPECT_LE(std::fabs(across(p0)), 1.0);
        EXPECT_LE(std::fabs(across(p1)), 1.0);
        EXPECT_LT(along(p0), along(p1) + 2.0);
    }
}

// --- Polylines ------------------------------------------------------------------

std::vector<Point3> clipPolyline(const std::vector<Point3>& points, const Rect& r) {
    // Exactly the room the clipper asks for, 2 * count - 1 points, so that
    // AddressSanitizer sees any write beyond it.
    std::vector<Point3> out(points.empty() ? 0 : 2 * points.size() - 1);
    const std::int32_t n =
        clipPolylineToRect(points.data(), static_cast<std::int32_t>(points.size()), r, out.data());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST(ClipPolyline, LeavingAndReenteringJoinsTheCrossings) {
    const Rect r(0, 0, 100, 100);
    const std::vector<Point3> line = {{10, 10, 1}, {150, 10, 1}, {150, 50, 1}, {10, 50, 1}};
    EXPECT_EQ(clipPolyline(line, r),
              (std::vector<Point3>{{10, 10, 1}, {99, 10, 1}, {99, 50, 1}, {10, 50, 1}}));

    // Leaving through the top and coming back through the left.
    const std::vector<Point3> around = {{50, 50, 0}, {50, -50, 0}, {-50, 20, 0}, {20, 20, 0}};
    EXPECT_EQ(clipPolyline(around, r),
              (std::vector<Point3>{{50, 50, 0}, {50, 0, 0}, {0, 20, 0}, {20, 20, 0}}));
}

TEST(ClipPolyline, InterpolatesZAlongTheLongerAxis) {
    const Rect r(0, 0, 100, 100);
    // Halfway along x from z 0 to z 100.
    EXPECT_EQ(clipPolyline({{-99, 50, 0}, {99, 50, 100}}, r),
              (std::vector<Point3>{{0, 50, 50}, {99, 50, 100}}));
    // Steep: along y.  Leaves through the bottom line y = 99 at a quarter.
    EXPECT_EQ(clipPolyline({{50, 79, 0}, {52, 159, 400}}, r),
              (std::vector<Point3>{{50, 79, 0}, {50, 99, 100}}));
    // Equal z is copied whatever the geometry.
    EXPECT_EQ(clipPolyline({{50, 50, -7}, {300, 170, -7}}, r),
              (std::vector<Point3>{{50, 50, -7}, {99, 73, -7}}));
}

TEST(ClipPolyline, SkipsRepeatsAndDropsWhatIsOutside) {
    const Rect r(0, 0, 100, 100);
    EXPECT_EQ(clipPolyline({{5, 5, 0}, {5, 5, 0}, {6, 5, 0}, {6, 5, 0}}, r),
              (std::vector<Point3>{{5, 5, 0}, {6, 5, 0}}));
    // Same place, other z: a point of its own.
    EXPECT_EQ(clipPolyline({{5, 5, 0}, {5, 5, 1}}, r), (std::vector<Point3>{{5, 5, 0}, {5, 5, 1}}));
    // Half-open: x1 and y1 are outside.
    EXPECT_EQ(clipPolyline({{100, 5, 0}, {5, 100, 0}, {-1, -1, 0}}, r), std::vector<Point3>{});
    // Both ends outside: the piece between is not drawn.
    EXPECT_EQ(clipPolyline({{-10, 50, 0}, {110, 50, 0}}, r), std::vector<Point3>{});
    EXPECT_EQ(clipPolyline({}, r), std::vector<Point3>{});
    // An end on the border: its own crossing, written once.
    EXPECT_EQ(clipPolyline({{-10, 50, 0}, {0, 50, 0}, {10, 50, 0}}, r),
              (std::vector<Point3>{{0, 50, 0}, {10, 50, 0}}));
}

TEST(ClipPolyline, AnInsideEndOnOneEdgeLineStillReachesTheFarEdge) {
    // The start lies on the left edge line and the line leaves on the right:
    // the left line's crossing is the start itself, which must not be taken
    // for the exit.
    const Rect r(0, 0, 100, 100);
    EXPECT_EQ(clipPolyline({{0, 50, 0}, {200, 50, 0}}, r), (std::vector<Point3>{{0, 50, 0}, {99, 50, 0}}));
    EXPECT_EQ(clipPolyline({{40, 0, 0}, {40, 300, 0}}, r), (std::vector<Point3>{{40, 0, 0}, {40, 99, 0}}));
    // Coming in from the right to a point on the left edge.
    EXPECT_EQ(clipPolyline({{200, 50, 0}, {0, 50, 0}}, r), (std::vector<Point3>{{99, 50, 0}, {0, 50, 0}}));
}

TEST(ClipPolyline, OutputStaysInsideAndWithinTwiceTheCount) {
    const Rect r(-50, -50, 50, 50);
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> near(-80, 80);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (int round = 0; round < 500; ++round) {
        std::vector<Point3> line;
        for (int i = 0; i < 12; ++i) {
            const bool far = round % 3 == 0 && i % 2;  // zig-zags through the int32 plane
            line.push_back(
                Point3{far ? any(random) : near(random), far ? any(random) : near(random), near(random)});
        }
        for (const Point3& p : clipPolyline(line, r)) {
            ASSERT_TRUE(r.contains(p.xy())) << round;
            ASSERT_GE(p.z, -80);
            ASSERT_LE(p.z, 80);
        }
    }
}

TEST(IntersectSegmentWithLine, EndsOnTheLineSidesAndTruncation) {
    Point3 out;
    // x = 0 through (0, 0) in direction (0, 1).
    EXPECT_TRUE(intersectSegmentWithLine({0, 3, 1}, {5, 9, 2}, 0, 0, 0, 1, out));
    EXPECT_EQ(out, (Point3{0, 3, 1}));  // p first
    EXPECT_TRUE(intersectSegmentWithLine({5, 9, 2}, {0, 3, 1}, 0, 0, 0, 1, out));
    EXPECT_EQ(out, (Point3{0, 3, 1}));
    EXPECT_FALSE(intersectSegmentWithLine({1, 3, 1}, {5, 9, 2}, 0, 0, 0, 1, out));
    EXPECT_FALSE(intersectSegmentWithLine({-1, 3, 1}, {-5, 9, 2}, 0, 0, 0, 1, out));
    // y = 0.5 and y = -0.5 both truncate to 0.
    EXPECT_TRUE(intersectSegmentWithLine({-10, -3, 0}, {10, 4, 100}, 0, 0, 0, 1, out));
    EXPECT_EQ(out, (Point3{0, 0, 50}));
    EXPECT_TRUE(intersectSegmentWithLine({-10, -4, 0}, {10, 3, 100}, 0, 0, 0, 1, out));
    EXPECT_EQ(out, (Point3{0, 0, 50}));
    // A slanted line: y = x through (2, 2), direction (1, 1).
    EXPECT_TRUE(intersectSegmentWithLine({0, 10, 0}, {10, 0, 10}, 2, 2, 1, 1, out));
    EXPECT_EQ(out, (Point3{5, 5, 5}));
    // The whole int32 range.
    EXPECT_TRUE(intersectSegmentWithLine({INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX},
                                         0, 0, 0, 1, out));
    EXPECT_EQ(out, (Point3{0, 0, 0}));
}

// --- Polygons -------------------------------------------------------------------

std::vector<Point> clipPolygon(const std::vector<Point>& in, const Rect& r) {
    os::Vector<Point> out;
    const std::int32_t n = clipPolygonToRect(in.data(), static_cast<std::int32_t>(in.size()), r, out);
    EXPECT_EQ(static_cast<std::uint32_t>(n), out.size());
    return std::vector<Point>(out.begin(), out.end());
}

// The same closed polygon, whichever vertex it starts at.
::testing::AssertionResult sameCycle(const std::vector<Point>& got, const std::vector<Point>& want) {
    if (got.size() == want.size()) {
        for (std::size_t start = 0; start < got.size() || start == 0; ++start) {
            bool same = true;
            for (std::size_t i = 0; i < got.size() && same; ++i)
                same = got[(start + i) % got.size()] == want[i];
            if (same) return ::testing::AssertionSuccess();
        }
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "got";
    for (const Point& p : got) failure << " (" << p.x << ", " << p.y << ")";
    return failure;
}

TEST(ClipPolygon, InsideLargerAndOutside) {
    const Rect r(0, 0, 100, 100);
    EXPECT_TRUE(sameCycle(clipPolygon({{10, 10}, {90, 20}, {40, 80}}, r), {{10, 10}, {90, 20}, {40, 80}}));
    EXPECT_TRUE(sameCycle(clipPolygon({{-50, -50}, {150, -50}, {150, 150}, {-50, 150}}, r),
                          {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    EXPECT_TRUE(sameCycle(clipPolygon({{-50, 150}, {150, 150}, {150, -50}, {-50, -50}}, r),
                          {{0, 100}, {100, 100}, {100, 0}, {0, 0}}));
    EXPECT_TRUE(clipPolygon({{200, 10}, {300, 10}, {250, 90}}, r).empty());
    // A triangle around the rectangle: the four corners, turning the same way.
    EXPECT_TRUE(sameCycle(clipPolygon({{-1000, -1000}, {1000, -1000}, {0, 1000}}, r),
                          {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    EXPECT_TRUE(clipPolygon({}, r).empty());
    EXPECT_TRUE(clipPolygon({{5, 5}}, r).empty());
    // Repeated vertices are skipped; a vertex on the border is kept once.
    EXPECT_TRUE(
        sameCycle(clipPolygon({{0, 0}, {0, 0}, {50, 0}, {50, 0}, {0, 50}}, r), {{0, 0}, {50, 0}, {0, 50}}));
}

TEST(ClipPolygon, ATriangleCanClipToSevenVertices) {
    // More than twice the input count: the output grows past 6.
    const Rect r(0, 0, 100, 100);
    EXPECT_TRUE(sameCycle(clipPolygon({{50, -40}, {140, 50}, {-40, 130}}, r),
                          {{0, 100}, {0, 54}, {28, 0}, {90, 0}, {100, 10}, {100, 67}, {26, 100}}));
}

TEST(ClipPolygon, CrossingsAreTheSameWhicheverWayAnEdgeIsWalked) {
    // crossingAtX interpolates from the end with the larger x.
    EXPECT_EQ(crossingAtX(0, Point{-3, 0}, Point{4, 10}), (Point{0, 5}));
    EXPECT_EQ(crossingAtX(0, Point{4, 10}, Point{-3, 0}), (Point{0, 5}));
    EXPECT_EQ(crossingAtX(0, Point{-4, 10}, Point{3, 0}), (Point{0, 4}));  // 4.29 from (3, 0)
    EXPECT_EQ(crossingAtX(5, Point{INT32_MIN, INT32_MIN}, Point{INT32_MAX, INT32_MAX}), (Point{5, 5}));

    // One pass keeps x >= 0 and writes (y, x).
    const Point square[] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    os::Vector<Point> out;
    ASSERT_TRUE(clipPolygonMinX(0, square, 4, out));
    EXPECT_EQ(std::vector<Point>(out.begin(), out.end()),
              (std::vector<Point>{{-10, 0}, {-10, 10}, {10, 10}, {10, 0}}));
    ASSERT_TRUE(clipPolygonMaxX(0, square, 4, out));
    EXPECT_EQ(std::vector<Point>(out.begin(), out.end()),
              (std::vector<Point>{{-10, -10}, {-10, 0}, {10, 0}, {10, -10}}));
}

TEST(ClipPolygon, ExtremeCoordinatesStayInside) {
    const Rect r(-20, -10, 30, 40);
    EXPECT_TRUE(sameCycle(clipPolygon({{INT32_MIN, INT32_MIN},
                                       {INT32_MAX, INT32_MIN},
                                       {INT32_MAX, INT32_MAX},
                                       {INT32_MIN, INT32_MAX}},
                                      r),
                          {{-20, -10}, {30, -10}, {30, 40}, {-20, 40}}));
    std::mt19937 random(17);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    int drawn = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<Point> polygon;
        for (int i = 0; i < 3 + round % 6; ++i) polygon.push_back(Point{any(random), any(random)});
        const std::vector<Point> out = clipPolygon(polygon, r);
        drawn += out.size() > 2;
        for (const Point& p : out) ASSERT_TRUE(insideClosed(r, p)) << round;
    }
    EXPECT_GT(drawn, 100);
}

// An independent reference: the intersection area of a convex polygon with
// a rectangle, clipped in double precision.
double clippedArea(std::vector<std::pair<double, double>> poly, const Rect& r) {
    auto clipHalf = [&poly](auto inside, auto crossing) {
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& a = poly[(i + poly.size() - 1) % poly.size()];
            const auto& b = poly[i];
            if (inside(b)) {
                if (!inside(a)) out.push_back(crossing(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(crossing(a, b));
            }
        }
        poly = out;
    };
    auto atX = [](double x) {
        return [x](auto a, auto b) {
            return std::pair<double, double>{x, a.second + (x - a.first) * (b.second - a.second) /
                                                               (b.first - a.first)};
        };
    };
    auto atY = [](double y) {
        return [y](auto a, auto b) {
            return std::pair<double, double>{a.first +
                                                 (y - a.second) * (b.first - a.first) / (b.second - a.second),
                                             y};
        };
    };
    clipHalf([&](auto p) { return p.first >= r.x0; }, atX(r.x0));
    clipHalf([&](auto p) { return p.first <= r.x1; }, atX(r.x1));
    clipHalf([&](auto p) { return p.second >= r.y0; }, atY(r.y0));
    clipHalf([&](auto p) { return p.second <= r.y1; }, atY(r.y1));
    double twice = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    return std::fabs(twice) / 2;
}

// Convex hull (monotone chain), counter-clockwise in y-up terms.
std::vector<Point> convexHull(std::vector<Point> p) {
    std::sort(p.begin(), p.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return std::int64_t{a.x - o.x} * (b.y - o.y) - std::int64_t{a.y - o.y} * (b.x - o.x);
    };
    std::vector<Point> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

TEST(ClipPolygon, ConvexPolygonsKeepTheAreaOfTheIntersection) {
    std::mt19937 random(23);
    std::uniform_int_distribution<std::int32_t> coordinate(-3000, 6000);
    std::uniform_int_distribution<std::int32_t> corner(0, 1500);
    std::uniform_int_distribution<std::int32_t> side(200, 3000);
    int clipped = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::int32_t x0 = corner(random), y0 = corner(random);
        const Rect r(x0, y0, x0 + side(random), y0 + side(random));
        std::vector<Point> cloud;
        for (int i = 0; i < 3 + round % 10; ++i)
            cloud.push_back(Point{coordinate(random), coordinate(random)});
        std::vector<Point> hull = convexHull(cloud);
        if (hull.size() < 3) continue;
        if (round % 2) std::reverse(hull.begin(), hull.end());  // both orientations

        const std::vector<Point> out = clipPolygon(hull, r);
        SCOPED_TRACE(round);
        for (const Point& p : out) ASSERT_TRUE(insideClosed(r, p));
        std::vector<std::pair<double, double>> exact;
        for (const Point& p : hull) exact.emplace_back(p.x, p.y);
        const double want = clippedArea(exact, r);
        const double got =
            out.size() < 3 ? 0.0
                           : std::fabs(static_cast<double>(geom::signedArea2(out.data(), out.size()))) / 2;
        // Every vertex lies within two units of the exact one (a crossing
        // truncates, and may be taken from an already truncated crossing),
        // which moves the area by at most two units times half the distance
        // between its neighbours: the rectangle's diagonal per vertex.
        const double diagonal = std::hypot(r.width(), r.height());
        const double tolerance = static_cast<double>(out.size()) * diagonal + 1;
        ASSERT_NEAR(got, want, tolerance);
        if (out.size() >= 3 && want > 0) {
            ++clipped;
            // Orientation is kept.
            EXPECT_EQ(geom::signedArea2(out.data(), out.size()) > 0,
                      geom::signedArea2(hull.data(), static_cast<std::uint32_t>(hull.size())) > 0);
        }
    }
    EXPECT_GT(clipped, 1000);
}

// A nine-pointed star around the rectangle: every edge cuts through it, and
// the clipped outline has 25 vertices, more than 2 * (9 + 2).
const std::vector<Point> kStar = {{336, 138}, {-249, 64},  {326, -66}, {-170, 253}, {187, -216},
                                  {13, 347},  {-16, -242}, {212, 302}, {-188, -131}};

TEST(ClipPolygon, OutputGrowsBeyondAnyMultipleOfTheCount) {
    const Rect r(0, 0, 100, 100);
    const std::vector<Point> out = clipPolygon(kStar, r);
    ASSERT_EQ(out.size(), 25u);
    for (const Point& p : out) EXPECT_TRUE(insideClosed(r, p));
}

TEST(ClipPolygon, DrawsNothingWhenMemoryRunsOut) {
    const Rect r(0, 0, 100, 100);
    const std::vector<Point> triangle = {{50, -40}, {140, 50}, {-40, 130}};
    os::Vector<Point> out;
    {
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        EXPECT_EQ(clipPolygonToRect(triangle.data(), 3, r, out), 0);
        EXPECT_EQ(out.size(), 0u);
    }
    // Room for 2 * (count + 2) but not for what the star needs: the growth
    // is refused and nothing is drawn, rather than a part of the outline.
    ASSERT_EQ(clipPolygonToRect(kStar.data(), 9, r, out), 25);  // scratch grown
    os::Vector<Point> exact;
    ASSERT_TRUE(exact.reserve(22));
    {
        os::testing::RefusingHeap refuse;
        refuse.refuseAll(true);
        EXPECT_EQ(clipPolygonToRect(kStar.data(), 9, r, exact), 0);
        EXPECT_EQ(exact.size(), 0u);
        // Enough room everywhere: no allocation, the full result.
        EXPECT_EQ(clipPolygonToRect(kStar.data(), 9, r, out), 25);
    }
}

}  // namespace

}  // namespace graphics
