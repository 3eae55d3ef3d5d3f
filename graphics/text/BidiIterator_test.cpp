/*
 * Checks the visual order of mixed right-to-left and left-to-right text on two levels. The walk
 * tests record which index BidiIterator visits and which code it yields there, while the
 * VisualOrder tests look at the finished line that toVisualOrder writes from those steps. For a
 * right-to-left paragraph the iterator starts at the right edge and toVisualOrder fills its buffer
 * from the end, so the two levels list the same line in opposite directions. The remaining tests
 * cover character classes, null and reversed ranges, and difficult texts that must be visited
 * completely.
 */
#include "graphics/text/BidiIterator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/text/String.h"
#include "graphics/testing/TextFixtures.h"

namespace graphics {
namespace {

constexpr char16_t kBe = 0x0628;
constexpr char16_t kBeIsolated = 0xFE8F;
constexpr char16_t kBeFinal = 0xFE90;
constexpr char16_t kBeInitial = 0xFE91;
constexpr char16_t kBeMedial = 0xFE92;
// Has the class of a left-to-right letter. Only an iterator built with placeholder groups treats
// it specially.
constexpr char16_t kMark = TextDir::kPlaceholder;

using Step = std::pair<std::int32_t, char16_t>;  // index in the text, code yielded

// Keeps the index beside the code because shaping and mirroring change the code, so the code alone
// would not tell which unit was visited.
std::vector<Step> walk(const std::u16string& text, bool rightToLeft, bool placeholderGroups = false) {
    std::vector<Step> steps;
    BidiIterator it(text.data(), text.data() + text.size(), rightToLeft, placeholderGroups);
    while (it.next()) {
        steps.emplace_back(static_cast<std::int32_t>(it.current() - text.data()), it.code());
    }
    // The end has to be stable: current() is null after the last step, and one more next() must
    // not start the walk again.
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_FALSE(it.next());  // stays at the end
    return steps;
}

TEST(BidiIterator, YieldsRunsInOrderAndWalksForeignRunsBackwards) {
    // Be ( Be Be ) space 1 2: the bracket between two Arabic letters joins their run,
    // and the closing one right after the word stays with it and is mirrored with it.
    const std::u16string mixed = {kBe, u'(', kBe, kBe, u')', u' ', u'1', u'2'};
    struct Case {
        const char* name;
        std::u16string text;
        bool rightToLeft;
        std::vector<Step> expected;
    };
    // In the mixed text units 0 to 4 form one right-to-left group. A left-to-right paragraph walks
    // it backwards, 4 to 0, and the space and digits follow forwards. In a right-to-left paragraph
    // the space takes the paragraph's direction and joins the word's group, which is walked
    // forwards, and now the digits are the foreign group, read 7 then 6. The first Be is isolated
    // both times because its neighbour is a bracket.
    const Case cases[] = {
        {"latin, left-to-right", u"ab c", false, {{0, u'a'}, {1, u'b'}, {2, u' '}, {3, u'c'}}},
        {"latin, right-to-left", u"ab c", true, {{3, u'c'}, {2, u' '}, {1, u'b'}, {0, u'a'}}},
        {"arabic then digits, left-to-right",
         mixed,
         false,
         {{4, u'('},
          {3, kBeFinal},
          {2, kBeInitial},
          {1, u')'},
          {0, kBeIsolated},
          {5, u' '},
          {6, u'1'},
          {7, u'2'}}},
        {"arabic then digits, right-to-left",
         mixed,
         true,
         {{0, kBeIsolated},
          {1, u')'},
          {2, kBeInitial},
          {3, kBeFinal},
          {4, u'('},
          {5, u' '},
          {7, u'2'},
          {6, u'1'}}},
        // The word is shaped within its run, not within the whole text.
        {"word beside latin",
         {u'x', kBe, kBe, kBe},
         false,
         {{0, u'x'}, {3, kBeFinal}, {2, kBeMedial}, {1, kBeInitial}}},
        // Arabic-Indic digits read left to right.
        {"arabic-indic digits", {kBe, 0x0661, 0x0662}, false, {{0, kBeIsolated}, {1, 0x0661}, {2, 0x0662}}},
        {"neutrals, left-to-right", u" (.", false, {{0, u' '}, {1, u'('}, {2, u'.'}}},
        {"neutrals, right-to-left", u" (.", true, {{0, u' '}, {1, u')'}, {2, u'.'}}},
        {"empty", u"", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(c.text, c.rightToLeft), c.expected) << c.name;
    }
}

TEST(BidiIterator, PlaceholderIsALetterUnlessItMakesGroups) {
    // Interface text keeps the highlight padding inside its run; labels order the pieces
    // around it one by one.
    const std::u16string text = {u'a', kMark, u'b'};
    // Without groups the three units are one left-to-right run, walked backwards as a whole. With
    // groups they are three groups of one unit, and walking a single unit backwards changes
    // nothing, so the logical order remains.
    EXPECT_EQ(walk(text, true, false), (std::vector<Step>{{2, u'b'}, {1, kMark}, {0, u'a'}}));
    EXPECT_EQ(walk(text, true, true), (std::vector<Step>{{0, u'a'}, {1, kMark}, {2, u'b'}}));
    EXPECT_EQ(walk(text, false, true), (std::vector<Step>{{0, u'a'}, {1, kMark}, {2, u'b'}}));
}

TEST(TextDir, ClassesCharacters) {
    struct Case {
        char16_t code;
        int expected;
    };
    // Only the punctuation listed in isNeutralPunct is neutral, so '_', '=' and '@' fall through
    // to left to right although they are no letters. Zero and tab are neutral for being below
    // 0x21. The presentation forms are right to left because the letter table holds them, not
    // because of the block range.
    const Case cases[] = {
        {u'a', TextDir::kLeftToRight},   {u'1', TextDir::kLeftToRight},
        {0x0661, TextDir::kLeftToRight},  // Arabic-Indic digit
        {u'_', TextDir::kLeftToRight},   {u'=', TextDir::kLeftToRight},
        {u'@', TextDir::kLeftToRight},   {0x0780, TextDir::kLeftToRight},  // past the Arabic block
        {kMark, TextDir::kLeftToRight},  {u' ', TextDir::kNeutral},
        {u'\t', TextDir::kNeutral},      {0, TextDir::kNeutral},
        {u'(', TextDir::kNeutral},       {u'}', TextDir::kNeutral},
        {u'%', TextDir::kNeutral},       {u'^', TextDir::kNeutral},
        {0x060C, TextDir::kNeutral},  // Arabic comma
        {0x06D4, TextDir::kNeutral},  // Arabic full stop
        {0x0628, TextDir::kRightToLeft}, {0x0600, TextDir::kRightToLeft},
        {0x077F, TextDir::kRightToLeft}, {0xFE91, TextDir::kRightToLeft},  // a presentation form
        {0xFB56, TextDir::kRightToLeft},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextDir::charClass(c.code), c.expected) << std::hex << static_cast<int>(c.code);
    }
}

std::u16string visual(const std::u16string& text, bool rightToLeft) {
    // Filled with '#' and one unit longer than the text, so that a zero in the last place can only
    // have been written by toVisualOrder.
    std::u16string out(text.size() + 1, u'#');
    toVisualOrder(text.data(), static_cast<std::uint32_t>(text.size()), rightToLeft, out.data());
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    return out;
}

TEST(VisualOrder, OrdersGroupsShapesAndMirrors) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string leftToRight;
        std::u16string rightToLeft;
    };
    // Traced for the word, space and digits in a right-to-left line: writing starts at index 5 and
    // puts initial, medial, final and space at 5 down to 2. The digit group is walked backwards,
    // '2' to index 1 and '1' to index 0, so it still reads 12. A bracket inside a right-to-left
    // group is both moved and mirrored, which is why a bracketed word keeps a proper pair around
    // it.
    const Case cases[] = {
        {"latin", u"Hamburg 21", u"Hamburg 21", u"Hamburg 21"},
        {"word, space, digits",
         {kBe, kBe, kBe, u' ', u'1', u'2'},
         {kBeFinal, kBeMedial, kBeInitial, u' ', u'1', u'2'},
         {u'1', u'2', u' ', kBeFinal, kBeMedial, kBeInitial}},
        // The closing bracket stays with the word before it and is mirrored with it.
        {"closing bracket after a word",
         {u'x', u' ', kBe, kBe, u')', u' ', u'y'},
         {u'x', u' ', u'(', kBeFinal, kBeInitial, u' ', u'y'},
         {u'y', u' ', u'(', kBeFinal, kBeInitial, u' ', u'x'}},
        {"bracketed word",
         {u'x', u' ', u'(', kBe, kBe, u')'},
         {u'x', u' ', u'(', kBeFinal, kBeInitial, u')'},
         {u'(', kBeFinal, kBeInitial, u')', u' ', u'x'}},
        // A bracket that opens the text belongs to the word after it, not to the paragraph.
        {"bracketed word alone",
         {u'(', kBe, kBe, u')'},
         {u'(', kBeFinal, kBeInitial, u')'},
         {u'(', kBeFinal, kBeInitial, u')'}},
        {"bracketed latin after a word",
         {kBe, u' ', u'(', u'a', u'b', u')'},
         {kBeIsolated, u' ', u'(', u'a', u'b', u')'},
         {u'(', u'a', u'b', u')', u' ', kBeIsolated}},
        {"neutrals only", u" (.", u" (.", u".) "},
        {"placeholder inside a word",
         {kBe, kBe, kMark, kBe, kBe},
         {kBeFinal, kBeInitial, kMark, kBeFinal, kBeInitial},
         {kBeFinal, kBeInitial, kMark, kBeFinal, kBeInitial}},
        // Every placeholder cuts its run, not only the last one.
        {"placeholders in latin",
         {u'a', u'b', kMark, u'c', u'd', kMark, u'e'},
         {u'a', u'b', kMark, u'c', u'd', kMark, u'e'},
         {u'e', kMark, u'c', u'd', kMark, u'a', u'b'}},
        {"placeholder in a neutral stretch",
         {u'a', u' ', kMark, u' ', kBe},
         {u'a', u' ', kMark, u' ', kBeIsolated},
         {kBeIsolated, u' ', kMark, u' ', u'a'}},
        {"placeholder first",
         {kMark, kBe, kBe},
         {kMark, kBeFinal, kBeInitial},
         {kBeFinal, kBeInitial, kMark}},
        {"empty", u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visual(c.text, false), c.leftToRight) << c.name;
        EXPECT_EQ(visual(c.text, true), c.rightToLeft) << c.name;
    }
}

TEST(VisualOrder, EmptyOrMissingTextGivesASingleZero) {
    // The '#' after the first unit shows that nothing is written beyond the terminator.
    char16_t out[3] = {u'#', u'#', u'#'};
    toVisualOrder(os::String(), out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], u'#');
    // Put back so that the zero left by the first call cannot satisfy the next check.
    out[0] = u'#';
    // The length is larger than the buffer on purpose. A null text resets it to 0 before the right
    // end of the output is computed, so the terminator goes to out[0] and not to out[5].
    toVisualOrder(nullptr, 5, true, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], u'#');
    toVisualOrder(u"ab", 2, false, nullptr);  // nowhere to write: nothing happens
}

TEST(VisualOrder, BaseDirectionFollowsTheInterfaceLanguage) {
    const std::u16string text = {u'a', u' ', kBe};
    const os::String shown(text.data(), static_cast<std::uint32_t>(text.size()));
    struct Case {
        std::uint16_t language;
        std::u16string expected;
    };
    // In a turned line 'a' is written first, at index 2, then the space and Be to its left. The
    // letter forms are the same in both directions; only the places differ.
    const Case cases[] = {
        {1025, {kBeIsolated, u' ', u'a'}},  // Arabic
        {1065, {kBeIsolated, u' ', u'a'}},  // Farsi
        {1033, {u'a', u' ', kBeIsolated}},  // English
        {1037, {u'a', u' ', kBeIsolated}},  // Hebrew: only Arabic and Farsi turn the line
    };
    for (const Case& c : cases) {
        // Constructed before toVisualOrder runs, because that overload takes no direction and asks
        // the locale for it during the call.
        os::testing::ScopedInterfaceLanguage language(c.language);
        std::u16string out(text.size() + 1, u'#');
        toVisualOrder(shown, out.data());
        // The buffer still holds the terminator here, so the expected text gets one too.
        EXPECT_EQ(out, c.expected + u'\0') << c.language;
    }
}

TEST(BidiIterator, NullOrReversedRangeYieldsNothing) {
    const char16_t* text = u"abc";
    BidiIterator none(nullptr, nullptr, false);
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.current(), nullptr);
    // The constructor turns an end before the begin into an empty range, so next() gives false
    // without reading a unit.
    BidiIterator reversed(text + 2, text, true);
    EXPECT_FALSE(reversed.next());
    BidiIterator zeroCount(text, text, false);
    EXPECT_FALSE(zeroCount.next());
}

TEST(BidiIterator, HostileTextsVisitEveryUnitOnce) {
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        // The two low bits give the four combinations: bit 0 is the paragraph direction, bit 1 the
        // placeholder groups.
        for (int mode = 0; mode < 4; ++mode) {
            const bool rightToLeft = (mode & 1) != 0;
            const std::u16string& text = hostile.text;
            std::vector<std::uint8_t> seen(text.size(), 0);
            std::size_t steps = 0;
            BidiIterator it(text.data(), text.data() + text.size(), rightToLeft, (mode & 2) != 0);
            // The limit lets the walk go one step past the text's size. An iterator that did not
            // stop would then fail the count below instead of hanging the test.
            while (it.next() && steps <= text.size()) {
                const std::ptrdiff_t at = it.current() - text.data();
                // These two must end the test at once, since the index is used to write into seen
                // right after.
                ASSERT_GE(at, 0);
                ASSERT_LT(static_cast<std::size_t>(at), text.size());
                ++seen[static_cast<std::size_t>(at)];
                ++steps;
            }
            EXPECT_EQ(steps, text.size());
            // A skipped unit leaves 0 and a repeated one 2, so both lower the number of ones. The
            // step count alone would miss a text where one unit is skipped and another visited
            // twice.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(text.size()));
        }
    }
}

}  // namespace
}  // namespace graphics
