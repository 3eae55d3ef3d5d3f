/*
 * Checks the measuring and fitting calls of Font against a fake font with fixed advances and ink,
 * so that expected numbers can be worked out by hand. Sizes are written as width, then height, and
 * a negative or omitted count means that the text runs to its zero unit. Where a width alone
 * cannot tell which glyph was asked for, the fake records the code and index of the lookups.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/testing/FakeFont.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/Font.h"

namespace graphics {
namespace {

using testing::FakeFont;

// The letter as text stores it, followed by the presentation forms that shaping swaps in according
// to its neighbours within the context.
constexpr char16_t kBe = 0x0628;
constexpr char16_t kBeIsolated = 0xFE8F;
constexpr char16_t kBeFinal = 0xFE90;
constexpr char16_t kBeInitial = 0xFE91;
constexpr char16_t kBeMedial = 0xFE92;

// For "ag" the ink reaches 7 above the baseline and g reaches 2 below, so the height is 9, or 7
// when only the ascent is asked for; the width is 10 + 10 either way.
TEST(FontMeasure, WordSumsAdvancesAndInkAboveAndBelowTheBaseline) {
    FakeFont font;  // advance 10, ink 7 above the baseline, g j p q y 2 below
    struct Case {
        const char16_t* text;
        TextSize size;  // ascent + descent
        TextSize ascentOnly;
        // Running totals, not single advances: a zero-width character repeats the total before it.
        std::vector<std::int32_t> widths;
    };
    // The closing b sits in a literal of its own because a hex escape takes in the hex digits that
    // follow it, and b is one.
    const Case cases[] = {
        {u"ab", {20, 7}, {20, 7}, {10, 20}},
        {u"ag", {20, 9}, {20, 7}, {10, 20}},
        // A space advances but has no ink.
        {u" ", {10, 0}, {10, 0}, {10}},
        {u"a b", {30, 7}, {30, 7}, {10, 20, 30}},
        // Codes 0..29 and the soft hyphen take no room at all.
        {u"a\x0001\x001D\x00AD"
         u"b",
         {20, 7},
         {20, 7},
         {10, 10, 10, 10, 20}},
        {u"\x00AD\x0005", {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        const auto n = static_cast<std::int32_t>(text.size());
        const char16_t* last = text.data() + n - 1;
        // Filled with -1, which no case expects, so an entry left unwritten shows up as a
        // mismatch.
        std::vector<std::int32_t> widths(text.size(), -1);
        std::int32_t ascent = -1;
        std::int32_t descent = -1;
        EXPECT_EQ(font.measureWord(text.data(), last, text.data(), n, widths.data(), false, &ascent,
                                   &descent),
                  c.size)
            << std::string(text.begin(), text.end());
        EXPECT_EQ(ascent + descent, c.size.height);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(font.measureWord(text.data(), last, text.data(), n, nullptr, true), c.ascentOnly);
        EXPECT_EQ(font.measureRun(text.data(), n), c.size);
        EXPECT_EQ(font.measureRun(text.c_str()), c.size);
    }
}

TEST(FontMeasure, LeadingHyphenStartsTheAscentAtTheXHeight) {
    FakeFont::Shape shape;
    shape.xHeight = 9;  // above the 7 pixels of ink every glyph of the fake has
    FakeFont font(shape);
    const std::u16string text = u"a-b";
    const char16_t* last = text.data() + 2;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    // The range starts at the hyphen in the middle of the text: the rule looks at the first
    // character of the range, not of the context. The ascent starts at 9 and ink of 7 cannot lower
    // it.
    EXPECT_EQ(font.measureWord(text.data(), last, text.data() + 1, 1, nullptr, true, &ascent, &descent),
              (TextSize{10, 9}));
    EXPECT_EQ(ascent, 9);
    EXPECT_EQ(descent, 0);
    EXPECT_EQ(font.measureWord(text.data(), last, text.data() + 1, 2), (TextSize{20, 9}));
    // Only a hyphen in the first place counts, and a run has no such rule.
    EXPECT_EQ(font.measureWord(text.data(), last, text.data(), 2), (TextSize{20, 7}));
    EXPECT_EQ(font.measureRun(u"-"), (TextSize{10, 7}));
}

TEST(FontMeasure, NothingToMeasureGivesZero) {
    FakeFont font;
    const std::u16string text = u"abc";
    // Both start at -1 so that the zeros below prove that measureWord writes them before its early
    // return.
    std::int32_t ascent = -1;
    std::int32_t descent = -1;
    EXPECT_EQ(font.measureWord(text.data(), text.data() + 2, text.data(), 0, nullptr, false, &ascent,
                               &descent),
              (TextSize{0, 0}));
    EXPECT_EQ(ascent, 0);
    EXPECT_EQ(descent, 0);
    EXPECT_EQ(font.measureWord(text.data(), text.data() + 2, nullptr, 2), (TextSize{0, 0}));
    EXPECT_EQ(font.measureWord(nullptr, nullptr, text.data(), 2), (TextSize{0, 0}));
    EXPECT_EQ(font.measureRun(nullptr), (TextSize{0, 0}));
    EXPECT_EQ(font.measureRun(u""), (TextSize{0, 0}));
    EXPECT_EQ(font.measureText(nullptr, -1, false), (TextSize{0, 0}));
    EXPECT_EQ(font.measureText(u"", -1, false), (TextSize{0, 0}));
    EXPECT_EQ(font.measureText(u"", -1, true), (TextSize{0, 0}));
    // A count of 0 means no text even though abc follows; only a negative count asks for a search
    // for the zero unit.
    EXPECT_EQ(font.measureText(text.c_str(), 0, false), (TextSize{0, 0}));
    EXPECT_EQ(font.fitText(nullptr, 100), nullptr);
}

// A character fits while the running width is at most maxWidth. With 24 the first overflow is d at
// 34, so the result is offset 4 and the zero-width soft hyphen stays in the part that fits; with
// 23 it is c at 24, offset 2.
TEST(FontMeasure, FitTextStopsAtTheFirstCharacterThatOverflows) {
    FakeFont font;
    font.setAdvance(u'b', 4);
    const std::u16string text =
        u"abc\x00AD"
        u"d";  // widths 10 14 24 24 34
    const char16_t* t = text.c_str();
    struct Case {
        std::int32_t maxWidth;
        std::int32_t count;
        std::int32_t expected;  // offset of the returned pointer
    };
    const Case cases[] = {
        {34, -1, 5}, {34, 5, 5},  // the full width still fits
        {33, -1, 4},              // one pixel less: the last character
        {24, -1, 4}, {23, -1, 2}, {13, -1, 1}, {9, -1, 0},
        {0, -1, 0},  {-5, -1, 0}, {100, 0, 0},  // nothing to fit
        {14, 2, 2},  {13, 2, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.fitText(t, c.maxWidth, c.count) - t, c.expected)
            << "max " << c.maxWidth << " count " << c.count;
    }
    // Without a count the terminator ends the text.
    const char16_t* shortText = u"ab";
    EXPECT_EQ(font.fitText(shortText, 100), shortText + 2);
    EXPECT_EQ(font.fitText(shortText, 13), shortText + 1);
}

// The height starts at one line height and gains another for each line, so one line gives 24 and
// two give 36. In one-line mode the widths are added up and the height stays 12. In the case with
// two feeds in a row the middle line holds no characters but still counts: 12 + 3 * 12 = 48.
TEST(FontMeasure, TextOfLinesAddsALineHeightPerLineEnd) {
    FakeFont font;  // line height 12
    struct Case {
        const char16_t* text;
        std::int32_t count;
        TextSize separate;  // one-line flag clear
        TextSize oneLine;
    };
    const Case cases[] = {
        {u"a\nb", -1, {10, 36}, {20, 12}},
        {u"a", -1, {10, 24}, {10, 12}},
        {u"ab\nc", -1, {20, 36}, {30, 12}},
        {u"a\nbcd", -1, {30, 36}, {40, 12}},
        // A line feed in the first place belongs to the first line.
        {u"\nab", -1, {20, 24}, {20, 12}},
        // An empty line between two feeds is a line of its own.
        {u"ab\n\nc", -1, {20, 48}, {30, 12}},
        {u"a\n", -1, {10, 36}, {10, 12}},
        // The count ends the walk, as does a zero unit inside the count.
        {u"abc\nd", 2, {20, 24}, {20, 12}},
        {u"abc\nd", 4, {30, 36}, {30, 12}},
        {u"ab\0cd\ne", 7, {20, 24}, {20, 12}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.measureText(c.text, c.count, false), c.separate) << c.count;
        EXPECT_EQ(font.measureText(c.text, c.count, true), c.oneLine) << c.count;
    }
}

// measureText hands over one line at a time, so indexes restart at 0 after the line feed, and the
// feed itself is not looked up as a glyph.
TEST(FontMeasure, CharacterIndexesCountFromTheMeasuredRange) {
    FakeFont font;
    font.setRecording(true);
    const std::u16string text = u"ab\ncd";
    font.measureText(text.c_str(), -1, true);
    const std::vector<std::pair<char16_t, std::int32_t>> lines = {{u'a', 0}, {u'b', 1}, {u'c', 0}, {u'd', 1}};
    EXPECT_EQ(font.calls(), lines);

    font.clearCalls();
    font.measureWord(text.data(), text.data() + 4, text.data() + 3, 2);
    font.measureRun(text.data() + 3, 2);
    font.fitText(text.data() + 3, 100, 2);
    const std::vector<std::pair<char16_t, std::int32_t>> runs = {{u'c', 0}, {u'd', 1}, {u'c', 0},
                                                                 {u'd', 1}, {u'c', 0}, {u'd', 1}};
    EXPECT_EQ(font.calls(), runs);
}

TEST(FontMeasure, SpaceWidthAndSize) {
    FakeFont font;
    font.setAdvance(u' ', 4);
    font.setRecording(true);
    EXPECT_EQ(font.spaceWidth(), 4);
    // The space is looked up with index -1, which no measured character gets, as their indexes
    // start at 0.
    const std::vector<std::pair<char16_t, std::int32_t>> asked = {{u' ', -1}};
    EXPECT_EQ(font.calls(), asked);
    EXPECT_TRUE(font.hasSize());

    FakeFont::Shape sizeless;
    sizeless.pixelSize = 0;
    FakeFont unsized(sizeless);
    EXPECT_FALSE(unsized.hasSize());
}

// Distinct advances make the chosen forms readable from the width: 3 + 4 + 6 = 13 for the whole
// word. The last two letters give 4 + 6 = 10 in the word's context; as a text of their own they
// would be initial and final, 3 + 6 = 9.
TEST(FontMeasure, ArabicWordIsMeasuredInItsContextualForms) {
    FakeFont font;
    font.setAdvance(kBeInitial, 3);
    font.setAdvance(kBeMedial, 4);
    font.setAdvance(kBeFinal, 6);
    font.setAdvance(kBeIsolated, 20);
    const std::u16string word = {kBe, kBe, kBe};
    const char16_t* last = word.data() + 2;

    std::vector<std::int32_t> widths(3, 0);
    EXPECT_EQ(font.measureWord(word.data(), last, word.data(), 3, widths.data()).width, 13);
    EXPECT_EQ(widths, (std::vector<std::int32_t>{3, 7, 13}));
    // The same letters measured apart from the word: a medial and a final form.
    EXPECT_EQ(font.measureWord(word.data(), last, word.data() + 1, 2).width, 10);
    EXPECT_EQ(font.measureRun(word.c_str()).width, 13);
    EXPECT_EQ(font.measureText(word.c_str(), -1, true).width, 13);
    EXPECT_EQ(font.fitText(word.c_str(), 7), word.c_str() + 2);
    // A run of one letter is its isolated form.
    EXPECT_EQ(font.measureRun(word.c_str(), 1).width, 20);

    font.setRecording(true);
    font.measureRun(word.c_str());
    const std::vector<std::pair<char16_t, std::int32_t>> forms = {{kBeInitial, 0},
                                                                  {kBeMedial, 1},
                                                                  {kBeFinal, 2}};
    EXPECT_EQ(font.calls(), forms);
}

TEST(FontMeasure, HostileTextsMeasureWithoutFault) {
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        FakeFont font;
        const std::u16string& text = hostile.text;
        const auto n = static_cast<std::int32_t>(text.size());
        const TextSize run = font.measureRun(text.data(), n);
        EXPECT_GE(run.width, 0);
        EXPECT_EQ(font.fitText(text.data(), run.width, n), text.data() + n);
        // An empty text has no last character to point at, and widths.back() needs an element.
        if (n > 0) {
            std::vector<std::int32_t> widths(text.size(), -1);
            const TextSize word =
                font.measureWord(text.data(), text.data() + n - 1, text.data(), n, widths.data());
            EXPECT_EQ(word, run);
            EXPECT_EQ(widths.back(), run.width);
            EXPECT_LT(font.fitText(text.data(), run.width - 1, n) - text.data(), n);
        }
        // measureText stops at the first zero unit while the counted run goes past it, so its
        // width is compared only between its own two modes: the widest line against the sum of the
        // lines.
        const TextSize oneLine = font.measureText(text.c_str(), -1, true);
        const TextSize lines = font.measureText(text.c_str(), -1, false);
        EXPECT_LE(lines.width, oneLine.width);
        EXPECT_EQ(oneLine.height, text.empty() || text[0] == 0 ? 0 : 12);
        EXPECT_GE(lines.height, oneLine.height);
        font.measureText(text.data(), n, false);
        font.measureRun(text.c_str());
        font.fitText(text.c_str(), 50);
    }
}

}  // namespace
}  // namespace graphics
