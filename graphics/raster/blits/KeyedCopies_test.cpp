/*
 * Tests the colour-keyed copy and the grey mask that becomes an alpha channel. Both are driven
 * through tables of exact pixel values for the formats they accept, then through rectangles and
 * points that lie partly or wholly outside the surfaces. Refused calls are followed by a check
 * that the destination kept its fill, including palette surfaces, which carry an ordinary format
 * code but must not be written.
 */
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

using Pixels = std::vector<std::uint32_t>;

// Red and blue are equal in these colours, so the expected 16-bit values do not depend on channel
// order.
constexpr Color kMagenta = 0xFFFF00FF;
constexpr Color kHalfMagenta = 0x80FF00FF;
constexpr Color kDark = 0xFF0F0F0F;  // red, green and blue 15

TEST(BlitKeyed, KeyComparesAlphaUnlessIgnored) {
    struct Case {
        std::int32_t format;
        bool ignoreAlpha;
        std::uint32_t fill;
        Pixels out;
    };
    // The fill of 1 marks skipped pixels. With alpha compared, the key matches the first pixel
    // alone; with it ignored, all three magentas match whatever their alpha. In Rgb565, 15 becomes
    // 15 >> 3 = 1 for red and blue and 15 >> 2 = 3 for green, hence 0x0861.
    const Case cases[] = {
        {Argb32, false, 1, {1, kHalfMagenta, kDark, 0x00FF00FF}},
        {Argb32, true, 1, {1, 1, kDark, 1}},
        // Stored opaque and converted by truncation: 15 -> 0x0861 / 0x0421.
        {Rgb565, false, 1, {1, 0xF81F, 0x0861, 0xF81F}},
        {Rgb555, true, 1, {1, 1, 0x0421, 1}},
    };
    const Painter source = makePainter(Argb32, 4, 1, 0, {kMagenta, kHalfMagenta, kDark, 0x00FF00FF});
    for (const Case& c : cases) {
        Painter dest = makePainter(c.format, 4, 1, c.fill);
        Painter::blitKeyed(source, dest, Rect{0, 0, 4, 1}, Point{0, 0}, kMagenta, c.ignoreAlpha);
        EXPECT_EQ(pixelsOf(dest), c.out) << c.format << " " << c.ignoreAlpha;
    }
}

TEST(BlitKeyed, ClipsToTheSourceTheClipAndTheSurface) {
    // No source pixel is 0, so key 0 skips nothing and clipping alone decides what is drawn.
    const Painter source = makePainter(Argb32, 2, 2, 0, {1, 2, 3, 4});
    Painter dest = makePainter(Argb32, 3, 3, 9);
    Painter::blitKeyed(source, dest, Rect{0, 0, 3, 3}, Point{2, 0}, 0, false);  // point outside
    Painter::blitKeyed(source, dest, Rect{0, 0, 3, 3}, Point{0, 5}, 0, false);
    Painter::blitKeyed(source, dest, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Point{INT_MIN, 0}, 0, false);
    EXPECT_TRUE(changedPixels(dest, 9).empty());

    // The 2 by 2 source covers columns 0 and 1, and the clip removes column 0. Source column 1,
    // holding 2 and 4, remains.
    dest.setClip(Rect{1, 0, 3, 3});
    Painter::blitKeyed(source, dest, Rect{0, 0, 3, 3}, Point{0, 0}, 0, false);
    EXPECT_EQ(pixelsOf(dest), (Pixels{9, 2, 9, 9, 4, 9, 9, 9, 9}));

    Painter wide = makePainter(Argb32, 3, 3, 9);
    // Source pixel 0 would land far left of the surface: nothing is seen.
    Painter::blitKeyed(source, wide, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Point{0, 0}, 0, false);
    EXPECT_TRUE(changedPixels(wide, 9).empty());
    // Starting at (-1, -1) puts source pixel (1, 1), value 4, on the corner; the far edges of the
    // rectangle are cut to the source's size.
    Painter::blitKeyed(source, wide, Rect{-1, -1, INT_MAX, INT_MAX}, Point{0, 0}, 0, false);
    EXPECT_EQ(pixelsOf(wide), (Pixels{4, 9, 9, 9, 9, 9, 9, 9, 9}));

    // Only an Argb32 source is keyed; palette surfaces are left alone.
    Painter::blitKeyed(makePainter(Rgb565, 2, 2, 0), wide, Rect{0, 0, 2, 2}, Point{0, 0}, 1, false);
    // The refused source holds 0 and the key is 1, so a copy would have replaced the 4.
    EXPECT_EQ(nativeAt(wide, 0, 0), 4u);
    Painter palette = testing::palettePainter(Rgb565, 2, 2);
    Painter::blitKeyed(source, palette, Rect{0, 0, 2, 2}, Point{0, 0}, 0, false);
    EXPECT_TRUE(testing::paletteUntouched(palette));
}

TEST(ApplyMask, GreyLevelBecomesAlphaAndScalesTheColour) {
    struct Case {
        std::int32_t maskFormat;
        std::uint32_t mask;
        std::uint32_t target;
        std::uint32_t out;
    };
    // In the grey 60 row, red 200 becomes 200 * 60 / 256 = 46 = 0x2E, and the target's alpha 0x80
    // gives way to 60 = 0x3C.
    const Case cases[] = {
        {Argb32, 0xFFFFFFFF, 0x10FFFFFF, 0xFFFEFEFE},  // white: 255 * 255 / 256 = 254
        {Argb32, 0x00FFFFFF, 0x00C0FFEE, 0xFFBFFEED},  // the mask's alpha is not read
        {Argb32, 0xFF000000, 0xFFFFFFFF, 0x00000000},  // black
        {Argb32, 0xFF5A3C1E, 0x803264C8, 0x3C0B172E},  // grey (30 + 60 + 90) / 3 = 60
        {Rgb565, 0xFFFF, 0xFFFFFFFF, 0xF9F8F8F8},      // (248, 252, 248): grey 249
        {Rgb555, 0x7FFF, 0xFFFFFFFF, 0xF8F7F7F7},      // (248, 248, 248)
    };
    for (const Case& c : cases) {
        Painter target = makePainter(Argb32, 2, 1, c.target);
        const Painter mask = makePainter(c.maskFormat, 2, 1, c.mask);
        EXPECT_TRUE(Painter::applyMask(target, mask));
        EXPECT_EQ(pixelsOf(target), (Pixels{c.out, c.out})) << std::hex << c.mask;
    }
}

TEST(ApplyMask, RectanglesAndRefusals) {
    const Painter mask = makePainter(Argb32, 2, 1, 0, {0xFF000000, 0xFFFFFFFF});
    Painter target = makePainter(Argb32, 3, 2, 0xFFFFFFFF);
    // Mask point (1, 0) onto (1, 1): only the white mask pixel lies there.
    EXPECT_TRUE(Painter::applyMaskRect(target, mask, Rect{1, 1, 3, 2}, Point{1, 0}, 7));
    EXPECT_EQ(changedPixels(target, 0xFFFFFFFF), (std::vector<Point>{Point{1, 1}}));
    EXPECT_EQ(nativeAt(target, 1, 1), 0xFFFEFEFEu);

    // Here the mask point lies at the mask's width, and in the next call the rectangle lies beyond
    // the target; both leave nothing to do and return false.
    EXPECT_FALSE(Painter::applyMaskRect(target, mask, Rect{0, 0, 3, 2}, Point{2, 0}, 0));
    EXPECT_FALSE(Painter::applyMaskRect(target, mask, Rect{5, 5, 9, 9}, Point{0, 0}, 0));
    // Rectangle and mask point start equally far out, so the offsets cancel and mask pixel (0, 0)
    // meets target pixel (0, 0).
    EXPECT_TRUE(Painter::applyMaskRect(target, mask, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                       Point{INT_MIN, INT_MIN}, 0));
    // The black mask pixel clears the first pixel and the white one turns the second to
    // 0xFFFEFEFE. Row 1 lies below the one-row mask and keeps the earlier result at (1, 1).
    EXPECT_EQ(pixelsOf(target), (Pixels{0, 0xFFFEFEFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE, 0xFFFFFFFF}));

    Painter notArgb = makePainter(Rgb565, 2, 1, 0x1234);
    EXPECT_FALSE(Painter::applyMask(notArgb, mask));
    EXPECT_TRUE(changedPixels(notArgb, 0x1234).empty());
    // A palette surface is refused in either role, as target here and as mask below, even under
    // the Argb32 code.
    Painter palette = testing::palettePainter(Argb32, 2, 1);
    EXPECT_FALSE(Painter::applyMask(palette, mask));
    EXPECT_TRUE(testing::paletteUntouched(palette));
    Painter fine = makePainter(Argb32, 2, 1, 0xFFFFFFFF);
    EXPECT_FALSE(Painter::applyMask(fine, testing::palettePainter(Argb32, 2, 1)));
    EXPECT_TRUE(changedPixels(fine, 0xFFFFFFFF).empty());
}

}  // namespace

}  // namespace graphics
