#include "graphics/raster/lines/AaPolyline.h"

#include <climits>
#include <cstdint>
#include <string>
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

constexpr Color kWhite = 0xFFFFFFFFu;

// Whole pixels in 24.8; fractions are added in 256ths where they matter.
constexpr std::int32_t px(std::int32_t v) { return v * 256; }

// On a transparent Argb32 surface the first blend of opaque white leaves the
// plotted alpha in the pixel's alpha byte, and a store leaves 255: the alpha
// a pixel received, read back exactly.
std::int32_t alphaAt(const Painter& p, std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(nativeAt(p, x, y) >> 24);
}

std::vector<std::int32_t> rowAlphas(const Painter& p, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    std::vector<std::int32_t> out;
    for (std::int32_t x = x0; x <= x1; ++x) out.push_back(alphaAt(p, x, y));
    return out;
}

std::vector<std::int32_t> columnAlphas(const Painter& p, std::int32_t x, std::int32_t y0, std::int32_t y1) {
    std::vector<std::int32_t> out;
    for (std::int32_t y = y0; y <= y1; ++y) out.push_back(alphaAt(p, x, y));
    return out;
}

// Every pixel as a grid of alphas, for comparing two drawings.
std::vector<std::int32_t> alphas(const Painter& p) {
    std::vector<std::int32_t> out;
    for (std::int32_t y = 0; y < p.height(); ++y)
        for (std::int32_t x = 0; x < p.width(); ++x) out.push_back(alphaAt(p, x, y));
    return out;
}

std::int32_t alphaCount(const Painter& p) {
    std::int32_t n = 0;
    for (std::int32_t a : alphas(p)) n += a != 0;
    return n;
}

Painter whitePen(std::int32_t width, std::int32_t height) {
    Painter p = makePainter(Argb32, width, height, 0);
    p.penColor = p.nativeColor(kWhite);
    return p;
}

void thin(Painter& p, std::initializer_list<Point> points, bool closed = false, std::int32_t width = 256) {
    const std::vector<Point> v(points);
    thinPolylineByMode(p, v.data(), static_cast<std::uint32_t>(v.size()), width, closed);
}

void dashed(Painter& p, std::initializer_list<Point> points, std::uint32_t pattern, std::int32_t length) {
    const std::vector<Point> v(points);
    p.drawDashedPolyline(v.data(), static_cast<std::uint32_t>(v.size()), kWhite, pattern, length);
}

// --- The solid polyline -----------------------------------------------------------

TEST(ThinPolylineTest, HorizontalOnPixelBoundariesIsOpaqueWithoutNeighbours) {
    Painter p = whitePen(16, 10);
    thin(p, {{px(2), px(5)}, {px(10), px(5)}});
    EXPECT_EQ(rowAlphas(p, 5, 0, 15),
              (std::vector<std::int32_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0}));
    EXPECT_EQ(alphaCount(p), 9);
}

TEST(ThinPolylineTest, FractionalStartWeighsTheFirstColumn) {
    Painter p = whitePen(16, 10);
    thin(p, {{px(2) + 128, px(5)}, {px(10), px(5)}});
    // w = 255 - 128 = 127: (255 * 127) >> 8.
    EXPECT_EQ(rowAlphas(p, 5, 1, 11),
              (std::vector<std::int32_t>{0, 126, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(alphaCount(p), 9);

    // One pixel long from 2.5: the partial first column, then the end
    // column at once (no full column between them).
    Painter q = whitePen(16, 10);
    thin(q, {{px(2) + 128, px(5)}, {px(3) + 128, px(5)}});
    EXPECT_EQ(rowAlphas(q, 5, 1, 4), (std::vector<std::int32_t>{0, 126, 127, 0}));
    EXPECT_EQ(alphaCount(q), 2);
}

TEST(ThinPolylineTest, VerticalSplitsBetweenTwoColumns) {
    Painter p = whitePen(12, 12);
    thin(p, {{px(5), px(2)}, {px(5), px(9)}});
    EXPECT_EQ(columnAlphas(p, 5, 1, 10),
              (std::vector<std::int32_t>{0, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(alphaCount(p), 8);

    // A quarter to the right of column 5: column 5 keeps three quarters.
    Painter q = whitePen(12, 12);
    thin(q, {{px(5) + 64, px(2)}, {px(5) + 64, px(9)}});
    for (std::int32_t y = 2; y <= 9; ++y) {
        EXPECT_EQ(alphaAt(q, 5, y), 192) << y;
        EXPECT_EQ(alphaAt(q, 6, y), 63) << y;
    }
    EXPECT_EQ(alphaCount(q), 16);
}

TEST(ThinPolylineTest, FortyFiveDegreesFromPixelAndHalfPixelStarts) {
    Painter p = whitePen(12, 12);
    thin(p, {{px(2), px(2)}, {px(8), px(8)}});
    for (std::int32_t k = 2; k <= 8; ++k) EXPECT_EQ(alphaAt(p, k, k), 255) << k;
    EXPECT_EQ(alphaCount(p), 7);

    // From (2.5, 2.5): the first column holds a quarter in two rows, the
    // diagonal is full, and the end column half of the last pixel.
    Painter q = whitePen(12, 12);
    thin(q, {{px(2) + 128, px(2) + 128}, {px(8) + 128, px(8) + 128}});
    EXPECT_EQ(alphaAt(q, 2, 2), 63);
    EXPECT_EQ(alphaAt(q, 2, 3), 63);
    for (std::int32_t k = 3; k <= 8; ++k) EXPECT_EQ(alphaAt(q, k, k), 255) << k;
    EXPECT_EQ(alphaAt(q, 9, 9), 127);
    EXPECT_EQ(alphaCount(q), 9);
}

// (1.25, 3.5) to (9.25, 5.5): slope 64, the rows of each column by hand.
const std::vector<std::vector<std::int32_t>> kShallowDown = {
    // rows 3, 4, 5, 6 of columns 1 .. 10
    {94, 95, 0, 0},  {80, 175, 0, 0}, {16, 239, 0, 0}, {0, 208, 47, 0},  {0, 144, 111, 0},
    {0, 80, 175, 0}, {0, 16, 239, 0}, {0, 0, 208, 47}, {0, 0, 144, 111}, {0, 0, 20, 43},
};

TEST(ThinPolylineTest, ShallowLineAtFractionalStartAndItsMirror) {
    Painter down = whitePen(16, 10);
    thin(down, {{px(1) + 64, px(3) + 128}, {px(9) + 64, px(5) + 128}});
    Painter up = whitePen(16, 10);
    thin(up, {{px(1) + 64, px(5) + 128}, {px(9) + 64, px(3) + 128}});
    for (std::int32_t c = 1; c <= 10; ++c)
        for (std::int32_t r = 3; r <= 6; ++r) {
            const std::int32_t expected = kShallowDown[c - 1][r - 3];
            EXPECT_EQ(alphaAt(down, c, r), expected) << c << ", " << r;
            EXPECT_EQ(alphaAt(up, c, 9 - r), expected) << c << ", " << 9 - r;
        }
    EXPECT_EQ(alphaCount(down), 20);
    EXPECT_EQ(alphaCount(up), 20);
    // Drawn from the other end the same pixels come out.
    Painter reversed = whitePen(16, 10);
    thin(reversed, {{px(9) + 64, px(5) + 128}, {px(1) + 64, px(3) + 128}});
    EXPECT_EQ(alphas(reversed), alphas(down));
}

TEST(ThinPolylineTest, YMajorFirstRowTakes256MinusTheFraction) {
    // The transpose of the shallow line: the first row weighs 192 where the
    // x-major walk weighs 191, and the whole walk follows from it.
    Painter p = whitePen(10, 16);
    thin(p, {{px(3) + 128, px(1) + 64}, {px(5) + 128, px(9) + 64}});
    const std::vector<std::vector<std::int32_t>> expected = {
        // columns 3, 4, 5, 6 of rows 1 .. 10
        {95, 96, 0, 0},  {79, 176, 0, 0}, {15, 240, 0, 0}, {0, 207, 48, 0},  {0, 143, 112, 0},
        {0, 79, 176, 0}, {0, 15, 240, 0}, {0, 0, 207, 48}, {0, 0, 143, 112}, {0, 0, 19, 44},
    };
    for (std::int32_t r = 1; r <= 10; ++r)
        for (std::int32_t c = 3; c <= 6; ++c)
            EXPECT_EQ(alphaAt(p, c, r), expected[r - 1][c - 3]) << c << ", " << r;
    EXPECT_EQ(alphaCount(p), 20);
}

TEST(ThinPolylineTest, ClosedPolylineAddsTheClosingSegment) {
    Painter open = whitePen(12, 12);
    thin(open, {{px(2), px(2)}, {px(9), px(2)}, {px(9), px(9)}});
    Painter closed = whitePen(12, 12);
    thin(closed, {{px(2), px(2)}, {px(9), px(2)}, {px(9), px(9)}}, true);
    EXPECT_EQ(alphaAt(open, 5, 5), 0);
    EXPECT_EQ(alphaAt(closed, 5, 5), 255);  // on the diagonal back to the start
    EXPECT_EQ(alphaAt(closed, 2, 2), 255);
    for (std::int32_t x = 3; x <= 8; ++x) {
        EXPECT_EQ(alphaAt(closed, x, 2), 255);
        EXPECT_EQ(alphaAt(closed, 9, x), 255);
    }

    // One point, closed or not, and a segment of no length draw nothing.
    Painter one = whitePen(12, 12);
    thin(one, {{px(4), px(4)}}, true);
    thin(one, {{px(4), px(4)}});
    thin(one, {{px(4) + 100, px(4)}, {px(4) + 100, px(4)}});
    EXPECT_EQ(alphaCount(one), 0);
}

TEST(ThinPolylineTest, SegmentsUnderAPixelAreSkippedAndTheNextStartsAtTheUnclippedEnd) {
    // A tiny first segment: the polyline draws what its second segment alone
    // draws.
    Painter tiny = whitePen(12, 12);
    thin(tiny, {{px(2), px(2)}, {px(2) + 128, px(2) + 128}, {px(2) + 128, px(8) + 128}});
    Painter alone = whitePen(12, 12);
    thin(alone, {{px(2) + 128, px(2) + 128}, {px(2) + 128, px(8) + 128}});
    EXPECT_EQ(alphas(tiny), alphas(alone));
    EXPECT_GT(alphaCount(alone), 0);

    // A first segment whose visible part is half a pixel long.
    Painter clipped = whitePen(12, 12);
    thin(clipped, {{px(-5), px(2)}, {128, px(2)}, {128, px(8)}});
    Painter second = whitePen(12, 12);
    thin(second, {{128, px(2)}, {128, px(8)}});
    EXPECT_EQ(alphas(clipped), alphas(second));
}

TEST(ThinPolylineTest, ClippingCutsSegmentsToTheFixedClip) {
    Painter p = whitePen(20, 10);
    p.setClip(Rect(4, 2, 12, 8));
    thin(p, {{px(-30), px(5)}, {px(40), px(5)}, {px(8), px(-20)}});
    for (const Point& c : changedPixels(p, 0)) {
        EXPECT_TRUE(p.clip.containsPixel(c.x, c.y)) << c.x << ", " << c.y;
    }
    // The horizontal part covers the clip's columns 4 .. 11.
    EXPECT_EQ(rowAlphas(p, 5, 3, 12),
              (std::vector<std::int32_t>{0, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
}

TEST(ThinPolylineTest, OnceModeBlendsTheJointOnceAndRespectsMask1) {
    // Row 5 and row 6 share the horizontal line at y = 5.5; the vertical
    // line from (8, 5.5) puts 127 on (8, 5) where the horizontal put 128.
    auto draw = [](Painter& p, std::int32_t width) {
        thin(p, {{px(2), px(5) + 128}, {px(8), px(5) + 128}, {px(8), px(9) + 128}}, false, width);
    };
    Painter once = whitePen(12, 12);
    once.setMode(DrawModeOnce);
    once.mask1.set(4, 5);
    draw(once, 256);
    EXPECT_EQ(alphaAt(once, 8, 5), 128);
    EXPECT_EQ(alphaAt(once, 4, 5), 0);  // protected
    EXPECT_EQ(alphaAt(once, 4, 6), 127);
    EXPECT_TRUE(once.mask2.test(8, 5));
    EXPECT_TRUE(once.mask2.test(4, 6));
    EXPECT_FALSE(once.mask2.test(4, 5));

    Painter plain = whitePen(12, 12);
    draw(plain, 256);
    EXPECT_EQ(alphaAt(plain, 8, 5), 128 + 127 - ((128 * 127) >> 8));  // blended twice

    // Width 0 in mode 1: mask1 still protects, but mask2 is neither read nor
    // written.
    Painter under = whitePen(12, 12);
    under.setMode(DrawModeOnce);
    under.mask1.set(4, 5);
    under.mask2.set(3, 5);
    draw(under, 0);
    EXPECT_EQ(alphaAt(under, 4, 5), 0);
    EXPECT_EQ(alphaAt(under, 3, 5), 128);
    EXPECT_EQ(alphaAt(under, 8, 5), alphaAt(plain, 8, 5));
    EXPECT_FALSE(under.mask2.test(8, 5));
}

TEST(ThinPolylineTest, ModesThatDrawAndModesThatDoNot) {
    for (std::int32_t mode = DrawModeNormal; mode <= DrawModeUnderLine; ++mode) {
        Painter p = whitePen(12, 12);
        p.setMode(mode);
        thin(p, {{px(2), px(5)}, {px(9), px(5)}});
        const bool draws = mode == DrawModeNormal || mode == DrawModeOnce || mode == DrawModeUnmask;
        EXPECT_EQ(alphaCount(p), draws ? 8 : 0) << "mode " << mode;
        if (mode == DrawModeUnmask) {
            EXPECT_FALSE(p.mask2.test(5, 5));
        }
    }
}

TEST(ThinPolylineTest, SixteenBitFormatsBlendTheirOwnFields) {
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 16, 10, 0);
        p.penColor = p.nativeColor(kWhite);
        thin(p, {{px(2) + 128, px(5)}, {px(10), px(5)}});
        std::uint16_t expected = 0;
        if (format == Rgb565)
            pixel::blendPixel565(&expected, p.penColor, 126);
        else
            pixel::blendPixel555(&expected, p.penColor, 126);
        EXPECT_EQ(nativeAt(p, 2, 5), expected) << format;
        EXPECT_EQ(nativeAt(p, 3, 5), p.penColor) << format;
        EXPECT_EQ(changedPixels(p, 0).size(), 9u) << format;
    }
}

TEST(ThinPolylineTest, CountIsTakenModulo65536) {
    std::vector<Point> points(65538, Point{px(2), px(8)});
    points[0] = Point{px(2), px(2)};
    points[1] = Point{px(9), px(2)};
    Painter p = whitePen(12, 12);
    // 65537 points are one: nothing.
    thinPolylineByMode(p, points.data(), 65537, 256, false);
    EXPECT_EQ(alphaCount(p), 0);
    // 65538 are two: the first segment only.
    thinPolylineByMode(p, points.data(), 65538, 256, false);
    EXPECT_EQ(alphaCount(p), 8);
}

TEST(ThinPolylineTest, PalettesAndPainterWithoutPixelsAreLeftAlone) {
    Painter palette = testing::palettePainter(Argb32, 12, 12);
    palette.penColor = 0xFFFFFFFFu;
    thin(palette, {{px(2), px(2)}, {px(9), px(7)}});
    EXPECT_TRUE(testing::paletteUntouched(palette));

    Painter empty(Argb32);
    thin(empty, {{px(2), px(2)}, {px(9), px(7)}});
    EXPECT_FALSE(empty.target->hasPixels());
}

// --- Extreme coordinates ----------------------------------------------------------

const std::vector<std::vector<Point>> kExtremePolylines = {
    {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
    {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}},
    {{INT_MIN, px(5)}, {INT_MAX, px(5) + 1}},
    {{px(5), INT_MIN}, {px(5) + 3, INT_MAX}},
    {{INT_MIN, 0}, {0, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, 0}},
    {{-px(1), -px(1)}, {px(20), px(13)}, {px(13), -1}, {-1, px(13)}},
    {{INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX}},
    {{px(6), px(6)}, {px(6), px(6)}},
};

TEST(ThinPolylineTest, ExtremeCoordinatesNeverWriteOutsideTheClip) {
    for (const Rect& clip : {Rect(0, 0, 20, 14), Rect(3, 2, 11, 9), Rect(5, 5, 6, 6)}) {
        for (const auto& line : kExtremePolylines) {
            for (bool closed : {false, true}) {
                Painter p = whitePen(20, 14);
                p.setClip(clip);
                thinPolylineByMode(p, line.data(), static_cast<std::uint32_t>(line.size()), 256, closed);
                for (const Point& c : changedPixels(p, 0))
                    EXPECT_TRUE(clip.containsPixel(c.x, c.y)) << c.x << ", " << c.y;
            }
        }
    }
    // The long diagonal still shows where it crosses the surface.
    Painter p = whitePen(20, 14);
    thin(p, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}});
    EXPECT_GT(alphaAt(p, 7, 7), 0);
}

TEST(ThinPolylineTest, AFixedClipBeyondTheSurfaceStillStaysOnIt) {
    // A clip larger than the surface draws what the surface's own clip
    // draws (the sanitizers watch the writes beyond it).
    const Point line[] = {{INT_MIN, -px(3)}, {INT_MAX, px(10)}, {px(4), INT_MAX}, {px(6), INT_MIN}};
    Painter ref = whitePen(10, 8);
    drawPolylineAA(RowPaint{&ref, ref.penColor}, line, 4, ref.clipFixed, true, AaPolicy::Plain);
    ASSERT_GT(alphaCount(ref), 0);
    for (const Rect& clip :
         {Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(px(-50), px(-50), px(50), px(50))}) {
        Painter p = whitePen(10, 8);
        drawPolylineAA(RowPaint{&p, p.penColor}, line, 4, clip, true, AaPolicy::Plain);
        EXPECT_EQ(alphas(p), alphas(ref)) << clip.x0;
    }
    // An inverted clip holds nothing.
    Painter p = whitePen(10, 8);
    drawPolylineAA(RowPaint{&p, p.penColor}, line, 4, Rect(px(9), px(7), px(2), px(2)), true,
                   AaPolicy::Plain);
    EXPECT_EQ(alphaCount(p), 0);
}

// --- The dashed polyline ----------------------------------------------------------

TEST(DashPenTest, CoverageInterpolatesBetweenNeighbouringPatternBits) {
    Painter p = whitePen(4, 4);
    DashPen pen = DashPen::make(p, 0, 7, 6);
    struct Case {
        std::int64_t phase;
        std::uint32_t coverage;
    };
    for (const Case& c : {Case{0, 255}, Case{128, 255}, Case{512, 255}, Case{640, 127}, Case{767, 0},
                          Case{768, 0}, Case{1280, 0}, Case{1408, 127}, Case{1535, 254}}) {
        pen.phase = c.phase;
        EXPECT_EQ(pen.coverage(), c.coverage) << c.phase;
    }
    // Bits at 32 and above are clear even inside the length.
    DashPen wide = DashPen::make(p, 0, 0xFFFFFFFFu, 40);
    wide.phase = px(31) + 128;
    EXPECT_EQ(wide.coverage(), 127u);
    wide.phase = px(39) + 128;  // wraps to bit 0
    EXPECT_EQ(wide.coverage(), 127u);
}

TEST(DashPenTest, AdvanceTakesTheLongerAxisPlusAPixelModuloThePeriod) {
    Painter p = whitePen(4, 4);
    DashPen pen = DashPen::make(p, 0, 7, 6);
    pen.advance(Point{0, 0}, Point{0, 0});
    EXPECT_EQ(pen.phase, 0);
    pen.advance(Point{0, 0}, Point{10000, -300});  // 10256 = 6 periods + 1040
    EXPECT_EQ(pen.phase, 1040);
    pen.advance(Point{0, 0}, Point{-100, 400});  // 1040 + 656 wraps once
    EXPECT_EQ(pen.phase, 160);
    pen.advance(Point{INT_MIN, INT_MIN}, Point{INT_MAX, 0});
    EXPECT_GE(pen.phase, 0);
    EXPECT_LT(pen.phase, pen.period);
    pen.advanceBy(1400);
    EXPECT_LT(pen.phase, pen.period);
}

TEST(DashedPolylineTest, ShortPatternOnPixelBoundaries) {
    Painter p = whitePen(24, 10);
    dashed(p, {{0, px(5)}, {px(20), px(5)}}, 7, 6);
    std::vector<std::int32_t> expected;
    for (std::int32_t x = 0; x <= 23; ++x) expected.push_back(x <= 20 && x % 6 < 3 ? 254 : 0);
    EXPECT_EQ(rowAlphas(p, 5, 0, 23), expected);
    EXPECT_EQ(alphaCount(p), 12);
}

TEST(DashedPolylineTest, HalfPixelStartInterpolatesTheTransitions) {
    Painter p = whitePen(24, 10);
    dashed(p, {{128, px(5)}, {px(20), px(5)}}, 7, 6);
    EXPECT_EQ(rowAlphas(p, 5, 0, 21),
              (std::vector<std::int32_t>{125, 254, 254, 126, 0,   0, 126, 254, 254, 126, 0,
                                         0,   126, 254, 254, 126, 0, 0,   126, 254, 254, 0}));
}

TEST(DashedPolylineTest, LongPatternAndLengthsOutsideTheBits) {
    Painter p = whitePen(32, 4);
    dashed(p, {{0, px(1)}, {px(30), px(1)}}, 63, 12);
    for (std::int32_t x = 0; x <= 30; ++x) EXPECT_EQ(alphaAt(p, x, 1), x % 12 < 6 ? 254 : 0) << x;

    // Length 40 of an all-ones word: bits 32 .. 39 are off.
    Painter q = whitePen(50, 4);
    dashed(q, {{0, px(1)}, {px(45), px(1)}}, 0xFFFFFFFFu, 40);
    for (std::int32_t x = 0; x <= 45; ++x) EXPECT_EQ(alphaAt(q, x, 1), x % 40 < 32 ? 254 : 0) << x;

    // Without a length there is no period: the line is solid.
    for (std::int32_t length : {0, -6, INT_MIN}) {
        Painter s = whitePen(12, 4);
        dashed(s, {{0, px(1)}, {px(10), px(1)}}, 7, length);
        for (std::int32_t x = 0; x <= 10; ++x) EXPECT_EQ(alphaAt(s, x, 1), 254) << x;
        EXPECT_EQ(alphaCount(s), 11);
    }
    // A length near the int limit keeps a period that does not overflow.
    Painter big = whitePen(12, 4);
    dashed(big, {{0, px(1)}, {px(10), px(1)}}, 5, INT_MAX);
    for (std::int32_t x = 0; x <= 10; ++x) EXPECT_EQ(alphaAt(big, x, 1), x == 0 || x == 2 ? 254 : 0) << x;
}

TEST(DashedPolylineTest, PhaseRunsOnIntoTheNextSegmentAndRestartsWithEachCall) {
    // The horizontal walk of 11 columns leaves the phase at pixel 5 of 6, so
    // the vertical segment starts off and is on at rows 3-5 and 9.
    Painter p = whitePen(14, 12);
    dashed(p, {{0, px(2)}, {px(10), px(2)}, {px(10), px(9)}}, 7, 6);
    EXPECT_EQ(columnAlphas(p, 10, 2, 10), (std::vector<std::int32_t>{0, 254, 254, 254, 0, 0, 0, 254, 0}));
    // Drawn alone, the vertical segment starts at pixel 0 of the pattern,
    // whatever a former call or the painter's own dash phase say.
    Painter q = whitePen(14, 12);
    q.dashPhase = 4;
    dashed(q, {{0, px(11)}, {px(4), px(11)}}, 7, 6);
    dashed(q, {{px(10), px(2)}, {px(10), px(9)}}, 7, 6);
    EXPECT_EQ(columnAlphas(q, 10, 2, 10), (std::vector<std::int32_t>{254, 254, 254, 0, 0, 0, 254, 254, 0}));
    EXPECT_EQ(q.dashPhase, 4);
}

TEST(DashedPolylineTest, PhaseAdvancesOverWhatTheClipHides) {
    // The left four pixels are hidden: the phase moves 4 + 1 pixels, so
    // column 4 takes pixel 5 of the pattern (off) and the dashes start again
    // at column 5.
    Painter p = whitePen(24, 10);
    p.setClip(Rect(4, 0, 24, 10));
    dashed(p, {{0, px(5)}, {px(20), px(5)}}, 7, 6);
    for (std::int32_t x = 0; x <= 23; ++x)
        EXPECT_EQ(alphaAt(p, x, 5), x >= 5 && x <= 20 && (x - 5) % 6 < 3 ? 254 : 0) << x;

    // Out of the clip's right side, down outside it and back in: the walk of
    // ten columns (pixel 4 of the pattern), the hidden end of the first
    // segment (13 + 1 pixels: 2 more) and the hidden middle segment (6 + 1:
    // 1 more) leave the phase at pixel 1, where the last segment, drawn from
    // its far end, starts.
    Painter q = whitePen(30, 12);
    q.setClip(Rect(0, 0, 10, 12));
    dashed(q, {{0, px(2)}, {px(22), px(2)}, {px(22), px(8)}, {0, px(8)}}, 7, 6);
    EXPECT_EQ(rowAlphas(q, 2, 0, 10),
              (std::vector<std::int32_t>{254, 254, 254, 0, 0, 0, 254, 254, 254, 0, 0}));
    EXPECT_EQ(rowAlphas(q, 8, 0, 10), (std::vector<std::int32_t>{254, 254, 0, 0, 0, 254, 254, 254, 0, 0, 0}));
    EXPECT_EQ(alphaCount(q), 11);
}

TEST(DashedPolylineTest, ZeroLengthSegmentsDrawNothingAndKeepThePhase) {
    Painter p = whitePen(24, 10);
    dashed(p, {{px(5), px(5)}, {px(5), px(5)}}, 7, 6);
    EXPECT_EQ(alphaCount(p), 0);
    dashed(p, {{0, px(5)}, {px(5), px(5)}, {px(5), px(5)}, {px(20), px(5)}}, 7, 6);
    Painter q = whitePen(24, 10);
    dashed(q, {{0, px(5)}, {px(5), px(5)}, {px(20), px(5)}}, 7, 6);
    EXPECT_EQ(alphas(p), alphas(q));
    EXPECT_GT(alphaCount(q), 0);
}

TEST(DashedPolylineTest, ModesAndMasks) {
    for (std::int32_t mode = DrawModeNormal; mode <= DrawModeUnderLine; ++mode) {
        Painter p = whitePen(12, 4);
        p.setMode(mode);
        if (mode != 0) {
            p.mask1.set(1, 1);
            p.mask2.set(2, 1);
        }
        dashed(p, {{0, px(1)}, {px(10), px(1)}}, 7, 6);
        if (mode == DrawModeNormal) {
            EXPECT_EQ(alphaCount(p), 6);
        } else if (mode == DrawModeOnce) {
            // Under the mask: mask1 protects, mask2 plays no part.
            EXPECT_EQ(rowAlphas(p, 1, 0, 11),
                      (std::vector<std::int32_t>{254, 0, 254, 0, 0, 0, 254, 254, 254, 0, 0, 0}));
            EXPECT_FALSE(p.mask2.test(0, 1));
        } else {
            EXPECT_EQ(alphaCount(p), 0) << "mode " << mode;
        }
    }
}

TEST(DashedPolylineTest, ExtremeCoordinatesNeverWriteOutsideTheClip) {
    for (const Rect& clip : {Rect(0, 0, 20, 14), Rect(3, 2, 11, 9), Rect(5, 5, 6, 6)}) {
        for (const auto& line : kExtremePolylines) {
            Painter p = whitePen(20, 14);
            p.setClip(clip);
            p.drawDashedPolyline(line.data(), static_cast<std::uint32_t>(line.size()), kWhite, 7, 6);
            for (const Point& c : changedPixels(p, 0))
                EXPECT_TRUE(clip.containsPixel(c.x, c.y)) << c.x << ", " << c.y;
        }
    }
    Painter palette = testing::palettePainter(Argb32, 12, 12);
    dashed(palette, {{px(2), px(2)}, {px(9), px(7)}}, 7, 6);
    EXPECT_TRUE(testing::paletteUntouched(palette));
    Painter empty(Argb32);
    dashed(empty, {{px(2), px(2)}, {px(9), px(7)}}, 7, 6);
    EXPECT_FALSE(empty.target->hasPixels());
}

}  // namespace

}  // namespace graphics
