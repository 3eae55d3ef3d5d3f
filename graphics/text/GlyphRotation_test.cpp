#include <cstdint>
#include <cstdlib>
#include <limits>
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
    Point size{-1, -1}, origin{-1, -1};
    out.pixels = GlyphMask::rotate(GlyphMask{mask.data(), {w, h}, {left, top}}, sine, cosine, size, origin);
    out.width = size.x;
    out.rows = size.y;
    out.left = origin.x;
    out.top = origin.y;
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
        EXPECT_EQ((GlyphMask{mask.data(), {2, 2}, {0, 0}}.sampleBilinear(c.x, c.y)), c.value)
            << c.x << "," << c.y;
    }
}

TEST(GlyphRotation, SamplingKeepsFarAndUndefinedPositionsOnTheBorder) {
    const std::vector<std::uint8_t> full(4, 255);
    const GlyphMask mask{full.data(), {2, 2}, {0, 0}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float positions[][2] = {{nan, 0.0f},   {0.0f, nan},    {inf, 0.0f},   {-inf, 0.0f},
                                  {1e30f, 0.0f}, {0.0f, -1e30f}, {-1.0f, 0.5f}, {0.5f, 2.0f}};
    for (const auto& p : positions) EXPECT_EQ(mask.sampleBilinear(p[0], p[1]), 0) << p[0] << "," << p[1];
    // Just inside the reach of the edge cells the border blends in.
    EXPECT_EQ(mask.sampleBilinear(-0.75f, 0.0f), 63);
    EXPECT_EQ(mask.sampleBilinear(1.5f, 1.0f), 127);
}

TEST(GlyphRotation, PixelsOutsideTheMaskAreBorder) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};  // 3 x 2
    const GlyphMask mask{bytes.data(), {3, 2}, {7, -9}};
    struct Case {
        std::int32_t x, y, value;
    };
    const Case cases[] = {{0, 0, 1}, {2, 0, 3},  {0, 1, 4}, {2, 1, 6}, {-1, 0, 0},
                          {3, 0, 0}, {0, -1, 0}, {0, 2, 0}, {3, 1, 0}, {-1, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(mask.pixelAt(c.x, c.y), c.value) << c.x << "," << c.y;
    EXPECT_EQ((GlyphMask{nullptr, {3, 2}, {0, 0}}.pixelAt(0, 0)), GlyphMask::kBorder);
}

TEST(GlyphRotation, CropKeepsTheRowsAndColumnsBetweenTheFirstAndLastInk) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Point size;
        Point keptSize, originMove;
        std::vector<std::uint8_t> kept;
    };
    const Case cases[] = {
        {"one pixel", {0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 4}, {1, 1}, {2, 1}, {9}},
        // The empty row and column between two inked ones stay.
        {"two corners",
         {0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8},
         {4, 4},
         {3, 3},
         {1, 1},
         {7, 0, 0, 0, 0, 0, 0, 0, 8}},
        {"all inked", {1, 2, 3, 4, 5, 6}, {3, 2}, {3, 2}, {0, 0}, {1, 2, 3, 4, 5, 6}},
        {"a column", {0, 5, 0, 0, 6, 0}, {3, 2}, {1, 2}, {1, 0}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point size = c.size;
        Point origin{10, -20};
        std::uint8_t* kept = GlyphMask::crop(c.bytes.data(), size, origin);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(size, c.keptSize);
        EXPECT_EQ(origin, (Point{10 + c.originMove.x, -20 + c.originMove.y}));
        EXPECT_EQ(std::vector<std::uint8_t>(kept, kept + size.x * size.y), c.kept);
        os::Memory::free(kept);
    }

    // Nothing set: no block, and size and origin as they were.
    const std::vector<std::uint8_t> blank(6, 0);
    Point size{3, 2}, origin{4, 5};
    EXPECT_EQ(GlyphMask::crop(blank.data(), size, origin), nullptr);
    EXPECT_EQ(size, (Point{3, 2}));
    EXPECT_EQ(origin, (Point{4, 5}));
}

TEST(GlyphRotation, BoundsOfATurnedRectangleWithRoomForTheBlur) {
    struct Case {
        float sine, cosine;
        Rect rect;
        Point pivot;
        Rect bounds;
    };
    const Case cases[] = {
        {0.0f, 1.0f, {0, 0, 4, 2}, {0, 2}, {-2, -2, 6, 4}},  // no turn
        // A quarter turn about the bottom-left corner, which stays put: the
        // rectangle stands up above and left of it.
        {1.0f, 0.0f, {0, 0, 4, 2}, {0, 2}, {-4, -4, 2, 4}},
        // Thirty degrees: corners rounded half up, (-0.366 -> -1).
        {0.5f, 0.8660254f, {-1, 0, 1, 0}, {0, 0}, {-3, -2, 3, 3}},
        {-1.0f, 0.0f, {0, 0, 3, 1}, {0, 0}, {-3, -2, 2, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphMask::rotatedBounds(c.sine, c.cosine, c.rect, c.pivot), c.bounds)
            << c.sine << "," << c.cosine;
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
