/*
 * Exercises the table's reader, iterator and writer against indexes that a separate test writer
 * lays out from descriptions. fiveTypes supplies one small valid description, several tests change
 * a few fields of it, and Index turns the result into bytes, a source and a subtype translator for
 * the reader under test. Queries then have to give the described entries back, an empty or missing
 * table has to answer nothing, and a damaged one has to throw. The last test goes the other way:
 * it compares the product writer's bytes with the test writer's and reads them back.
 */
#include "map/atlas/ObjectTypeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/atlas/SubtypeTable.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Three maps (map number width 2) and three subtypes (width 2); the
// entries in table order.
w::TypeIndexDescription fiveTypes() {
    // The entries rise by kind, code and subtype. Code 0x2A00 appears twice, with subtypes 2 and 3
    // and no map in common, which shows whether a search goes on past the first entry of a code.
    w::TypeIndexDescription d;
    d.mapCount = 3;
    d.subtypes = w::SubtypeSectionDescription{{u"A", u"B", u"C"}, {0, 0, 0}, {{1, 2, 3}, {}, {}}, {}};
    w::ObjectTypeTableDescription t;
    t.entries = {
        {0, 0x1100, 0, {0, 1, 2}}, {0, 0x2A00, 2, {0, 2}}, {0, 0x2A00, 3, {1}},
        {1, 0x0500, 0, {2}},       {2, 0x0010, 0, {0}},
    };
    t.subtypeWidth = 2;
    // The reader works out its own map number width from the map count, so this value has to agree
    // with mapCount: 3 is binary 11, hence 2 bits. With another width the lists would be cut at
    // the wrong bits.
    t.mapWidth = 2;
    d.objectTypes = t;
    return d;
}

// Holds what a reader borrows: the reader keeps pointers to the source and the translator, so an
// Index has to outlive the readers made from it.
struct Index {
    explicit Index(const w::TypeIndexDescription& d) : written(w::writeTypeIndex(d)) {
        source = std::make_unique<testing::BorrowedSource>(written.bytes.data(), written.bytes.size());
        // Position 0 stands for no subtype table; the translator then stays null and reader()
        // reports that no subtypes are stored.
        if (written.subtypes != 0) {
            subtypes.read(d.mapCount, *source, written.subtypes, nullptr);
            translator = subtypes.storedNumbers();
        }
    }
    ObjectTypeTableReader reader(std::uint32_t mapCount = 3) {
        return ObjectTypeTableReader(*source, written.objectTypes, mapCount, written.subtypes != 0,
                                     translator.get());
    }

    w::WrittenTypeIndex written;
    std::unique_ptr<testing::BorrowedSource> source;
    SubtypeTable subtypes;
    std::unique_ptr<SubtypeTranslator> translator;
};

TEST(ObjectTypeTable, FindSearchesKindCodeAndSubtypeWithZeroMatchingAny) {
    Index index(fiveTypes());
    ObjectTypeTableReader reader = index.reader();
    EXPECT_FALSE(reader.isEmpty());
    struct Case {
        ObjectKey type;
        bool found;
    };
    // Subtypes 2 and 3 of 0x2A00 are stored and 1 is not, yet 0 finds the code. The misses include
    // codes below the first entry (0x0001, 0x1000), one behind the last (0x0011), a code held only
    // under another kind (0x2A00 as kind 1) and a kind that no entry has.
    const Case cases[] = {
        {{0, 0x2A00, 2}, true},  {{0, 0x2A00, 3}, true},      {{0, 0x2A00, 1}, false},
        {{0, 0x2A00, 0}, true},  {{0, 0x1100, 0xFFFF}, true},  // stored 0: none
        {{0, 0x1100, 0}, true},  {{0, 0x1000, 0}, false},     {{1, 0x0500, 0}, true},
        {{1, 0x2A00, 0}, false}, {{2, 0x0010, 0}, true},      {{2, 0x0011, 0}, false},
        {{0, 0x0001, 0}, false}, {{3, 0x0010, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type.kind << " " << c.type.typeCode << " " << c.type.subtype);
        EXPECT_EQ(reader.find(c.type), c.found);
    }
}

TEST(ObjectTypeTable, TheIteratorTranslatesSubtypesAndStopsAtAKindAbove2) {
    Index index(fiveTypes());
    const auto walk = [](ObjectTypeTableReader reader) {
        std::vector<ObjectKey> keys;
        std::unique_ptr<ObjectTypeTableIterator> it = reader.iterator();
        if (!it) return keys;
        for (const ObjectKey* k = it->next(); k; k = it->next()) keys.push_back(*k);
        // The end has to stick: a call after the first null returns null again.
        EXPECT_EQ(it->next(), nullptr);
        return keys;
    };
    EXPECT_EQ(walk(index.reader()), (std::vector<ObjectKey>{{0, 0x1100, 0xFFFF},
                                                            {0, 0x2A00, 2},
                                                            {0, 0x2A00, 3},
                                                            {1, 0x0500, 0xFFFF},
                                                            {2, 0x0010, 0xFFFF}}));
    // Without a translator the subtypes are none; the widths still hold.
    const std::vector<ObjectKey> plain =
        walk(ObjectTypeTableReader(*index.source, index.written.objectTypes, 3, true, nullptr));
    ASSERT_EQ(plain.size(), 5u);
    for (const ObjectKey& k : plain) EXPECT_EQ(k.subtype, 0xFFFF);
    // The fifth entry starts four entry sizes into the table, so its code comes out right only if
    // the subtype width is still counted without a translator.
    EXPECT_EQ(plain[4].typeCode, 0x0010);

    // A stored kind above 2 ends the walk, first entry or later.
    w::TypeIndexDescription d = fiveTypes();
    // Entries 0 to 2 come before the changed one, hence three keys.
    d.objectTypes->entries[3].kind = 3;
    Index third(d);
    EXPECT_EQ(walk(third.reader()).size(), 3u);
    d.objectTypes->entries[0].kind = 4;
    Index first(d);
    EXPECT_TRUE(walk(first.reader()).empty());
}

TEST(ObjectTypeTable, ForMapLooksAtTheListsOfTheSelectedTypes) {
    Index index(fiveTypes());
    ObjectTypeTableReader reader = index.reader();
    ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    ObjectTypeSet kind1 = testing::typeCodes({{1, 0x0400, 0x0600}});
    ObjectTypeSet kinds0And2 = testing::typeCodes({{0, 0x3000, 0x4000}, {2, 0x0000, 0x0020}});
    ObjectTypeSet none = testing::typeCodes({{0, 0x7000, 0x7001}});
    ObjectTypeSet all = testing::allTypes();
    struct Case {
        const char* what;
        ObjectTypeSet* selection;
        std::uint16_t map;
        bool expected;
    };
    // Map 1 is only in the list of the second 0x2A00 entry, so one selected list without the map
    // must not end the search. In kinds0And2 the kind 0 range meets no entry and the answer comes
    // from kind 2, whose list is {0}. Map 3 fits the 2-bit width but stands in no list.
    const Case cases[] = {
        {"cafes on map 0", &cafes, 0, true},
        {"cafes on map 1", &cafes, 1, true},
        {"cafes on map 2", &cafes, 2, true},
        {"kind 1 on map 2", &kind1, 2, true},
        {"kind 1 on map 0", &kind1, 0, false},
        {"later kind on map 0", &kinds0And2, 0, true},
        {"later kind on map 1", &kinds0And2, 1, false},
        {"nothing selected", &none, 0xFFFF, false},
        {"cafes on any map", &cafes, 0xFFFF, true},
        {"all on any map", &all, 0xFFFF, true},
        {"all on map 1", &all, 1, true},
        {"all on a map of none", &all, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reader.forMap(c.map, *c.selection), c.expected);
    }
}

// An atlas whose maps hold no types writes a count of 0 and the widths;
// an index without a table has position 0.  Neither answers anything.
TEST(ObjectTypeTable, EmptyAndMissingTablesAnswerNothing) {
    w::TypeIndexDescription d = fiveTypes();
    d.objectTypes->entries.clear();
    Index empty(d);
    ObjectTypeSet all = testing::allTypes();
    for (std::uint32_t position : {empty.written.objectTypes, 0u}) {
        SCOPED_TRACE(position);
        ObjectTypeTableReader reader(*empty.source, position, 3, true, empty.translator.get());
        EXPECT_TRUE(reader.isEmpty());
        EXPECT_EQ(reader.iterator(), nullptr);
        EXPECT_FALSE(reader.find({0, 0x1100, 0}));
        EXPECT_FALSE(reader.forMap(0xFFFF, all));
    }
}

TEST(ObjectTypeTable, DamagedTablesAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(w::TypeIndexDescription&);
    };
    const Case cases[] = {
        {"count past the end", [](w::TypeIndexDescription& d) { d.objectTypes->storedCount = 0x7FFFFFFF; }},
        {"entries of no bits",
         [](w::TypeIndexDescription& d) {
             // Entries of no bits make count times entry size 0 for any count, so comparing that
             // product with the data length would let even 0xFFFFFFFF entries pass. The reader has
             // to refuse them all the same.
             d.objectTypes->kindWidth = 0;
             d.objectTypes->codeWidth = 0;
             d.objectTypes->subtypeWidth = 0;
             for (auto& e : d.objectTypes->entries) e.maps.clear();
             d.objectTypes->entries.resize(1);
             d.objectTypes->mapWidth = 0;
             d.objectTypes->storedCount = 0xFFFFFFFF;
         }},
    };
    ObjectTypeSet all = testing::allTypes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::TypeIndexDescription d = fiveTypes();
        c.damage(d);
        Index index(d);
        ObjectTypeTableReader reader = index.reader();
        // Building the reader above does not throw, because the table is read by the queries; each
        // of them has to refuse the damage by itself.
        EXPECT_THROW(reader.find({0, 0x1100, 0}), MapFormatException);
        EXPECT_THROW(reader.iterator(), MapFormatException);
        EXPECT_THROW(reader.forMap(1, all), MapFormatException);
    }
    // A map list that lies past the end of the index: the table reads,
    // the list does not.
    w::TypeIndexDescription d = fiveTypes();
    // Entry 1 is the first that cafes selects. Its list is read before that of entry 2, which does
    // hold map 1, so forMap throws instead of answering true. find needs no list and still works.
    d.objectTypes->entries[1].listPosition = 0x7FFFFF;
    Index index(d);
    ObjectTypeTableReader reader = index.reader();
    EXPECT_TRUE(reader.find({0, 0x2A00, 2}));
    ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    EXPECT_THROW(reader.forMap(1, cafes), MapFormatException);
}

// The map number width is the bit length of the index's map count; the
// product writer's bytes are the layout's.
TEST(ObjectTypeTable, WrittenListsUseTheBitLengthOfTheMapCount) {
    struct Case {
        std::uint32_t mapCount;
        std::uint32_t width;
    };
    // The width follows the count and not the last map number: 4 maps take 3 bits although their
    // numbers, 0 to 3, would fit in 2.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{255, 8}, Case{256, 9}}) {
        SCOPED_TRACE(c.mapCount);
        EXPECT_EQ(mapNumberWidth(c.mapCount), c.width);
        const std::uint16_t last = static_cast<std::uint16_t>(c.mapCount - 1);
        std::vector<ObjectTypeEntry> entries(2);
        entries[0].kind = 0;
        entries[0].code = 0x2A00;
        entries[0].subtype = 2;
        entries[0].maps = {last, 0, last};  // unsorted, with a repeat
        entries[1].kind = 2;
        entries[1].code = 0x0010;
        entries[1].subtype = ObjectTypeEntry::kNone;
        entries[1].maps = {0};
        os::CBufferOutputStream out(256);
        // Three bytes in front make the table start away from 0, so positions counted from the
        // table's own start instead of the stream's would show up as a difference.
        const std::uint8_t pad[3] = {};
        out.write(pad, 3);
        const std::uint32_t table = writeObjectTypeTable(out, entries, 3, c.mapCount);
        const Bytes bytes(out.bytes().begin(), out.bytes().end());

        w::ObjectTypeTableDescription d;
        // The expected lists are already sorted and free of repeats. With one map, {0, 0, 0}
        // shrinks to {0}; with 256, {255, 0, 255} becomes {0, 255}. The none subtype of the second
        // entry is expected as a stored 0.
        d.entries = {{0, 0x2A00, 2,
                      last == 0 ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{0, last}},
                     {2, 0x0010, 0, {0}}};
        d.subtypeWidth = 2;
        d.mapWidth = c.width;
        const w::WrittenObjectTypeTable expected = w::writeObjectTypeTable(d, 3);
        EXPECT_EQ(table, expected.table);
        EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.end()), expected.bytes);
        EXPECT_EQ(entries[0].position, expected.listPositions[0]);

        testing::BorrowedSource source(bytes.data(), bytes.size());
        ObjectTypeTableReader reader(source, table, c.mapCount, true, nullptr);
        ObjectTypeSet all = testing::allTypes();
        EXPECT_TRUE(reader.forMap(last, all));
        // Map 1 is listed only when it is the last map, that is for a map count of 2.
        EXPECT_EQ(reader.forMap(1, all), c.mapCount > 1 && last == 1);
    }
    // A map number the width cannot hold is refused, not cut to another.
    std::vector<ObjectTypeEntry> entries(1);
    entries[0].kind = 0;
    entries[0].code = 1;
    entries[0].maps = {4};
    os::CBufferOutputStream out(64);
    EXPECT_THROW(writeObjectTypeTable(out, entries, 0, 4), CreateAtlasException);
}

}  // namespace
}  // namespace map
