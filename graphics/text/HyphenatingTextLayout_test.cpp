#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/WordWrap.h"

namespace graphics {
namespace {

using testing::FakeFont;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kInk = 0xFF202020u;

struct DrawnLine {
    std::u16string text;  // as drawn, with the hyphen
    std::int32_t x, y, right;
    std::uint32_t flags;
    friend bool operator==(const DrawnLine&, const DrawnLine&) = default;
};

// Keeps every line it is asked to draw, then draws it as usual.
class RecordingLayout : public HyphenatingTextLayout {
public:
    void drawHyphenLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                        Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                        const char16_t* end, std::uint32_t flags, bool hyphen) override {
        std::u16string text(begin, end);
        if (hyphen) text += u'-';
        lines.push_back({text, x, y, right, flags});
        HyphenatingTextLayout::drawHyphenLine(pen, x, y, right, font, textColour, shadowColour, outlineColour,
                                              begin, end, flags, hyphen);
    }
    std::vector<DrawnLine> lines;
};

struct Target {
    Target() : painter(testing::makePainter(Argb32, 60, 40, kWhite)) { pen.painter = &painter; }
    Painter painter;
    TextPen pen;
};

struct Outcome {
    std::vector<std::u16string> lines;
    Rect measured;
};

// Lays text out in a box width wide (advance 10 per character): the lines
// drawn into a tall box, and the extent measured.
Outcome wrap(const std::u16string& text, std::int32_t width) {
    FakeFont font;
    Painter painter = testing::makePainter(Argb32, 200, 200, kWhite);
    TextPen pen;
    pen.painter = &painter;
    const TextRange range(text.data(), text.data() + text.size());
    RecordingLayout layout;
    Rect box(0, 0, width, 1000);
    layout.layoutAndDraw(pen, box, font, kInk, 0, 0, range, false, 0);
    Outcome out;
    for (const DrawnLine& line : layout.lines) out.lines.push_back(line.text);
    out.measured = Rect(0, 0, width, 1000);
    layout.layoutAndDraw(pen, out.measured, font, kInk, 0, 0, range, true, 0);
    EXPECT_TRUE(layout.lines.size() == out.lines.size()) << "measuring drew lines";
    return out;
}

TEST(HyphenatingTextLayout, BreaksAtSpacesPunctuationAndSoftHyphens) {
    const std::u16string soft = u"\u00AD";
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t width;
        std::vector<std::u16string> lines;
        std::int32_t widest;
    };
    const std::vector<Case> cases = {
        {"a space ends the line", u"ab cd", 30, {u"ab", u"cd"}, 20},
        {"a line feed ends the line", u"ab\ncd", 100, {u"ab", u"cd"}, 20},
        // The space that overflows ends the line after the one before it;
        // the whitespace that follows is skipped.
        {"whitespace after a break is skipped", u"ab  \t cd", 30, {u"ab ", u"cd"}, 30},
        // The point of a number is no break, even where it would fit.
        {"3.14 stays whole", u"ab 3.14", 50, {u"ab", u"3.14"}, 40},
        {"a point after a word breaks", u"ab.cd", 35, {u"ab.", u"cd"}, 30},
        // Trailing punctuation stays on the line it ends.
        {"the comma stays", u"abc,def", 45, {u"abc,", u"def"}, 40},
        {"a slash stays", u"ab/cd", 35, {u"ab/", u"cd"}, 30},
        // A soft hyphen at the break shows as a hyphen, and the next line
        // does not start with it.
        {"soft hyphen", u"abc" + soft + u"def", 45, {u"abc-", u"def"}, 40},
        // abcd plus a hyphen (50) does not fit 45: the earlier soft hyphen.
        {"the earlier soft hyphen",
         u"ab" + soft + u"cd" + soft + u"ef",
         45,
         {u"ab-", u"cd" + soft + u"ef"},
         40},
        // A space later in the line beats the soft hyphen before it.
        {"a space beats a soft hyphen", u"ab" + soft + u"cd ef", 55, {u"ab" + soft + u"cd", u"ef"}, 40},
        {"a comma beats a soft hyphen", u"ab" + soft + u"cd,ef", 55, {u"ab" + soft + u"cd,", u"ef"}, 50},
        // No break in reach: the line runs on to the next break character,
        // a hyphen there is drawn at the line's end and left out of the next.
        {"forced break at a hyphen", u"abcdef-gh", 35, {u"abcdef-", u"gh"}, 70},
        {"forced break at a point", u"abcdef.gh", 35, {u"abcdef", u".gh"}, 60},
        {"a word longer than the box", u"abcdefgh", 35, {u"abcdefgh"}, 80},
        {"everything fits", u"abc def", 1000, {u"abc def"}, 70},
    };
    for (const Case& c : cases) {
        const Outcome out = wrap(c.text, c.width);
        EXPECT_EQ(out.lines, c.lines) << c.name;
        EXPECT_EQ(out.measured, Rect(0, 0, c.widest, 12 * static_cast<std::int32_t>(c.lines.size())))
            << c.name;
    }
}

TEST(HyphenatingTextLayout, AFirstCharacterWiderThanTheBoxDrawsAndMeasuresNothing) {
    const Outcome out = wrap(u"abc", 9);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.measured, Rect(0, 0, 9, 1000));  // left as it was

    // Later characters too wide for a fresh line still make progress.
    FakeFont font;
    font.setAdvance(u'.', 50);
    TextPen pen;
    RecordingLayout layout;
    const std::u16string text = u"a..b";
    Rect box(0, 0, 20, 1000);
    layout.layoutAndDraw(pen, box, font, kInk, 0, 0, TextRange(text.data(), text.data() + text.size()), true,
                         0);
    EXPECT_EQ(box.y1, 4 * 12);  // a / . / . / b
}

TEST(HyphenatingTextLayout, DrawsLinesTopAlignedUntilTheNextWouldNotFit) {
    FakeFont font;
    Painter painter = testing::makePainter(Argb32, 60, 40, kWhite);
    TextPen pen;
    pen.painter = &painter;
    const std::u16string text = u"abc def ghi jkl";
    RecordingLayout layout;
    Rect box(5, 3, 45, 33);  // 30 high: the second line ends at 24, a third would end at 36
    // The caller's vertical alignment does not reach the lines.
    layout.layoutAndDraw(pen, box, font, kInk, 0, 0, TextRange(text.data(), text.data() + text.size()), false,
                         kTextMiddle | kTextBottom | kTextUnderline);
    const std::vector<DrawnLine> expected = {
        {u"abc", 5, 3, 45, kTextMiddle | kTextBottom | kTextUnderline},
        {u"def", 5, 15, 45, kTextMiddle | kTextBottom | kTextUnderline},
    };
    EXPECT_EQ(layout.lines, expected);
    testing::saveForLooking(painter, "HyphenatingTextLayout-TwoLines");

    // The pixels are those of each line drawn alone in a one-pixel-high box.
    Painter reference = testing::makePainter(Argb32, 60, 40, kWhite);
    TextPen referencePen;
    referencePen.painter = &reference;
    drawTextWithColours(font, referencePen, u"abc", 3, Rect(5, 3, 45, 4), kTextUnderline, kInk, 0, 0);
    drawTextWithColours(font, referencePen, u"def", 3, Rect(5, 15, 45, 16), kTextUnderline, kInk, 0, 0);
    EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(reference));
    EXPECT_FALSE(testing::changedPixels(painter, kWhite).empty());

    // A box lower than two lines still gets its first line.
    layout.lines.clear();
    Rect low(0, 0, 45, 5);
    layout.layoutAndDraw(pen, low, font, kInk, 0, 0, TextRange(text.data(), text.data() + text.size()), false,
                         0);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].text, u"abc");
}

TEST(HyphenatingTextLayout, DrawsTheHyphenOfASoftHyphenBreak) {
    FakeFont font;
    Target drawn;
    const std::u16string text = u"abc\u00ADdef";
    HyphenatingTextLayout layout;
    layout.drawIn(drawn.pen, Rect(0, 0, 45, 30), font, kInk, 0, 0,
                  TextRange(text.data(), text.data() + text.size()), 0);
    Target expected;
    drawTextWithColours(font, expected.pen, u"abc-", 4, Rect(0, 0, 45, 1), 0, kInk, 0, 0);
    drawTextWithColours(font, expected.pen, u"def", 3, Rect(0, 12, 45, 13), 0, kInk, 0, 0);
    EXPECT_EQ(testing::pixelsOf(drawn.painter), testing::pixelsOf(expected.painter));
    testing::saveForLooking(drawn.painter, "HyphenatingTextLayout-SoftHyphen");
}

TEST(HyphenatingTextLayout, MeasuresThroughTheLayoutInterface) {
    FakeFont font;
    HyphenatingTextLayout layout;
    const std::u16string soft = u"\u00AD";
    const std::u16string text = u"abc" + soft + u"def ghi";
    TextSize size{45, 100};
    layout.measure(TextRange(text.data(), text.data() + text.size()), font, size, 0);
    EXPECT_EQ(size, (TextSize{40, 36}));  // abc- / def / ghi

    // An empty text takes no room.
    size = {45, 100};
    layout.measure(TextRange(), font, size, 0);
    EXPECT_EQ(size, (TextSize{0, 0}));
}

TEST(HyphenatingTextLayout, HostileTextsWithoutFaults) {
    FakeFont font;
    Painter painter = testing::makePainter(Argb32, 64, 64, kWhite);
    TextPen pen;
    pen.painter = &painter;
    HyphenatingTextLayout layout;
    for (const auto& hostile : testing::hostileTexts()) {
        const TextRange range(hostile.text.data(), hostile.text.data() + hostile.text.size());
        for (std::int32_t width : {1, 15, 64}) {
            Rect measured(0, 0, width, 64);
            layout.layoutAndDraw(pen, measured, font, kInk, 0, 0, range, true, 0);
            EXPECT_GE(measured.y1, measured.y0) << hostile.name;
            Rect box(0, 0, width, 64);
            layout.layoutAndDraw(pen, box, font, kInk, 0x01000000u, 0, range, false, 0);
        }
    }
}

}  // namespace
}  // namespace graphics
