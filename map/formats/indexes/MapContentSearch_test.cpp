#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/indexes/MapContentReader.h"
#include "map/testing/HandMadeIndex.h"
#include "mapwriter/TrieWriter.h"

namespace map {
namespace {

using writer::TrieWriter;

os::String str(const std::u16string& s) { return os::String(s.data(), std::uint32_t(s.size())); }

// Counts the words read at one position of the stream.
class WatchedStream : public os::CMemoryInputStream {
public:
    WatchedStream(const void* data, std::uint32_t size) : os::CMemoryInputStream(data, size) {}
    std::uint32_t readUInt32() override {
        if (tell() == watched) ++reads;
        return os::CMemoryInputStream::readUInt32();
    }
    std::int64_t watched = -1;
    int reads = 0;
};

struct Index {
    explicit Index(const std::vector<std::pair<std::u16string, std::uint32_t>>& names) {
        TrieWriter w;
        for (const auto& [name, object] : names) w.add(name, object);
        data = w.write(TrieWriter::HeaderForm::Fixed, &layout);
        stream = std::make_unique<WatchedStream>(data.data(), std::uint32_t(data.size()));
        reader.open(*stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
    }
    std::vector<std::uint8_t> data;
    TrieWriter::Layout layout;
    std::unique_ptr<WatchedStream> stream;
    MapContentReader reader;
};

const std::vector<std::pair<std::u16string, std::uint32_t>> kSmall = {
    {u"MAIN", 1},   {u"MAINZ", 2}, {u"MAN", 3},         {u"MANNHEIM", 4}, {u"MAINTAL", 5},
    {u"BERLIN", 6}, {u"BONN", 7},  {u"MAIN STREET", 8}, {u"MAIL", 9},
};

// The general configuration of the name searches: one error from two
// characters on, two from five.
os::SearchPattern fuzzy(const std::u16string& text) {
    os::SearchPattern p(str(text), false);
    p.addErrorStep(2, 1);
    p.addErrorStep(5, 2);
    return p;
}

os::SearchPattern exact(const std::u16string& text) { return os::SearchPattern(str(text), false); }

struct Result {
    std::uint32_t cost;
    std::vector<std::uint32_t> objects;
    bool operator==(const Result& o) const { return cost == o.cost && objects == o.objects; }
};

// The result ranges in the order found, each with its error count.
std::vector<Result> ranges(MapContentReader& r) {
    std::vector<Result> out;
    for (;;) {
        r.step();
        if (r.position() >= r.end()) break;
        Result result{r.resultCost(), {}};
        std::uint32_t object;
        while (r.position() < r.end() && r.nextEntry(object)) result.objects.push_back(object);
        out.push_back(result);
    }
    return out;
}

TEST(MapContentSearchTest, ExactResultsComeBeforeResultsWithOneError) {
    Index index(kSmall);
    index.reader.seek(fuzzy(u"MAN"), false);
    const std::vector<Result> got = ranges(index.reader);
    ASSERT_FALSE(got.empty());
    // MAN and MANNHEIM match exactly; MAIN and its longer names sort before
    // MAN but need one error, so they come after.
    EXPECT_EQ(got.front(), (Result{0, {3, 4}}));
    std::vector<std::uint32_t> withError;
    for (std::size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cost, 1u);
        withError.insert(withError.end(), got[i].objects.begin(), got[i].objects.end());
    }
    // In path order: MAIL, MAIN, MAIN STREET, MAINTAL, MAINZ.
    const std::vector<std::uint32_t> want = {9, 1, 8, 5, 2};
    EXPECT_EQ(withError, want);
}

TEST(MapContentSearchTest, WithoutErrorsOnlyTheTypedPrefixMatches) {
    Index index(kSmall);
    index.reader.seek(exact(u"MAI"), false);
    const std::vector<Result> got = ranges(index.reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Result{0, {9, 1, 8, 5, 2}}));
    index.reader.seek(exact(u"MAX"), false);
    EXPECT_TRUE(ranges(index.reader).empty());
}

TEST(MapContentSearchTest, WholeWordsNeedTheNameToEndOrASeparatorToFollow) {
    struct Case {
        std::vector<std::pair<std::u16string, std::uint32_t>> names;
        std::u16string query;
        // Each object found with the name it was filed under, by object.
        std::vector<std::pair<std::uint32_t, std::u16string>> found;
    };
    const Case cases[] = {
        // MAIN continues only with letters in MAINZ: no result there.
        {{{u"MAIN", 1}, {u"MAINZ", 2}}, u"MAIN", {{1, u"MAIN"}}},
        {{{u"MAIN", 1}, {u"MAINZ", 2}}, u"MAI", {}},
        // A blank may follow MAIN: the name that goes on after it counts.
        {{{u"MAIN STREET", 1}, {u"MAINZ", 2}, {u"MAINTAL", 3}}, u"MAIN", {{1, u"MAIN STREET"}}},
        {{{u"MAIN", 1}, {u"MAIN STREET", 2}, {u"MAINZ", 3}}, u"MAIN", {{1, u"MAIN"}, {2, u"MAIN STREET"}}},
        // MAIN's own entry is reported alone while it has several longer
        // continuations: its name needs no walk over them.
        {{{u"MAIN", 1}, {u"MAIN STREET", 2}, {u"MAINZ", 3}, {u"MAIN ROAD", 4}, {u"MAINAU", 5}},
         u"MAIN",
         {{1, u"MAIN"}, {2, u"MAIN STREET"}, {4, u"MAIN ROAD"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()) + " among " +
                     std::to_string(c.names.size()));
        Index index(c.names);
        os::SearchPattern q = exact(c.query);
        q.endAtWord = true;
        index.reader.seek(q, false);
        std::vector<std::pair<std::uint32_t, std::u16string>> got;
        std::uint32_t object;
        while (index.reader.nextEntry(object)) {
            os::String text;
            index.reader.currentMatchText(text);
            got.emplace_back(object, std::u16string(text.c_str(), text.length()));
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.found);
    }
}

struct Hints {
    std::u16string available;
    std::u16string all;
    bool complete;
};

Hints hintsFor(MapContentReader& r, const std::u16string& typed, const os::BitSet* bits = nullptr) {
    r.seek(exact(typed), true);
    r.skipToEnd();
    NextCharSet set;
    bool complete = true;
    r.nextCharacters(set, bits, &complete);
    Hints h{{}, {}, complete};
    for (std::uint16_t c : set.available) h.available += char16_t(c);
    for (std::uint16_t c : set.all) h.all += char16_t(c);
    return h;
}

TEST(MapContentSearchTest, KeyboardHintsOfferWhatMayFollow) {
    Index index(kSmall);
    MapContentReader& r = index.reader;

    Hints h = hintsFor(r, u"MA");
    EXPECT_EQ(h.available, u"IN");
    EXPECT_FALSE(h.complete);  // only a prefix of names
    EXPECT_EQ(h.all, u" ABEHILMNORSTZ");

    h = hintsFor(r, u"MAIN");
    EXPECT_EQ(h.available, u" TZ");
    EXPECT_TRUE(h.complete);

    h = hintsFor(r, u"MAN");
    EXPECT_EQ(h.available, u"N");
    EXPECT_TRUE(h.complete);

    h = hintsFor(r, u"B");
    EXPECT_EQ(h.available, u"EO");
    EXPECT_FALSE(h.complete);

    // Objects outside the caller's set offer nothing: only MANNHEIM (4) counts.
    os::BitSet only = os::BitSet::create(16);
    only.set(4, true);
    h = hintsFor(r, u"MA", &only);
    EXPECT_EQ(h.available, u"N");
    h = hintsFor(r, u"MAN", &only);
    EXPECT_EQ(h.available, u"N");
    EXPECT_FALSE(h.complete);  // MAN itself is not in the set
}

TEST(MapContentSearchTest, CompleteWordsAddTheSeparatorsInOrder) {
    Index index(kSmall);
    const Hints h = hintsFor(index.reader, u"MAN");
    ASSERT_TRUE(h.complete);
    std::vector<std::uint16_t> available(h.available.begin(), h.available.end());
    MapContentReader::appendWordSeparators(available);
    EXPECT_EQ(std::u16string(available.begin(), available.end()), u"N ,:-&.\\/;\"'()");
    // A separator that is already offered is not offered twice.
    std::vector<std::uint16_t> withBlank = {u' ', u'T'};
    MapContentReader::appendWordSeparators(withBlank);
    EXPECT_EQ(std::u16string(withBlank.begin(), withBlank.end()), u" T,:-&.\\/;\"'()");
}

TEST(MapContentSearchTest, WordMarkersAreOfferedAsBlanks) {
    Index index({{u"MAIN\x1E"
                  u"STR",
                  1},
                 {u"MAIN\x1F"
                  u"X",
                  2},
                 {u"MAINZ", 3}});
    const Hints h = hintsFor(index.reader, u"MAIN");
    EXPECT_EQ(h.available, u"  Z");  // 30 and 31 each appear as a blank
    EXPECT_EQ(h.all.substr(0, 2), u"  ");
}

TEST(MapContentSearchTest, ALongerQueryContinuesAndAChangedOneStartsOver) {
    // A long first label keeps the root's record alone in the first word
    // of the node area, so reading it shows a walk from the root.
    Index index({{u"WESTERWALDSTRASSENVERKEHRSAMT", 1},
                 {u"WESTERWALDSTRASSENVERKEHRSAMTX", 2},
                 {u"WESTERWALDSTRASSENVERKEHRSBUERO", 3}});
    MapContentReader& r = index.reader;
    r.seek(fuzzy(u"W"), false);
    ranges(r);
    index.stream->watched = std::int64_t(index.layout.nodesAt & ~std::size_t(3));

    // Other settings than the last query's: from the root.
    r.seek(exact(u"WESTERWALDSTRASSENVERKEHRS"), false);
    EXPECT_EQ(ranges(r).size(), 1u);
    const int fromRoot = index.stream->reads;
    EXPECT_GT(fromRoot, 0);

    // Only adds characters: continues from the nodes already reached.
    r.seek(exact(u"WESTERWALDSTRASSENVERKEHRSA"), false);
    EXPECT_EQ(ranges(r), (std::vector<Result>{{0, {1, 2}}}));
    EXPECT_EQ(index.stream->reads, fromRoot);

    // A typed character changed: back to the root.
    r.seek(exact(u"WESTERWALDSTRASSENVERKEHRSB"), false);
    EXPECT_EQ(ranges(r), (std::vector<Result>{{0, {3}}}));
    EXPECT_GT(index.stream->reads, fromRoot);

    // Other settings never continue either.
    const int before = index.stream->reads;
    r.seek(fuzzy(u"WESTERWALDSTRASSENVERKEHRSBU"), false);
    EXPECT_EQ(ranges(r).front(), (Result{0, {3}}));
    EXPECT_GT(index.stream->reads, before);
}

TEST(MapContentSearchTest, ACharacterOutsideTheAlphabetMatchesNothingExactly) {
    Index index(kSmall);
    index.reader.seek(exact(u"MQ"), false);
    EXPECT_TRUE(ranges(index.reader).empty());
    EXPECT_FALSE(index.reader.skipToEnd());
    // With an error allowed the other characters still find names.
    index.reader.seek(fuzzy(u"MAQN"), false);
    EXPECT_TRUE(index.reader.skipToEnd());
}

TEST(MapContentReaderTest, ObjectPositionsAreMappedOncePerFirstCharacter) {
    Index index(kSmall);
    MapContentReader& r = index.reader;
    index.stream->watched = std::int64_t(index.layout.entriesAt & ~std::size_t(3));
    EXPECT_EQ(r.objectPosition(3, u'M'), 5);  // after MAIL, MAIN, MAIN STREET, MAINTAL, MAINZ
    const int reads = index.stream->reads;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(r.objectPosition(4, u'M'), 6);
    EXPECT_EQ(r.objectPosition(1, u'Q'), -1);  // not in the alphabet: the map stays
    EXPECT_EQ(r.objectPosition(9, u'M'), 0);
    EXPECT_EQ(index.stream->reads, reads);
    // Every seek forgets the map.
    r.seek(exact(u"M"), false);
    EXPECT_EQ(r.objectPosition(9, u'M'), 0);
    EXPECT_GT(index.stream->reads, reads);
}

// --- Longer queries against fresh searches -------------------------------

using Names = std::vector<std::pair<std::u16string, std::uint32_t>>;

// Every (cost, object) the search reports, sorted: continuing may cut the
// ranges differently, but must find the same objects at the same costs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> costsOf(MapContentReader& r) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Result& result : ranges(r)) {
        for (std::uint32_t object : result.objects) out.emplace_back(result.cost, object);
    }
    std::sort(out.begin(), out.end());
    return out;
}

Hints hintsAfterSearch(MapContentReader& r) {
    r.skipToEnd();
    NextCharSet set;
    bool complete = true;
    r.nextCharacters(set, nullptr, &complete);
    Hints h{{}, {}, complete};
    for (std::uint16_t c : set.available) h.available += char16_t(c);
    return h;
}

TEST(MapContentSearchTest, AGrowingAllowanceFindsWhatTheShorterQueryDropped) {
    // AXYDE needs two errors against ABCDE; ABCD allows only one, so its
    // search drops the node, and ABCDE must meet it again.
    const Names names = {{u"ABCDE", 1}, {u"AXYDE", 2}};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {{0, 1}, {2, 2}};
    {
        Index fresh(names);
        fresh.reader.seek(fuzzy(u"ABCDE"), false);
        ASSERT_EQ(costsOf(fresh.reader), want);
    }
    for (const bool collectNext : {false, true}) {
        SCOPED_TRACE(collectNext);
        Index index(names);
        index.reader.seek(fuzzy(u"ABCD"), collectNext);
        ranges(index.reader);
        index.reader.seek(fuzzy(u"ABCDE"), collectNext);
        EXPECT_EQ(costsOf(index.reader), want);
    }
}

// The search configurations the property test runs: exact, the general
// one, a steeper one, and one with a longer exact prefix.
os::SearchPattern configured(const std::u16string& text, int configuration) {
    os::SearchPattern p(str(text), false);
    switch (configuration) {
    case 1:
        p.addErrorStep(2, 1);
        p.addErrorStep(5, 2);
        break;
    case 2:
        p.addErrorStep(1, 1);
        p.addErrorStep(3, 2);
        p.addErrorStep(6, 3);
        break;
    case 3:
        p.addErrorStep(4, 1);
        break;
    default:
        break;
    }
    return p;
}

TEST(MapContentSearchTest, ContinuedSearchesFindWhatFreshOnesFind) {
    std::mt19937 random(27);
    const std::u16string letters = u"ABCD";
    auto word = [&](std::size_t minLength, std::size_t maxLength) {
        std::u16string w;
        const std::size_t length = minLength + random() % (maxLength - minLength + 1);
        for (std::size_t i = 0; i < length; ++i) w += letters[random() % letters.size()];
        return w;
    };
    for (int trie = 0; trie < 100; ++trie) {
        Names names;
        const std::size_t count = 3 + random() % 18;
        for (std::uint32_t i = 0; i < count; ++i) names.emplace_back(word(1, 7), i + 1);
        Index index(names);
        Index fresh(names);
        for (int configuration = 0; configuration < 4; ++configuration) {
            const std::u16string query = word(2, 7);
            const std::u16string prefix = query.substr(0, 1 + random() % (query.size() - 1));
            for (const bool collectNext : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "trie " << trie << " configuration " << configuration << " "
                             << std::string(prefix.begin(), prefix.end()) << " -> "
                             << std::string(query.begin(), query.end()) << " collectNext " << collectNext);
                index.reader.seek(configured(prefix, configuration), collectNext);
                ranges(index.reader);
                index.reader.seek(configured(query, configuration), collectNext);
                fresh.reader.seek(configured(u"DDDDDDDDDDDDDDDD", configuration), collectNext);
                fresh.reader.seek(configured(query, configuration), collectNext);
                if (!collectNext) {
                    EXPECT_EQ(costsOf(index.reader), costsOf(fresh.reader));
                    continue;
                }
                const Hints continued = hintsAfterSearch(index.reader);
                const Hints started = hintsAfterSearch(fresh.reader);
                EXPECT_EQ(continued.available, started.available);
                EXPECT_EQ(continued.complete, started.complete);
            }
        }
    }
}

// --- Keyboard hints with errors allowed ----------------------------------

Hints fuzzyHints(MapContentReader& r, const os::SearchPattern& query) {
    r.seek(query, true);
    return hintsAfterSearch(r);
}

TEST(MapContentSearchTest, FuzzyHintsWalkExactlyOnlyWhileTheNextCharacterAllowsNoError) {
    const Names names = {{u"ABCD", 1}, {u"ABXY", 2}, {u"AQCD", 3}, {u"BBCD", 4}};
    Index index(names);
    MapContentReader& r = index.reader;
    struct Case {
        const char* what;
        std::u16string typed;
        int configuration;
        std::u16string available;
    };
    const Case cases[] = {
        // One typed character, the next one allows an error: every name
        // whose first two characters are within one error of "A?" counts,
        // and BBCD (an error at the first character) too.
        {"general, next allows an error", u"A", 1, u"BCQX"},
        // The exact prefix is three characters: while the next character
        // lies inside it, the walk follows the typed ones exactly.
        {"exact prefix ahead", u"A", 3, u"BQ"},
        {"exact prefix ahead, two typed", u"AB", 3, u"CX"},
        // At the exact prefix's end the walk expands every child, but the
        // typed text itself still allows no error: ABXY and AQCD stay out.
        {"exact prefix reached", u"ABC", 3, u"D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fuzzyHints(r, configured(c.typed, c.configuration)).available, c.available);
    }
}

TEST(MapContentSearchTest, NamesEndingAtARejectedNodeStillOfferTheirHints) {
    // AA allows one error, its next character two.  DD is too far from AA
    // but may still grow into a match, so the search walks on into DDCB;
    // the names ending at DD itself (object 1) are kept apart as a pending
    // part, and only that part offers what may follow them.
    Index index({{u"DD", 1}, {u"DDCB", 2}, {u"AB", 3}});
    struct Case {
        std::uint32_t object;  // 0: every object counts
        std::u16string available;
        bool complete;
    };
    const Case cases[] = {{0, u"ABCD", true}, {1, u"D", false}, {2, u"CD", false}, {3, u"AB", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        os::BitSet only = os::BitSet::create(8);
        only.set(c.object, true);
        index.reader.seek(configured(u"AA", 2), true);
        index.reader.skipToEnd();
        NextCharSet set;
        bool complete = false;
        index.reader.nextCharacters(set, c.object ? &only : nullptr, &complete);
        EXPECT_EQ(std::u16string(set.available.begin(), set.available.end()), c.available);
        EXPECT_EQ(complete, c.complete);
    }
}

// --- Damage that multiplies the work ------------------------------------

// The 26 one-letter names A to Z (objects 1 to 26) written by hand.  With
// cyclic set, every child offset of the root points back at the root, so
// every walk down meets the root's 26 children again at each level; padding
// bytes follow the entries table.
std::vector<std::uint8_t> letterTrie(bool cyclic, std::size_t padding) {
    constexpr std::uint32_t kLetters = 26;
    testing::HandMadeIndex index{.childCountCodes = {{0, 1}, {kLetters, 1}},
                                 .entryWidth = 5,  // bit length of 26
                                 .childOffsetWidth = 10,
                                 .paddingAfterEntries = padding};
    index.nodes.resize(1 + kLetters);
    for (std::uint32_t c = 0; c < kLetters; ++c) {
        index.alphabet.push_back(char16_t(u'A' + c));
        index.nodes[0].children.push_back({c, cyclic ? 0 : 1 + c});
        index.nodes[1 + c].firstEntry = c;
        index.entries.push_back(c + 1);
    }
    return index.bytes();
}

TEST(MapContentSearchTest, TheLetterTrieIsSound) {
    std::vector<std::uint8_t> data = letterTrie(false, 0);
    os::CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));
    MapContentReader r;
    r.open(stream, exact(u"M"), false, MapContentReader::kFixedHeader);
    EXPECT_EQ(costsOf(r), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 13}}));
    r.seek(fuzzy(u"QX"), false);
    EXPECT_EQ(costsOf(r), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 17}}));
    os::String text;
    r.textOfObject(text, 26, u'Z');
    EXPECT_TRUE(text.equals(str(u"Z")));
}

TEST(MapContentSearchTest, ChildrenPointingBackAtTheRootEndInTheFormatErrorQuickly) {
    std::vector<std::uint8_t> data = letterTrie(true, 100 * 1024);
    const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        const char* what;
        std::function<void(MapContentReader&)> run;
    };
    const Case cases[] = {
        {"8 characters", [](MapContentReader& r) { r.seek(fuzzy(u"QWERTZUI"), false), r.skipToEnd(); }},
        {"26 characters", [&](MapContentReader& r) { r.seek(fuzzy(alphabet), false), r.skipToEnd(); }},
        {"every entry collected",
         [&](MapContentReader& r) {
             r.seek(fuzzy(alphabet), false);
             os::BitSet bits = os::BitSet::create(32);
             r.collectEntries(bits);
         }},
        {"keyboard hints",
         [](MapContentReader& r) {
             r.seek(fuzzy(u"QWERTZUI"), true);
             r.skipToEnd();
             NextCharSet set;
             r.nextCharacters(set, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));
        MapContentReader r;
        r.open(stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(c.run(r), MapFormatException);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

}  // namespace
}  // namespace map
