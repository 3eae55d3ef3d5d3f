#include "base/text/PatternMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/text/Locale.h"
#include "base/text/LocalizedNames.h"
#include "base/text/TextMatch.h"

namespace os {
namespace {

std::u16string units(const String& s) { return std::u16string(s.c_str(), s.length()); }

SearchPattern general(const String& text) {
    SearchPattern p(text, true);
    p.addErrorStep(2, 1);
    p.addErrorStep(5, 2);
    return p;
}

std::u16string collected(const Vector<std::uint16_t>& v) {
    std::u16string s;
    for (std::uint16_t c : v) s += static_cast<char16_t>(c);
    return s;
}

TEST(PatternMatcherTest, MatchTextAtWordStartsAndElsewhere) {
    const SearchPattern ab(u"ab", true);
    PatternMatcher m(&ab, false);
    struct Case {
        std::u16string text;
        int mode;
        int result;
        std::int32_t start;
    } cases[] = {
        {u"ab x", 0, 1, 0},
        {u"x ab", 0, 2, 2},
        {u"xab", 0, 0, 0},
        {u"xab", 1, 2, 1},
        {u"xab", 2, 2, 1},
        {u"x ab", 2, 2, 2},
        {u"Zentrum\x1e"
         u"ab",
         0, 1, 8},
    };
    for (const Case& c : cases) {
        TextMatch r;
        EXPECT_EQ(m.matchText(String(c.text.data(), c.text.size()), c.mode, nullptr, &r), c.result)
            << std::string(c.text.begin(), c.text.end()) << " mode " << c.mode;
        if (c.result) {
            EXPECT_EQ(r.start, c.start);
        }
    }
    // Without a query the text is the result, from behind its first 30 or 27.
    PatternMatcher none;
    EXPECT_FALSE(none.hasQuery());
    TextMatch r;
    EXPECT_EQ(none.matchText(u"Stadt\x1b"
                             u"Mitte",
                             0, nullptr, &r),
              1);
    EXPECT_EQ(r.start, 6);
    EXPECT_EQ(r.length, 5);
}

TEST(PatternMatcherTest, SplitsTheQueryIntoWords) {
    struct Case {
        std::u16string query;
        std::u16string words;  // joined by '|'
        bool hasQuery, noOpenWord, trailing, lastEndsAtWord;
        std::u16string nextCharPattern;
    } cases[] = {
        {u"Berlin Mi", u"Berlin|Mi", true, false, false, false, u"Mi"},
        {u" ,Berlin--Mitte ", u"Berlin|Mitte", true, true, true, true, u""},
        {u"Berlin", u"Berlin", true, false, false, false, u"Berlin"},
        {u" - ", u"", false, true, true, false, u""},
        {u"", u"", false, true, false, false, u""},
    };
    for (const Case& c : cases) {
        const SearchPattern q(String(c.query.data(), c.query.size()), true);
        PatternMatcher m(&q, true);
        std::u16string joined;
        for (std::uint32_t i = 0; i < m.words().size(); ++i) {
            if (i) joined += u'|';
            joined += units(m.words()[i].toText());
            EXPECT_TRUE(m.words()[i].startAtWord);
            if (i + 1 < m.words().size()) {
                EXPECT_TRUE(m.words()[i].endAtWord);
            }
        }
        const std::string name(c.query.begin(), c.query.end());
        EXPECT_EQ(joined, c.words) << name;
        EXPECT_EQ(m.hasQuery(), c.hasQuery) << name;
        EXPECT_EQ(m.noOpenWord(), c.noOpenWord) << name;
        EXPECT_EQ(m.trailingSeparator(), c.trailing) << name;
        if (!m.words().isEmpty()) {
            EXPECT_EQ(m.words().back().endAtWord, c.lastEndsAtWord) << name;
        }
        EXPECT_EQ(units(m.nextCharPattern().toText()), c.nextCharPattern) << name;
        if (!c.nextCharPattern.empty()) {
            EXPECT_TRUE(m.nextCharPattern().endAtWord);
        }
    }
    // Without word splitting the whole query collects the next characters.
    const SearchPattern q(u"Berlin Mi", true);
    PatternMatcher whole(&q, false);
    EXPECT_TRUE(whole.words().isEmpty());
    EXPECT_EQ(units(whole.nextCharPattern().toText()), u"Berlin Mi");
}

TEST(PatternMatcherTest, WordsMustAllBeFound) {
    const SearchPattern q = general(u"Mitte Berl");
    PatternMatcher m(&q, true);
    TextMatch r;
    // In another order than the query: every word found, one at the start.
    EXPECT_EQ(m.matchText(u"Berlin Mitte", 0, nullptr, &r), 1);
    EXPECT_EQ(r.start, 7);  // the first word's match
    EXPECT_EQ(m.matchText(u"Alt Berlin Mitte", 0, nullptr, &r), 2);
    EXPECT_EQ(m.matchText(u"Berlin", 0, nullptr, &r), 0);
    // The errors are those of the worst word.
    const SearchPattern typo = general(u"Mitte Berlim");
    PatternMatcher t(&typo, true);
    EXPECT_EQ(t.matchText(u"Berlin Mitte", 0, nullptr, &r), 1);
    EXPECT_EQ(r.errors, 1);
    // Word starts required: the whole query must then match without errors.
    const SearchPattern whole = general(u"Berlim Mitte");
    PatternMatcher w(&whole, true);
    EXPECT_EQ(w.matchText(u"Berlin Mitte", 0, nullptr, &r), 1);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.start, 0);
}

LocalizedNames names(std::initializer_list<std::pair<std::uint16_t, const char16_t*>> entries) {
    LocalizedNames n;
    for (const auto& e : entries) n.add(e.first, String(e.second));
    return n;
}

TEST(PatternMatcherTest, CandidatesByLanguage) {
    const LocalizedNames roma =
        names({{1040, u"Roma"}, {1031, u"Roma"}, {1033, u"Roma"}, {1036, u"Roma"}, {1049, u"Roma"}});
    const SearchPattern q = general(u"Roma");
    PatternMatcher m(&q, true);
    struct Case {
        std::uint16_t language, second, matched;
    } cases[] = {
        {1036, 1031, 1036},                          // the language leads
        {1050, 1031, 1033},                          // then US English
        {1050, 0xFFFF, 1033}, {0xFFFF, 1031, 1040},  // every name in order
        {1049, 1033, 1049},
    };
    for (const Case& c : cases) {
        std::uint16_t matched = 0;
        TextMatch r;
        EXPECT_EQ(m.matchRanges(c.language, c.second, roma, 0, nullptr, &r, &matched), 1);
        EXPECT_EQ(matched, c.matched) << c.language << " " << c.second;
    }
    // The second language follows the language and US English; the first
    // name is always tried; other languages are left out.
    const LocalizedNames city = names({{1040, u"Colonia"}, {1031, u"K\u00f6ln"}, {1036, u"Cologne"}});
    PatternMatcher empty;
    TextMatch r;
    std::uint16_t matched = 0;
    EXPECT_EQ(empty.matchRanges(1050, 1036, city, 0, nullptr, &r, &matched), 1);
    EXPECT_EQ(matched, 1036);
    EXPECT_EQ(empty.matchRanges(1050, 1050, city, 0, nullptr, &r, &matched), 1);
    EXPECT_EQ(matched, 1040);
    EXPECT_EQ(empty.matchRanges(1031, 0xFFFF, city, 0, nullptr, &r, &matched), 1);
    EXPECT_EQ(units(r.text), u"K\u00f6ln");
    const SearchPattern koeln = general(u"K\u00f6ln");
    PatternMatcher k(&koeln, false);
    EXPECT_EQ(k.matchRanges(1050, 1036, city, 0, nullptr, &r, &matched), 0);
    EXPECT_EQ(k.matchRanges(0xFFFF, 1036, city, 0, nullptr, &r, &matched), 1);
    EXPECT_EQ(matched, 1031);
    // The fewest errors win across candidates; ties go to the first.
    const LocalizedNames typos = names({{1031, u"Berlix"}, {1033, u"Berlin"}});
    const SearchPattern berlin = general(u"Berlin");
    PatternMatcher b(&berlin, false);
    EXPECT_EQ(b.matchRanges(1031, 1031, typos, 0, nullptr, &r, &matched), 1);
    EXPECT_EQ(matched, 1033);
    EXPECT_EQ(r.errors, 0);
    // Mode 1 falls back to matches inside words; mode 0 does not.
    const LocalizedNames inside = names({{1033, u"Oberlinden"}});
    const SearchPattern berl(u"berlin", true);
    PatternMatcher in(&berl, false);
    EXPECT_EQ(in.matchRanges(1033, 1033, inside, 0, nullptr, &r, &matched), 0);
    EXPECT_EQ(in.matchRanges(1033, 1033, inside, 1, nullptr, &r, &matched), 2);
    EXPECT_EQ(r.start, 1);
}

TEST(PatternMatcherTest, MatchOverSeveralNameLists) {
    const LocalizedNames street = names({{1031, u"Hauptstra\u00dfe"}});
    const LocalizedNames city = names({{1031, u"Berlin"}, {1033, u"Berlin City"}});
    const LocalizedNames* lists[] = {&street, &city};

    // An empty query gives 1 and the first name of the first list.
    PatternMatcher empty;
    TextMatch r;
    String display;
    EXPECT_EQ(empty.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(r.text), u"Hauptstra\u00dfe");

    // A whole-query match in one list: its name in the language is shown.
    const SearchPattern city1 = general(u"Berlin C");
    PatternMatcher c1(&city1, true);
    EXPECT_EQ(c1.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(r.text), u"Berlin City");
    EXPECT_EQ(units(display), u"Berlin");

    // Words spread over the lists: the first word's list gives the display
    // text (empty when it is the matched name), the others are appended.
    const SearchPattern both = general(u"Berlin Haupt");
    PatternMatcher m(&both, true);
    EXPECT_EQ(m.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(r.text), u"Berlin");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(units(display), u", Hauptstra\u00dfe");

    // A long match text is marked at the word pattern's maxTextLength.
    PatternMatcher limited(both, true, 8);
    EXPECT_EQ(limited.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(display),
              u", Hauptstr\x1f"
              u"a\u00dfe");

    // Both words in one name: the whole-query pass takes it.
    const SearchPattern inOne = general(u"Berlin Ber");
    PatternMatcher one(&inOne, true);
    EXPECT_EQ(one.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(display), u"Berlin");
    EXPECT_EQ(r.errors, 0);
    // With an error the words are matched over the lists; a further word
    // that the first word's name already holds adds nothing.
    const SearchPattern again = general(u"Berlim Berl");
    PatternMatcher a(&again, true);
    EXPECT_EQ(a.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(units(display), u"");
    EXPECT_EQ(r.errors, 1);
    // Errors of the further words add up.
    const SearchPattern typos = general(u"Berlim Hauptstrasse");
    PatternMatcher t(&typos, true);
    EXPECT_EQ(t.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 1);
    EXPECT_EQ(r.errors, 3);
    // A word found in no list: no match.
    const SearchPattern missing = general(u"Berlin Ring");
    PatternMatcher miss(&missing, true);
    EXPECT_EQ(miss.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 0);
    // Nothing matches and the query has no words.
    const SearchPattern ring = general(u"Ring");
    PatternMatcher noWords(&ring, false);
    EXPECT_EQ(noWords.match(1031, 0xFFFF, lists, 2, nullptr, &r, &display), 0);
}

TEST(PatternMatcherTest, NextCharacters) {
    const LocalizedNames mitte = names({{1031, u"Berlin Mitte"}});
    const LocalizedNames city = names({{1031, u"Berlin Mitte"}, {1033, u"Bern"}});
    const LocalizedNames* lists[] = {&city};
    const LocalizedNames* mitteLists[] = {&mitte};
    Vector<std::uint16_t> next;
    TextMatch r;
    String display;

    // An open word: the characters that may follow it.
    const SearchPattern ber = general(u"Berl");
    PatternMatcher m(&ber, true);
    EXPECT_EQ(m.match(1031, 0xFFFF, mitteLists, 1, &next, &r, &display), 1);
    std::uint32_t at;
    EXPECT_TRUE(next.indexOf(u'i', at));
    EXPECT_FALSE(next.indexOf(u',', at));

    // A complete word: the separators are offered too, once.
    next.resize(0);
    const SearchPattern word = general(u"Bern");
    PatternMatcher w(&word, true);
    w.match(1031, 0xFFFF, lists, 1, &next, &r, &display);
    const std::u16string got = collected(next);
    for (char16_t s : std::u16string(u" ,:-&.\\/;\"'()")) {
        EXPECT_EQ(std::count(got.begin(), got.end(), s), 1) << int(s);
    }

    // After a separator: the first character of every word.
    next.resize(0);
    const SearchPattern done(u"Berlin ", true);
    PatternMatcher d(&done, true);
    EXPECT_TRUE(d.noOpenWord());
    d.match(1031, 0xFFFF, lists, 1, &next, &r, &display);
    EXPECT_EQ(collected(next), u"BM");
}

TEST(PatternMatcherTest, CopiesAndResets) {
    const SearchPattern q = general(u"Berlin Mi");
    PatternMatcher a(q, true, 12);
    EXPECT_EQ(a.pattern().maxTextLength, 12);
    PatternMatcher b(a);
    EXPECT_EQ(b.words().size(), 2u);
    EXPECT_EQ(b.pattern().maxTextLength, 12);
    EXPECT_TRUE(SearchPattern::sameSettings(a.pattern(), b.pattern()));
    PatternMatcher c;
    c.assign(a);
    EXPECT_EQ(c.words().size(), 2u);
    EXPECT_EQ(c.pattern().maxTextLength, 12);
    EXPECT_FALSE(c.pattern().caseSensitive);
    c.reset(SearchPattern(u"x", false), false, 3);
    EXPECT_TRUE(c.words().isEmpty());
    EXPECT_TRUE(c.pattern().caseSensitive);
    EXPECT_EQ(c.pattern().maxTextLength, 3);
    EXPECT_TRUE(c.pattern().errorSteps.isEmpty());
}

TEST(LocalizedNamesTest, GetFallsBackToEnglishThenTheFirstName) {
    const LocalizedNames n = names({{1040, u""}, {1031, u"M\u00fcnchen"}, {1033, u"Munich"}, {1049, u""}});
    EXPECT_EQ(units(n.get(1031)), u"M\u00fcnchen");
    EXPECT_EQ(units(n.get(1050)), u"Munich");
    EXPECT_EQ(units(n.get(1049)), u"Munich");  // an empty name counts as missing
    const LocalizedNames noEnglish = names({{1040, u""}, {1031, u"M\u00fcnchen"}});
    EXPECT_EQ(units(noEnglish.get(1036)), u"M\u00fcnchen");
    EXPECT_TRUE(names({{1040, u""}}).get(1040).isEmpty());
    EXPECT_TRUE(LocalizedNames().get(1033).isEmpty());
    // 0xFFFF is the interface language.
    Locale& locale = Locale::instance();
    locale.setLanguage(1031);
    EXPECT_EQ(units(n.get(LocalizedNames::kCurrentLanguage)), u"M\u00fcnchen");
    locale.setLanguage(1033);
    EXPECT_EQ(units(n.get(LocalizedNames::kCurrentLanguage)), u"Munich");
}

}  // namespace
}  // namespace os
