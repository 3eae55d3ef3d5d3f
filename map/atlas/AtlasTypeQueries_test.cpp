/*
 * Checks the atlas type queries against small indexes built in memory. TypedIndex describes an
 * index, FakeAtlas writes and decodes it and plays the open atlas, and the tests ask their
 * questions through AtlasTypeQueries. Edits to the description must come before the FakeAtlas is
 * built, because its constructor writes the bytes once. The source counts its opens, which shows
 * whether an answer came from the header alone.
 */
#include "map/atlas/AtlasTypeQueries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/SubtypeTable.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/CountingSource.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Keys = std::vector<ObjectKey>;

// An index of three maps whose types stand in the object type table; the
// subtype section gives ordinals 1 ... 3 (keys A, B, C), used by map 0.
// One stored entry has the type code 0xFFFF, which means none.
struct TypedIndex {
    // Version and column are set separately but must agree: version 60 goes with subtypeColumn
    // false, because from 61 on a non-zero subtype position makes the reader expect the column.
    explicit TypedIndex(std::uint16_t version = 78, bool subtypeColumn = true) {
        d = testing::oneMapIndex();
        d.version = version;
        w::IndexMapEntry b = d.entries[0], c = d.entries[0];
        b.name = u"B.ym2";
        c.name = u"C.ym2";
        d.entries.push_back(b);
        d.entries.push_back(c);
        const w::SubtypeSectionDescription subtypes{{u"A", u"B", u"C"}, {0, 0, 0}, {{1, 2, 3}, {}, {}}, {}};
        d.subtypeTable = [subtypes](std::uint32_t) { return w::writeSubtypeSection(subtypes); };
        types = w::ObjectTypeTableDescription{};
        types->entries = {
            {0, 0x1100, 0, {0, 1, 2}}, {0, 0x2A00, 2, {0, 2}}, {0, 0x2A00, 3, {1}},
            {1, 0x0500, 0, {2}},       {2, 0x0010, 0, {0}},    {2, 0xFFFF, 0, {1}},
        };
        if (subtypeColumn) types->subtypeWidth = 2;
        // The bit length of the map count: 3 is 11 in binary, so 2.
        types->mapWidth = 2;
    }

    // Works on a copy of the description, so types stays a separate optional that a test can edit
    // or reset before writing.
    Bytes write() const {
        w::AtlasIndexDescription out = d;
        out.objectTypes = types;
        return w::writeAtlasIndex(out).bytes;
    }

    w::AtlasIndexDescription d;
    std::optional<w::ObjectTypeTableDescription> types;
};

// What the Atlas hands the queries: its index stream, header and, when it
// opened with subtypes, its subtype table.
struct FakeAtlas final : AtlasTypeSource {
    explicit FakeAtlas(const TypedIndex& index, bool readSubtypes = true)
        : bytes(index.write()), source(bytes.data(), bytes.size()) {
        header = AtlasIndexHeader::decode(bytes.data(), bytes.size());
        // With readSubtypes false the table stays null though the index stores one, as in an atlas
        // opened without subtypes.
        if (readSubtypes && header.subtypeTable != 0) {
            subtypes = std::make_unique<SubtypeTable>();
            subtypes->read(header.mapCount, source, header.subtypeTable, nullptr);
        }
        // Reading the subtype table may have opened the source; from here on the count covers the
        // queries alone.
        source.opens = 0;
    }
    os::StreamSource& typeIndexSource() override { return source; }
    const AtlasIndexHeader& typeIndexHeader() const override { return header; }
    const SubtypeTable* typeSubtypes() const override { return subtypes.get(); }

    // Declared before source, whose initializer uses bytes.data() and bytes.size().
    Bytes bytes;
    testing::CountingSource source;
    AtlasIndexHeader header;
    std::unique_ptr<SubtypeTable> subtypes;
};

// Copies each key out of the pointer the cursor returns and checks the cursor's behaviour on the
// way. A null cursor gives an empty list, so a test that cares about the difference must call
// objectTypes() itself.
Keys walk(AtlasTypeQueries& queries) {
    Keys keys;
    std::unique_ptr<ObjectKindCursor> cursor = queries.objectTypes();
    if (!cursor) return keys;
    const ObjectKey* first = cursor->current();
    EXPECT_EQ(cursor->current(), first);  // current() does not move on
    for (const ObjectKey* k = first; k; k = cursor->next()) keys.push_back(*k);
    // The loop stopped at a null, and asking once more must give null again.
    EXPECT_EQ(cursor->next(), nullptr);
    return keys;
}

TEST(AtlasTypeQueries, AnswerFromTheIndexThroughTheAtlasSubtypes) {
    FakeAtlas atlas{TypedIndex()};
    AtlasTypeQueries queries(atlas);
    EXPECT_TRUE(queries.hasObjectTypeIndex());

    struct Case {
        ObjectKey type;
        bool present;
    };
    // Kind 0 with code 0x2A00 is stored with subtypes 2 and 3: asking for 2 or 0 finds it, asking
    // for 1 does not.
    const Case cases[] = {
        {{0, 0x2A00, 2}, true},       {{0, 0x2A00, 0}, true},   // 0: any subtype
        {{0, 0x2A00, 1}, false},      {{1, 0x0500, 0}, true},   //
        {{2, 0x0010, 0}, true},       {{2, 0xFFFF, 0}, false},  // stored, yet none
        {{2, 0xFFFF, 0xFFFF}, false}, {{0, 0x1000, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type.kind << " " << c.type.typeCode << " " << c.type.subtype);
        EXPECT_EQ(queries.hasObjectType(c.type), c.present);
    }

    // The walk follows the stored order, gives 0xFFFF for a stored subtype of 0, and does hand out
    // the entry with type code 0xFFFF that hasObjectType() denies.
    EXPECT_EQ(walk(queries), (Keys{{0, 0x1100, 0xFFFF},
                                   {0, 0x2A00, 2},
                                   {0, 0x2A00, 3},
                                   {1, 0x0500, 0xFFFF},
                                   {2, 0x0010, 0xFFFF},
                                   {2, 0xFFFF, 0xFFFF}}));

    ObjectTypeSet kind1 = testing::typeCodes({{1, 0x0400, 0x0600}});
    ObjectTypeSet all = testing::allTypes();
    // The only kind 1 entry, code 0x0500, belongs to map 2, so map 0 has no match.
    EXPECT_TRUE(queries.mapHasObjectTypes(2, kind1));
    EXPECT_FALSE(queries.mapHasObjectTypes(0, kind1));
    EXPECT_TRUE(queries.mapHasObjectTypes(0xFFFF, all));
    EXPECT_FALSE(queries.mapHasObjectTypes(3, all));
}

TEST(AtlasTypeQueries, TheSubtypeColumnFollowsTheIndexNotWhatTheAtlasRead) {
    // Opened without subtypes: the column is still there to skip; subtypes
    // come out as none.
    FakeAtlas withoutTable(TypedIndex(), false);
    AtlasTypeQueries plain(withoutTable);
    const Keys keys = walk(plain);
    ASSERT_EQ(keys.size(), 6u);
    for (const ObjectKey& k : keys) EXPECT_EQ(k.subtype, 0xFFFF);
    // The fifth code comes out right only if the reader stepped over the subtype column in the
    // entries before it.
    EXPECT_EQ(keys[4].typeCode, 0x0010);
    EXPECT_TRUE(plain.hasObjectType({1, 0x0500, 0}));

    // Version 60 stores no column, whatever word 128 says.
    FakeAtlas old(TypedIndex(60, false));
    // The position must be non-zero for the version to be what rules out the column.
    ASSERT_NE(old.header.subtypeTable, 0u);
    AtlasTypeQueries oldQueries(old);
    EXPECT_TRUE(oldQueries.hasObjectType({1, 0x0500, 0}));
    EXPECT_TRUE(oldQueries.hasObjectType({2, 0x0010, 0}));
    ObjectTypeSet kind2 = testing::typeCodes({{2, 0x0000, 0x0020}});
    EXPECT_TRUE(oldQueries.mapHasObjectTypes(0, kind2));
    EXPECT_FALSE(oldQueries.mapHasObjectTypes(2, kind2));
}

TEST(AtlasTypeQueries, IndexesWithoutTypesAnswerNothing) {
    // missing leaves the table position at 0, while empty describes a table without entries; both
    // must give the same answers.
    TypedIndex missing;
    missing.types.reset();
    TypedIndex empty;
    empty.types->entries.clear();
    for (TypedIndex* index : {&missing, &empty}) {
        FakeAtlas atlas(*index);
        AtlasTypeQueries queries(atlas);
        ObjectTypeSet all = testing::allTypes();
        EXPECT_FALSE(queries.hasObjectTypeIndex());
        EXPECT_FALSE(queries.hasObjectType({0, 0x1100, 0}));
        EXPECT_FALSE(queries.mapHasObjectTypes(0xFFFF, all));
        EXPECT_EQ(queries.objectTypes(), nullptr);
    }
    EXPECT_EQ(FakeAtlas(missing).header.objectTypeTable, 0u);

    // A first entry of a kind above 2 ends the walk before it starts.
    TypedIndex kind3;
    kind3.types->entries = {{3, 0x0001, 0, {0}}};
    FakeAtlas atlas(kind3);
    AtlasTypeQueries queries(atlas);
    // The stored entry makes the table non-empty, so neither this answer nor a non-null cursor
    // promises that the walk yields a type.
    EXPECT_TRUE(queries.hasObjectTypeIndex());
    std::unique_ptr<ObjectKindCursor> cursor = queries.objectTypes();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->current(), nullptr);
}

TEST(AtlasTypeQueries, AddressIndexFromWord120OrTheAttributeTable) {
    struct Case {
        const char* what;
        bool subAtlas;
        bool flag;
        std::uint32_t firstWord;  // of the attribute table
        bool expected;
        bool reads;
    };
    const Case cases[] = {
        {"word 120 alone", true, false, 0, true, false},
        {"word 120 before the table", true, true, 0, true, false},
        {"flag and a non-zero first word", false, true, 1, true, true},
        {"flag and a zero first word", false, true, 0, false, true},
        {"table without the flag", false, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedIndex index;
        w::AtlasIndexDescription& d = index.d;
        if (c.subAtlas) d.subAtlases.push_back(w::IndexSubAtlas{u"Sub", 0, 0, {}, 0, 0, 0, 0, 0, {}});
        // 5 is 4 with bit 0 added, the bit that announces the attribute table.
        d.flags = c.flag ? 5 : 4;
        w::IndexAttributeTable table;
        table.head0 = c.firstWord;
        d.attributeTable = table;
        FakeAtlas atlas(index);
        AtlasTypeQueries queries(atlas);
        EXPECT_EQ(queries.hasAddressIndex(), c.expected);
        EXPECT_EQ(atlas.source.opens != 0, c.reads);
    }

    // A table position past the end of the index is damage, not an answer.
    TypedIndex index;
    index.d.flags = 5;
    index.d.attributeTable = w::IndexAttributeTable{};
    FakeAtlas atlas(index);
    // Only two bytes are left from there on, too few for a word, so the read must throw instead of
    // answering false.
    atlas.header.attributeTable = static_cast<std::uint32_t>(atlas.bytes.size() - 2);
    AtlasTypeQueries queries(atlas);
    EXPECT_THROW(queries.hasAddressIndex(), MapFormatException);
}

}  // namespace
}  // namespace map
