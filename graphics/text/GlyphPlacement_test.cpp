/*
 * Draws small hand-made masks on white painters and checks where the ink lands. The GlyphPlacement
 * tests call blitGlyphBitmap with a Bits record and compare with worked-out rectangles or with the
 * painter's own mask calls. The DrawGlyph tests go one level up: they check which bitmap drawGlyph
 * picks, using blitGlyphBitmap as the reference, so they rely on the first group holding.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::white;

constexpr Color kInk = 0xFF000000;

// Bitmap records that own their pixels for the length of a test.
struct Bits {
    std::vector<std::uint8_t> pixels;
    GlyphBitmap bitmap;
    Bits(std::int32_t width, std::int32_t rows, std::int32_t left, std::int32_t top, bool mono,
         std::vector<std::uint8_t> bytes)
        : pixels(std::move(bytes)) {
        bitmap.width = width;
        bitmap.rows = rows;
        bitmap.left = left;
        bitmap.top = top;
        bitmap.mono = mono ? 1 : 0;
        bitmap.pixels = pixels.data();
    }
    // A copied bitmap would still point into the other object's vector.
    Bits(const Bits&) = delete;
    // The vector owns the bytes, so the borrowed pointer is cleared before the bitmap member is
    // destroyed.
    ~Bits() { bitmap.pixels = nullptr; }
};

Rect inkBounds(const Painter& painter) {
    Rect bounds;
    for (const Point& p : testing::changedPixels(painter, 0xFFFFFFFF)) {
        bounds.extendByPoint(p);
    }
    // The points are inclusive and the Rect is half-open: ink in columns 11 to 15 gives x1 = 16.
    return {bounds.x0, bounds.y0, bounds.x1 + 1, bounds.y1 + 1};
}

TEST(GlyphPlacement, UprightAndTurnedRectanglesAboutThePen) {
    // 5 x 7, bearing 1, top offset -7, at the pen (10, 20).
    Bits solid(5, 7, 1, -7, false, std::vector<std::uint8_t>(35, 255));
    Painter upright = white(32, 32);
    blitGlyphBitmap(solid.bitmap, upright, {10, 20}, kInk, false, false);
    EXPECT_EQ(inkBounds(upright), Rect(11, 13, 16, 20));

    Painter turned = white(32, 32);
    blitGlyphBitmap(solid.bitmap, turned, {10, 20}, kInk, true, false);
    // The half turn sends x to 2 * 10 - x and y to 2 * 20 - y. Columns 11 to 15 become 9 to 5, and
    // rows 13 to 19 become 27 to 21.
    EXPECT_EQ(inkBounds(turned), Rect(5, 21, 10, 28));
    testing::saveForLooking(turned, "GlyphPlacement-Turned");
}

TEST(GlyphPlacement, ModesReachTheMaskBlitAsTheyShouldWholeOrFixed) {
    // An asymmetric 3 x 2 mask, so that a turn shows.  As bytes and as 1-bit rows.
    const std::vector<std::uint8_t> bytes = {255, 0, 0, 255, 255, 0};
    // The leftmost pixel is the highest bit: 255, 0, 0 becomes binary 100 and so 0x80, and 255,
    // 255, 0 becomes 0xC0.
    const std::vector<std::uint8_t> bitRows = {0x80, 0xC0};
    struct Case {
        bool mono;
        bool flipped;
        bool fixed;
        // Bit 0 stands for a 1-bit mask, bit 1 for the half turn; a fixed pen changes neither.
        std::uint32_t flags;
        Rect rect;
    };
    // Pen (6, 9) (16.16 when fixed), left 2, top -3.
    const Case cases[] = {
        {false, false, false, 0, {8, 6, 11, 8}},
        {true, false, false, 1, {8, 6, 11, 8}},
        {false, true, false, 2, {2, 11, 5, 13}},
        {true, true, false, 3, {2, 11, 5, 13}},
        {false, false, true, 0, {8 * 256 + 128, 6 * 256, 11 * 256 + 128, 8 * 256}},
        {true, false, true, 1, {8 * 256 + 128, 6 * 256, 11 * 256 + 128, 8 * 256}},
        {true, true, true, 3, {2 * 256 + 128, 11 * 256, 5 * 256 + 128, 13 * 256}},
    };
    for (const Case& c : cases) {
        Bits glyph(3, 2, 2, -3, c.mono, c.mono ? bitRows : bytes);
        // The fixed pen is at x = 6.5 in 16.16, while the expected rectangle counts 256 to a
        // pixel: 6.5 + 2 = 8.5 is 8 * 256 + 128.
        const Point pen = c.fixed ? Point{6 * 65536 + 32768, 9 * 65536} : Point{6, 9};
        Painter drawn = white(16, 16);
        blitGlyphBitmap(glyph.bitmap, drawn, pen, kInk, c.flipped, c.fixed);
        Painter expected = white(16, 16);
        if (c.fixed)
            expected.drawMaskFixed(c.rect, glyph.pixels.data(), c.flags, kInk);
        else
            expected.drawMask(c.rect, glyph.pixels.data(), c.flags, kInk);
        testing::saveForLooking(drawn, std::string("GlyphPlacement-Mode") + (c.mono ? "Mono" : "Grey") +
                                           (c.flipped ? "Turned" : "") + (c.fixed ? "Fixed" : ""));
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(expected)) << c.mono << c.flipped << c.fixed;
        // Two blank painters would also compare equal, so some ink is required.
        EXPECT_FALSE(testing::changedPixels(drawn, 0xFFFFFFFF).empty());
    }

    // Turned, the mask's first pixel lands at the bottom right.
    Bits glyph(3, 2, 2, -3, false, bytes);
    Painter turned = white(16, 16);
    blitGlyphBitmap(glyph.bitmap, turned, {6, 9}, kInk, true, false);
    // Upright, this pixel is at (8, 6); turned about (6, 9) it goes to (12 - 8, 18 - 6).
    EXPECT_EQ(testing::nativeAt(turned, 4, 12), kInk);
    EXPECT_EQ(testing::nativeAt(turned, 2, 12), 0xFFFFFFFFu);
}

TEST(GlyphPlacement, BitmapWithoutPixelsDrawsNothing) {
    GlyphBitmap empty;
    // With a real size set, the missing pixels are the only reason to draw nothing.
    empty.width = 4;
    empty.rows = 4;
    Painter painter = white(8, 8);
    blitGlyphBitmap(empty, painter, {2, 6}, kInk, false, false);
    blitGlyphBitmap(empty, painter, {2 << 16, 6 << 16}, kInk, true, true);
    EXPECT_TRUE(testing::changedPixels(painter, 0xFFFFFFFF).empty());
}

// drawGlyph picks the bitmap from the pen and the pass.
class DrawGlyph : public ::testing::Test {
protected:
    void SetUp() override {
        glyph_.width = 3;
        glyph_.height = 2;
        glyph_.advance = 4;
        glyph_.plain = GlyphBitmap::create(false);
        fill(glyph_.plain, 3, 2, 0, -2);
        glyph_.outline = GlyphBitmap::create(false);
        fill(glyph_.outline, 5, 4, -1, -3);
    }
    void TearDown() override { glyph_.release(); }

    static void fill(GlyphBitmap* b, std::int32_t w, std::int32_t h, std::int32_t left, std::int32_t top) {
        b->width = w;
        b->rows = h;
        b->left = left;
        b->top = top;
        // Taken from the bitmap's own allocator, not from a vector as in Bits, because the glyph
        // owns this block and TearDown releases it.
        b->pixels = GlyphBitmap::allocatePixels(static_cast<std::size_t>(w * h));
        std::fill(b->pixels, b->pixels + w * h, 255);
    }

    Glyph glyph_;
};

TEST_F(DrawGlyph, PicksPlainOutlineOrTurnedBitmap) {
    struct Case {
        const char* name;
        std::int32_t step;
        bool flipped;
        bool outline;
    };
    const Case cases[] = {
        {"plain", 0, false, false},       {"outline", 0, false, true},     {"step", 11, false, false},
        {"stepOutline", 11, false, true}, {"flippedOnly", 0, true, false}, {"flippedStep", 5, true, true},
    };
    for (const Case& c : cases) {
        Painter drawn = white(24, 24);
        TextPen pen{kInk, &drawn, c.step, static_cast<std::uint8_t>(c.flipped ? 1 : 0)};
        drawGlyph(pen, glyph_, {12, 12}, c.outline, false);

        // Either a step or the flip selects the rotated bitmap, so flippedOnly expects rotated(0,
        // false) and not plain.
        const bool turned = c.step != 0 || c.flipped;
        GlyphBitmap* expected =
            turned ? glyph_.rotated(c.step, c.outline) : (c.outline ? glyph_.outline : glyph_.plain);
        Painter reference = white(24, 24);
        // Only the flip reaches the blit; the angle of the step is already in the pixels.
        blitGlyphBitmap(*expected, reference, {12, 12}, kInk, c.flipped, false);
        EXPECT_EQ(testing::pixelsOf(drawn), testing::pixelsOf(reference)) << c.name;
        EXPECT_FALSE(testing::changedPixels(drawn, 0xFFFFFFFF).empty()) << c.name;
        testing::saveForLooking(drawn, std::string("DrawGlyph-") + c.name);
    }
    // A turn by 88 degrees stands the 3 x 2 glyph up.
    GlyphBitmap* up = glyph_.rotated(11, false);
    EXPECT_GT(up->rows, up->width);
}

TEST_F(DrawGlyph, GlyphWithoutWidthOrHeightOrPainterDrawsNothing) {
    Painter painter = white(16, 16);
    TextPen pen{kInk, &painter, 0, 0};
    // Both bitmaps keep their ink, so the glyph's own zero size is what must stop the drawing. A
    // soft hyphen from GlyphFont is such a glyph.
    glyph_.width = 0;
    drawGlyph(pen, glyph_, {8, 8}, false, false);
    glyph_.width = 3;
    glyph_.height = 0;
    drawGlyph(pen, glyph_, {8, 8}, true, false);
    EXPECT_TRUE(testing::changedPixels(painter, 0xFFFFFFFF).empty());
    glyph_.height = 2;
    // The size is whole again, leaving the null painter as the only obstacle; the check is that
    // the call returns.
    TextPen nowhere{kInk, nullptr, 0, 0};
    drawGlyph(nowhere, glyph_, {8, 8}, false, false);
}

}  // namespace
}  // namespace graphics
