/*
 * Checks the Segment helpers against exact results for hand-picked segments: lengths, points along
 * or beside a segment, and rotation about its first end. The tests share no state. The expected
 * values also fix the rounding, which differs between helpers.
 */
#include "graphics/raster/lines/Segment.h"

#include <gtest/gtest.h>

namespace graphics {
namespace {

TEST(SegmentTest, LengthFromTheTableOrTheIntegerRoot) {
    struct Case {
        Segment s;
        float length;
    };
    // The segment (0, 0) to (51, 1) has the length sqrt(2602), about 51.01, and 51 is expected, so
    // the fraction is dropped.
    const Case cases[] = {
        {{0, 0, 3, 4}, 5.0f},
        {{0, 0, 300, 400}, 500.0f},
        {{10, 10, 10, 10}, 0.0f},
        {{0, 0, 50, 0}, 50.0f},
        {{0, 0, 51, 1}, 51.0f},
        {{5, 5, 2, 1}, 5.0f},
        {{0, 0, 40000, 40000}, 0.0f},  // the squared length leaves 32 bits
        {{INT32_MIN, 0, INT32_MAX, 0}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(Segment::length(c.s), c.length) << c.s.x1 << "," << c.s.y1;
}

TEST(SegmentTest, PointsAlongAndBeside) {
    const Segment s{10, 20, 110, 20};
    os::Point p;
    Segment::pointAt(s, p, 7.0f, 7.0f);
    EXPECT_EQ(p, (os::Point{110, 20}));
    // One part in four of the 100 pixel run gives x = 10 + 25.
    Segment::pointAt(s, p, 1.0f, 4.0f);
    EXPECT_EQ(p, (os::Point{35, 20}));
    // Towards +x the right-hand side is -y.
    Segment::sidePoint(s, p, 5.0f, 30.0f);
    EXPECT_EQ(p, (os::Point{40, 15}));
    // The passed length 50 is half the real 100, so both distances double: 60 along, and 10
    // towards +y.
    Segment::sidePointWithLength(s, p, 30.0f, -5.0f, 50.0f);
    EXPECT_EQ(p, (os::Point{70, 30}));
    Segment::midSidePoint(Segment{0, 0, -5, 0}, p, 2.0f);
    EXPECT_EQ(p, (os::Point{-2, 2})) << "the middle truncates toward zero";
    Segment::sidePoint(Segment{3, 4, 3, 4}, p, 9.0f, 9.0f);
    EXPECT_EQ(p, (os::Point{3, 4}));
}

TEST(SegmentTest, RotationAboutTheFirstPoint) {
    Segment out;
    // Sine comes before cosine: 1 and 0 turn the offset (10, 0) into (0, -10).
    Segment::rotatedBy(Segment{5, 5, 15, 5}, out, 1.0f, 0.0f);
    EXPECT_EQ(out.x0, 5);
    EXPECT_EQ(out.y0, 5);
    EXPECT_EQ(out.x1, 5);
    EXPECT_EQ(out.y1, -5);
    Segment::rotated(Segment{0, 0, 0, 100}, out, 0.0f);
    EXPECT_EQ(out.x1, 0);
    EXPECT_EQ(out.y1, 100);
    Segment::rotated(Segment{0, 0, 100, 0}, out, 3.14159265f / 6.0f);
    EXPECT_EQ(out.x1, 87);
    EXPECT_EQ(out.y1, -50);
}

}  // namespace
}  // namespace graphics
