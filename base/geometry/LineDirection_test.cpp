#include "base/geometry/LineDirection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace os::geom {
namespace {

TEST(UprightAngle, TextKeepsReadingLeftToRight) {
    struct Case {
        std::int32_t a, b, degrees;
    };
    const Case cases[] = {
        {0, 5, 0},     {0, -5, 180},  {5, 0, -90},  {-5, 0, 90},  {-5, 5, 45},     {5, 5, -45},
        {-5, -5, 135}, {5, -5, -135}, {-1, 100, 1}, {1, 100, -1}, {1, -100, -179}, {0, 0, 180},
    };
    for (const Case& c : cases) EXPECT_EQ(uprightAngleDegrees(c.a, c.b), c.degrees) << c.a << "," << c.b;
    // The most negative difference has no negation of its own.
    EXPECT_EQ(uprightAngleDegrees(INT_MIN, 0), 90);
}

TEST(LineDirection, SteepSegmentsGoByTheirYDifference) {
    struct Case {
        Point a, b;
        bool forward;
    };
    const Case cases[] = {
        {{0, 0}, {1, 17}, true},    // steeper than 16:1, downwards
        {{0, 0}, {1, 16}, true},    // exactly 16:1 counts by x
        {{0, 0}, {-1, 16}, false},  // by x, leftwards
        {{0, 0}, {-1, 17}, true},   // steep, downwards, though leftwards
        {{0, 0}, {1, -17}, false},  // steep, upwards
        {{0, 0}, {0, 0}, false},    // no direction at all
        {{5, 5}, {5, 9}, true},
        // Differences wrap as 32-bit ones do instead of overflowing.
        {{INT_MAX, 0}, {INT_MIN, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentRunsForward(c.a, c.b), c.forward)
            << "(" << c.a.x << "," << c.a.y << ")->(" << c.b.x << "," << c.b.y << ")";
    }
}

TEST(LineDirection, MixedPolylinesGoByTheLongerWay) {
    struct Case {
        std::vector<Point> points;
        bool forward;
    };
    const Case cases[] = {
        {{}, true},
        {{{3, 3}}, true},
        {{{10, 0}, {0, 0}}, false},
        {{{0, 0}, {10, 0}, {0, 0}}, false},            // 10 forward, 10 back: not strictly more
        {{{0, 0}, {11, 0}, {1, 0}}, true},             // 11 forward, 10 back
        {{{0, 0}, {3, 0}, {0, 4}}, false},             // 3 forward, 5 back on the slant
        {{{0, 0}, {3, 0}, {-1, 3}, {9, 3}}, true},     // 3 + 10 forward, 5 back
        {{{20, 0}, {10, 0}, {0, 0}, {1, 0}}, false},   // starts backward, one short step forward
        {{{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}}, false},  // every segment backward
        {{{0, 0}, {1, 20}, {2, 40}, {3, 60}}, true},   // every segment steep downward
    };
    for (const Case& c : cases) {
        EXPECT_EQ(polylineRunsForward(c.points.data(), static_cast<std::uint32_t>(c.points.size())),
                  c.forward)
            << c.points.size() << " points";
    }
    EXPECT_TRUE(polylineRunsForward(nullptr, 4));
}

}  // namespace
}  // namespace os::geom
