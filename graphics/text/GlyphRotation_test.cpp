#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory/Memory.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/text/Font.h"
#include "graphics/text/GlyphRotation.h"

namespace graphics {
namespace {

struct Turned {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = -1, rows = -1, left = -1, top = -1;
    ~Turned() { os::Memory::free(pixels); }
    std::int32_t at(std::int32_t x, std::int32_t y) const { return pixels[y * width + x]; }
};

void turn(Turned& out, const std::vector<std::uint8_t>& mask, std::int32_t w, std::int32_t h,
          std::int32_t left, std::int32_t top, float sine, float cosine) {
    out.pixels =
        rotateGlyphMask(mask.data(), w, h, left, top, sine, cosine, out.width, out.rows, out.left, out.top);
}

TEST(GlyphRotation, NoTurnCropsToTheInkAndMovesTheOrigin) {
    std::vector<std::uint8_t> mask(16, 0);
    mask[1 * 4 + 2] = 180;
    Turned t;
    turn(t, mask, 4, 4, 3, -5, 0.0f, 1.0f);
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_EQ(t.width, 1);
    EXPECT_EQ(t.rows, 1);
    EXPECT_EQ(t.left, 3 + 2);
    EXPECT_EQ(t.top, -5 + 1);
    EXPECT_EQ(t.at(0, 0), 180);
}

TEST(GlyphRotation, QuarterTurnStandsABaselineBarUpAtThePen) {
    // Four pixels in the row just above the baseline, from the pen rightwards.
    const std::vector<std::uint8_t> bar = {255, 255, 255, 255};
    Turned t;
    turn(t, bar, 4, 1, 0, -1, 1.0f, 0.0f);
    ASSERT_NE(t.pixels, nullptr);
    // Counter-clockwise on the screen: rightwards becomes upwards.
    EXPECT_EQ(t.width, 1);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.left, -1);
    EXPECT_EQ(t.top, -3);
    for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(t.at(0, y), 255) << y;
}

TEST(GlyphRotation, NothingInkedGivesNoMask) {
    const std::vector<std::uint8_t> blank(12, 0);
    Turned t;
    turn(t, blank, 4, 3, 0, -3, 0.5f, 0.8660254f);
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.rows, 0);
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    turn(t, blank, 0, 0, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(t.pixels, nullptr);
}

TEST(GlyphRotation, SamplingBlendsWithTheBorderOnlyNextToTheMask) {
    const std::vector<std::uint8_t> mask = {200, 100, 40, 0};  // 2 x 2
    struct Case {
        float x, y;
        std::int32_t value;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 200},  {1.0f, 0.0f, 100},  {0.5f, 0.0f, 150}, {0.0f, 0.5f, 120},
        {0.5f, 0.5f, 85},   {-0.5f, 0.0f, 100}, {-1.5f, 0.0f, 0},  {-1.0f, 0.0f, 0},
        {0.0f, -0.5f, 100}, {1.5f, 1.0f, 0},    {2.0f, 0.0f, 0},   {0.0f, -1.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampleGlyphMask(mask.data(), 2, 2, c.x, c.y), c.value) << c.x << "," << c.y;
    }
}

// A glyph whose plain bitmap shades from left to right, so that a wrong
// sample position shows in the values, not just in the shape.
Glyph shadedGlyph() {
    Glyph glyph;
    glyph.code = u'x';
    glyph.width = 6;
    glyph.height = 5;
    glyph.advance = 7;
    glyph.plain = GlyphBitmap::create(false);
    glyph.plain->width = 6;
    glyph.plain->rows = 5;
    glyph.plain->left = 1;
    glyph.plain->top = -5;
    glyph.plain->pixels = GlyphBitmap::allocatePixels(30);
    for (std::int32_t i = 0; i < 30; ++i)
        glyph.plain->pixels[i] = static_cast<std::uint8_t>(40 + (i % 6) * 40);
    glyph.outline = GlyphBitmap::create(false);
    return glyph;
}

TEST(GlyphRotated, StepZeroKeepsTheInkAndCopiesAreKept) {
    Glyph glyph = shadedGlyph();
    GlyphBitmap* same = glyph.rotated(0, false);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->mono, 0);
    EXPECT_EQ(same->width, 6);
    EXPECT_EQ(same->rows, 5);
    EXPECT_EQ(same->left, 1);
    EXPECT_EQ(same->top, -5);
    for (std::int32_t i = 0; i < 30; ++i)
        EXPECT_LE(std::abs(same->pixels[i] - glyph.plain->pixels[i]), 1) << i;
    EXPECT_EQ(glyph.rotated(0, false), same);

    // Each kind has its own table; a source without ink turns into nothing.
    GlyphBitmap* outline = glyph.rotated(0, true);
    ASSERT_NE(outline, nullptr);
    EXPECT_NE(outline, same);
    EXPECT_EQ(outline->pixels, nullptr);
    EXPECT_EQ(outline->width, 0);
    EXPECT_EQ(glyph.rotated(Glyph::kRotationSteps, false), nullptr);
    EXPECT_EQ(glyph.rotated(-1, false), nullptr);
    glyph.release();
}

TEST(GlyphRotated, TurnedCopiesRiseToTheRightAndOneBitGlyphsBecomeCoverage) {
    Glyph glyph = shadedGlyph();
    // Step 11 is 88 degrees: the glyph, 6 wide and 5 tall, now stands on
    // its left side above the pen, 5 wide and 6 tall, ink to the left of it.
    GlyphBitmap* up = glyph.rotated(11, false);
    ASSERT_NE(up->pixels, nullptr);
    EXPECT_NEAR(up->width, 5, 1);
    EXPECT_NEAR(up->rows, 6, 1);
    EXPECT_LE(up->left + up->width, 1);
    EXPECT_LE(up->top + up->rows, 0);
    glyph.release();

    testing::FakeFont::Shape shape;
    shape.antialias = 0;
    testing::FakeFont mono(shape);
    Glyph* solid = mono.glyph(u'H', 0);
    ASSERT_EQ(solid->plain->mono, 1);
    for (bool outlinePass : {false, true}) {
        const GlyphBitmap* source = outlinePass ? solid->outline : solid->plain;
        const GlyphBitmap* copy = solid->rotated(0, outlinePass);
        EXPECT_EQ(copy->mono, 0);
        ASSERT_EQ(copy->width, source->width);
        ASSERT_EQ(copy->rows, source->rows);
        EXPECT_EQ(copy->left, source->left);
        EXPECT_EQ(copy->top, source->top);
        for (std::int32_t i = 0; i < copy->width * copy->rows; ++i) ASSERT_EQ(copy->pixels[i], 255) << i;
    }
}

}  // namespace
}  // namespace graphics
