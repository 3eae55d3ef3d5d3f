#include "graphics/text/BidiIterator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/testing/TextFixtures.h"

namespace graphics {
namespace {

constexpr char16_t kBe = 0x0628;
constexpr char16_t kBeIsolated = 0xFE8F;
constexpr char16_t kBeFinal = 0xFE90;
constexpr char16_t kBeInitial = 0xFE91;
constexpr char16_t kBeMedial = 0xFE92;

using Step = std::pair<std::int32_t, char16_t>;  // index in the text, code yielded

std::vector<Step> walk(const std::u16string& text, bool rightToLeft) {
    std::vector<Step> steps;
    BidiIterator it(text.data(), text.data() + text.size(), rightToLeft);
    while (it.next()) {
        steps.emplace_back(static_cast<std::int32_t>(it.current() - text.data()), it.code());
    }
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_FALSE(it.next());  // stays at the end
    return steps;
}

TEST(BidiIterator, YieldsRunsInOrderAndWalksForeignRunsBackwards) {
    // Be ( Be Be ) space 1 2: the bracket between two Arabic letters joins their run,
    // the closing one sits between Arabic and digits and takes the paragraph's side.
    const std::u16string mixed = {kBe, u'(', kBe, kBe, u')', u' ', u'1', u'2'};
    struct Case {
        const char* name;
        std::u16string text;
        bool rightToLeft;
        std::vector<Step> expected;
    };
    const Case cases[] = {
        {"latin, left-to-right", u"ab c", false, {{0, u'a'}, {1, u'b'}, {2, u' '}, {3, u'c'}}},
        {"latin, right-to-left", u"ab c", true, {{3, u'c'}, {2, u' '}, {1, u'b'}, {0, u'a'}}},
        {"arabic then digits, left-to-right",
         mixed,
         false,
         {{3, kBeFinal},
          {2, kBeInitial},
          {1, u')'},
          {0, kBeIsolated},
          {4, u')'},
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

TEST(BidiIterator, NullOrReversedRangeYieldsNothing) {
    const char16_t* text = u"abc";
    BidiIterator none(nullptr, nullptr, false);
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.current(), nullptr);
    BidiIterator reversed(text + 2, text, true);
    EXPECT_FALSE(reversed.next());
    BidiIterator zeroCount(text, text, false);
    EXPECT_FALSE(zeroCount.next());
}

TEST(BidiIterator, HostileTextsVisitEveryUnitOnce) {
    for (const testing::HostileText& hostile : testing::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        for (bool rightToLeft : {false, true}) {
            const std::u16string& text = hostile.text;
            std::vector<std::uint8_t> seen(text.size(), 0);
            std::size_t steps = 0;
            BidiIterator it(text.data(), text.data() + text.size(), rightToLeft);
            while (it.next() && steps <= text.size()) {
                const std::ptrdiff_t at = it.current() - text.data();
                ASSERT_GE(at, 0);
                ASSERT_LT(static_cast<std::size_t>(at), text.size());
                ++seen[static_cast<std::size_t>(at)];
                ++steps;
            }
            EXPECT_EQ(steps, text.size());
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(text.size()));
        }
    }
}

}  // namespace
}  // namespace graphics
