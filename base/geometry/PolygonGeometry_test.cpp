#include "base/geometry/PolygonGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "base/testing/RefusingHeap.h"

namespace os {

// Readable failures for points in vectors and comparisons.
inline void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Point3& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace {

using Points = std::vector<Point>;
using Points3 = std::vector<Point3>;

constexpr std::int32_t kCos1 = 0x8000;
constexpr std::int32_t kSixty = 0x15555555;  // 60 degrees, cosine 0.5

// --- Nearest points ---------------------------------------------------------

TEST(NearestPoint, OnASegmentClampsToTheEndsAndTellsWhetherPProjectsInside) {
    struct Case {
        const char* name;
        Point a, b, p;
        std::int32_t cosine;
        Point out;
        bool inside;
        std::int64_t squared;
    };
    const Case cases[] = {
        {"beyond a along the line", {0, 0}, {10, 0}, {-5, 3}, kCos1, {0, 0}, false, 34},
        {"perpendicular over a", {0, 0}, {10, 0}, {0, 7}, kCos1, {0, 0}, true, 49},
        {"beyond b", {0, 0}, {10, 0}, {15, 2}, kCos1, {10, 0}, false, 29},
        {"perpendicular over b", {0, 0}, {10, 0}, {10, 5}, kCos1, {10, 0}, false, 25},
        {"inside", {0, 0}, {10, 0}, {4, 3}, kCos1, {4, 0}, true, 9},
        // t = 0.5: (3.5, 1.5) rounds half up to (4, 2), and the distance is
        // measured to that rounded point.
        {"rounded half up", {0, 0}, {7, 3}, {2, 5}, kCos1, {4, 2}, true, 13},
        // The x differences count half at a cosine of 0.5, before a as well.
        {"half cosine inside", {0, 0}, {0, 100}, {60, 50}, 0x4000, {0, 50}, true, 900},
        {"half cosine before a", {0, 0}, {10, 0}, {-20, 0}, 0x4000, {0, 0}, false, 100},
        {"one point", {7, 7}, {7, 7}, {10, 11}, kCos1, {7, 7}, true, 25},
        // Differences beyond 32 bits.
        {"far apart",
         {-2000000000, 0},
         {2000000000, 0},
         {0, -2000000000},
         kCos1,
         {0, 0},
         true,
         std::int64_t{4000000000000000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point out{-1, -1};
        bool inside = !c.inside;
        EXPECT_EQ(geom::nearestPointOnSegment(c.a, c.b, c.p, c.cosine, out, inside), c.squared);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(inside, c.inside);
        out = Point{-1, -1};
        EXPECT_FLOAT_EQ(geom::squaredDistanceToSegment(c.a, c.b, c.p, c.cosine, out),
                        static_cast<float>(c.squared));
        EXPECT_EQ(out, c.out);
    }
}

TEST(NearestPoint, OrderedSegmentsGiveTheSamePointBothWays) {
    // The exact nearest point is (3.5, 17.5); rounded from either end it
    // differs by one unit in y.  The ordered form always works from the
    // lower-left end.
    const Point a{0, 0}, b{5, 25}, p{1, 18};
    Point forward, backward;
    bool inside = false;
    geom::nearestPointOnSegment(a, b, p, kCos1, forward, inside);
    geom::nearestPointOnSegment(b, a, p, kCos1, backward, inside);
    EXPECT_EQ(forward, (Point{4, 18}));
    EXPECT_EQ(backward, (Point{4, 17}));
    Point ordered;
    geom::nearestPointOnSegmentOrdered(b, a, p, kCos1, ordered, inside);
    EXPECT_EQ(ordered, forward);
    geom::nearestPointOnSegmentOrdered(a, b, p, kCos1, ordered, inside);
    EXPECT_EQ(ordered, forward);
    // Equal x: the smaller y comes first.
    geom::nearestPointOnSegment(Point{0, 0}, Point{4, 9}, Point{3, 1}, kCos1, forward, inside);
    geom::nearestPointOnSegmentOrdered(Point{4, 9}, Point{0, 0}, Point{3, 1}, kCos1, ordered, inside);
    EXPECT_EQ(ordered, forward);
}

TEST(NearestPoint, ThirdCoordinateFollowsTheDistanceFromTheFirstEnd) {
    Point3 out;
    EXPECT_FLOAT_EQ(geom::nearestPointOnSegment3({0, 0, 0}, {10, 0, 100}, {3, 4}, kCos1, out), 16.0f);
    EXPECT_EQ(out, (Point3{3, 0, 30}));
    EXPECT_FLOAT_EQ(geom::nearestPointOnSegment3({0, 0, 7}, {10, 0, 7}, {3, 4}, kCos1, out), 16.0f);
    EXPECT_EQ(out, (Point3{3, 0, 7}));
    // Truncated toward zero: 3 of 7 units of a drop of 100.
    geom::nearestPointOnSegment3({0, 0, 0}, {0, 7, -100}, {1, 3}, kCos1, out);
    EXPECT_EQ(out, (Point3{0, 3, -42}));
    // Ends that differ only in z: the first end's height, no division by 0.
    EXPECT_FLOAT_EQ(geom::nearestPointOnSegment3({5, 5, 10}, {5, 5, 20}, {8, 9}, kCos1, out), 25.0f);
    EXPECT_EQ(out, (Point3{5, 5, 10}));
}

TEST(NearestPoint, OnAPolylineEqualDistancesGoToTheEarliestSegmentAndInTheFloatFormToTheLatest) {
    // (5, 5) is 5 from the first segment and from the second.
    const Points line = {{0, 0}, {10, 0}, {10, 10}};
    Point out;
    std::uint32_t segment = 99;
    EXPECT_EQ(geom::nearestPointOnPolyline(line.data(), 3, {5, 5}, kCos1, false, out, segment), 25);
    EXPECT_EQ(segment, 0u);
    EXPECT_EQ(out, (Point{5, 0}));
    EXPECT_FLOAT_EQ(geom::distanceToPolyline(line.data(), 3, {5, 5}, kCos1, false, out, segment), 25.0f);
    EXPECT_EQ(segment, 0u);
    EXPECT_EQ(geom::nearestPointOnPolylineOrdered(line.data(), 3, {5, 5}, kCos1, false, out, segment), 25);
    EXPECT_EQ(segment, 0u);

    const Points3 line3 = {{0, 0, 0}, {10, 0, 10}, {10, 10, 30}};
    Point3 out3;
    EXPECT_FLOAT_EQ(geom::nearestPointOnPolyline3(line3.data(), 3, {5, 5}, kCos1, false, out3, segment),
                    25.0f);
    EXPECT_EQ(segment, 1u);
    EXPECT_EQ(out3, (Point3{10, 5, 20}));
}

TEST(NearestPoint, RingsCloseOnTheFirstPointAndNoSegmentLeavesTheOutputs) {
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Point out;
    std::uint32_t segment = 99;
    // Nearest to the closing edge (0, 10) -> (0, 0).
    EXPECT_EQ(geom::nearestPointOnPolyline(square.data(), 4, {-3, 4}, kCos1, true, out, segment), 9);
    EXPECT_EQ(segment, 3u);
    EXPECT_EQ(out, (Point{0, 4}));
    EXPECT_EQ(geom::nearestPointOnPolyline(square.data(), 4, {-3, 4}, kCos1, false, out, segment), 9 + 16);
    EXPECT_EQ(segment, 0u);

    const Points3 square3 = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 40}};
    Point3 out3;
    EXPECT_FLOAT_EQ(geom::nearestPointOnPolyline3(square3.data(), 4, {-3, 4}, kCos1, true, out3, segment),
                    9.0f);
    EXPECT_EQ(segment, 3u);
    EXPECT_EQ(out3, (Point3{0, 4, 16}));  // 6 of 10 down from 40

    // No segment: -1 and the outputs as they were.
    for (std::uint32_t count : {0u, 1u}) {
        out = Point{77, 77};
        segment = 99;
        EXPECT_EQ(geom::nearestPointOnPolyline(square.data(), count, {1, 1}, kCos1, false, out, segment), -1);
        EXPECT_FLOAT_EQ(geom::distanceToPolyline(square.data(), count, {1, 1}, kCos1, false, out, segment),
                        -1.0f);
        EXPECT_FLOAT_EQ(geom::nearestPointOnPolyline3(square3.data(), count, {1, 1}, kCos1, false, out3,
                                                      segment),
                        -1.0f);
        EXPECT_EQ(out, (Point{77, 77}));
        EXPECT_EQ(segment, 99u);
    }
    EXPECT_EQ(geom::nearestPointOnPolyline(square.data(), 0, {1, 1}, kCos1, true, out, segment), -1);
    // A ring of one point has the one segment from that point to itself.
    EXPECT_EQ(geom::nearestPointOnPolyline(square.data(), 1, {3, 4}, kCos1, true, out, segment), 25);
    EXPECT_EQ(out, (Point{0, 0}));
}

// --- Point in polygon -----------------------------------------------------------

TEST(PointInPolygon, BoundaryCountsAsInsideAndVerticesOnTheRayCountOnce) {
    struct Case {
        const char* name;
        Points polygon;
        Point p;
        bool inside;
    };
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Points diamond = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
    const Case cases[] = {
        {"square inside", square, {5, 5}, true},
        {"square vertex", square, {10, 10}, true},
        {"square bottom edge", square, {5, 0}, true},
        {"square top edge", square, {5, 10}, true},
        {"square left edge", square, {0, 5}, true},
        {"square right of it", square, {11, 5}, false},
        {"square left of it", square, {-1, 5}, false},
        {"square below it", square, {5, -1}, false},
        {"sloped edge", {{0, 0}, {10, 0}, {0, 10}}, {5, 5}, true},
        {"inside the slope", {{0, 0}, {10, 0}, {0, 10}}, {4, 5}, true},
        {"outside the slope", {{0, 0}, {10, 0}, {0, 10}}, {6, 5}, false},
        // Vertex 0 lies on P's line to its left: one crossing there (the walk
        // comes round to it), none at (10, 5) on the right.
        {"diamond centre", diamond, {5, 5}, true},
        {"diamond near its right vertex", diamond, {9, 5}, true},
        {"diamond vertex 0", diamond, {0, 5}, true},
        {"diamond left of vertex 0", diamond, {-1, 5}, false},
        {"diamond right of both vertices", diamond, {11, 5}, false},
        // Vertices that touch the line from one side count nothing.
        {"spike from above", {{0, 10}, {5, 5}, {10, 10}, {10, 20}, {0, 20}}, {8, 5}, false},
        {"spike from below", {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {0, 10}}, {8, 5}, true},
        {"spike from below, on it", {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {0, 10}}, {5, 5}, true},
        // A run along the line left of P, entered from above, left below.
        {"run crossed", {{0, 10}, {0, 5}, {3, 5}, {3, 0}, {10, 0}, {10, 10}}, {5, 5}, true},
        {"run touched", {{0, 10}, {0, 5}, {3, 5}, {3, 10}, {10, 10}, {10, 20}, {0, 20}}, {5, 5}, false},
        {"repeated vertices", {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}, {5, 5}, true},
        {"two points", {{0, 0}, {10, 10}}, {5, 5}, false},
        {"all at one place", {{5, 5}, {5, 5}, {5, 5}}, {5, 5}, false},
        {"all on the line beside P", {{0, 5}, {1, 5}, {2, 5}}, {5, 5}, false},
        {"all on the line through P", {{0, 5}, {1, 5}, {7, 5}}, {5, 5}, true},
        {"bow tie, between its halves", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {5, 2}, false},
        {"bow tie, in a half", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {2, 5}, true},
        {"bow tie, at its crossing", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geom::pointInPolygon(c.polygon.data(), static_cast<std::uint32_t>(c.polygon.size()), c.p),
                  c.inside);
    }
    EXPECT_FALSE(geom::pointInPolygon(square.data(), 0, {5, 5}));
}

TEST(PointInPolygon, ALongRunThroughVertexZeroIsWalkedOnceMore) {
    // Vertex 0 starts a run of six horizontal edges on P's line, left of P;
    // the walk meets the run's arrival (from above) only at the end and passes
    // the run again.  Counting its edges on both passes against the vertex
    // count (11) would have given up and reported P outside.
    Points polygon = {{0, 5}, {1, 5}, {2, 5},  {3, 5},   {4, 5}, {5, 5},
                      {6, 5}, {7, 0}, {20, 0}, {20, 10}, {0, 10}};
    const auto n = static_cast<std::uint32_t>(polygon.size());
    for (std::uint32_t turn = 0; turn < n; ++turn) {
        SCOPED_TRACE(::testing::Message() << "starting at vertex " << turn);
        EXPECT_TRUE(geom::pointInPolygon(polygon.data(), n, {10, 5}));
        EXPECT_TRUE(geom::pointInPolygon(polygon.data(), n, {19, 5}));
        EXPECT_FALSE(geom::pointInPolygon(polygon.data(), n, {21, 5}));
        EXPECT_FALSE(geom::pointInPolygon(polygon.data(), n, {-1, 5}));
        std::rotate(polygon.begin(), polygon.begin() + 1, polygon.end());
    }
}

// The even-odd rule with exact integer crossings and every boundary point
// inside; zero-length edges are no boundary.
bool evenOddModel(const Points& polygon, const Point& p) {
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    bool odd = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        if (a == b) continue;
        const std::int64_t cross =
            std::int64_t{b.x - a.x} * (p.y - a.y) - std::int64_t{b.y - a.y} * (p.x - a.x);
        if (cross == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
            std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y))
            return true;
        if ((a.y > p.y) != (b.y > p.y)) {
            // (crossing x - p.x) times (b.y - a.y).
            const std::int64_t side =
                std::int64_t{a.x - p.x} * (b.y - a.y) + std::int64_t{p.y - a.y} * (b.x - a.x);
            if (b.y > a.y ? side < 0 : side > 0) odd = !odd;
        }
    }
    return odd;
}

TEST(PointInPolygon, AgreesWithTheEvenOddRuleOnSmallGridsFromEveryStartVertex) {
    // Small coordinates make the single-precision crossings exact, and a grid
    // of 7 x 7 puts many vertices and edges on P's line.
    std::mt19937 random(52);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 6);
    std::uniform_int_distribution<std::uint32_t> size(3, 9);
    for (int round = 0; round < 3000; ++round) {
        Points polygon(size(random));
        for (Point& v : polygon) v = Point{coordinate(random), coordinate(random)};
        const Point p{coordinate(random), coordinate(random)};
        const bool want = evenOddModel(polygon, p);
        for (std::size_t turn = 0; turn < polygon.size(); ++turn) {
            ASSERT_EQ(geom::pointInPolygon(polygon.data(), static_cast<std::uint32_t>(polygon.size()), p),
                      want)
                << "round " << round << ", start " << turn << ", P " << ::testing::PrintToString(p)
                << ", polygon " << ::testing::PrintToString(polygon);
            std::rotate(polygon.begin(), polygon.begin() + 1, polygon.end());
        }
    }
}

TEST(ConvexTests, InnerSideIsTheRightOfEachEdgeOnAYUpPlane) {
    // Clockwise on a y-up plane.
    const Points square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_TRUE(geom::pointInConvexPolygon(square.data(), 4, {5, 5}));
    EXPECT_TRUE(geom::pointInConvexPolygon(square.data(), 4, {0, 5}));
    EXPECT_TRUE(geom::pointInConvexPolygon(square.data(), 4, {10, 10}));
    EXPECT_FALSE(geom::pointInConvexPolygon(square.data(), 4, {11, 5}));
    EXPECT_FALSE(geom::pointInConvexPolygon(square.data(), 4, {5, -1}));
    EXPECT_TRUE(geom::pointInConvexPolygon(square.data(), 0, {500, 500}));
    const Points counterClockwise = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_FALSE(geom::pointInConvexPolygon(counterClockwise.data(), 4, {5, 5}));

    struct Case {
        Rect rect;
        bool mayOverlap;
    };
    const Case cases[] = {
        {Rect(5, 5, 20, 20), true},   {Rect(2, 2, 3, 3), true},
        {Rect(-5, -5, 15, 15), true}, {Rect(10, 0, 20, 10), false},  // touches the edge x = 10 from outside
        {Rect(11, 0, 20, 10), false}, {Rect(0, -9, 10, -1), false},
        {Rect(0, 10, 10, 10), false}, {Rect(9, 10, 20, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1);
        EXPECT_EQ(geom::convexPolygonMayOverlapRect(square.data(), 4, c.rect), c.mayOverlap);
        const std::int64_t xs[4] = {c.rect.x0, c.rect.x1, c.rect.x1, c.rect.x0};
        const std::int64_t ys[4] = {c.rect.y0, c.rect.y0, c.rect.y1, c.rect.y1};
        EXPECT_EQ(geom::polygonSeparatesCorners(square.data(), 4, xs, ys), c.mayOverlap);
    }
}

TEST(ConvexTests, PointInTriangleEitherWayRound) {
    const Point a{0, 0}, b{10, 0}, c{0, 10};
    for (const bool reversed : {false, true}) {
        const Point& t1 = reversed ? c : b;
        const Point& t2 = reversed ? b : c;
        EXPECT_TRUE(geom::pointInTriangle({2, 2}, a, t1, t2));
        EXPECT_TRUE(geom::pointInTriangle({5, 5}, a, t1, t2));  // on the sloped edge
        EXPECT_TRUE(geom::pointInTriangle({0, 0}, a, t1, t2));
        EXPECT_FALSE(geom::pointInTriangle({6, 5}, a, t1, t2));
        EXPECT_FALSE(geom::pointInTriangle({-1, 2}, a, t1, t2));
    }
    EXPECT_FALSE(geom::pointInTriangle({1, 1}, {0, 0}, {1, 1}, {2, 2}));  // collinear corners
}

// --- Intersections ------------------------------------------------------------

TEST(Intersections, LinesMeetWhereverTheyAreNotParallel) {
    struct Case {
        const char* name;
        Point a, b, c, d;
        bool crossing;
        Point at;
        bool onFirst, onSecond;
        std::int64_t denominator, numerator;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {10, 0}, {5, -5}, {5, 5}, true, {5, 0}, true, true, 100, 50},
        {"negative denominator", {0, 0}, {10, 0}, {5, 5}, {5, -5}, true, {5, 0}, true, true, -100, -50},
        {"meeting at ends", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true, {10, 0}, true, true, 100, 100},
        {"beyond both", {0, 0}, {1, 1}, {5, 0}, {5, 1}, true, {5, 5}, false, false, 1, 5},
        {"beyond the second", {0, 0}, {10, 10}, {5, 0}, {5, 1}, true, {5, 5}, true, false, 10, 5},
        // (0, 0) + (7, 3) * 5 / 7: y truncated from 15/7.
        {"truncated", {0, 0}, {7, 3}, {5, -10}, {5, 10}, true, {5, 2}, true, true, 140, 100},
        {"parallel", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false, {}, false, false, 0, 0},
        {"collinear", {0, 0}, {10, 0}, {5, 0}, {20, 0}, false, {}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point at{-7, -7};
        bool onFirst = !c.onFirst, onSecond = !c.onSecond;
        std::int64_t denominator = 99, numerator = 99;
        EXPECT_EQ(geom::lineIntersection(c.a, c.b, c.c, c.d, at, onFirst, onSecond, denominator, numerator),
                  c.crossing);
        EXPECT_EQ(denominator, c.denominator);
        if (!c.crossing) {
            EXPECT_EQ(at, (Point{-7, -7}));
            EXPECT_EQ(numerator, 99);
            continue;
        }
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(onFirst, c.onFirst);
        EXPECT_EQ(onSecond, c.onSecond);
        EXPECT_EQ(numerator, c.numerator);
        at = Point{};
        EXPECT_TRUE(geom::intersectLines(c.a, c.b, c.c, c.d, at, onFirst, onSecond));
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(geom::segmentsIntersect(c.a, c.b, c.c, c.d, at), c.onFirst && c.onSecond);
    }
}

TEST(Intersections, HeightsAlongTheFirstSegment) {
    Point3 out;
    EXPECT_TRUE(geom::segmentsIntersect3({0, 0, 0}, {10, 0, 100}, {4, -5}, {4, 5}, out));
    EXPECT_EQ(out, (Point3{4, 0, 40}));
    EXPECT_FALSE(geom::segmentsIntersect3({0, 0, 0}, {10, 0, 100}, {14, -5}, {14, 5}, out));
    EXPECT_EQ(out, (Point3{14, 0, 140}));
    EXPECT_TRUE(geom::segmentIntersection3({0, 0, 0}, {7, 0, -10}, 3, -5, 3, 5, out));
    EXPECT_EQ(out, (Point3{3, 0, -4}));  // -30/7 truncated
    EXPECT_TRUE(geom::segmentIntersection3({0, 0, 6}, {7, 0, 6}, 3, -5, 3, 5, out));
    EXPECT_EQ(out.z, 6);
    EXPECT_FALSE(geom::segmentIntersection3({0, 0, 6}, {7, 0, 6}, 0, 1, 7, 1, out));
}

TEST(Intersections, SegmentsAndRingsMeetOnEveryEdgeIncludingTheClosingOne) {
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        Point a, b;
        bool crosses;
    };
    const Case cases[] = {
        {"out through the right", {5, 5}, {15, 5}, true},
        {"through the closing edge", {-5, 5}, {5, 5}, true},
        {"wholly inside", {2, 2}, {8, 8}, false},
        {"wholly outside", {11, 0}, {20, 20}, false},
        {"touching a corner", {10, 10}, {20, 20}, true},
        {"along an edge", {2, 0}, {8, 0}, false},  // collinear: no crossing point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geom::segmentCrossesRing(c.a, c.b, square.data(), 4), c.crosses);
    }
    EXPECT_FALSE(geom::segmentCrossesRing({-5, 5}, {5, 5}, square.data(), 0));

    bool firstInside = false;
    const Points inner = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    EXPECT_FALSE(geom::ringsCross(inner.data(), 4, square.data(), 4, &firstInside));
    EXPECT_TRUE(firstInside);
    const Points apart = {{20, 20}, {30, 20}, {30, 30}};
    EXPECT_FALSE(geom::ringsCross(apart.data(), 3, square.data(), 4, &firstInside));
    EXPECT_FALSE(firstInside);
    const Points overlapping = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    EXPECT_TRUE(geom::ringsCross(overlapping.data(), 4, square.data(), 4, &firstInside));
    EXPECT_TRUE(firstInside);
    // Only the closing edge (-5, 5) -> (5, 5) crosses the square's left side.
    const Points closing = {{5, 5}, {5, 8}, {-5, 8}, {-5, 5}};
    EXPECT_TRUE(geom::ringsCross(closing.data(), 4, square.data(), 4));
    EXPECT_FALSE(geom::ringsCross(closing.data(), 0, square.data(), 4, &firstInside));
    EXPECT_FALSE(firstInside);
}

// --- Clipping -----------------------------------------------------------------

TEST(ClipSegment, KeepsThePartInTheInclusiveRectangleTruncated) {
    const Rect rect(0, 0, 10, 10);
    struct Case {
        const char* name;
        Rect rect;
        Point a, b;
        bool visible;
        Point start, end;
    };
    const Case cases[] = {
        {"inside", rect, {2, 3}, {8, 9}, true, {2, 3}, {8, 9}},
        {"on the left edge", rect, {0, 2}, {0, 8}, true, {0, 2}, {0, 8}},
        {"beside the left edge", rect, {-1, 0}, {-1, 10}, false, {}, {}},
        {"above the top, parallel", rect, {0, 11}, {10, 11}, false, {}, {}},
        // Enters at t = 0.5: y = 4.5 is truncated to 4.
        {"entering", rect, {-10, 3}, {10, 6}, true, {0, 4}, {10, 6}},
        {"leaving", rect, {10, 6}, {-10, 3}, true, {10, 6}, {0, 4}},
        // Toward zero below zero: -4.5 gives -4, not -5.
        {"negative", Rect(-10, -10, 0, 0), {-20, -3}, {0, -6}, true, {-10, -4}, {0, -6}},
        {"through a corner only", rect, {-5, 5}, {5, -5}, true, {0, 0}, {0, 0}},
        {"missing a corner", rect, {-5, 4}, {4, -5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point start{-99, -99}, end{-99, -99};
        EXPECT_EQ(geom::clipSegment(c.rect, c.a, c.b, &start, &end), c.visible);
        EXPECT_EQ(geom::clipSegment(c.rect, c.a, c.b), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    // Without both outputs nothing is written.
    Point start{-99, -99};
    EXPECT_TRUE(geom::clipSegment(rect, {-10, 3}, {10, 6}, &start, nullptr));
    EXPECT_EQ(start, (Point{-99, -99}));
}

TEST(ClipPolygon, EachStageWritesItsPointsWithXAndYExchanged) {
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Points out(8);
    ASSERT_EQ(geom::clipAtLeast(5, square.data(), 4, out.data()), 4u);
    out.resize(4);
    EXPECT_EQ(out, (Points{{0, 5}, {0, 10}, {10, 10}, {10, 5}}));

    out.assign(8, Point{});
    ASSERT_EQ(geom::clipAtMost(5, square.data(), 4, out.data()), 4u);
    out.resize(4);
    EXPECT_EQ(out, (Points{{0, 0}, {0, 5}, {10, 5}, {10, 0}}));

    // The crossing is measured from the edge's first point and truncated:
    // y = -3 + 15 / 10 and 0 + 15 / 10.
    const Points wedge = {{0, 0}, {10, 3}, {10, -3}};
    out.assign(6, Point{});
    ASSERT_EQ(geom::clipAtLeast(5, wedge.data(), 3, out.data()), 4u);
    out.resize(4);
    EXPECT_EQ(out, (Points{{-2, 5}, {1, 5}, {3, 10}, {-3, 10}}));
}

TEST(ClipPolygon, CutsToTheRectangleInFourStages) {
    struct Case {
        const char* name;
        Points polygon;
        Rect rect;
        Points clipped;
    };
    const Rect tall(0, 0, 10, 5);
    const Case cases[] = {
        // Each stage takes its own bound: x0, y0, x1, y1.
        {"square over the rectangle",
         {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}},
         tall,
         {{0, 5}, {0, 0}, {10, 0}, {10, 5}}},
        {"triangle inside", {{1, 1}, {9, 2}, {4, 4}}, tall, {{1, 1}, {9, 2}, {4, 4}}},
        // The closing repeat of the first point goes too, so the outline
        // starts at the second.
        {"repeated vertex", {{1, 1}, {9, 2}, {9, 2}, {4, 4}, {1, 1}}, tall, {{9, 2}, {4, 4}, {1, 1}}},
        {"on the bounds", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, tall, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
        {"outside", {{20, 20}, {30, 20}, {30, 30}}, tall, {}},
        {"corner cut", {{5, 2}, {15, 2}, {15, 12}}, tall, {{10, 5}, {8, 5}, {5, 2}, {10, 2}}},
        {"nothing", {}, tall, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points out(2 * c.polygon.size() + 1, Point{-1, -1});
        const std::uint32_t count =
            geom::clipPolygon(c.polygon.data(), static_cast<std::uint32_t>(c.polygon.size()), c.rect,
                              out.data());
        out.resize(count);
        EXPECT_EQ(out, c.clipped);
    }
}

TEST(ClipPolygon, AnOutlineLongerThanTheOutputEndsWhereTheRoomEnds) {
    // A triangle that cuts three corners of the square: the cut outline has
    // seven points, one more than the 2 * 3 the caller gives room for.
    const Points triangle = {{22, -42}, {124, 60}, {-29, 111}};
    const Rect square(0, 0, 80, 80);
    Points a(64), b(64);
    std::uint32_t c = geom::clipAtLeast(square.x0, triangle.data(), 3, a.data());
    c = geom::clipAtLeast(square.y0, a.data(), c, b.data());
    c = geom::clipAtMost(square.x1, b.data(), c, a.data());
    c = geom::clipAtMost(square.y1, a.data(), c, b.data());
    ASSERT_EQ(c, 7u);
    b.resize(7);

    // Exactly the promised room: the sanitizers see any write past it.
    Points out(6);
    ASSERT_EQ(geom::clipPolygon(triangle.data(), 3, square, out.data()), 6u);
    EXPECT_EQ(out, Points(b.begin(), b.begin() + 6));
}

TEST(ClipPolygon, LargePolygonsUseStorageOfTheirOwnOnEveryThread) {
    // Rings of several hundred points need more scratch than the stack part;
    // each thread clips its own ring at the same time as the others.
    const auto ring = [](std::int32_t radius, std::uint32_t n) {
        Points points(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double angle = 6.283185307179586 * i / n;
            points[i] = Point{static_cast<std::int32_t>(radius * std::cos(angle)),
                              static_cast<std::int32_t>(radius * std::sin(angle))};
        }
        return points;
    };
    const Rect rect(-500, -300, 700, 900);
    std::vector<Points> rings, expected;
    for (std::int32_t t = 0; t < 4; ++t) {
        rings.push_back(ring(600 + 100 * t, 300 + 50 * static_cast<std::uint32_t>(t)));
        Points out(2 * rings.back().size());
        out.resize(geom::clipPolygon(rings.back().data(), static_cast<std::uint32_t>(rings.back().size()),
                                     rect, out.data()));
        for (const Point& p : out) ASSERT_TRUE(rect.containsPoint(p));
        ASSERT_GT(out.size(), 100u);
        expected.push_back(out);
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Points out(2 * rings[t].size());
            for (int round = 0; round < 200; ++round) {
                out.assign(out.size(), Point{});
                const std::uint32_t count =
                    geom::clipPolygon(rings[t].data(), static_cast<std::uint32_t>(rings[t].size()), rect,
                                      out.data());
                if (count != expected[t].size() ||
                    !std::equal(expected[t].begin(), expected[t].end(), out.begin()))
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));

    // Scratch that cannot be had: nothing is written and the count is 0.
    Points out(2 * rings[0].size(), Point{-1, -1});
    {
        testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_EQ(geom::clipPolygon(rings[0].data(), static_cast<std::uint32_t>(rings[0].size()), rect,
                                    out.data()),
                  0u);
    }
    EXPECT_EQ(out, Points(out.size(), Point{-1, -1}));
    // A small polygon needs no heap at all.
    {
        testing::RefusingHeap heap;
        heap.refuseAll(true);
        const Points triangle = {{1, 1}, {9, 2}, {4, 4}};
        EXPECT_EQ(geom::clipPolygon(triangle.data(), 3, rect, out.data()), 3u);
    }
}

// --- Simplification -------------------------------------------------------------

TEST(Simplify, DropsPointsNearerThanTheToleranceAndKeepsOnesAtIt) {
    struct Case {
        const char* name;
        Points line;
        std::uint32_t tolerance;
        Points kept;
    };
    const Case cases[] = {
        {"two points", {{0, 0}, {10, 0}}, 1000, {{0, 0}, {10, 0}}},
        {"straight run", {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {9, 0}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
        {"straight run, tolerance 0", {{0, 0}, {1, 0}, {2, 0}}, 0, {{0, 0}, {1, 0}, {2, 0}}},
        // 3 off the chord: kept at tolerance 3, dropped at 4.
        {"at the tolerance", {{0, 0}, {5, 3}, {10, 0}}, 3, {{0, 0}, {5, 3}, {10, 0}}},
        {"beyond the tolerance", {{0, 0}, {5, 3}, {10, 0}}, 4, {{0, 0}, {10, 0}}},
        // The farthest point splits; each half goes on by itself.
        {"split", {{0, 0}, {2, 1}, {5, 9}, {8, 1}, {10, 0}}, 2, {{0, 0}, {5, 9}, {10, 0}}},
        {"split, finer",
         {{0, 0}, {2, 1}, {5, 9}, {8, 1}, {10, 0}},
         1,
         {{0, 0}, {2, 1}, {5, 9}, {8, 1}, {10, 0}}},
        // First and last at one place: distances from that point.
        {"closed", {{0, 0}, {5, 0}, {6, 1}, {0, 0}}, 6, {{0, 0}, {6, 1}, {0, 0}}},
        // Spans beyond 31 bits take the wide products.
        {"wide, kept",
         {{-2000000000, 0}, {0, 5}, {2000000000, 0}},
         5,
         {{-2000000000, 0}, {0, 5}, {2000000000, 0}}},
        {"wide, dropped",
         {{-2000000000, 0}, {0, 5}, {2000000000, 0}},
         6,
         {{-2000000000, 0}, {2000000000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points line = c.line;
        const std::uint32_t removed =
            geom::simplifyPolyline(line.data(), static_cast<std::uint32_t>(line.size()), c.tolerance);
        EXPECT_EQ(removed, c.line.size() - c.kept.size());
        line.resize(line.size() - removed);
        EXPECT_EQ(line, c.kept);
    }
}

TEST(Simplify, ScalesXByTheCosineOfTheFirstPointsLatitude) {
    // 6 units east of a north-south chord: 3 at 60 degrees.
    const auto removed = [](std::int32_t latitude, std::uint32_t tolerance) {
        Points line = {{0, latitude}, {6, latitude + 50}, {0, latitude + 100}};
        return geom::simplifyPolyline(line.data(), 3, tolerance);
    };
    EXPECT_EQ(removed(kSixty, 3), 0u);
    EXPECT_EQ(removed(kSixty, 4), 1u);
    EXPECT_EQ(removed(0, 4), 0u);
    EXPECT_EQ(removed(0, 6), 0u);
    EXPECT_EQ(removed(0, 7), 1u);
}

TEST(Simplify, CrossProductIsShiftedTo32BitsBeforeSquaring) {
    // The squared distance is (M >> s)^2 / (length^2 >> 2s), with M the cross
    // product shifted until it fits in 32 bits and is not 0xFFFFFFFF; the
    // bits shifted out make it one less than the height squared here, so a
    // point exactly at the tolerance goes.
    struct Case {
        const char* name;
        std::int32_t length, height;
    };
    const Case cases[] = {
        {"cross product of 34 bits", (1 << 20) + 1, (1 << 13) + 1},
        {"cross product of 0xFFFFFFFF", 65537, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t h2 = std::uint64_t(c.height) * std::uint64_t(c.height);
        Points line = {{0, 0}, {1000, c.height}, {c.length, 0}};
        EXPECT_EQ(geom::simplifyRange(line.data(), 3, 0, 2, h2, kCos1), 1u);
        line = {{0, 0}, {1000, c.height}, {c.length, 0}};
        EXPECT_EQ(geom::simplifyRange(line.data(), 3, 0, 2, h2 - 1, kCos1), 0u);
    }
    // A chord of 3 units and a point 2^32 - 1 away: the cross product needs
    // a shift of 2, which leaves nothing of the squared length (9 >> 4) to
    // divide by.  The point is far, so it stays.
    Points far = {{0, INT32_MIN}, {1, INT32_MAX}, {3, INT32_MIN}};
    EXPECT_EQ(geom::simplifyRange(far.data(), 3, 0, 2, std::uint64_t{1} << 62, kCos1), 0u);
}

TEST(Simplify, RangeMovesThePointsAfterItDownBehindTheKeptOnes) {
    Points line = {{0, 0}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {9, 9}, {7, 7}};
    EXPECT_EQ(geom::simplifyRange(line.data(), 7, 1, 4, 1, kCos1), 2u);
    line.resize(5);
    EXPECT_EQ(line, (Points{{0, 0}, {0, 5}, {3, 5}, {9, 9}, {7, 7}}));
    // Ranges of fewer than three points, and ranges past the array, are left.
    EXPECT_EQ(geom::simplifyRange(line.data(), 5, 1, 2, 100, kCos1), 0u);
    EXPECT_EQ(geom::simplifyRange(line.data(), 5, 2, 1, 100, kCos1), 0u);
    EXPECT_EQ(geom::simplifyRange(line.data(), 5, 0, 5, 100, kCos1), 0u);

    Points3 line3 = {{0, 0, 1}, {1, 0, 2}, {2, 1, 3}, {3, 0, 4}, {4, 4, 5}};
    EXPECT_EQ(geom::simplifyPolyline3(line3.data(), 5, 2), 2u);
    line3.resize(3);
    EXPECT_EQ(line3, (Points3{{0, 0, 1}, {3, 0, 4}, {4, 4, 5}}));
    EXPECT_EQ(geom::simplifyRange3(line3.data(), 3, 0, 2, 1000, kCos1), 1u);
    EXPECT_EQ(line3[1], (Point3{4, 4, 5}));
}

// The farthest-point recursion as a plain recursive function: the right half
// first, and the tail of the array moved down after every dropped run.
template <class P>
std::uint32_t recursiveModel(P* p, std::uint32_t n, std::uint32_t f, std::uint32_t l, std::uint64_t t,
                             std::int32_t cosine) {
    if (l <= f + 1) return 0;
    const P a = p[f], b = p[l];
    const std::int64_t dxs = std::int64_t{b.x - a.x} * cosine / 0x8000;
    const std::int64_t dys = std::int64_t{b.y - a.y} * cosine / 0x8000;
    const std::int64_t len2 = dxs * dxs + std::int64_t{b.y - a.y} * (b.y - a.y);
    std::uint32_t k = f + 1;
    std::uint64_t d = 0;
    if (len2 == 0) {
        std::int64_t best = -1;
        for (std::uint32_t i = f + 1; i < l; ++i) {
            const std::int64_t ex = std::int64_t{p[i].x - a.x} * cosine / 0x8000;
            const std::int64_t v = ex * ex + std::int64_t{p[i].y - a.y} * (p[i].y - a.y);
            if (v > best) best = v, k = i;
        }
        d = static_cast<std::uint64_t>(best);
    } else {
        std::int64_t m = -1;
        for (std::uint32_t i = f + 1; i < l; ++i) {
            std::int64_t c = std::int64_t{p[i].y - a.y} * dxs - std::int64_t{p[i].x - a.x} * dys;
            if (c < 0) c = -c;
            if (c > m) m = c, k = i;
        }
        unsigned s = 0;
        while ((static_cast<std::uint64_t>(m) >> s) >= 0xFFFFFFFFu) ++s;
        const std::uint64_t ms = static_cast<std::uint64_t>(m) >> s;
        const std::uint64_t divisor = static_cast<std::uint64_t>(len2) >> (2 * s);
        d = divisor == 0 ? UINT64_MAX : ms * ms / divisor;
    }
    if (d >= t) {
        const std::uint32_t r = recursiveModel(p, n, k, l, t, cosine);
        return r + recursiveModel(p, n - r, f, k, t, cosine);
    }
    std::memmove(static_cast<void*>(&p[f + 1]), &p[l], (n - l) * sizeof(P));
    return l - f - 1;
}

TEST(Simplify, KeepsTheSamePointsAsTheRecursionOverRandomRuns) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> step(-300, 300);
    std::uniform_int_distribution<std::uint32_t> tolerance(0, 400);
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t n = 2 + static_cast<std::uint32_t>(random() % 200);
        Points3 line(n);
        Point3 at{static_cast<std::int32_t>(random() % 100000), static_cast<std::int32_t>(random() % 100000),
                  0};
        for (std::uint32_t i = 0; i < n; ++i) {
            // Some repeated points and straight stretches among the turns.
            if (random() % 5 != 0) at = Point3{at.x + step(random), at.y + step(random), at.z + 1};
            line[i] = at;
        }
        const std::uint32_t f = random() % 3 == 0 ? static_cast<std::uint32_t>(random() % n) : 0;
        const std::uint32_t l =
            random() % 3 == 0 ? f + static_cast<std::uint32_t>(random() % (n - f)) : n - 1;
        const std::uint64_t t = std::uint64_t{tolerance(random)} * tolerance(random);
        const std::int32_t cosine = 0x4000 + static_cast<std::int32_t>(random() % 0x4001);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << n << " points, " << f << " to " << l);

        Points3 want = line;
        const std::uint32_t wantRemoved = recursiveModel(want.data(), n, f, l, t, cosine);
        want.resize(n - wantRemoved);
        Points3 got = line;
        const std::uint32_t removed = geom::simplifyRange3(got.data(), n, f, l, t, cosine);
        ASSERT_EQ(removed, wantRemoved);
        got.resize(n - removed);
        ASSERT_EQ(got, want);

        Points flat(n);
        for (std::uint32_t i = 0; i < n; ++i) flat[i] = line[i].xy();
        ASSERT_EQ(geom::simplifyRange(flat.data(), n, f, l, t, cosine), wantRemoved);
        for (std::uint32_t i = 0; i < n - removed; ++i) ASSERT_EQ(flat[i], want[i].xy());
    }
}

TEST(Simplify, WithoutRoomForItsWorkARangeKeepsItsPoints) {
    // A zigzag of growing amplitude with a point on the middle of each leg:
    // the farthest point of every range lies near its end, so the ranges
    // still to be done pile up, and only the leg points are dropped.
    Points line;
    for (std::int32_t i = 0; i < 150; ++i) {
        const std::int32_t y = (i % 2 == 0 ? 1 : -1) * (1000 + 10 * i);
        const std::int32_t next = (i % 2 == 0 ? -1 : 1) * (1000 + 10 * (i + 1));
        line.push_back({100 * i, y});
        if (i < 149) line.push_back({100 * i + 50, (y + next) / 2});
    }
    const auto n = static_cast<std::uint32_t>(line.size());
    Points normal = line;
    normal.resize(n - geom::simplifyPolyline(normal.data(), n, 1));
    ASSERT_EQ(normal.size(), 150u);

    Points refused = line;
    {
        testing::RefusingHeap heap;
        heap.refuseAll(true);
        refused.resize(n - geom::simplifyPolyline(refused.data(), n, 1));
    }
    // Some leg points stay, every zigzag point is there, all in order.
    EXPECT_GT(refused.size(), normal.size());
    EXPECT_TRUE(std::includes(refused.begin(), refused.end(), normal.begin(), normal.end(),
                              [](const Point& a, const Point& b) { return a.x < b.x; }));
    EXPECT_TRUE(std::includes(line.begin(), line.end(), refused.begin(), refused.end(),
                              [](const Point& a, const Point& b) { return a.x < b.x; }));
}

// --- The third coordinate -------------------------------------------------------

TEST(Heights, InterpolatedOnTheLongerAxis) {
    struct Case {
        Point3 a, p, b;
        std::int32_t z;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 1, 99}, {10, 2, 100}, 30},   // along x
        {{0, 0, 0}, {1, 3, 99}, {2, 10, 100}, 30},   // along y
        {{0, 0, 0}, {9, 3, 99}, {10, 10, 100}, 30},  // equal: along y
        {{0, 0, 0}, {3, 0, 99}, {7, 1, -100}, -42},  // truncated toward zero
        {{0, 0, 5}, {3, 0, 99}, {7, 1, 5}, 5},       // level
        {{1, 1, 5}, {3, 0, 99}, {1, 1, 9}, 5},       // ends at one place
    };
    for (const Case& c : cases) {
        Point3 p = c.p;
        geom::interpolateZAt(c.a, p, c.b);
        EXPECT_EQ(p, (Point3{c.p.x, c.p.y, c.z}));
    }
}

TEST(Heights, DistributedByDistanceWithTheFirstAndLastStepsMade) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> z;
        std::vector<std::int32_t> cumulative;
        std::int32_t total;
        std::vector<std::int32_t> want;
    };
    const Case cases[] = {
        // Interpolated 4, 4, 3, 1: the flat first step is pushed down.
        {"falling", {4, 0, 0, 1}, {6, 24}, 37, {4, 3, 2, 1}},
        // Interpolated 0, 0, 0, 1; the start makes 0, 1, 1, 1 and the end
        // takes it back.
        {"rising by one", {0, 0, 0, 1}, {1, 2}, 3, {0, 0, 0, 1}},
        {"even", {0, 0, 0, 300}, {10, 20}, 30, {0, 100, 200, 300}},
        // All points at one place: the first height, then the first step.
        {"no distance", {0, 0, 0, 0, 10}, {0, 0, 0}, 0, {0, 1, 1, 1, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points3 points;
        for (std::size_t i = 0; i < c.z.size(); ++i)
            points.push_back({static_cast<std::int32_t>(i), 0, c.z[i]});
        geom::distributeZ(points.data(), static_cast<std::uint32_t>(points.size()), c.cumulative.data(),
                          c.total);
        std::vector<std::int32_t> got;
        for (const Point3& p : points) got.push_back(p.z);
        EXPECT_EQ(got, c.want);
    }
}

TEST(Heights, ByGroundDistanceAlongTheRun) {
    // 1000 units along the equator are 18.66 m: running sums 18, 36 and 54.
    Points3 run = {{0, 0, 0}, {1000, 0, 7}, {2000, 0, 7}, {3000, 0, 300}};
    geom::interpolateZByDistance(run.data(), 4);
    EXPECT_EQ(run[1].z, 100);
    EXPECT_EQ(run[2].z, 200);
    EXPECT_EQ(run[3].z, 300);
    // Uneven steps: 18 of 91, then 73 of 91 metres.
    run = {{0, 0, 0}, {1000, 0, 7}, {4000, 0, 7}, {5000, 0, 91}};
    geom::interpolateZByDistance(run.data(), 4);
    EXPECT_EQ(run[1].z, 18);
    EXPECT_EQ(run[2].z, 73);
    // Level ends and short runs are left alone.
    run = {{0, 0, 5}, {1000, 0, 7}, {4000, 0, 9}, {5000, 0, 5}};
    geom::interpolateZByDistance(run.data(), 4);
    EXPECT_EQ(run[1].z, 7);
    geom::interpolateZByDistance(run.data(), 2);
    EXPECT_EQ(run[1].z, 7);
}

TEST(Heights, ReversedInPlace) {
    Points odd = {{1, 1}, {2, 2}, {3, 3}};
    geom::reversePoints(odd.data(), 3);
    EXPECT_EQ(odd, (Points{{3, 3}, {2, 2}, {1, 1}}));
    Points3 even = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    geom::reversePoints3(even.data(), 4);
    EXPECT_EQ(even, (Points3{{4, 4, 4}, {3, 3, 3}, {2, 2, 2}, {1, 1, 1}}));
    geom::reversePoints3(even.data(), 0);
}

}  // namespace

}  // namespace os
