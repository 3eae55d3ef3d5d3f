#include "graphics/raster/lines/WideSegment.h"

#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

constexpr std::uint32_t kPen = 0xFF0000FFu;
constexpr std::uint32_t kLane = 0xFFFFFFFFu;

Painter lanePainter(std::int32_t lanes, std::uint8_t oneSided, std::uint32_t pattern = ~0u,
                    std::int32_t length = 32) {
    Painter p = makePainter(Argb32, 32, 26, 0);
    p.penColor = kPen;
    p.penWidth = 6;
    p.outlineWidth = lanes;
    p.outlineColor = kLane;
    p.outlineFlag = oneSided;
    p.dashPattern = pattern;
    p.dashLength = length;
    p.dashPhase = 0;
    return p;
}

// Rows y0..y1 of column x that hold the separator colour.
std::vector<std::int32_t> laneRows(const Painter& p, std::int32_t x, std::int32_t y0, std::int32_t y1) {
    std::vector<std::int32_t> out;
    for (std::int32_t y = y0; y <= y1; ++y)
        if (nativeAt(p, x, y) == kLane) out.push_back(y);
    return out;
}

std::vector<std::int32_t> range(std::int32_t a, std::int32_t b) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = a; i <= b; ++i) out.push_back(i);
    return out;
}

// Pen width 0 or 1 is the thin line, whatever the lanes and the pen vector.
TEST(WideSegment, NarrowPensDrawTheThinLine) {
    for (std::int32_t width : {0, 1}) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = lanePainter(3, 0);
            Painter q = lanePainter(3, 0);
            for (Painter* r : {&p, &q}) {
                r->penWidth = width;
                r->setAntialias(aa, 0);
            }
            p.drawWideSegment({3, 4}, {25, 17}, {12, 0});
            q.drawThinLine({3, 4}, {25, 17});
            EXPECT_EQ(pixelsOf(p), pixelsOf(q)) << width << " " << int{aa};
            EXPECT_EQ(p.dashPhase, 0);
            EXPECT_FALSE(changedPixels(p, 0).empty());
        }
    }
}

// Pen vector (6, 0) on a segment going up, three lanes: the stamp covers x
// 7..12 and the separators lie at -3 + 2 and -3 + 4 from the center line;
// one-sided, the stamp is 11..16 and the separators at 2 and 4.
TEST(WideSegment, LaneSeparatorsDivideThePen) {
    for (std::uint8_t oneSided : {0, 1}) {
        SCOPED_TRACE(int{oneSided});
        Painter p = lanePainter(3, oneSided);
        p.drawWideSegment({10, 20}, {10, 4}, {6, 0});
        const std::int32_t x0 = oneSided ? 11 : 7;
        const std::vector<std::int32_t> lanes =
            oneSided ? std::vector<std::int32_t>{12, 14} : std::vector<std::int32_t>{9, 11};
        for (std::int32_t x = 0; x < 32; ++x) {
            for (std::int32_t y = 0; y < 26; ++y) {
                std::uint32_t expected = 0;
                if (y >= 4 && y <= 20 && x >= x0 && x < x0 + 6)
                    expected = (x == lanes[0] || x == lanes[1]) ? kLane : kPen;
                EXPECT_EQ(nativeAt(p, x, y), expected) << x << ", " << y;
            }
        }
        EXPECT_EQ(p.dashPhase, (2 * 17) % 32);
    }
}

// Only |px| is tested: n <= 1 or |px| < 2n draws no separator.
TEST(WideSegment, SeparatorsNeedTwoLanesAndTwoPixelsEachAcrossX) {
    struct Case {
        std::int32_t lanes;
        Point pen;
        Point from;
        Point to;
        bool separators;
    };
    const std::vector<Case> cases = {
        {2, {0, 8}, {4, 12}, {26, 12}, false},  // horizontal segment: px = 0
        {3, {5, 0}, {12, 22}, {12, 3}, false},  {3, {6, 0}, {12, 22}, {12, 3}, true},
        {3, {-6, 0}, {12, 3}, {12, 22}, true},  {1, {10, 0}, {12, 22}, {12, 3}, false},
        {0, {10, 0}, {12, 22}, {12, 3}, false}, {-2, {10, 0}, {12, 22}, {12, 3}, false},
        {2, {-4, 5}, {5, 3}, {12, 22}, true},  // a diagonal pen
        {3, {-5, 7}, {5, 3}, {12, 22}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lanes << " lanes, pen " << c.pen.x << ", " << c.pen.y);
        Painter p = lanePainter(c.lanes, 0);
        p.drawWideSegment(c.from, c.to, c.pen);
        bool any = false;
        for (std::uint32_t v : pixelsOf(p)) any = any || v == kLane;
        EXPECT_EQ(any, c.separators);
        EXPECT_EQ(p.dashPhase != 0, c.separators);
        EXPECT_FALSE(changedPixels(p, 0).empty());
    }
}

// The dash runs on along a separator, into the next separator and into the
// next segment: 0x3C0 over 16 draws positions 6 to 9 of every 16, and a
// separator of 21 pixels leaves phase 5.
TEST(WideSegment, DashPhaseContinuesAcrossSeparatorsAndSegments) {
    {
        Painter p = lanePainter(2, 0, 0x3C0, 16);
        p.penWidth = 4;
        p.drawWideSegment({6, 2}, {6, 22}, {-4, 0});  // separator on x = 6
        EXPECT_EQ(laneRows(p, 6, 0, 25), range(8, 11));
        EXPECT_EQ(p.dashPhase, 5);
        p.drawWideSegment({20, 2}, {20, 22}, {-4, 0});  // on from phase 5
        std::vector<std::int32_t> expected = range(3, 6);
        for (std::int32_t y : range(19, 22)) expected.push_back(y);
        EXPECT_EQ(laneRows(p, 20, 0, 25), expected);
        EXPECT_EQ(p.dashPhase, 10);
    }
    {
        // Three lanes: the second separator (x = 13 + 2) starts at phase 5.
        Painter p = lanePainter(3, 1, 0x3C0, 16);
        p.drawWideSegment({13, 22}, {13, 2}, {6, 0});
        EXPECT_EQ(laneRows(p, 15, 0, 25), range(22 - 9, 22 - 6));
        EXPECT_EQ(laneRows(p, 17, 0, 25), (std::vector<std::int32_t>{2, 3, 4, 5, 18, 19, 20, 21}));
        EXPECT_EQ(p.dashPhase, 10);
    }
    {
        // The other lane pattern: bits 11 to 19 of 32.
        Painter p = lanePainter(2, 0, 0xFF800, 32);
        p.penWidth = 4;
        p.drawWideSegment({6, 2}, {6, 22}, {-4, 0});
        EXPECT_EQ(laneRows(p, 6, 0, 25), range(13, 21));
        EXPECT_EQ(p.dashPhase, 21);
    }
    {
        // Antialiased: the separator blends over the pen at the drawn
        // positions only.
        Painter p = lanePainter(2, 0, 0x3C0, 16);
        p.setAntialias(1, 0);
        p.penWidth = 4;
        p.drawWideSegment({6, 2}, {6, 22}, {-4, 0});
        for (std::int32_t y = 2; y <= 22; ++y) {
            const bool on = y >= 8 && y <= 11;
            EXPECT_EQ(nativeAt(p, 6, y) != kPen, on) << y;
        }
        EXPECT_EQ(p.dashPhase, 5);
    }
}

// The separators write only where mask1 and mask2 agree.
TEST(WideSegment, SeparatorsFollowTheMasks) {
    Painter p = lanePainter(2, 0);
    p.setMode(DrawModeOnce);
    p.penWidth = 4;
    p.mask1.set(6, 5);  // stamp and separator skip it
    p.mask2.set(6, 7);  // the stamp stores, the separator skips
    p.mask1.set(6, 9);
    p.mask2.set(6, 9);  // the stamp skips, the separator draws
    p.drawWideSegment({6, 2}, {6, 12}, {-4, 0});
    EXPECT_EQ(nativeAt(p, 6, 5), 0u);
    EXPECT_EQ(nativeAt(p, 6, 7), kPen);
    EXPECT_EQ(nativeAt(p, 6, 9), kLane);
    EXPECT_EQ(nativeAt(p, 6, 8), kLane);
    EXPECT_EQ(p.dashPhase, 11);
}

// In mode 1 with antialiasing and a border every segment starts from an
// empty mask2, thin or wide.
TEST(WideSegment, OnceModeWithBorderClearsMask2First) {
    for (std::int32_t width : {1, 5}) {
        for (std::uint8_t aa : {0, 1}) {
            for (std::int32_t border : {0, 1}) {
                Painter p = lanePainter(0, 0);
                p.setMode(DrawModeOnce);
                p.setAntialias(aa, 0);
                p.penWidth = width;
                p.borderWidth = border;
                p.mask2.set(1, 1);
                p.drawWideSegment({4, 20}, {24, 20}, {0, width});
                EXPECT_EQ(p.mask2.test(1, 1), !(aa && border)) << width << " " << int{aa} << " " << border;
            }
        }
    }
}

TEST(WideSegment, ExtremeCoordinatesAndPaletteSurfaces) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = makePainter(format, 12, 12, 0);
            p.penColor = 0x1111;
            p.outlineColor = 0x2222;
            p.outlineWidth = 4;
            p.dashPattern = ~0u;
            p.dashLength = 32;
            p.penWidth = 16;
            p.setAntialias(aa, 0);
            p.drawWideSegment({INT_MIN, INT_MIN}, {INT_MIN + 9, INT_MIN + 2}, {-2, 16});
            p.drawWideSegment({INT_MAX - 2, INT_MAX}, {INT_MAX, INT_MAX - 30}, {16, 1});
            p.drawWideSegment({INT_MIN, 5}, {INT_MAX, 6}, {0, 16});
            p.drawWideSegment({5, INT_MIN + 3}, {5, INT_MIN + 40}, {INT_MIN, 0});
            p.drawWideSegment({-60, 6}, {70, 5}, {0, 16});
            p.drawWideSegment({6, 70}, {5, -60}, {16, 0});
            EXPECT_FALSE(changedPixels(p, 0).empty());
        }
        Painter palette = testing::palettePainter(format, 12, 12);
        palette.penWidth = 4;
        palette.outlineWidth = 2;
        palette.dashPattern = ~0u;
        palette.dashLength = 32;
        palette.drawWideSegment({5, 0}, {5, 11}, {4, 0});
        palette.penWidth = 1;
        palette.drawWideSegment({0, 5}, {11, 5}, {0, 1});
        EXPECT_TRUE(testing::paletteUntouched(palette));
        EXPECT_EQ(palette.dashPhase, 0);
    }
}

}  // namespace

}  // namespace graphics
