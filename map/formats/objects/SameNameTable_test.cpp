/*
 * Checks the table's reading, its search and the grouping built on it. Blocks come from the map
 * file writer, apart from a few short byte lists, and are damaged by changing a count or dropping
 * bytes from the end. The reading and search tests need no map objects. The tests on the SameNames
 * fixture create towns and streets in the shared registry, give them names and owners through a
 * test map, and compare pointers to see which objects were joined.
 */
#include "map/formats/objects/SameNameTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/ObjectMap.h"
#include "mapwriter/SameNameTableWriter.h"

namespace map {
namespace {

using testing::ObjectMap;
using writer::SameNameBlock;

// Takes the length from the string and not from a terminator, so a zero character inside a text
// would show up in a comparison.
std::u16string text(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Reads a table from bytes; the stream's position afterwards goes to at.
SameNameTable readTable(const std::vector<std::uint8_t>& bytes, std::int64_t* at = nullptr,
                        std::int64_t startAt = 0) {
    // The stream reads from the caller's bytes, which must stay alive during the call. If the read
    // throws, the position is not reported.
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    stream.seek(startAt, os::kSeekBegin);
    os::DataReader reader(stream);
    SameNameTable table;
    table.read(reader);
    if (at) *at = stream.tell();
    return table;
}

// Two languages, entries with no, one and three owners, a three-byte
// character, one beyond U+FFFF and a byte-order mark.
SameNameBlock richBlock(std::uint32_t version) {
    SameNameBlock block;
    block.version = version;
    block.languages.push_back(
        {1031, {{u"B\u20ACR", {}}, {u"MAIN ST", {u"A"}}, {u"MAIN ST", {u"B", u"C", u"D"}}}});
    block.languages.push_back({1033, {{u"ELM", {u"A"}}, {u"OAK", {}}, {u"X\U0001F600Y", {u"\uFEFFOWNER"}}}});
    return block;
}

using TableContent = std::vector<
    std::pair<std::uint16_t, std::vector<std::pair<std::u16string, std::vector<std::u16string>>>>>;

// Turns the table into plain standard containers, so that one comparison covers languages, keys,
// owners and their order. An entry without owners becomes an empty list, not a missing entry.
TableContent contentOf(const SameNameTable& table) {
    TableContent out;
    for (std::size_t l = 0; l < table.languages().size(); ++l) {
        out.emplace_back(table.languages()[l],
                         std::vector<std::pair<std::u16string, std::vector<std::u16string>>>{});
        for (const SameNameEntry& e : table.entries(l)) {
            std::vector<std::u16string> owners;
            for (const os::String& o : *e.owners) owners.push_back(text(o));
            out.back().second.emplace_back(text(e.key), owners);
        }
    }
    return out;
}

TEST(SameNameTable, WithoutTheMagicTheStreamStaysWhereItWas) {
    // The four streams end the magic check in different ways: nothing read and so no seek, three
    // bytes read and taken back, and twice four bytes that differ, at the first letter or at the
    // last.
    const std::vector<std::vector<std::uint8_t>> streams = {{},
                                                            {'Y', 'I', 'S'},
                                                            {'A', 'B', 'C', 'D', 'x', 'x', 'x', 'x'},
                                                            {'Y', 'I', 'S', 'X', 1, 0, 0}};
    for (const auto& bytes : streams) {
        SCOPED_TRACE(bytes.size());
        std::int64_t at = -1;
        EXPECT_TRUE(readTable(bytes, &at).languages().empty());
        EXPECT_EQ(at, 0);
    }
    // Back to where it was, not to the start.
    std::vector<std::uint8_t> later{9, 9, 'Y', 'I'};
    // Two bytes are read from position 2 and taken back. A reader that went to the start would
    // report 0, one that went back by a full magic would aim at -2.
    std::int64_t at = -1;
    EXPECT_TRUE(readTable(later, &at, 2).languages().empty());
    EXPECT_EQ(at, 2);
}

TEST(SameNameTable, VersionsZeroAndOneReadAlike) {
    // Two texts come back changed: the character beyond U+FFFF as a single U+FFFD, and the owner
    // without its leading byte-order mark.
    const TableContent expected = {
        {1031, {{u"B\u20ACR", {}}, {u"MAIN ST", {u"A"}}, {u"MAIN ST", {u"B", u"C", u"D"}}}},
        {1033, {{u"ELM", {u"A"}}, {u"OAK", {}}, {u"X\uFFFDY", {u"OWNER"}}}},
    };
    for (const std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        std::vector<std::uint8_t> bytes = writer::writeSameNameTable(richBlock(version));
        const std::int64_t size = static_cast<std::int64_t>(bytes.size());
        bytes.insert(bytes.end(), {0xAA, 0xBB});  // what follows the block stays unread
        std::int64_t at = -1;
        const SameNameTable table = readTable(bytes, &at);
        EXPECT_EQ(contentOf(table), expected);
        // Ending exactly at the block's size proves that both layouts are consumed to the last
        // byte and that the two extra bytes are not.
        EXPECT_EQ(at, size);
    }
}

TEST(SameNameTable, DamagedBlocks) {
    struct Case {
        const char* what;
        SameNameBlock block;
        std::size_t cut;  // bytes dropped from the end
        bool throws;
        std::size_t languages;
    };
    // Starts from an intact block and applies one change, so each case differs from a readable
    // table in a single respect.
    auto with = [](std::uint32_t version, auto change) {
        SameNameBlock b = richBlock(version);
        change(b);
        return b;
    };
    // A throw is expected where a count outgrows the data or is negative; an unknown version and a
    // block without languages give an empty table instead. In the owners case 30 owners need at
    // least 60 bytes, while 10 + 29 * 3 - 40 = 57 are left.
    const Case cases[] = {
        {"unknown version", richBlock(2), 0, false, 0},
        {"negative entry count", with(0, [](SameNameBlock& b) { b.entryCount = -1; }), 0, true, 0},
        {"entries beyond the data", with(1, [](SameNameBlock& b) { b.entryCount = 0x7FFFFFFF; }), 0, true, 0},
        {"languages beyond the data",
         with(1,
              [](SameNameBlock& b) {
                  // Each language needs at least 1 + 3 * 2 = 7 bytes. After the cut a little over
                  // 1000 bytes are left for 200 languages, which is 5 for each, so the check fails
                  // before anything is allocated.
                  b.languages.resize(200, {1, {{u"A", {}}, {u"B", {}}, {u"C", {}}}});
              }),
         1000, true, 0},
        {"owners beyond the data",
         with(0, [](SameNameBlock& b) { b.languages[1].entries[2].owners.resize(30, u"Z"); }), 40, true, 0},
        // A last text cut short is kept as far as it goes.
        {"last text cut short", richBlock(1), 2, false, 2},
        {"no languages",
         with(0,
              [](SameNameBlock& b) {
                  b.languages.clear();
                  // The count is written although no language follows, which shows that it is
                  // harmless when there is nothing to multiply it with.
                  b.entryCount = 5;
              }),
         0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = writer::writeSameNameTable(c.block);
        bytes.resize(bytes.size() - c.cut);
        if (c.throws) {
            EXPECT_THROW(readTable(bytes), MapFormatException);
            continue;
        }
        const SameNameTable table = readTable(bytes);
        EXPECT_EQ(table.languages().size(), c.languages);
    }
    // The cut text: "OWNER" lost its last two letters.
    std::vector<std::uint8_t> bytes = writer::writeSameNameTable(richBlock(1));
    bytes.resize(bytes.size() - 2);
    // The temporary table lives until the end of the full expression, and text copies the
    // characters out before that.
    EXPECT_EQ(text((*readTable(bytes).entries(1)[2].owners)[0]), u"OWN");
}

TEST(SameNameTable, FindEntryLooksBothWaysAlongEqualKeys) {
    std::vector<SameNameEntry> entries;
    auto add = [&entries](const char16_t* key, std::vector<const char16_t*> owners) {
        SameNameEntry e;
        e.key = os::String(key);
        e.owners = std::make_unique<std::vector<os::String>>();
        for (const char16_t* o : owners) e.owners->push_back(os::String(o));
        entries.push_back(std::move(e));
    };
    // The entries must be added in key order, as findEntry bisects them without checking. For MAIN
    // the ends 0 and 4 do not match and the middle is index 2, so owner A is found by the walk
    // back and C and D by the walk ahead.
    add(u"B", {u"X"});
    add(u"MAIN", {u"A"});
    add(u"MAIN", {u"B"});
    add(u"MAIN", {u"C", u"D"});
    add(u"Z", {u"X"});
    struct Case {
        const char16_t* key;
        const char16_t* owner;
        int entry;  // -1: none
    };
    // The key C lies between B and MAIN, so the bisection narrows down to two neighbours and gives
    // up. The lower-case key finds nothing because findEntry does not change case; groupOf does
    // that before it calls.
    const Case cases[] = {
        {u"MAIN", u"D", 3},  {u"MAIN", u"C", 3}, {u"MAIN", u"A", 1},  {u"MAIN", u"B", 2},
        {u"MAIN", u"E", -1}, {u"A", u"X", -1},   {u"ZZ", u"X", -1},   {u"B", u"X", 0},
        {u"Z", u"X", 4},     {u"C", u"X", -1},   {u"main", u"A", -1},
    };
    for (const Case& c : cases) {
        const SameNameEntry* e = SameNameTable::findEntry(entries, os::String(c.key), os::String(c.owner));
        EXPECT_EQ(e ? static_cast<int>(e - entries.data()) : -1, c.entry)
            << "key " << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)) << ", owner "
            << static_cast<char>(c.owner[0]);
    }
    // Whichever equal key the bisection meets first.
    entries.erase(entries.begin());
    for (const char16_t* owner : {u"A", u"B", u"C", u"D"})
        EXPECT_NE(SameNameTable::findEntry(entries, os::String(u"MAIN"), os::String(owner)), nullptr);
    // An empty list has to be caught before the last index is formed, since size() - 1 would wrap
    // around.
    EXPECT_EQ(SameNameTable::findEntry({}, os::String(u"MAIN"), os::String(u"A")), nullptr);
}

// Streets below named towns, named in US English.
class SameNames : public ::testing::Test {
protected:
    // One registry serves the whole process, and the tests reuse the same ids for other objects,
    // so it is cleared before and after each test.
    MapObjectRegistry& registry = MapObjectRegistry::instance();
    ObjectMap map;
    SameNameTable table;

    void SetUp() override { registry.clear(); }
    void TearDown() override { registry.clear(); }

    // Entries must be given sorted by key and their owners sorted by name, as the lookups bisect
    // both. All of them go under language 1033, the default language of the streets below.
    void useTable(std::vector<SameNameBlock::Entry> entries) {
        SameNameBlock block;
        block.languages.push_back({1033, std::move(entries)});
        const std::vector<std::uint8_t> bytes = writer::writeSameNameTable(block);
        table = readTable(bytes);
    }
    MapObject* town(std::uint32_t id, const char16_t* name) {
        MapObject* t =
            registry.obtainTopLevel(MapObject::kCity, 1, id, 0, nullptr, nullptr, 1033, 0x0500, 0, false);
        map.names[t] = {{1033, name}};
        return t;
    }
    // The name is filed under the same language that the object carries, so a street in another
    // language still has a name and fails on the table's languages alone. Without an owner nothing
    // is entered in the map.
    MapObject* street(std::uint32_t id, const char16_t* name, MapObject* owner,
                      std::uint16_t language = 1033) {
        MapObject* s = registry.obtain(nullptr, 1, id, 0, nullptr, nullptr, language, 0x0500, 0,
                                       MapObject::kStreet, false);
        map.names[s] = {{language, name}};
        if (owner) map.owners[s] = owner;
        return s;
    }
};

TEST_F(SameNames, AnEntryOfANameWithOthersMarksItAmbiguous) {
    useTable({{u"MAIN ST", {u"A"}}, {u"MAIN ST", {u"B"}}, {u"OAK ST", {u"A"}}});
    MapObject* a = town(1, u"A");
    MapObject* c = town(3, u"C");
    MapObject* unnamed = town(4, u"   ");

    // The mixed-case name has to match the upper-case key. The entry found is index 0, and index 1
    // beside it has the same key, which sets the flag.
    MapObject* inA = street(10, u"Main St", a);
    EXPECT_EQ(table.groupOf(inA), table.entries(0)[0].owners.get());
    EXPECT_TRUE(inA->chainHead->flags & MapObject::kAmbiguousName);

    // Index 2 has MAIN ST as its one neighbour, so the name is not ambiguous.
    MapObject* oak = street(11, u"Oak St", a);
    EXPECT_EQ(table.groupOf(oak), table.entries(0)[2].owners.get());
    EXPECT_FALSE(oak->flags & MapObject::kAmbiguousName);

    struct Case {
        const char* what;
        MapObject* object;
    };
    // Each object fails at a different condition of groupOf, and none may be flagged on the way,
    // though four of the five bear a name that has two entries.
    const Case none[] = {
        {"owner in no entry", street(12, u"Main St", c)},
        {"no owner", street(13, u"Main St", nullptr)},
        {"unnamed owner", street(14, u"Main St", unnamed)},
        {"language not in the table", street(15, u"Main St", a, 1031)},
        {"name in no entry", street(16, u"Elm St", a)},
    };
    for (const Case& n : none) {
        EXPECT_EQ(table.groupOf(n.object), nullptr) << n.what;
        EXPECT_FALSE(n.object->flags & MapObject::kAmbiguousName) << n.what;
    }
    // A table that was never read has no languages, so the lookup ends at once even for an object
    // that was found above.
    EXPECT_EQ(SameNameTable().groupOf(inA), nullptr);
}

std::vector<MapObject*> chainOf(MapObject* head) {
    std::vector<MapObject*> out;
    for (MapObject* m = head; m; m = m->nextPart) out.push_back(m);
    return out;
}

// Both inB and inA belong to the first entry and form the group, inC is set aside with the second
// entry, and oak ends the run as the object looked ahead to. The inner source gives inB before
// inA, so the expected chain also shows the sort by owner name.
TEST_F(SameNames, ARunOfEqualNamesComesOutAsOneChainPerEntry) {
    useTable({{u"MAIN ST", {u"A", u"B"}}, {u"MAIN ST", {u"C"}}});
    MapObject* a = town(1, u"A");
    MapObject* b = town(2, u"B");
    MapObject* c = town(3, u"C");
    MapObject* inB = street(10, u"Main St", b);
    MapObject* inA = street(11, u"Main St", a);
    MapObject* inC = street(12, u"Main St", c);
    MapObject* oak = street(13, u"Oak St", a);
    auto inner = std::make_unique<ObjectListSource>();
    for (MapObject* o : {inB, inA, inC, oak}) inner->push(o);
    SameNameGroupingSource grouping(&table, std::move(inner));

    // One real object in two towns: a chain, the town first in owner order
    // at its head.
    MapObject* first = grouping.current();
    EXPECT_EQ(chainOf(first), (std::vector<MapObject*>{inA, inB}));
    EXPECT_TRUE(first->flags & MapObject::kAmbiguousName);
    EXPECT_EQ(grouping.next(), inC);  // the other entry, from the pending pairs
    EXPECT_EQ(chainOf(inC).size(), 1u);
    EXPECT_EQ(grouping.next(), oak);
    EXPECT_EQ(grouping.next(), nullptr);
    // Asked once more after the end, the source has to go on giving null.
    EXPECT_EQ(grouping.next(), nullptr);
}

TEST_F(SameNames, WithoutEntriesEveryObjectComesAlone) {
    MapObject* a = town(1, u"A");
    MapObject* b = town(2, u"B");
    MapObject* one = street(10, u"Elm St", a);
    MapObject* two = street(11, u"Main St", a);
    MapObject* three = street(12, u"Main St", b);
    MapObject* four = street(13, u"Main St", a);
    // An empty table (a stream without the block) and no table group alike.
    useTable({});
    // Both rounds can use the same objects because neither may link them; a chain left by the
    // first would show in the second.
    for (const SameNameTable* t : std::initializer_list<const SameNameTable*>{&table, nullptr}) {
        auto inner = std::make_unique<ObjectListSource>();
        for (MapObject* o : {one, two, three, four}) inner->push(o);
        SameNameGroupingSource grouping(t, std::move(inner));
        std::vector<MapObject*> out;
        // The first result is taken from current() before any call of next(), so starting with
        // next() would lose an object.
        for (MapObject* o = grouping.current(); o; o = grouping.next()) out.push_back(o);
        // A run without entries ends with its last object, then the ones
        // queued on the way.
        EXPECT_EQ(out, (std::vector<MapObject*>{one, four, two, three}));
        for (MapObject* o : out) EXPECT_EQ(o->nextPart, nullptr);
    }
}

}  // namespace
}  // namespace map
