#include "base/system/Geo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/geometry/FixedTrig.h"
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
    EXPECT_EQ(geo::unitsToDegrees(0x20000000), 90.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(0), 0.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(kEighthTurn), 45.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(-kEighthTurn * 4), -180.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(INT32_MIN), -360.0);
    EXPECT_DOUBLE_EQ(geo::unitsToDegrees(1), 360.0 / 2147483648.0);
}

TEST(Geo, BearingIsClockwiseFromNorth) {
    // The compass points come out exact: the integer trigonometry is exact at
    // the quarter turns.
    const struct {
        os::Point from, to;
        float degrees;
    } exact[] = {
        {at(0, 0), at(0, 10), 0.0f},       {at(0, 0), at(10, 0), 90.0f},   {at(0, 0), at(0, -10), 180.0f},
        {at(0, 0), at(-10, 0), 270.0f},    {at(0, 0), at(0.1, 0), 90.0f},  {at(0, 0), at(-0.1, 0), 270.0f},
        {at(13, 52), at(13, 52), 0.0f},    {at(5, 5), at(5, 5.001), 0.0f}, {at(5, 5), at(5, 4.999), 180.0f},
        {at(179, 0), at(-179, 0), 90.0f},  // across the date line the short way
        {at(-179, 0), at(179, 0), 270.0f},
    };
    for (const auto& c : exact) EXPECT_EQ(geo::bearing(c.from, c.to), c.degrees) << c.degrees;
    // The great circle's initial bearing, worked in double precision.
    EXPECT_NEAR(geo::bearing(at(0, 0), at(45, 45)), 35.2643896827547, 0.001);
    EXPECT_NEAR(geo::bearing(at(45, 45), at(0, 0)), 234.7356103172453, 0.001);
}

// A hair west of north is about -34 units: just under 360 degrees, which a
// float rounds up to 360.  It is north, 0.
TEST(Geo, BearingIsNeverAFullTurn) {
    EXPECT_EQ(geo::bearing(Point{0, 0}, Point{-1, 10000000}), 0.0f);
    EXPECT_EQ(geo::bearing(Point{5, -10000000}, Point{4, 0}), 0.0f);
    const float justWest = geo::bearing(Point{0, 0}, Point{-1000, 1000000});
    EXPECT_GT(justWest, 359.9f);
    EXPECT_LT(justWest, 360.0f);
}

// Near the pole a destination due east on the same parallel lies to the
// north-east on the great circle; on the plane it lies due east.  At 60
// degrees the cosine is exactly a half, so 3579138 units of longitude are
// 1789569 scaled units: from there on the great circle.
TEST(Geo, BearingSwitchesToTheGreatCircleAtTheScaledLongitudeLimit) {
    constexpr std::int32_t kSixty = 0x15555555;
    ASSERT_EQ(os::fixedCos(kSixty), 0x4000);
    EXPECT_EQ(geo::bearing(Point{0, kSixty}, Point{3579137, kSixty}), 90.0f);
    // The great circle leaves 0.6 degrees * sin 60 / 2 short of east:
    // 89.7402 in double precision.  The Q15 products of a great circle this
    // short lose about 0.03 degrees.
    EXPECT_NEAR(geo::bearing(Point{0, kSixty}, Point{3579138, kSixty}), 89.7402, 0.05);
    EXPECT_EQ(geo::bearing(Point{0, kSixty}, Point{-3579137, kSixty}), 270.0f);
    EXPECT_NEAR(geo::bearing(Point{0, kSixty}, Point{-3579138, kSixty}), 270.2598, 0.05);
}

TEST(Geo, AngleDifferenceAndTurnFoldIntoAHalfOpenHalfTurn) {
    const struct {
        float a, b, difference;
    } cases[] = {
        {0, 180, -180}, {180, 0, -180}, {90, 270, -180}, {270, 90, -180}, {10, 350, 20},  {350, 10, -20},
        {0, 0, 0},      {359, 0, -1},   {0, 359, 1},     {179, 0, 179},   {0, 179, -179}, {200, 0, -160},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geo::angleDifference(c.a, c.b), c.difference) << c.a << " - " << c.b;

    const struct {
        Point p0, p1, p2;
        float turn;
    } turns[] = {
        {{0, 0}, {0, 1000}, {1000, 1000}, 90.0f},    // north, then east: right
        {{0, 0}, {0, 1000}, {-1000, 1000}, -90.0f},  // left
        {{0, 0}, {0, 1000}, {0, 2000}, 0.0f},        // straight on
        {{0, 0}, {0, 1000}, {0, 0}, -180.0f},        // reversal
        {{0, 0}, {1000, 0}, {0, 0}, -180.0f},        // east, back west
        {{1000, 0}, {0, 0}, {1000, 0}, -180.0f},     // west, back east
        {{0, 1000}, {0, 0}, {0, 1000}, -180.0f},     // south, back north
    };
    for (const auto& t : turns)
        EXPECT_EQ(geo::turnAngle(t.p0, t.p1, t.p2), t.turn) << t.p2.x << "," << t.p2.y;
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

// Reference lengths of the WGS-84 ellipsoid: a degree of the meridian at the
// equator is 110574.4 m, a degree of the parallel at 60 degrees
// pi / 180 * a cos 60 / sqrt(1 - e^2 sin^2 60) = 55800.0 m, half the equator
// pi * a = 20037508.3 m.
TEST(GeoDistancePrecise, MetresOnTheEllipsoid) {
    const std::int32_t degree = 2147483648.0 / 360.0;
    EXPECT_NEAR(geo::distancePrecise({0, 0}, {0, degree}), 110574.4f, 2.0f);
    EXPECT_NEAR(geo::distancePrecise({0, 60 * degree}, {degree, 60 * degree}), 55800.0f, 2.0f);
    EXPECT_EQ(geo::distancePrecise({5, 5}, {5, 5}), 0.0f);
    EXPECT_NEAR(geo::ellipsoidDistance(0, 0, 0, 1), 110574.4f, 2.0f);
    EXPECT_NEAR(geo::ellipsoidDistance(1, 60, 0, 60), 55800.0f, 2.0f);
    EXPECT_NEAR(geo::ellipsoidDistance(0, 0, 180, 0), 20037508.3f, 5.0f);
    EXPECT_NEAR(geo::ellipsoidDistance(-90, 0, 90, 0), 20037508.3f, 5.0f);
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

TEST(Geo, ShiftOneTurnMovesByTwoToTheThirtyFirstInWrappingArithmetic) {
    const struct {
        std::int32_t in, out;
    } cases[] = {
        {0, INT32_MIN}, {5, -2147483643}, {-5, 2147483643}, {INT32_MIN, 0}, {INT32_MAX, -1}, {-1, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(geo::shiftOneTurn(c.in), c.out) << c.in;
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
        EXPECT_EQ(geo::distanceUnscaled(c.a, c.b), static_cast<float>(c.units) * geo::metresPerUnit) << c.b.x;
    EXPECT_GT(geo::distanceUnscaled(Point{INT32_MIN, 0}, Point{INT32_MAX, 0}), 8.0e7f);
}

// Independent double-precision references on a sphere whose great circle is
// 2^31 units long (radius 6378137 m, as metresPerUnit implies).
constexpr double kRadius = 6378137.0;
constexpr double kRadiansPerUnit = 3.14159265358979323846 / 1073741824.0;

double haversineMetres(const Point& a, const Point& b) {
    const double lat1 = a.y * kRadiansPerUnit, lat2 = b.y * kRadiansPerUnit;
    const double dLat = lat2 - lat1, dLon = (static_cast<double>(b.x) - a.x) * kRadiansPerUnit;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2.0 * kRadius * std::asin(std::sqrt(h));
}

double initialBearing(const Point& a, const Point& b) {
    const double lat1 = a.y * kRadiansPerUnit, lat2 = b.y * kRadiansPerUnit;
    const double dLon = (static_cast<double>(b.x) - a.x) * kRadiansPerUnit;
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double degrees = std::atan2(y, x) * 180.0 / 3.14159265358979323846;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Random pairs (seeded) against the references.  The flat distance serves
// roads, search radii and route legs, tens of kilometres, and the planar
// bearing is used up to about 0.3 degrees of scaled longitude; so the pairs
// lie within 70 degrees of the equator and up to half a degree apart for
// the distance.  The planar bearing drifts from the great circle's by about
// half the longitude difference times the sine of the latitude, so the
// bearing pairs lie within 60 degrees of the equator and 5 km apart (0.045
// degrees at most there); pairs closer than 50 m are skipped for bearings,
// where whole units of the scaled difference alone move it by 0.05 degrees.
TEST(GeoReference, DistanceAndBearingAgreeWithHaversineOnRandomPairs) {
    std::mt19937 random(20261217);
    const auto units = [](double degrees) { return static_cast<std::int32_t>(degrees * 5965232.355555556); };
    std::uniform_real_distribution<double> longitude(-179.0, 179.0);
    double worstDistance = 0, worstBearing = 0;
    int bearings = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool near = i % 2 == 1;
        const double latitudeLimit = near ? 60.0 : 70.0;
        const double spread = near ? 0.045 : 0.5;
        const double lat = std::uniform_real_distribution<double>(-latitudeLimit, latitudeLimit)(random);
        const double lon = longitude(random);
        std::uniform_real_distribution<double> offset(-spread, spread);
        const Point a{units(lon), units(lat)};
        const Point b{units(lon + offset(random)), units(lat + offset(random))};
        const double reference = haversineMetres(a, b);
        if (reference > 1.0) {
            const double error = std::fabs(geo::distance(a, b) - reference) / reference;
            worstDistance = std::max(worstDistance, error);
            EXPECT_LE(error, 0.003) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        }
        if (near && reference >= 50.0) {
            ++bearings;
            const double error =
                std::fabs(geo::angleDifference(geo::bearing(a, b), 0.0f) -
                          geo::angleDifference(static_cast<float>(initialBearing(a, b)), 0.0f));
            const double folded = std::min(error, 360.0 - error);
            worstBearing = std::max(worstBearing, folded);
            EXPECT_LE(folded, 0.05) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        }
    }
    EXPECT_GT(bearings, 1900);
    RecordProperty("worstDistanceError", std::to_string(worstDistance));
    RecordProperty("worstBearingError", std::to_string(worstBearing));
}

// Further apart the bearing is the great circle's, from Q15 sines and
// cosines: pairs 2 to 30 degrees apart in each direction, within 60 degrees
// of the equator, are within 0.05 degrees of the double-precision initial
// bearing (0.033 at worst for this seed).  Closer great circles lose more:
// their small sines keep fewer bits.
TEST(GeoReference, GreatCircleBearingsAgreeWithTheInitialBearing) {
    std::mt19937 random(53);
    const auto units = [](double degrees) { return static_cast<std::int32_t>(degrees * 5965232.355555556); };
    std::uniform_real_distribution<double> latitude(-60.0, 60.0), longitude(-179.0, 179.0), spread(2.0, 30.0);
    std::bernoulli_distribution negative(0.5);
    double worst = 0;
    for (int i = 0; i < 4000; ++i) {
        const double lat = latitude(random), lon = longitude(random);
        const double dLat = spread(random) * (negative(random) ? -1 : 1);
        const double dLon = spread(random) * (negative(random) ? -1 : 1);
        const Point a{units(lon), units(lat)};
        // Longitudes past 180 wrap: the bearing takes the short way.
        double lon2 = lon + dLon;
        if (lon2 >= 180.0) lon2 -= 360.0;
        if (lon2 < -180.0) lon2 += 360.0;
        const Point b{units(lon2), units(std::clamp(lat + dLat, -89.0, 89.0))};
        double error = std::fabs(geo::bearing(a, b) - initialBearing(a, b));
        error = std::min(error, 360.0 - error);
        worst = std::max(worst, error);
        EXPECT_LE(error, 0.05) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
    RecordProperty("worstBearingError", std::to_string(worst));
}

// Steps of about 100 m at the equator in the given compass directions.
std::vector<Point> walk(std::initializer_list<double> directions) {
    std::vector<Point> points{Point{0, 0}};
    for (const double degrees : directions) {
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const Point& last = points.back();
        points.push_back(Point{last.x + static_cast<std::int32_t>(std::lround(5358.0 * std::sin(radians))),
                               last.y + static_cast<std::int32_t>(std::lround(5358.0 * std::cos(radians)))});
    }
    return points;
}

TEST(TurnAccumulator, StepsUnderTwoMetresOnlyAddTheirLength) {
    geo::TurnAccumulator turn(50.0f, true, true);
    EXPECT_EQ(turn.result(), 0.0f);
    // Zigzag steps of 85 units, about 1.6 m.
    for (int i = 0; i <= 10; ++i) EXPECT_TRUE(turn.addPoint(Point{60 * (i % 2), 60 * i})) << i;
    EXPECT_FALSE(turn.started);
    EXPECT_NEAR(turn.distance, 10 * geo::distance(Point{0, 0}, Point{60, 60}), 0.01f);
    EXPECT_EQ(turn.result(), 0.0f);
    // The first longer step gives the reference: no turn yet.
    EXPECT_TRUE(turn.addPoint(Point{0, 600 + 200}));
    EXPECT_TRUE(turn.started);
    EXPECT_EQ(turn.result(), 0.0f);
}

TEST(TurnAccumulator, ARoadThatComesBackToTheApproachIsAUTurnOfTheGivenSign) {
    for (const bool positive : {true, false}) {
        geo::TurnAccumulator turn(50.0f, positive, true);
        turn.start(Point{0, 0}, Point{0, 1000});
        EXPECT_EQ(turn.result(), 0.0f);
        EXPECT_TRUE(turn.addPoint(Point{0, 1000}));
        EXPECT_TRUE(turn.addPoint(Point{0, 0}));
        EXPECT_EQ(turn.result(), positive ? 180.0f : -180.0f);
    }
    // Not quite back where the approach began: a plain reversal, -180.
    geo::TurnAccumulator turn(50.0f, true, true);
    turn.start(Point{0, 0}, Point{0, 1000});
    turn.addPoint(Point{0, 1000});
    turn.addPoint(Point{0, 1});
    EXPECT_EQ(turn.result(), -180.0f);
}

// Single-step mode (the junction analysis) stops after the first step of
// 2 m or more past the approach; walking to the limit stops at the limit.
TEST(TurnAccumulator, SingleStepModeAndTheDistanceLimit) {
    geo::TurnAccumulator single(50.0f, true, false);
    single.start(Point{0, -1000}, Point{0, 0});
    EXPECT_TRUE(single.addPoint(Point{0, 0}));
    EXPECT_TRUE(single.addPoint(Point{50, 0}));  // about 0.9 m
    EXPECT_FALSE(single.addPoint(Point{1000, 0}));
    EXPECT_EQ(single.result(), 90.0f);

    // Without an approach the first long step is the reference, and the walk
    // stops there too.
    geo::TurnAccumulator bare(50.0f, true, false);
    EXPECT_TRUE(bare.addPoint(Point{0, 0}));
    EXPECT_FALSE(bare.addPoint(Point{1000, 0}));

    geo::TurnAccumulator limited(250.0f, true, true);
    const std::vector<Point> points = walk({0, 10, 20, 30});
    EXPECT_TRUE(limited.addPoint(points[0]));
    EXPECT_TRUE(limited.addPoint(points[1]));
    EXPECT_TRUE(limited.addPoint(points[2]));
    EXPECT_FALSE(limited.addPoint(points[3]));
    EXPECT_NEAR(limited.result(), 20.0f, 0.05f);
    EXPECT_NEAR(limited.turn, 20.0f, 0.05f);
}

// A road that curls round past the opposite of its first direction keeps the
// sense of its turn: held 179 degrees from the reference, not read as a turn
// the other way.  A plain bearing difference would give -135 and +135.
TEST(TurnAccumulator, ACurlBeyondAHalfTurnKeepsItsSense) {
    const struct {
        std::vector<Point> points;
        float result, turn;
    } cases[] = {
        {walk({0, 45, 90, 135, 160, 225}), 179.0f, 225.0f},
        {walk({0, 315, 270, 225, 200, 135}), -179.0f, -225.0f},
    };
    for (const auto& c : cases) {
        geo::TurnAccumulator turn(1000.0f, true, true);
        for (const Point& p : c.points) EXPECT_TRUE(turn.addPoint(p));
        EXPECT_NEAR(turn.result(), c.result, 0.05f);
        EXPECT_NEAR(turn.turn, c.turn, 0.1f);
    }
}

// Within 20 m of the approach a step that swings back across the approach's
// line still counts into the turn; further on it does not.  The walk first
// bends left (-45), then heads east across the line x = 0.
TEST(TurnAccumulator, ACrossingOfTheApproachLineNearTheStartCounts) {
    const struct {
        std::int32_t scale;
        float result;
    } cases[] = {
        {1, 80.5f},   // 7.9 m and 11.4 m: within 20 m
        {2, -45.0f},  // 15.8 m and 22.8 m
    };
    for (const auto& c : cases) {
        geo::TurnAccumulator turn(100.0f, true, true);
        turn.start(Point{0, -1000}, Point{0, 0});
        turn.addPoint(Point{0, 0});
        turn.addPoint(Point{-300 * c.scale, 300 * c.scale});
        turn.addPoint(Point{300 * c.scale, 400 * c.scale});
        EXPECT_NEAR(turn.result(), c.result, 0.05f) << c.scale;
    }
}

// The caller's own reference replaces the first step's.
TEST(TurnAccumulator, AStoredReferenceOverridesTheFirstStep) {
    geo::TurnAccumulator turn(100.0f, true, true);
    turn.referenceOverride = 30.0f;
    turn.hasReferenceOverride = true;
    const std::vector<Point> points = walk({0, 90});
    for (const Point& p : points) turn.addPoint(p);
    EXPECT_NEAR(turn.result(), 60.0f, 0.05f);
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
