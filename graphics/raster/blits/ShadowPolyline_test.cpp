#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "graphics/raster/blits/FixedLineWalk.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

constexpr std::int32_t F = 256;  // one pixel in 24.8

struct Plotted {
    std::int32_t x, y;
    std::uint32_t w;
    friend bool operator==(const Plotted& a, const Plotted& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w;
    }
};

std::ostream& operator<<(std::ostream& os, const Plotted& p) {
    return os << "(" << p.x << "," << p.y << ":" << p.w << ")";
}

struct Recorder {
    std::vector<Plotted> plots;
    void operator()(std::int32_t x, std::int32_t y, std::uint32_t w) { plots.push_back({x, y, w}); }
};

// The (x, y, weight) sequence the walk hands to its plotter over a surface
// of the given size.
std::vector<Plotted> walk(std::vector<Point> points, const Rect& clipFixed, bool closed = false,
                          std::int32_t width = 64, std::int32_t height = 64) {
    Recorder r;
    fixedline::WalkClip clip;
    if (fixedline::makeWalkClip(clipFixed, width, height, clip))
        fixedline::walkPolyline(r, clip, points.data(), static_cast<std::uint32_t>(points.size()), closed);
    return r.plots;
}

const Rect kWide{0, 0, 64 * F, 64 * F};

// The walk of the points with x and y exchanged, its plots exchanged back.
std::vector<Plotted> walkTransposed(std::vector<Point> points) {
    for (Point& p : points) std::swap(p.x, p.y);
    std::vector<Plotted> plots = walk(points, kWide);
    for (Plotted& p : plots) std::swap(p.x, p.y);
    return plots;
}

// --- The walk -------------------------------------------------------------------

TEST(FixedLineWalk, HorizontalLinesOnARowAndBetweenRows) {
    // On the row: columns 10..20, the end column included, at full weight.
    std::vector<Plotted> expected;
    for (std::int32_t x = 10; x <= 20; ++x) expected.push_back({x, 5, 255});
    EXPECT_EQ(walk({{10 * F, 5 * F}, {20 * F, 5 * F}}, kWide), expected);

    // Half way to the next row: 128 to row 5, 127 to row 6.
    expected.clear();
    for (std::int32_t x = 10; x <= 20; ++x) {
        expected.push_back({x, 6, 127});
        expected.push_back({x, 5, 128});
    }
    EXPECT_EQ(walk({{10 * F, 5 * F + 128}, {20 * F, 5 * F + 128}}, kWide), expected);
}

TEST(FixedLineWalk, XMajorWithFractionalEndsInEitherDirection) {
    // Slope 512 * 256 / 960 = 136; the partial first column weighs 255 - 128,
    // the end fraction 64 goes to the column after the last one.
    const std::vector<Plotted> expected = {{1, 2, 126}, {2, 2, 188}, {2, 3, 67}, {3, 2, 52},
                                           {3, 3, 203}, {4, 3, 172}, {4, 4, 83}, {5, 3, 36},
                                           {5, 4, 219}, {6, 4, 39},  {6, 5, 24}};
    const Point s{1 * F + 128, 2 * F};
    const Point e{5 * F + 64, 4 * F};
    EXPECT_EQ(walk({s, e}, kWide), expected);
    EXPECT_EQ(walk({e, s}, kWide), expected);  // always from the smaller x
}

TEST(FixedLineWalk, YMajorGoingLeftAlwaysDrawsItsFirstRow) {
    // The first row weighs 256 - 64; the neighbour of each pair is on the left.
    const std::vector<Plotted> expected = {{2, 1, 191}, {2, 2, 197}, {1, 2, 58},  {2, 3, 119}, {1, 3, 136},
                                           {2, 4, 41},  {1, 4, 214}, {1, 5, 109}, {0, 5, 18}};
    const Point s{2 * F, 1 * F + 64};
    const Point e{1 * F, 4 * F + 128};
    EXPECT_EQ(walk({s, e}, kWide), expected);
    EXPECT_EQ(walk({e, s}, kWide), expected);  // always from the smaller y
}

TEST(FixedLineWalk, FirstColumnAndFirstRowRulesDiffer) {
    // A start fraction of 65: the x-major walk weighs its first column by
    // 255 - 65, the y-major walk its first row by 256 - 65.
    EXPECT_EQ(walk({{2 * F + 65, 3 * F}, {4 * F, 3 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 189}, {3, 3, 255}, {4, 3, 255}}));
    EXPECT_EQ(walk({{3 * F, 2 * F + 65}, {3 * F, 4 * F}}, kWide),
              (std::vector<Plotted>{{3, 2, 190}, {3, 3, 255}, {3, 4, 255}}));
    // Whole-pixel starts give the same pixels both ways.
    EXPECT_EQ(walk({{2 * F, 3 * F}, {4 * F, 3 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 255}, {3, 3, 255}, {4, 3, 255}}));
    EXPECT_EQ(walk({{3 * F, 2 * F}, {3 * F, 4 * F}}, kWide),
              (std::vector<Plotted>{{3, 2, 255}, {3, 3, 255}, {3, 4, 255}}));
    // Also one pixel long, and one and a half with the end fraction on the
    // pixel after the last full one, sloped or not.
    EXPECT_EQ(walk({{2 * F, 3 * F}, {3 * F, 3 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 255}, {3, 3, 255}}));
    EXPECT_EQ(walk({{3 * F, 2 * F}, {3 * F, 3 * F}}, kWide),
              (std::vector<Plotted>{{3, 2, 255}, {3, 3, 255}}));
    EXPECT_EQ(walk({{2 * F, 3 * F}, {3 * F + 128, 3 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 255}, {3, 3, 255}, {4, 3, 127}}));
    EXPECT_EQ(walk({{3 * F, 2 * F}, {3 * F, 3 * F + 128}}, kWide),
              (std::vector<Plotted>{{3, 2, 255}, {3, 3, 255}, {3, 4, 127}}));
    EXPECT_EQ(walk({{2 * F, 3 * F}, {3 * F + 128, 2 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 255}, {3, 3, 85}, {3, 2, 170}, {4, 2, 85}, {4, 1, 42}}));
    EXPECT_EQ(walkTransposed({{2 * F, 3 * F}, {3 * F + 128, 2 * F}}),
              walk({{2 * F, 3 * F}, {3 * F + 128, 2 * F}}, kWide));
    // A fractional start one pixel long ends at the start's next pixel
    // only through the end fraction, on both axes.
    EXPECT_EQ(walk({{2 * F + 128, 3 * F}, {3 * F + 128, 3 * F}}, kWide),
              (std::vector<Plotted>{{2, 3, 126}, {3, 3, 127}}));
    EXPECT_EQ(walk({{3 * F, 2 * F + 128}, {3 * F, 3 * F + 128}}, kWide),
              (std::vector<Plotted>{{3, 2, 127}, {3, 3, 127}}));
}

TEST(FixedLineWalk, SegmentsShorterThanAPixelDrawNothing) {
    EXPECT_TRUE(walk({{5 * F, 5 * F}, {5 * F + 255, 5 * F - 255}}, kWide).empty());
    EXPECT_TRUE(walk({{5 * F + 10, 5 * F + 10}, {5 * F + 10, 5 * F + 10}}, kWide).empty());
    // 256 on one axis is enough.
    EXPECT_EQ(walk({{5 * F, 5 * F}, {6 * F, 5 * F}}, kWide).size(), 2u);
    // A segment clipped to less than a pixel draws nothing either.
    EXPECT_TRUE(walk({{-10 * F, 5 * F}, {0 * F + 200, 5 * F}}, kWide).empty());
}

TEST(FixedLineWalk, ClippingCutsAtBothEdgesFromTheFirstEnd) {
    // Left edge at y 512, right edge (x1 - 256 = 768) at y 896.
    const Rect clip{0, 0, 4 * F, 10 * F};
    EXPECT_EQ(
        walk({{-2 * F, 1 * F}, {6 * F, 5 * F}}, clip),
        (std::vector<Plotted>{{0, 2, 255}, {1, 2, 127}, {1, 3, 128}, {2, 3, 255}, {3, 3, 127}, {3, 4, 128}}));

    // The crossing is measured from the first end and truncated toward zero:
    // 1000 - 768 * 1000 / 2001 gives y 617 (from the other end, or rounded
    // down, it would be 616), so the slope is 383 * 256 / 768 = 127.
    EXPECT_EQ(walk({{0, 1000}, {2001, 0}}, clip), (std::vector<Plotted>{{0, 4, 231},
                                                                        {0, 3, 24},
                                                                        {1, 4, 104},
                                                                        {1, 3, 151},
                                                                        {2, 3, 233},
                                                                        {2, 2, 22},
                                                                        {3, 3, 106},
                                                                        {3, 2, 149}}));

    // Wholly outside on one side, or passing outside a corner.
    EXPECT_TRUE(walk({{-5 * F, 1 * F}, {-1, 9 * F}}, clip).empty());
    EXPECT_TRUE(walk({{1 * F, 11 * F}, {3 * F, 20 * F}}, clip).empty());
    EXPECT_TRUE(walk({{-3 * F, 2 * F}, {2 * F, -3 * F}}, clip).empty());
}

TEST(FixedLineWalk, VerticesAreSharedAndClosedAddsTheLastSegment) {
    const std::vector<Point> corner = {{2 * F, 2 * F}, {5 * F, 2 * F}, {5 * F, 5 * F}};
    std::vector<Plotted> open = walk(corner, kWide);
    std::int32_t atVertex = 0;
    for (const Plotted& p : open) atVertex += p.x == 5 && p.y == 2;
    EXPECT_EQ(atVertex, 2);
    EXPECT_EQ(open.size(), 8u);

    // Closing adds the diagonal from (5, 5) back to (2, 2).
    const std::vector<Plotted> closed = walk(corner, kWide, true);
    ASSERT_EQ(closed.size(), 12u);
    EXPECT_EQ(std::vector<Plotted>(closed.end() - 4, closed.end()),
              (std::vector<Plotted>{{2, 2, 255}, {3, 3, 255}, {4, 4, 255}, {5, 5, 255}}));
}

// Random segments and clips, the clip often beyond the surface and the points
// anywhere in the 32-bit range: every pixel lies on the surface and within the
// pixels the clip touches, with a weight of 1 to 255.
TEST(FixedLineWalk, NeverLeavesTheSurfaceOrTheClip) {
    std::mt19937 rng(7);
    const auto any = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    const auto coordinate = [&] {
        switch (any(0, 3)) {
        case 0:
            return any(INT_MIN, INT_MAX);
        case 1:
            return any(-4 * F, 24 * F);
        case 2:
            return any(0, 1) ? INT_MAX - any(0, 300) : INT_MIN + any(0, 300);
        default:
            return any(-1 << 20, 1 << 20);
        }
    };
    for (std::int32_t round = 0; round < 3000; ++round) {
        const std::int32_t w = any(0, 20), h = any(0, 20);
        Rect clip{coordinate(), coordinate(), coordinate(), coordinate()};
        if (any(0, 1)) clip = Rect{any(-3 * F, 10 * F), any(-3 * F, 10 * F), any(0, 25 * F), any(0, 25 * F)};
        Recorder r;
        fixedline::WalkClip wc;
        if (!fixedline::makeWalkClip(clip, w, h, wc)) continue;
        std::vector<Point> points;
        for (std::int32_t i = any(2, 5); i > 0; --i) points.push_back({coordinate(), coordinate()});
        fixedline::walkPolyline(r, wc, points.data(), static_cast<std::uint32_t>(points.size()),
                                any(0, 1) == 1);
        const std::int64_t lox = std::max<std::int64_t>(0, clip.x0 >> 8);
        const std::int64_t loy = std::max<std::int64_t>(0, clip.y0 >> 8);
        const std::int64_t hix = std::min<std::int64_t>(w, (std::int64_t{clip.x1} + 255) >> 8);
        const std::int64_t hiy = std::min<std::int64_t>(h, (std::int64_t{clip.y1} + 255) >> 8);
        for (const Plotted& p : r.plots) {
            ASSERT_TRUE(p.x >= lox && p.x < hix && p.y >= loy && p.y < hiy)
                << p << " clip " << clip.x0 << "," << clip.y0 << "," << clip.x1 << "," << clip.y1 << " size "
                << w << "x" << h;
            ASSERT_TRUE(p.w >= 1 && p.w <= 255) << p;
        }
    }
}

// --- The shadow polyline ------------------------------------------------------------

struct FormatCase {
    std::int32_t format;
    std::uint32_t grey;    // a mid grey, native
    std::uint32_t halved;  // the same grey halved
};

const FormatCase kFormats[] = {
    {Argb32, 0xFF808080u, 0xFF404040u},
    {Rgb565, 0x8410u, 0x4208u},
    {Rgb555, 0x4210u | 0x8000u, 0x2108u},
};

TEST(ShadowPolyline, HorizontalLineHalvesElevenPixelsInEveryFormat) {
    for (const FormatCase& c : kFormats) {
        Painter p = makePainter(c.format, 24, 8, c.grey);
        const Point line[] = {{10 * F, 5 * F}, {20 * F, 5 * F}};
        p.drawShadowPolyline(line, 2);
        std::vector<Point> expected;
        for (std::int32_t x = 10; x <= 20; ++x) expected.push_back({x, 5});
        EXPECT_EQ(changedPixels(p, c.grey), expected) << c.format;
        EXPECT_EQ(nativeAt(p, 15, 5), c.halved) << c.format;
    }
}

TEST(ShadowPolyline, PartialCoverDarkensByHalfTheWeight) {
    // Weight 128 scales by 191 / 256, weight 127 by 192 / 256; alpha stays.
    Painter p = makePainter(Argb32, 24, 8, 0x80C8C8C8u);
    const Point line[] = {{10 * F, 5 * F + 128}, {20 * F, 5 * F + 128}};
    p.drawShadowPolyline(line, 2);
    for (std::int32_t x = 10; x <= 20; ++x) {
        EXPECT_EQ(nativeAt(p, x, 5), 0x80959595u) << x;  // 200 * 191 / 256 = 149
        EXPECT_EQ(nativeAt(p, x, 6), 0x80969696u) << x;  // 200 * 192 / 256 = 150
    }
    EXPECT_EQ(changedPixels(p, 0x80C8C8C8u).size(), 22u);

    // 565: each field scaled where it lies (31 * 191 / 256 = 23, 63 -> 47).
    Painter q = makePainter(Rgb565, 24, 8, 0xFFFF);
    q.drawShadowPolyline(line, 2);
    EXPECT_EQ(nativeAt(q, 12, 5), (23u << 11) | (47u << 5) | 23u);
}

TEST(ShadowPolyline, ASharedVertexIsDarkenedTwice) {
    Painter p = makePainter(Argb32, 10, 10, 0xFF808080u);
    const Point corner[] = {{2 * F, 5 * F}, {6 * F, 5 * F}, {6 * F, 9 * F}};
    p.drawShadowPolyline(corner, 3);
    EXPECT_EQ(nativeAt(p, 6, 5), 0xFF202020u);
    EXPECT_EQ(nativeAt(p, 5, 5), 0xFF404040u);
    EXPECT_EQ(nativeAt(p, 6, 6), 0xFF404040u);
}

TEST(ShadowPolyline, CountsAndShortSegmentsThatDrawNothing) {
    const Point line[] = {{1 * F, 1 * F}, {6 * F, 1 * F}};
    const Point tiny[] = {{1 * F, 1 * F}, {1 * F + 200, 1 * F + 255}};
    for (std::uint32_t count : {0u, 1u, 65536u, 65537u}) {
        Painter p = makePainter(Argb32, 8, 4, 0xFF808080u);
        p.drawShadowPolyline(line, count);
        EXPECT_TRUE(changedPixels(p, 0xFF808080u).empty()) << count;
    }
    Painter t = makePainter(Argb32, 8, 4, 0xFF808080u);
    t.drawShadowPolyline(tiny, 2);
    EXPECT_TRUE(changedPixels(t, 0xFF808080u).empty());

    // The count is taken modulo 65536: 65538 is 2.
    Painter m = makePainter(Argb32, 8, 4, 0xFF808080u);
    m.drawShadowPolyline(line, 65538u);
    EXPECT_EQ(changedPixels(m, 0xFF808080u).size(), 6u);

    // 65535 points closed wrap to no segment at all.
    Painter w = makePainter(Argb32, 8, 4, 0xFF808080u);
    w.shadowPolylineFixed(line, 65535, w.clipFixed, true);
    EXPECT_TRUE(changedPixels(w, 0xFF808080u).empty());
}

TEST(ShadowPolyline, StaysInsideTheClip) {
    // Cut at x1 - 256: it darkens through the last column inside the clip.
    Painter p = makePainter(Argb32, 12, 8, 0xFF808080u);
    p.setClip(Rect{2, 1, 8, 6});
    const Point across[] = {{0, 3 * F}, {11 * F, 3 * F}};
    p.drawShadowPolyline(across, 2);
    std::vector<Point> expected;
    for (std::int32_t x = 2; x < 8; ++x) expected.push_back({x, 3});
    EXPECT_EQ(changedPixels(p, 0xFF808080u), expected);

    // Diagonals through every side, with fractions.
    Painter q = makePainter(Argb32, 12, 8, 0xFF808080u);
    q.setClip(Rect{2, 1, 8, 6});
    const Point star[] = {{0, 0},          {11 * F + 90, 7 * F + 30}, {0, 7 * F + 200},
                          {11 * F, 1 * F}, {6 * F + 10, -3 * F},      {4 * F + 70, 9 * F}};
    q.drawShadowPolyline(star, 6);
    const std::vector<Point> changed = changedPixels(q, 0xFF808080u);
    EXPECT_GT(changed.size(), 15u);
    for (const Point& c : changed) EXPECT_TRUE(q.clip.contains(c)) << c.x << "," << c.y;
}

TEST(ShadowPolyline, ExtremeCoordinatesAndClipsNeverWriteOutside) {
    const Point wild[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},  {INT_MIN, INT_MAX},
                          {INT_MAX, INT_MIN}, {-5 * F, 3 * F},     {INT_MAX, 3 * F + 77},
                          {3 * F, INT_MIN},   {3 * F + 1, INT_MAX}};
    const Rect clips[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {-100 * F, -100 * F, 100 * F, 100 * F},
                          {5 * F + 200, 2 * F + 100, 6 * F + 50, 6 * F + 129},
                          {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    for (const FormatCase& c : kFormats) {
        for (const Rect& clip : clips) {
            Painter p = makePainter(c.format, 7, 7, c.grey);
            p.shadowPolylineFixed(wild, 8, clip, true);
            p.clipFixed = clip;  // a clip field left beyond the surface
            p.drawShadowPolyline(wild, 8);
        }
        Painter sized = makePainter(c.format, 7, 7, c.grey);
        sized.drawShadowPolyline(wild, 8);
        EXPECT_FALSE(changedPixels(sized, c.grey).empty());
    }
}

TEST(ShadowPolyline, PaletteAndPixelLessSurfacesAreLeftAlone) {
    const Point line[] = {{0, 1 * F}, {9 * F, 1 * F}};
    for (const FormatCase& c : kFormats) {
        Painter pal = testing::palettePainter(c.format, 10, 3);
        pal.drawShadowPolyline(line, 2);
        pal.shadowPolylineFixed(line, 2, Rect{0, 0, 10 * F, 3 * F}, false);
        EXPECT_TRUE(testing::paletteUntouched(pal)) << c.format;
    }
    Painter none(Argb32);
    none.clipFixed = Rect{0, 0, 10 * F, 3 * F};
    none.drawShadowPolyline(line, 2);
    Painter other = makePainter(PixelFormatNone, 10, 3);
    other.drawShadowPolyline(line, 2);
}

}  // namespace

}  // namespace graphics
