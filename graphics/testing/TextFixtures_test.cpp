/*
 * Checks the doubles and fixtures that other text tests rest on, so that a failure there is not
 * mistaken for one in the text code. The fake font is held to exact glyph sizes, pixels and
 * recorded calls, and the fake skin to its font reuse and icon rectangles. The shared texts, the
 * language switch and the font file reader are checked last. The font file test needs the DejaVu
 * files on the machine.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/streams/Stream.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/text/Locale.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"

namespace graphics::testing {
namespace {

TEST(FakeFont, KeepsTheGlyphFontContract) {
    FakeFont font;  // advance 10, capital height 7, descent 2
    struct Case {
        char16_t code;
        std::int32_t advance, width, height;
        bool ink;
    };
    // An inked glyph is two pixels narrower than its advance, 10 - 2 = 8, and as high as a
    // capital, 7; the g adds the descent, 7 + 2 = 9. Spaces advance without ink, and the codes 0,
    // 29 and 0xAD do neither.
    const Case cases[] = {
        {u'A', 10, 8, 7, true}, {u'g', 10, 8, 9, true}, {u' ', 10, 0, 0, false}, {0xA0, 10, 0, 0, false},
        {0, 0, 0, 0, false},    {29, 0, 0, 0, false},   {0xAD, 0, 0, 0, false},  {0x628, 10, 8, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Glyph* g = font.glyph(c.code, -1);
        ASSERT_NE(g, nullptr);
        // The second argument differs from the first request, yet the same glyph must come back.
        EXPECT_EQ(g, font.glyph(c.code, 3));  // cached
        EXPECT_EQ(g->code, c.code);
        EXPECT_EQ(g->advance, c.advance);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->height, c.height);
        ASSERT_NE(g->plain, nullptr);
        ASSERT_NE(g->outline, nullptr);
        // A glyph without ink still has both bitmaps; only their pixel pointer tells that there is
        // nothing to draw.
        EXPECT_EQ(g->plain->pixels != nullptr, c.ink);
        if (c.ink) {
            EXPECT_EQ(g->plain->left, 1);
            EXPECT_EQ(g->plain->top, -7);
            EXPECT_EQ(g->plain->width, c.width);
            EXPECT_EQ(g->plain->rows, c.height);
            // The ink is a solid box with one byte a pixel and no padding between rows: for the A,
            // 8 x 7 = 56 bytes of 255.
            EXPECT_EQ(std::count(g->plain->pixels, g->plain->pixels + c.width * c.height, 255),
                      c.width * c.height);
            // The outline grows by one pixel on each side, so the A's 8 x 7 box at (1, -7) becomes
            // 10 x 9 at (0, -8).
            EXPECT_EQ(g->outline->width, c.width + 2);
            EXPECT_EQ(g->outline->rows, c.height + 2);
            EXPECT_EQ(g->outline->left, 0);
            EXPECT_EQ(g->outline->top, -8);
        }
    }
    // The marker and the two control codes stand for a space.
    for (char16_t code : {char16_t(30), char16_t(31), char16_t(0xE000)}) {
        EXPECT_EQ(font.glyph(code, 0), font.glyph(u' ', 0)) << int(code);
    }
}

TEST(FakeFont, ShapeAdvancesMonoRowsAndRecording) {
    FakeFont::Shape shape;
    shape.lineHeight = 20;
    shape.accentCapHeight = 15;
    shape.capHeight = 3;
    shape.antialias = 0;
    shape.outlineWidth = 2;
    FakeFont font(shape);
    EXPECT_EQ(font.metrics()->lineHeight, 20);
    // The gap is what the line height leaves above an accented capital, 20 - 15 = 5.
    EXPECT_EQ(font.metrics()->accentGap, 5);
    EXPECT_EQ(font.metrics()->capHeight, 3);
    EXPECT_EQ(font.descriptor()->antialias, 0);
    EXPECT_EQ(font.lineHeight(), 20);

    font.setAdvance(u'i', 5);
    // Turned on before the first glyph request, so the list compared at the end holds every call
    // of this test.
    font.setRecording(true);
    Glyph* i = font.glyph(u'i', 4);
    EXPECT_EQ(i->advance, 5);
    // Three pixels wide: one byte a row, the three leftmost bits set.
    ASSERT_EQ(i->plain->mono, 1);
    ASSERT_EQ(i->plain->width, 3);
    // The capital height of 3 gives three rows, and with one byte a row the row number is also the
    // byte index.
    for (std::int32_t row = 0; row < 3; ++row) EXPECT_EQ(i->plain->pixels[row], 0xE0);
    // Grown by two on each side: seven pixels, still one byte a row.
    ASSERT_EQ(i->outline->mono, 1);
    EXPECT_EQ(i->outline->width, 7);
    EXPECT_EQ(i->outline->rows, 7);
    // The plain glyph starts at 1 and the outline is 2 wide, so the left edge is 1 - 2 = -1.
    EXPECT_EQ(i->outline->left, -1);
    // Byte 6 is the last of the 3 + 2 + 2 = 7 rows; seven set bits from the left make 0xFE.
    EXPECT_EQ(i->outline->pixels[6], 0xFE);
    // Advance 10 gives 8 pixels, one full byte; advance 12 gives 10, two bytes.
    Glyph* m = font.glyph(u'm', 5);
    ASSERT_EQ(m->plain->rowBytes(), 1u);
    EXPECT_EQ(m->plain->pixels[0], 0xFF);
    font.setAdvance(u'w', 12);
    Glyph* w = font.glyph(u'w', 6);
    ASSERT_EQ(w->plain->rowBytes(), 2u);
    EXPECT_EQ(w->plain->pixels[0], 0xFF);
    // The last two of the ten pixels spill into the second byte as its two highest bits, 0xC0.
    EXPECT_EQ(w->plain->pixels[1], 0xC0);

    font.glyph(0xE000, 7);
    // Calls are kept in order with both arguments, and the marker under its own code although it
    // is answered with the space glyph.
    const std::vector<std::pair<char16_t, std::int32_t>> expected = {{u'i', 4},
                                                                     {u'm', 5},
                                                                     {u'w', 6},
                                                                     {0xE000, 7}};
    EXPECT_EQ(font.calls(), expected);
    font.clearCalls();
    EXPECT_TRUE(font.calls().empty());
}

TEST(FakeSkin, FontsAreScaledCachedAndRequestsKept) {
    FakeSkin skin;
    Font* regular = skin.getFont(20, 0, 1, 1);
    EXPECT_EQ(skin.getFont(20, 0, 0, 2), regular);  // antialias and outline are not compared
    Font* bold = skin.getFont(20, 1, 1, 1);
    EXPECT_NE(bold, regular);
    // The metrics follow from the pixel size of 20: line height 22, capital height 14, x-height 10
    // and descender -5.
    EXPECT_EQ(regular->metrics()->lineHeight, 22);
    EXPECT_EQ(regular->metrics()->capHeight, 14);
    EXPECT_EQ(regular->metrics()->xHeight, 10);
    EXPECT_EQ(regular->metrics()->descender, -5);
    EXPECT_EQ(regular->glyph(u'a', 0)->advance, 20);
    EXPECT_EQ(bold->descriptor()->bold, 1);
    // The second call was answered with an existing font but still counts as a request, with the
    // values it asked for.
    ASSERT_EQ(skin.requests.size(), 3u);
    EXPECT_EQ(skin.requests[1].antialias, 0);
    EXPECT_EQ(skin.requests[1].outlineWidth, 2u);

    EXPECT_EQ(skin.font(3), nullptr);
    skin.setFont(3, bold);
    EXPECT_EQ(skin.font(3), bold);
    EXPECT_EQ(skin.logPixel(), 2);
    skin.setMarkColours(1, SpanColours{5, 6});
    EXPECT_EQ(skin.markColours(1).frame, 6u);
    // Setting the colours of one index leaves another at zero.
    EXPECT_EQ(skin.markColours(2).fill, 0u);
}

TEST(FakeSkin, IconsFillTheirRectangleWhenDrawn) {
    FakeSkin skin;
    skin.setSmallIconSize(Point{3, 2});
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn);
        skin.iconsDrawn = drawn;
        Painter painter = makePainter(1, 20, 20, 0);
        PainterCanvas canvas(&painter);
        EXPECT_EQ(skin.drawPoiIcon(canvas, 0, 1, 0, 0, 2, 3, 4, 5), drawn);
        EXPECT_EQ(skin.drawImageById(canvas, 10, 10, 7), drawn);
        // The counts may be added only because the rectangles lie apart: one covers x 2 to 5 and y
        // 3 to 7, the other x 10 to 12 and y 10 to 11. Together that is 20 + 6 = 26 pixels.
        EXPECT_EQ(changedPixels(painter, 0).size(), drawn ? 4u * 5 + 3 * 2 : 0u);
        if (drawn) {
            EXPECT_NE(nativeAt(painter, 2, 3), 0u);
            // The last pixel of the 3 x 2 icon at (10, 10); the next check looks just right of it.
            EXPECT_NE(nativeAt(painter, 12, 11), 0u);
            EXPECT_EQ(nativeAt(painter, 13, 11), 0u);
        }
    }
}

TEST(TextFixtures, HostileTextsAreWhatTheirNamesSay) {
    const auto& texts = hostileTexts();
    std::set<std::string> names;
    // Names must be unique because the lookup below returns the first match.
    for (const HostileText& t : texts) EXPECT_TRUE(names.insert(t.name).second) << t.name;
    auto find = [&](const char* name) -> const std::u16string& {
        for (const HostileText& t : texts)
            if (std::string(t.name) == name) return t.text;
        // An unknown name fails the test, but a reference must still be returned, so the first
        // text stands in.
        ADD_FAILURE() << name;
        return texts.front().text;
    };
    EXPECT_TRUE(find("empty").empty());
    EXPECT_EQ(find("zero first")[0], 0);
    EXPECT_EQ(find("lone high surrogate")[1], 0xD800);
    EXPECT_EQ(find("controls").size(), 32u);
    EXPECT_EQ(find("long letters").size(), 100000u);
    EXPECT_EQ(find("long words").size(), 300000u);
    EXPECT_EQ(find("long CR LF").size(), 100000u);
    const std::u16string& every = find("every code unit");
    // Stops the test on a wrong size, since the first and last units are read next.
    ASSERT_EQ(every.size(), 0xFFFFu);
    EXPECT_EQ(every.front(), 1);
    EXPECT_EQ(every.back(), 0xFFFF);
}

TEST(TextFixtures, ArabicInterfaceLanguageIsRightToLeftAndRestored) {
    // Taken before the inner scope, whose end must bring this language back.
    const std::uint16_t before = os::Locale::instance().langId();
    {
        os::testing::ScopedInterfaceLanguage arabic(1025);
        EXPECT_TRUE(os::Locale::instance().isRightToLeft());
    }
    EXPECT_EQ(os::Locale::instance().langId(), before);
}

TEST(TextFixtures, FontFilesAreReadWhole) {
    for (const std::string& path : {dejaVuSansPath(), dejaVuSansBoldPath()}) {
        SCOPED_TRACE(path);
        // Opened at its end, so that tellg gives the file size.
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(file) << "fonts-dejavu-core is not installed";
        auto stream = fontFileStream(path);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->size(), static_cast<std::uint64_t>(file.tellg()));
        // A TrueType file starts with its version 1.0.
        EXPECT_EQ(stream->readUInt32(), 0x00000100u);
    }
    // A missing file must give null rather than an empty stream.
    EXPECT_EQ(fontFileStream("/nonexistent/Font.ttf"), nullptr);
}

}  // namespace
}  // namespace graphics::testing
