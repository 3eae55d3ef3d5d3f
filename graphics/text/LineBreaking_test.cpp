// The engine's line breaking: line limit and ellipsis, blank lines, the inset
// box, the syllable break search, text blocks and the incremental measuring.
// The fake font's letters advance 10 pixels and lines are 12 high.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"

namespace graphics {
namespace {

using testing::expectSameDrawing;
using testing::FakeFont;
using testing::penOn;
using testing::rangeOf;
using testing::white;

constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kBlack = 0xFF000000;
constexpr std::uint32_t kLineFlags = kTextSingleLine | kTextNoClip;

struct LaidLine {
    std::u16string text;
    std::int32_t indent;
    std::int32_t y;
    friend bool operator==(const LaidLine&, const LaidLine&) = default;
};

std::ostream& operator<<(std::ostream& out, const LaidLine& l) {
    out << "{\"";
    for (char16_t c : l.text) out << (c < 128 && c >= 32 ? static_cast<char>(c) : '?');
    return out << "\", " << l.indent << ", " << l.y << "}";
}

std::vector<LaidLine> linesOf(TextLayout& layout) {
    std::vector<LaidLine> out;
    const TextLayoutEngine& e = layout.engine();
    for (std::uint32_t i = 0; i < e.lines.size(); ++i) {
        const TextLine& l = e.lines[i];
        out.push_back({std::u16string(l.begin, l.end), l.indent, l.y});
    }
    return out;
}

// Draws each text in its rectangle as the engine's drawLine does.
Painter referenceOf(Font& font, const std::vector<std::pair<std::u16string, Rect>>& parts) {
    Painter painter = white();
    TextPen pen = penOn(painter);
    for (const auto& [text, rect] : parts) {
        drawTextWithColours(font, pen, text.c_str(), static_cast<std::int32_t>(text.size()), rect, kLineFlags,
                            kBlack, 0, 0);
    }
    return painter;
}

TEST(LineBreaking, EngineLines) {
    FakeFont font;
    struct Case {
        const char* name;
        const char16_t* text;
        std::int32_t width;
        std::vector<LaidLine> lines;
        TextSize size;
    };
    const Case cases[] = {
        {"CR LF CR LF makes one blank line",
         u"abc\r\n\r\ndef",
         100,
         {{u"abc", 0, 0}, {u"def", 0, 24}},
         {30, 36}},
        {"LF LF does not", u"abc\n\ndef", 100, {{u"abc", 0, 0}, {u"def", 0, 12}}, {30, 24}},
        {"break after a space", u"aaa bbb ccc", 75, {{u"aaa bbb", 0, 0}, {u"ccc", 0, 12}}, {70, 24}},
        {"syllable breaks", u"banana", 35, {{u"ba", 0, 0}, {u"na", 0, 12}, {u"na", 0, 24}}, {20, 36}},
        {"no candidate: cut where it stops fitting",
         u"bcdfghjk",
         35,
         {{u"bcd", 0, 0}, {u"fgh", 0, 12}, {u"jk", 0, 24}},
         {30, 36}},
        {"the first character is always taken", u"ab", 5, {{u"a", 0, 0}, {u"b", 0, 12}}, {10, 24}},
        {"a line feed ends the line even when more fits",
         u"ab\ncd",
         100,
         {{u"ab", 0, 0}, {u"cd", 0, 12}},
         {20, 24}},
    };
    for (const Case& c : cases) {
        TextLayout layout;
        const std::u16string text = c.text;
        TextSize size{c.width, 100};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(linesOf(layout), c.lines) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
}

TEST(LineBreaking, FindBreakSearchesSyllablesAndSpaces) {
    struct Case {
        const char16_t* text;
        std::int32_t from;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"banana", 3, 2},     // ba|nana: a consonant before a vowel
        {u"beauty", 3, 3},     // bea|uty: a vowel after a vowel
        {u"BANANA", 3, 2},     // compared in lower case
        {u"abcd efgh", 7, 5},  // just after the space
        {u"ab\tcdef", 5, 3},   // just after a tab
        {u"bcdfg", 4, 4},      // no candidate: unchanged
        {u"ana", 1, 1},        // one after the line start: nothing two before
        {u"ba1a", 3, 2},       // a digit before a vowel is a candidate too
        {u"ab.ana", 4, 4},     // punctuation two before the break
        {u"banan", 4, 2},      // 'n' at the end has no next character
    };
    FakeFont font;
    for (const Case& c : cases) {
        TextLayout layout;
        const std::u16string text = c.text;
        // The break search asks the layout's key whether a next character exists.
        TextSize size{1000, 100};
        layout.measure(rangeOf(text), font, size, 0);
        const char16_t* position = text.data() + c.from;
        layout.findBreak(text.data(), position);
        EXPECT_EQ(position - text.data(), c.expected) << std::string(text.begin(), text.end());
    }
}

// Ranges need not end in a zero unit: the search reads no further than the
// end of the text being laid out, and outside a layout not past the position.
TEST(LineBreaking, FindBreakReadsNothingPastTheText) {
    auto exact = [](const std::u16string& s) {
        auto block = std::make_unique<char16_t[]>(s.size());
        std::copy(s.begin(), s.end(), block.get());
        return block;
    };
    // Outside a layout the character after the position is unknown: the break
    // "baba|b" would need it, so the search settles one syllable earlier, "ba|bab".
    const auto alone = exact(u"babab");
    TextLayout layout;
    const char16_t* position = alone.get() + 4;
    layout.findBreak(alone.get(), position);
    EXPECT_EQ(position - alone.get(), 2);

    // A layout of its own that breaks lines while it is called knows the end.
    struct Breaking : TextLayout {
        void layoutAndDraw(TextPen&, Rect& rect, Font&, Color, Color, Color, const TextRange& text, bool,
                           std::uint32_t) override {
            const char16_t* at = text.begin + 4;
            findBreak(text.begin, at);
            found = static_cast<std::int32_t>(at - text.begin);
            rect.x1 = rect.x0;
            rect.y1 = rect.y0;
        }
        std::int32_t found = -1;
    };
    const auto whole = exact(u"bababa");
    FakeFont font;
    Breaking breaking;
    TextSize size{100, 100};
    breaking.measure(TextRange(whole.get(), whole.get() + 6), font, size, 0);
    EXPECT_EQ(breaking.found, 4);
}

TEST(LineBreaking, TheLastAllowedLineTakesTheRestAndEndsInTwoDots) {
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc ddd eee";
    TextLayout layout(2);
    TextSize size{75, 100};
    layout.measure(rangeOf(text), font, size, 0);
    // "ccc ddd eee" is cut to what fits with ".." (20 pixels): "ccc d..".
    EXPECT_EQ(size, (TextSize{70, 24}));
    ASSERT_EQ(layout.engine().lines.size(), 2u);
    EXPECT_EQ(layout.engine().lines[1].end, text.data() + text.size());

    Painter painter = white();
    TextPen pen = penOn(painter);
    layout.drawIn(pen, Rect(0, 0, 75, 60), font, kBlack, 0, 0, rangeOf(text), 0);
    expectSameDrawing(painter,
                      referenceOf(font,
                                  {{u"aaa bbb", Rect(0, 0, 75, 12)}, {u"ccc d..", Rect(0, 12, 75, 24)}}),
                      "LineBreaking-LineLimit");

    // Lines past the limit take no room; the last allowed one is ellipsized.
    TextSize line;
    layout.measureLine(font, text.data(), text.data() + text.size(), line, 2, 75);
    EXPECT_EQ(line, (TextSize{0, 0}));
    layout.measureLine(font, text.data(), text.data() + text.size(), line, 1, 75);
    EXPECT_EQ(line, (TextSize{70, 12}));
    layout.measureLine(font, text.data(), text.data() + 3, line, 1, 75);
    EXPECT_EQ(line, (TextSize{30, 12}));
}

TEST(LineBreaking, DrawingStopsAtTheRectangleBottom) {
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc ddd eee";
    struct Case {
        const char* name;
        std::int32_t limit;
        std::int32_t height;
        std::vector<std::pair<std::u16string, Rect>> expected;
    };
    const Case cases[] = {
        // Without a limit lines below the rectangle are left out, without "..".
        {"unlimited", 0, 24, {{u"aaa bbb", Rect(0, 0, 75, 12)}, {u"ccc ddd", Rect(0, 12, 75, 24)}}},
        // With one, the last visible line takes the rest and ends in "..".
        {"limited", 3, 24, {{u"aaa bbb", Rect(0, 0, 75, 12)}, {u"ccc d..", Rect(0, 12, 75, 24)}}},
        {"limited, all visible",
         3,
         60,
         {{u"aaa bbb", Rect(0, 0, 75, 12)},
          {u"ccc ddd", Rect(0, 12, 75, 24)},
          {u"eee", Rect(0, 24, 75, 36)}}},
    };
    for (const Case& c : cases) {
        TextLayout layout(c.limit);
        Painter painter = white();
        TextPen pen = penOn(painter);
        layout.drawIn(pen, Rect(0, 0, 75, c.height), font, kBlack, 0, 0, rangeOf(text), 0);
        expectSameDrawing(painter, referenceOf(font, c.expected),
                          std::string("LineBreaking-Bottom-") + c.name);
    }
    // Lower than one line: no line fits.
    TextLayout layout(0);
    Painter painter = white();
    TextPen pen = penOn(painter);
    layout.drawIn(pen, Rect(0, 0, 75, 11), font, kBlack, 0, 0, rangeOf(text), 0);
    EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());
}

TEST(LineBreaking, InsetBoxModes) {
    FakeFont font;
    const std::u16string text = u"aaa bbb ccc";
    struct Case {
        const char* name;
        std::int32_t mode;
        std::vector<LaidLine> lines;
        TextSize size;
        std::vector<std::pair<std::u16string, Rect>> drawn;
    };
    const Case cases[] = {
        // Lines starting beside the 30 x 12 box are shortened and start right of it.
        {"beside the top, from the left",
         5,
         {{u"aaa ", 30, 0}, {u"bbb ccc", 0, 12}},
         {70, 24},
         {{u"aaa ", Rect(30, 0, 75, 12)}, {u"bbb ccc", Rect(0, 12, 75, 24)}}},
        // The box ends the text: full lines first, the rest beside the box, which
        // the height then covers.
        {"at the end, from the right",
         10,
         {{u"aaa bbb", 0, 0}, {u"ccc", 30, 12}},
         {70, 24},
         {{u"aaa bbb", Rect(0, 0, 75, 12)}, {u"ccc", Rect(0, 12, 45, 24)}}},
        // Neither 0x1 nor 0x2: every line is shortened.
        {"every line",
         4,
         {{u"aaa ", 30, 0}, {u"bbb ", 30, 12}, {u"ccc", 30, 24}},
         {70, 36},
         {{u"aaa ", Rect(30, 0, 75, 12)}, {u"bbb ", Rect(30, 12, 75, 24)}, {u"ccc", Rect(30, 24, 75, 36)}}},
    };
    for (const Case& c : cases) {
        TextLayout layout;
        layout.setBox({30, 12}, c.mode);
        TextSize size{75, 100};
        layout.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(linesOf(layout), c.lines) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        Painter painter = white();
        TextPen pen = penOn(painter);
        layout.drawIn(pen, Rect(0, 0, 75, 60), font, kBlack, 0, 0, rangeOf(text), 0);
        expectSameDrawing(painter, referenceOf(font, c.drawn), std::string("LineBreaking-Box-") + c.name);
    }
}

TEST(LineBreaking, TheBoxRaisesTheHeightOverFullLines) {
    FakeFont font;
    TextLayout layout;
    // The box is taller than the text beside it: the height covers the box
    // and a line per full line (here the one a CR ends).
    layout.setBox({30, 40}, 2);
    const std::u16string text = u"aaa\r\nbbb";
    TextSize size{75, 100};
    layout.measure(rangeOf(text), font, size, 0);
    EXPECT_EQ(size, (TextSize{60, 40 + 12}));
    // Without 0x2 the box does not count.
    layout.setBox({30, 40}, 1);
    size = {75, 100};
    layout.measure(rangeOf(text), font, size, 0);
    EXPECT_EQ(size, (TextSize{60, 24}));
}

TEST(LineBreaking, LineWidthBesideTheBox) {
    struct Case {
        const char* name;
        TextSize box;
        std::int32_t mode;
        Rect rect;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"no box", {0, 0}, 5, Rect(0, 0, 100, 50), 100},
        {"no box height", {30, 0}, 5, Rect(0, 0, 100, 50), 100},
        {"lines beside the top", {30, 12}, 5, Rect(0, 0, 100, 50), 70},
        {"box lower than the rect, 0x1 clear", {30, 12}, 4, Rect(0, 0, 100, 50), 100},
        {"box as high as the rect, 0x1 clear", {30, 50}, 4, Rect(0, 0, 100, 50), 70},
        {"negative rect width", {30, 12}, 5, Rect(100, 0, 0, 50), -30},
    };
    for (const Case& c : cases) {
        TextLayout layout;
        layout.setBox(c.box, c.mode);
        EXPECT_EQ(layout.lineWidth(c.rect), c.expected) << c.name;
    }
}

TEST(LineBreaking, MakeEllipsized) {
    FakeFont font;
    struct Case {
        const char16_t* text;
        std::int32_t width;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abcdef", 45, u"ab.."}, {u"abcdef", 60, u"abcd.."}, {u"abcdef", 25, u".."},
        {u"abcdef", 5, u".."},    {u"abcdef", -10, u".."},    {u"", 40, u".."},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        const os::String got = makeEllipsized(font, text.data(), text.data() + text.size(), c.width);
        EXPECT_EQ(std::u16string(got.c_str(), got.length()), std::u16string(c.expected)) << c.width;
    }
    const os::String none = makeEllipsized(font, nullptr, nullptr, 100);
    EXPECT_EQ(std::u16string(none.c_str(), none.length()), u"..");
}

// The engine measures every prefix of a line; while it lays out, the layout
// keeps the sum as the prefix grows.  The lines must be those of measuring
// each prefix whole, with the forms that shaping gives the letters.
TEST(LineBreaking, GrowingPrefixesBreakAsWholeMeasures) {
    struct WholeMeasure : TextLayout {
        void measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                         std::int32_t lineIndex, std::int32_t maxWidth) override {
            if (maxLines() == 0 || maxWidth == -1 || lineIndex + 1 < maxLines()) {
                size = font.measureText(begin, static_cast<std::int32_t>(end - begin), true);
                return;
            }
            TextLayout::measureLine(font, begin, end, size, lineIndex, maxWidth);
        }
    };
    FakeFont font;
    // Each form of the letter beh advances differently.
    font.setAdvance(0xFE8F, 3);
    font.setAdvance(0xFE90, 5);
    font.setAdvance(0xFE91, 7);
    font.setAdvance(0xFE92, 11);
    const std::u16string texts[] = {
        u"ab cd efgh",
        u"\u0628\u0628\u0628\u0628 \u0628\u0628\u0628\u0628\u0628\u0628",
        u"a\nbc\n\nd\u0628\u0628\u0628 \u0628",
        u"\nx\u0628\u0628",
        std::u16string(u"ab\0cd ef", 8),
        u"\u0628\u0628\n\u0628\u0628\u0628\u0628\u0628",
    };
    for (const std::u16string& text : texts) {
        for (std::int32_t width : {12, 25, 33, 47, 1000}) {
            TextLayout layout;
            WholeMeasure reference;
            TextSize size{width, 100};
            TextSize expected{width, 100};
            layout.measure(rangeOf(text), font, size, 0);
            reference.measure(rangeOf(text), font, expected, 0);
            EXPECT_EQ(size, expected) << width;
            EXPECT_EQ(linesOf(layout), linesOf(reference)) << width;
        }
        // Outside a layout every range is measured whole.
        TextLayout layout;
        for (std::int32_t end : {3, 2, 1, 4}) {
            TextSize size;
            layout.measureLine(font, text.data(), text.data() + end, size, 0, 1000);
            EXPECT_EQ(size, font.measureText(text.data(), end, true)) << end;
        }
    }
}

TEST(LineBreaking, TextBlockBreaksAtItsSeparator) {
    struct Case {
        const char* name;
        const char16_t* text;
        std::int32_t from;
        char16_t separator;
        bool beginsLine;
        bool only;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"after the separator", u"aaa,bbb", 6, u',', false, false, 4},
        {"before it when it begins lines", u"aaa,bbb", 6, u',', true, false, 3},
        {"at it when it begins lines", u"aaa,bbb", 3, u',', true, false, 3},
        {"after a space", u"aaa bbb", 6, u',', false, false, 4},
        {"before a word", u"aa(bbb", 5, u',', false, false, 3},
        {"only the separator", u"aa(b bb", 6, u',', false, true, 6},
        {"only the separator, found", u"a,a b bb", 7, u',', false, true, 2},
    };
    for (const Case& c : cases) {
        TextBlock block;
        block.separator = c.separator;
        block.separatorBeginsLine = c.beginsLine ? 1 : 0;
        block.separatorOnly = c.only ? 1 : 0;
        const std::u16string text = c.text;
        const char16_t* position = text.data() + c.from;
        block.findBreak(text.data(), position);
        EXPECT_EQ(position - text.data(), c.expected) << c.name;
    }
    TextBlock block;
    block.separator = u'/';
    EXPECT_TRUE(block.isBreakChar(u'\t'));
    EXPECT_FALSE(block.isBreakChar(u'/'));
    block.separatorBeginsLine = 1;
    EXPECT_TRUE(block.isBreakChar(u'/'));
    EXPECT_FALSE(block.isBreakChar(u'\0'));
}

TEST(LineBreaking, TextBlockLaysOutLinesAtTheSeparator) {
    FakeFont font;
    TextBlock block;
    block.separator = u'/';
    block.separatorOnly = 1;
    const std::u16string text = u"aa/bbb cc/dd";
    TextSize size{75, 100};
    block.measure(rangeOf(text), font, size, 0);
    EXPECT_EQ(linesOf(block), (std::vector<LaidLine>{{u"aa/", 0, 0}, {u"bbb cc/", 0, 12}, {u"dd", 0, 24}}));
}

// The folder label of the atlas dialog: a backslash, kept at the end of its
// line, is the only place a path may break.
TEST(LineBreaking, APathLabelBreaksOnlyAfterBackslashes) {
    FakeFont font;
    struct Case {
        const char* name;
        const char16_t* text;
        std::int32_t width;
        std::vector<LaidLine> lines;
    };
    const std::vector<Case> cases = {
        {"after each folder",
         u"\\Storage Card\\Maps\\Europe",
         145,
         {{u"\\Storage Card\\", 0, 0}, {u"Maps\\Europe", 0, 12}}},
        {"narrow: one folder a line",
         u"\\Card\\Maps\\Europe",
         65,
         {{u"\\Card\\", 0, 0}, {u"Maps\\", 0, 12}, {u"Europe", 0, 24}}},
        // Without a backslash no word boundary is taken: the line is cut
        // only where it stops fitting.
        {"no backslash", u"My-Maps.Old", 65, {{u"My-Map", 0, 0}, {u"s.Old", 0, 12}}},
    };
    for (const Case& c : cases) {
        TextBlock block;
        block.separator = u'\\';
        block.separatorBeginsLine = 0;
        block.separatorOnly = 1;
        const std::u16string text = c.text;
        TextSize size{c.width, 100};
        block.measure(rangeOf(text), font, size, 0);
        EXPECT_EQ(linesOf(block), c.lines) << c.name;
    }
}

}  // namespace
}  // namespace graphics
