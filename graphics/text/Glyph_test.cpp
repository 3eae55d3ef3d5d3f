#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "base/collections/ChunkAllocator.h"
#include "base/memory/Memory.h"
#include "graphics/text/Font.h"

namespace graphics {
namespace {

TEST(GlyphBitmap, NodesComeZeroedFromOnePoolAndGoBack) {
    os::ChunkAllocator& pool = GlyphBitmap::pool();
    ASSERT_EQ(&pool, &GlyphBitmap::pool());
    EXPECT_EQ(pool.itemSize(), 48u);

    GlyphBitmap* mono = GlyphBitmap::create(true);
    mono->width = 9;
    mono->rows = 2;
    EXPECT_EQ(mono->rowBytes(), 2u);
    mono->pixels = GlyphBitmap::allocatePixels(mono->rowBytes() * 2);
    GlyphBitmap::destroy(mono);

    // The freed node is the next one handed out, and it is clean again.
    GlyphBitmap* grey = GlyphBitmap::create(false);
    EXPECT_EQ(static_cast<void*>(grey), static_cast<void*>(mono));
    EXPECT_EQ(grey->width, 0);
    EXPECT_EQ(grey->rows, 0);
    EXPECT_EQ(grey->pixels, nullptr);
    EXPECT_EQ(grey->left, 0);
    EXPECT_EQ(grey->top, 0);
    EXPECT_EQ(grey->mono, 0);
    grey->width = 9;
    EXPECT_EQ(grey->rowBytes(), 9u);
    GlyphBitmap::destroy(grey);

    GlyphBitmap::destroy(nullptr);
    EXPECT_EQ(GlyphBitmap::allocatePixels(0), nullptr);
}

TEST(Glyph, ReleaseFreesEveryBitmapAndBothTables) {
    auto table = [] {
        const std::size_t bytes = sizeof(GlyphBitmap*) * Glyph::kRotationSteps;
        auto* t = static_cast<GlyphBitmap**>(os::Memory::allocate(bytes));
        std::memset(t, 0, bytes);
        return t;
    };
    Glyph glyph;
    glyph.plain = GlyphBitmap::create(false);
    glyph.plain->pixels = GlyphBitmap::allocatePixels(4);
    glyph.outline = GlyphBitmap::create(false);
    glyph.rotatedPlain = table();
    glyph.rotatedPlain[0] = GlyphBitmap::create(false);
    glyph.rotatedPlain[Glyph::kRotationSteps - 1] = GlyphBitmap::create(false);
    glyph.rotatedPlain[Glyph::kRotationSteps - 1]->pixels = GlyphBitmap::allocatePixels(9);
    glyph.rotatedOutline = table();
    glyph.rotatedOutline[5] = GlyphBitmap::create(false);
    const std::set<GlyphBitmap*> nodes = {glyph.plain, glyph.outline, glyph.rotatedPlain[0],
                                          glyph.rotatedPlain[Glyph::kRotationSteps - 1],
                                          glyph.rotatedOutline[5]};

    // The pixel blocks and tables are left to the leak check; the nodes
    // must be back in the pool, so the next five are the same five.
    glyph.release();
    EXPECT_EQ(glyph.plain, nullptr);
    EXPECT_EQ(glyph.outline, nullptr);
    EXPECT_EQ(glyph.rotatedPlain, nullptr);
    EXPECT_EQ(glyph.rotatedOutline, nullptr);
    std::set<GlyphBitmap*> again;
    for (int i = 0; i < 5; ++i) again.insert(GlyphBitmap::create(false));
    EXPECT_EQ(again, nodes);
    for (GlyphBitmap* node : again) GlyphBitmap::destroy(node);
    // A second release finds nothing left to free.
    glyph.release();
    EXPECT_EQ(glyph.plain, nullptr);
}

TEST(Font, CharacterClasses) {
    struct Case {
        char16_t code;
        bool space;
        bool zeroMetric;
    };
    const Case cases[] = {
        {0, false, true},     {29, false, true},      {30, false, false},     {31, false, false},
        {u' ', true, false},  {u'a', false, false},   {0xA0, true, false},    {0xAD, false, true},
        {0xAC, false, false}, {0xE000, false, false}, {0x3000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(isSpaceChar(c.code), c.space);
        EXPECT_EQ(isZeroMetricChar(c.code), c.zeroMetric);
    }
}

}  // namespace
}  // namespace graphics
