#include "graphics/raster/core/PenGeometry.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"

namespace graphics {

namespace {

struct VectorCase {
    std::int32_t w;
    Point direction;
    Point expected;
};

void expectVectors(void (*f)(std::int32_t, const Point&, Point&), std::initializer_list<VectorCase> cases) {
    for (const VectorCase& c : cases) {
        Point out{12345, 12345};
        f(c.w, c.direction, out);
        EXPECT_EQ(out, c.expected) << "w " << c.w << " direction (" << c.direction.x << ", " << c.direction.y
                                   << ") gave (" << out.x << ", " << out.y << ")";
    }
}

TEST(PenVectorTest, ThinPensSnapToTheNearerAxis) {
    expectVectors(penVector, {
                                 {2, {10, 1}, {0, 2}},    // x-major, right
                                 {2, {-10, 1}, {0, -2}},  // x-major, left
                                 {2, {1, -10}, {2, 0}},   // y-major, up
                                 {2, {1, 10}, {-2, 0}},   // y-major, down
                                 {2, {0, 0}, {0, 2}},     // no direction
                                 {3, {5, 5}, {0, 3}},     // a tie counts as x-major
                                 {3, {-5, -5}, {0, -3}},
                                 {1, {0, -7}, {1, 0}},
                                 {-1, {4, 9}, {1, 0}},  // the sign of w is kept
                             });
}

TEST(PenVectorTest, WidePensScaleAndRoundHalfAwayFromZero) {
    expectVectors(penVector, {
                                 {10, {3, 4}, {-8, 6}},
                                 {10, {-3, 4}, {-8, -6}},
                                 {10, {3, -4}, {8, 6}},
                                 {7, {3, 4}, {-6, 4}},    // 5.6 and 4.2
                                 {7, {-3, -4}, {6, -4}},  // the same mirrored
                                 // |(2, 1)| = 2.24 is 2: halves round away.
                                 {5, {2, 1}, {-3, 5}},
                                 {5, {-2, -1}, {3, -5}},
                                 // On an axis the vector is exact.
                                 {10, {5, 0}, {0, 10}},
                                 {10, {-5, 0}, {0, -10}},
                                 {10, {0, 5}, {-10, 0}},
                                 {10, {0, -5}, {10, 0}},
                                 {4, {0, 0}, {0, 4}},
                             });
}

TEST(PenVectorTest, ExactVectorsTruncate) {
    expectVectors(penVectorExact, {
                                      {10, {3, 4}, {-8, 6}},
                                      {7, {3, 4}, {-5, 4}},
                                      {7, {-3, -4}, {5, -4}},
                                      {3, {4, 3}, {-1, 2}},  // no snapping
                                      {7, {5, 0}, {0, 7}},
                                      {7, {-5, 0}, {0, -7}},
                                      {7, {0, 5}, {-7, 0}},
                                      {7, {0, -5}, {7, 0}},
                                      {7, {0, 0}, {0, 7}},
                                  });
}

TEST(PenVectorTest, ExtremeDirectionsStayInRange) {
    // The products and the length exceed 32 bits; the vector is still the
    // width at 45 degrees, within the length's 15 significant bits.
    for (auto f : {penVector, penVectorExact}) {
        Point out;
        f(1000, Point{INT_MAX, INT_MIN}, out);
        EXPECT_NEAR(out.x, 707, 1);
        EXPECT_NEAR(out.y, 707, 1);
        f(INT_MAX, Point{INT_MIN, INT_MIN}, out);
        EXPECT_NEAR(std::abs(static_cast<double>(out.x)), INT_MAX / 1.41421356, INT_MAX / 30000.0);
        EXPECT_EQ(std::abs(static_cast<double>(out.x)), std::abs(static_cast<double>(out.y)));
    }
}

TEST(PenVectorTest, DivRoundRoundsOnlyPositiveQuotientsUp) {
    struct Case {
        std::int64_t a, b, expected;
    };
    for (const Case& c : {Case{7, 4, 2}, Case{5, 4, 1}, Case{6, 4, 1}, Case{3, 4, 0}, Case{-7, 4, -1},
                          Case{-5, 4, -1}, Case{8, 4, 2}, Case{0, 4, 0}, Case{9, 0, 0}})
        EXPECT_EQ(divRound(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(PenVectorTest, ReversedVectorsAlongTheDirection) {
    Point out;
    reverseScaled(out, 10, Point{3, 4});
    EXPECT_EQ(out, (Point{-6, -8}));
    reverseScaled(out, 7, Point{3, 4});  // 4.2 and 5.6
    EXPECT_EQ(out, (Point{-4, -6}));
    reverseScaled(out, 7, Point{-3, -4});  // a negative numerator is not rounded
    EXPECT_EQ(out, (Point{4, 5}));
    reverseScaled(out, 7, Point{0, 0});
    EXPECT_EQ(out, (Point{0, 0}));

    reverseHalfScaled(out, 10, Point{3, 4});
    EXPECT_EQ(out, (Point{-3, -4}));
    reverseHalfScaled(out, 7, Point{3, 4});  // 2.1 and 2.8 truncated
    EXPECT_EQ(out, (Point{-2, -2}));
    reverseHalfScaled(out, 7, Point{-3, -4});
    EXPECT_EQ(out, (Point{2, 2}));
    // No direction: each quotient is os::mulDiv's -1 for a zero divisor.
    reverseHalfScaled(out, 7, Point{0, 0});
    EXPECT_EQ(out, (Point{1, 1}));
    EXPECT_EQ(os::mulDiv(0, 7, 0), -1);
}

TEST(PenVectorTest, HalveAwayKeepsUnitComponents) {
    struct Case {
        Point in, expected;
    };
    for (const Case& c : {Case{{1, -1}, {1, -1}}, Case{{5, -5}, {3, -3}}, Case{{4, 0}, {2, 0}},
                          Case{{0, -4}, {0, -2}}, Case{{INT_MAX, INT_MIN}, {1 << 30, -(1 << 30)}}}) {
        Point out;
        halveAway(out, c.in);
        EXPECT_EQ(out, c.expected);
    }
}

// --- Freeing the ends of a stroked segment ---------------------------------------

class UnmaskEndsTest : public ::testing::Test {
protected:
    UnmaskEndsTest() : p(Argb32, 10, 6) {
        p.setMode(DrawModeOnce);
        for (std::int32_t y = 0; y < 6; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                p.mask1.set(x, y);
                p.mask2.set(x, y);
            }
    }
    // The pixels whose mask1 bit was cleared, as a row-by-row string.
    std::string freed() const {
        std::string s;
        for (std::int32_t y = 0; y < 6; ++y) {
            for (std::int32_t x = 0; x < 10; ++x) s += p.mask1.test(x, y) ? '.' : 'o';
            s += '\n';
        }
        return s;
    }
    Painter p;
};

TEST_F(UnmaskEndsTest, WalksFromEachChosenEndTowardTheOther) {
    p.mask2.reset(3, 2);  // not drawn in this pass: stays protected
    p.unmaskSegmentEnds(Point{2, 2}, Point{8, 3}, 3, true, true);
    EXPECT_EQ(freed(),
              "..........\n"
              "..........\n"
              "..o.o.....\n"
              "......ooo.\n"
              "..........\n"
              "..........\n");
}

TEST_F(UnmaskEndsTest, YMajorSegmentsWalkRows) {
    // |dy| = |dx| takes y as the major axis.
    p.unmaskSegmentEnds(Point{5, 5}, Point{1, 1}, 2, true, false);
    p.unmaskSegmentEnds(Point{8, 0}, Point{7, 5}, 2, false, true);
    EXPECT_EQ(freed(),
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n"
              ".....o.o..\n"
              ".....o.o..\n");
}

TEST_F(UnmaskEndsTest, NothingForZeroCountAndNothingOutsideTheClip) {
    p.unmaskSegmentEnds(Point{2, 2}, Point{8, 2}, 0, true, true);
    p.unmaskSegmentEnds(Point{2, 2}, Point{8, 2}, -5, true, true);
    EXPECT_EQ(freed().find('o'), std::string::npos);

    p.setClip(Rect(1, 1, 9, 5));
    p.unmaskSegmentEnds(Point{-3, 1}, Point{20, 1}, 5, true, false);  // x = -3 .. 1
    p.unmaskSegmentEnds(Point{4, 0}, Point{4, 9}, 3, true, true);     // row 0 is outside
    EXPECT_EQ(freed(),
              "..........\n"
              ".o..o.....\n"
              "....o.....\n"
              "..........\n"
              "..........\n"
              "..........\n");
}

TEST_F(UnmaskEndsTest, ExtremeEndsAndCountsVisitOnlyTheClip) {
    // From INT_MIN the walk of INT_MAX pixels ends at x = -2; from INT_MAX it
    // reaches x = 1.
    p.unmaskSegmentEnds(Point{INT_MIN, 3}, Point{INT_MAX, 3}, INT_MAX, true, true);
    p.unmaskSegmentEnds(Point{0, INT_MIN}, Point{0, INT_MAX}, INT_MAX, true, false);
    EXPECT_EQ(freed(),
              "..........\n"
              "..........\n"
              "..........\n"
              ".ooooooooo\n"
              "..........\n"
              "..........\n");
}

// --- The quadrilateral of a thick segment ---------------------------------------

// Sub-samples covered in the rasterizer, row by row, counted as a row renderer
// sees them (a running exclusive-or of the flag bytes); the flags are cleared.
std::int32_t coveredSamples(PolygonRasterizer& r) {
    r.prepare();
    std::int32_t total = 0;
    PolygonRasterizer::ActiveEdges active, activeValues;
    for (std::int32_t row = r.firstRow(); row <= r.lastRow(); ++row) {
        PolygonRasterizer::XRange range;
        r.stepRow(row, active, activeValues, range, nullptr, false);
        std::uint8_t running = 0;
        for (std::int32_t x = 0; x < r.bufferLength(); ++x) {
            running ^= r.flags()[x];
            r.flags()[x] = 0;
            total += std::popcount(running);
        }
    }
    r.reset();
    return total;
}

TEST(SegmentQuadTest, AddsTheHalvedPenOnBothSidesOfTheSegment) {
    Painter p(Argb32, 20, 10);
    p.addSegmentQuad(Point{512, 512}, Point{2048, 512}, Point{0, 512});
    EXPECT_EQ(p.rasterizer, nullptr);  // none yet: nothing is made or added

    ASSERT_TRUE(p.rasterizerFor());
    // Pen (0, 2 px) about y = 2 px from x = 2 to 8 px: a 6 x 2 pixel rectangle,
    // eight sub-scanlines a pixel.
    p.addSegmentQuad(Point{512, 512}, Point{2048, 512}, Point{0, 512});
    EXPECT_EQ(coveredSamples(*p.rasterizer), 6 * 2 * 8);
    // A pen odd in units (3 px - 1) halves away from zero to 384 on each
    // side: the full three pixels.
    p.addSegmentQuad(Point{512, 1024}, Point{2048, 1024}, Point{0, 767});
    EXPECT_EQ(coveredSamples(*p.rasterizer), 6 * 3 * 8);
}

}  // namespace

}  // namespace graphics
