#include "map/formats/indexes/MapContentReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "tools/mapwriter/BitSink.h"
#include "tools/mapwriter/ByteSink.h"
#include "tools/mapwriter/PrefixCodeWriter.h"
#include "tools/mapwriter/TrieWriter.h"

namespace map {
namespace {

using writer::TrieWriter;

os::String str(const std::u16string& s) { return os::String(s.data(), std::uint32_t(s.size())); }
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

struct Named {
    std::u16string name;
    std::uint32_t object;
};

// Object numbers follow the order of the list.
const std::vector<Named> kSmall = {
    {u"MAIN", 1}, {u"MAINZ", 2}, {u"MAN", 3}, {u"MANNHEIM", 4}, {u"MAINTAL", 5},
    {u"BERLIN", 6}, {u"BONN", 7}, {u"MAIN", 8},
};

std::vector<std::uint8_t> trieOf(const std::vector<Named>& names, TrieWriter::HeaderForm form = TrieWriter::HeaderForm::Fixed,
                                 TrieWriter::Layout* layout = nullptr) {
    TrieWriter w;
    for (const Named& n : names) w.add(n.name, n.object);
    return w.write(form, layout);
}

// A reader over a buffer of its own.
struct Opened {
    explicit Opened(std::vector<std::uint8_t> bytes, int selector = MapContentReader::kFixedHeader)
        : data(std::move(bytes)), stream(data.data(), std::uint32_t(data.size())) {
        reader.open(stream, os::SearchPattern(false), false, selector);
    }
    std::vector<std::uint8_t> data;
    os::CMemoryInputStream stream;
    MapContentReader reader;
};

os::SearchPattern exactQuery(const std::u16string& text) { return os::SearchPattern(str(text), false); }

// Every (object, current text) the search gives, in order.
std::vector<std::pair<std::uint32_t, std::u16string>> drain(MapContentReader& r) {
    std::vector<std::pair<std::uint32_t, std::u16string>> out;
    std::uint32_t object;
    while (r.nextEntry(object)) {
        os::String text;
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
        EXPECT_EQ(std::u16string(o.reader.alphabet().begin(), o.reader.alphabet().end()), u"ABEHILMNORTZ");
        o.reader.seek(exactQuery(u"MAIN"), false);
        const std::vector<std::pair<std::uint32_t, std::u16string>> want = {
            {1, u"MAIN"}, {8, u"MAIN"}, {5, u"MAINTAL"}, {2, u"MAINZ"}};
        EXPECT_EQ(drain(o.reader), want);
    }
}

TEST(MapContentReaderTest, AnUnknownHeaderFormReadsNoCounts) {
    // The compact form of an empty index minus its three counts is what a
    // reader of another form sees: the two width bytes come first.
    std::vector<std::uint8_t> bytes = trieOf({}, TrieWriter::HeaderForm::Compact);
    bytes.erase(bytes.begin(), bytes.begin() + 3);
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
        ASSERT_TRUE(o.reader.findExact(str(n.name), first, count));
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(o.reader.objectAt(first), n.object);
    }
}

TEST(MapContentReaderTest, ExactLookupGivesTheNamesOwnEntriesOnly) {
    Opened o(trieOf(kSmall));
    struct Case {
        std::u16string name;
        std::vector<std::uint32_t> objects;
    };
    const Case cases[] = {
        {u"MAIN", {1, 8}},  // before MAINTAL and MAINZ, which continue it
        {u"MAINZ", {2}},   {u"MAN", {3}},   {u"BONN", {7}},
        {u"MA", {}},        // only a prefix
        {u"MAINZER", {}},   {u"", {}},       {u"MAIX", {}},
        {u"QUAY", {}},      // characters outside the alphabet
    };
    for (const Case& c : cases) {
        std::uint32_t first = 0, count = 0;
        const bool found = o.reader.findExact(str(c.name), first, count);
        EXPECT_EQ(found, !c.objects.empty()) << std::string(c.name.begin(), c.name.end());
        std::vector<std::uint32_t> got;
        for (std::uint32_t i = 0; found && i < count; ++i) got.push_back(o.reader.objectAt(first + i));
        EXPECT_EQ(got, c.objects) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(MapContentReaderTest, ObjectPositionsAndTextsWithinAFirstCharacter) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    // The names under M in trie order: MAIN 1, MAIN 8, MAINTAL 5, MAINZ 2, MAN 3, MANNHEIM 4.
    EXPECT_EQ(r.objectPosition(5, u'M'), 2);
    EXPECT_EQ(r.objectPosition(4, u'M'), 5);
    EXPECT_EQ(r.objectPosition(6, u'M'), -1);   // filed under B
    EXPECT_EQ(r.objectPosition(99, u'M'), -1);  // beyond every number stored
    EXPECT_EQ(r.objectPosition(6, u'B'), 0);
    EXPECT_EQ(r.objectPosition(1, u'X'), -1);   // not in the alphabet
    EXPECT_EQ(r.objectPosition(1, u'Z'), -1);   // in the alphabet, no name starts with it
    os::String text;
    r.textOfObject(text, 4, u'M');
    EXPECT_EQ(u16(text), u"MANNHEIM");
    r.textOfObject(text, 8, u'M');
    EXPECT_EQ(u16(text), u"MAIN");
    r.textOfObject(text, 7, u'B');
    EXPECT_EQ(u16(text), u"BONN");
    r.textOfObject(text, 7, u'M');
    EXPECT_TRUE(text.isEmpty());

    // Memory pressure empties the map; the next call builds it again.
    EXPECT_GT(r.releaseMemory(1), 0u);
    EXPECT_EQ(r.objectPosition(5, u'M'), 2);
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(r.objectPosition(3, u'M'), 4);
}

TEST(MapContentReaderTest, ObjectPositionsOfAWideRangeUseThePagedForm) {
    EntryPositionMap narrow, wide;
    narrow.reset(100, 16);
    wide.reset(100, 17);
    EXPECT_TRUE(narrow.isShort());
    EXPECT_FALSE(wide.isShort());
    for (EntryPositionMap* m : {&narrow, &wide}) {
        m->set(40000, 0);
        m->set(7, 1);
        m->finish();
        EXPECT_EQ(m->get(40000), 0u);
        EXPECT_EQ(m->get(7), 1u);
        EXPECT_EQ(m->get(8), EntryPositionMap::kNone);
        EXPECT_EQ(m->get(40001), EntryPositionMap::kNone);
    }
    EntryPositionMap big;
    big.reset(65535, 8);
    EXPECT_FALSE(big.isShort());
    // Numbers from a file may lie anywhere: only the pages they use exist.
    EntryPositionMap far;
    far.reset(2, 32);
    far.set(0xFFFFFFF0u, 0);
    far.set(3, 1);
    far.finish();
    EXPECT_EQ(far.get(0xFFFFFFF0u), 0u);
    EXPECT_EQ(far.get(3), 1u);
    EXPECT_EQ(far.release(), 2u * 4096);
    EXPECT_EQ(far.get(3), EntryPositionMap::kNone);
}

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
    EXPECT_FALSE(r.nextEntry(object));

    r.seek(exactQuery(u"B"), false);
    os::BitSet bits = os::BitSet::create(7);  // object 7 lies beyond it and is left out
    EXPECT_TRUE(r.collectEntries(bits));
    EXPECT_TRUE(bits.test(6));
    EXPECT_FALSE(bits.test(1));
    r.seek(exactQuery(u"Q"), false);
    EXPECT_FALSE(r.collectEntries(bits));
}

TEST(MapContentReaderTest, CurrentMatchTextFollowsTheWalk) {
    Opened o(trieOf({{u"SAAL", 1}, {u"SAALE", 2}, {u"SAALFELD", 3}, {u"SAALFELDEN", 4}, {u"SAB", 5}, {u"SC", 6}}));
    MapContentReader& r = o.reader;
    os::String text;
    r.currentMatchText(text);
    EXPECT_TRUE(text.isEmpty());  // no results yet
    r.seek(exactQuery(u"S"), false);
    const std::vector<std::pair<std::uint32_t, std::u16string>> want = {
        {1, u"SAAL"}, {2, u"SAALE"}, {3, u"SAALFELD"}, {4, u"SAALFELDEN"}, {5, u"SAB"}, {6, u"SC"}};
    EXPECT_EQ(drain(r), want);
}

TEST(MapContentReaderTest, StaysLoadedAfterDetach) {
    Opened o(trieOf(kSmall));
    MapContentReader& r = o.reader;
    r.detach();
    EXPECT_TRUE(r.isLoaded());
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
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        ++opened;
        const std::uint32_t size = length ? length : std::uint32_t(data_.size() - offset);
        return new os::CMemoryInputStream(data_.data() + offset, size);
    }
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
    EXPECT_EQ(source.opened, 1);
    r.seek(exactQuery(u"MANN"), false);
    std::uint32_t object;
    ASSERT_TRUE(r.nextEntry(object));
    EXPECT_EQ(object, 4u);
    r.detach();
}

TEST(MapContentReaderTest, RandomNamesAreAllFoundAndOthersAreNot) {
    std::mt19937 random(20261215);
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ \x00E4\x00F6\x00FC-";
    auto randomName = [&] {
        std::u16string name;
        const std::size_t length = 3 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) name += letters[random() % letters.size()];
        return name;
    };
    std::set<std::u16string> written;
    TrieWriter w;
    std::vector<Named> names;
    while (names.size() < 100000) {
        std::u16string name = randomName();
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
// childOffset (bits from the node base).  The child's own record follows
// the root's.
std::vector<std::uint8_t> handMadeTrie(std::uint32_t childOffset) {
    using writer::BitSink;
    using writer::PrefixCode;
    const PrefixCode characters = PrefixCode::fromLengths({{0, 0}});
    const PrefixCode labelLengths = PrefixCode::fromLengths({{0, 0}});
    const PrefixCode childCounts = PrefixCode::fromLengths({{0, 1}, {1, 1}});
    BitSink tables;
    characters.writeCanonical(tables);
    labelLengths.writeCanonical(tables);
    childCounts.writeCanonical(tables);
    BitSink nodes;
    // Root: label length 0, first entry 0, one child: 'A' at childOffset.
    labelLengths.encode(nodes, 0);
    nodes.put(0, 1);
    childCounts.encode(nodes, 1);
    nodes.put(0, 1);
    nodes.put(childOffset, 8);
    // The child at bit 11: no label, first entry 0, no children.
    labelLengths.encode(nodes, 0);
    nodes.put(0, 1);
    childCounts.encode(nodes, 0);
    nodes.alignToByte();
    writer::ByteSink out;
    out.u32(1);
    out.zeros(16);
    out.u32(2 + std::uint32_t(tables.bytes().size() + nodes.bytes().size()));
    out.u32(1);
    out.u8(1);  // entry width
    out.u8(8);  // child offset width
    out.u16(u'A');
    out.bytes(tables.bytes());
    out.bytes(nodes.bytes());
    out.u8(1);  // entry 0: object 1
    return out.data();
}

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
    auto patched = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
        return b;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(layout.entriesAt));
    std::vector<std::uint8_t> descending = good;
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

// The fuzz target's seed corpus: an options byte (bit 0 compact header, bit
// 1 whole words), then an index.  Sound, truncated and damaged forms.
// ORVALIS_WRITE_FUZZ_SEEDS=1 rewrites the folder.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fuzzSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    auto add = [&](const std::string& name, std::uint8_t options, const std::vector<std::uint8_t>& trie) {
        std::vector<std::uint8_t> bytes{options};
        bytes.insert(bytes.end(), trie.begin(), trie.end());
        seeds.emplace_back(name, std::move(bytes));
    };
    const std::vector<Named> places = {
        {u"MAIN", 1}, {u"MAINZ", 2}, {u"MAN", 3}, {u"MANNHEIM", 4}, {u"MAIN STREET", 5},
        {u"MAIN\x1E" u"UFER", 6}, {u"BONN", 7}, {u"BONN", 8}, {u"\x00E4RA", 9}};
    TrieWriter::Layout layout;
    const std::vector<std::uint8_t> fixed = trieOf(places, TrieWriter::HeaderForm::Fixed, &layout);
    add("fixed", 0, fixed);
    add("compact", 1, trieOf(places, TrieWriter::HeaderForm::Compact));
    add("whole_words", 2, fixed);
    add("empty", 0, trieOf({}));
    add("truncated_nodes", 0, std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + std::ptrdiff_t(layout.nodesAt + 2)));
    add("truncated_header", 0, std::vector<std::uint8_t>(fixed.begin(), fixed.begin() + 10));
    std::vector<std::uint8_t> hugeAlphabet = fixed;
    hugeAlphabet[3] = 0x7F;
    add("huge_alphabet", 0, hugeAlphabet);
    std::vector<std::uint8_t> scrambled = fixed;
    for (std::size_t i = layout.nodesAt; i < layout.entriesAt; i += 3) scrambled[i] ^= 0x5A;
    add("scrambled_nodes", 0, scrambled);
    add("cycle", 0, handMadeTrie(0));
    add("child_outside", 0, handMadeTrie(250));
    return seeds;
}

TEST(MapContentReaderTest, FuzzSeedCorpusIsTheWritersIndexes) {
    const std::string file = __FILE__;
    const std::string folder = file.substr(0, file.rfind('/')) + "/testdata/contentreader_fuzz/";
    const bool rewrite = std::getenv("ORVALIS_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : fuzzSeeds()) {
        SCOPED_TRACE(name);
        if (rewrite) {
            std::ofstream(folder + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            continue;
        }
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in) << "missing seed: run with ORVALIS_WRITE_FUZZ_SEEDS=1";
        const std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(onDisk, bytes);
    }
}

}  // namespace
}  // namespace map
