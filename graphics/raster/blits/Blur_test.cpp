#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

namespace {

Rect whole(const Painter& p) { return Rect{0, 0, p.width(), p.height()}; }

TEST(Blur, WhitePixelOnBlackWithCenterWeightFive) {
    // The white pixel's alpha differs from its neighbours': every pixel keeps
    // its own alpha.
    Painter p = makePainter(Argb32, 5, 5, 0xFF000000);
    p.target->storePixel(2, 2, 0x7FFFFFFF);
    p.blur(whole(p), 1, 1, 5);
    auto grey = [](std::uint32_t v, std::uint32_t a) { return v | v << 8 | v << 16 | a << 24; };
    EXPECT_EQ(nativeAt(p, 2, 2), grey(143, 0x7F));
    for (const Point& n : {Point{1, 2}, Point{3, 2}, Point{2, 1}, Point{2, 3}})
        EXPECT_EQ(nativeAt(p, n.x, n.y), grey(23, 0xFF)) << n.x << "," << n.y;
    for (const Point& n : {Point{1, 1}, Point{3, 1}, Point{1, 3}, Point{3, 3}})
        EXPECT_EQ(nativeAt(p, n.x, n.y), grey(3, 0xFF)) << n.x << "," << n.y;
    EXPECT_EQ(changedPixels(p, 0xFF000000).size(), 9u);
}

TEST(Blur, ZeroRadiiLeaveEveryPixel) {
    Painter p = makePainter(Argb32, 3, 2, 0, {0x01020304, 0xFFFFFFFF, 0x80FF0010, 0, 0x12345678, 0xFE7F3F1F});
    const std::vector<std::uint32_t> before = pixelsOf(p);
    p.blur(whole(p), 0, 0, 0);
    EXPECT_EQ(pixelsOf(p), before);
}

TEST(Blur, EdgesRepeatTheSurfaceNotTheRectangle) {
    // One row: column -1 reads column 0, so the left end sums 100 twice.
    Painter row = makePainter(Argb32, 3, 1, 0xFF000000, {0xFF000064, 0xFF000000, 0xFF000000});
    row.blur(whole(row), 0, 1, 0);
    EXPECT_EQ(pixelsOf(row), (std::vector<std::uint32_t>{0xFF000042, 0xFF000021, 0xFF000000}));

    // One column: row -1 reads row 0.
    Painter column = makePainter(Argb32, 1, 3, 0xFF000000, {0xFF00003C});
    column.blur(whole(column), 1, 0, 0);
    EXPECT_EQ(pixelsOf(column), (std::vector<std::uint32_t>{0xFF000028, 0xFF000014, 0xFF000000}));

    // A rectangle one column wide reads its neighbours inside the surface
    // as they are, and only its own pixels change: (90 + 0 + 30) / 3.
    Painter narrow = makePainter(Argb32, 3, 1, 0, {0xFF00005A, 0xFF000000, 0xFF00001E});
    narrow.blur(Rect{1, 0, 2, 1}, 0, 1, 0);
    EXPECT_EQ(pixelsOf(narrow), (std::vector<std::uint32_t>{0xFF00005A, 0xFF000028, 0xFF00001E}));

    // A uniform surface stays uniform, edges included, for any radius.
    Painter uniform = makePainter(Argb32, 4, 3, 0xFF405060);
    uniform.blur(whole(uniform), 1000, 7, 2);
    EXPECT_TRUE(changedPixels(uniform, 0xFF405060).empty());
}

TEST(Blur, SixteenBitFieldsAreBlurredAsTheyAre) {
    struct Case {
        std::int32_t format;
        std::uint32_t white;
        std::uint32_t red;  // the red field at 31
        std::uint32_t redShift;
    };
    for (const Case& c : {Case{Rgb565, 0xFFFF, 0xF800, 11}, Case{Rgb555, 0x7FFF, 0x7C00, 10}}) {
        Painter p = makePainter(c.format, 5, 5, 0);
        p.target->storePixel(2, 2, c.red);
        p.blur(whole(p), 1, 1, 5);
        // 31 -> 23 -> 17 at the centre; 31 / 8 = 3 above, 23 / 8 = 2 beside.
        EXPECT_EQ(nativeAt(p, 2, 2), 17u << c.redShift);
        EXPECT_EQ(nativeAt(p, 1, 2), 2u << c.redShift);
        EXPECT_EQ(nativeAt(p, 2, 1), 2u << c.redShift);  // 3 * 6 / 8
        EXPECT_EQ(nativeAt(p, 1, 1), 0u);

        // The table never exceeds a field's largest value.
        Painter white = makePainter(c.format, 3, 3, c.white);
        white.blur(whole(white), 2, 1, 3);
        EXPECT_TRUE(changedPixels(white, c.white).empty());
    }
    // Green keeps its six bits: 63 -> 47 -> 35.
    Painter green = makePainter(Rgb565, 3, 3, 0);
    green.target->storePixel(1, 1, 0x07E0);
    green.blur(whole(green), 1, 1, 5);
    EXPECT_EQ(nativeAt(green, 1, 1), 35u << 5);
}

TEST(Blur, StaysInsideTheClipAndTheSurface) {
    Painter p = makePainter(Argb32, 6, 6, 0xFF000000);
    p.target->storePixel(3, 3, 0xFFFFFFFF);
    p.setClip(Rect{3, 3, 4, 4});
    p.blur(Rect{0, 0, 3, 3}, 1, 1, 0);  // wholly outside the clip
    EXPECT_EQ(changedPixels(p, 0xFF000000), (std::vector<Point>{Point{3, 3}}));
    p.blur(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 2, 2, 1);
    EXPECT_EQ(changedPixels(p, 0xFF000000), (std::vector<Point>{Point{3, 3}}));
    // Divisor 6: 2 x 255 / 6 = 85 down the column, 2 x 85 / 6 = 28 along the row.
    EXPECT_EQ(nativeAt(p, 3, 3), 0xFF1C1C1Cu);
}

TEST(Blur, ExtremeArgumentsDrawNothingHarmful) {
    Painter p = makePainter(Rgb565, 4, 4, 0x1234);
    p.blur(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX, INT_MAX);
    p.blur(Rect{-5, -5, 2, 2}, -1, 1, 0);
    EXPECT_TRUE(changedPixels(p, 0x1234).empty());

    Painter palette = testing::palettePainter(Argb32, 4, 4);
    palette.blur(Rect{0, 0, 4, 4}, 1, 1, 5);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

}  // namespace

}  // namespace graphics
