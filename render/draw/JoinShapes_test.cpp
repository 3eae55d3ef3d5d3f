#include "render/draw/JoinShapes.h"

#include <gtest/gtest.h>

namespace render {

namespace {

TEST(JoinKind, SortsCutsByTheirLengthAgainstThePen) {
    struct Case {
        os::Point v;
        std::int32_t r;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{0, 0}, 5, -1},           // a zero cut hides under any pen
        {{0, 0}, 0, 0},            // L = 4 r^2 = 0
        {{2, 0}, 10, -1},          // r^2 100 > 20 L 80
        {{2, 1}, 10, 0},           // r^2 100 = 20 L: not hidden; > 2 L
        {{7, 1}, 10, 1},           // r^2 100 = 2 L: between
        {{14, 1}, 10, 1},          // L 197 < 2 r^2
        {{14, 2}, 10, 3},          // L 200 = 2 r^2
        {{20, 0}, 10, 0},          // L exactly 4 r^2
        {{21, 0}, 10, 3},          // just past it
        {{0, -20}, 10, 0},         // the sign of v does not count
        {{100000, 100000}, 1, 3},  // squares past 32 bits
        {{1, 0}, 46341, -1},       // r^2 past 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinKind(c.v, c.r), c.expected) << c.v.x << "," << c.v.y << " r " << c.r;
}

TEST(RoundJoin, PointsLieOnTheArcAroundBase) {
    const os::Point center{0, 0};
    const os::Point base{100, 100};
    const os::Point p{10, 0};
    const os::Point q{0, 10};
    os::Point one;
    roundJoinPoint(one, center, base, p, q, 50);
    // Midpoint (5, 5), length 7 (rounded): 5 * 50 / 7 = 35.
    EXPECT_EQ(one, (os::Point{135, 135}));

    os::Point three[3];
    roundJoinPoints(center, base, p, q, three, 50);
    EXPECT_EQ(three[1], one);
    // t = (97, 102), length 141: scaled to (34, 36); s = (102, 97) scaled
    // by the same length to (36, 34).
    EXPECT_EQ(three[2], (os::Point{134, 136}));
    EXPECT_EQ(three[0], (os::Point{136, 134}));
}

TEST(RoundJoin, MidpointHalvesTowardZero) {
    os::Point out;
    // Midpoint of (-3, 0) and (0, 0) is -3 + 3 / 2 = -2: length 2, times
    // 10 / 2.
    roundJoinPoint(out, os::Point{0, 0}, os::Point{0, 0}, os::Point{-3, 0}, os::Point{0, 0}, 10);
    EXPECT_EQ(out, (os::Point{-10, 0}));
}

}  // namespace

}  // namespace render
