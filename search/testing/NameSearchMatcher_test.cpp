#include "search/testing/NameSearchMatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/text/CharClass.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "mapwriter/NameSearchSectionWriter.h"

namespace search::testing {
namespace {

os::SearchPattern typed(const char16_t* text) { return os::SearchPattern(os::String(text), true); }

std::vector<std::size_t> foundFor(const NameSearchMatcher& m, const char16_t* text) {
    return m.find(typed(text)).names;
}

// The writer keeps its own copies of the separator list and the case
// folding (it includes nothing of the program); they must be the program's.
TEST(NameSearchMatcherTest, WriterFoldsAndSeparatesAsTheProgram) {
    for (std::uint32_t c = 0; c < 0x10000; ++c)
        EXPECT_EQ(map::writer::isNameSeparator(static_cast<char16_t>(c)), os::isSeparatorChar(c))
            << "character " << c;
    // The folding the writer claims: Latin-1, Latin Extended-A, the Greek
    // letters and Cyrillic.
    for (std::uint32_t c = 0; c < 0x460; ++c) {
        if ((c >= 0x180 && c < 0x370) || (c >= 0x3D0 && c < 0x400)) continue;
        const auto ch = static_cast<char16_t>(c);
        EXPECT_EQ(map::writer::foldNameChar(ch), static_cast<char16_t>(os::Locale::toLower(c)))
            << "character " << c;
    }
}

TEST(NameSearchMatcherTest, LongPatternsStartAtWordStartsOncePerWay) {
    const NameSearchMatcher m({u"Linden Lindenstraße", u"Alte Linde", u"Blinder-Weg", u"ab"});
    struct Case {
        const char16_t* typed;
        std::vector<std::size_t> names;
        std::vector<char16_t> next;
    };
    const Case cases[] = {
        // Two word starts of the first name: reached twice.
        {u"lin", {0, 0, 1}, {u'd'}},
        {u"linde", {0, 0, 1}, {0, u'n'}},
        // Not inside a word.
        {u"ind", {}, {}},
        // After the hyphen.
        {u"weg", {2}, {0}},
        // Blanks are characters like any other.
        {u"e l", {}, {}},
        {u"alte l", {1}, {u'i'}},
        // A character no name holds empties its position.
        {u"linx", {}, {}},
        // A short name is padded.
        {u"ab ", {3}, {0}},
    };
    for (const Case& c : cases) {
        const NameSearchMatcher::Found f = m.find(typed(c.typed));
        EXPECT_EQ(f.names, c.names) << "typed \"" << os::toUtf8String(os::String(c.typed)) << "\"";
        EXPECT_EQ(f.next, c.next) << "typed \"" << os::toUtf8String(os::String(c.typed)) << "\"";
    }
}

TEST(NameSearchMatcherTest, ShortPatternsBeforeAndFromVersion8) {
    const std::vector<std::u16string> names = {u"Oak Street", u"Kirchweg", u"Mill Lane"};
    const NameSearchMatcher v8(names, 8);
    const NameSearchMatcher v7(names, 7);
    // From version 8 only the first character of a posted trigram counts:
    // "k" begins no word of "Oak Street"; before it, "oak" holds a k.
    EXPECT_EQ(foundFor(v8, u"k"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(foundFor(v7, u"k"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(foundFor(v8, u"ir"), (std::vector<std::size_t>{}));
    EXPECT_EQ(foundFor(v7, u"ir"), (std::vector<std::size_t>{1}));
    // Trigrams lie at word starts only: "tr" of "Street" is inside one.
    EXPECT_EQ(foundFor(v7, u"tr"), (std::vector<std::size_t>{0}));
    EXPECT_EQ(foundFor(v7, u"re"), (std::vector<std::size_t>{}));
    EXPECT_EQ(foundFor(v8, u"la"), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(v8.find(typed(u"la")).next.empty());
    // No position: every name.
    EXPECT_EQ(v8.find(os::SearchPattern(true)).names, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(NameSearchMatcherTest, NextCharsModeGivesZeroOnlyWhereNothingGoesOn) {
    const NameSearchMatcher m({u"Bach", u"Bachweg", u"Burg"});
    // "bach" ends a name, but another goes on: find says 0, the next-
    // characters mode does not.
    EXPECT_EQ(m.find(typed(u"bach")).next, (std::vector<char16_t>{0, u'w'}));
    EXPECT_EQ(m.findNextChars(typed(u"bach")), (std::vector<char16_t>{u'w'}));
    EXPECT_EQ(m.findNextChars(typed(u"burg")), (std::vector<char16_t>{0}));
    EXPECT_THROW(m.findNextChars(typed(u"ba")), std::invalid_argument);
}

}  // namespace
}  // namespace search::testing
