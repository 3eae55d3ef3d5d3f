#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

constexpr std::int32_t px(std::int32_t pixels, std::int32_t fraction = 0) { return pixels * 256 + fraction; }

TEST(SubPixelBlit, HalfPixelOffsetSpreadsEachPixelOverTwo) {
    // fx = 128, fy = 0: wA = wB = 128, wC = wD = 0.
    struct Case {
        std::int32_t format;
        std::uint32_t fill;
        std::uint32_t half;   // 127 in every channel over the fill
        std::uint32_t whole;  // the opaque white stored
    } cases[] = {
        {Argb32, 0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF},
        {Argb32, 0x00000000, 0x007F7F7F, 0xFFFFFFFF},  // the destination keeps its alpha
        {Rgb565, 0x0000, 0x7BEF, 0xFFFF},
        {Rgb555, 0x0000, 0x3DEF, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter src = makePainter(Argb32, 2, 2, 0xFFFFFFFF);
        Painter dst = makePainter(c.format, 6, 5, c.fill);
        ASSERT_TRUE(Painter::blitTo(src, dst, Point{px(1, 128), px(1)}, false));
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 6; ++x) {
                std::uint32_t expected = c.fill;
                // Row 3 lies below the image: all weights 0, left alone.
                if (y == 1 || y == 2) expected = x == 1 || x == 3 ? c.half : x == 2 ? c.whole : c.fill;
                ASSERT_EQ(nativeAt(dst, x, y), expected) << x << "," << y;
            }
    }
}

TEST(SubPixelBlit, AnIntegerPositionScalesBy255Over256) {
    Painter src = makePainter(Argb32, 2, 2, 0xFFFFFFFF);
    Painter dst = makePainter(Argb32, 5, 5, 0xFF000000);
    ASSERT_TRUE(Painter::blitTo(src, dst, Point{px(1), px(2)}, false));
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 2 && y <= 3;
            // wA = 255: an opaque white pixel arrives as 254 with alpha 254
            // and is blended, not stored.
            ASSERT_EQ(nativeAt(dst, x, y), inside ? 0xFFFEFEFEu : 0xFF000000u) << x << "," << y;
        }
}

// Source pixels with distinct channels, alpha 255 and premultiplied.
Painter patternSource(std::int32_t w, std::int32_t h) {
    Painter src = makePainter(Argb32, w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            src.target->storePixel(x, y,
                                   color::make(static_cast<std::uint32_t>(40 * x + 10),
                                               static_cast<std::uint32_t>(50 * y + 20), 200, 255));
    return src;
}

TEST(SubPixelBlit, WeightsAndEdgesAtAQuarterOffset) {
    // fx = 64, fy = 192: wA = 192 * 64 / 256 = 48, wB = 64 * 64 / 256 = 16,
    // wC = 192 * 192 / 256 = 144, wD = 64 * 192 / 256 = 48.
    Painter src = patternSource(2, 2);
    Painter dst = makePainter(Argb32, 4, 4, 0);
    ASSERT_TRUE(Painter::blitTo(src, dst, Point{px(0, 64), px(0, 192)}, false));
    const auto S = [&](std::int32_t x, std::int32_t y) { return nativeAt(src, x, y); };
    const auto mix = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> terms) {
        std::uint32_t ch[4] = {0, 0, 0, 0};
        for (const auto& [p, w] : terms)
            for (int i = 0; i < 4; ++i) ch[i] += ((p >> (8 * i)) & 0xFF) * w;
        // Composed over 0 with the destination's alpha byte kept (0), unless
        // the value's alpha is 255.
        const std::uint32_t alpha = ch[3] >> 8;
        const std::uint32_t rgb = (ch[0] >> 8) | ((ch[1] >> 8) << 8) | ((ch[2] >> 8) << 16);
        return alpha == 255 ? rgb | 0xFF000000u : alpha == 0 ? 0u : rgb;
    };
    // Row 0: only the current row; the first column has no previous column.
    EXPECT_EQ(nativeAt(dst, 0, 0), mix({{S(0, 0), 48}}));
    EXPECT_EQ(nativeAt(dst, 1, 0), mix({{S(1, 0), 48}, {S(0, 0), 16}}));
    EXPECT_EQ(nativeAt(dst, 2, 0), mix({{S(1, 0), 16}}));
    // Row 1: all four terms.
    EXPECT_EQ(nativeAt(dst, 0, 1), mix({{S(0, 1), 48}, {S(0, 0), 144}}));
    EXPECT_EQ(nativeAt(dst, 1, 1), mix({{S(1, 1), 48}, {S(0, 1), 16}, {S(1, 0), 144}, {S(0, 0), 48}}));
    EXPECT_EQ(nativeAt(dst, 2, 1), mix({{S(1, 1), 16}, {S(1, 0), 48}}));
    // Row 2 lies below the last source row: only the previous-row terms.
    EXPECT_EQ(nativeAt(dst, 0, 2), mix({{S(0, 1), 144}}));
    EXPECT_EQ(nativeAt(dst, 1, 2), mix({{S(1, 1), 144}, {S(0, 1), 48}}));
    EXPECT_EQ(nativeAt(dst, 2, 2), mix({{S(1, 1), 48}}));
    for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(nativeAt(dst, 3, y), 0u);
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(nativeAt(dst, x, 3), 0u);
}

TEST(SubPixelBlit, NothingAttempted) {
    Painter white = makePainter(Argb32, 4, 4, 0xFFFFFFFF);
    Painter dst = makePainter(Argb32, 8, 8, 0);
    // One pixel wide or high: the clipped extent is not above 256.
    Painter column = makePainter(Argb32, 1, 5, 0xFFFFFFFF);
    Painter row = makePainter(Argb32, 5, 1, 0xFFFFFFFF);
    EXPECT_FALSE(Painter::blitTo(column, dst, Point{px(2, 100), px(2)}, false));
    EXPECT_FALSE(Painter::blitTo(row, dst, Point{px(2), px(2, 30)}, false));
    // Clipped down to one pixel: here only the last column is left.
    EXPECT_FALSE(Painter::blitTo(white, dst, Point{px(-3), px(0)}, false));
    EXPECT_FALSE(Painter::blitTo(white, dst, Point{px(100), px(0)}, false));
    // Sources that are not Argb32 or have no pixels.
    Painter rgb = makePainter(Rgb565, 4, 4, 0xFFFF);
    Painter invalid(Argb32);
    EXPECT_FALSE(Painter::blitTo(rgb, dst, Point{px(1), px(1)}, false));
    EXPECT_FALSE(Painter::blitTo(invalid, dst, Point{px(1), px(1)}, false));
    // A destination format that is not drawable.
    Painter other = makePainter(PixelFormatNone, 4, 4);
    EXPECT_FALSE(Painter::blitFixed(other, white, Point{0, 0}, false));
    EXPECT_TRUE(changedPixels(dst, 0).empty());
}

TEST(SubPixelBlit, CenteredOddWidthStartsHalfAPixelOff) {
    Painter src = patternSource(3, 2);
    Painter centered = makePainter(Argb32, 16, 6, 0xFF000000);
    Painter placed = makePainter(Argb32, 16, 6, 0xFF000000);
    // Centre (10.0, 3.0): the origin is x - 128 w = 2176 (8.5), y - 128 h = 2.0.
    ASSERT_TRUE(Painter::blitTo(src, centered, Point{2560, px(3)}, true));
    ASSERT_TRUE(Painter::blitTo(src, placed, Point{2176, px(2)}, false));
    EXPECT_EQ(pixelsOf(centered), pixelsOf(placed));
    std::vector<std::int32_t> columns;
    for (const Point& p : changedPixels(centered, 0xFF000000))
        if (p.y == 2) columns.push_back(p.x);
    EXPECT_EQ(columns, (std::vector<std::int32_t>{8, 9, 10, 11}));
    // Truncation toward zero keeps the rule x - 128 w for negative centres.
    Painter left = makePainter(Argb32, 16, 6, 0xFF000000);
    Painter leftPlaced = makePainter(Argb32, 16, 6, 0xFF000000);
    Painter::blitTo(src, left, Point{px(-1, 64), px(-1, 200)}, true);
    Painter::blitTo(src, leftPlaced, Point{px(-1, 64) - 384, px(-1, 200) - 256}, false);
    EXPECT_EQ(pixelsOf(left), pixelsOf(leftPlaced));
}

TEST(SubPixelBlit, ClippingAtTheBottomKeepsTheLastRowWhole) {
    Painter src = patternSource(3, 4);
    const Point at{px(1, 64), px(1, 96)};
    Painter whole = makePainter(Argb32, 8, 8, 0xFF000000);
    ASSERT_TRUE(Painter::blitTo(src, whole, at, false));
    Painter cut = makePainter(Argb32, 8, 8, 0xFF000000);
    cut.setClip(Rect{0, 0, 8, 3});
    ASSERT_TRUE(Painter::blitTo(src, cut, at, false));
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(nativeAt(cut, x, y), y < 3 ? nativeAt(whole, x, y) : 0xFF000000u) << x << "," << y;
}

TEST(SubPixelBlit, ClippingAtTheTopLeftAlignsToThePixelGrid) {
    Painter src = patternSource(4, 4);
    Painter dst = makePainter(Argb32, 8, 8, 0xFF000000);
    dst.setClip(Rect{3, 3, 8, 8});
    // Origin (1.5, 1.25): the clipped corner (3, 3) has fractions 0, so wA is
    // 255 alone, and the first source pixel over the clip is (1, 1).
    ASSERT_TRUE(Painter::blitTo(src, dst, Point{px(1, 128), px(1, 64)}, false));
    const auto scaled = [](std::uint32_t p) {
        std::uint32_t out = 0;
        for (int i = 0; i < 3; ++i) out |= ((((p >> (8 * i)) & 0xFF) * 255) >> 8) << (8 * i);
        return out | 0xFF000000u;  // the value's alpha is 254: blended over opaque black
    };
    EXPECT_EQ(nativeAt(dst, 3, 3), scaled(nativeAt(src, 1, 1)));
    EXPECT_EQ(nativeAt(dst, 4, 3), scaled(nativeAt(src, 2, 1)));
    EXPECT_EQ(nativeAt(dst, 3, 4), scaled(nativeAt(src, 1, 2)));
    for (const Point& p : changedPixels(dst, 0xFF000000))
        EXPECT_TRUE(p.x >= 3 && p.y >= 3) << p.x << "," << p.y;
    // Aligned to the grid this way, the image ends at column and row 5, which
    // take only the previous column's or row's terms, weighted 0: source
    // column 3 and row 3 are never drawn.
    EXPECT_EQ(changedPixels(dst, 0xFF000000).size(), 4u);
}

// Positions near the int limits, centred or not, and clips that cut the
// image anywhere: only pixels inside the clip ever change.
TEST(SubPixelBlit, ExtremePositionsStayInsideTheClip) {
    const std::int32_t values[] = {INT_MIN,    INT_MIN + 255, -px(300), -px(2, 17),    -1,     0, 255,
                                   px(3, 200), px(9),         px(300),  INT_MAX - 256, INT_MAX};
    Painter small = patternSource(3, 2);
    Painter wide = makePainter(Argb32, 400, 3, 0x80808080);
    const Rect clip{2, 1, 9, 6};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        Painter dst = makePainter(format, 11, 8, 0);
        dst.setClip(clip);
        for (const Painter* src : {&small, &wide})
            for (std::int32_t x : values)
                for (std::int32_t y : values)
                    for (bool centered : {false, true}) Painter::blitTo(*src, dst, Point{x, y}, centered);
        for (const Point& p : changedPixels(dst, 0))
            ASSERT_TRUE(clip.containsPixel(p.x, p.y)) << format << ": " << p.x << "," << p.y;
        EXPECT_FALSE(changedPixels(dst, 0).empty()) << format;
    }
}

// A palette surface holds one byte a pixel under its format code: it is
// neither read as a source nor drawn as a destination.
TEST(SubPixelBlit, PaletteSurfacesAreNeitherReadNorDrawn) {
    const Painter white = makePainter(Argb32, 4, 4, 0xFFFFFFFF);
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        Painter dst = testing::palettePainter(format, 9, 6);
        EXPECT_FALSE(Painter::blitTo(white, dst, Point{px(1, 100), px(1, 30)}, false));
        EXPECT_TRUE(testing::paletteUntouched(dst));
    }
    const Painter indexed = testing::palettePainter(Argb32, 4, 4);
    Painter dst = makePainter(Argb32, 8, 8, 0);
    EXPECT_FALSE(Painter::blitTo(indexed, dst, Point{px(1, 100), px(1, 30)}, false));
    EXPECT_TRUE(changedPixels(dst, 0).empty());
}

}  // namespace

}  // namespace graphics
