// The reader over sections written field by field: every version's layout,
// the short and long pattern rules, runs, the posting cache, anchored
// marking, entry fields, node order and damaged sections.
#include "search/nameindex/NameSearchIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "search/nameindex/HandSection_test.h"
#include "search/nameindex/NameIndexCursor.h"

namespace search {
namespace {

using testing::HandEntry;
using testing::HandNode;
using testing::HandSection;

// The file of a hand-made section and a reader opened on it.
struct OpenedSection {
    // The source borrows these bytes without owning them, so the vector must not grow or be
    // reassigned once the source exists. Members are destroyed in reverse order, so the index goes
    // first, then the source, then the bytes.
    std::vector<std::uint8_t> file;
    std::uint32_t header = 0;
    std::unique_ptr<map::testing::BorrowedSource> source;
    NameSearchIndex index;

    explicit OpenedSection(const HandSection& s, std::uint32_t extraNumber = 0) {
        // The builder sets header through its reference argument to the section's offset in the
        // file, so this has to run before open() uses it.
        file = testing::buildHandSection(s, header);
        source = std::make_unique<map::testing::BorrowedSource>(file.data(), file.size());
        index.open(*source, header, extraNumber);
    }
};

// Patterns built this way match without regard to case: the tests below find "abc" by typing "ABC"
// and "abce" by typing "abcE".
os::SearchPattern typed(const char16_t* text) { return os::SearchPattern(os::String(text), true); }

// Names of the fixtures by entry id.
const std::vector<std::u16string> kFamily = {u"", u"abc", u"abcd", u"abce"};

// "abc", "abcd" and "abce" under one root, laid out as each version does:
// children after their parent (and, in version 0, the names ending at a
// node behind its children) up to version 4, children first from 5.
HandSection familySection(std::uint32_t version) {
    HandSection s;
    s.version = version;
    s.chars = u"abcde";
    // The three numbers index chars, so {0, 1, 2} is "abc". The characters "d" and "e" occur in
    // nodes only, which lets the short pattern tests show that "d" alone finds nothing.
    s.trigrams = {{0, 1, 2}};
    // Each pair is a group and a code, and an entry holds an index into this table. Type 1
    // therefore reads back as group 2, code 200.
    s.types = {{1, 100}, {2, 200}};
    const bool endsLast = version == 0;
    // Entry order: the names ending at the root first, except in version 0.
    const std::vector<std::uint32_t> ids =
        endsLast ? std::vector<std::uint32_t>{2, 3, 1} : std::vector<std::uint32_t>{1, 2, 3};
    for (const std::uint32_t id : ids) {
        HandEntry e;
        e.id = id;
        // Coordinates derive from the id, so a mixed-up entry shows in its position too: id 3 lies
        // at 1003, 2003.
        e.x = 1000 + id;
        e.y = 2000 + id;
        // Only "abce" gets the second type, so a filter on group 1 has exactly one entry to
        // refuse.
        e.type = id == 3 ? 1 : 0;
        s.entries.push_back(e);
    }
    // These are the entry numbers of "abcd" and "abce". Version 0 stores the ids as 2, 3, 1, which
    // makes them 0 and 1; later versions store 1, 2, 3, which makes them 1 and 2.
    const std::uint32_t dFirst = endsLast ? 0 : 1, eFirst = dFirst + 1;
    if (version <= 4) {
        // A node is its character index, first entry, entry count, distance to its first child (0
        // for a leaf) and a mark on the last sibling. Here the root is node 0 and its child
        // distance counts forward: 0 + 1 is the "d" node.
        s.nodes = {{2, 0, 3, 1, true}, {3, dFirst, 1, 0, false}, {4, eFirst, 1, 0, true}};
        if (version == 0) s.distances = {0, 1};
        s.postings = {{{0, 0}}};
        s.anchors = {{0, 0}};
    } else {
        // With children first, the root is node 2 and the distance counts backward: 2 - 2 is node
        // 0, the "d" node. The posting and the anchor below must name node 2 for the same reason.
        s.nodes = {{3, dFirst, 1, 0, false}, {4, eFirst, 1, 0, true}, {2, 0, 3, 2, true}};
        // There is one list per trigram, and each posting is a node and a position inside that
        // node's run, 0 being the node's own character. An anchor pairs a trigram with the node
        // where names begin.
        s.postings = {{{2, 0}}};
        s.anchors = {{0, 2}};
    }
    return s;
}

// Turns entries into names by their ids, so that expectations hold for every entry order. An id
// beyond the table becomes "?", which fails the comparison instead of reading past the table.
std::vector<std::u16string> names(const std::vector<NameIndexEntry>& entries,
                                  const std::vector<std::u16string>& byId = kFamily) {
    std::vector<std::u16string> out;
    for (const NameIndexEntry& e : entries) out.push_back(e.id < byId.size() ? byId[e.id] : u"?");
    return out;
}

// Makes next characters printable: the list 0, 'd', 'e' becomes "|de".
std::u16string text(const std::vector<char16_t>& chars) {
    std::u16string out;
    for (const char16_t c : chars) out += c ? c : u'|';
    return out;
}

class Family : public ::testing::TestWithParam<std::uint32_t> {
protected:
    // The posting cache is one instance for the whole process, so each version starts without
    // postings left by an earlier test.
    void SetUp() override { TrigramPostingCache::instance().clearAll(); }
};

// The same expectations serve all versions although the stored order differs. In version 0 the
// entry "abc" is stored last, yet a search for "abc" still gives it before "abcd" and "abce".
TEST_P(Family, EveryLayoutAnswersTheSameNames) {
    OpenedSection o(familySection(GetParam()));
    EXPECT_EQ(o.index.version(), GetParam());
    EXPECT_EQ(o.index.entryCount(), 3u);

    struct Case {
        const char16_t* pattern;
        std::vector<std::u16string> found;
        // '|' stands for 0: a name ends here.
        std::u16string next;
    };
    const Case cases[] = {
        {u"abc", {u"abc", u"abcd", u"abce"}, u"|de"},
        {u"ABC", {u"abc", u"abcd", u"abce"}, u"|de"},
        {u"abcd", {u"abcd"}, u"|"},
        {u"abcE", {u"abce"}, u"|"},
        {u"abcde", {}, u""},
        // A character the section does not hold.
        {u"abx", {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
        std::vector<NameIndexEntry> found;
        // The '?' tells a list that was emptied from one that was left alone. A pattern without a
        // match must clear it, while the empty pattern further down must leave it standing.
        std::vector<char16_t> next = {u'?'};
        // The arguments after the pattern are the filter, the entries found, the next characters,
        // the cancel byte and the switch for anchor marking, which is off here.
        o.index.find(typed(c.pattern), nullptr, found, &next, nullptr, 0, 0);
        EXPECT_EQ(names(found), c.found);
        EXPECT_EQ(text(next), c.next);
    }

    // The empty pattern: every entry in entry order, next characters untouched.
    std::vector<NameIndexEntry> all;
    std::vector<char16_t> next = {u'?'};
    o.index.find(os::SearchPattern(), nullptr, all, &next, nullptr, 0, 0);
    ASSERT_EQ(all.size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(all[std::size_t(i)].index, i);
    EXPECT_EQ(text(next), u"?");
}

TEST_P(Family, EntryFieldsAndTypes) {
    OpenedSection o(familySection(GetParam()));
    std::vector<NameIndexEntry> found;
    o.index.find(typed(u"abce"), nullptr, found, nullptr, nullptr, 0, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].x, 1003);
    EXPECT_EQ(found[0].y, 2003);
    EXPECT_EQ(found[0].group, 2u);
    EXPECT_EQ(found[0].code, 200u);
    // 0xFFFF stands for "no class", since the family section has no class table.
    EXPECT_EQ(found[0].cls, 0xFFFF);
    EXPECT_EQ(found[0].flag, 1u);

    // The filter sees group, code, class and extra.
    struct OnlyGroup1 : NameEntryFilter {
        // A nonzero result keeps the entry. The expectations inside run for each entry offered, so
        // they also check the ones that are refused.
        int accept(std::uint32_t group, std::uint32_t code, std::uint16_t cls, std::uint16_t extra) override {
            EXPECT_EQ(cls, 0xFFFF);
            EXPECT_EQ(extra, 0);
            return group == 1 && code == 100;
        }
    } filter;
    found.clear();
    o.index.find(typed(u"abc"), &filter, found, nullptr, nullptr, 0, 0);
    // "abce" has group 2 and code 200 and drops out; the other two share the type with group 1 and
    // code 100.
    EXPECT_EQ(names(found), (std::vector<std::u16string>{u"abc", u"abcd"}));
}

TEST_P(Family, NextCharactersModeGivesNoEndWhereChildrenFollow) {
    OpenedSection o(familySection(GetParam()));
    std::vector<char16_t> next;
    // The 99 must be gone afterwards: the call replaces the list with the trigrams it used, here
    // number 0 for "abc".
    std::vector<std::uint32_t> trigrams = {99};
    o.index.findNextChars(0, typed(u"abc"), nullptr, next, nullptr, trigrams);
    // "abc" itself ends at the root, but the root has children: no 0.
    EXPECT_EQ(text(next), u"de");
    EXPECT_EQ(trigrams, std::vector<std::uint32_t>{0});
    o.index.findNextChars(0, typed(u"abcd"), nullptr, next, nullptr, trigrams);
    // "abcd" is a leaf, so here the end of the name is reported as 0.
    EXPECT_EQ(text(next), u"|");

    // The cancel byte is already set when the call starts, so the call must give up before it
    // touches the next characters.
    const volatile std::uint8_t cancel = 1;
    next = {u'?'};
    o.index.findNextChars(0, typed(u"abc"), nullptr, next, &cancel, trigrams);
    EXPECT_EQ(text(next), u"?");
}

TEST_P(Family, CursorsWalkTheTrie) {
    OpenedSection o(familySection(GetParam()));
    AnchorIterator anchors(o.index, 0);
    ASSERT_FALSE(anchors.atEnd());
    // count() is the number of anchors of the trigram, total() the number of entries below them:
    // one root holding three names.
    EXPECT_EQ(anchors.count(), 1u);
    EXPECT_EQ(anchors.total(), 3u);
    EXPECT_EQ(std::u16string(anchors.trigram(), 3), u"abc");
    // Both kinds of cursor make the same moves. They differ in what they remember: a path cursor
    // keeps all characters from the start, a window cursor just the last three.
    for (const bool path : {false, true}) {
        SCOPED_TRACE(path ? "path" : "window");
        auto c = anchors.createCursor(path);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->character(), u'c');
        std::vector<NameIndexEntry> here;
        EXPECT_EQ(c->entriesHere(here), 1u);
        EXPECT_EQ(names(here), std::vector<std::u16string>{u"abc"});
        // Goes to the first child, "d". The window drops its oldest character, so "abc" becomes
        // "bcd".
        ASSERT_TRUE(c->descend(true));
        EXPECT_EQ(c->depth(), 1u);
        EXPECT_EQ(std::u16string(c->window(), 3), u"bcd");
        here.clear();
        c->entriesHere(here);
        EXPECT_EQ(names(here), std::vector<std::u16string>{u"abcd"});
        // "d" has no children. The failed step leaves the cursor where it was, which the sibling
        // step after it relies on.
        EXPECT_FALSE(c->descend(true));
        ASSERT_TRUE(c->nextSibling(true));
        EXPECT_EQ(std::u16string(c->window(), 3), u"bce");
        // After the step to "e" the path cursor holds "abce", the window cursor "bce".
        EXPECT_EQ(c->pathText().length(), path ? 4u : 3u);
        // The "e" node carries the last-sibling mark, so the scan ends there.
        EXPECT_FALSE(c->nextSibling(true));
        std::uint32_t first = 0, count = 0;
        c->range(first, count);
        EXPECT_EQ(count, 1u);
        ASSERT_TRUE(c->backUp());
        EXPECT_EQ(c->depth(), 0u);
        // One step up has to restore the character that left the window, and both kinds of cursor
        // manage that.
        EXPECT_EQ(std::u16string(c->window(), 3), u"abc");
        EXPECT_FALSE(c->backUp());
    }
    EXPECT_FALSE(anchors.next());
    EXPECT_TRUE(anchors.atEnd());
}

// Covers both sides of each layout change. Version 9 has a test of its own, because it opens but
// gives no cursors.
INSTANTIATE_TEST_SUITE_P(Versions, Family, ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(NameSearchIndex, VersionZeroHasNoMagicAndLaterOnesHaveIt) {
    OpenedSection v0(familySection(0));
    // Joins the first two bytes with the lower one first, so a section starting with 'Y' (0x59)
    // and 0x52 would give 0x5259.
    EXPECT_NE(std::uint32_t(v0.file[v0.header]) | std::uint32_t(v0.file[v0.header + 1]) << 8, 0x5259u);
    OpenedSection v1(familySection(1));
    EXPECT_EQ(v1.file[v1.header], 'Y');
    EXPECT_EQ(v1.index.version(), 1u);
    // The header checksum is the key of the posting cache, so sections of different versions must
    // not agree in it.
    EXPECT_NE(v0.index.headerCrc(), v1.index.headerCrc());
}

TEST(NameSearchIndex, OnePositionAndTwoPositionRulesByVersion) {
    struct Case {
        std::uint32_t version;
        const char16_t* pattern;
        std::size_t found;
    };
    // The one trigram is "abc": before version 8 a pattern may match any of
    // its characters (one position) or either pair; from 8 only its start.
    const Case cases[] = {
        {5, u"a", 3},  {5, u"b", 3},  {5, u"c", 3}, {5, u"ab", 3}, {5, u"bc", 3},
        {5, u"ac", 0}, {5, u"d", 0},  {8, u"a", 3}, {8, u"B", 0},  {8, u"c", 0},
        {8, u"AB", 3}, {8, u"bc", 0}, {8, u"d", 0}, {0, u"c", 3},  {1, u"bc", 3},
    };
    // "ac" finds nothing in version 5, because the two characters of a pair must be neighbours in
    // the trigram. "d" finds nothing in either version, because it is part of no trigram.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "version " << c.version << " pattern "
                     << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
        OpenedSection o(familySection(c.version));
        std::vector<NameIndexEntry> found;
        std::vector<char16_t> next = {u'?'};
        o.index.find(typed(c.pattern), nullptr, found, &next, nullptr, 0, 0);
        EXPECT_EQ(found.size(), c.found);
        // Patterns shorter than a trigram give entries only and leave the next characters alone.
        EXPECT_EQ(text(next), u"?");
    }
}

TEST(NameSearchIndex, ShortPatternsGiveEachEntryOnceThoughRangesNest) {
    // Version 5: "abcd" and "abce" below root "c"; a second trigram "bcd"
    // posts the "d" node.  One position "b" accepts both trigrams; the "d"
    // node (index 0, range [0, 1)) comes first, and the root's wider range,
    // which starts at the same entry, still gives "abce" (and "abcd" once).
    HandSection s;
    s.version = 5;
    s.chars = u"abcde";
    s.trigrams = {{0, 1, 2}, {1, 2, 3}};
    s.types = {{1, 1}};
    s.entries = {{.id = 2}, {.id = 3}};
    // The nodes are "d" with entries [0, 1), "e" with [1, 2) and the root "c" with [0, 2), whose
    // children begin two nodes back.
    s.nodes = {{3, 0, 1, 0, false}, {4, 1, 1, 0, true}, {2, 0, 2, 2, true}};
    s.postings = {{{2, 0}}, {{0, 0}}};
    s.anchors = {{0, 2}};
    OpenedSection o(s);
    std::vector<NameIndexEntry> found;
    o.index.find(typed(u"b"), nullptr, found, nullptr, nullptr, 0, 0);
    EXPECT_EQ(names(found), (std::vector<std::u16string>{u"abcd", u"abce"}));
    found.clear();
    // "ab" is a pair of "abc" but not of "bcd", so just the root's posting is used and the answer
    // comes from a single range.
    o.index.find(typed(u"ab"), nullptr, found, nullptr, nullptr, 0, 0);
    EXPECT_EQ(names(found), (std::vector<std::u16string>{u"abcd", u"abce"}));
}

// "abcdefg" and "abcdefh": the root "c" is a run node carrying "def", then
// the children "g" and "h".  The trigram "def" is posted inside the run.
HandSection runSection(std::uint32_t version) {
    HandSection s;
    s.version = version;
    s.chars = u"abcdefgh";
    s.trigrams = {{0, 1, 2}, {3, 4, 5}};
    s.types = {{1, 1}};
    s.entries = {{.id = 1}, {.id = 2}};
    // A run holds its first entry, its entry count and its characters as indexes into chars:
    // entries 0 and 1 share "def".
    s.runs = {{0, 2, {3, 4, 5}}};
    if (version <= 4) {
        // An entry count of 0 marks a run node, and its first field is then the number of the run
        // instead of an entry. The true range stands in the run itself.
        s.nodes = {{2, 0, 0, 1, true}, {6, 0, 1, 0, false}, {7, 1, 1, 0, true}};
        // Run positions count from 1, so {0, 3} is the third character of the run, "f", where the
        // trigram "def" ends.
        s.postings = {{{0, 0}}, {{0, 3}}};
        s.anchors = {{0, 0}};
    } else {
        s.nodes = {{6, 0, 1, 0, false}, {7, 1, 1, 0, true}, {2, 0, 0, 2, true}};
        s.postings = {{{2, 0}}, {{2, 3}}};
        s.anchors = {{0, 2}};
    }
    return s;
}

const std::vector<std::u16string> kRunNames = {u"", u"abcdefg", u"abcdefh"};

TEST(NameSearchIndex, RunNodesAndRunPositions) {
    // These versions lie on both sides of the change to children first at 5 and of the new rule
    // for short patterns at 8.
    for (const std::uint32_t version : {1u, 4u, 5u, 8u}) {
        SCOPED_TRACE(version);
        TrigramPostingCache::instance().clearAll();
        OpenedSection o(runSection(version));
        struct Case {
            const char16_t* pattern;
            std::size_t found;
            std::u16string next;
            std::u16string nextMode;
        };
        // "abc" stops on the root's own character and sees the run's "d" next; "abcdef" uses up
        // the run and sees the children. "abcdefgh" fails because "h" is a sibling of "g", not its
        // child. "defh" starts from the posting inside the run and goes down from there.
        const Case cases[] = {
            {u"abc", 2, u"d", u""},      {u"abcde", 2, u"f", u"f"}, {u"abcdef", 2, u"gh", u"gh"},
            {u"abcdefg", 1, u"|", u"|"}, {u"abcdx", 0, u"", u""},   {u"abcdefgh", 0, u"", u""},
            {u"defh", 1, u"|", u"|"},    {u"def", 2, u"gh", u"gh"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
            std::vector<NameIndexEntry> found;
            std::vector<char16_t> next;
            o.index.find(typed(c.pattern), nullptr, found, &next, nullptr, 0, 0);
            EXPECT_EQ(found.size(), c.found);
            EXPECT_EQ(text(next), c.next);
            if (std::char_traits<char16_t>::length(c.pattern) > 3) {
                std::vector<std::uint32_t> trigrams;
                o.index.findNextChars(0, typed(c.pattern), nullptr, next, nullptr, trigrams);
                EXPECT_EQ(text(next), c.nextMode);
            }
        }
    }
}

TEST(NameSearchIndex, CursorsStepThroughRuns) {
    OpenedSection o(runSection(8));
    AnchorIterator anchors(o.index, 0);
    EXPECT_EQ(anchors.total(), 2u);
    auto c = anchors.createCursor(true);
    ASSERT_TRUE(c);
    std::vector<NameIndexEntry> here;
    EXPECT_EQ(c->entriesHere(here), 0u);
    // Each step down inside the run moves one character, though the node stays the same. No name
    // ends there and there are no siblings.
    for (const char16_t expected : {u'd', u'e', u'f'}) {
        ASSERT_TRUE(c->descend(true));
        EXPECT_EQ(c->character(), expected);
        EXPECT_FALSE(c->nextSibling(true)) << "inside a run";
        EXPECT_EQ(c->entriesHere(here), 0u);
    }
    // Position 3 is the last character of the run, so the next step down leaves the run for the
    // child "g".
    EXPECT_EQ(c->position().runPosition, 3u);
    EXPECT_NE(c->position().runByte, 0u);
    ASSERT_TRUE(c->descend(true));
    EXPECT_EQ(c->character(), u'g');
    ASSERT_TRUE(c->nextSibling(false));
    EXPECT_EQ(c->character(), u'h');
    EXPECT_EQ(c->entriesHere(here), 1u);
    EXPECT_EQ(names(here, kRunNames), std::vector<std::u16string>{u"abcdefh"});
    EXPECT_EQ(c->pathText(), os::String(u"abcdefh"));
    // Room for four characters and the closing 0, so the seven characters of "abcdefh" are cut to
    // "abcd".
    char16_t buffer[5];
    EXPECT_EQ(c->text(buffer, 5), 4u);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(std::u16string(c->window(), 3), u"efh");

    // A path cursor backs up as far as its path goes, rebuilding its window.
    auto copy = c->clone();
    // The cursor stands on "h", four steps below the root, with the window "efh". Backing up
    // passes "f", "e" and "d" of the run and ends at "c", each step taking the lost first
    // character from the path.
    const char16_t* windows[] = {u"def", u"cde", u"bcd", u"abc"};
    for (const char16_t* w : windows) {
        ASSERT_TRUE(copy->backUp());
        EXPECT_EQ(std::u16string(copy->window(), 3), w);
    }
    EXPECT_FALSE(copy->backUp());
    EXPECT_EQ(c->depth(), 4u) << "the clone is independent";

    // A window cursor backs up once only.
    auto w = anchors.createCursor(false);
    ASSERT_TRUE(w->descend(true));
    ASSERT_TRUE(w->descend(true));
    EXPECT_TRUE(w->backUp());
    // The second step back is refused and must leave the cursor on "d", as the window no longer
    // holds enough to go further.
    EXPECT_FALSE(w->backUp());
    EXPECT_EQ(w->character(), u'd');
}

// "abc abc": the trigram "abc" is posted at the name's start (an anchor)
// and after the blank, so the one entry is reachable through two postings.
// Version 8: a chain of single-child nodes, deepest first.
HandSection twicePostedSection() {
    HandSection s;
    s.chars = u" abc";
    s.trigrams = {{1, 2, 3}};
    s.types = {{1, 1}};
    s.entries = {{.id = 1}};
    // Each child distance of 1 leads one node back: node 4 is the first "c", then come the blank,
    // "a", "b" and node 0, the final "c", where the name ends.
    s.nodes = {
        {3, 0, 1, 0, true}, {2, 0, 1, 1, true}, {1, 0, 1, 1, true}, {0, 0, 1, 1, true}, {3, 0, 1, 1, true}};
    // Node 4 is the "c" of the first "abc" and node 0 that of the second. Only node 4 is an
    // anchor.
    s.postings = {{{4, 0}, {0, 0}}};
    s.anchors = {{0, 4}};
    return s;
}

TEST(NameSearchIndex, EachPostingReportsItsEntriesAndAnchorsMarkThem) {
    TrigramPostingCache::instance().clearAll();
    OpenedSection o(twicePostedSection());
    std::vector<NameIndexEntry> found;
    std::vector<char16_t> next;
    o.index.find(typed(u"abc"), nullptr, found, &next, nullptr, 0, 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].index, 0);
    EXPECT_EQ(found[1].index, 0);
    // The list is in ascending order, not posting order: the end of the name comes from the second
    // posting, yet its 0 stands before the blank from the first.
    EXPECT_EQ(text(next), u"| ");

    // Anchor marking: the posting at the anchor lowers the index by the
    // entry count; the one after the blank does not.
    found.clear();
    o.index.find(typed(u"abc"), nullptr, found, &next, nullptr, 1, 0);
    ASSERT_EQ(found.size(), 2u);
    // The section has one entry, so entry 0 becomes 0 - 1 = -1. A negative index therefore tells
    // that the match is at the start of the name.
    EXPECT_EQ(found[0].index, -1);
    EXPECT_EQ(found[1].index, 0);

    found.clear();
    // Only the first "abc" is followed by a blank and "a", so the second posting drops out and the
    // marked entry remains alone.
    o.index.find(typed(u"abc a"), nullptr, found, &next, nullptr, 1, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, -1);
    EXPECT_EQ(text(next), u"b");
}

TEST(NameSearchIndex, PostingIteratorWalksListsAndMakesCursors) {
    OpenedSection o(twicePostedSection());
    auto it = o.index.createPostingIterator(0, 0);
    EXPECT_EQ(it->trigram().c1, u'a');
    EXPECT_EQ(it->trigram().c3, u'c');
    // -1 means that the trigram has no number of its own to report.
    EXPECT_EQ(it->trigram().number, -1);
    EXPECT_EQ(it->node(), 4u);
    EXPECT_FALSE(it->isLastPosting());
    ASSERT_TRUE(it->nextPosting());
    EXPECT_EQ(it->node(), 0u);
    EXPECT_EQ(it->runPosition(), 0u);
    EXPECT_TRUE(it->isLastPosting());
    EXPECT_FALSE(it->nextPosting());
    EXPECT_TRUE(it->isLastTrigram());
    EXPECT_FALSE(it->nextTrigram());
    // The failed steps left the iterator on the last posting, so this cursor starts at node 0: a
    // leaf with the one entry.
    auto c = it->createCursor();
    std::vector<NameIndexEntry> here;
    EXPECT_EQ(c->entriesHere(here), 1u);
    EXPECT_FALSE(c->descend(false));

    std::vector<TrigramRecord> records;
    o.index.readTrigrams(records);
    ASSERT_EQ(records.size(), 1u);
    // The records carry the characters themselves, not their indexes in the character table.
    EXPECT_EQ(records[0].c2, u'b');
    // Looks an anchor up by its node and gives the anchor's number, or -1 for a node that is none.
    // Node 0 has a posting but is no anchor.
    EXPECT_EQ(o.index.findAnchor(4), 0);
    EXPECT_EQ(o.index.findAnchor(0), -1);
}

TEST(NameSearchIndex, CompareNodesByTheirRanges) {
    OpenedSection family(familySection(8));
    OpenedSection chain(twicePostedSection());
    struct Case {
        NameSearchIndex* index;
        std::uint32_t a, b;
        int expected;
    };
    // -1 means that the first node lies within the second and 1 the reverse. 2 and -2 are for
    // ranges that do not overlap, 2 when the first node comes earlier, as "d" does before "e".
    const Case cases[] = {
        {&family.index, 2, 2, 0},
        {&family.index, 0, 2, -1},
        {&family.index, 2, 0, 1},
        {&family.index, 0, 1, 2},
        {&family.index, 1, 0, -2},
        // Equal ranges: from version 5 the later node is the ancestor.
        {&chain.index, 0, 4, -1},
        {&chain.index, 4, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.index->compareNodes(c.a, c.b), c.expected) << c.a << " " << c.b;
    OpenedSection old(familySection(4));
    // Up to version 4 the parent has the lower number: "d" is node 1 and lies within the root,
    // node 0.
    EXPECT_EQ(old.index.compareNodes(1, 0), -1);
}

TEST(NameSearchIndex, TypingOnReusesThePostingCache) {
    TrigramPostingCache& cache = TrigramPostingCache::instance();
    cache.clearAll();
    OpenedSection o(familySection(8));
    const std::uint32_t key = o.index.headerCrc();
    struct Step {
        const char16_t* pattern;
        std::vector<std::u16string> found;
        std::uint32_t createdLength;
    };
    // createdLength is the length of the pattern for which the cached postings were made. Typing
    // on from "abc" keeps it at 3, and so does deleting back to "abcd". "abce" changes a character
    // already typed, so the entry is made anew at 4; "abc" is then shorter than that and makes it
    // anew at 3.
    const Step steps[] = {
        {u"abc", {u"abc", u"abcd", u"abce"}, 3},
        {u"abcd", {u"abcd"}, 3},
        // The only posting fails here; typing on skips it, deleting back
        // walks it again.
        {u"abcde", {}, 3},
        {u"abcdee", {}, 3},
        {u"abcd", {u"abcd"}, 3},
        {u"abce", {u"abce"}, 4},
        {u"abc", {u"abc", u"abcd", u"abce"}, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.pattern, s.pattern + std::char_traits<char16_t>::length(s.pattern)));
        std::vector<NameIndexEntry> found;
        o.index.find(typed(s.pattern), nullptr, found, nullptr, nullptr, 0, 0);
        EXPECT_EQ(names(found), s.found);
        EXPECT_EQ(cache.createdLength(key), s.createdLength);
    }
    // Making postings anew replaces the section's entry under its key rather than adding another.
    EXPECT_EQ(cache.size(), 1u);

    // Another section with the same header bytes never shares the entry.
    OpenedSection twin(familySection(8));
    ASSERT_EQ(twin.index.headerCrc(), key);
    std::vector<NameIndexEntry> found;
    twin.index.find(typed(u"abcd"), nullptr, found, nullptr, nullptr, 0, 0);
    // The twin has the same key, but its search made the entry anew for the four characters of
    // "abcd". Had it taken over the entry of the first section, the length would still be 3.
    EXPECT_EQ(cache.createdLength(key), 4u);
    cache.clearAll();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(NameSearchIndex, CancelKeepsWhatWasFound) {
    TrigramPostingCache::instance().clearAll();
    OpenedSection o(familySection(8));
    const volatile std::uint8_t cancel = 1;
    std::vector<NameIndexEntry> found;
    std::vector<char16_t> next = {u'?'};
    o.index.find(typed(u"abc"), nullptr, found, &next, &cancel, 0, 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(text(next), u"?");
    // Patterns shorter than a trigram take another way through the search, which must obey the
    // cancel byte as well.
    o.index.find(typed(u"a"), nullptr, found, &next, &cancel, 0, 0);
    EXPECT_TRUE(found.empty());
    // The cancelled walk left the cache usable.
    o.index.find(typed(u"abcd"), nullptr, found, &next, nullptr, 0, 0);
    EXPECT_EQ(names(found), std::vector<std::u16string>{u"abcd"});
}

TEST(NameSearchIndex, EntryFieldWidthsAndOptions) {
    // Version 8 with box, flag bit and classes; x and y widths stored as 0
    // (32 bits); the extra value sized by the opener's number.
    HandSection s = familySection(8);
    s.flags = 1 | 2 | 8;
    s.xWidth = 0;
    s.yWidth = 0;
    s.classes = {7, 9};
    // The width follows from the number given to open(): 5 is 101 in binary and takes three bits.
    // Writer and reader must agree on it, or the fields after it shift.
    s.extraWidth = 3;  // bitLength(5)
    for (HandEntry& e : s.entries) {
        // All 32 bits are used, and the reader returns them as a signed number: 0xFFFFFFFE reads
        // as -2.
        e.x = 0xFFFFFFFEu;
        e.y = 0x80000000u + e.id;
        e.flag = e.id == 2 ? 0 : 1;
        // The entry holds an index into the classes, so index 1 reads back as class 9. Only the
        // entry searched for below gets it.
        e.cls = e.id == 2 ? 1 : 0;
        e.box = {10, 20, 30, 40 + e.id};
    }
    s.extras = {5, 4, 3};
    OpenedSection o(s, 5);
    std::vector<NameIndexEntry> found;
    o.index.find(typed(u"abcd"), nullptr, found, nullptr, nullptr, 0, 0);
    ASSERT_EQ(found.size(), 1u);
    const NameIndexEntry& e = found[0];
    EXPECT_EQ(e.x, -2);
    EXPECT_EQ(std::uint32_t(e.y), 0x80000002u);
    EXPECT_EQ(e.flag, 0u);
    EXPECT_EQ(e.cls, 9);
    EXPECT_EQ(e.x0, 10);
    EXPECT_EQ(e.y1, 42);
    // Extra values are stored by entry number. "abcd" is entry 1 in this layout and so gets 4.
    EXPECT_EQ(e.extra, 4);

    // Versions 2 and 3 take a 10-bit extra value from flag bit 2; without
    // one the reader's default extra value is given.
    HandSection v2 = familySection(2);
    v2.flags = 1 | 4;
    v2.extraWidth = 10;
    // The values exceed 255, so a reader taking just eight bits would fail; ten bits reach to
    // 1023.
    v2.extras = {1000, 1001, 1002};
    OpenedSection o2(v2);
    NameIndexEntry read;
    o2.index.readEntry(2, read);
    EXPECT_EQ(read.extra, 1002);
    OpenedSection o8(familySection(8));
    o8.index.setDefaultExtra(12);
    o8.index.readEntry(0, read);
    EXPECT_EQ(read.extra, 12);
}

TEST(NameSearchIndex, CopySectionKeepsItReadable) {
    OpenedSection o(familySection(8));
    // Three bytes in front place the copy at another offset than the original, so the header
    // offset returned must take the output position into account.
    std::vector<std::uint8_t> copy(3, 0);
    struct VectorOut : os::OutputStream {
        std::vector<std::uint8_t>* bytes;
        void close() override {}
        const os::String& name() const override { return os::String::emptyString(); }
        void flush() override {}
        void writeByte(std::uint8_t b) override { bytes->push_back(b); }
        std::uint32_t write(const void* data, std::uint32_t n) override {
            bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                          static_cast<const std::uint8_t*>(data) + n);
            return n;
        }
        std::int64_t tell() override { return std::int64_t(bytes->size()); }
        // Seeking does nothing, so the copy can come out right only if the section is written from
        // front to back.
        void seek(std::int64_t, std::int32_t) override {}
    } out;
    out.bytes = &copy;
    const std::uint64_t header = o.index.copySection(out);
    // Eight bytes of the hand-made file do not belong to the section and are not copied.
    EXPECT_EQ(copy.size(), 3 + o.file.size() - 8);
    map::testing::BorrowedSource source(copy.data(), copy.size());
    NameSearchIndex again;
    again.open(source, header, 0);
    std::vector<NameIndexEntry> found;
    again.find(typed(u"abce"), nullptr, found, nullptr, nullptr, 0, 0);
    EXPECT_EQ(names(found), std::vector<std::u16string>{u"abce"});
}

TEST(NameSearchIndex, VersionNineOpensButGivesNoCursor) {
    OpenedSection o(familySection(8));
    // Changes the version byte in the very bytes the source lends out. The new reader sees 9,
    // while the reader opened earlier keeps working as version 8.
    o.file[o.header + 4] = 9;
    NameSearchIndex nine;
    nine.open(*o.source, o.header, 0);
    EXPECT_EQ(nine.version(), 9u);
    const char16_t start[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(nine.createCursor(2, 0, start), nullptr);
    EXPECT_NE(o.index.createCursor(2, 0, start), nullptr);
}

TEST(NameSearchIndex, DamagedSectionsThrowInsteadOfReadingWild) {
    struct Case {
        const char* what;
        HandSection section;
        const char16_t* pattern;
    };
    std::vector<Case> cases;
    {
        HandSection s = familySection(8);
        s.claimedEntries = 0x7FFFFFFF;
        cases.push_back({"entries the file cannot hold", s, nullptr});
    }
    {
        HandSection s = familySection(1);
        // The root is node 0 here and the table has three nodes, so a distance of 255 points far
        // beyond it.
        s.nodes[0].child = 255;
        cases.push_back({"a child beyond the node table", s, u"abcd"});
    }
    {
        HandSection s = familySection(8);
        // The root, node 2, now claims one entry, while "d" and "e" below it hold one each.
        s.nodes[2].count = 1;
        cases.push_back({"children holding more than their parent", s, u"abc"});
    }
    {
        HandSection s = familySection(8);
        // A count of 0 turns the root into a run node, and 3 becomes a run number although the
        // section has no runs.
        s.nodes[2].count = 0;
        s.nodes[2].first = 3;
        cases.push_back({"a run that does not exist", s, u"abc"});
    }
    {
        HandSection s = familySection(8);
        // The table has two types, so 3 is out of range. The empty pattern reads every entry and
        // is certain to meet it.
        s.entries[0].type = 3;
        cases.push_back({"a type outside the table", s, u""});
    }
    {
        HandSection s = familySection(8);
        s.postings = {{{250, 0}}};
        cases.push_back({"a posting beyond the node table", s, u"abc"});
    }
    {
        // Siblings have characters of their own: more children than the
        // character table has characters is damage, not a longer scan.
        HandSection s = familySection(0);
        s.nodes = {{2, 0, 3, 1, true}};
        for (int i = 0; i < 8; ++i) s.nodes.push_back({3, 0, 0, 0, false});
        // Nine siblings against five characters in the table. Only this last node has the closing
        // mark, so a scan trusting the marks alone would read them all.
        s.nodes.push_back({4, 0, 0, 0, true});
        cases.push_back({"more siblings than characters", s, u"abc"});
    }
    {
        // The root's children scan climbs back onto the root itself: each
        // typed "c" goes round once more until the pattern ends, and then
        // the children hold more than the root.
        HandSection s = familySection(8);
        // Node 1 is the root and its children begin at node 0, "e", which is not marked last. The
        // scan goes on to node 1 itself, which matches "c", and the same round starts again.
        s.nodes = {{4, 0, 1, 0, false}, {2, 0, 1, 1, false}, {2, 0, 1, 1, false}};
        s.postings = {{{1, 0}}};
        s.anchors = {{0, 1}};
        s.entries.resize(1);
        cases.push_back(
            {"looping children", s, u"abcccccccccccccccccccccccccccccccccccccccccccccccccccccccc"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t header = 0;
        const std::vector<std::uint8_t> file = testing::buildHandSection(c.section, header);
        map::testing::BorrowedSource source(file.data(), file.size());
        // The damage may show on opening, in the search or in the next-characters call, so all
        // three stand in one block and a throw from any of them passes.
        EXPECT_THROW(
            {
                NameSearchIndex index;
                index.open(source, header, 0);
                std::vector<NameIndexEntry> found;
                std::vector<char16_t> next;
                TrigramPostingCache::instance().clearAll();
                index.find(typed(c.pattern ? c.pattern : u""), nullptr, found, &next, nullptr, 0, 0);
                std::vector<std::uint32_t> trigrams;
                index.findNextChars(0, typed(c.pattern ? c.pattern : u""), nullptr, next, nullptr, trigrams);
            },
            os::Exception);
    }

    // A file cut inside its header.
    std::uint32_t header = 0;
    std::vector<std::uint8_t> file = testing::buildHandSection(familySection(8), header);
    // Six bytes keep the version byte at offset 4 but cut off what follows, so open() must fail
    // while reading the header.
    file.resize(header + 6);
    map::testing::BorrowedSource cut(file.data(), file.size());
    NameSearchIndex index;
    EXPECT_THROW(index.open(cut, header, 0), os::Exception);
    // A failed open() must leave the reader closed, not half set up.
    EXPECT_FALSE(index.isOpen());
}

// The nameindex_fuzz corpus: sections of the writer in the layouts that
// differ, the hand-made ones above (runs, a name posted twice, a summary
// behind the section), each with a pattern that walks it.
std::vector<std::uint8_t> fuzzInput(std::uint32_t header, std::uint32_t summary,
                                    const std::u16string& pattern, const std::vector<std::uint8_t>& file) {
    // The input is the header and summary offsets as four bytes each, the pattern's length in one
    // byte, its characters in two bytes each, low byte first, and then the file. For "lind" the
    // file begins after 4 + 4 + 1 + 8 = 17 bytes. Both offsets count from the start of the file,
    // not of the input.
    std::vector<std::uint8_t> out;
    for (const std::uint32_t v : {header, summary}) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    // One byte holds the length, so a pattern may have at most 255 characters.
    out.push_back(std::uint8_t(pattern.size()));
    for (const char16_t c : pattern) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

map::testing::FuzzSeeds nameIndexFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    std::vector<map::writer::NameSearchName> names;
    for (const char16_t* n : {u"Lindenstra\u00dfe", u"Alte Linde", u"Am Lindenhof 2", u"B-Weg", u"ab"}) {
        map::writer::NameSearchName name;
        name.name = n;
        // The size before the name is added serves as a running number, so the ids go from 0 to 4
        // and the groups alternate between 0 and 1.
        name.entry.objectId = std::uint32_t(names.size());
        name.entry.typeGroup = std::uint32_t(names.size() % 2);
        names.push_back(name);
    }
    for (const std::uint32_t version : {0u, 1u, 5u, 8u}) {
        map::writer::NameSearchOptions options;
        options.version = version;
        const auto section = map::writer::writeNameSearchSection(names, options);
        seeds.emplace_back("writer_v" + std::to_string(version),
                           fuzzInput(section.header, 0, u"lind", section.bytes));
    }
    // Each build below overwrites this offset, so a seed must be put together before the next
    // section is built.
    std::uint32_t header = 0;
    const std::vector<std::uint8_t> runs = testing::buildHandSection(runSection(1), header);
    seeds.emplace_back("runs_v1", fuzzInput(header, 0, u"abcdef", runs));
    std::vector<std::uint8_t> twice = testing::buildHandSection(twicePostedSection(), header);
    seeds.emplace_back("posted_twice", fuzzInput(header, 0, u"abc a", twice));
    std::vector<std::uint8_t> family = testing::buildHandSection(familySection(8), header);
    // The summary is appended to the same vector, so this must come before fuzzInput() copies the
    // bytes. The other seeds pass 0 for a file without a summary.
    const std::uint32_t summary =
        testing::appendHandSummary(family, {{false, {0}}, {false, {1}}, {true, {}}}, 2, 2);
    seeds.emplace_back("summary", fuzzInput(header, summary, u"abc", family));
    const std::vector<std::uint8_t> old = testing::buildHandSection(familySection(0), header);
    seeds.emplace_back("version0_short", fuzzInput(header, 0, u"b", old));
    return seeds;
}

TEST(NameSearchIndex, FuzzSeedCorpusIsWrittenByTheTests) {
    // The seeds are compared with the committed corpus, so a change to fuzzInput() or to a section
    // builder above also changes what the corpus has to contain.
    map::testing::expectCommittedFuzzSeeds(__FILE__, "nameindex_fuzz", nameIndexFuzzSeeds());
}

}  // namespace
}  // namespace search
