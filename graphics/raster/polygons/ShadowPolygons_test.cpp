/*
 * Checks that shadows darken a surface directly by coverage, and that they gather in the level
 * map, where a pixel keeps its strongest level. A test fills a small painter with one grey, draws
 * shapes whose coverage is known beforehand, then compares pixels, hex rows of the level map or
 * the list of changed pixels with what is expected. shadowPolygon and shadowLine draw at once,
 * while shadowPending draws what rasterizerAdd collected before it. Tests that read levels call
 * resizeLevelMap first, because the helpers index the map's bytes without a bounds check.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/RecordingPainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

namespace {

// 24.8 coordinates of pixel boundaries; px(x) + 32 j leaves 8 - j of the
// 8 sub-samples of pixel x inside a left side.
constexpr std::int32_t px(std::int32_t x) { return x * 256 - 128; }
// Row boundaries: a shape from py(1) = 96 to py(3) = 608 covers rows 1 and 2 completely and leaves
// rows 0 and 3 alone, so its top and bottom edges add no partial coverage.
constexpr std::int32_t py(std::int32_t y) { return y * 256 - 160; }

constexpr Color kGrey = 0x80C0A060u;  // alpha 0x80 must survive

std::vector<Point> rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Two pixels share a byte, the even column in the high four bits. For x = 3 this reads byte 1 of
// the row and keeps its low four bits.
std::uint32_t levelOf(const Painter& p, std::int32_t x, std::int32_t y) {
    const std::uint8_t b = p.levelMap[static_cast<std::uint32_t>(y * p.levelMapPitch + x / 2)];
    return (x & 1) ? b & 15 : b >> 4;
}

// The level map as rows of hex digits, '.' for level 0.
std::vector<std::string> levels(const Painter& p) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < p.width(); ++x) {
            const std::uint32_t l = levelOf(p, x, y);
            row += l == 0 ? '.' : "0123456789ABCDEF"[l];
        }
        rows.push_back(row);
    }
    return rows;
}

// Left side with count 8 - j in pixel 1, right side at pixel 6's start.
std::vector<Point> shadowWithLeftCount(std::int32_t count) {
    // A count of 3 puts the left side at 128 + 160 = 288. Pixel 1 ends at px(2) = 384, so 96
    // units, or three steps of 32, stay covered; pixels 2 to 5 are full in both rows.
    return rect(px(1) + 32 * (8 - count), py(1), px(6), py(3));
}

TEST(ShadowPolygon, FullPixelsHalveAndEdgesDarkenByCoverage) {
    struct Case {
        std::int32_t format;
        std::uint32_t grey, halved, quarter;
    };
    const Case cases[] = {
        {Argb32, kGrey, 0x80605030u, 0x80302818u},
        {Rgb565, 0xC618, 0x630C, 0x3186},
        {Rgb555, 0x6318, 0x318C, 0x18C6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter p = makePainter(c.format, 8, 4, c.grey);
        p.setAntialias(1, 1);
        const std::vector<Point> shape = shadowWithLeftCount(3);
        p.shadowPolygon(shape.data(), 4, false);
        std::uint32_t edge = c.grey;
        if (c.format == Argb32) {
            std::uint32_t d = c.grey;
            // Three covered sub-samples at 32 each give the strength 96 that the antialiased edge
            // is expected to use.
            pixel::darkenPixel32(&d, 96);
            edge = d;
        } else {
            std::uint16_t d = static_cast<std::uint16_t>(c.grey);
            if (c.format == Rgb565)
                pixel::darkenPixel565(&d, 96);
            else
                pixel::darkenPixel555(&d, 96);
            edge = d;
        }
        for (std::int32_t y = 1; y < 3; ++y) {
            EXPECT_EQ(nativeAt(p, 1, y), edge);
            for (std::int32_t x = 2; x < 6; ++x) EXPECT_EQ(nativeAt(p, x, y), c.halved);
        }
        // Two rows of one edge pixel and four full ones.
        EXPECT_EQ(changedPixels(p, c.grey).size(), 10u);
        // Twice: a quarter of the channels remains.
        p.shadowPolygon(shape.data(), 4, false);
        EXPECT_EQ(nativeAt(p, 3, 2), c.quarter);
    }
    // The Argb32 edge: each channel times 255 - 48, alpha kept.
    Painter p = makePainter(Argb32, 8, 4, kGrey);
    p.setAntialias(1, 1);
    const std::vector<Point> shape = shadowWithLeftCount(3);
    p.shadowPolygon(shape.data(), 4, false);
    // The loop above takes its edge value from the same darkening function the renderer calls, so
    // this literal pins the arithmetic itself: 192, 160 and 96 become 155, 129 and 77.
    EXPECT_EQ(nativeAt(p, 1, 1), 0x809B814Du);
}

TEST(ShadowPolygon, WithoutAntialiasingEdgesHalveFromFourOfEight) {
    // The two counts sit on either side of the threshold: 3 leaves the edge pixel as it was, 4
    // halves it like a full one.
    for (std::int32_t count : {3, 4}) {
        Painter p = makePainter(Argb32, 8, 4, kGrey);
        p.setAntialias(0, 0);
        const std::vector<Point> shape = shadowWithLeftCount(count);
        p.shadowPolygon(shape.data(), 4, false);
        EXPECT_EQ(nativeAt(p, 1, 1), count >= 4 ? 0x80605030u : kGrey) << count;
        EXPECT_EQ(nativeAt(p, 2, 1), 0x80605030u);
    }
}

TEST(ShadowPolygon, LevelMapTakesTheLargestLevel) {
    Painter p = makePainter(Argb32, 8, 4, kGrey);
    p.resizeLevelMap();
    p.setAntialias(1, 1);
    // Coverage 3/8 then 5/8 on pixel 1: levels 6 then 10; full runs 15.
    const std::vector<Point> a = shadowWithLeftCount(3);
    p.shadowPolygon(a.data(), 4, true);
    EXPECT_EQ(p.levelMapDirty, 1);
    EXPECT_EQ(levels(p), (std::vector<std::string>{"........", ".6FFFF..", ".6FFFF..", "........"}));
    const std::vector<Point> b = shadowWithLeftCount(5);
    p.shadowPolygon(b.data(), 4, true);
    // Drawing the weaker shape last shows that level 10 is not lowered to 6, and that the levels
    // are not summed.
    p.shadowPolygon(a.data(), 4, true);
    EXPECT_EQ(levels(p), (std::vector<std::string>{"........", ".AFFFF..", ".AFFFF..", "........"}));
    // A pixel of coverage 7/8 reaches 14, never 15.
    const std::vector<Point> c = rect(px(6) + 32, py(0), px(7), py(1));
    p.shadowPolygon(c.data(), 4, true);
    EXPECT_EQ(levelOf(p, 6, 0), 14u);
    EXPECT_TRUE(changedPixels(p, kGrey).empty());
    // Applied: level 15 scales by 135 / 256, level 10 by 175 / 256.
    p.applyLevelMap();
    // For the red channel, 192 * 135 / 256 is 101 (0x65), a little lighter than the 96 that direct
    // halving gives. At level 10 it is 192 * 175 / 256 = 131 (0x83).
    EXPECT_EQ(nativeAt(p, 3, 2), 0x80655432u);
    EXPECT_EQ(nativeAt(p, 1, 2), 0x80836D41u);
    EXPECT_EQ(nativeAt(p, 0, 2), kGrey);

    // Without antialiasing: 15 from 4 of 8, nothing below.
    Painter q = makePainter(Argb32, 8, 4, kGrey);
    // setAntialias is not called on this painter, so the expected rows depend on makePainter
    // leaving antialiasing off.
    q.resizeLevelMap();
    const std::vector<Point> three = shadowWithLeftCount(3);
    // The left side at 256 leaves 128 units of pixel 1, exactly 4 of 8, in row 2 only. Row 1
    // therefore shows the 3 of 8 edge being dropped.
    const std::vector<Point> four = rect(px(1) + 128, py(2), px(3), py(3));
    q.shadowPolygon(three.data(), 4, true);
    q.shadowPolygon(four.data(), 4, true);
    EXPECT_EQ(levels(q), (std::vector<std::string>{"........", "..FFFF..", ".FFFFF..", "........"}));

    // The level map is drawn whatever the surface: palette surfaces too.
    Painter palette = testing::palettePainter(Argb32, 8, 4);
    palette.resizeLevelMap();
    palette.setAntialias(1, 1);
    palette.shadowPolygon(a.data(), 4, true);
    EXPECT_EQ(levelOf(palette, 3, 1), 15u);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(ShadowPending, RendersWhatWasAddedAndReportsAsSpecified) {
    const std::vector<Point> shape = shadowWithLeftCount(3);

    Painter none = makePainter(Argb32, 8, 4, kGrey);
    // Without a rasterizer the call returns before it marks the level map dirty, and it does not
    // create one.
    EXPECT_EQ(none.shadowPending(false), 0);
    EXPECT_EQ(none.shadowPending(true), 0);
    EXPECT_EQ(none.levelMapDirty, 0);
    EXPECT_EQ(none.rasterizer, nullptr);

    // Darkening: antialiased whatever antialiasParam says; returns 0.
    Painter p = makePainter(Argb32, 8, 4, kGrey);
    ASSERT_TRUE(p.rasterizerFor());
    // The pieces only wait in the rasterizer here; no pixel changes until shadowPending resolves
    // them.
    p.rasterizerAdd(shape.data(), 4);
    EXPECT_EQ(p.shadowPending(false), 0);
    Painter direct = makePainter(Argb32, 8, 4, kGrey);
    // shadowPolygon follows the antialias setting, so it must be switched on here to match the
    // pending result.
    direct.setAntialias(1, 1);
    direct.shadowPolygon(shape.data(), 4, false);
    EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(direct));
    // The first call reset the rasterizer after drawing. Had the pieces stayed, this one would
    // darken the same pixels a second time.
    EXPECT_EQ(p.shadowPending(false), 0);  // empty: nothing more
    EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(direct));

    Painter m = makePainter(Argb32, 8, 4, kGrey);
    m.resizeLevelMap();
    ASSERT_TRUE(m.rasterizerFor());
    m.rasterizerAdd(shape.data(), 4);
    EXPECT_EQ(m.shadowPending(true), 1);
    EXPECT_EQ(m.levelMapDirty, 1);
    EXPECT_EQ(levels(m), (std::vector<std::string>{"........", ".6FFFF..", ".6FFFF..", "........"}));

    // A surface that cannot be darkened: 1, and the pieces are not kept for
    // the next fill.
    Painter palette = testing::palettePainter(Rgb565, 8, 4);
    ASSERT_TRUE(palette.rasterizerFor());
    palette.rasterizerAdd(shape.data(), 4);
    EXPECT_EQ(palette.shadowPending(false), 1);
    EXPECT_EQ(palette.rasterizer->store()->edges.size(), 0u);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(ShadowPolygon, StaysInsideTheClipWhateverTheCoordinates) {
    const std::vector<std::vector<Point>> shapes = {
        rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
        {{INT_MIN, 300}, {INT_MAX, 700}, {-5000, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}},
        {{-100000, 500}, {100000, 520}, {100, 100000}},
    };
    // The right and bottom sides are exclusive: columns 2 to 6 and rows 1 to 3 may change.
    const Rect clip{2, 1, 7, 4};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        for (const auto& s : shapes) {
            for (std::uint8_t aa : {0, 1}) {
                const std::uint32_t grey = color::toNative(format, 0xFF808080u);
                Painter p = makePainter(format, 9, 6, grey);
                p.resizeLevelMap();
                p.setClip(clip);
                p.setAntialias(aa, aa);
                const std::uint32_t n = static_cast<std::uint32_t>(s.size());
                // Drawing each shape both ways puts the direct path and the level map under the
                // same clip check.
                p.shadowPolygon(s.data(), n, false);
                p.shadowPolygon(s.data(), n, true);
                for (const Point& c : changedPixels(p, grey))
                    EXPECT_TRUE(clip.contains(c)) << c.x << "," << c.y;
                for (std::int32_t y = 0; y < 6; ++y)
                    for (std::int32_t x = 0; x < 9; ++x)
                        if (!clip.containsPixel(x, y)) {
                            EXPECT_EQ(levelOf(p, x, y), 0u);
                        }
            }
        }
    }
    // The count is taken modulo 65536: 65536 + 4 points add four.
    Painter p = makePainter(Argb32, 9, 6, kGrey);
    const std::vector<Point> r = rect(px(2), py(1), px(5), py(3));
    // The narrowing to 16 bits turns 65540 into 4, which keeps the rasterizer within the four
    // points of r.
    p.shadowPolygon(r.data(), 65536 + 4, false);
    EXPECT_EQ(changedPixels(p, kGrey).size(), 6u);
}

TEST(ShadowLine, DarkensAOnePixelLineInsideClipFixed) {
    Painter p = makePainter(Argb32, 10, 5, kGrey);
    p.setClip(Rect{0, 0, 6, 5});
    // Line coordinates name pixel middles: 256 lies halfway between px(1) = 128 and px(2) = 384.
    // The line would reach column 8, but the clip ends it after column 5.
    EXPECT_EQ(p.shadowLine(Point{1 * 256, 2 * 256}, Point{8 * 256, 2 * 256}), 1);
    std::vector<Point> expected;
    for (std::int32_t x = 1; x < 6; ++x) expected.push_back({x, 2});
    EXPECT_EQ(changedPixels(p, kGrey), expected);
    EXPECT_EQ(nativeAt(p, 3, 2), 0x80605030u);

    Painter palette = testing::palettePainter(Argb32, 10, 5);
    // The result is 1 even when the surface cannot be darkened, so it does not tell whether
    // anything was drawn.
    EXPECT_EQ(palette.shadowLine(Point{256, 256}, Point{2000, 900}), 1);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(ShadowPolygon, TheObserverIsToldOfEveryCoverageCall) {
    // What the map's footprints hand the painter: one polygon covered at
    // once, polygons gathered and resolved, and one-pixel lines, each with
    // whether it goes to the level map.
    Painter p = makePainter(Argb32, 8, 4, kGrey);
    p.resizeLevelMap();
    testing::RecordingPainter recording(p);
    const std::vector<Point> shape = shadowWithLeftCount(3);
    const Point a{px(1), py(1)};
    const Point b{px(6), py(2)};
    p.shadowPolygon(shape.data(), 4, true);
    ASSERT_TRUE(p.rasterizerFor());
    p.rasterizerAdd(shape.data(), 4);
    p.shadowPending(false);
    p.shadowLine(a, b);
    // Swapped ends tell this call's recorded points apart from those of the line before it.
    p.shadeLine(b, a);
    const std::vector<PainterCall::Kind> kinds = {PainterCall::CoverPolygon, PainterCall::BatchPolygon,
                                                  PainterCall::ResolveCoverage, PainterCall::CoverLine,
                                                  PainterCall::CoverLine};
    // Exactly five calls: shadowLine hands its work to the polyline code without a second report.
    // A mismatch must stop the test here, since the loop indexes the recorded calls.
    ASSERT_EQ(recording.calls.size(), kinds.size());
    // The batch entry carries FillNone in this field instead of a level map flag; of the two
    // lines, only shadeLine reports 1.
    const std::int32_t toMask[] = {1, FillNone, 0, 0, 1};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(recording.calls[i].kind, kinds[i]) << i;
        EXPECT_EQ(recording.calls[i].a, toMask[i]) << i;
    }
    EXPECT_EQ(recording.calls[0].points, shape);
    EXPECT_EQ(recording.calls[1].points, shape);
    EXPECT_EQ(recording.calls[3].points, (std::vector<Point>{a, b}));
    EXPECT_EQ(recording.calls[4].points, (std::vector<Point>{b, a}));
}

}  // namespace

}  // namespace graphics
