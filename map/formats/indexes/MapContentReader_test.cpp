/*
 * Builds map name indexes in memory, reads them back through MapContentReader and checks lookups,
 * searches, object positions and memory release. Sound indexes come from TrieWriter. Tries the
 * writer would not produce come from testing::HandMadeIndex, whose builders take a value that
 * makes them sound or damaged. Most tests wrap the bytes in Opened, which opens the reader at
 * once, and then either call findExact and objectAt or call seek and drain the results. Damage has
 * to surface as MapFormatException, on opening or on the first walk that meets it. The last part
 * turns the same builders into the seed corpus of a fuzz target.
 */
#include "map/formats/indexes/MapContentReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/HandMadeIndex.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/TrieWriter.h"

namespace map {
namespace {

using writer::TrieWriter;

// The length is passed along, so the text is not cut at a zero character, and u16 turns the result
// back the same way. The cast limits a text to 32-bit lengths.
os::String str(const std::u16string& s) { return os::String(s.data(), std::uint32_t(s.size())); }
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// One name and the number stored for it. A list may hold the same name twice with different
// numbers, as kSmall does with MAIN, and both become entries of the index.
struct Named {
    std::u16string name;
    std::uint32_t object;
};

// Object numbers follow the order of the list.
const std::vector<Named> kSmall = {
    {u"MAIN", 1},    {u"MAINZ", 2},  {u"MAN", 3},  {u"MANNHEIM", 4},
    {u"MAINTAL", 5}, {u"BERLIN", 6}, {u"BONN", 7}, {u"MAIN", 8},
};

// Names are added in list order, which need not be sorted: kSmall starts with MAIN, yet BERLIN
// comes first in the index. The layout, when asked for, receives the places of the parts, so that
// a test can damage a chosen field.
std::vector<std::uint8_t> trieOf(const std::vector<Named>& names,
                                 TrieWriter::HeaderForm form = TrieWriter::HeaderForm::Fixed,
                                 TrieWriter::Layout* layout = nullptr) {
    TrieWriter w;
    for (const Named& n : names) w.add(n.name, n.object);
    return w.write(form, layout);
}

// A reader over a buffer of its own.
struct Opened {
    // The members are initialised in the order they are declared, which this relies on: the stream
    // is built on the bytes of data, so data must come first. Destruction runs backwards, so the
    // reader goes before the stream and the stream before the bytes. If open throws, the exception
    // leaves the constructor and the test never gets an Opened.
    explicit Opened(std::vector<std::uint8_t> bytes, int selector = MapContentReader::kFixedHeader)
        : data(std::move(bytes)), stream(data.data(), std::uint32_t(data.size())) {
        reader.open(stream, os::SearchPattern(false), false, selector);
    }
    std::vector<std::uint8_t> data;
    os::CMemoryInputStream stream;
    MapContentReader reader;
};

// Exact here concerns the characters, not the length: a seek with MAIN also gives MAINTAL and
// MAINZ, which continue it. Only findExact stops at the name itself.
os::SearchPattern exactQuery(const std::u16string& text) { return os::SearchPattern(str(text), false); }

// Every (object, current text) the search gives, in order.
std::vector<std::pair<std::uint32_t, std::u16string>> drain(MapContentReader& r) {
    std::vector<std::pair<std::uint32_t, std::u16string>> out;
    std::uint32_t object;
    while (r.nextEntry(object)) {
        os::String text;
        // The text belongs to the entry nextEntry has just given, so it must be fetched before the
        // next step of the loop. Draining uses up the result; a second drain needs a new seek.
        r.currentMatchText(text);
        out.emplace_back(object, u16(text));
    }
    return out;
}

TEST(MapContentReaderTest, BothHeaderFormsReadTheSameIndex) {
    for (auto form : {TrieWriter::HeaderForm::Fixed, TrieWriter::HeaderForm::Compact}) {
        const int selector = form == TrieWriter::HeaderForm::Fixed ? MapContentReader::kFixedHeader
                                                                   : MapContentReader::kCompactHeader;
        Opened o(trieOf(kSmall, form), selector);
        EXPECT_EQ(o.reader.entryCount(), 8u);
        // The twelve distinct characters of kSmall in ascending order, each once. A descending
        // alphabet is refused as damage in a later test.
        EXPECT_EQ(std::u16string(o.reader.alphabet().begin(), o.reader.alphabet().end()), u"ABEHILMNORTZ");
        // Results come in trie order and not by object number: both MAIN entries stand first, then
        // MAINTAL before MAINZ, since T sorts before Z. That puts object 5 ahead of object 2.
        o.reader.seek(exactQuery(u"MAIN"), false);
        const std::vector<std::pair<std::uint32_t, std::u16string>> want = {{1, u"MAIN"},
                                                                            {8, u"MAIN"},
                                                                            {5, u"MAINTAL"},
                                                                            {2, u"MAINZ"}};
        EXPECT_EQ(drain(o.reader), want);
    }
}

TEST(MapContentReaderTest, AnUnknownHeaderFormReadsNoCounts) {
    // The compact form of an empty index minus its three counts is what a
    // reader of another form sees: the two width bytes come first.
    std::vector<std::uint8_t> bytes = trieOf({}, TrieWriter::HeaderForm::Compact);
    bytes.erase(bytes.begin(), bytes.begin() + 3);
    // Selector 2 stands for a form that is neither fixed nor compact. Opening has to succeed all
    // the same and leave an index with no characters and no entries, on which nextEntry simply
    // reports the end.
    Opened o(bytes, 2);
    EXPECT_TRUE(o.reader.alphabet().empty());
    EXPECT_EQ(o.reader.entryCount(), 0u);
    std::uint32_t object;
    EXPECT_FALSE(o.reader.nextEntry(object));
}

TEST(MapContentReaderTest, IndexWidthsAreBitLengthsOfTheCounts) {
    // 64 characters need 7 bits (the bit length of 64, not of 63); 1024
    // entries need 11.
    std::vector<Named> names;
    for (std::uint32_t i = 0; i < 1024; ++i) {
        // The two characters are the digits of i to base 64, low digit first, so the 1024 names
        // all differ. For i = 65 both are '1'; for i = 1023 they are '0' + 63 and '0' + 15. The
        // first digit alone runs through all 64 characters of the alphabet.
        std::u16string name(1, char16_t(u'0' + i % 64));
        name += char16_t(u'0' + (i / 64) % 64);
        names.push_back({name, i});
    }
    Opened o(trieOf(names));
    EXPECT_EQ(o.reader.alphabetSize(), 64u);
    EXPECT_EQ(o.reader.characterIndexWidth(), 7u);
    EXPECT_EQ(o.reader.entryIndexWidth(), 11u);
    for (const Named& n : names) {
        std::uint32_t first = 0, count = 0;
        // ASSERT and not EXPECT, since first means nothing when the name is not found and objectAt
        // would be asked for an arbitrary entry.
        ASSERT_TRUE(o.reader.findExact(str(n.name), first, count));
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(o.reader.objectAt(first), n.object);
    }
}

// findExact gives a run of entries, first and count, and objectAt turns an entry index into its
// object number. A name filed twice has a count of 2; longer names that continue it are not
// counted.
TEST(MapContentReaderTest, ExactLookupGivesTheNamesOwnEntriesOnly) {
    Opened o(trieOf(kSmall));
    struct Case {
        std::u16string name;
        std::vector<std::uint32_t> objects;
    };
    const Case cases[] = {
        {u"MAIN", {1, 8}},  // before MAINTAL and MAINZ, which continue it
        {u"MAINZ", {2}},   {u"MAN", {3}}, {u"BONN", {7}}, {u"MA", {}},    // only a prefix
        {u"MAINZER", {}},  {u"", {}},     {u"MAIX", {}},  {u"QUAY", {}},  // characters outside the alphabet
    };
    for (const Case& c : cases) {
        std::uint32_t first = 0, count = 0;
        const bool found = o.reader.findExact(str(c.name), first, count);
        EXPECT_EQ(found, !c.objects.empty()) << std::string(c.name.begin(), c.name.end());
        std::vector<std::uint32_t> got;
        // The range is read only when the name was found, so a miss compares an empty list with
        // the expected empty list.
        for (std::uint32_t i = 0; found && i < count; ++i) got.push_back(o.reader.objectAt(first + i));
        EXPECT_EQ(got, c.objects) << std::string(c.name.begin(), c.name.end());
    }
}

// objectPosition counts from the first entry under the given character and not from the start of
// the index. MAINTAL is entry 4 of the whole index, after BERLIN, BONN and the two MAINs, but
// position 2 under M.
TEST(MapContentReaderTest, ObjectPositionsAndTextsWithinAFirstCharacter) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    // The names under M in trie order: MAIN 1, MAIN 8, MAINTAL 5, MAINZ 2, MAN 3, MANNHEIM 4.
    EXPECT_EQ(r.objectPosition(5, u'M'), 2);
    EXPECT_EQ(r.objectPosition(4, u'M'), 5);
    EXPECT_EQ(r.objectPosition(6, u'M'), -1);   // filed under B
    EXPECT_EQ(r.objectPosition(99, u'M'), -1);  // beyond every number stored
    EXPECT_EQ(r.objectPosition(6, u'B'), 0);
    EXPECT_EQ(r.objectPosition(1, u'X'), -1);  // not in the alphabet
    EXPECT_EQ(r.objectPosition(1, u'Z'), -1);  // in the alphabet, no name starts with it
    os::String text;
    r.textOfObject(text, 4, u'M');
    EXPECT_EQ(u16(text), u"MANNHEIM");
    r.textOfObject(text, 8, u'M');
    EXPECT_EQ(u16(text), u"MAIN");
    r.textOfObject(text, 7, u'B');
    EXPECT_EQ(u16(text), u"BONN");
    // The text still holds BONN from the call before. Object 7 is not filed under M, so the call
    // must clear the string and not leave the old name in it.
    r.textOfObject(text, 7, u'M');
    EXPECT_TRUE(text.isEmpty());

    // Memory pressure empties the map; the next call builds it again.
    EXPECT_GT(r.releaseMemory(1), 0u);
    EXPECT_EQ(r.objectPosition(5, u'M'), 2);
    // This time the release goes through the shared instance, without naming the reader. Position
    // 4 is MAN, after the two MAINs, MAINTAL and MAINZ.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(r.objectPosition(3, u'M'), 4);
}

// Drives the map behind the object positions directly. The order of calls is reset with the number
// of positions and the bit width of the object numbers, then set for each pair, then finish, and
// only then get.
TEST(MapContentReaderTest, ObjectPositionsOfAWideRangeUseThePagedForm) {
    EntryPositionMap narrow, wide;
    narrow.reset(100, 16);
    // One bit more than 16 is enough to leave the short form. Both maps then take the same values,
    // so the loop shows that the form does not change any answer.
    wide.reset(100, 17);
    EXPECT_TRUE(narrow.isShort());
    EXPECT_FALSE(wide.isShort());
    for (EntryPositionMap* m : {&narrow, &wide}) {
        m->set(40000, 0);
        m->set(7, 1);
        m->finish();
        // 40000 needs all 16 bits, so it also shows that a short map treats the upper half of its
        // range as unsigned.
        EXPECT_EQ(m->get(40000), 0u);
        EXPECT_EQ(m->get(7), 1u);
        EXPECT_EQ(m->get(8), EntryPositionMap::kNone);
        EXPECT_EQ(m->get(40001), EntryPositionMap::kNone);
    }
    EntryPositionMap big;
    big.reset(65535, 8);
    // The width is not the only condition: 8 bits would fit the short form, but 65535 positions
    // rule it out.
    EXPECT_FALSE(big.isShort());
    // Numbers from a file may lie anywhere: far apart they are kept as
    // pairs, not as a page each.
    EntryPositionMap far;
    far.reset(3, 32);
    far.set(0xFFFFFFF0u, 0);
    far.set(3, 1);
    far.set(0xFFFFFFF0u, 2);  // set twice: the last position counts
    far.finish();
    EXPECT_EQ(far.get(0xFFFFFFF0u), 2u);
    EXPECT_EQ(far.get(3), 1u);
    EXPECT_EQ(far.get(4), EntryPositionMap::kNone);
    EXPECT_EQ(far.get(2), EntryPositionMap::kNone);
    const std::uint32_t farBytes = far.release();
    EXPECT_GT(farBytes, 0u);
    // Less than 4096 bytes means that not even one page was set aside, although the two numbers
    // lie almost 2^32 apart.
    EXPECT_LT(farBytes, 4096u);
    // After release the map answers kNone, even for a number it held before. A caller has to fill
    // it again and must not take kNone for a lasting answer.
    EXPECT_EQ(far.get(3), EntryPositionMap::kNone);
    // Close together they fill pages, which answer the same.
    EntryPositionMap dense;
    dense.reset(3000, 20);
    // Positions run against the numbers, so a map that mixed up number and order would fail:
    // 500000 has position 2999 and 502999 has position 0.
    for (std::uint32_t i = 0; i < 3000; ++i) dense.set(500000 + i, 2999 - i);
    dense.finish();
    for (std::uint32_t i = 0; i < 3000; i += 7) ASSERT_EQ(dense.get(500000 + i), 2999 - i);
    // The numbers right before and right after the block. With pages of 1024 numbers both lie in a
    // page that also holds stored ones, so a cell that was not set must itself read as kNone.
    EXPECT_EQ(dense.get(499999), EntryPositionMap::kNone);
    EXPECT_EQ(dense.get(503000), EntryPositionMap::kNone);
    EXPECT_GE(dense.release(), 3u * 4096);  // three or four pages
}

TEST(MapContentReaderTest, ObjectPositionsOfSparseNumbersStayNearTheFileSize) {
    // One first character and object numbers a page apart: a page per
    // number would hold a thousand times the file.
    TrieWriter w;
    const std::uint32_t n = 40000;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::u16string name = u"A";
        // Writes i as five decimal digits with leading zeros. The lowest digit comes first and
        // each next one is put in front of it: 12345 grows as A5, A45, A345, A2345, A12345. The
        // fixed width makes trie order the same as numeric order, so name i has position i under
        // A.
        for (std::uint32_t v = i, k = 0; k < 5; ++k, v /= 10)
            name.insert(name.begin() + 1, char16_t(u'0' + v % 10));
        w.add(name, i * 1024);
    }
    Opened o(w.write(TrieWriter::HeaderForm::Fixed));
    MapContentReader& r = o.reader;
    EXPECT_EQ(r.objectPosition(12345 * 1024, u'A'), 12345);
    // A neighbour of a stored number must not be taken for it. Numbers here are 1024 apart, so a
    // lookup that dropped the low bits would answer 12345.
    EXPECT_EQ(r.objectPosition(12345 * 1024 + 1, u'A'), -1);
    os::String text;
    r.textOfObject(text, 39999 * 1024, u'A');
    EXPECT_EQ(u16(text), u"A39999");
    const std::uint32_t bytes = r.releaseMemory(1);
    EXPECT_GT(bytes, 0u);
    // The bound is tied to the file and not to the largest object number, 39999 * 1024, which a
    // file can choose freely at no cost in size.
    EXPECT_LE(bytes, 4 * o.data.size()) << "file " << o.data.size();
}

// Covers a trie whose names all start with M, first with two names that part after MA, then with a
// single name and nothing to part from. Each list is given in trie order, so the index in the list
// is also the position under M.
TEST(MapContentReaderTest, NamesWithOneFirstCharacterAreFoundThroughIt) {
    for (const std::vector<Named>& names :
         {std::vector<Named>{{u"MAIN", 1}, {u"MAN", 2}}, std::vector<Named>{{u"MAIN", 7}}}) {
        Opened o(trieOf(names));
        MapContentReader& r = o.reader;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Named& n = names[i];
            SCOPED_TRACE(std::string(n.name.begin(), n.name.end()));
            EXPECT_EQ(r.objectPosition(n.object, u'M'), std::int32_t(i));
            os::String text;
            r.textOfObject(text, n.object, u'M');
            EXPECT_EQ(u16(text), n.name);
            std::uint32_t first = 0, count = 0;
            ASSERT_TRUE(r.findExact(str(n.name), first, count));
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(r.objectAt(first), n.object);
        }
        EXPECT_EQ(r.objectPosition(99, u'M'), -1);
        // A occurs in the names and so is in the alphabet, but no name begins with it. The answer
        // has to be -1, even for an object that does exist under M.
        EXPECT_EQ(r.objectPosition(names[0].object, u'A'), -1);  // A is no first character
        r.seek(exactQuery(u"MA"), false);
        // Every name in both lists starts with MA, so the search must give them all.
        EXPECT_EQ(drain(r).size(), names.size());
    }
}

TEST(MapContentReaderTest, NamesAtTheLengthLimitAreFound) {
    const std::u16string longest = u"L" + std::u16string(TrieWriter::kMaxNameLength - 1, u'o');
    // Writer and reader each have a limit of their own, and the two must agree: with a lower one
    // in the reader, names the writer accepts could not be read back.
    ASSERT_EQ(longest.size(), MapContentReader::kMaxPathLength);
    TrieWriter w;
    // The limit counts characters and is inclusive. The refused name must leave the writer usable,
    // as the same one takes three more names and writes the index.
    EXPECT_THROW(w.add(longest + u"o", 1), std::invalid_argument);
    w.add(longest, 5);
    w.add(longest.substr(0, 600) + u"x", 6);  // branches off half way
    w.add(u"K", 7);
    Opened o(w.write(TrieWriter::HeaderForm::Compact), MapContentReader::kCompactHeader);
    MapContentReader& r = o.reader;
    std::uint32_t first = 0, count = 0;
    ASSERT_TRUE(r.findExact(str(longest), first, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(r.objectAt(first), 5u);
    // A query over the limit is an ordinary miss and not an error, although its first part is a
    // name that exists.
    EXPECT_FALSE(r.findExact(str(longest + u"o"), first, count));
    os::String text;
    r.textOfObject(text, 5, u'L');
    EXPECT_EQ(u16(text), longest);
    r.seek(exactQuery(longest), false);
    const std::vector<std::pair<std::uint32_t, std::u16string>> want = {{5, longest}};
    EXPECT_EQ(drain(r), want);
}

TEST(MapContentReaderTest, ReleasesFromAnotherThreadMeetNoHalfBuiltState) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> releases{0};
    // Releases as fast as it can, with no pause, so that releases fall into as many different
    // moments of the main loop as possible. It uses stop and releases by reference and has to be
    // joined before they go out of scope.
    std::thread releaser([&] {
        while (!stop.load()) {
            os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
            releases.fetch_add(1);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    int rounds = 0;
    // Both conditions must be met before the loop ends: the time gives the threads a chance to
    // meet often, and the count makes sure that the other thread really ran, even on a busy
    // machine.
    while (std::chrono::steady_clock::now() < until || releases.load() < 10) {
        ++rounds;
        ASSERT_EQ(r.objectPosition(4, u'M'), 5);
        os::String text;
        r.textOfObject(text, 5, u'M');
        ASSERT_EQ(u16(text), u"MAINTAL");
        ASSERT_EQ(r.objectPosition(7, u'B'), 1);
        // The result of a seek has to survive a release as well, between seek and nextEntry and
        // again before the text is fetched.
        r.seek(exactQuery(u"MAN"), false);
        std::uint32_t object;
        ASSERT_TRUE(r.nextEntry(object));
        r.currentMatchText(text);
        ASSERT_EQ(u16(text), u"MAN");
        // Every eighth round the index is loaded again while releases go on, so opening is exposed
        // to them too. The next round then has to find the same answers.
        if (rounds % 8 == 0)
            r.open(o.stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
    }
    // The flag must be set before the join, or the releaser would keep looping and the join would
    // wait forever.
    stop.store(true);
    releaser.join();
    // More than eight rounds means that at least one reopening took place and was followed by
    // another round of checks.
    EXPECT_GT(rounds, 8);
}

// A seek for MAN gives MAN 3 and MANNHEIM 4. resultHolds looks only at what nextEntry has still to
// give, while holdsObject looks at the whole result: after the first step it still reports 3,
// which resultHolds no longer does.
TEST(MapContentReaderTest, HoldsAndCollectsTheCurrentResult) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    r.seek(exactQuery(u"MAN"), false);
    std::uint32_t object;
    ASSERT_TRUE(r.nextEntry(object));
    EXPECT_EQ(object, 3u);
    EXPECT_TRUE(r.resultHolds(4));
    EXPECT_FALSE(r.resultHolds(3));  // already returned
    EXPECT_TRUE(r.holdsObject(3, u'M'));
    EXPECT_FALSE(r.holdsObject(1, u'M'));
    ASSERT_TRUE(r.nextEntry(object));
    EXPECT_EQ(object, 4u);
    EXPECT_FALSE(r.nextEntry(object));
    EXPECT_EQ(r.position(), r.end());
    // Asking again at the end is allowed and gives the same answer, so a caller need not remember
    // that the walk is over.
    EXPECT_FALSE(r.nextEntry(object));

    r.seek(exactQuery(u"B"), false);
    // Seven bits cover objects 0 to 6. The result for B is BERLIN 6 and BONN 7, so the set takes
    // the last number it has room for and the other must be skipped without an error.
    os::BitSet bits = os::BitSet::create(7);  // object 7 lies beyond it and is left out
    EXPECT_TRUE(r.collectEntries(bits));
    EXPECT_TRUE(bits.test(6));
    EXPECT_FALSE(bits.test(1));
    r.seek(exactQuery(u"Q"), false);
    // No name starts with Q, so there is nothing to collect and the call says so with false.
    EXPECT_FALSE(r.collectEntries(bits));
}

// The names are nested, so the text has to grow and to shrink during the walk. After SAALFELDEN it
// must be cut back to SA before B is added for SAB, and then to S for SC; characters left over
// from a deeper name would show here.
TEST(MapContentReaderTest, CurrentMatchTextFollowsTheWalk) {
    Opened o(
        trieOf({{u"SAAL", 1}, {u"SAALE", 2}, {u"SAALFELD", 3}, {u"SAALFELDEN", 4}, {u"SAB", 5}, {u"SC", 6}}));
    MapContentReader& r = o.reader;
    os::String text;
    r.currentMatchText(text);
    EXPECT_TRUE(text.isEmpty());  // no results yet
    r.seek(exactQuery(u"S"), false);
    const std::vector<std::pair<std::uint32_t, std::u16string>> want = {{1, u"SAAL"},     {2, u"SAALE"},
                                                                        {3, u"SAALFELD"}, {4, u"SAALFELDEN"},
                                                                        {5, u"SAB"},      {6, u"SC"}};
    EXPECT_EQ(drain(r), want);
}

TEST(MapContentReaderTest, StaysLoadedAfterDetach) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    r.detach();
    EXPECT_TRUE(r.isLoaded());
    // A new stream is attached without another open: the reader has kept what it loaded, and the
    // seek works on it at once.
    r.attach(o.stream);
    r.seek(exactQuery(u"BE"), false);
    std::uint32_t object;
    ASSERT_TRUE(r.nextEntry(object));
    EXPECT_EQ(object, 6u);
    MapContentReader fresh;
    EXPECT_FALSE(fresh.isLoaded());
}

// A source over a buffer, as a map hands out its section.
class BufferSource : public os::StreamSource {
public:
    explicit BufferSource(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    // The stream is newly allocated and built on data_'s own memory at the offset. A length of 0
    // stands for the rest of the buffer, so with 37 filler bytes in front, offset 37 and length 0
    // cover exactly the trie. The offset must not exceed the size, as the subtraction is unsigned.
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        ++opened;
        const std::uint32_t size = length ? length : std::uint32_t(data_.size() - offset);
        return new os::CMemoryInputStream(data_.data() + offset, size);
    }
    // The copy has its own bytes and its own count of opened streams, starting at 0. Streams
    // opened through a clone therefore do not show in the original's count.
    os::StreamSource* clone() override { return new BufferSource(data_); }
    std::uint64_t size() override { return data_.size(); }
    const os::String& name() const override { return name_; }
    int opened = 0;

private:
    std::vector<std::uint8_t> data_;
    os::String name_;
};

TEST(MapContentReaderTest, OpensASectionOfASource) {
    std::vector<std::uint8_t> file(37, 0xEE);  // the section need not start the file
    const std::vector<std::uint8_t> trie = trieOf(kSmall);
    file.insert(file.end(), trie.begin(), trie.end());
    BufferSource source(file);
    MapContentReader r(&source, 37, 0, false, MapContentReader::kFixedHeader);
    // The constructor opens the index itself, with one stream taken from this very source; no
    // separate open call is needed before the seek.
    EXPECT_EQ(source.opened, 1);
    r.seek(exactQuery(u"MANN"), false);
    std::uint32_t object;
    ASSERT_TRUE(r.nextEntry(object));
    EXPECT_EQ(object, 4u);
    r.detach();
}

TEST(MapContentReaderTest, RandomNamesAreAllFoundAndOthersAreNot) {
    // A fixed seed makes mt19937 give the same names on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ \x00E4\x00F6\x00FC-";
    auto randomName = [&] {
        std::u16string name;
        // Lengths run from 3 to 14. With 31 letters there are only 29791 names of three
        // characters, so among 100000 names many short ones are the beginning of longer ones.
        const std::size_t length = 3 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) name += letters[random() % letters.size()];
        return name;
    };
    std::set<std::u16string> written;
    TrieWriter w;
    std::vector<Named> names;
    while (names.size() < 100000) {
        std::u16string name = randomName();
        // Duplicates are dropped before they get a number. Each name is thus filed once, which the
        // count of 1 below depends on, and the object number equals the index in names.
        if (!written.insert(name).second) continue;
        names.push_back({name, std::uint32_t(names.size())});
        w.add(name, names.back().object);
    }
    Opened o(w.write(TrieWriter::HeaderForm::Fixed));
    MapContentReader& r = o.reader;
    for (const Named& n : names) {
        std::uint32_t first = 0, count = 0;
        ASSERT_TRUE(r.findExact(str(n.name), first, count)) << names.size();
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(r.objectAt(first), n.object);
    }
    int absent = 0;
    while (absent < 1000) {
        const std::u16string name = randomName();
        // A random name may happen to be one that was written. It is skipped without counting, so
        // that exactly 1000 names that are really absent are tried.
        if (written.count(name)) continue;
        ++absent;
        std::uint32_t first = 0, count = 0;
        ASSERT_FALSE(r.findExact(str(name), first, count));
    }
    // The search finds them too: a sample through exact queries.
    for (std::size_t i = 0; i < names.size(); i += 997) {
        r.seek(exactQuery(names[i].name), false);
        std::uint32_t object;
        ASSERT_TRUE(r.nextEntry(object));
        EXPECT_EQ(object, names[i].object);  // its own entry comes before longer names
        os::String text;
        r.currentMatchText(text);
        EXPECT_EQ(u16(text), names[i].name);
    }
}

// --- Damage --------------------------------------------------------------

// One character 'A', one entry; the root has one child whose record lies at
// childOffset (bits from the node base): 11, where the child's own record
// follows the root's, when sound.
std::vector<std::uint8_t> handMadeTrie(std::uint32_t childOffset) {
    return testing::HandMadeIndex{.alphabet = {u'A'},
                                  .childCountCodes = {{0, 1}, {1, 1}},
                                  .nodes = {{0, {testing::childAtOffset(0, childOffset)}}, {0, {}}},
                                  .entries = {1},
                                  .entryWidth = 1}
        .bytes();
}

// Alphabet A, B, C, D; the names AB, AC and D with objects 1, 2, 3.  The
// root's children are A and D, A's are B and C.  cFirst is C's first entry
// (1 when sound); beyond 2 it lies past the end of A's range, which ends
// where D's begins.
std::vector<std::uint8_t> twoLevelTrie(std::uint32_t cFirst) {
    return testing::HandMadeIndex{.alphabet = {u'A', u'B', u'C', u'D'},
                                  .childCountCodes = {{0, 1}, {2, 1}},
                                  .nodes = {{0, {{0, 1}, {3, 4}}},  // root: A, D
                                            {0, {{1, 2}, {2, 3}}},  // A: B, C
                                            {0},
                                            {cFirst},
                                            {2}},  // AB, AC, D
                                  .entries = {1, 2, 3},
                                  .entryWidth = 2}
        .bytes();
}

// A root with n children, characters 0..n-1 of an alphabet of n, child i
// holding entry i (object 100 + i): a child table too long to read straight
// on.  damage: 1 child k's record points outside the section; 2 the child
// after k starts beyond the table.
std::vector<std::uint8_t> wideRootTrie(std::uint32_t n, int damage, std::uint32_t k) {
    testing::HandMadeIndex index{.childCountCodes = {{0, 1}, {n, 1}},
                                 .entryWidth = 8,
                                 .childOffsetWidth = 16};
    index.nodes.resize(1 + n);
    for (std::uint32_t i = 0; i < n; ++i) {
        index.alphabet.push_back(char16_t(u'A' + i));
        // 0xFFFF is the largest offset the 16 bits of childOffsetWidth can hold, and far more than
        // the few nodes of this index take up.
        index.nodes[0].children.push_back(damage == 1 && i == k ? testing::childAtOffset(i, 0xFFFF)
                                                                : testing::HandMadeChild{i, 1 + i});
        // The largest number the field can hold: for n = 40 an entry index has 6 bits, which gives
        // 63, while the table has 40 entries. Child k then seems to reach from entry k to 63.
        index.nodes[1 + i].firstEntry = damage == 2 && i == k + 1 ? (1u << writer::bitWidth(n)) - 1 : i;
        index.entries.push_back(100 + i);
    }
    return index.bytes();
}

// Alphabet A, B, C, D; the names ABC, ABD, AC and B with objects 1 to 4 in
// entries 0 to 3.  acFirst is AC's first entry (2 when sound), abdFirst
// ABD's (1 when sound).
std::vector<std::uint8_t> threeLevelTrie(std::uint32_t acFirst, std::uint32_t abdFirst) {
    return testing::HandMadeIndex{.alphabet = {u'A', u'B', u'C', u'D'},
                                  .childCountCodes = {{0, 1}, {2, 1}},
                                  .nodes = {{0, {{0, 1}, {1, 3}}},  // root: A, B
                                            {0, {{1, 2}, {2, 4}}},  // A: AB, AC
                                            {0, {{2, 5}, {3, 6}}},  // AB: ABC, ABD
                                            {3},                    // B
                                            {acFirst},              // AC
                                            {0},                    // ABC
                                            {abdFirst}},            // ABD
                                  .entries = {1, 2, 3, 4},
                                  .entryWidth = 3}
        .bytes();
}

// One character 'A' filed under the root's only child, count entries of
// width 0 (each object 0) in one byte: a sound trie for any count, so only
// the count against the section can stop it.
std::vector<std::uint8_t> zeroWidthTrie(std::uint32_t count) {
    return testing::HandMadeIndex{.alphabet = {u'A'},
                                  .childCountCodes = {{0, 1}, {1, 1}},
                                  .nodes = {{0, {{0, 1}}}, {0}},
                                  .entryWidth = 0,
                                  .entryCount = count,
                                  .paddingAfterEntries = 1}
        .bytes();
}

// Shows that the builder gives a valid index with 11, so that the failures with other offsets come
// from the offset and not from the rest of the bytes.
TEST(MapContentReaderTest, TheHandMadeTrieIsSound) {
    Opened o(handMadeTrie(11));
    o.reader.seek(exactQuery(u"A"), false);
    EXPECT_EQ(drain(o.reader), (std::vector<std::pair<std::uint32_t, std::u16string>>{{1, u"A"}}));
}

TEST(MapContentReaderTest, DamagedTriesGiveTheFormatError) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int walk;  // 0 open only, 1 exact lookup, 2 search with texts, 3 entry text
    };
    TrieWriter::Layout layout;
    const std::vector<std::uint8_t> good = trieOf(kSmall, TrieWriter::HeaderForm::Fixed, &layout);
    // Overwrites four bytes with v, lowest byte first, in a fresh copy, so that each case has one
    // fault only. In the fixed header, 0 is the place of the alphabet's size, 20 that of the
    // entries' position and 24 that of the entry count.
    auto patched = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
        return b;
    };
    // Ends right before the entry table: header, alphabet and nodes are complete, and only the
    // check of the entries can notice the cut.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(layout.entriesAt));
    std::vector<std::uint8_t> descending = good;
    // Characters take two bytes with the low one first, so swapping bytes 0 and 2 exchanges the
    // first two characters: A, B becomes B, A.
    std::swap(descending[layout.alphabetAt], descending[layout.alphabetAt + 2]);
    std::vector<std::uint8_t> wideEntries = good;
    wideEntries[layout.headerSize - 2] = 40;
    const Case cases[] = {
        {"alphabet larger than the section", patched(0, 0x7FFFFFFF), 0},
        {"entry count larger than the section", patched(24, 0x10000000), 0},
        {"entries beyond the section", patched(20, 0x00FFFFFF), 0},
        {"entry table cut off", truncated, 0},
        {"alphabet out of order", descending, 0},
        {"entry width above 32", wideEntries, 0},
        {"child outside the section", handMadeTrie(250), 1},
        {"child that is its own parent", handMadeTrie(0), 2},
        {"child that is its own parent, entry text", handMadeTrie(0), 3},
    };
    for (const Case& c : cases) {
        // Opens and walks within one call, so that damage found at either stage counts. Walk 0
        // stops after open, and for those cases the header check alone has to throw.
        auto run = [&] {
            std::vector<std::uint8_t> data = c.bytes;
            os::CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));
            MapContentReader r;
            r.open(stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
            if (c.walk == 1) {
                std::uint32_t first, count;
                r.findExact(u"A", first, count);
            } else if (c.walk == 2) {
                r.seek(exactQuery(u"A"), false);
                drain(r);
            } else if (c.walk == 3) {
                os::String text;
                r.textOfObject(text, 1, u'A');
            }
        };
        EXPECT_THROW(run(), MapFormatException) << c.what;
    }
}

TEST(MapContentReaderTest, TheHandMadeTwoLevelTrieIsSound) {
    Opened o(twoLevelTrie(1));
    MapContentReader& r = o.reader;
    struct Case {
        std::u16string name;
        std::uint32_t object;
    };
    for (const Case& c : {Case{u"AB", 1}, Case{u"AC", 2}, Case{u"D", 3}}) {
        std::uint32_t first = 0, count = 0;
        ASSERT_TRUE(r.findExact(str(c.name), first, count));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(r.objectAt(first), c.object);
    }
    r.seek(exactQuery(u"A"), false);
    // The search for A must stop before D, whose entry follows A's range directly.
    EXPECT_EQ(drain(r), (std::vector<std::pair<std::uint32_t, std::u16string>>{{1, u"AB"}, {2, u"AC"}}));
    r.seek(exactQuery(u"AB"), false);
    EXPECT_EQ(drain(r), (std::vector<std::pair<std::uint32_t, std::u16string>>{{1, u"AB"}}));
}

TEST(MapContentReaderTest, ARangeReachingPastItsParentIsDamage) {
    // C starts at entry 3: B would reach over D's entry.
    for (int walk = 0; walk < 3; ++walk) {
        SCOPED_TRACE(walk);
        Opened o(twoLevelTrie(3));
        MapContentReader& r = o.reader;
        auto run = [&] {
            if (walk == 0) {
                std::uint32_t first = 0, count = 0;
                r.findExact(u"AB", first, count);
            } else {
                r.seek(exactQuery(walk == 1 ? u"AB" : u"A"), false);
                drain(r);
            }
        };
        EXPECT_THROW(run(), MapFormatException);
    }
}

// A range has to lie within every node above it and not only within its direct parent. The sound
// trie is read first, so that the cases below differ from it by the two first entries alone.
TEST(MapContentReaderTest, ExactLookupHoldsDeepRangesToEveryParent) {
    {
        Opened o(threeLevelTrie(2, 1));
        const std::pair<std::u16string, std::uint32_t> names[] = {{u"ABC", 1},
                                                                  {u"ABD", 2},
                                                                  {u"AC", 3},
                                                                  {u"B", 4}};
        for (const auto& [name, object] : names) {
            std::uint32_t first = 0, count = 0;
            ASSERT_TRUE(o.reader.findExact(str(name), first, count)) << std::string(name.begin(), name.end());
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(o.reader.objectAt(first), object);
        }
    }
    struct Case {
        const char* what;
        std::uint32_t acFirst, abdFirst;
        std::u16string name;
    };
    // In the second case ABC itself looks sound, entry 0 up to ABD's 1. The fault is one level up:
    // AB would end at AC's 6, while A ends at B's 3. In the third, ABC would end at 5, but AB ends
    // at AC's 2.
    const Case cases[] = {
        // ABC would end at ABD's first entry 5, AC's 6 allowing it: both
        // lie past B's entry and the 4-entry table.
        {"two siblings past the table", 6, 5, u"ABC"},
        {"an uncle past its parent's end", 6, 1, u"ABC"},
        {"a sibling past the table", 2, 5, u"ABC"},
    };
    for (const Case& c : cases) {
        Opened o(threeLevelTrie(c.acFirst, c.abdFirst));
        std::uint32_t first = 0, count = 0;
        EXPECT_THROW(o.reader.findExact(str(c.name), first, count), MapFormatException) << c.what;
    }
}

// The 40 records take 880 bits. Looking up each of the children in the sound table reaches the
// first, the last and all between, where a search by halves can miss by one.
TEST(MapContentReaderTest, LongChildTablesAreSearchedByHalves) {
    const std::uint32_t n = 40;  // 40 records of 6 + 16 bits
    {
        Opened o(wideRootTrie(n, 0, 0));
        MapContentReader& r = o.reader;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t first = 0, count = 0;
            ASSERT_TRUE(r.findExact(str(std::u16string(1, char16_t(u'A' + i))), first, count)) << i;
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(r.objectAt(first), 100 + i);
        }
        std::uint32_t first = 0, count = 0;
        // A is a child of the root but has no children itself, so the second A cannot be matched
        // and the result is a miss.
        EXPECT_FALSE(r.findExact(u"AA", first, count));
        EXPECT_FALSE(r.findExact(u"z", first, count));  // not in the alphabet
    }
    struct Case {
        const char* what;
        int damage;
        std::uint32_t k;
    };
    for (const Case& c :
         {Case{"record outside, first half", 1, 3}, Case{"record outside, second half", 1, 31},
          Case{"next sibling beyond the table", 2, 17}}) {
        SCOPED_TRACE(c.what);
        // Opening succeeds in spite of the damage, which shows only when a lookup comes to the
        // damaged child.
        Opened o(wideRootTrie(n, c.damage, c.k));
        std::uint32_t first = 0, count = 0;
        // For the sibling case k is 17, the letter R: child 18 claims to start at entry 63, so R's
        // range would run past the 40 entries.
        EXPECT_THROW(o.reader.findExact(str(std::u16string(1, char16_t(u'A' + c.k))), first, count),
                     MapFormatException);
        // Children away from the damage are still found.
        ASSERT_TRUE(o.reader.findExact(u"A", first, count));
        EXPECT_EQ(o.reader.objectAt(first), 100u);
    }
}

TEST(MapContentReaderTest, EntriesOfWidthZeroAreHeldToTheSection) {
    const auto started = std::chrono::steady_clock::now();
    // Two or more would be read from no bits at all, and 2^32 - 1 of them
    // would keep every walk over the entries going for hours.
    for (std::uint32_t count : {2u, 9u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> bytes = zeroWidthTrie(count);
        os::CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
        MapContentReader r;
        // open itself has to refuse the count. All later walks depend on this, as they run up to
        // the entry count.
        EXPECT_THROW(r.open(stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader),
                     MapFormatException);
    }
    // One is an index with a single entry, object 0.
    std::vector<std::uint8_t> bytes = zeroWidthTrie(1);
    Opened o(bytes);
    MapContentReader& r = o.reader;
    // The one entry is read from no bits and gives object 0, which must still count as a stored
    // number and not as a missing one.
    EXPECT_EQ(r.objectPosition(0, u'A'), 0);
    os::BitSet bits = os::BitSet::create(8);
    r.seek(exactQuery(u"A"), false);
    EXPECT_TRUE(r.collectEntries(bits));
    EXPECT_TRUE(bits.test(0));
    EXPECT_TRUE(r.rangeHasAccepted(0, r.entryCount(), BitSetEntryFilter(&bits)));
    EXPECT_EQ(r.objectAt(0), 0u);
    // Covers the whole test, the refused counts included. A reader that went through 2^32 - 1
    // entries before refusing would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// A label holds the characters a node adds after its first one, here as places in the alphabet: 1
// is B and 2 is C. One node thus stands for three characters.
TEST(MapContentReaderTest, AHandMadeLabelFollowsTheFirstCharacter) {
    // The root's one child is A, whose label BC makes the name ABC.
    Opened o(testing::HandMadeIndex{.alphabet = {u'A', u'B', u'C'},
                                    .characterCodes = {{1, 1}, {2, 1}},
                                    .labelLengthCodes = {{0, 1}, {2, 1}},
                                    .childCountCodes = {{0, 1}, {1, 1}},
                                    .nodes = {{0, {{0, 1}}}, {.firstEntry = 0, .label = {1, 2}}},
                                    .entries = {7},
                                    .entryWidth = 3}
                 .bytes());
    std::uint32_t first = 0, count = 0;
    ASSERT_TRUE(o.reader.findExact(u"ABC", first, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(o.reader.objectAt(first), 7u);
    // AB ends within the label. No node ends there, so it is only a prefix and not a name.
    EXPECT_FALSE(o.reader.findExact(u"AB", first, count));
    os::String text;
    o.reader.textOfObject(text, 7, u'A');
    EXPECT_EQ(u16(text), u"ABC");
}

TEST(MapContentReaderTest, AFailedObjectMapFailsAgainNotEmpty) {
    // The root's child lies outside the section: building the map for A
    // fails, and so must every later call for A.
    Opened o(handMadeTrie(11));
    std::vector<std::uint8_t> damaged = handMadeTrie(250);
    os::CMemoryInputStream stream(damaged.data(), std::uint32_t(damaged.size()));
    MapContentReader& r = o.reader;
    EXPECT_EQ(r.objectPosition(1, u'A'), 0);  // a map for A from the sound index
    // The reader already holds a map for A from the sound index. Opening another one must drop it,
    // or the calls below would answer from the old map and not throw.
    r.open(stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
    // The second round is the point of the test: if the first failure left an empty map behind,
    // the object would then merely seem to be absent.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(r.objectPosition(1, u'A'), MapFormatException);
        os::String text;
        EXPECT_THROW(r.textOfObject(text, 1, u'A'), MapFormatException);
        EXPECT_THROW(r.holdsObject(1, u'A'), MapFormatException);
    }
}

// The fuzz target's seed corpus: an options byte (bit 0 compact header, bit
// 1 whole words), then an index.  Sound, truncated and damaged forms.
// ORVALIS_WRITE_FUZZ_SEEDS=1 rewrites the folder.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> mapContentReaderSeeds() {
    // The bytes follow from the builders above, with nothing random in them. A change to the
    // writer's output or to a hand-made trie therefore changes the seeds too.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    auto add = [&](const std::string& name, std::uint8_t options, const std::vector<std::uint8_t>& trie) {
        std::vector<std::uint8_t> bytes{options};
        bytes.insert(bytes.end(), trie.begin(), trie.end());
        seeds.emplace_back(name, std::move(bytes));
    };
    const std::vector<Named> places = {{u"MAIN", 1},
                                       {u"MAINZ", 2},
                                       {u"MAN", 3},
                                       {u"MANNHEIM", 4},
                                       {u"MAIN STREET", 5},
                                       {u"MAIN\x1E"
                                        u"UFER",
                                        6},
                                       {u"BONN", 7},
                                       {u"BONN", 8},
                                       {u"\x00E4RA", 9}};
    TrieWriter::Layout layout;
    const std::vector<std::uint8_t> fixed = trieOf(places, TrieWriter::HeaderForm::Fixed, &layout);
    add("fixed", 0, fixed);
    add("compact", 1, trieOf(places, TrieWriter::HeaderForm::Compact));
    add("whole_words", 2, fixed);
    add("empty", 0, trieOf({}));
    // Cuts the index two bytes into the nodes, after a complete header and alphabet.
    add("truncated_nodes", 0,
        std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + std::ptrdiff_t(layout.nodesAt + 2)));
    add("truncated_header", 0, std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + 10));
    std::vector<std::uint8_t> hugeAlphabet = fixed;
    // Byte 3 is the highest byte of the alphabet's size, so the small count becomes more than
    // 0x7F000000.
    hugeAlphabet[3] = 0x7F;
    add("huge_alphabet", 0, hugeAlphabet);
    std::vector<std::uint8_t> scrambled = fixed;
    // Changes every third byte of the nodes only. Header, alphabet and entries stay as written, so
    // the damage lies where the reader walks and not in the fields it checks first.
    for (std::size_t i = layout.nodesAt; i < layout.entriesAt; i += 3) scrambled[i] ^= 0x5A;
    add("scrambled_nodes", 0, scrambled);
    add("cycle", 0, handMadeTrie(0));
    add("child_outside", 0, handMadeTrie(250));
    add("one_first_character", 0, trieOf({{u"MAIN", 1}, {u"MAN", 2}}));
    add("wide_root", 0, wideRootTrie(40, 0, 0));
    add("zero_width_entries", 0, zeroWidthTrie(0xFFFFFFFFu));
    add("sibling_past_parent", 0, twoLevelTrie(3));
    return seeds;
}

TEST(MapContentReaderTest, FuzzSeedCorpusIsTheWritersIndexes) {
    testing::expectCommittedFuzzSeeds(__FILE__, "contentreader_fuzz", mapContentReaderSeeds());
}

}  // namespace
}  // namespace map
