/*
 * Holds GlyphFont's metrics, pixels and caching against FreeType run directly over the same font
 * file. Judge opens its own library and face, so the expected values do not depend on the face the
 * font uses. judgeRows and rowsOf bring FreeType's padded rows and the font's packed ones to plain
 * byte vectors that compare directly. The checks on slots and glyph counts depend on the exact
 * order of the lookups before them.
 */
#include "graphics/text/GlyphFont.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/streams/Stream.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/FontCache.h"

namespace graphics {
namespace {

using testing::dejaVuCache;

using testing::fontOf;

// FreeType itself over the same file: the judge of what a font should hold.
class Judge {
public:
    // The && stops at the first failure, so the size is set only on an open face. Callers check
    // ok() before face() or render(), which need a face.
    Judge(const std::string& path, std::uint32_t size) {
        FT_Init_FreeType(&library_);
        ok_ = FT_New_Face(library_, path.c_str(), 0, &face_) == 0 && FT_Set_Pixel_Sizes(face_, 0, size) == 0;
    }
    ~Judge() {
        // The face goes before its library, because FT_Done_FreeType destroys the faces still open
        // and a later FT_Done_Face would touch freed memory.
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool ok() const { return ok_; }
    FT_Face face() const { return face_; }
    // Loads and renders the code; the slot holds the result.
    FT_GlyphSlot render(char16_t code, bool mono) {
        FT_Load_Char(face_, code, mono ? FT_LOAD_MONOCHROME : FT_LOAD_DEFAULT);
        FT_Render_Glyph(face_->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
        // The next load overwrites this slot, so callers read or copy what they need before
        // rendering again.
        return face_->glyph;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// Rows of the slot's bitmap, each cut to the bytes that carry pixels.
std::vector<std::uint8_t> judgeRows(const FT_Bitmap& b, bool mono) {
    // A mono row rounds up to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes, while a grey row
    // takes 9.
    const std::size_t rowBytes = mono ? (b.width + 7) / 8 : b.width;
    std::vector<std::uint8_t> out;
    for (unsigned r = 0; r < b.rows; ++r) {
        // pitch is the signed distance between rows and can exceed rowBytes, so the rows are
        // copied one by one.
        const std::uint8_t* row = b.buffer + static_cast<std::ptrdiff_t>(r) * b.pitch;
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

std::vector<std::uint8_t> rowsOf(const GlyphBitmap& b) {
    const std::size_t n = b.rowBytes() * static_cast<std::size_t>(b.rows);
    // A glyph without ink, such as the antialiased space, has no pixel block and compares as an
    // empty vector.
    if (!b.pixels) return {};
    return std::vector<std::uint8_t>(b.pixels, b.pixels + n);
}

TEST(GlyphFont, MetricsAndGlyphsMatchFreeTypeForEachFaceAndSize) {
    auto cache = dejaVuCache();
    ASSERT_TRUE(cache);
    struct Case {
        std::uint8_t bold;
        std::uint32_t size;
    };
    for (const Case& c : {Case{0, 14}, Case{0, 20}, Case{1, 14}, Case{1, 20}}) {
        SCOPED_TRACE(::testing::Message() << "bold " << int(c.bold) << " size " << c.size);
        Judge judge(c.bold ? testing::dejaVuSansBoldPath() : testing::dejaVuSansPath(), c.size);
        ASSERT_TRUE(judge.ok());
        GlyphFont* font = cache->get(fontOf(c.size, c.bold));
        EXPECT_EQ(&font->cache(), cache.get());

        const FT_Face face = judge.face();
        const FT_Size_Metrics& sm = face->size->metrics;
        const FontMetrics& m = *font->metrics();
        // FreeType gives these in 26.6 fixed point, 64 units to a pixel, and the shift rounds
        // down: a descender of -200 becomes -4, not -3.
        EXPECT_EQ(m.lineHeight, sm.height >> 6);
        EXPECT_EQ(m.descender, sm.descender >> 6);
        EXPECT_LT(m.descender, 0);
        // Font units are scaled to 26.6, shifted to pixels and then negated, because FreeType
        // counts up from the baseline and the font counts down. A scaled -100 gives -2 and so 2.
        long position = -(FT_MulFix(face->underline_position, sm.y_scale) >> 6);
        EXPECT_EQ(m.underlinePosition, position == 0 ? 1 : position);
        // Thickness rounds to nearest, unlike the position: 100 / 64 is 1.56 and gives 2, 90 / 64
        // is 1.41 and gives 1. A result of 0 is expected as 1.
        int thickness = static_cast<int>(
            static_cast<float>(FT_MulFix(face->underline_thickness, sm.y_scale)) / 64.0f + 0.5f);
        EXPECT_EQ(m.underlineThickness, thickness == 0 ? 1 : thickness);
        EXPECT_EQ(m.xHeight, judge.render(u's', false)->metrics.height >> 6);
        EXPECT_EQ(m.accentCapHeight, judge.render(u'\u0164', false)->metrics.height >> 6);
        EXPECT_EQ(m.capHeight, judge.render(u'W', false)->metrics.height >> 6);
        EXPECT_EQ(m.accentGap, m.lineHeight - m.accentCapHeight);
        EXPECT_GT(m.xHeight, 0);
        EXPECT_GT(m.accentCapHeight, m.capHeight);  // the caron sits above the cap
        // The three measured glyphs are cached at once.
        EXPECT_EQ(font->glyphCount(), 3u);

        // Glyphs: the face's own pixels and metrics (the bold face for bold).
        for (char16_t code : {u'A', u'g', u'\u00E9', u'\u4E00'}) {
            SCOPED_TRACE(static_cast<int>(code));
            Glyph* g = font->glyph(code, 0);
            FT_GlyphSlot slot = judge.render(code, false);
            EXPECT_EQ(g->code, code);
            EXPECT_EQ(g->width, slot->metrics.width >> 6);
            EXPECT_EQ(g->height, slot->metrics.height >> 6);
            EXPECT_EQ(g->advance, slot->advance.x >> 6);
            ASSERT_NE(g->plain, nullptr);
            EXPECT_EQ(g->plain->mono, 0);
            EXPECT_EQ(g->plain->width, static_cast<int>(slot->bitmap.width));
            EXPECT_EQ(g->plain->rows, static_cast<int>(slot->bitmap.rows));
            EXPECT_EQ(g->plain->left, slot->bitmap_left);
            // bitmap_top counts up from the baseline to the first row, top counts down: 10 becomes
            // -10.
            EXPECT_EQ(g->plain->top, -slot->bitmap_top);
            EXPECT_EQ(rowsOf(*g->plain), judgeRows(slot->bitmap, false));
        }
    }
    // Regular and bold of one size are two fonts with different ink.
    Glyph* regular = cache->get(fontOf(20, 0))->glyph(u'H', 0);
    Glyph* bold = cache->get(fontOf(20, 1))->glyph(u'H', 0);
    EXPECT_GT(bold->advance, regular->advance);
}

TEST(GlyphFont, SpaceSubstitutesAndZeroMetricCodes) {
    auto cache = dejaVuCache();
    ASSERT_TRUE(cache);
    GlyphFont* font = cache->get(fontOf(16));
    Glyph* space = font->glyph(u' ', 0);
    EXPECT_GT(space->advance, 0);
    const std::uint32_t count = font->glyphCount();
    for (char16_t code : {char16_t(30), char16_t(31), char16_t(0xE000)}) {
        // The space's own record comes back and nothing is cached under the substituted code. The
        // 7 has no effect, as glyph() ignores the index.
        EXPECT_EQ(font->glyph(code, 7), space) << int(code);
    }
    EXPECT_EQ(font->glyphCount(), count);

    // Rendered and cached once, but with no size: they must not move the pen.
    std::vector<char16_t> zero;
    for (char16_t c = 0; c <= 29; ++c) zero.push_back(c);
    zero.push_back(0xAD);
    for (char16_t code : zero) {
        SCOPED_TRACE(static_cast<int>(code));
        const std::uint32_t before = font->glyphCount();
        Glyph* g = font->glyph(code, 0);
        EXPECT_EQ(font->glyphCount(), before + 1);
        EXPECT_EQ(g->code, code);
        EXPECT_EQ(g->advance, 0);
        EXPECT_EQ(g->width, 0);
        EXPECT_EQ(g->height, 0);
        EXPECT_EQ(font->glyph(code, 0), g);
        EXPECT_EQ(font->glyphCount(), before + 1);
    }
    // The soft hyphen does have ink in the face; only its metrics are zero.
    EXPECT_GT(font->glyph(0xAD, 0)->plain->width, 0);
}

TEST(GlyphFont, QuickSlotsCollideAndPosition255IsFoundBySearchOnly) {
    auto cache = dejaVuCache();
    ASSERT_TRUE(cache);
    GlyphFont* font = cache->get(fontOf(12));
    // U+0041 and U+0141 share slot 0x41.
    Glyph* a = font->glyph(u'A', 0);
    Glyph* l = font->glyph(u'\u0141', 0);
    ASSERT_NE(a, l);
    EXPECT_EQ(font->glyph(u'A', 0), a);
    EXPECT_EQ(font->glyph(u'\u0141', 0), l);
    // U+0141 was looked up last and stands fourth in the order 'A', 'W', 's', U+0141, U+0164, so
    // the slot holds 3. After 'A' is looked up below, it holds 0.
    const std::uint8_t slot = font->quickSlot(0x41);
    ASSERT_NE(slot, 0xFF);
    EXPECT_EQ(font->glyph(u'\u0141', 0)->code, 0x141);
    EXPECT_EQ(font->glyph(u'A', 0), a);
    EXPECT_NE(font->quickSlot(0x41), slot);  // follows the last lookup

    // 300 more glyphs: codes 0x400.. stay above everything cached so far.
    std::vector<Glyph*> made;
    // The codes run up to 0x52B, so the low bytes 0x00 to 0x2B occur twice and those pairs compete
    // for a slot. Going upwards adds each glyph at the end, which leaves the earlier positions
    // unchanged.
    for (char16_t c = 0x400; c < 0x400 + 300; ++c) made.push_back(font->glyph(c, 0));
    const std::uint32_t n = font->glyphCount();
    ASSERT_GT(n, 256u);
    // Every glyph is found again, by slot or by bisection, with the same record.
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(font->glyph(static_cast<char16_t>(0x400 + i), 0), made[i]) << i;
    EXPECT_EQ(font->glyphCount(), n);

    // The glyph at sorted position 255: its code is found, yet its slot reads as empty.
    // Sorted order: 'A', 'W', 's', U+0141, U+0164 and then the 0x400 run.
    const std::uint32_t below = n - 300;
    // below is 305 - 300 = 5, the position of 0x400, so position 255 is 0x400 + 250 = 0x4FA.
    const char16_t at255 = static_cast<char16_t>(0x400 + (255 - below));
    Glyph* g = font->glyph(at255, 0);
    EXPECT_EQ(g->code, at255);
    // 0xFF is both the number 255 and the mark for an empty slot, so this position cannot be kept
    // in a slot and the lookup has to search.
    EXPECT_EQ(font->quickSlot(static_cast<std::uint8_t>(at255 & 0xFF)), 0xFF);
    EXPECT_EQ(font->glyph(at255, 0), g);
    // Position 254 does take its slot.
    const char16_t at254 = static_cast<char16_t>(at255 - 1);
    font->glyph(at254, 0);
    EXPECT_EQ(font->quickSlot(static_cast<std::uint8_t>(at254 & 0xFF)), 254);
}

TEST(GlyphFont, OutlineGrowsByTwoOrFourPixelsAroundThePlainGlyph) {
    auto cache = dejaVuCache();
    ASSERT_TRUE(cache);
    struct Case {
        std::uint32_t outline;
        // The total over both sides. It is 4 for outline 2 and for outline 3 alike, while left and
        // top move by the outline value itself.
        std::int32_t growth;
        std::uint8_t antialias;
    };
    for (const Case& c : {Case{1, 2, 1}, Case{2, 4, 1}, Case{3, 4, 1}, Case{1, 2, 0}, Case{2, 4, 0}}) {
        SCOPED_TRACE(::testing::Message() << "outline " << c.outline << " aa " << int(c.antialias));
        // Built directly, not through get(), so each case has a font that ends with its loop pass.
        // The font keeps a pointer to the cache, which therefore has to outlive it.
        GlyphFont font(fontOf(18, 0, c.antialias, c.outline), *cache);
        for (char16_t code : {u'O', u'l', u'.'}) {
            Glyph* g = font.glyph(code, 0);
            ASSERT_NE(g->outline, nullptr);
            EXPECT_EQ(g->outline->mono, g->plain->mono);
            EXPECT_EQ(g->outline->width, g->plain->width + c.growth);
            EXPECT_EQ(g->outline->rows, g->plain->rows + c.growth);
            EXPECT_EQ(g->outline->left, g->plain->left - static_cast<std::int32_t>(c.outline));
            EXPECT_EQ(g->outline->top, g->plain->top - static_cast<std::int32_t>(c.outline));
            EXPECT_NE(g->outline->pixels, nullptr);
        }
        // No ink, no blocks (FreeType's 1-bit space is one blank pixel, kept as given).
        if (c.antialias) {
            Glyph* space = font.glyph(u' ', 0);
            EXPECT_EQ(space->plain->pixels, nullptr);
            EXPECT_EQ(space->plain->width, 0);
            EXPECT_EQ(space->outline->pixels, nullptr);
        }
    }
}

TEST(GlyphFont, MonoFontKeepsFreeTypesOneBitRowsPackedBackToBack) {
    auto cache = dejaVuCache();
    ASSERT_TRUE(cache);
    GlyphFont font(fontOf(15, 0, 0), *cache);
    Judge judge(testing::dejaVuSansPath(), 15);
    ASSERT_TRUE(judge.ok());
    // Widths on both sides of a byte boundary.
    for (char16_t code : {u'i', u'M', u'W', u'@', u'\u00C5'}) {
        SCOPED_TRACE(static_cast<int>(code));
        Glyph* g = font.glyph(code, 0);
        FT_GlyphSlot slot = judge.render(code, true);
        ASSERT_EQ(slot->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
        EXPECT_EQ(g->plain->mono, 1);
        EXPECT_EQ(g->plain->width, static_cast<int>(slot->bitmap.width));
        EXPECT_EQ(g->plain->rows, static_cast<int>(slot->bitmap.rows));
        EXPECT_EQ(g->plain->rowBytes(), (slot->bitmap.width + 7) / 8);
        // FreeType pads its rows; ours follow each other directly.
        EXPECT_EQ(rowsOf(*g->plain), judgeRows(slot->bitmap, true));
        EXPECT_EQ(g->outline->mono, 1);
        // The outline has its own row size: a plain row of 8 pixels fits one byte, an outline row
        // of 10 needs two.
        EXPECT_EQ(g->outline->rowBytes(), (static_cast<std::size_t>(g->outline->width) + 7) / 8);
    }
}

TEST(GlyphFont, FontsOfOneCacheShareFacesAndStillKeepTheirOwnSize) {
    auto shared = dejaVuCache();
    ASSERT_TRUE(shared);
    GlyphFont* small = shared->get(fontOf(11));
    GlyphFont* large = shared->get(fontOf(31));
    const std::u16string text = u"Hamburg \u0141\u00F3d\u017A";
    std::vector<Glyph*> smallGlyphs, largeGlyphs;
    for (char16_t c : text) {
        // The sizes take turns and no character repeats, so each call renders anew after the other
        // size was used. A wrong size left on a shared face would show in the comparison below.
        smallGlyphs.push_back(small->glyph(c, 0));
        largeGlyphs.push_back(large->glyph(c, 0));
    }
    for (int size : {11, 31}) {
        // The reference cache serves just this one size, so no second font can have changed its
        // face.
        auto fresh = dejaVuCache();
        ASSERT_TRUE(fresh);
        GlyphFont* alone = fresh->get(fontOf(static_cast<std::uint32_t>(size)));
        const auto& mine = size == 11 ? smallGlyphs : largeGlyphs;
        for (std::size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "size " << size << " char " << i);
            Glyph* want = alone->glyph(text[i], 0);
            EXPECT_EQ(mine[i]->advance, want->advance);
            EXPECT_EQ(mine[i]->height, want->height);
            EXPECT_EQ(mine[i]->plain->width, want->plain->width);
            EXPECT_EQ(mine[i]->plain->top, want->plain->top);
            EXPECT_EQ(rowsOf(*mine[i]->plain), rowsOf(*want->plain));
            EXPECT_EQ(rowsOf(*mine[i]->outline), rowsOf(*want->outline));
        }
        EXPECT_EQ(alone->metrics()->lineHeight, (size == 11 ? small : large)->metrics()->lineHeight);
    }
    EXPECT_GT(large->metrics()->lineHeight, small->metrics()->lineHeight);
}

}  // namespace
}  // namespace graphics
