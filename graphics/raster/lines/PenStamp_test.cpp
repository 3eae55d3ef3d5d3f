/*
 * Tests of the pen stamp and of the two walks that use it, run against small in-memory surfaces.
 * Each drawing test sets up a painter, sets mode, widths and masks, and compares the pixels that
 * come out with hand-computed sets. A stamped line needs `buildStamp` first, because the walk
 * plots whatever offsets the painter holds at that moment. A side border fills that same stamp
 * itself, so a pen stamp does not survive it. The build tests come first, then plain, antialiased
 * and bordered walks, side borders, 16-bit formats and extreme input.
 */
#include "graphics/raster/lines/PenStamp.h"

#include <climits>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

// Pen and border are opaque, differ from each other and differ from the 0 that the surfaces are
// compared with. A lookup by exact value can therefore tell pen, border and untouched pixels
// apart, and a partly covered pixel with alpha below 255 matches neither.
constexpr std::uint32_t kPen = 0xFF0000FFu;
constexpr std::uint32_t kBorder = 0xFF00FF00u;

using Pixels = std::set<std::pair<std::int32_t, std::int32_t>>;

// Copies the elements into a vector, so a whole stamp can be compared in order with `==`. Order
// matters, since element 0 is the left end of the pen.
std::vector<Point> stampOf(const Painter& p) { return {p.stamp.begin(), p.stamp.end()}; }

// Matches the stored native value exactly, so blended edge pixels are left out. Tests that must
// also rule out stray writes of another value compare the size of `changedPixels` as well.
Pixels pixelsOfValue(const Painter& p, std::uint32_t value) {
    Pixels out;
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x)
            if (nativeAt(p, x, y) == value) out.insert({x, y});
    return out;
}

// Both corners are included: `rect(3, 8, 12, 10)` holds 10 columns by 3 rows, 30 pixels. That
// matches the walks, which plot both end points.
Pixels rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Pixels out;
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
}

Painter argbPainter(std::int32_t w = 24, std::int32_t h = 24) {
    Painter p = makePainter(Argb32, w, h, 0);
    p.penColor = kPen;
    p.borderColor = kBorder;
    return p;
}

TEST(PenStampBuild, AxisAndDiagonalStampsWithTheirStepIndices) {
    struct Case {
        Point pen;
        bool antialias;
        bool oneSided;
        std::vector<Point> stamp;
        // Index of the first element reached by a step along the pen's shorter axis. For pen (3,
        // 4) the run goes (-2,-2), (-2,-1), (-1,-1): x first changes at element 2.
        std::int32_t firstStep;
        // Index of the element just before the last step along the shorter axis. For pen (3, 4) x
        // last changes at element 7, giving 6. A pen with a single such step, like (1, -1) or (2,
        // 1), has it at element 2, so the pair is 2 and 1 and the last index is below the first.
        // Axis-parallel pens have no corner and give -1 for both.
        std::int32_t lastStep;
    };
    // An axis-parallel pen of length n gives n elements, starting at n / 2 - n: 5 runs from -2 to
    // 2, 4 from -2 to 1. Antialiasing adds one to the length, so 5 becomes 6 elements from -3 to
    // 2, and a zero pen becomes the center alone. One-sided, an axis pen runs from its far end
    // down to 1 and leaves the center out, while a diagonal pen starts on the center.
    const std::vector<Case> cases = {
        {{3, 4}, false, false, {{-2, -2}, {-2, -1}, {-1, -1}, {-1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}}, 2, 6},
        // u on x: the same run with the axes exchanged.
        {{4, 3}, false, false, {{-2, -2}, {-1, -2}, {-1, -1}, {0, -1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}, 2, 6},
        // No widening on a diagonal.
        {{3, 4}, true, false, {{-2, -2}, {-2, -1}, {-1, -1}, {-1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}}, 2, 6},
        {{1, -1}, false, false, {{-1, 1}, {0, 1}, {0, 0}}, 2, 1},
        {{2, 1}, false, true, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, 2, 1},
        {{0, 5}, false, false, {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, -1, -1},
        {{0, 5}, true, false, {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}, -1, -1},
        {{0, -4}, false, false, {{0, 2}, {0, 1}, {0, 0}, {0, -1}}, -1, -1},
        {{0, 4}, false, true, {{0, 4}, {0, 3}, {0, 2}, {0, 1}}, -1, -1},
        {{0, -3}, true, true, {{0, -4}, {0, -3}, {0, -2}, {0, -1}}, -1, -1},
        {{4, 0}, false, false, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}, -1, -1},
        {{-3, 0}, true, false, {{2, 0}, {1, 0}, {0, 0}, {-1, 0}}, -1, -1},
        {{0, 0}, false, false, {}, -1, -1},
        {{0, 0}, true, false, {{0, 0}}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pen (" << c.pen.x << ", " << c.pen.y << ") aa " << c.antialias
                                          << " one-sided " << c.oneSided);
        Painter p = argbPainter();
        p.antialias = c.antialias;
        // The flag below stays 1 for all cases, so the width alone switches between the centered
        // and the one-sided stamp.
        p.outlineWidth = c.oneSided ? 2 : 0;
        p.outlineFlag = 1;
        p.stampFirstStep = 7;  // what a former build left
        p.stampLastStep = 9;
        // True also for the zero pen, whose stamp is empty. The result tells whether the stamp
        // could be sized, not whether it has elements.
        ASSERT_TRUE(p.buildStamp(c.pen));
        EXPECT_EQ(stampOf(p), c.stamp);
        EXPECT_EQ(p.stampFirstStep, c.firstStep);
        EXPECT_EQ(p.stampLastStep, c.lastStep);
    }
}

// With only one of the two conditions met, pen (0, 4) must give the centered run from -2 to 1. The
// one-sided run would be 4, 3, 2, 1.
TEST(PenStampBuild, OneSidedNeedsBothTheLaneCountAndTheFlag) {
    Painter p = argbPainter();
    p.outlineWidth = 3;
    p.outlineFlag = 0;
    ASSERT_TRUE(p.buildStamp({0, 4}));
    EXPECT_EQ(stampOf(p), (std::vector<Point>{{0, -2}, {0, -1}, {0, 0}, {0, 1}}));
    p.outlineWidth = 0;
    p.outlineFlag = 1;
    ASSERT_TRUE(p.buildStamp({0, 4}));
    EXPECT_EQ(stampOf(p), (std::vector<Point>{{0, -2}, {0, -1}, {0, 0}, {0, 1}}));
}

// A diagonal stamp is a 4-connected run of |a| + |b| + 1 pixels from minus
// half the pen vector to plus half of it (from the center to the vector when
// one-sided), so a stamped line leaves no holes.
TEST(PenStampBuild, DiagonalStampsAreFourConnectedRunsAcrossThePen) {
    for (bool oneSided : {false, true}) {
        // The pens cover all four sign combinations, either axis as the longer one, and equal
        // components.
        for (Point pen : std::vector<Point>{{7, -3}, {-5, 9}, {-6, -6}, {1, 12}, {-11, 2}}) {
            SCOPED_TRACE(::testing::Message() << pen.x << ", " << pen.y << " " << oneSided);
            Painter p = argbPainter();
            p.outlineWidth = oneSided ? 1 : 0;
            p.outlineFlag = 1;
            ASSERT_TRUE(p.buildStamp(pen));
            const std::vector<Point> s = stampOf(p);
            const std::int32_t ax = pen.x < 0 ? -pen.x : pen.x;
            const std::int32_t ay = pen.y < 0 ? -pen.y : pen.y;
            ASSERT_EQ(s.size(), static_cast<std::size_t>(ax + ay + 1));
            // Integer division truncates toward zero, which fixes the side that gets the extra
            // pixel of an odd length. Pen (7, -3) starts at (3 - 7, -1 + 3) = (-4, 2) and ends at
            // (3, -1), with 7 + 3 + 1 = 11 elements.
            const Point start = oneSided ? Point{0, 0} : Point{pen.x / 2 - pen.x, pen.y / 2 - pen.y};
            EXPECT_EQ(s.front(), start);
            EXPECT_EQ(s.back(), (Point{start.x + pen.x, start.y + pen.y}));
            for (std::size_t i = 1; i < s.size(); ++i) {
                const std::int32_t mx = s[i].x - s[i - 1].x;
                const std::int32_t my = s[i].y - s[i - 1].y;
                // A sum of 1 means exactly one axis moves by one pixel. A diagonal move would give
                // 2, a repeated element 0.
                EXPECT_EQ((mx < 0 ? -mx : mx) + (my < 0 ? -my : my), 1) << "at " << i;
            }
            ASSERT_GT(p.stampFirstStep, 0);
            ASSERT_LT(p.stampLastStep, static_cast<std::int32_t>(s.size()));
        }
    }
}

// A stamp that cannot be sized is left empty with no corner, never written
// past its storage, and the segment it was built for is not drawn.
TEST(PenStampBuild, AStampThatCannotBeSizedIsEmptyAndItsSegmentSkipped) {
    Painter p = argbPainter();
    p.penWidth = 9;
    // A good three-element stamp comes first, so the failing build below has to clear old elements
    // and old step indices rather than merely leave an empty stamp empty.
    ASSERT_TRUE(p.buildStamp({1, 1}));
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        // Pen (3, 40) needs 44 elements, far more than the three held so far, so the build has to
        // ask the refusing heap for room.
        EXPECT_FALSE(p.buildStamp({3, 40}));
        EXPECT_EQ(p.stamp.size(), 0u);
        EXPECT_EQ(p.stampFirstStep, -1);
        EXPECT_EQ(p.stampLastStep, -1);
        p.outlineWidth = 2;
        p.outlineColor = kBorder;
        // All pattern bits are set, so a gap in the dashes cannot be the reason why nothing is
        // drawn.
        p.dashPattern = ~0u;
        p.dashLength = 32;
        p.drawWideSegment({12, 2}, {12, 20}, {40, 0});
    }
    EXPECT_TRUE(changedPixels(p, 0).empty());
    // A skipped segment does not advance the dash phase either.
    EXPECT_EQ(p.dashPhase, 0);

    // Beyond the largest stamp the build fails the same way.
    EXPECT_FALSE(p.buildStamp({0, static_cast<std::int32_t>(kMaxStampElements) + 1}));
    EXPECT_EQ(p.stamp.size(), 0u);
    // The element count here is 2^31 + (2^31 - 1) + 1 = 2^32, which wraps to 0 in 32 bits, and the
    // magnitude of INT_MIN does not fit an int32. The size has to be worked out in a wider type
    // for this pen to be refused.
    EXPECT_FALSE(p.buildStamp({INT_MIN, INT_MAX}));
    // The limit itself is still allowed: an axis pen of 1 << 20 gives exactly that many elements.
    // This build also needs the heap to grant memory again, so it stands after the refusing scope.
    EXPECT_TRUE(p.buildStamp({0, static_cast<std::int32_t>(kMaxStampElements)}));
    EXPECT_EQ(p.stamp.size(), kMaxStampElements);
}

// The plain stamped walks by mode, without border or antialiasing.
TEST(StampedLine, PlainWalksByMode) {
    const Pixels band = rect(3, 8, 12, 10);  // (3,9)..(12,9) with the stamp (0,-1)..(0,1)
    for (std::int32_t mode = 0; mode <= 7; ++mode) {
        SCOPED_TRACE(mode);
        Painter p = argbPainter();
        p.setMode(mode);
        // One pixel of the band is protected beforehand. Modes 1 and 6 must leave it alone, while
        // modes 0, 2 and 5 store over it.
        p.mask1.set(5, 8);
        ASSERT_TRUE(p.buildStamp({0, 3}));
        p.drawStampedLine({3, 9}, {12, 9});
        const Pixels drawn = pixelsOfValue(p, kPen);
        Pixels expected;
        if (mode == 0 || mode == 2 || mode == 5) expected = band;
        if (mode == 1 || mode == 6) {
            expected = band;
            expected.erase({5, 8});
        }
        EXPECT_EQ(drawn, expected);
        // Equal counts show that no pixel outside the expected set received some other value.
        EXPECT_EQ(changedPixels(p, 0).size(), expected.size());
        if (mode == 5) {
            // Marking: every pixel in mask1, mask2 where the mark is new.
            for (const auto& [x, y] : band) EXPECT_TRUE(p.mask1.test(x, y));
            EXPECT_FALSE(p.mask2.test(5, 8));
            EXPECT_TRUE(p.mask2.test(6, 8));
        } else if (mode != 0) {
            EXPECT_FALSE(p.mask1.test(6, 8));
            EXPECT_FALSE(p.mask2.test(6, 8));
        }
    }
}

// With antialiasing the stamp (widened to 4) is opaque and one blended row
// lies beyond each outer element; modes 3 and 4 draw nothing.
TEST(StampedLine, AntialiasedStampsHaveBlendedEdgesInTheirModes) {
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(mode);
        Painter p = argbPainter();
        p.setMode(mode);
        // Has to come before `buildStamp`, which reads the antialias setting to decide on the
        // extra element.
        p.setAntialias(1, 0);
        p.penWidth = 3;
        p.mask1.set(9, 9);                  // protected: left alone in modes 1 and 6
        ASSERT_TRUE(p.buildStamp({0, 3}));  // (0,-2)..(0,1)
        p.drawStampedLine({4, 10}, {14, 10});
        if (mode == 3 || mode == 4) {
            EXPECT_TRUE(changedPixels(p, 0).empty());
            continue;
        }
        Pixels pen = rect(4, 8, 14, 11);
        if (mode == 1 || mode == 6) pen.erase({9, 9});
        EXPECT_EQ(pixelsOfValue(p, kPen), pen);
        // Mode 1 records the blended pixels of this pass in mask2.
        EXPECT_EQ(p.mask2.test(9, 7), mode == 1);
        // Stops short of column 14, so the blended rows are not checked at the end column of the
        // line.
        for (std::int32_t x = 4; x < 14; ++x) {
            for (std::int32_t y : {7, 12}) {
                const std::uint32_t alpha = nativeAt(p, x, y) >> 24;
                EXPECT_GT(alpha, 0u) << x << ", " << y;
                EXPECT_LT(alpha, 255u) << x << ", " << y;
            }
            // Rows 6 and 13 stay untouched, so the soft edge is exactly one pixel deep on each
            // side of the opaque rows 8 to 11.
            EXPECT_EQ(nativeAt(p, x, 6), 0u);
            EXPECT_EQ(nativeAt(p, x, 13), 0u);
        }
        if (mode == 5) {
            EXPECT_TRUE(p.mask1.test(9, 11));
        }
    }
}

// Without antialiasing the border repeats the stamp's outer elements along
// the walk's minor axis: A, the element with the smaller minor coordinate,
// goes toward smaller values, B toward larger ones; on a tie A is stamp[0].
TEST(StampedLine, BorderedWideLineExtendsTheOuterElementsAlongTheMinorAxis) {
    {
        Painter p = argbPainter();
        p.borderWidth = 2;
        ASSERT_TRUE(p.buildStamp({0, 3}));  // (0,-1), (0,0), (0,1)
        p.drawStampedLine({3, 10}, {12, 10});
        EXPECT_EQ(pixelsOfValue(p, kPen), rect(3, 9, 12, 11));
        Pixels border = rect(3, 7, 12, 8);
        for (const auto& q : rect(3, 12, 12, 13)) border.insert(q);
        EXPECT_EQ(pixelsOfValue(p, kBorder), border);
    }
    {
        // Pen (3, 4) on the point (10, 10), an x-major walk: A = (-2,-2) and
        // B = (1,2), whatever their order in the stamp.
        Painter p = argbPainter();
        p.borderWidth = 2;
        ASSERT_TRUE(p.buildStamp({3, 4}));
        p.drawStampedLine({10, 10}, {10, 10});
        // The outer elements land on (8, 8) and (11, 12). The walk counts as x-major, so the
        // border runs along y: up from the first to rows 7 and 6, down from the second to rows 13
        // and 14.
        EXPECT_EQ(pixelsOfValue(p, kBorder), (Pixels{{8, 7}, {8, 6}, {11, 13}, {11, 14}}));
        EXPECT_EQ(pixelsOfValue(p, kPen).size(), 8u);
    }
    {
        // A horizontal stamp on an x-major walk ties on y.
        Painter p = argbPainter();
        p.borderWidth = 1;
        ASSERT_TRUE(p.buildStamp({4, 0}));  // (-2,0)..(1,0)
        p.drawStampedLine({10, 10}, {10, 10});
        // Both outer elements lie on row 10, so the tie rule decides: `stamp[0]` at (8, 10) goes
        // up to row 9, the other end at (11, 10) goes down to row 11.
        EXPECT_EQ(pixelsOfValue(p, kBorder), (Pixels{{8, 9}, {11, 11}}));
        EXPECT_EQ(pixelsOfValue(p, kPen), rect(8, 10, 11, 10));
    }
}

// Mode 1: the stamp marks both masks where new, the border takes back only
// what this pass marked; modes 3 to 6 with a border draw nothing.
TEST(StampedLine, BorderedModes) {
    {
        Painter p = argbPainter();
        p.setMode(DrawModeOnce);
        p.borderWidth = 1;
        p.mask1.set(6, 8);   // a border pixel protected by an earlier pass
        p.mask1.set(7, 10);  // a stamp pixel protected earlier: still stored
        ASSERT_TRUE(p.buildStamp({0, 3}));
        p.drawStampedLine({3, 10}, {12, 10});
        // The stamp covers (7, 10) although it was protected. This differs from the plain walk in
        // mode 1, which leaves protected pixels out.
        EXPECT_EQ(pixelsOfValue(p, kPen), rect(3, 9, 12, 11));
        Pixels border = rect(3, 8, 12, 8);
        border.erase({6, 8});
        for (const auto& q : rect(3, 12, 12, 12)) border.insert(q);
        EXPECT_EQ(pixelsOfValue(p, kBorder), border);
        EXPECT_TRUE(p.mask1.test(6, 8));
        EXPECT_TRUE(p.mask1.test(5, 10));
        EXPECT_TRUE(p.mask2.test(5, 10));
        // The pixel was in `mask1` before this pass, so it is no new mark and stays out of
        // `mask2`. That is how the border can tell this pass's marks from earlier ones.
        EXPECT_FALSE(p.mask2.test(7, 10));
    }
    // Modes 5 and 6 do draw without a border, so it is the nonzero `borderWidth` that silences
    // them here.
    for (std::int32_t mode : {3, 4, 5, 6}) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = argbPainter();
            p.setMode(mode);
            p.setAntialias(aa, 0);
            p.borderWidth = 1;
            ASSERT_TRUE(p.buildStamp({0, 3}));
            p.drawStampedLine({3, 10}, {12, 10});
            EXPECT_TRUE(changedPixels(p, 0).empty()) << mode << " " << int{aa};
        }
    }
}

TEST(SideBorder, SidesBySignTableAndMode) {
    struct Case {
        Point from;
        Point to;
        bool right;
        Pixels expected;
    };
    // With y downwards, the right of a line heading +x is +y, so width 2 on row 5 fills rows 6 and
    // 7. Reversing the direction swaps the sides. The center line itself is not written, as the
    // one-sided run starts one pixel away from it.
    const std::vector<Case> cases = {
        {{2, 5}, {12, 5}, true, rect(2, 6, 12, 7)},      {{2, 5}, {12, 5}, false, rect(2, 3, 12, 4)},
        {{12, 5}, {2, 5}, true, rect(2, 3, 12, 4)},      {{12, 5}, {2, 5}, false, rect(2, 6, 12, 7)},
        {{10, 18}, {10, 4}, true, rect(11, 4, 12, 18)},  // going up: right is +x
        {{10, 18}, {10, 4}, false, rect(8, 4, 9, 18)},   {{10, 4}, {10, 18}, true, rect(8, 4, 9, 18)},
        {{10, 4}, {10, 18}, false, rect(11, 4, 12, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y
                                          << (c.right ? " right" : " left"));
        Painter p = argbPainter();
        p.borderWidth = 2;
        // An eight-element diagonal stamp with step indices 2 and 6 is put in place, so the checks
        // below can see what the side border replaces and what it leaves.
        ASSERT_TRUE(p.buildStamp({3, 4}));
        p.drawSideBorder(c.from, c.to, c.right);
        EXPECT_EQ(pixelsOfValue(p, kBorder), c.expected);
        EXPECT_EQ(changedPixels(p, 0).size(), c.expected.size());
        // The elements are replaced, the corner indices are not.
        EXPECT_EQ(p.stamp.size(), 2u);
        EXPECT_EQ(p.stampFirstStep, 2);
        EXPECT_EQ(p.stampLastStep, 6);
    }
    {
        Painter p = argbPainter();
        p.setMode(DrawModeOnce);
        p.borderWidth = 1;
        p.mask1.set(5, 6);
        // No `buildStamp` is needed before this call, since the side border makes its own run from
        // `borderWidth`.
        p.drawSideBorder({2, 5}, {12, 5}, true);
        Pixels expected = rect(2, 6, 12, 6);
        expected.erase({5, 6});
        EXPECT_EQ(pixelsOfValue(p, kBorder), expected);
        EXPECT_FALSE(p.mask1.test(6, 6));
    }
    for (std::int32_t mode : {2, 3, 4, 5, 6}) {
        Painter p = argbPainter();
        p.setMode(mode);
        p.borderWidth = 2;
        p.drawSideBorder({2, 5}, {12, 5}, true);
        EXPECT_TRUE(changedPixels(p, 0).empty()) << mode;
        // The stamp is replaced even in modes that draw nothing. A caller that still needs the pen
        // stamp has to build it again after any side border.
        EXPECT_EQ(stampOf(p), (std::vector<Point>{{0, 1}, {0, 2}})) << mode;
    }
}

TEST(StampedLine, SixteenBitFormatsStoreTheNativeValue) {
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 16, 16, 0);
        p.penColor = 0x1234;
        p.borderColor = 0x0F0F;
        p.borderWidth = 1;
        ASSERT_TRUE(p.buildStamp({0, 3}));
        p.drawStampedLine({2, 8}, {10, 8});
        // Comes after the stamped line because it overwrites the stamp. Its row 1 lies clear of
        // the line's border rows 6 and 10 and pen rows 7 to 9.
        p.drawSideBorder({2, 2}, {10, 2}, false);
        for (std::int32_t x = 2; x <= 10; ++x) {
            EXPECT_EQ(nativeAt(p, x, 6), 0x0F0Fu);
            EXPECT_EQ(nativeAt(p, x, 8), 0x1234u);
            EXPECT_EQ(nativeAt(p, x, 10), 0x0F0Fu);
            EXPECT_EQ(nativeAt(p, x, 1), 0x0F0Fu);
        }
    }
}

// Whatever the coordinates and widths, nothing is written outside the
// surface (run under AddressSanitizer) and palette surfaces are left alone.
TEST(StampedLine, ExtremeCoordinatesAndPaletteSurfaces) {
    // The third segment spans 4294967295 pixels in x, more than an int32 difference can hold, and
    // crosses the surface on row 5. The first two lie wholly outside, at the ends of the
    // coordinate range, where adding a stamp offset can leave int32.
    const std::vector<std::pair<Point, Point>> segments = {
        {{INT_MIN, INT_MIN}, {INT_MIN + 7, INT_MIN + 3}},
        {{INT_MAX - 4, INT_MAX}, {INT_MAX, INT_MAX - 9}},
        {{INT_MIN, 5}, {INT_MAX, 5}},
        {{-3, -3}, {-3, -3}},
        {{-40, 8}, {50, 11}},
        {{8, -40}, {11, 50}},
    };
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint8_t aa : {0, 1}) {
            for (std::int32_t border : {0, 3, INT_MAX}) {
                Painter p = makePainter(format, 12, 12, 0);
                p.penColor = 0x7777;
                p.borderColor = 0x3333;
                p.setAntialias(aa, 0);
                p.penWidth = 6;
                p.borderWidth = border;
                for (Point pen : std::vector<Point>{{0, 7}, {9, -5}, {-13, 0}}) {
                    ASSERT_TRUE(p.buildStamp(pen));
                    for (const auto& [a, b] : segments) p.drawStampedLine(a, b);
                }
                for (const auto& [a, b] : segments) {
                    // A side border turns `borderWidth` into stamp elements, and INT_MAX would be
                    // far past `kMaxStampElements`. 5000 stays within it and still reaches well
                    // beyond the 12-pixel surface.
                    p.borderWidth = border == INT_MAX ? 5000 : border;
                    p.drawSideBorder(a, b, true);
                    p.drawSideBorder(a, b, false);
                }
                // Guards against the loop passing merely because nothing was drawn at all.
                EXPECT_FALSE(changedPixels(p, 0).empty());
            }
        }
        Painter palette = testing::palettePainter(format, 12, 12);
        palette.borderWidth = 2;
        // Building a stamp succeeds on a palette surface as well; it is the drawing calls that
        // leave the pixels alone.
        ASSERT_TRUE(palette.buildStamp({0, 5}));
        palette.drawStampedLine({0, 5}, {11, 5});
        palette.drawSideBorder({0, 5}, {11, 5}, true);
        EXPECT_TRUE(testing::paletteUntouched(palette));
    }
}

}  // namespace

}  // namespace graphics
