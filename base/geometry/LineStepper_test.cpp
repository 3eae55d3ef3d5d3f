#include "base/geometry/LineStepper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "base/geometry/Geometry.h"

namespace os {

// Readable failures for points in vectors and comparisons.
inline void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Every point of the walk after the start, until step answers false.
std::vector<Point> walk(std::int32_t x0, std::int32_t y0, std::int32_t dx, std::int32_t dy) {
    std::int32_t x = x0;
    std::int32_t y = y0;
    LineStepper s;
    s.init(dx, dy, &x, &y);
    std::vector<Point> points;
    while (s.step()) points.push_back(Point{x, y});
    return points;
}

// The textbook line from its closed form: after i steps along the major
// axis the minor coordinate has moved floor((2 i m + n) / 2n), i.e. the
// exact line rounded to nearest with halves moving; ties of |dx| = |dy|
// make x major.
std::vector<Point> reference(std::int32_t x0, std::int32_t y0, std::int32_t dx, std::int32_t dy) {
    const std::int64_t ax = dx < 0 ? -std::int64_t{dx} : dx;
    const std::int64_t ay = dy < 0 ? -std::int64_t{dy} : dy;
    const std::int32_t sx = dx < 0 ? -1 : 1;
    const std::int32_t sy = dy < 0 ? -1 : 1;
    const bool xMajor = ax >= ay;
    const std::int64_t n = xMajor ? ax : ay;
    const std::int64_t m = xMajor ? ay : ax;
    std::vector<Point> points;
    for (std::int64_t i = 1; i <= n; ++i) {
        const auto minor = static_cast<std::int32_t>((2 * i * m + n) / (2 * n));
        const auto major = static_cast<std::int32_t>(i);
        points.push_back(xMajor ? Point{x0 + sx * major, y0 + sy * minor}
                                : Point{x0 + sx * minor, y0 + sy * major});
    }
    return points;
}

TEST(LineStepper, MatchesTheClosedFormLineInEveryOctant) {
    for (std::int32_t dx = -12; dx <= 12; ++dx) {
        for (std::int32_t dy = -12; dy <= 12; ++dy) {
            SCOPED_TRACE(::testing::Message() << "(" << dx << ", " << dy << ")");
            const std::vector<Point> got = walk(100, -50, dx, dy);
            ASSERT_EQ(got, reference(100, -50, dx, dy));
            if (!got.empty()) {
                EXPECT_EQ(got.back(), (Point{100 + dx, -50 + dy}));
            }
        }
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> delta(-5000, 5000);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t dx = delta(random);
        const std::int32_t dy = delta(random);
        SCOPED_TRACE(::testing::Message() << "(" << dx << ", " << dy << ")");
        ASSERT_EQ(walk(-7, 3, dx, dy), reference(-7, 3, dx, dy));
    }
}

TEST(LineStepper, WalksTheseLinesPointByPoint) {
    struct Case {
        std::int32_t dx, dy;
        std::vector<Point> points;  // the start included
    };
    const Case cases[] = {
        {5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {-5, -2, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}, {-5, -2}}},
        // An even tie moves the minor coordinate at once.
        {4, -2, {{0, 0}, {1, -1}, {2, -1}, {3, -2}, {4, -2}}},
        {0, -3, {{0, 0}, {0, -1}, {0, -2}, {0, -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.dx << ", " << c.dy << ")");
        std::vector<Point> got{{0, 0}};
        for (const Point& p : walk(0, 0, c.dx, c.dy)) got.push_back(p);
        EXPECT_EQ(got, c.points);
    }
}

TEST(LineStepper, SetUpFollowsTheMajorAxis) {
    std::int32_t x = 0, y = 0;
    LineStepper s;

    s.init(-6, 6, &x, &y);  // a tie goes to x
    EXPECT_EQ(s.major, &x);
    EXPECT_EQ(s.minor, &y);
    EXPECT_EQ(s.majorStep, -1);
    EXPECT_EQ(s.minorStep, 1);
    EXPECT_EQ(s.count, 6);
    EXPECT_EQ(s.error, 6);
    EXPECT_EQ(s.straightIncrement, 12);
    EXPECT_EQ(s.diagonalIncrement, 0);

    s.init(3, -10, &x, &y);
    EXPECT_EQ(s.major, &y);
    EXPECT_EQ(s.minor, &x);
    EXPECT_EQ(s.majorStep, -1);
    EXPECT_EQ(s.minorStep, 1);
    EXPECT_EQ(s.count, 10);
    EXPECT_EQ(s.error, 6 - 10);
    EXPECT_EQ(s.straightIncrement, 6);
    EXPECT_EQ(s.diagonalIncrement, 6 - 20);

    // A horizontal line: the error starts at -count and never grows.
    s.init(9, 0, &x, &y);
    EXPECT_EQ(s.error, -9);
    EXPECT_EQ(s.straightIncrement, 0);
}

TEST(LineStepper, EndsAtTheEndPointAndStaysThere) {
    std::int32_t x = 4, y = 9;
    LineStepper s;
    s.init(0, 0, &x, &y);
    EXPECT_EQ(s.count, 0);
    EXPECT_FALSE(s.step());
    EXPECT_EQ((Point{x, y}), (Point{4, 9}));

    s.init(-5, 5, &x, &y);  // 45 degrees: both move on every step
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(s.step());
        EXPECT_EQ((Point{x, y}), (Point{4 - i, 9 + i}));
    }
    EXPECT_FALSE(s.step());
    EXPECT_FALSE(s.step());
    EXPECT_EQ((Point{x, y}), (Point{-1, 14}));
}

TEST(LineStepper, LongestWalkKeepsItsErrorInRange) {
    // Deltas of 0x3FFFFFFF are the limit; the walk still ends exactly.
    std::int32_t x = 0, y = 0;
    LineStepper s;
    s.init(0x3FFFFFFF, 0x3FFFFFFE, &x, &y);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.step());
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 1000);  // the minor moves on every early step
    EXPECT_EQ(s.count, 0x3FFFFFFF - 1000);
}

// The octant of a circle of radius r from (0, r) while x <= y.
std::vector<Point> octant(std::int32_t r) {
    std::int32_t x = -1, y = r;
    CircleStepper c{&x, &y, -r, -1, -2 * r};
    std::vector<Point> points;
    while (c.step()) points.push_back(Point{x, y});
    return points;
}

TEST(CircleStepper, WalksTheOctantOfTheNearestPoints) {
    EXPECT_EQ(octant(5), (std::vector<Point>{{0, 5}, {1, 5}, {2, 5}, {3, 4}}));
    EXPECT_EQ(octant(1), (std::vector<Point>{{0, 1}}));
    // For every radius the walk picks y = sqrt(r^2 - x^2) rounded, one point
    // for each x from 0 for as long as x <= y.
    auto nearestY = [](std::int32_t r, std::int32_t x) {
        return static_cast<std::int32_t>(
            std::lround(std::sqrt(static_cast<double>(r) * r - static_cast<double>(x) * x)));
    };
    for (std::int32_t r = 1; r <= 300; ++r) {
        SCOPED_TRACE(r);
        std::vector<Point> want;
        for (std::int32_t x = 0; x <= r && x <= nearestY(r, x); ++x) want.push_back(Point{x, nearestY(r, x)});
        EXPECT_EQ(octant(r), want);
    }
}

}  // namespace

}  // namespace os
