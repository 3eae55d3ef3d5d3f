// Random name sets through the map file writer's section writer and back
// through the reader, judged by the brute-force matcher: every pattern a
// user could type (word starts of the names, cut anywhere, in either case)
// and some that match nothing, in the section versions that lay the trie
// out differently, keystroke by keystroke on one reader so that the posting
// cache carries over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text/SearchPattern.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "search/nameindex/NameIndexCursor.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/testing/NameSearchMatcher.h"

namespace search {
namespace {

namespace w = map::writer;

// Few letters, so that names share prefixes, words and trigrams; blanks and
// hyphens start words; capitals and an umlaut fold.
const char16_t kAlphabet[] = u"aabbcd  -AB\u00e4\u00c4";

std::vector<std::u16string> randomNames(std::mt19937& rng, std::size_t count) {
    std::uniform_int_distribution<std::size_t> length(1, 11);
    std::uniform_int_distribution<std::size_t> letter(0, std::size(kAlphabet) - 2);
    std::vector<std::u16string> names;
    while (names.size() < count) {
        std::u16string name;
        const std::size_t n = length(rng);
        for (std::size_t i = 0; i < n; ++i) name += kAlphabet[letter(rng)];
        // Names that begin with a blank only make the writer pad oddly.
        if (name[0] == u' ') continue;
        names.push_back(name);
    }
    return names;
}

struct Written {
    w::NameSearchSection section;
    std::unique_ptr<map::testing::BorrowedSource> source;
    NameSearchIndex index;

    Written(const std::vector<std::u16string>& names, std::uint32_t version) {
        std::vector<w::NameSearchName> input;
        for (std::size_t i = 0; i < names.size(); ++i) {
            w::NameSearchName n;
            n.name = names[i];
            n.entry.objectId = std::uint32_t(i);
            n.entry.x = std::int32_t(i * 7);
            n.entry.typeGroup = std::uint32_t(i % 3);
            n.entry.typeCode = 0x100 + std::uint32_t(i % 5);
            input.push_back(n);
        }
        w::NameSearchOptions options;
        options.version = version;
        section = w::writeNameSearchSection(input, options);
        source = std::make_unique<map::testing::BorrowedSource>(section.bytes.data(), section.bytes.size());
        index.open(*source, section.header, 0);
    }
};

os::SearchPattern typedText(const std::u16string& text) {
    return os::SearchPattern(os::String(text.c_str()), true);
}

std::string showText(const std::u16string& s) {
    std::string out;
    for (const char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Patterns a user could type: every word start of every name, cut after
// 1 to 7 characters, as typed and upper-cased; plus a few that match
// nothing.
std::vector<std::u16string> patternsFor(const search::testing::NameSearchMatcher& matcher) {
    std::set<std::u16string> out;
    for (const std::u16string& name : matcher.names()) {
        for (std::size_t s = 0; s < name.size(); ++s) {
            if (!search::testing::NameSearchMatcher::isWordStart(name, s)) continue;
            for (std::size_t n = 1; n <= 7 && s + n <= name.size(); ++n) {
                std::u16string p = name.substr(s, n);
                out.insert(p);
                for (char16_t& c : p) {
                    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
                }
                out.insert(p);
            }
        }
    }
    for (const char16_t* none : {u"zzz", u"ab z", u"q", u"dq", u"   "}) out.insert(none);
    return {out.begin(), out.end()};
}

void expectSameAnswers(NameSearchIndex& index, const search::testing::NameSearchMatcher& matcher,
                       const std::u16string& text) {
    SCOPED_TRACE("pattern \"" + showText(text) + "\"");
    const os::SearchPattern pattern = typedText(text);
    const auto expected = matcher.find(pattern);
    std::vector<NameIndexEntry> found;
    std::vector<char16_t> next;
    index.find(pattern, nullptr, found, &next, nullptr, 0, 0);
    std::vector<std::size_t> got;
    for (const NameIndexEntry& e : found) got.push_back(e.id);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected.names);
    if (pattern.cellCount() >= 3) {
        EXPECT_EQ(next, expected.next);
        std::vector<std::uint32_t> trigrams;
        index.findNextChars(0, pattern, nullptr, next, nullptr, trigrams);
        EXPECT_EQ(next, matcher.findNextChars(pattern));
    }
}

class RoundTrip : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override { TrigramPostingCache::instance().clearAll(); }
};

TEST_P(RoundTrip, RandomNameSetsAnswerAsTheMatcher) {
    const std::uint32_t version = GetParam();
    std::mt19937 rng(1234 + version);
    for (int set = 0; set < 12; ++set) {
        const std::vector<std::u16string> names = randomNames(rng, 4 + std::size_t(set) * 6);
        std::string listed;
        for (const std::u16string& n : names) listed += "\"" + showText(n) + "\" ";
        SCOPED_TRACE("set " + std::to_string(set) + ": " + listed);
        Written written(names, version);
        const search::testing::NameSearchMatcher matcher(names, version);
        ASSERT_EQ(written.index.entryCount(), names.size());
        for (const std::u16string& p : patternsFor(matcher)) expectSameAnswers(written.index, matcher, p);
        if (HasFailure()) return;
    }
}

TEST_P(RoundTrip, TypingOnAndDeletingBackThroughTheCache) {
    const std::uint32_t version = GetParam();
    std::mt19937 rng(99 + version);
    const std::vector<std::u16string> names = randomNames(rng, 40);
    Written written(names, version);
    const search::testing::NameSearchMatcher matcher(names, version);
    for (std::size_t k = 0; k < names.size(); k += 3) {
        const std::u16string& full = matcher.names()[k];
        // One keystroke at a time, one past the name, then back down.
        std::u16string text;
        for (const char16_t c : full) {
            text += c;
            expectSameAnswers(written.index, matcher, text);
        }
        text += u'a';
        expectSameAnswers(written.index, matcher, text);
        while (text.size() > 1) {
            text.pop_back();
            expectSameAnswers(written.index, matcher, text);
        }
        if (HasFailure()) return;
    }
    EXPECT_EQ(TrigramPostingCache::instance().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTrip, ::testing::Values(0u, 1u, 4u, 5u, 7u, 8u));

TEST(NameSearchRoundTrip, OnePositionFromVersionEightOnlyThroughTheFirstCharacter) {
    // "ab cd": trigrams "ab " and "cd " (padded); typing "b" reaches the
    // name only through the middle of "ab " before version 8.
    const std::vector<std::u16string> names = {u"ab cd", u"bcd"};
    for (const std::uint32_t version : {7u, 8u}) {
        Written written(names, version);
        std::vector<NameIndexEntry> found;
        written.index.find(typedText(u"b"), nullptr, found, nullptr, nullptr, 0, 0);
        std::vector<std::uint32_t> ids;
        for (const NameIndexEntry& e : found) ids.push_back(e.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (version == 8 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{0, 1}))
            << "version " << version;
    }
}

TEST(NameSearchRoundTrip, ShortPatternsGiveEveryNameOnceWhereChildrenComeFirst) {
    // From version 5 a descendant precedes its ancestor in node order; the
    // posting at "ab a" must not hide the rest of the "ab " range, nor may
    // the range be given twice.
    const std::vector<std::u16string> names = {u"ab abc", u"ab xyz", u"am main", u"ma am"};
    for (const std::uint32_t version : {5u, 8u}) {
        Written written(names, version);
        const search::testing::NameSearchMatcher matcher(names, version);
        for (const char16_t* p : {u"a", u"am", u"ma", u"x", u"ab"}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " " << showText(p));
            std::vector<NameIndexEntry> found;
            written.index.find(typedText(p), nullptr, found, nullptr, nullptr, 0, 0);
            std::vector<std::size_t> ids;
            for (const NameIndexEntry& e : found) ids.push_back(e.id);
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, matcher.find(typedText(p)).names);
        }
    }
}

TEST(NameSearchRoundTrip, PatternsLongerThanSixtyThreePositionsMatchEveryPosition) {
    // Every position keeps its candidates, however long the pattern: a
    // mistake in the 70th character still rules a name out.
    std::u16string longName;
    for (int i = 0; i < 80; ++i) longName += char16_t(u'a' + (i * 7) % 5);
    std::u16string other = longName;
    other[69] = u'z';
    for (const std::uint32_t version : {1u, 8u}) {
        TrigramPostingCache::instance().clearAll();
        Written written({longName, other}, version);
        for (const std::size_t length : {60u, 69u, 70u, 80u}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " length " << length);
            std::vector<NameIndexEntry> found;
            std::vector<char16_t> next;
            written.index.find(typedText(longName.substr(0, length)), nullptr, found, &next, nullptr, 0, 0);
            std::vector<std::uint32_t> ids;
            for (const NameIndexEntry& e : found) ids.push_back(e.id);
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, (length < 70 ? std::vector<std::uint32_t>{0, 1} : std::vector<std::uint32_t>{0}));
            const char16_t after = length < 80 ? longName[length] : 0;
            EXPECT_TRUE(std::binary_search(next.begin(), next.end(), after));
        }
    }
}

TEST(NameSearchRoundTrip, CursorsFromAnchorsSpellEveryName) {
    // Walking every anchor's trie with a path cursor and collecting the
    // names that end at each position gives back the name set.
    std::mt19937 rng(7);
    const std::vector<std::u16string> names = randomNames(rng, 30);
    for (const std::uint32_t version : {0u, 1u, 8u}) {
        SCOPED_TRACE(::testing::Message() << "version " << version);
        Written written(names, version);
        const search::testing::NameSearchMatcher matcher(names, version);
        std::multiset<std::u16string> spelled;
        AnchorIterator anchors(written.index, 0);
        EXPECT_EQ(anchors.total(), names.size());
        for (; !anchors.atEnd(); anchors.next()) {
            auto cursor = anchors.createCursor(true);
            ASSERT_TRUE(cursor);
            std::uint32_t depth = 0;
            for (;;) {
                cursor->character();
                std::vector<NameIndexEntry> here;
                cursor->entriesHere(here);
                const os::String path = cursor->pathText();
                for (std::size_t i = 0; i < here.size(); ++i) {
                    spelled.insert(std::u16string(path.c_str(), path.length()));
                }
                if (cursor->descend(true)) {
                    ++depth;
                    continue;
                }
                // Up until a sibling follows; the anchor itself has none to
                // walk.
                bool moved = false;
                while (depth > 0 && !(moved = cursor->nextSibling(true))) {
                    ASSERT_TRUE(cursor->backUp());
                    --depth;
                }
                if (!moved) break;
            }
        }
        const std::multiset<std::u16string> expected(matcher.names().begin(), matcher.names().end());
        EXPECT_EQ(spelled, expected);
    }
}

}  // namespace
}  // namespace search
