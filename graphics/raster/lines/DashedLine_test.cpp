#include "graphics/raster/lines/DashedLine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/CoverageTables.h"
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

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr Color kRed = 0xFF0000FFu;

// On a transparent Argb32 surface a first blend of opaque white leaves the
// plotted alpha in the alpha byte, and a store leaves 255.
std::uint32_t alphaAt(const Painter& p, std::int32_t x, std::int32_t y) { return nativeAt(p, x, y) >> 24; }

// The width-1 table of the antialiased line mode.
const CoverageTable& lineTable() {
    std::int32_t softness = 5;
    const CoverageTable* t = CoverageTableCache::get(1, softness);
    EXPECT_NE(t, nullptr);
    return *t;
}

Painter aaPainter(std::int32_t w = 48, std::int32_t h = 12) {
    Painter p = makePainter(Argb32, w, h, 0);
    p.setAntialias(1, 0);
    return p;
}

void dashed(Painter& p, const Point& a, const Point& b) {
    drawDashedLineAA<Pixel32, &plotAlpha<Pixel32>>(p, a, b, kWhite);
}

// Which of the path pixels x = x0..x1 of row y were drawn.
std::vector<std::int32_t> drawnColumns(const Painter& p, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    std::vector<std::int32_t> out;
    for (std::int32_t x = x0; x <= x1; ++x)
        if (nativeAt(p, x, y) != 0) out.push_back(x);
    return out;
}

std::vector<std::int32_t> range(std::int32_t a, std::int32_t b) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = a; i <= b; ++i) out.push_back(i);
    return out;
}

std::vector<std::int32_t> join(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A solid pattern gives every path pixel, both ends included, the coverage
// column of a one-pixel line: the middle row at distance 0, one pixel to
// each side at the across step (the width-1 limit is 1.25 pixels).
TEST(DashedLineAA, SolidPatternDrawsTheColumnOfEveryPathPixel) {
    const CoverageTable& t = lineTable();
    ASSERT_EQ(t.extent, 81920);
    {
        Painter p = aaPainter();
        p.dashPattern = ~0u;
        p.dashLength = 32;
        dashed(p, {3, 5}, {20, 5});
        for (std::int32_t x = 3; x <= 20; ++x) {
            EXPECT_EQ(alphaAt(p, x, 5), t.coverage(0)) << x;
            EXPECT_EQ(alphaAt(p, x, 4), t.coverage(65536)) << x;
            EXPECT_EQ(alphaAt(p, x, 6), t.coverage(65536)) << x;
        }
        EXPECT_EQ(changedPixels(p, 0).size(), 18u * 3u);
        EXPECT_EQ(p.dashPhase, 18);
    }
    {
        // 45 degrees: across step 46341, the distance stays 0.
        Painter p = aaPainter(16, 16);
        p.dashPattern = ~0u;
        p.dashLength = 32;
        dashed(p, {2, 2}, {9, 9});
        for (std::int32_t k = 2; k <= 9; ++k) {
            EXPECT_EQ(alphaAt(p, k, k), t.coverage(0)) << k;
            EXPECT_EQ(alphaAt(p, k, k - 1), t.coverage(46341)) << k;
            EXPECT_EQ(alphaAt(p, k, k + 1), t.coverage(46341)) << k;
        }
        EXPECT_EQ(changedPixels(p, 0).size(), 8u * 3u);
    }
    {
        // A steep line measures across x.
        Painter p = aaPainter(12, 24);
        p.dashPattern = ~0u;
        p.dashLength = 32;
        dashed(p, {5, 20}, {5, 2});
        for (std::int32_t y = 2; y <= 20; ++y) {
            EXPECT_EQ(alphaAt(p, 5, y), t.coverage(0)) << y;
            EXPECT_EQ(alphaAt(p, 4, y), t.coverage(65536)) << y;
            EXPECT_EQ(alphaAt(p, 6, y), t.coverage(65536)) << y;
        }
        EXPECT_EQ(changedPixels(p, 0).size(), 19u * 3u);
    }
}

// On a sloped line the column pixel on the side of the ideal line gets more
// coverage than the one on the far side, whichever way the line runs.
TEST(DashedLineAA, ColumnsFollowTheIdealLine) {
    struct Case {
        Point a;
        Point b;
    };
    for (const Case& c :
         std::vector<Case>{{{2, 2}, {22, 8}}, {{22, 8}, {2, 2}}, {{2, 9}, {22, 3}}, {{22, 3}, {2, 9}}}) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y);
        Painter p = aaPainter(26, 12);
        p.dashPattern = ~0u;
        p.dashLength = 32;
        dashed(p, c.a, c.b);
        std::int32_t checked = 0;
        for (std::int32_t x = 2; x <= 22; ++x) {
            const double ideal = c.a.y + (c.b.y - c.a.y) * double(x - c.a.x) / (c.b.x - c.a.x);
            std::int32_t y = 0;
            for (std::int32_t r = 0; r < 12; ++r)
                if (alphaAt(p, x, r) > alphaAt(p, x, y)) y = r;
            EXPECT_LE(std::abs(ideal - y), 0.5) << x;
            const std::uint32_t above = alphaAt(p, x, y - 1);
            const std::uint32_t below = alphaAt(p, x, y + 1);
            if (ideal > y + 0.15) {
                EXPECT_GT(below, above) << x;
                ++checked;
            } else if (ideal < y - 0.15) {
                EXPECT_GT(above, below) << x;
                ++checked;
            }
        }
        EXPECT_GT(checked, 8);
    }
}

// Pattern 0x3C0 over 16: positions 6 to 9 of every 16.  The phase moves on
// at every path pixel, drawn or not, and carries over to the next call.
TEST(DashedLineAA, PatternPhaseArithmetic) {
    {
        Painter p = aaPainter();
        p.dashPattern = 0x3C0;
        p.dashLength = 16;
        dashed(p, {0, 5}, {20, 5});  // 21 path pixels
        EXPECT_EQ(drawnColumns(p, 5, 0, 47), range(6, 9));
        EXPECT_EQ(p.dashPhase, 5);
        dashed(p, {21, 5}, {47, 5});  // on from phase 5: 22..25 and 38..41
        EXPECT_EQ(drawnColumns(p, 5, 0, 47), join(join(range(6, 9), range(22, 25)), range(38, 41)));
        EXPECT_EQ(p.dashPhase, (5 + 27) % 16);
    }
    {
        // Pattern 0 draws nothing but still walks.
        Painter p = aaPainter();
        p.dashPattern = 0;
        p.dashLength = 12;
        p.dashPhase = 3;
        dashed(p, {0, 5}, {20, 5});
        EXPECT_TRUE(changedPixels(p, 0).empty());
        EXPECT_EQ(p.dashPhase, (3 + 21) % 12);
    }
    {
        // Bit (phase mod 256): phases 32 to 255 read as clear, 256 + i as bit i.
        Painter p = aaPainter();
        p.dashPattern = ~0u;
        p.dashLength = 1000;
        p.dashPhase = 40;
        dashed(p, {0, 5}, {9, 5});
        EXPECT_TRUE(changedPixels(p, 0).empty());
        EXPECT_EQ(p.dashPhase, 50);
        p.dashPattern = 0x5;  // bits 0 and 2
        p.dashPhase = 256;
        dashed(p, {0, 5}, {4, 5});
        EXPECT_EQ(drawnColumns(p, 5, 0, 47), (std::vector<std::int32_t>{0, 2}));
    }
    {
        // A length of 0 keeps the phase at 0: bit 0 decides every pixel.
        Painter p = aaPainter();
        p.dashPattern = 1;
        p.dashLength = 0;
        dashed(p, {0, 5}, {9, 5});
        EXPECT_EQ(drawnColumns(p, 5, 0, 47), range(0, 9));
        EXPECT_EQ(p.dashPhase, 0);
    }
}

// A zero-length segment is the single path pixel of a horizontal line, and
// takes one pattern position.
TEST(DashedLineAA, ZeroLengthSegment) {
    const CoverageTable& t = lineTable();
    Painter p = aaPainter();
    p.dashPattern = 1;
    p.dashLength = 2;
    dashed(p, {7, 5}, {7, 5});
    EXPECT_EQ(alphaAt(p, 7, 5), t.coverage(0));
    EXPECT_EQ(alphaAt(p, 7, 4), t.coverage(65536));
    EXPECT_EQ(alphaAt(p, 7, 6), t.coverage(65536));
    EXPECT_EQ(changedPixels(p, 0).size(), 3u);
    EXPECT_EQ(p.dashPhase, 1);
    dashed(p, {9, 5}, {9, 5});  // position 1 is clear
    EXPECT_EQ(changedPixels(p, 0).size(), 3u);
    EXPECT_EQ(p.dashPhase, 0);
}

// The mask policies: under mask skips mask1 pixels; same masks draws only
// where mask1 and mask2 agree, and changes neither.
TEST(DashedLineAA, MaskPolicies) {
    Painter p = aaPainter(16, 8);
    p.setMode(DrawModeOnce);
    p.dashPattern = ~0u;
    p.dashLength = 32;
    p.mask1.set(4, 3);
    p.mask2.set(6, 3);
    p.mask1.set(8, 3);
    p.mask2.set(8, 3);
    drawDashedLineAA<Pixel32, &plotAlphaSameMasks<Pixel32>>(p, {2, 3}, {10, 3}, kWhite);
    EXPECT_EQ(drawnColumns(p, 3, 0, 15), (std::vector<std::int32_t>{2, 3, 5, 7, 8, 9, 10}));
    EXPECT_TRUE(p.mask1.test(4, 3));
    EXPECT_FALSE(p.mask2.test(4, 3));
    EXPECT_FALSE(p.mask1.test(6, 3));
    EXPECT_FALSE(p.mask1.test(5, 3));
    EXPECT_FALSE(p.mask2.test(5, 3));

    Painter q = aaPainter(16, 8);
    q.setMode(DrawModeOnce);
    q.dashPattern = ~0u;
    q.dashLength = 32;
    q.mask1.set(4, 3);
    q.mask2.set(6, 3);
    drawDashedLineAA<Pixel32, &plotAlphaUnderMask<Pixel32>>(q, {2, 3}, {10, 3}, kWhite);
    EXPECT_EQ(drawnColumns(q, 3, 0, 15), (std::vector<std::int32_t>{2, 3, 5, 6, 7, 8, 9, 10}));

    // plotAlphaSameMasks itself: clip, alpha 0, store at 255, blend below.
    Painter r = makePainter(Argb32, 4, 4, 0);
    r.setClip({0, 0, 3, 3});
    plotAlphaSameMasks<Pixel32>(r, 3, 1, kWhite, 255);
    plotAlphaSameMasks<Pixel32>(r, 0, 0, kWhite, 0);
    plotAlphaSameMasks<Pixel32>(r, 1, 1, kWhite, 255);
    plotAlphaSameMasks<Pixel32>(r, 2, 2, kWhite, 100);
    EXPECT_EQ(nativeAt(r, 3, 1), 0u);
    EXPECT_EQ(nativeAt(r, 0, 0), 0u);
    EXPECT_EQ(nativeAt(r, 1, 1), kWhite);
    EXPECT_EQ(alphaAt(r, 2, 2), 100u);
}

// --- Dashed pixel polyline ------------------------------------------------

Painter pixelPainter(std::int32_t w = 40, std::int32_t h = 20) { return makePainter(Argb32, w, h, 0); }

TEST(PatternPolyline, PatternRunsAlongThePolylineAndKeepsItsPhase) {
    const std::uint32_t red = color::toNative(Argb32, kRed);
    {
        Painter p = pixelPainter();
        p.dashPhase = 4;  // every call starts from 0
        const Point points[] = {{0, 5}, {11, 5}};
        p.drawPatternPolyline(points, 2, kRed, 7, 6);
        EXPECT_EQ(drawnColumns(p, 5, 0, 39), join(range(0, 2), range(6, 8)));
        EXPECT_EQ(nativeAt(p, 0, 5), red);
        EXPECT_EQ(p.dashPhase, 0);
        EXPECT_EQ(p.dashPattern, 7u);
        EXPECT_EQ(p.dashLength, 6);
    }
    {
        // The shared vertex is walked twice: (4,5) ends the first segment at
        // position 4 and starts the second at 5.
        Painter p = pixelPainter();
        const Point points[] = {{0, 5}, {4, 5}, {4, 12}};
        p.drawPatternPolyline(points, 3, kRed, 7, 6);
        std::set<std::pair<std::int32_t, std::int32_t>> drawn;
        for (const Point& q : changedPixels(p, 0)) drawn.insert({q.x, q.y});
        EXPECT_EQ(drawn, (std::set<std::pair<std::int32_t, std::int32_t>>{
                             {0, 5}, {1, 5}, {2, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 12}}));
        EXPECT_EQ(p.dashPhase, 1);
    }
    {
        // Repeated points take no position.
        Painter p = pixelPainter();
        const Point points[] = {{0, 5}, {0, 5}, {5, 5}, {5, 5}, {11, 5}};
        p.drawPatternPolyline(points, 5, kRed, 7, 6);
        // (5,5) ends the first segment at position 5 and starts the second at 0.
        EXPECT_EQ(drawnColumns(p, 5, 0, 39), (std::vector<std::int32_t>{0, 1, 2, 5, 6, 7, 11}));
        EXPECT_EQ(p.dashPhase, 1);
    }
}

// A segment whose box misses the rasterizer rectangle is not walked but
// moves the dash by (its major extent + phase) mod length.
TEST(PatternPolyline, SkippedSegmentAdvancesThePhase) {
    for (std::uint8_t aa : {0, 1}) {
        SCOPED_TRACE(int{aa});
        Painter p = pixelPainter();
        p.setAntialias(aa, 0);
        p.rasterClip = {0, 0, 10, 20};
        const Point points[] = {{30, 15}, {30, 5}, {0, 5}};
        p.drawPatternPolyline(points, 3, kRed, 7, 6);
        // The second segment starts at position 4: 30 and 29 clear, 28 on.
        EXPECT_EQ(drawnColumns(p, 5, 26, 31), (std::vector<std::int32_t>{26, 27, 28}));
        for (std::int32_t y = 6; y <= 15; ++y) EXPECT_EQ(nativeAt(p, 30, y), 0u) << y;
    }
    {
        // A long skipped segment, with coordinates near the int limits.
        Painter p = pixelPainter();
        const Point points[] = {{INT_MIN, -50}, {INT_MAX, -50}, {0, 5}};
        p.drawPatternPolyline(points, 2, kRed, 7, 6);
        EXPECT_EQ(p.dashPhase, static_cast<std::int32_t>(0xFFFFFFFFull % 6));
    }
}

// The segment is cut to the clip grown by 1 pixel (3 with antialiasing):
// its walk, and the pattern, start there.
TEST(PatternPolyline, ClipMarginSetsWhereTheWalkStarts) {
    {
        Painter p = pixelPainter();
        p.setClip({5, 0, 40, 20});
        const Point points[] = {{-100, 5}, {30, 5}};
        p.drawPatternPolyline(points, 2, kRed, 7, 6);  // walk from x = 4
        EXPECT_EQ(drawnColumns(p, 5, 0, 14), (std::vector<std::int32_t>{5, 6, 10, 11, 12}));
    }
    {
        Painter p = pixelPainter();
        p.setAntialias(1, 0);
        p.setClip({5, 0, 40, 20});
        const Point points[] = {{-100, 5}, {30, 5}};
        p.drawPatternPolyline(points, 2, kRed, 7, 6);  // walk from x = 2
        EXPECT_EQ(drawnColumns(p, 5, 0, 14), (std::vector<std::int32_t>{8, 9, 10, 14}));
    }
}

// Only modes 0 and 1 draw; mode 1 leaves mask1 pixels alone.  The 16-bit
// formats store the native value.
TEST(PatternPolyline, ModesAndFormats) {
    const Point points[] = {{0, 5}, {11, 5}};
    for (std::int32_t mode = 0; mode <= 6; ++mode) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = pixelPainter();
            p.setMode(mode);
            p.setAntialias(aa, 0);
            p.mask1.set(1, 5);
            p.drawPatternPolyline(points, 2, kRed, 7, 6);
            std::vector<std::int32_t> expected;
            if (mode == 0) expected = join(range(0, 2), range(6, 8));
            if (mode == 1) expected = {0, 2, 6, 7, 8};
            EXPECT_EQ(drawnColumns(p, 5, 0, 39), expected) << mode << " " << int{aa};
            if (mode > 1) {
                EXPECT_TRUE(changedPixels(p, 0).empty()) << mode;
            }
        }
    }
    for (std::int32_t format : {Rgb565, Rgb555}) {
        Painter p = makePainter(format, 16, 8, 0);
        p.drawPatternPolyline(points, 2, kRed, 7, 6);
        const std::uint32_t native = color::toNative(format, kRed);
        for (std::int32_t x = 0; x <= 11; ++x) EXPECT_EQ(nativeAt(p, x, 5), (x % 6) < 3 ? native : 0u) << x;
    }
}

// A pattern of length 0 draws solid and never divides by zero, also for a
// skipped segment.
TEST(PatternPolyline, LengthZeroDrawsSolid) {
    for (std::uint8_t aa : {0, 1}) {
        Painter p = pixelPainter();
        p.setAntialias(aa, 0);
        p.rasterClip = {0, 0, 20, 20};
        const Point points[] = {{30, 5}, {30, 15}, {0, 15}};
        p.drawPatternPolyline(points, 3, kRed, 0, 0);
        EXPECT_EQ(drawnColumns(p, 15, 0, 29), range(0, 29)) << int{aa};
        EXPECT_EQ(p.dashPhase, 0);
    }
}

TEST(PatternPolyline, ExtremeCoordinatesAndPaletteSurfaces) {
    const std::vector<Point> points = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
                                       {INT_MIN, INT_MAX}, {5, 5},
                                       {INT_MAX, 3},       {-7, -7},
                                       {-7, 30},           {INT_MAX, INT_MIN}};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (std::uint8_t aa : {0, 1}) {
            Painter p = makePainter(format, 12, 12, 0);
            p.setAntialias(aa, 0);
            p.drawPatternPolyline(points.data(), static_cast<std::uint32_t>(points.size()), kRed, 0x0F0F0F0F,
                                  32);
            EXPECT_FALSE(changedPixels(p, 0).empty());
            p.dashPattern = ~0u;
            p.dashLength = 32;
            for (std::size_t i = 1; i < points.size(); ++i) {
                withPixelType(format, [&](auto px) {
                    using Px = decltype(px);
                    drawDashedLineAA<Px, &plotAlpha<Px>>(p, points[i - 1], points[i], 0x1234);
                    drawDashedLineAA<Px, &plotAlpha<Px>>(p, {INT_MAX - 3, 2}, {INT_MAX, 9}, 0x1234);
                });
            }
        }
        Painter palette = testing::palettePainter(format, 12, 12);
        const Point line[] = {{0, 5}, {11, 5}};
        palette.drawPatternPolyline(line, 2, kRed, 7, 6);
        palette.setAntialias(1, 0);
        palette.drawPatternPolyline(line, 2, kRed, 7, 6);
        EXPECT_TRUE(testing::paletteUntouched(palette));
    }
    // Fewer than two points or none at all draw nothing.
    Painter p = pixelPainter();
    const Point one[] = {{3, 3}};
    p.drawPatternPolyline(one, 1, kRed, 7, 6);
    p.drawPatternPolyline(nullptr, 4, kRed, 7, 6);
    EXPECT_TRUE(changedPixels(p, 0).empty());
}

}  // namespace

}  // namespace graphics
