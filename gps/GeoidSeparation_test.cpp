#include "gps/GeoidSeparation.h"

#include <cmath>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

namespace gps {
namespace {

struct GeoidCase {
    const char* what;
    float latitude;
    float longitude;
    float metres;
};

void expectGeoidCases(const GeoidCase* cases, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const GeoidCase& c = cases[k];
        EXPECT_FLOAT_EQ(geoidSeparation(c.latitude, c.longitude), c.metres)
            << c.what << " at " << c.latitude << ", " << c.longitude;
    }
}

TEST(GeoidSeparation, GridPointsAndCellsInterpolate) {
    // Every value here is a sum of sixteenths of whole metres, so float
    // gives it exactly.
    const GeoidCase cases[] = {
        {"the node at the equator and Greenwich", 0.0f, 0.0f, 18.0f},
        {"the deepest node, in the Indian Ocean", 0.0f, 80.0f, -102.0f},
        {"a southern node", -10.0f, 100.0f, -26.0f},
        {"the middle of a cell: the mean of its corners", 45.0f, 5.0f, 48.75f},
        // Weights 3/4 and 1/4 tell the corners apart: with the north-west and
        // south-east corners swapped it would be 48.1875.
        {"off the middle of a cell", 42.5f, 7.5f, 48.6875f},
        {"a western cell", -35.0f, -175.0f, 23.75f},
        {"a northern cell", 65.0f, -45.0f, 40.5f},
    };
    expectGeoidCases(cases, std::size(cases));
    // Between two nodes the value lies between them.
    const float between = geoidSeparation(45.0f, 5.0f);
    EXPECT_GT(between, 47.0f);
    EXPECT_LT(between, 52.0f);
}

TEST(GeoidSeparation, PolesAndTheDateLineDegenerate) {
    const GeoidCase cases[] = {
        {"north pole", 90.0f, 0.0f, 13.0f},
        {"north pole, west", 90.0f, -77.0f, 13.0f},
        {"north pole at 180: row and column both degenerate", 90.0f, 180.0f, 13.0f},
        {"south pole", -90.0f, 33.0f, -30.0f},
        {"south pole at -180", -90.0f, -180.0f, -30.0f},
        {"south pole at 180", -90.0f, 180.0f, -30.0f},
        // The last column alone: between 22 at the equator and 13 at 10 north.
        {"longitude 180 between two rows", 5.0f, 180.0f, 17.5f},
        {"longitude 180 on a row", 10.0f, 180.0f, 13.0f},
    };
    expectGeoidCases(cases, std::size(cases));
    // Both ends of every row stand for the same meridian.
    for (float latitude = -90.0f; latitude <= 90.0f; latitude += 5.0f)
        EXPECT_FLOAT_EQ(geoidSeparation(latitude, -180.0f), geoidSeparation(latitude, 180.0f)) << latitude;
}

TEST(GeoidSeparation, OutsideTheGridGivesZeroOrTheNearestLimit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GeoidCase cases[] = {
        {"a latitude past the north pole: a row past the grid", 100.0f, 0.0f, 0.0f},
        {"just past the north pole, still on the last row", 95.0f, 20.0f, 13.0f},
        {"east of 180 in the north: a cell past the grid", 85.0f, 190.0f, 0.0f},
        {"an endless latitude", inf, 0.0f, 0.0f},
        {"an enormous longitude", 0.0f, 1e30f, 0.0f},
        {"no latitude", nan, 0.0f, 0.0f},
        {"no longitude", 0.0f, nan, 0.0f},
        // Below the limits the grid's edge is used, never a read before it.
        {"south of the south pole", -95.0f, 0.0f, -30.0f},
        {"endlessly south", -inf, 10.0f, -30.0f},
        {"west of -180 at the equator", 0.0f, -190.0f, 22.0f},
        {"endlessly west at 10 north", 10.0f, -inf, 13.0f},
    };
    expectGeoidCases(cases, std::size(cases));
}

}  // namespace
}  // namespace gps
