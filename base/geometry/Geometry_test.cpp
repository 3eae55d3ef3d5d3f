#include "base/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"

namespace os {

// Readable failures for points in vectors and comparisons.
inline void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr std::int32_t kQuarter = 0x20000000;  // 90 degrees
constexpr std::int32_t kHalf = 0x40000000;     // 180 degrees
constexpr std::int32_t kSixty = 0x15555555;    // 60 degrees, cosine 0.5
constexpr std::uint32_t kOne30 = 0x40000000;   // 1.0 in Q30

::testing::AssertionResult sameRect(const Rect& got, const Rect& want) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "{" << got.x0 << ", " << got.y0 << ", " << got.x1 << ", " << got.y1 << "} != {" << want.x0
           << ", " << want.y0 << ", " << want.x1 << ", " << want.y1 << "}";
}

// --- Rectangles -----------------------------------------------------------------

TEST(Rect, EmptyRectangleBecomesThePointItExtendsBy) {
    Rect r;
    EXPECT_TRUE(sameRect(r, Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN)));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(r.isNull());
    r.extendByPoint(Point{5, 7});
    EXPECT_TRUE(sameRect(r, Rect(5, 7, 5, 7)));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.isNull());
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    EXPECT_EQ(r.area(), 0);

    r.add(Point{-3, 20});
    EXPECT_TRUE(sameRect(r, Rect(-3, 7, 5, 20)));
    EXPECT_EQ(r.area(), 8 * 13);

    // Spans beyond int32 wrap as the 32-bit difference (no overflow trap).
    const Rect wide(INT32_MIN, -1, INT32_MAX, INT32_MAX);
    EXPECT_EQ(wide.width(), -1);
    EXPECT_EQ(wide.height(), INT32_MIN);
    EXPECT_EQ(wide.area(), -std::int64_t{INT32_MIN});
    EXPECT_EQ(Rect(-5, 0, INT32_MAX - 5, 1).width(), INT32_MAX);
}

TEST(Rect, ExtendsByPointArraysAndRectangles) {
    const Point points[] = {{4, -2}, {-6, 9}, {1, 1}};
    Rect r;
    EXPECT_TRUE(sameRect(r.extendPoints(points, 0), Rect()));
    EXPECT_TRUE(sameRect(r.extendPoints(points, 3), Rect(-6, -2, 4, 9)));

    const Point3 points3[] = {{10, 20, 99}, {-10, 5, -99}};
    Rect r3;
    EXPECT_TRUE(sameRect(r3.extendPoints3(points3, 2), Rect(-10, 5, 10, 20)));

    // Extending by the empty rectangle changes nothing; the reverse copies.
    Rect a(1, 2, 3, 4);
    EXPECT_TRUE(sameRect(a.extendByRect(Rect()), Rect(1, 2, 3, 4)));
    Rect e;
    EXPECT_TRUE(sameRect(e.extendByRect(a), a));
    EXPECT_TRUE(sameRect(a.extendByRect(Rect(-5, 3, 2, 10)), Rect(-5, 2, 3, 10)));
    Rect u(0, 0, 10, 10);
    EXPECT_TRUE(sameRect(u.unionWith(Rect(5, -5, 20, 5)), Rect(0, -5, 20, 10)));
}

TEST(Rect, OverlapAndContainmentTests) {
    const Rect a(0, 0, 10, 10);
    struct Case {
        Rect b;
        bool overlaps;        // inclusive
        bool overlapsPixels;  // exclusive right and bottom
        bool contains;
    };
    const Case cases[] = {
        {Rect(10, 10, 20, 20), true, false, false},  // corners touch
        {Rect(10, 0, 20, 10), true, false, false},   // edges touch
        {Rect(11, 0, 20, 10), false, false, false}, {Rect(0, -5, 10, -1), false, false, false},
        {Rect(9, 9, 20, 20), true, true, false},    {Rect(2, 2, 8, 8), true, true, true},
        {Rect(0, 0, 10, 10), true, true, true},     {Rect(-1, 0, 10, 10), true, true, false},
        {Rect(5, 5, 5, 5), true, true, true},       {Rect(10, 5, 10, 5), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.b.x0 << "," << c.b.y0 << "," << c.b.x1 << "," << c.b.y1);
        EXPECT_EQ(a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.overlaps(a), c.overlaps);
        EXPECT_EQ(a.overlapsPixels(c.b), c.overlapsPixels);
        EXPECT_EQ(a.containsRect(c.b), c.contains);
    }
    EXPECT_TRUE(a.containsPoint(Point{10, 10}));
    EXPECT_TRUE(a.containsPoint(Point{0, 0}));
    EXPECT_FALSE(a.containsPoint(Point{11, 10}));
    EXPECT_FALSE(a.containsPoint(Point{5, -1}));
    EXPECT_FALSE(a.containsPixel(10, 5));
    EXPECT_FALSE(a.contains(Point{5, 10}));
    EXPECT_TRUE(a.containsPixel(9, 9));
    EXPECT_TRUE(a.contains(Point{0, 0}));
}

TEST(Rect, IntersectionIsNotNormalised) {
    const Rect a(0, 0, 10, 10);
    const Rect overlap = Rect::intersection(a, Rect(5, -5, 20, 7));
    EXPECT_TRUE(sameRect(overlap, Rect(5, 0, 10, 7)));

    const Rect disjoint = Rect::intersection(a, Rect(20, 20, 30, 30));
    EXPECT_TRUE(sameRect(disjoint, Rect(20, 20, 10, 10)));
    EXPECT_TRUE(disjoint.isNull());

    Rect b = a;
    EXPECT_TRUE(sameRect(b.intersectWith(Rect(-5, 3, 4, 30)), Rect(0, 3, 4, 10)));
    // Touching rectangles meet in a line: empty but not null.
    Rect c = a;
    c.intersectWith(Rect(10, 0, 20, 10));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_FALSE(c.isNull());
}

TEST(Rect, InflateLeavesTheXOfAnEmptyOrTooWideRectangle) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(sameRect(r.inflate(3, 4), Rect(-3, -4, 13, 14)));
    EXPECT_TRUE(sameRect(r.inflate(-3, -4), Rect(0, 0, 10, 10)));

    Rect empty;
    empty.inflate(3, 4);
    EXPECT_TRUE(sameRect(empty, Rect(INT32_MAX, INT32_MAX - 4, INT32_MIN, INT32_MIN + 4)));

    // x1 - x0 overflows: x is kept; y still moves.
    Rect wide(-2, 0, INT32_MAX, 0);
    wide.inflate(1, 1);
    EXPECT_TRUE(sameRect(wide, Rect(-2, -1, INT32_MAX, 1)));
    Rect widest(-1, 0, INT32_MAX, 0);
    EXPECT_TRUE(sameRect(widest.inflate(1, 0), Rect(-1, 0, INT32_MAX, 0)));
    // The widest that is still inflated: x1 wraps as on the device.
    Rect edge(0, 0, INT32_MAX, 0);
    EXPECT_TRUE(sameRect(edge.inflate(1, 0), Rect(-1, 0, INT32_MIN, 0)));
}

TEST(Rect, ContainsRectWrappedSplitsAtTheDateLine) {
    const std::int32_t m = kHalf;  // the 180-degree meridian
    // Spans the meridian eastwards: {0x3F000000 .. m} and {-m .. 0x41000000 - 2^31}.
    const Rect crossing(0x3F000000, 0, 0x41000000, 100);
    const std::int32_t westEnd = static_cast<std::int32_t>(0x41000000 - (std::int64_t{1} << 31));
    EXPECT_EQ(westEnd, -0x3F000000);
    EXPECT_TRUE(Rect(-m, 0, m, 100).containsRectWrapped(crossing));
    EXPECT_FALSE(Rect(-m, 0, m, 100).containsRect(crossing));
    EXPECT_FALSE(Rect(0, 0, m, 100).containsRectWrapped(crossing));  // west half missing
    EXPECT_FALSE(Rect(-m, 0, westEnd - 1, 100).containsRectWrapped(crossing));
    EXPECT_FALSE(Rect(-m, 1, m, 100).containsRectWrapped(crossing));  // y still counts

    // Spans it westwards: x0 below -m.
    const Rect west(-0x41000000, 0, -0x3F000000, 100);
    EXPECT_TRUE(Rect(-m, 0, m, 100).containsRectWrapped(west));
    EXPECT_FALSE(Rect(0x3F000000, 0, m, 100).containsRectWrapped(west));  // west half missing
    EXPECT_FALSE(Rect(-m, 0, 0, 100).containsRectWrapped(west));          // east half missing

    // Inside the meridians: the plain test.
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsRectWrapped(Rect(1, 1, 9, 9)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).containsRectWrapped(Rect(1, 1, 11, 9)));
}

TEST(Rect, ClampPoint) {
    const Rect r(0, 0, 10, 20);
    EXPECT_EQ(r.clampPoint(Point{-5, 30}), (Point{0, 20}));
    EXPECT_EQ(r.clampPoint(Point{15, -1}), (Point{10, 0}));
    EXPECT_EQ(r.clampPoint(Point{4, 6}), (Point{4, 6}));
}

TEST(Rect, BoundsOfPointsSeedsFromTheFirstPoint) {
    const Point points[] = {{5, 5}, {-2, 8}, {7, -1}};
    Rect out(1, 1, 1, 1);
    EXPECT_EQ(&Rect::boundsOfPoints(out, points, 3), &out);
    EXPECT_TRUE(sameRect(out, Rect(-2, -1, 7, 8)));
    // One point: its own bounds, whatever out held (not the extend rule).
    Rect one(-100, -100, 100, 100);
    EXPECT_TRUE(sameRect(Rect::boundsOfPoints(one, points, 1), Rect(5, 5, 5, 5)));
    Rect none(1, 2, 3, 4);
    EXPECT_TRUE(sameRect(Rect::boundsOfPoints(none, points, 0), Rect()));
}

TEST(Rect, FromFixed8RoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t fixed;
        std::int32_t pixels;
    };
    const Case cases[] = {
        {0, 0},
        {127, 0},
        {128, 1},
        {383, 1},
        {384, 2},
        {256, 1},
        {-127, 0},
        {-128, -1},
        {-383, -1},
        {-384, -2},
        {-256, -1},
        {INT32_MAX, 8388608},
        {INT32_MIN, -8388608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        Rect out;
        Rect::fromFixed8(Rect(c.fixed, 0, 0, 0), out);
        EXPECT_EQ(out.x0, c.pixels);
    }
    // Each field on its own, the order kept; out may be the input.
    Rect r(128, -128, 1000, 2560);
    EXPECT_EQ(&Rect::fromFixed8(r, r), &r);
    EXPECT_TRUE(sameRect(r, Rect(1, -1, 4, 10)));
}

// --- Map units ------------------------------------------------------------------

TEST(MapUnits, FixedCosIsExactAtTheQuarterTurns) {
    struct Case {
        std::int32_t angle;
        std::int32_t cosine;
    };
    const Case cases[] = {
        {0, 0x8000},
        {kQuarter, 0},
        {-kQuarter, 0},
        {kHalf, -0x8000},
        {-kHalf, -0x8000},
        {INT32_MIN, 0x8000},  // -360 degrees
        {3 * kQuarter, 0},
        {kSixty, 16384},
        {-kSixty, 16384},
        {kQuarter / 2, 23170},  // 45 degrees: 23170.48
        {kHalf - kSixty, -16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(fixedCos(c.angle), c.cosine);
    }
    EXPECT_EQ(fixedCosSquared(0), 0x40000000);
    EXPECT_EQ(fixedCosSquared(kHalf), 0x40000000);
    EXPECT_EQ(fixedCosSquared(kQuarter), 0);
    EXPECT_EQ(fixedCosSquared(kSixty), 0x10000000);
}

// The table's interpolation keeps within two steps of the cosine.
TEST(MapUnits, FixedCosFollowsTheCosineAllRound) {
    const double unitsToRadians = 3.14159265358979323846 / kHalf;
    for (std::int64_t a = INT32_MIN; a <= INT32_MAX; a += 0x00F12345) {
        const auto angle = static_cast<std::int32_t>(a);
        const double want = std::cos(static_cast<double>(angle) * unitsToRadians) * 32768.0;
        EXPECT_LE(std::fabs(fixedCos(angle) - want), 2.0) << angle;
        EXPECT_EQ(fixedCos(angle), fixedCos(static_cast<std::int32_t>(-a))) << angle;
    }
}

TEST(MapUnits, MetresToUnitsInSinglePrecision) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(geo::metresPerUnit), 0x3C98DFC2u);
    struct Case {
        float metres;
        std::int32_t units;
    };
    const Case cases[] = {
        {0.0f, 0},
        {0.009f, 0},
        {0.01f, 1},
        {1.0f, 54},
        // The squares of these are the route line's snap and projection
        // distances.
        {1.5f, 80},
        {20.0f, 1072},
        {50.0f, 2679},
        {1000.0f, 53587},
        {20037508.0f, 0x40000000},
        {-1.0f, -54},
    };
    for (const Case& c : cases) EXPECT_EQ(geo::metresToUnits(c.metres), c.units) << c.metres;
}

TEST(Rect, SetAroundWidensWithLatitudeAndIsNullInXAtThePoles) {
    const std::int32_t h = geo::metresToUnits(1000.0f);
    Rect r;
    r.setAround(Point{100, 0}, 1000.0f);
    EXPECT_TRUE(sameRect(r, Rect(100 - h, -h, 100 + h, h)));

    // At 60 degrees the cosine is one half: twice as wide.
    r.setAround(Point{0, kSixty}, 1000.0f);
    EXPECT_TRUE(sameRect(r, Rect(-2 * h, kSixty - h, 2 * h, kSixty + h)));

    // At the pole the cosine is 0, mulDiv gives -1 and the rectangle is null in x.
    r.setAround(Point{50, kQuarter}, 1000.0f);
    EXPECT_TRUE(sameRect(r, Rect(51, kQuarter - h, 49, kQuarter + h)));
    EXPECT_TRUE(r.isNull());
}

// --- Vectors and distances ------------------------------------------------------

TEST(Geom, VectorsOfAGivenLength) {
    struct Case {
        std::int32_t length, dx, dy;
        Point perpendicular;
        Point along;
        std::int32_t perpendicularResult;
        std::int32_t alongResult;
    };
    const Case cases[] = {
        {100, 3, 4, {-80, 60}, {60, 80}, 5, 5},
        // Truncation toward zero in every quadrant.
        {7, 3, -4, {5, 4}, {4, -5}, 5, 5},
        {7, -3, 4, {-5, -4}, {-4, 5}, 5, 5},
        // Above 16383 the length is worked at 1/64: 312 for 20000.
        {20000, 3, 4, {-249 * 64, 187 * 64}, {187 * 64, 249 * 64}, 5, 5},
        {-20000, 3, 4, {249 * 64, -187 * 64}, {-187 * 64, -249 * 64}, 5, 5},
        // Components above 65535 go through the wide product; only the
        // scaled form divides a long dy by 32768 (9, 12) and reports the
        // length times 32768.
        {100, 300000, 400000, {-80, 60}, {60, 80}, 500000, 15 * 32768},
        // A long dx with a short dy is not reduced.
        {100, 400000, 3, {0, 100}, {100, 0}, 400000, 400000},
        {100, 0, 0, {0, 0}, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " (" << c.dx << ", " << c.dy << ")");
        Point out{1, 1};
        EXPECT_EQ(geom::perpendicular(out, c.length, Point{c.dx, c.dy}), c.perpendicularResult);
        EXPECT_EQ(out, c.perpendicular);
        std::int32_t x = 1, y = 1;
        EXPECT_EQ(geom::perpendicularOfLength(c.length, c.dx, c.dy, &x, &y), c.perpendicularResult);
        EXPECT_EQ((Point{x, y}), c.perpendicular);
        EXPECT_EQ(geom::withLength(out, c.length, Point{c.dx, c.dy}), c.alongResult);
        EXPECT_EQ(out, c.along);
        EXPECT_EQ(geom::scaleToLength(c.length, c.dx, c.dy, &x, &y), c.alongResult);
        EXPECT_EQ((Point{x, y}), c.along);
    }
    // A dy from 65536 up cuts both to whole 32768ths: (40000, 70000) -> (1, 2)
    // of length 2, (30000, 70000) -> (0, 2).
    std::int32_t x = 1, y = 1;
    EXPECT_EQ(geom::scaleToLength(10, 40000, 70000, &x, &y), 2 * 32768);
    EXPECT_EQ((Point{x, y}), (Point{5, 10}));
    EXPECT_EQ(geom::scaleToLength(10, 30000, 70000, &x, &y), 2 * 32768);
    EXPECT_EQ((Point{x, y}), (Point{0, 10}));
    EXPECT_EQ(geom::toFixed16(3), 3 << 16);
    EXPECT_EQ(geom::toFixed16(-1), -65536);
}

TEST(Geom, ScaledSquaresAndDistances) {
    EXPECT_EQ(geom::scaledSquare(65535, kOne30), std::int64_t{65535} * 65535);
    EXPECT_EQ(geom::scaledSquare(65536, kOne30), std::int64_t{65536} * 65536);
    EXPECT_EQ(geom::scaledSquare(3, kOne30 / 2), 4);  // 4.5 truncated
    EXPECT_EQ(geom::scaledSquare(100000, kOne30 / 2), std::int64_t{5000000000});
    // Above 65535 the low bits of a * f are lost: two thirds of 65537^2 is
    // 2863420046, the coarse form gives 43691 * 65537.
    EXPECT_EQ(geom::scaledSquare(65537, 0x2AAAAAAA), std::int64_t{2863377067});
    EXPECT_EQ(geom::scaledSquare(65535, 0x2AAAAAAA), std::int64_t{2863224147});
    EXPECT_EQ(geom::scaledSquare(0xFFFFFFFFu, 0), 0);

    EXPECT_EQ(geom::squaredDistance(Point{0, 0}, Point{3, 4}, kOne30), 25);
    EXPECT_EQ(geom::squaredDistance(Point{3, 4}, Point{0, 0}, kOne30), 25);
    EXPECT_EQ(geom::squaredDistance(Point{0, 0}, Point{-30, 4}, kOne30 / 4), 225 + 16);
    EXPECT_EQ(geom::squaredDistance(Point{-50000, 0}, Point{50000, 0}, kOne30 / 4), std::int64_t{2500000000});
    EXPECT_EQ(geom::squaredDistance(Point{0, -0x40000000}, Point{0, 0x40000000}, 0), std::int64_t{1} << 62);
    EXPECT_EQ(geom::squaredDistanceAsDouble(Point{0, 0}, Point{-30, 4}, kOne30 / 4), 241.0);
}

// Rectangles and points across the whole 32-bit range (a view that runs
// over the 180-degree meridian, a damaged index cell) lie more than 2^31.5
// units apart: their squares stop at the largest value instead of wrapping.
TEST(Geom, SquaredDistancesBeyondTheRangeStopAtTheLargestValue) {
    constexpr std::int64_t kMax = INT64_MAX;
    const Point west{INT32_MIN, INT32_MIN}, east{INT32_MAX, INT32_MAX};
    EXPECT_EQ(geom::squaredDistance(west, east, kOne30), kMax);
    EXPECT_EQ(geom::squaredDistance(west, Point{INT32_MAX, INT32_MIN}, kOne30), kMax);
    EXPECT_EQ(geom::scaledSquare(0xFFFFFFFFu, kOne30), kMax);
    const Rect corner(INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1);
    EXPECT_EQ(geom::rectSquaredDistance(corner, Rect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX)),
              kMax);
    EXPECT_EQ(geom::rectSquaredDistance(corner, Rect(INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MIN + 1)),
              kMax);
    EXPECT_EQ(geom::rectSquaredDistance(corner, Rect(INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, INT32_MAX)),
              kMax);
}

TEST(Geom, RectSquaredDistanceByRegion) {
    const Rect a(0, 0, 10, 10);
    struct Case {
        const char* where;
        Rect b;
        std::int64_t distance;
    };
    // At the equator the cosine is 1 (0x8000 up to a few units of latitude).
    const Case cases[] = {
        {"right", Rect(20, 0, 30, 10), 100},
        {"left", Rect(-30, 0, -20, 10), 400},
        {"above", Rect(0, 13, 10, 20), 9},
        {"below", Rect(0, -20, 10, -14), 196},
        {"above right", Rect(20, 20, 30, 30), 200},
        {"above left", Rect(-13, 14, -3, 30), 9 + 16},
        {"below left", Rect(-13, -30, -3, -14), 9 + 196},
        {"below right", Rect(15, -30, 20, -12), 25 + 144},
        {"touching", Rect(10, 10, 20, 20), 0},
        {"overlapping", Rect(5, 5, 20, 20), 0},
        {"inside", Rect(2, 2, 3, 3), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(geom::rectSquaredDistance(a, c.b), c.distance) << c.where;

    // At 60 degrees the x distance counts half: squared, a quarter.  The
    // table cosine of the middle latitude, just above 60 degrees, is 16383.
    const Rect p(0, kSixty, 1000, kSixty + 1000);
    EXPECT_NEAR(geom::rectSquaredDistance(p, Rect(3000, kSixty, 4000, kSixty + 1000)), 1000000, 200);
    EXPECT_NEAR(geom::rectSquaredDistance(p, Rect(-3000, kSixty, -2000, kSixty + 1000)), 1000000, 200);
    EXPECT_NEAR(geom::rectSquaredDistance(p, Rect(3000, kSixty + 1300, 4000, kSixty + 2000)), 1000000 + 90000,
                200);
    // North-south is never scaled.
    EXPECT_EQ(geom::rectSquaredDistance(p, Rect(0, kSixty + 1300, 10, kSixty + 2000)), 90000);
}

TEST(Geom, PolylineLengthScalesX) {
    const Point points[] = {{0, 0}, {3, 4}, {3, 10}, {-5, 4}};
    EXPECT_EQ(geom::polylineLength(points, 0, 4, 0x8000), 5 + 6 + 10);
    EXPECT_EQ(geom::polylineLength(points, 1, 4, 0x8000), 6 + 10);
    EXPECT_EQ(geom::polylineLength(points, 0, 2, 0x8000), 5);
    EXPECT_EQ(geom::polylineLength(points, 0, 1, 0x8000), 0);
    EXPECT_EQ(geom::polylineLength(points, 3, 4, 0x8000), 0);
    // Half the x: (1, 4) -> 4 (4.12), 6, (-4, -6) -> 7 (7.21).
    EXPECT_EQ(geom::polylineLength(points, 0, 4, 0x4000), 4 + 6 + 7);
}

TEST(Geom, OrientationKeepsItsSignAtTheExtremes) {
    EXPECT_EQ(geom::orientation(0, 0, 10, 0, 10, 10), 1);
    EXPECT_EQ(geom::orientation(0, 0, 10, 0, 10, -10), -1);
    EXPECT_EQ(geom::orientation(0, 0, 10, 10, 20, 20), 0);
    EXPECT_EQ(geom::orientation(5, 5, 5, 5, 7, 9), 0);
    // (2^32 - 1)^2 does not fit in 64 signed bits.
    EXPECT_EQ(geom::orientation(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX), 1);
    EXPECT_EQ(geom::orientation(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX), -1);
}

TEST(Geom, SamePlaceAtLevels) {
    struct Case {
        Point a;
        std::int32_t la;
        Point b;
        std::int32_t lb;
        bool same;
    };
    const Case cases[] = {
        {{0, 0}, 3, {2, 0}, 5, true},   // tolerance 2
        {{0, 0}, 3, {2, 0}, 4, false},  // tolerance 1
        {{0, 0}, 4, {1, -1}, 3, true},
        {{0, 0}, 3, {3, 0}, 5, false},
        {{0, 0}, 7, {0, 0}, 7, true},  // equal levels: identical points only
        {{0, 0}, 7, {1, 0}, 7, false},
        {{0, 0}, 0, {INT32_MAX, 0}, 31, false},
        {{0, 0}, 0, {0x40000000, -0x40000000}, 31, true},  // tolerance 2^30
        {{0, 0}, 0, {1, 0}, 32, false},                    // 32 levels apart: never
        {{0, 0}, -20, {1, 0}, 20, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geom::samePlaceAtLevels(c.a, c.la, c.b, c.lb), c.same)
            << "(" << c.b.x << ", " << c.b.y << ") levels " << c.la << ", " << c.lb;
    }
}

TEST(Geom, SignedArea2IsNegativeForClockwiseOnScreen) {
    // Right, down, left, up on a y-down screen: clockwise.
    const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(geom::signedArea2(square, 4), -200);
    const Point reversed[] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_EQ(geom::signedArea2(reversed, 4), 200);
    // The closing edge counts: without it this triangle would give 108.
    const Point triangle[] = {{-5, 3}, {7, 3}, {1, -9}};
    EXPECT_EQ(geom::signedArea2(triangle, 3), 144);
    EXPECT_EQ(geom::signedArea2(triangle, 0), 0);
    EXPECT_EQ(geom::signedArea2(triangle, 1), 0);
    EXPECT_EQ(geom::signedArea2(triangle, 2), 0);
    // Products and sums in 64 bits.
    const std::int32_t h = 1 << 29;
    const Point big[] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    EXPECT_EQ(geom::signedArea2(big, 4), -(std::int64_t{1} << 61));
}

TEST(Geom, UntwistQuadSwapsTheFirstTwoPointsWhenTheTurnsDisagree) {
    constexpr std::int32_t lo = INT32_MIN;
    constexpr std::int32_t hi = INT32_MAX;
    struct Case {
        const char* what;
        Point in[4];
        Point out[4];
    };
    const Case cases[] = {
        {"both turns left", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"both turns right", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{0, 10}, {10, 10}, {10, 0}, {0, 0}}},
        {"first edge folded back",
         {{10, 0}, {0, 0}, {10, 10}, {0, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"second turn folded", {{0, 0}, {10, 0}, {10, 10}, {20, 0}}, {{10, 0}, {0, 0}, {10, 10}, {20, 0}}},
        // A straight first turn counts with the left turns.
        {"straight, then left", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {{0, 0}, {5, 0}, {10, 0}, {10, 10}}},
        {"straight, then right", {{0, 0}, {5, 0}, {10, 0}, {10, -10}}, {{5, 0}, {0, 0}, {10, 0}, {10, -10}}},
        // Products of full 32-bit differences do not fit 64 bits.
        {"extremes", {{hi, lo}, {lo, lo}, {hi, hi}, {lo, hi}}, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}},
        {"extremes, simple",
         {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}},
         {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}},
    };
    for (const Case& c : cases) {
        Point q[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        geom::untwistQuad(q[0], q[1], q[2], q[3]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], c.out[i]) << c.what << ", point " << i;
    }
}

TEST(Geom, PointNearLineMeasuresThePerpendicularDistance) {
    const struct {
        const char* name;
        std::int32_t ax, ay;
        float dx, dy;
        std::int32_t px, py;
        float tolerance;
        bool near;
    } cases[] = {
        {"on the line", 10, 10, 100, 0, 500, 10, 1, true},
        {"on the line, the smallest tolerance", 10, 10, 100, 0, 500, 10, 1e-30f, true},
        {"on the line, tolerance 0", 10, 10, 100, 0, 500, 10, 0, false},
        {"just inside", 10, 10, 100, 0, 7, 59, 50, true},
        {"at the tolerance", 10, 10, 100, 0, 7, 60, 50, false},
        {"below the line", 10, 10, 100, 0, 7, -39, 50, true},
        {"diagonal, 7.07 away", 10, 10, 1, 1, 20, 10, 8, true},
        {"diagonal, 7.07 away, 7 allowed", 10, 10, 1, 1, 20, 10, 7, false},
        // (4, -3) from the line point is 5 away from either direction.
        {"(3, 4), 5 away, 5 allowed", 0, 0, 3, 4, 4, -3, 5, false},
        {"(30, 40), 5 away, 5 allowed", 0, 0, 30, 40, 4, -3, 5, false},
        {"(3, 4), 5 away, a little more allowed", 0, 0, 3, 4, 4, -3, 5.0001f, true},
        {"(30, 40), 5 away, a little more allowed", 0, 0, 30, 40, 4, -3, 5.0001f, true},
        // 3 / sqrt(2) = 2.12132034...: with the root and the quotient each
        // rounded to single precision it becomes the float 0x4007C3B7,
        // which is then not below itself (in double precision it would be).
        {"3/sqrt(2) rounded as single", 0, 0, 1, 1, -4, -1, std::bit_cast<float>(0x4007C3B7u), false},
        {"3/sqrt(2) one step more", 0, 0, 1, 1, -4, -1, std::bit_cast<float>(0x4007C3B8u), true},
        {"no direction", 10, 10, 0, 0, 10, 10, 100, false},
        {"no direction, point elsewhere", 10, 10, 0, 0, 50, 90, 1e9f, false},
        // 2^32 - 1 pixels apart: a 32-bit difference would wrap to -1.
        {"a point a whole range away", INT32_MIN, 0, 0, 1, INT32_MAX, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geom::isPointNearLine(c.ax, c.ay, c.dx, c.dy, c.px, c.py, c.tolerance), c.near);
    }
}

}  // namespace

}  // namespace os
