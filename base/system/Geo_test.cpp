#include "base/system/Geo.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace os
