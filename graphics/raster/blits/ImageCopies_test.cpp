/*
 * Exercises the pixel reads of Painter and its copies from one painter to another. The copy tests
 * mostly give each source pixel a value that tells its position, or a colour unlike the
 * destination's fill, then look at which destination pixels changed and what they hold. Return
 * values are checked along with the pixels, since a refused copy must report 0 and leave the
 * destination alone. The last two tests sweep extreme coordinates and palette surfaces, where a
 * wrong bound would touch memory outside the pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PalettePainter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;
using testing::nativeAt;

TEST(PainterPixelReads, GetPixelExpandsEachFormat) {
    // Expansion shifts the field up and leaves the low bits zero: full green in Rgb565 is 63 << 2
    // = 0xFC, full red 31 << 3 = 0xF8. A Color holds red in its low byte, so stored 0xF800 reads
    // as 0xFF0000F8.
    struct Case {
        std::int32_t format;
        std::uint32_t stored;
        Color expected;
    } cases[] = {
        {Argb32, 0x12345678, 0x12345678}, {Rgb565, 0x07E0, 0xFF00FC00}, {Rgb565, 0xFFFF, 0xFFF8FCF8},
        {Rgb565, 0xF800, 0xFF0000F8},     {Rgb555, 0x7FFF, 0xFFF8F8F8}, {Rgb555, 0x001F, 0xFFF80000},
    };
    for (const Case& c : cases) {
        // The sixth value of a 3 by 2 surface is pixel (2, 1), so a read that confuses rows and
        // columns finds 0 instead.
        Painter p = makePainter(c.format, 3, 2, 0, {0, 0, 0, 0, 0, c.stored});
        // Starts at a value no case expects, so a call that leaves it unwritten fails.
        Color out = 1;
        p.getPixel(out, 2, 1);
        EXPECT_EQ(out, c.expected) << c.format << " " << c.stored;
    }
    Painter argb = makePainter(Argb32, 2, 1, 0, {0x80123456, 0x00FFFFFF});
    EXPECT_EQ(argb.alphaAt(0, 0), 0x80);
    EXPECT_EQ(argb.alphaAt(1, 0), 0x00);
}

TEST(PainterPixelReads, OutsideTheSurfaceReadsZero) {
    Painter p = makePainter(Argb32, 4, 4, 0xFFFFFFFF);
    // One step past each edge, then a far corner. The fill is all ones, so a read that slipped
    // back inside would not give 0.
    const Point outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT_MIN, INT_MAX}};
    for (const Point& q : outside) {
        Color out = 1;
        p.getPixel(out, q.x, q.y);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(p.alphaAt(q.x, q.y), 0);
    }
    // A painter made from a format alone has no pixels to read; the result is still written, as 0.
    Painter empty(Argb32);
    Color out = 1;
    empty.getPixel(out, 0, 0);
    EXPECT_EQ(out, 0u);
}

// Source pixel (x, y) holds 0xFF00yyxx: every copied pixel tells its origin.
Painter coordinateSource(std::int32_t w, std::int32_t h) {
    // Both coordinates must stay below 256, since each has one byte of the pixel.
    Painter src = makePainter(Argb32, w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            src.target->storePixel(x, y,
                                   0xFF000000u | (static_cast<std::uint32_t>(y) << 8) |
                                       static_cast<std::uint32_t>(x));
    return src;
}

// The value coordinateSource stores at (x, y), used as the expected value after a copy.
std::uint32_t origin(std::int32_t x, std::int32_t y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x);
}

TEST(PainterCopies, BlitAtANegativePositionDrawsTheLowerRightPart) {
    Painter src = coordinateSource(16, 16);
    Painter dst = makePainter(Argb32, 20, 20, 0x11111111);
    EXPECT_EQ(Painter::blit(src, dst, Point{-4, -4}, 255, false), 1);
    // The part cut off at the top left must also move the source point: destination (0, 0) shows
    // source (4, 4), and the 16 - 4 = 12 remaining columns and rows end at 11.
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(nativeAt(dst, x, y), x < 12 && y < 12 ? origin(x + 4, y + 4) : 0x11111111u)
                << x << "," << y;
}

TEST(PainterCopies, BlitAlphaPacksOpacityAndFlag) {
    Painter src = makePainter(Argb32, 2, 2, 0x80646464);
    Painter dst = makePainter(Argb32, 4, 4, 0xFFC8C8C8);
    // Per-pixel alpha at full strength.
    EXPECT_EQ(Painter::blitAlpha(src, dst, Rect{1, 1, 3, 3}, Point{0, 0}, 255, true), 1);
    // Constant opacity of the (ignored) source alpha: (100 * 128 + 200 * 128) >> 8.
    EXPECT_EQ(Painter::blitAlpha(src, dst, Rect{0, 0, 1, 4}, Point{0, 0}, 128, false), 1);
    // The source colour counts as already multiplied by its alpha: 100 is added whole to the half
    // of 200 that alpha 0x80 leaves, which makes 200 again. Blending it as a plain colour would
    // give 150.
    EXPECT_EQ(nativeAt(dst, 1, 1), 0xFFC8C8C8u);
    // 150 is 0x96; the source's own alpha of 0x80 plays no part here.
    EXPECT_EQ(nativeAt(dst, 0, 0), 0xFF969696u);
    EXPECT_EQ(nativeAt(dst, 0, 1), 0xFF969696u);
    EXPECT_EQ(nativeAt(dst, 0, 2), 0xFFC8C8C8u);  // below the two source rows
    EXPECT_EQ(nativeAt(dst, 3, 3), 0xFFC8C8C8u);

    Painter invalid(Argb32);
    EXPECT_EQ(Painter::blitAlpha(invalid, dst, Rect{0, 0, 4, 4}, Point{0, 0}, 128, false), 0);
    EXPECT_EQ(Painter::blit(invalid, dst, Point{0, 0}, 128, false), 0);
    EXPECT_EQ(Painter::blitFrom(invalid, dst, 128, false), 0);
    // A painter is refused as its own source, even with the position shifted by one pixel.
    EXPECT_EQ(Painter::blitAlpha(dst, dst, Rect{0, 0, 4, 4}, Point{0, 0}, 128, false), 0);
    EXPECT_EQ(Painter::blit(dst, dst, Point{1, 1}, 128, false), 0);
}

TEST(PainterCopies, BlitFromDrawsTheWholeSourceAtTheOrigin) {
    Painter src = coordinateSource(3, 2);
    Painter dst = makePainter(Argb32, 5, 5, 0);
    // The clip hides destination column 0 without shifting the image, so column 1 still shows
    // source column 1.
    dst.setClip(Rect{1, 0, 5, 5});
    EXPECT_EQ(Painter::blitFrom(src, dst, 255, true), 1);
    EXPECT_EQ(nativeAt(dst, 0, 0), 0u);  // left of the clip
    EXPECT_EQ(nativeAt(dst, 1, 0), origin(1, 0));
    EXPECT_EQ(nativeAt(dst, 2, 1), origin(2, 1));
    // Source columns 1 and 2 in two rows. Even origin(0, 0) is 0xFF000000, so no copied pixel can
    // pass for the 0 background.
    EXPECT_EQ(changedPixels(dst, 0).size(), 4u);
}

TEST(PainterCopies, BlitRectCopiesWithConversionAndClips) {
    // 565 green into Argb32: the conversion of the surface copy.
    Painter src = makePainter(Rgb565, 4, 4, 0x07E0);
    Painter dst = makePainter(Argb32, 6, 6, 0);
    dst.setClip(Rect{0, 0, 5, 5});
    // Asks for columns 3 to 6 and rows -1 to 2, so both the surface's top edge and the clip cut
    // it.
    EXPECT_NE(Painter::blitRect(src, dst, 3, -1, 4, 4, 0, 0), 0);
    // Columns 3 and 4 (the clip ends at 5), rows 0 to 2.
    std::int32_t changed = 0;
    for (const Point& p : changedPixels(dst, 0)) {
        EXPECT_TRUE(p.x >= 3 && p.x < 5 && p.y >= 0 && p.y < 3) << p.x << "," << p.y;
        EXPECT_EQ(nativeAt(dst, p.x, p.y), 0xFF00FC00u);
        ++changed;
    }
    EXPECT_EQ(changed, 6);

    // A new destination, so that one check at the end proves none of the refused calls wrote
    // anything.
    Painter fresh = makePainter(Argb32, 6, 6, 0);
    EXPECT_EQ(Painter::blitRect(src, fresh, 0, 0, 4, 4, 4, 0), 0);   // at the source's width
    EXPECT_EQ(Painter::blitRect(src, fresh, 0, 0, 4, 4, 0, 9), 0);   // below its height
    EXPECT_EQ(Painter::blitRect(src, fresh, 0, 0, 0, 4, 0, 0), 0);   // empty
    EXPECT_EQ(Painter::blitRect(src, fresh, 0, 0, 4, 4, -4, 0), 0);  // left of the source
    Painter invalid(Argb32);
    EXPECT_EQ(Painter::blitRect(invalid, fresh, 0, 0, 4, 4, 0, 0), 0);
    EXPECT_EQ(Painter::blitRect(src, invalid, 0, 0, 4, 4, 0, 0), 0);
    EXPECT_TRUE(changedPixels(fresh, 0).empty());

    // blitAt is the same operation.
    Painter coords = coordinateSource(4, 4);
    // A 2 by 2 rectangle read from (2, 1), which ends exactly at the source's last column.
    EXPECT_NE(Painter::blitAt(coords, fresh, Rect{1, 1, 3, 3}, Point{2, 1}), 0);
    EXPECT_EQ(nativeAt(fresh, 1, 1), origin(2, 1));
    EXPECT_EQ(nativeAt(fresh, 2, 2), origin(3, 2));
    EXPECT_EQ(changedPixels(fresh, 0).size(), 4u);
}

TEST(PainterCopies, CopySameSizeNeedsEqualSizes) {
    Painter src = makePainter(Argb32, 3, 3, 0xFFFFFFFF, {0xFF00FF00});
    Painter other = makePainter(Argb32, 3, 4, 0xFFFFFFFF);
    Painter dst = makePainter(Argb32, 3, 3, 0xFF000000);
    // One row more on either side is enough to refuse the copy; nothing is cropped to the common
    // part.
    Painter::copySameSize(other, dst, 255, 0);
    Painter::copySameSize(src, other, 255, 0);
    EXPECT_TRUE(changedPixels(dst, 0xFF000000).empty());
    EXPECT_TRUE(changedPixels(other, 0xFFFFFFFF).empty());

    // The key colour is skipped; the rest blends with the opacity.
    Painter::copySameSize(src, dst, 128, 0xFF00FF00);
    EXPECT_EQ(nativeAt(dst, 0, 0), 0xFF000000u);
    EXPECT_EQ(nativeAt(dst, 1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(nativeAt(dst, 2, 2), 0xFF7F7F7Fu);
}

// Extreme positions, sizes and source points: only pixels inside the
// destination's clip ever change.
TEST(PainterCopies, ExtremeCoordinatesStayInsideTheClip) {
    // Covers both ends of int32, values just outside the small surfaces and values inside them, so
    // that sums such as position plus width overflow 32 bits unless they are widened.
    const std::int32_t values[] = {INT_MIN, INT_MIN + 1, -70000, -5,          -1,     0,
                                   2,       6,           70000,  INT_MAX - 1, INT_MAX};
    // White onto a zeroed destination, so that a drawn pixel differs from the background.
    Painter src = makePainter(Rgb565, 6, 5, 0xFFFF);
    Painter dst = makePainter(Argb32, 10, 8, 0);
    const Rect clip{1, 2, 9, 7};
    dst.setClip(clip);
    for (std::int32_t a : values)
        for (std::int32_t b : values)
            for (std::int32_t c : values) {
                // The halved and third values can be negated without overflow, while -INT_MIN
                // itself could not be.
                Painter::blitRect(src, dst, a, -(a / 2), b, b, c, -(c / 3));
                Painter::blitRectDirect(src, dst, Rect{a, b, c, a}, Point{b, c});
                Painter::blitAlpha(src, dst, Rect{a, b, c, a}, Point{c, b}, 128, false);
                Painter::blitAlpha(src, dst, Rect{a, a, b, b}, Point{c, c}, 255, false);
                Painter::blit(src, dst, Point{a, b}, 200, false);
            }
    // Checked once after all the calls: pixels are never reset, so a stray write from one
    // combination stays visible unless a later one restores 0.
    for (const Point& p : changedPixels(dst, 0))
        ASSERT_TRUE(clip.containsPixel(p.x, p.y)) << p.x << "," << p.y;
}

// Palette surfaces hold one byte a pixel under their format code: pixel
// reads give 0, and no copy reads or writes them (a direct copy reports
// that nothing was copied).
TEST(PainterCopies, PaletteSurfacesAreNeitherReadNorWritten) {
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        Painter indexed = testing::palettePainter(format, 5, 4);
        Color out = 1;
        // The last pixel of the surface, where an offset computed with two or four bytes a pixel
        // lies furthest from the byte really stored.
        indexed.getPixel(out, 4, 3);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(indexed.alphaAt(4, 3), 0);

        // Source and destination fills differ, so a copy in either direction would be noticed.
        Painter src = makePainter(format, 5, 4, 0x7777);
        Painter dst = makePainter(format, 5, 4, 0x1234);
        EXPECT_EQ(Painter::blitRect(src, indexed, 0, 0, 5, 4, 0, 0), 0);
        EXPECT_EQ(Painter::blitRect(indexed, dst, 0, 0, 5, 4, 0, 0), 0);
        Painter::blit(src, indexed, Point{0, 0}, 128, false);
        Painter::blitFrom(src, indexed, 255, false);
        Painter::blit(indexed, dst, Point{0, 0}, 255, false);
        Painter::copySameSize(src, indexed, 128, 0);
        Painter::copySameSize(indexed, dst, 255, 0);
        EXPECT_TRUE(testing::paletteUntouched(indexed));
        EXPECT_TRUE(changedPixels(dst, 0x1234).empty());
    }
}

}  // namespace

}  // namespace graphics
