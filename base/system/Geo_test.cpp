#include "base/system/Geo.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"

namespace os {

namespace {

constexpr std::int32_t kEighthTurn = 268435456;  // 45 degrees

os::Point at(double lonDegrees, double latDegrees) {
    os::Point p;
    p.x = static_cast<std::int32_t>(lonDegrees / 360.0 * 2147483648.0);
    p.y = static_cast<std::int32_t>(latDegrees / 360.0 * 2147483648.0);
    return p;
}

TEST(Geo, UnitsToDegrees) {
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(0), 0.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(kEighthTurn), 45.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(-kEighthTurn * 4), -180.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(INT32_MIN), -360.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(1), 360.0 / 2147483648.0);
}

TEST(Geo, BearingIsClockwiseFromNorth) {
    const struct {
        os::Point from, to;
        double degrees;
    } cases[] = {
        {at(0, 0), at(0, 10), 0.0},
        {at(0, 0), at(10, 0), 90.0},
        {at(0, 0), at(0, -10), 180.0},
        {at(0, 0), at(-10, 0), 270.0},
        {at(0, 0), at(45, 45), 35.2643896827547},
        {at(179, 0), at(-179, 0), 90.0},  // across the date line the short way
        {at(-179, 0), at(179, 0), 270.0},
        {at(13, 52), at(13, 52), 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(geo::bearing(c.from, c.to), c.degrees, 1e-6) << c.degrees;
}

// Expected values worked out from 111319.49389 m a degree and the cosine of
// the first point's latitude (0.5 at 60 degrees, 0.70711 at 45).
TEST(Geo, DistanceDegreesScalesLongitudeByTheFirstPointsLatitude) {
    const struct {
        float lon1, lat1, lon2, lat2;
        double metres, tolerance;
    } cases[] = {
        {0, 0, 1, 0, 111319.49389, 0.01},
        {0, 0, -1, 0, 111319.49389, 0.01},
        {0, 0, 0, -1, 111319.49389, 0.01},
        {1, 60, 0, 60, 55659.74695, 0.01},
        {3, 45, 0, 45, 236144.30703, 0.02},
        // The same two points either way round: only the first latitude counts.
        {0, 0, 1, 60, 6680097.23150, 0.5},  // 111319.49389 * sqrt(1 + 60^2)
        {1, 60, 0, 0, 6679401.54505, 0.5},  // 111319.49389 * sqrt(0.25 + 60^2)
        {13.5f, 52.25f, 13.5f, 52.25f, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(geo::distanceDegrees(c.lon1, c.lat1, c.lon2, c.lat2), c.metres, c.tolerance)
            << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2;
}

// Thresholds such as "at least 100 m" are decided on the float result, so the
// last float step below and at the limit must come out either side of it.
TEST(Geo, DistanceDegreesAtTheHundredMetreBoundary) {
    // 100 / 111319.49389 = 0.00089831526 degrees of latitude.
    EXPECT_EQ(geo::distanceDegrees(0, 0.00089831528f, 0, 0), 100.0f);
    EXPECT_LT(geo::distanceDegrees(0, 0.000898315222f, 0, 0), 100.0f);

    // Mostly east-west near 50 degrees: measured from the slightly more
    // southern point the longitude counts for a little more, which is enough
    // to decide the boundary.
    const float lon = 0.00139741669f, lat = 49.9999886f;
    EXPECT_EQ(geo::distanceDegrees(lon, lat, 0, 50), 100.0f);
    EXPECT_LT(geo::distanceDegrees(0, 50, lon, lat), 100.0f);
    EXPECT_LT(geo::distanceDegrees(0.00139741658f, lat, 0, 50), 100.0f);
}

TEST(GeoDistancePrecise, MetresOnTheSphere) {
    // A degree of latitude is about 111.2 km; a degree of longitude at 60
    // degrees north half of that.
    const std::int32_t degree = 2147483648.0 / 360.0;
    EXPECT_NEAR(geo::distancePrecise({0, 0}, {0, degree}), 111195.0f, 5.0f);
    EXPECT_NEAR(geo::distancePrecise({0, 60 * degree}, {degree, 60 * degree}), 55597.0f, 5.0f);
    EXPECT_EQ(geo::distancePrecise({5, 5}, {5, 5}), 0.0f);
}

TEST(GeoDistance, WithAGivenCosineOnlyLongitudesShrink) {
    const Point a{0, 0};
    // 1 km east and north at the equator's scale.
    const std::int32_t km = static_cast<std::int32_t>(1000.0 / geo::metresPerUnit);
    EXPECT_NEAR(geo::distanceWithCos(a, Point{km, 0}, 0x8000), 1000.0f, 0.1f);
    EXPECT_NEAR(geo::distanceWithCos(a, Point{km, 0}, 0x4000), 500.0f, 0.1f);
    // The integer root works this length in steps of 32 units (0.6 m).
    EXPECT_NEAR(geo::distanceWithCos(a, Point{0, km}, 0x4000), 1000.0f, 0.6f);
    // The cosine given wins over the points' latitudes.
    EXPECT_FLOAT_EQ(geo::distanceWithCos(Point{0, 0x10000000}, Point{km, 0x10000000}, 0x8000),
                    geo::distanceWithCos(a, Point{km, 0}, 0x8000));
}

TEST(GeoDistance, FlatMetresWithTheMeanLatitudesCosine) {
    const std::int32_t degree = 2147483648.0 / 360.0;
    // The equator's 20037508 m per half turn: one degree is 111319.5 m.
    // The integer root keeps the top 15 bits of a length: within 4 m here.
    EXPECT_NEAR(geo::distance(Point{0, 0}, Point{degree, 0}), 111319.5f, 4.0f);
    // East-west at 60 degrees: half a degree of the equator.  The mean of 59
    // and 61 degrees is 60, so the order of the points does not matter.
    EXPECT_NEAR(geo::distance(Point{0, 60 * degree}, Point{degree, 60 * degree}), 55659.7f, 2.0f);
    EXPECT_EQ(geo::distance(Point{0, 59 * degree}, Point{degree, 61 * degree}),
              geo::distance(Point{degree, 61 * degree}, Point{0, 59 * degree}));
    // Opposite ends of the coordinate range neither overflow nor go negative.
    EXPECT_GT(geo::distance(Point{INT32_MIN, 0}, Point{INT32_MAX, 0}), 4.0e7f);

    // To a rectangle: the nearest point of it, 0 inside or on the edge.
    const Rect box{0, 0, degree, degree};
    EXPECT_EQ(geo::distance(Point{degree / 2, degree / 2}, box), 0.0f);
    EXPECT_EQ(geo::distance(Point{degree, 0}, box), 0.0f);
    EXPECT_EQ(geo::distance(Point{degree * 2, degree / 2}, box),
              geo::distance(Point{degree * 2, degree / 2}, Point{degree, degree / 2}));
    EXPECT_EQ(geo::distance(Point{5, 5}, Rect{}), 0.0f);
}

// Rounded to nearest with halves up; 540 / 2^31 degrees is exactly 1.5 units.
TEST(Geo, DegreesToUnitsRoundsHalvesUp) {
    const struct {
        double degrees;
        std::int32_t units;
    } cases[] = {
        {90.0, 536870912},
        {-0.0000001, -1},  // -0.5965 units
        {0.0000001, 1},    // 0.5965 units
        {540.0 / 2147483648.0, 2},
        {-540.0 / 2147483648.0, -1},
        {-1.7 / 5965232.355555556, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(geo::degreesToUnits(c.degrees), c.units) << c.degrees;
}

TEST(Geo, WrapFullTurnMovesByTwoToTheThirtyFirstInWrappingArithmetic) {
    const struct {
        std::int32_t in, out;
    } cases[] = {
        {0, INT32_MIN}, {5, -2147483643}, {-5, 2147483643}, {INT32_MIN, 0}, {INT32_MAX, -1}, {-1, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(geo::wrapFullTurn(c.in), c.out) << c.in;
}

// Lengths in map units worked by hand from the integer formulas, then times
// 0.018661383539 m a unit.  f is the squared cosine in 1/256: 256 for 0x8000,
// 64 for 0x4000.
TEST(GeoDistance, IntegerLengthsWithAGivenCosine) {
    const struct {
        Point b;
        std::int32_t cosine;
        std::uint32_t units;
    } cases[] = {
        {{256, 0}, 0x8000, 256},    // sqrt(256 * 256 * 256 >> 8)
        {{257, 0}, 0x8000, 257},    // hypot(257 * 0x8000 / 0x8000, 0)
        {{-256, 0}, 0x4000, 128},   // sqrt(256 * 256 * 64 >> 8)
        {{257, 0}, 0x4000, 128},    // 128.5 truncated
        {{200, 150}, 0x4000, 180},  // sqrt(10000 + 22500) = 180.3
        {{1000, 0}, 0x4000, 500},   //
        {{1000, 0}, 23170, 707},    // 707.09 truncated
        {{30000, -40000}, 0x8000, 50000}, {{0, 0}, 0x8000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geo::distanceWithCos(Point{0, 0}, c.b, c.cosine),
                  static_cast<float>(c.units) * geo::metresPerUnit)
            << c.b.x << "," << c.b.y << " cos " << c.cosine;
        // Only the difference counts.
        EXPECT_EQ(geo::distanceWithCos(Point{-7000, 9000}, Point{c.b.x - 7000, c.b.y + 9000}, c.cosine),
                  static_cast<float>(c.units) * geo::metresPerUnit);
    }
    // Both sides of the switch between the formulas are about 4.8 m.
    EXPECT_FLOAT_EQ(geo::distanceWithCos(Point{0, 0}, Point{256, 0}, 0x8000), 4.7773142f);
    EXPECT_FLOAT_EQ(geo::distanceWithCos(Point{0, 0}, Point{257, 0}, 0x8000), 4.7959757f);
}

TEST(GeoDistance, MeanLatitudeCosineAndTheFlatLength) {
    constexpr std::int32_t k45 = 0x10000000;
    // cos 45 degrees in Q15 is 23170: 1000 units east come out 707.
    EXPECT_EQ(geo::distance(Point{0, k45}, Point{1000, k45}), 707.0f * geo::metresPerUnit);
    EXPECT_EQ(geo::distance(Point{0, k45 - 5000}, Point{1000, k45 + 5000}),
              static_cast<float>(os::hypot(707, 10000)) * geo::metresPerUnit);
    // The flat length ignores latitude; beyond 46340 units both parts lose
    // their low bits before the root (100001 >> 2 << 2).
    const struct {
        Point a, b;
        std::uint32_t units;
    } flat[] = {
        {{0, 0}, {3000, 4000}, 5000},
        {{0, k45}, {3000, k45 + 4000}, 5000},
        {{0, 0}, {100001, 0}, 100000},
        {{5, 5}, {5, 5}, 0},
    };
    for (const auto& c : flat)
        EXPECT_EQ(geo::flatDistance(c.a, c.b), static_cast<float>(c.units) * geo::metresPerUnit) << c.b.x;
    EXPECT_GT(geo::flatDistance(Point{INT32_MIN, 0}, Point{INT32_MAX, 0}), 8.0e7f);
}

}  // namespace

}  // namespace os

namespace os::geo {
namespace {

TEST(Geo, OnEarthMeansWithinTheRangesOfLongitudeAndLatitude) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double longitude, latitude;
        bool onEarth;
    } cases[] = {
        {0, 0, true},    {180, 90, true}, {-180, -90, true}, {180.0001, 0, false}, {0, -90.0001, false},
        {nan, 0, false}, {0, nan, false}, {inf, 0, false},   {0, -inf, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOnEarth(c.longitude, c.latitude), c.onEarth) << c.longitude << "," << c.latitude;
}

}  // namespace
}  // namespace os::geo
