#include "render/labels/PathCorners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace render {

namespace {

Path makePath(std::initializer_list<PathPoint> points) {
    Path path;
    for (const PathPoint& p : points) path.pushBack(p);
    return path;
}

std::vector<PathPoint> toVector(const Path& path) { return std::vector<PathPoint>(path.begin(), path.end()); }

// Within the box spanned by s and e, give or take a unit of rounding: an
// arc of less than a quarter turn between them stays inside it.
bool inBox(const PathPoint& p, const PathPoint& s, const PathPoint& e) {
    return p.x >= std::min(s.x, e.x) - 1 && p.x <= std::max(s.x, e.x) + 1 && p.y >= std::min(s.y, e.y) - 1 &&
           p.y <= std::max(s.y, e.y) + 1;
}

double distance(const PathPoint& p, const PathPoint& q) {
    return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y);
}

TEST(PathCorners, ArcStepAndItsCosineTable) {
    EXPECT_NEAR(kArcStep, 0.30114f, 1e-5f);
    EXPECT_NEAR(kArcStep * 180.0 / M_PI, 17.25, 0.01);
    const std::int32_t expected[10] = {977, 843, 633, 366, 66, -239, -523, -761, -930, -1015};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(kArcCosTable[k], expected[k]) << "entry " << k;
}

TEST(PathCorners, InterpolationTruncatesTowardZero) {
    struct Case {
        PathPoint from, to;
        float f;
        PathPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 5}, {-10, 10, 5}, 0.25f, {-2, 2, 5}},    // -2.5 and 2.5 both toward 0; z shared
        {{0, 0, 0}, {10, 10, -3}, 0.5f, {5, 5, -1}},     // z -1.5 -> -1
        {{100, 50, 7}, {0, 0, 7}, 0.4f, {60, 30, 7}},    // z kept as is when both ends share it
        {{-7, 3, 10}, {-7, 3, 20}, 0.35f, {-7, 3, 13}},  // only z moves: 13.5 -> 13
    };
    for (const Case& c : cases) {
        const PathPoint p = interpolatePoint(c.from, c.to, c.f);
        EXPECT_EQ(p, c.expected) << c.from.x << "," << c.from.y << " f " << c.f;
    }
}

TEST(PathCorners, ArmRescalingBringsTheSquaredLengthIntoRange) {
    struct Case {
        PathPoint p, b, expected;
    };
    const Case cases[] = {
        {{10, 10, 0}, {10, 10, 0}, {10, 10, 0}},         // the corner itself stays
        {{13, 14, 0}, {10, 10, 0}, {58, 74, 0}},         // 25 -> 6400: k 16, integers
        {{60, 0, 0}, {0, 0, 0}, {60, 0, 0}},             // 3600 already in range
        {{50, 0, 0}, {0, 0, 0}, {50, 0, 0}},             // 2500: lower bound inside
        {{300, 400, 0}, {0, 0, 0}, {38, 50, 0}},         // k 8: 37.5 rounds up
        {{-300, -400, 0}, {0, 0, 0}, {-37, -50, 0}},     // -37.5 rounds up too
        {{1100, 100, 0}, {100, 100, 0}, {163, 100, 0}},  // 1000000 -> 3906 at k 16: 162.5 -> 163
    };
    for (const Case& c : cases) {
        PathPoint p = c.p;
        rescaleArm(p, c.b);
        EXPECT_EQ(p, c.expected) << c.p.x << "," << c.p.y;
    }
}

TEST(PathCorners, AngleFunctionsOverShortAndLongArms) {
    struct Case {
        PathPoint a, b, c;
        float cos, sin, cot2;
    };
    const Case cases[] = {
        {{-3, 0, 0}, {0, 0, 0}, {0, 4, 0}, 0.0f, 1.0f, 1.0f},                  // right angle, tiny arms
        {{-5000, 0, 0}, {0, 0, 0}, {0, 7000, 0}, 0.0f, 1.0f, 1.0f},            // right angle, long arms
        {{1000, 1000, 0}, {0, 0, 0}, {1000, 0, 0}, 0.7071f, 0.7071f, 5.828f},  // 45 degrees
        {{200, 0, 0}, {0, 0, 0}, {-100, 173, 0}, -0.5f, 0.866f, 0.3333f},      // 120 degrees
        {{5, 0, 0}, {0, 0, 0}, {-3000, -5196, 0}, -0.5f, 0.866f, 0.3333f},     // 120, mixed arms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c.x << "," << c.c.y);
        EXPECT_NEAR(cornerCos(c.a, c.b, c.c), c.cos, 0.01f);
        EXPECT_NEAR(cornerSin(c.a, c.b, c.c), c.sin, 0.01f);
        EXPECT_NEAR(halfAngleCot2(c.a, c.b, c.c), c.cot2, c.cot2 * 0.02f);
        EXPECT_NEAR(halfAngleCot(c.a, c.b, c.c), std::sqrt(c.cot2), std::sqrt(c.cot2) * 0.02f);
    }
    // No angle without two arms and two distinct ends.
    const PathPoint o{0, 0, 0}, p{10, 0, 0};
    EXPECT_EQ(cornerCos(p, o, p), 1.0f);
    EXPECT_EQ(cornerSin(p, o, p), 0.0f);
    EXPECT_EQ(cornerCos(o, o, p), 1.0f);
    EXPECT_EQ(cornerSin(p, o, o), 0.0f);
}

TEST(PathCorners, IntegerCosineOverEveryOperandRange) {
    struct Case {
        std::int32_t ax, ay, bx, by, cx, cy;
        std::int32_t expected;
    };
    const Case cases[] = {
        {-40, 0, 0, 0, 0, 40, 0},                   // right angle
        {-40, 0, 0, 0, 40, 0, -1024},               // straight on
        {40, 0, 0, 0, 20, 0, 1024},                 // folded back
        {0, 0, 0, 0, 20, 0, 1024},                  // no arm
        {40, 0, 0, 0, 20, 35, 508},                 // 60.3 degrees: product small, numerator shifted
        {100, 0, 0, 0, 100, 100, 724},              // 45: product of both past 4194304
        {10, 0, 0, 0, 1000, 1000, 724},             // 45: one arm past 65536
        {200, 0, 0, 0, 1000, 1000, 724},            // 45: one arm past, numerator too large to shift
        {1000, 0, 0, 0, 1000, 1000, 724},           // 45: both arms past 65536
        {5000, 5000, 4000, 4000, 5000, 4000, 724},  // the same away from the origin
    };
    for (const Case& c : cases)
        EXPECT_EQ(cornerCosQ10(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.expected)
            << c.ax << "," << c.ay << " " << c.cx << "," << c.cy;
}

TEST(PathCorners, RightAngleBetweenLongLegsBecomesAnArcOfRadius40) {
    // Both turns: the center lies 40 from both legs on the inside.
    struct Case {
        PathPoint c, p2, center;
    };
    const Case cases[] = {
        {{0, 100, 200}, {0, 40, 140}, {-40, 40, 0}},     // turns left
        {{0, -100, 200}, {0, -40, 140}, {-40, -40, 0}},  // turns right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c.y);
        const PathPoint a{-100, 0, 0}, b{0, 0, 100};
        Path path = makePath({a, b, c.c});
        std::uint32_t next = 1;
        ASSERT_TRUE(roundPathCorner(path, 1, next));
        // A, the tangent point on AB, five arc points 17.25 degrees apart,
        // the tangent point on BC, C.
        ASSERT_EQ(path.size(), 9u);
        EXPECT_EQ(path[0], a);
        EXPECT_EQ(path[1], (PathPoint{-40, 0, 60}));
        EXPECT_EQ(path[7], c.p2);
        EXPECT_EQ(path[8], c.c);
        EXPECT_EQ(next, 7u);
        for (std::uint32_t j = 1; j < 8; ++j) {
            EXPECT_NEAR(distance(path[j], c.center), 40.0, 1.5) << "point " << j;
            EXPECT_FALSE(path[j].samePosition(b)) << "point " << j;
            EXPECT_TRUE(inBox(path[j], path[1], path[7])) << "point " << j;
        }
        // Consecutive arc points are one step apart along the circle, each
        // nearer the end than the one before.
        for (std::uint32_t j = 3; j < 8; ++j) EXPECT_NEAR(distance(path[j - 1], path[j]), 40 * 0.3, 2.0);
        for (std::uint32_t j = 2; j < 8; ++j) EXPECT_LT(distance(path[j], c.p2), distance(path[j - 1], c.p2));
        // z runs from the tangent point on BC (140) toward the one on AB
        // (60) in steps of (60 - 140) / 5.
        const std::int32_t zs[] = {60, 76, 92, 108, 124};
        for (std::uint32_t j = 0; j < 5; ++j) EXPECT_EQ(path[2 + j].z, zs[j]) << "arc point " << j;
    }
}

TEST(PathCorners, CornerTreatedInsideALongerPath) {
    // Points before and after the corner keep their places; next is the
    // index of the last tangent point.
    const PathPoint head{-300, 0, 0}, a{-100, 0, 0}, b{0, 0, 0}, c{0, 100, 0}, tail{0, 300, 0};
    Path path = makePath({head, a, b, c, tail});
    std::uint32_t next = 2;
    ASSERT_TRUE(roundPathCorner(path, 2, next));
    ASSERT_EQ(path.size(), 11u);
    EXPECT_EQ(path[0], head);
    EXPECT_EQ(path[1], a);
    EXPECT_EQ(path[8], (PathPoint{0, 40, 0}));
    EXPECT_EQ(path[9], c);
    EXPECT_EQ(path[10], tail);
    EXPECT_EQ(next, 8u);
    for (std::uint32_t j = 2; j < 9; ++j) EXPECT_EQ(path[j].z, 0);
}

TEST(PathCorners, CoincidentPointsAreRemoved) {
    const PathPoint x{-50, 0, 1}, a{0, 0, 2}, b{30, 40, 3}, y{60, 0, 4};
    // A spike back onto itself: the point before the corner and the corner go.
    {
        Path path = makePath({x, a, b, PathPoint{0, 0, 9}, y});
        std::uint32_t next = 2;
        EXPECT_TRUE(roundPathCorner(path, 2, next));
        EXPECT_EQ(toVector(path), (std::vector<PathPoint>{x, PathPoint{0, 0, 9}, y}));
        EXPECT_EQ(next, 2u);
    }
    // The corner on either neighbour: the corner goes.
    for (const PathPoint& at : {a, y}) {
        Path path = makePath({a, PathPoint{at.x, at.y, 7}, y});
        std::uint32_t next = 1;
        EXPECT_TRUE(roundPathCorner(path, 1, next));
        EXPECT_EQ(toVector(path), (std::vector<PathPoint>{a, y}));
        EXPECT_EQ(next, 1u);
    }
}

TEST(PathCorners, CollinearCornersAreLeftAlone) {
    struct Case {
        PathPoint a, b, c;
        bool treated;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, false},      // straight on
        {{-500, -500, 0}, {0, 0, 0}, {3, 3, 0}, false},  // straight on, diagonal, uneven legs
        {{100, 0, 0}, {0, 0, 0}, {50, 0, 0}, false},     // folded back onto itself
        {{-100, 0, 0}, {0, 0, 0}, {100, 10, 0}, true},   // a slight bend is treated
        {{-100, 0, 0}, {0, 0, 0}, {-60, 30, 0}, true},   // a sharp one too
    };
    for (const Case& c : cases) {
        Path path = makePath({c.a, c.b, c.c});
        std::uint32_t next = 1;
        EXPECT_EQ(roundPathCorner(path, 1, next), c.treated) << c.c.x << "," << c.c.y;
        if (!c.treated) {
            EXPECT_EQ(toVector(path), (std::vector<PathPoint>{c.a, c.b, c.c}));
            EXPECT_EQ(next, 1u);
        } else {
            EXPECT_FALSE(path[1].samePosition(c.b));
            EXPECT_EQ(path[0], c.a);
            EXPECT_EQ(path[path.size() - 1], c.c);
        }
    }
}

TEST(PathCorners, CornerBetweenCloseNeighboursIsRemovedNotRounded) {
    // Neighbours 23 apart (529) lose the corner; 24 apart (576) get an arc.
    struct Case {
        std::int32_t cx;
        bool removed;
    };
    const Case cases[] = {{23, true}, {24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        const PathPoint head{-100, -100, 0}, a{0, 0, 0}, b{12, 30, 0}, cc{c.cx, 0, 0},
            tail{c.cx + 100, -100, 0};
        Path path = makePath({head, a, b, cc, tail});
        std::uint32_t next = 2;
        ASSERT_TRUE(roundPathCorner(path, 2, next));
        if (c.removed) {
            EXPECT_EQ(toVector(path), (std::vector<PathPoint>{head, a, cc, tail}));
            EXPECT_EQ(next, 2u);
        } else {
            // Both legs are short: the arc runs from A to C through both.
            ASSERT_GE(path.size(), 5u);
            EXPECT_EQ(path[1], a);
            EXPECT_EQ(path[path.size() - 2], cc);
            EXPECT_EQ(path[path.size() - 1], tail);
            EXPECT_EQ(next, path.size() - 2);
            for (std::uint32_t j = 2; j + 2 < path.size(); ++j) {
                EXPECT_FALSE(path[j].samePosition(b));
                EXPECT_GT(path[j].y, 0) << "arc point " << j << " bulges toward the corner";
            }
        }
    }
}

TEST(PathCorners, ShortLegsMakeTheArcPassThroughANeighbour) {
    struct Case {
        const char* name;
        PathPoint a, c;
        PathPoint center;
        // The tangent point on the longer leg, or none when the arc runs
        // through both neighbours.
        bool hasTangent;
        PathPoint tangent;
    };
    const PathPoint b{0, 0, 0};
    const Case cases[] = {
        {"short AB: through A, touching BC", {-30, 0, 0}, {0, 100, 0}, {-40, 39, 0}, true, {0, 38, 0}},
        {"short BC: through C, touching AB", {-100, 0, 0}, {0, 30, 0}, {-39, 40, 0}, true, {-38, 0, 0}},
        {"both short: through A and C", {-30, 0, 0}, {0, 30, 0}, {-39, 39, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path = makePath({c.a, b, c.c});
        std::uint32_t next = 1;
        ASSERT_TRUE(roundPathCorner(path, 1, next));
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path[0], c.a);
        EXPECT_EQ(path[path.size() - 1], c.c);
        std::uint32_t tangents = 0;
        for (std::uint32_t j = 0; j < path.size(); ++j) {
            // The far end of the longer leg lies off the circle.
            const bool onCircle = !(c.hasTangent && c.tangent.x == 0 && j + 1 == path.size()) &&
                                  !(c.hasTangent && c.tangent.y == 0 && j == 0);
            if (onCircle) {
                EXPECT_NEAR(distance(path[j], c.center), 40.0, 1.5) << "point " << j;
            }
            EXPECT_FALSE(path[j].samePosition(b)) << "point " << j;
            if (j > 0 && j + 1 < path.size()) {
                // Nothing is inserted on top of a neighbour the arc runs through.
                EXPECT_FALSE(path[j].samePosition(c.a)) << "point " << j;
                EXPECT_FALSE(path[j].samePosition(c.c)) << "point " << j;
            }
            if (c.hasTangent && path[j] == c.tangent) ++tangents;
            if (onCircle) {
                const PathPoint& s = c.hasTangent && c.tangent.y == 0 ? c.tangent : c.a;
                const PathPoint& e = c.hasTangent && c.tangent.x == 0 ? c.tangent : c.c;
                EXPECT_TRUE(inBox(path[j], s, e)) << "point " << j;
            }
        }
        EXPECT_EQ(tangents, c.hasTangent ? 1u : 0u);
        EXPECT_EQ(next, path.size() - (c.hasTangent && c.tangent.x == 0 ? 2u : 1u));
    }
}

TEST(PathCorners, ArcDropsPointsNextToItsStartAndReplacesWhatLayBetween) {
    // E is rotated about the center toward S in steps of 17.25 degrees; the
    // fifth step (86.25 degrees) lands at (3, -40).
    struct Case {
        PathPoint s;
        bool turnsLeft;
        std::uint32_t inserted;
    };
    const Case cases[] = {
        {{0, -40, 0}, true, 5},  // 90 degrees: five steps, the last 3 from S
        {{2, -40, 0}, true, 4},  // the fifth step lies 1 from S in x and 0 in y: dropped
        {{0, 40, 0}, false, 5},  // the other way round
        {{2, 40, 0}, false, 4}, {{40, 0, 0}, true, 0},  // S = E: no angle, no points
    };
    const PathPoint center{0, 0, 0}, e{40, 0, 0}, before{-100, -100, 0}, after{100, 100, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.s.x << "," << c.s.y);
        Path path = makePath({before, c.s, PathPoint{7, 7, 7}, PathPoint{8, 8, 8}, e, after});
        std::uint32_t next = 0;
        appendArc(path, 1, 4, center, next, c.turnsLeft);
        ASSERT_EQ(path.size(), 4u + c.inserted);
        EXPECT_EQ(next, 2u + c.inserted);
        EXPECT_EQ(path[0], before);
        EXPECT_EQ(path[1], c.s);
        EXPECT_EQ(path[path.size() - 2], e);
        EXPECT_EQ(path[path.size() - 1], after);
        for (std::uint32_t j = 2; j < 2 + c.inserted; ++j) {
            EXPECT_NEAR(distance(path[j], center), 40.0, 1.0) << "arc point " << j;
            EXPECT_FALSE(std::abs(path[j].x - c.s.x) < 2 && std::abs(path[j].y - c.s.y) < 2)
                << "arc point " << j;
            // On the side of S, nearer S than the one after it.
            EXPECT_EQ(path[j].y < 0, c.s.y < 0) << "arc point " << j;
            EXPECT_LT(distance(path[j], c.s), distance(path[j + 1], c.s)) << "arc point " << j;
        }
    }
}

TEST(PathCorners, ArcPointsStepZFromTheEndTowardTheStart) {
    struct Case {
        std::int32_t sz, ez;
        std::int32_t expected[5];
    };
    const Case cases[] = {
        {0, 100, {0, 20, 40, 60, 80}},  // steps of -20 from E's 100
        {0, 7, {2, 3, 4, 5, 6}},        // -7 / 5 truncates to -1
        {-7, 0, {-5, -4, -3, -2, -1}},  // -7 / 5 again
        {9, 9, {9, 9, 9, 9, 9}},        // one z throughout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sz << " " << c.ez);
        Path path = makePath({PathPoint{0, -40, c.sz}, PathPoint{40, 0, c.ez}});
        std::uint32_t next = 0;
        appendArc(path, 0, 1, PathPoint{0, 0, 0}, next, true);
        ASSERT_EQ(path.size(), 7u);
        for (std::uint32_t j = 0; j < 5; ++j) EXPECT_EQ(path[1 + j].z, c.expected[j]) << "arc point " << j;
    }
}

}  // namespace

}  // namespace render
