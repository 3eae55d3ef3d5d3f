// The simple word wrap and the layout that keeps its wrapped lines.  The
// fake font's letters advance 10 pixels, their ink ends 8 pixels into the
// cell, and lines are 12 high.
#include "graphics/text/WordWrap.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"

namespace graphics {
namespace {

using testing::FakeFont;
using testing::penOn;
using testing::white;

constexpr Color kWhite = 0xFFFFFFFF;
constexpr Color kBlack = 0xFF000000;

std::vector<std::u16string> textsOf(const os::Vector<TextRange>& lines) {
    std::vector<std::u16string> out;
    for (std::uint32_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i].begin, lines[i].end);
    return out;
}

struct Wrapped {
    bool finished = false;
    Rect rect;
    std::vector<std::u16string> lines;
};

Wrapped wrap(Font& font, const std::u16string& text, const Rect& rect, std::uint32_t flags, bool grow,
             TextPen* pen = nullptr) {
    Wrapped out;
    out.rect = rect;
    os::Vector<TextRange> lines;
    out.finished = wrapText(pen != nullptr ? *pen : TextPen::defaultPen(), font, out.rect, text.data(),
                            text.data() + text.size(), flags, kBlack, 0, 0, grow, &lines);
    out.lines = textsOf(lines);
    return out;
}

TEST(WrapText, Lines) {
    FakeFont font;
    using Lines = std::vector<std::u16string>;
    struct Case {
        const char* name;
        const char16_t* text;
        std::int32_t width;
        bool grow;
        Lines lines;
        Rect rect;
    };
    const Case cases[] = {
        // Four characters fit in 40: the break at '-' takes it to the next line.
        {"hyphen", u"abc-def", 40, false, {u"abc", u"-def"}, Rect(0, 0, 40, 24)},
        {"spaces", u"aa bb cc", 55, false, {u"aa bb", u"cc"}, Rect(0, 0, 50, 24)},
        {"leading CR LF and spaces are skipped", u"\r\n  ab", 100, false, {u"ab"}, Rect(0, 0, 20, 12)},
        // One LF between lines is skipped; a second one is an empty line.
        {"line feeds", u"ab\ncd\n\nef", 100, false, {u"ab", u"cd", u"\n", u"ef"}, Rect(0, 0, 20, 48)},
        {"CR LF", u"ab\r\ncd", 100, false, {u"ab", u"cd"}, Rect(0, 0, 20, 24)},
        // A word wider than the box is cut after what fits and goes on.
        {"long word cut",
         u"abcdefgh ij",
         35,
         false,
         {u"abcdefgh", u"defgh", u"gh", u"ij"},
         Rect(0, 0, 28, 48)},
        // ... or, measuring with widening, widens the box instead.
        {"long word widens", u"abcdefgh ij", 35, true, {u"ij"}, Rect(0, 0, 80, 24)},
        {"empty", u"", 35, false, {}, Rect(0, 0, 0, 0)},
        {"only skipped characters", u" \r\n ", 35, false, {}, Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Wrapped w = wrap(font, c.text, Rect(0, 0, c.width, 100), kTextMeasureOnly, c.grow);
        EXPECT_TRUE(w.finished) << c.name;
        EXPECT_EQ(w.lines, c.lines) << c.name;
        EXPECT_EQ(w.rect, c.rect) << c.name;
    }
}

TEST(WrapText, AFirstCharacterThatDoesNotFitStopsWithoutAResult) {
    FakeFont font;
    const Wrapped w = wrap(font, u"ab cd", Rect(3, 4, 8, 100), kTextMeasureOnly, false);
    EXPECT_FALSE(w.finished);
    EXPECT_EQ(w.rect, Rect(3, 4, 8, 100));
}

TEST(WrapText, DrawsEachLineInItsRowAndStopsBelowTheRectangle) {
    FakeFont font;
    const std::u16string text = u"abcdefgh ij kl mn";
    Painter painter = white(120, 60);
    TextPen pen = penOn(painter);
    // 30 high: the third line starts above the bottom and is drawn, the fourth is not.
    const Wrapped w = wrap(font, text, Rect(5, 2, 40, 32), 0, false, &pen);
    EXPECT_TRUE(w.finished);
    EXPECT_EQ(w.lines, (std::vector<std::u16string>{u"abcdefgh", u"defgh", u"gh"}));
    EXPECT_EQ(w.rect, Rect(5, 2, 33, 38));
    testing::saveForLooking(painter, "WrapText-Draw");

    // The cut word is drawn whole and clipped at the right edge.
    Painter reference = white(120, 60);
    TextPen refPen = penOn(reference);
    const std::u16string parts[] = {u"abcdefgh", u"defgh", u"gh"};
    for (std::int32_t i = 0; i < 3; ++i) {
        drawTextWithColours(font, refPen, parts[i].c_str(), static_cast<std::int32_t>(parts[i].size()),
                            Rect(5, 2 + 12 * i, 40, 14 + 12 * i), 0, kBlack, 0, 0);
    }
    EXPECT_FALSE(testing::changedPixels(reference, kWhite).empty());
    EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(reference));

    // The first line is drawn even in a rectangle without height.
    Painter flat = white(120, 60);
    TextPen flatPen = penOn(flat);
    const Wrapped one = wrap(font, u"ab cd", Rect(0, 0, 100, 0), 0, false, &flatPen);
    EXPECT_EQ(one.lines, (std::vector<std::u16string>{u"ab cd"}));
    EXPECT_FALSE(testing::changedPixels(flat, kWhite).empty());
}

TEST(WrapText, HostileTexts) {
    FakeFont font;
    Painter painter = white(200, 100);
    TextPen pen = penOn(painter);
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        // Widening only happens when measuring.
        struct Mode {
            std::uint32_t flags;
            bool grow;
        };
        for (const Mode m : {Mode{0, false}, Mode{kTextMeasureOnly, false}, Mode{kTextMeasureOnly, true}}) {
            {
                // The lines stay ranges: a long word cut over many lines lists
                // each piece up to the word's end, and copying those out costs
                // the square of the text's length.
                Rect rect(0, 0, 200, 100);
                os::Vector<TextRange> lines;
                const std::u16string& text = hostile.text;
                if (wrapText(pen, font, rect, text.data(), text.data() + text.size(), m.flags, kBlack, 0, 0,
                             m.grow, &lines)) {
                    EXPECT_GE(rect.x1, 0) << hostile.name;
                    EXPECT_GE(rect.y1, 0) << hostile.name;
                }
            }
        }
    }
}

TEST(CachedTextLayout, WrapsOnceAndDrawsOnlyTheLinesInTheClip) {
    FakeFont font;
    CachedTextLayout layout;
    const os::String text(u"aa bb cc");
    Painter painter = white(120, 60);
    TextPen pen = penOn(painter);
    layout.drawString(pen, Rect(0, 0, 25, 60), font, kBlack, 0, 0, text, 0);
    EXPECT_EQ(layout.rebuilds, 1u);
    EXPECT_EQ(textsOf(layout.lines), (std::vector<std::u16string>{u"aa", u"bb", u"cc"}));

    // Only the position or the height changed: the lines stay.
    layout.drawString(pen, Rect(10, 5, 35, 20), font, kBlack, 0, 0, text, 0);
    EXPECT_EQ(layout.rebuilds, 1u);
    // Other characters, also in the same buffer, width, font or flags: wrapped again.
    FakeFont other;
    os::String edited(u"aa bb cc");
    layout.drawString(pen, Rect(0, 0, 25, 60), font, kBlack, 0, 0, edited, 0);
    EXPECT_EQ(layout.rebuilds, 1u);
    *edited.charAt(7) = u'd';
    layout.drawString(pen, Rect(0, 0, 25, 60), font, kBlack, 0, 0, edited, 0);
    EXPECT_EQ(layout.rebuilds, 2u);
    EXPECT_EQ(textsOf(layout.lines), (std::vector<std::u16string>{u"aa", u"bb", u"cd"}));
    layout.drawString(pen, Rect(0, 0, 35, 60), font, kBlack, 0, 0, os::String(u"aa bb cd"), 0);
    EXPECT_EQ(layout.rebuilds, 3u);
    layout.drawString(pen, Rect(0, 0, 35, 60), other, kBlack, 0, 0, os::String(u"aa bb cd"), 0);
    EXPECT_EQ(layout.rebuilds, 4u);
    layout.drawString(pen, Rect(0, 0, 35, 60), other, kBlack, 0, 0, os::String(u"aa bb cd"), kTextCenter);
    EXPECT_EQ(layout.rebuilds, 5u);
    // One line needs no wrap at all.
    layout.drawString(pen, Rect(0, 0, 60, 60), font, kBlack, 0, 0, text, kTextSingleLine);
    EXPECT_EQ(layout.rebuilds, 5u);

    // A clip over the second row only: only that line's glyphs are asked for.
    layout.drawString(pen, Rect(0, 0, 25, 60), font, kBlack, 0, 0, text, 0);
    Painter clipped = white(120, 60);
    TextPen clippedPen = penOn(clipped);
    clippedPen.setClip(Rect(0, 12, 120, 24));
    font.clearCalls();
    font.setRecording(true);
    layout.drawString(clippedPen, Rect(0, 0, 25, 60), font, kBlack, 0, 0, text, 0);
    font.setRecording(false);
    ASSERT_FALSE(font.calls().empty());
    for (const auto& call : font.calls()) EXPECT_EQ(call.first, u'b');
    testing::saveForLooking(clipped, "CachedTextLayout-Clip");

    Painter reference = white(120, 60);
    TextPen refPen = penOn(reference);
    drawTextWithColours(font, refPen, u"bb", 2, Rect(0, 12, 25, 24), 0, kBlack, 0, 0);
    EXPECT_EQ(testing::pixelsOf(clipped), testing::pixelsOf(reference));
}

TEST(CachedTextLayout, EmptyAndHostileTexts) {
    FakeFont font;
    CachedTextLayout layout;
    Painter painter = white(200, 100);
    TextPen pen = penOn(painter);
    layout.drawString(pen, Rect(0, 0, 200, 100), font, kBlack, 0, 0, os::String(), 0);
    EXPECT_TRUE(testing::changedPixels(painter, kWhite).empty());
    EXPECT_EQ(layout.rebuilds, 0u);
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        const os::String text(hostile.text.data(), static_cast<std::uint32_t>(hostile.text.size()));
        layout.drawString(pen, Rect(0, 0, 200, 100), font, kBlack, 0, 0, text, 0);
    }
}

}  // namespace
}  // namespace graphics
