#include "map/atlas/SubAtlasIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/PackedTableHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

w::IndexMapEntry entry(const std::u16string& name, std::uint32_t stamp, std::uint8_t day,
                       std::int32_t firstRow, std::int32_t secondRow) {
    w::IndexMapEntry e;
    e.name = name;
    e.stamp = stamp;
    e.year = 2024;
    e.month = 3;
    e.day = day;
    e.firstNameRow = firstRow;
    e.secondNameRow = secondRow;
    e.levelA = 20;
    return e;
}

// Two maps in two languages: a (stamped), b (no stamp, found by its path),
// and an entry whose map has gone.
w::AtlasIndexDescription subIndex() {
    w::AtlasIndexDescription d;
    d.version = 77;
    d.entries = {entry(u"a.ym2", 0xA1, 1, 0, 1), entry(u"deep/b.ym2", 0, 2, 2, -1),
                 entry(u"gone.ym2", 0xEE, 3, 2, 2)};
    d.tableA = {{1033, 1031}, {{{1033, u"North"}, {1031, u"Nord"}}, {{1033, u"Coast"}}, {{1031, u"Sued"}}}};
    d.languageTable = {{1031, 1033}, 1, {1033, 1031, 0xFFFF}, {{0, 1}, {0}, {}}};
    return d;
}

// An index with one object attribute record {2, 0x44F, 3} and localized
// name table B, in the layout atlas creation writes (beside a sub-atlas
// table) or in the search-table layout behind a packed table head of two
// records; there the version byte stands in indexes of versions 71 to 78,
// and a number and a word follow it when it is below the record count.
w::WrittenAtlasIndex attributeIndex(bool searchLayout, std::uint8_t headerLength, std::uint16_t version = 77,
                                    std::uint8_t versionByte = 1) {
    w::AtlasIndexDescription d = subIndex();
    d.version = version;
    d.headerLength = headerLength;
    d.tableB = {{1033}, {{{1033, u"Station"}}}};
    if (searchLayout) {
        w::IndexSearchAttributeTable table;
        table.table.tagged = version <= 70;
        table.table.recordCount = 2;
        table.table.widthF = 8;
        table.versionByte = versionByte;
        table.number = 5;
        table.word = 0x09090909;  // a number and a word, skipped
        table.dataWord = 0x1234;  // the attribute word
        table.keys = {0x0001, 0x0002};
        table.records = {{0x00000002, 0x44F, 3}};
        d.searchAttributeTable = table;
    } else {
        w::IndexAttributeTable table;
        table.head2 = 77;
        table.records = {{0x00000002, 0x44F, 3}};
        d.attributeTable = table;
        w::IndexSubAtlas sub;
        sub.folder = u"inner";
        d.subAtlases = {sub};
    }
    return w::writeAtlasIndex(d);
}

std::string names(const os::LocalizedNames& list) {
    std::string out;
    for (const os::LocalizedName& name : list)
        out += std::to_string(name.language) + ":" + testing::asciiOf(name.name) + " ";
    return out;
}

class SubAtlasTest : public ::testing::Test {
protected:
    void put(const std::string& relative, const Bytes& bytes) { testing::putFile(root_, relative, bytes); }

    // The content of the atlas at path, with its sorted keys.
    void collect(const std::string& path) {
        const AtlasContent content(AtlasLocation(testing::asciiText(path), true));
        entries_ = content.entries();
        content.sortedKeys(keys_);
    }

    os::testing::TempDeviceRoot root_;
    std::vector<AtlasMapEntry> entries_;
    std::vector<AtlasMapKey> keys_;
};

TEST_F(SubAtlasTest, IndexFileMatchesItsEntriesWithTheContentByPathOrStamp) {
    put("atlas/sub/a.ym2", testing::classicVectorMap(0xA1, 1));
    put("atlas/sub/deep/b.ym2", testing::classicVectorMap(0, 2));
    put("atlas/other.ym2", testing::classicVectorMap(0xF0, 4));
    put("atlas/sub/Index.yti", w::writeAtlasIndex(subIndex()).bytes);
    collect("\\atlas");
    ASSERT_EQ(entries_.size(), 3u);

    SubAtlasRecord record;
    record.load(testing::asciiText("\\atlas\\sub\\Index.yti"), 0, keys_, entries_);
    EXPECT_EQ(record.header.version, 77);
    EXPECT_EQ(record.mapNumbers.size(), 3u);
    // The gone map is left out; the others come in the sub-atlas's order.
    ASSERT_EQ(record.maps.size(), 2u);
    const SubAtlasMapRecord& a = record.maps[0];
    EXPECT_EQ(a.number, 0u);
    EXPECT_EQ(a.version, 77);
    EXPECT_EQ(a.entry.stamp, 0xA1u);
    EXPECT_EQ(testing::asciiOf(entries_[a.contentPosition].file()), "\\atlas\\sub\\a.ym2");
    EXPECT_EQ(testing::asciiOf(a.mapEntry.file()), "\\atlas\\sub\\a.ym2");
    EXPECT_EQ(names(a.firstNames), "1033:North 1031:Nord ");
    EXPECT_EQ(names(a.secondNames), "1033:Coast ");
    const SubAtlasMapRecord& b = record.maps[1];
    EXPECT_EQ(b.number, 1u);
    EXPECT_EQ(testing::asciiOf(b.mapEntry.file()), "\\atlas\\sub\\deep\\b.ym2");
    // The default language always has a text, empty where the row has none.
    EXPECT_EQ(names(b.firstNames), "1033: 1031:Sued ");
    EXPECT_TRUE(b.secondNames.isEmpty());

    EXPECT_EQ(record.languages.languages(), (std::vector<std::uint16_t>{1031, 1033}));
    EXPECT_EQ(record.languages.defaults(), (std::vector<std::uint16_t>{1033, 1031, 0xFFFF}));
    EXPECT_TRUE(record.attributeRecords.empty());
}

// Inside a container every key path is the container's: maps match by
// stamp and release date, so a renamed container still matches.
TEST_F(SubAtlasTest, ContainerSubAtlasMatchesByStamp) {
    w::AtlasIndexDescription d;
    d.entries = {entry(u"x.ym2", 0xC1, 1, -1, -1), entry(u"y.ym2", 0xC2, 2, -1, -1)};
    d.languageTable = {{}, 1, {0xFFFF, 0xFFFF}, {{}, {}}};
    w::IndexContainer c;
    c.index = w::writeAtlasIndex(d).bytes;
    c.maps = {testing::classicVectorMap(0xC1, 1), testing::classicVectorMap(0xC2, 2)};
    const w::WrittenIndexContainer written = w::writeIndexContainer(c);
    put("one/pack.ym7", written.bytes);
    put("two/renamed.ym7", written.bytes);
    // Another release of the second map: only the first still matches.
    c.maps = {testing::classicVectorMap(0xC1, 1), testing::classicVectorMap(0xC2, 9)};
    put("three/pack.ym7", w::writeIndexContainer(c).bytes);

    struct Case {
        const char* content;
        std::vector<std::uint32_t> matched;
    };
    for (const Case& k : {Case{"\\one", {0, 1}}, Case{"\\two", {0, 1}}, Case{"\\three", {0}}}) {
        collect(k.content);
        ASSERT_EQ(entries_.size(), 2u) << k.content;
        SubAtlasRecord record;
        record.load(testing::asciiText("\\one\\pack.ym7"), written.headerSize, keys_, entries_);
        std::vector<std::uint32_t> matched;
        for (const SubAtlasMapRecord& map : record.maps) {
            matched.push_back(map.number);
            EXPECT_EQ(map.mapEntry.header().identity(), map.entry.stamp) << k.content;
            EXPECT_EQ(map.mapEntry.offset(), written.mapOffsets[map.number]) << k.content;
        }
        EXPECT_EQ(matched, k.matched) << k.content;
        EXPECT_EQ(record.indexOffset, written.headerSize);
        EXPECT_EQ(record.mapNumbers.size(), 2u);
    }
}

// The object attribute records in both layouts; a header length that leaves
// out localized name table B reads records without name references.
TEST_F(SubAtlasTest, ObjectAttributeRecordsInBothLayouts) {
    put("atlas/sub/a.ym2", testing::classicVectorMap(0xA1, 1));
    collect("\\atlas");

    struct Case {
        const char* name;
        bool searchLayout;
        std::uint8_t headerLength;
        std::int32_t word;
        std::int32_t nameReference;
        std::uint16_t version = 77;
        std::uint8_t versionByte = 1;
    };
    const Case cases[] = {
        {"creation's layout", false, 156, 77, 3},
        {"creation's layout, header without table B", false, 144, 77, 0},
        {"search-table layout", true, 156, 0x1234, 3},
        {"search-table layout, header without table B", true, 144, 0x1234, 0},
        {"search-table layout, version byte at the record count", true, 156, 0x1234, 3, 77, 2},
        {"search-table layout of version 70: tagged head, no version byte", true, 156, 0x1234, 3, 70},
    };
    for (const Case& c : cases) {
        const w::WrittenAtlasIndex written =
            attributeIndex(c.searchLayout, c.headerLength, c.version, c.versionByte);
        put("atlas/sub/Index.yti", written.bytes);

        SubAtlasRecord record;
        record.load(testing::asciiText("\\atlas\\sub\\Index.yti"), 0, keys_, entries_);
        EXPECT_EQ(record.attributeWord, c.word) << c.name;
        ASSERT_EQ(record.attributeRecords.size(), 1u) << c.name;
        EXPECT_EQ(record.attributeRecords[0].key, 2) << c.name;
        EXPECT_EQ(record.attributeRecords[0].value, 0x44F) << c.name;
        EXPECT_EQ(record.attributeRecords[0].nameReference, c.nameReference) << c.name;
        EXPECT_EQ(record.header.nameTableB, c.headerLength == 156 ? written.tableB : 0u) << c.name;
        EXPECT_EQ(record.maps.size(), 1u) << c.name;
    }
}

TEST_F(SubAtlasTest, DamagedIndexesThrowIOExceptions) {
    put("atlas/sub/a.ym2", testing::classicVectorMap(0xA1, 1));
    collect("\\atlas");
    const w::WrittenAtlasIndex whole = w::writeAtlasIndex(subIndex());
    w::AtlasIndexDescription tooMany = subIndex();
    tooMany.mapCountOverride = 100000;
    w::AtlasIndexDescription emptyEntries = tooMany;
    emptyEntries.entryLength = 0;
    // A name store alphabet without code unit 0: no name could ever end.
    Bytes endless = whole.bytes;
    const std::uint32_t values = endless[whole.nameAlphabet] | (endless[whole.nameAlphabet + 1] << 8);
    for (std::uint32_t k = 0; k < values; ++k) endless[whole.nameAlphabet + 2 + 4 * k] = 'A';
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"alphabet without the terminator", endless},
        {"short header", Bytes(whole.bytes.begin(), whole.bytes.begin() + 100)},
        {"cut in the entry table", Bytes(whole.bytes.begin(), whole.bytes.begin() + whole.entryTable + 50)},
        {"more entries than bytes", w::writeAtlasIndex(tooMany).bytes},
        {"many entries of length 0", w::writeAtlasIndex(emptyEntries).bytes},
    };
    for (const auto& c : cases) {
        put("atlas/sub/Index.yti", c.bytes);
        SubAtlasRecord record;
        EXPECT_THROW(record.load(testing::asciiText("\\atlas\\sub\\Index.yti"), 0, keys_, entries_),
                     os::IOException)
            << c.name;
    }
    SubAtlasRecord record;
    EXPECT_THROW(record.load(testing::asciiText("\\atlas\\sub\\missing.yti"), 0, keys_, entries_),
                 os::IOException);
    EXPECT_THROW(record.load(testing::asciiText("\\atlas\\sub\\a.ym2"), 100000, keys_, entries_),
                 os::IOException);
}

// The subatlas_fuzz corpus: indexes of the maps the target writes beside
// them ("a.ym2" with a stamp, "deep/b.ym2" without), in a container, with
// attribute records in both layouts, and damaged forms.
TEST(SubAtlasIndex, FuzzSeedCorpusIsTheWritersIndexes) {
    testing::FuzzSeeds seeds;
    const w::WrittenAtlasIndex whole = w::writeAtlasIndex(subIndex());
    seeds.emplace_back("two_maps_and_a_gone_one", whole.bytes);
    seeds.emplace_back("attribute_records", attributeIndex(false, 156).bytes);
    seeds.emplace_back("search_table_attributes", attributeIndex(true, 156).bytes);
    seeds.emplace_back("header_length_144", attributeIndex(false, 144).bytes);
    w::IndexContainer c;
    c.index = whole.bytes;
    c.maps = {testing::classicVectorMap(0xA1, 1), testing::classicVectorMap(0, 2),
              testing::classicVectorMap(0xEE, 3)};
    seeds.emplace_back("container", w::writeIndexContainer(c).bytes);
    w::AtlasIndexDescription tooMany = subIndex();
    tooMany.mapCountOverride = 100000;
    seeds.emplace_back("entries_past_the_end", w::writeAtlasIndex(tooMany).bytes);
    seeds.emplace_back("cut_in_the_entries",
                       Bytes(whole.bytes.begin(), whole.bytes.begin() + whole.entryTable + 50));

    // For the freshness checks: a file table of the target's two maps, and
    // a sub-atlas table and trailer naming the container of its other folder
    // (an index of one entry, keyed with that index's stamp).
    w::AtlasIndexDescription fresh = subIndex();
    const std::uint32_t mapSize = static_cast<std::uint32_t>(testing::classicVectorMap(0xA1, 1).size());
    fresh.files = {{u"a.ym2", 0, mapSize, 0xA1, 1, 2024, 3, 1, 0, 0, 0},
                   {u"deep/b.ym2", 0, mapSize, 0, 1, 2024, 3, 2, 0, 0, 0}};
    seeds.emplace_back("file_table_of_the_maps", w::writeAtlasIndex(fresh).bytes);
    w::IndexSubAtlas pack;
    pack.folder = u"pack.ym7";
    pack.fileRecordCount = 1;
    pack.mapNumbers = {0};
    pack.stamp = w::writeAtlasIndex(testing::oneMapIndex()).stamp;
    fresh.subAtlases = {pack};
    seeds.emplace_back("sub_atlas_table_and_trailer", w::writeAtlasIndex(fresh).bytes);
    testing::expectCommittedFuzzSeeds(__FILE__, "subatlas_fuzz", seeds);
}

}  // namespace
}  // namespace map
