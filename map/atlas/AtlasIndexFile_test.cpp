/*
 * Builds atlas indexes in memory with the mapwriter functions, opens the bytes through
 * AtlasIndexFile and compares what the reader returns with the description that was written. Most
 * tests start from one rich description and change a field of it before writing, or patch bytes of
 * the result, to reach a single case. The writer also reports where it put its sections, so tests
 * can check header words and aim damage without computing offsets. Bytes, source and reader are
 * held together, because the reader works over borrowed memory; patches therefore come before
 * opening. Tests for containers, files on disk and the minimum map level follow the same
 * write-then-read pattern.
 */
#include "map/atlas/AtlasIndexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Joins four bytes, lowest first: 01 02 00 00 gives 0x0201 = 513. Each byte is widened to 32
// unsigned bits before its shift, so the top byte cannot run into a sign bit. at() throws
// std::out_of_range when fewer than four bytes are left.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 | std::uint32_t{b.at(at + 2)} << 16 |
           std::uint32_t{b.at(at + 3)} << 24;
}

// Overwrites four bytes in place, lowest first (0x10000000 becomes 00 00 00 10). Nothing is
// inserted, so the section positions the writer reported stay valid after a patch.
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Full map coordinates of a point stored as (base + v) at precision p.
std::int32_t at(std::int32_t stored, int precision) {
    // Precision 31 shifts by nothing and precision 20 by 11 bits, so at(-3, 20) is -3 * 2048 =
    // -6144. The detour through unsigned keeps the bit pattern of negative numbers. The precision
    // has to lie in 0 to 31, or the shift count is out of range.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) << (31 - precision));
}

// Three maps: two routing maps with graph stamp words (the second with an
// outline of two rings, negative coordinates included) and a plain map; four
// files, one of them a sub-atlas's index; every optional section present.
w::AtlasIndexDescription fullIndex() {
    // Many expectations below repeat these numbers literally, so a change here has to be carried
    // into the tests. Neighbouring fields mostly get different values, which makes a swapped pair
    // show up.
    w::AtlasIndexDescription d;
    d.flags = 4 | 2 | 16;
    d.rootFolder = u"/data/atlas";
    d.graphWordTotal = 9;
    // Matches the third row of tableA below, "Atlas", which the test over files on disk reads back
    // as row 2.
    d.atlasNameRow = 2;
    d.minimumLevel = 21;
    // The last six numbers of a row are year, month, day, hour, minute and second. The names
    // repeat those of the map entries for the first three rows; the fourth row has no map entry,
    // which is why the index reports four file records but three maps.
    d.files = {
        {u"Roads\\North.ym2", 0, 5000, 0x1111, 1, 2024, 3, 4, 0, 0, 0},
        {u"Roads\\South.ym2", 0, 7000, 0x2222, 1, 2023, 12, 31, 0, 0, 0},
        {u"Plain.ym2", 0, 900, 0xDEADBEEF, 2, 2025, 6, 7, 8, 9, 10},
        {u"sub\\Index.078.yti", 0, 4000, 0x4444, 1, 2025, 1, 2, 3, 4, 5},
    };
    w::IndexMapEntry north;
    north.name = u"Roads\\North.ym2";
    north.firstNameRow = 0;
    north.secondNameRow = 1;
    north.stamp = 0x1111;
    north.year = 2024;
    north.month = 3;
    north.day = 4;
    north.levelA = 20;
    north.levelB = 7;
    north.precision = 24;
    north.entryFlags = 1 | 4;
    north.x0 = -100;
    north.y0 = -200;
    north.x1 = 300;
    north.y1 = 400;
    north.indexWord = 0xABCDEF01;
    north.capabilityMask = 0x55;
    north.elementCount = 10;
    north.kindValue = 3;
    north.codeValue = 0x102;
    north.featureBits = 0x8001;
    north.graphStamp = 0x0BADF00D;

    // South starts as a copy, so whatever is not set again below keeps north's value: date, name
    // rows, levels, y bounds, indexWord, featureBits. Later tests read 0xABCDEF01 and 0x8001 from
    // this second entry and depend on that copy.
    w::IndexMapEntry south = north;
    south.name = u"Roads\\South.ym2";
    south.stamp = 0x2222;
    south.precision = 20;
    south.x0 = -1000;
    south.x1 = 50;
    // Follows on from north, whose 10 elements take the numbers 0 to 9.
    south.firstElement = 10;
    south.elementCount = 5;
    south.graphStamp = 0x600DCAFE;
    w::IndexOutline outline;
    // The smallest x (-3) is in the first ring and the smallest y (-50) in the second, so the
    // stored base is right only if it is taken over both rings. The coordinates are multiples of
    // 2048, the step of precision 20, so storing them loses nothing and the points can be compared
    // exactly.
    outline.rings = {{{at(-3, 20), at(5, 20)}, {at(7, 20), at(5, 20)}, {at(7, 20), at(9, 20)}},
                     {{at(100, 20), at(-50, 20)}}};
    south.outline = outline;

    // Built from a fresh entry, not from north, so that it has no graph stamp, no outline and no
    // name rows. The tests use it for the empty cases: slot {0, 0} and name row -1.
    w::IndexMapEntry plain;
    plain.name = u"Plain.ym2";
    plain.stamp = 0xDEADBEEF;
    plain.levelA = 23;
    plain.x0 = 5;
    plain.y0 = 6;
    plain.x1 = 7;
    plain.y1 = 8;
    d.entries = {north, south, plain};

    d.tableA = {{1033, 1031}, {{{1033, u"North"}, {1031, u"Nord"}}, {{1033, u"South"}}, {{1033, u"Atlas"}}}};
    d.languageTable = {{1031, 1033}, 1, {1033, 1033, 0xFFFF}, {{0, 1}, {1}, {}}};
    d.tableB = {{1033}, {{{1033, u"Station"}}}};

    // Makes a section callback that ignores its argument and returns n bytes of one value. The
    // first byte at a header position then tells which section the position really leads to. The 6
    // bytes of subtypeTable also leave the next section, tableB, in need of padding to reach a
    // multiple of 4.
    const auto tagged = [](std::uint8_t tag, std::size_t n) {
        return [tag, n](std::uint32_t) { return Bytes(n, tag); };
    };
    d.subtypeTable = tagged(0xA1, 6);
    d.borderNodeTables = tagged(0xB1, 5);
    d.borderNodeValues = tagged(0xB2, 3);
    // Map 0 and 2 hold kind 0 code 0x1100, map 1 kind 1 code 0x0500; the
    // lists number maps in the width of the map count (3: 2 bits).
    w::ObjectTypeTableDescription types;
    types.entries = {{0, 0x1100, 0, {0, 2}}, {1, 0x0500, 0, {1}}};
    types.subtypeWidth = 2;
    types.mapWidth = 2;
    d.objectTypes = types;
    d.modelsIndex = tagged(0xD1, 9);
    // The first record belongs to object 5 of map 2, key 0x00020005, and its name reference 1
    // means row 0 of tableB, "Station". The second has reference 0 and so no name. The keys are
    // deliberately not ascending: the reader has to return the records in stored order.
    d.attributeTable =
        w::IndexAttributeTable{1, 0, 0x77, {{(2u << 16) | 5, 9, 1}, {(0u << 16) | 1, 4, 0}}, {}};

    w::IndexSubAtlas sub;
    sub.folder = u"sub";
    sub.fileRecordCount = 3;
    sub.mapNumbers = {2};
    sub.nameSearchData = 11;
    sub.nameSearchExtra = 12;
    sub.attributeTable = 13;
    sub.attributeWord = 14;
    sub.stamp = 0x12345678;
    // A copy again, so the counts and the four table words are the same in both sub-atlases. This
    // one stands for an atlas file whose index begins at byte 24, while the first is a plain index
    // file with offset 0. Between them the map numbers {2} and {0, 1} cover the three maps once
    // each.
    w::IndexSubAtlas second = sub;
    second.folder = u"Maps\\\u00c4rea.ym7";
    second.indexOffset = 24;
    second.mapNumbers = {0, 1};
    second.stamp = 0x0F0F0F0F;
    d.subAtlases = {sub, second};
    return d;
}

// Member order matters: source is built from the buffer of bytes, so bytes must be declared, and
// thus initialized, before it. file comes last and is destroyed first, since the reader needs its
// source to the end.
struct OpenIndex {
    explicit OpenIndex(Bytes b) : bytes(std::move(b)), source(bytes.data(), bytes.size()) {}
    // Runs locate and the constructor together, so a refusal by either reaches the caller as one
    // exception. A second call replaces the reader and leaves references from the first one
    // dangling; tests that need the same reader again go through file, which is null until open()
    // has succeeded.
    AtlasIndexFile& open() {
        file = std::make_unique<AtlasIndexFile>(source, AtlasIndexFile::locate(source));
        return *file;
    }
    Bytes bytes;
    testing::BorrowedSource source;
    std::unique_ptr<AtlasIndexFile> file;
};

os::String str(const std::u16string& s) {
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}

// Goes through the index section by section and compares each with fullIndex(). The sub-atlases in
// that description decide the layout of the attribute table here: it is the plain one, while the
// search layout has a test of its own.
TEST(AtlasIndexFile, WrittenIndexReadsBackTableByTable) {
    const w::AtlasIndexDescription d = fullIndex();
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    OpenIndex index(written.bytes);
    AtlasIndexFile& file = index.open();
    const AtlasIndexHeader& h = file.header();

    // Sections in their fixed order, the aligned ones on multiples of 4.
    const std::vector<std::uint32_t> order = {
        written.rootAlphabet,     written.nameAlphabet,     written.fileTable,         written.tableA,
        written.entryTable,       written.languageTable,    written.subtypeTable,      written.tableB,
        written.borderNodeTables, written.borderNodeValues, written.objectTypeSection, written.attributeTable,
        written.graphStampTable,  written.subAtlasTable,    written.modelsIndex,       written.trailer};
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    for (std::uint32_t p : {written.tableA, written.entryTable, written.languageTable, written.subtypeTable,
                            written.tableB, written.objectTypeSection, written.graphStampTable}) {
        EXPECT_EQ(p % 4, 0u) << p;
    }

    EXPECT_EQ(h.version, 78);
    EXPECT_EQ(h.flags, 4u | 2u | 16u);
    // The expected stamp is computed from the records as read back, not from the description, so a
    // wrongly read record shows up here as well as in the field checks below.
    EXPECT_EQ(h.stamp, indexStamp(78, file.readFileRecords()));  // the product's CRC agrees
    // The header box is the union of the three map boxes: x0 comes from south (-1000 against -100
    // and 5), x1 from north (300 against 50 and 7).
    EXPECT_EQ(h.x0, -1000);
    EXPECT_EQ(h.y0, -200);
    EXPECT_EQ(h.x1, 300);
    EXPECT_EQ(h.y1, 400);
    EXPECT_EQ(h.mapCount, 3u);
    EXPECT_EQ(h.fileRecordCount, 4u);
    EXPECT_EQ(h.graphWordTotal, 9u);
    EXPECT_EQ(h.atlasNameRow, 2u);
    EXPECT_EQ(h.minimumLevel, 21u);
    EXPECT_EQ(h.subtypeTable, written.subtypeTable);
    EXPECT_EQ(h.objectTypeTable, written.objectTypeTable);
    // The description sets no name search for this index itself; the 11 and 12 it contains belong
    // to the sub-atlas records and must not appear in the header.
    EXPECT_EQ(h.nameSearchData, 0u);
    EXPECT_EQ(h.nameSearchExtra, 0u);
    EXPECT_EQ(h.borderNodeTables, written.borderNodeTables);
    EXPECT_EQ(h.borderNodeValues, written.borderNodeValues);
    EXPECT_EQ(h.modelsIndex, written.modelsIndex);
    EXPECT_EQ(h.reservedPosition, written.borderNodeTables);  // the position before the border tables
    for (auto [position, tag] : {std::pair{h.subtypeTable, 0xA1},
                                 {h.borderNodeTables, 0xB1},
                                 {h.borderNodeValues, 0xB2},
                                 {h.modelsIndex, 0xD1}}) {
        EXPECT_EQ(index.bytes.at(position), tag);
    }

    // Header word 84 points at the object type table behind its map lists:
    // the product's reader finds each type and the maps its list holds.
    EXPECT_EQ(h.objectTypeTable, written.objectTypeTable);
    EXPECT_GT(h.objectTypeTable, written.objectTypeSection);
    ObjectTypeTableReader types(file.source(), h.objectTypeTable, h.mapCount, true, nullptr);
    EXPECT_TRUE(types.find(ObjectKey{0, 0x1100, 0}));
    EXPECT_TRUE(types.find(ObjectKey{1, 0x0500, 0}));
    // Kind 1 and code 0x1100 both occur in the table, but not in the same entry, so the lookup has
    // to match them together.
    EXPECT_FALSE(types.find(ObjectKey{1, 0x1100, 0}));
    ObjectTypeSet kind0 = testing::typeCodes({{0, 0x1100, 0x1101}});
    ObjectTypeSet kind1 = testing::typeCodes({{1, 0x0500, 0x0501}});
    const struct {
        ObjectTypeSet* selection;
        std::uint16_t map;
        bool holds;
    } lists[] = {
        {&kind0, 0, true}, {&kind0, 1, false}, {&kind0, 2, true}, {&kind1, 1, true}, {&kind1, 2, false}};
    for (const auto& l : lists) EXPECT_EQ(types.forMap(l.map, *l.selection), l.holds) << l.map;

    os::String root;
    ASSERT_TRUE(file.readRootFolder(root));
    EXPECT_EQ(root, u"/data/atlas");

    const std::vector<AtlasFileRecord> records = file.readFileRecords();
    ASSERT_EQ(records.size(), 4u);
    std::unique_ptr<NameStoreReader> names = file.openNameStore();
    // File records and map entries keep only offsets of their names. Both loops resolve them
    // through the same open name store, so the reader has to cope with repeated lookups in one
    // store.
    for (std::size_t i = 0; i < records.size(); ++i) {
        os::String name;
        ASSERT_TRUE(names->readText(records[i].nameOffset, name));
        EXPECT_EQ(name, str(d.files[i].name));
        EXPECT_EQ(records[i].checkValue, d.files[i].checkValue);
        EXPECT_EQ(records[i].checkKind, d.files[i].checkKind);
        EXPECT_EQ(records[i].fileSize, d.files[i].fileSize);
    }
    EXPECT_EQ(records[2].year, 2025);
    EXPECT_EQ(records[2].second, 10);

    const std::vector<AtlasIndexEntry> entries = file.readEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t m = 0; m < entries.size(); ++m) {
        os::String name;
        ASSERT_TRUE(names->readText(entries[m].name, name));
        EXPECT_EQ(name, str(d.entries[m].name));
        EXPECT_EQ(entries[m].stamp, d.entries[m].stamp);
        EXPECT_EQ(entries[m].firstElement, d.entries[m].firstElement);
    }
    const AtlasIndexEntry& north = entries[0];
    EXPECT_EQ(north.secondNameRow, 1);
    EXPECT_EQ(north.firstNameRow, 0);
    // Year, month and day are packed into one word from the top down: 2024, 3 and 4 give
    // 0x07E80304, so a later date compares as the larger number.
    EXPECT_EQ(north.packedReleaseDate(), (2024u << 16) | (3u << 8) | 4u);
    EXPECT_EQ(north.levelA, 20);
    EXPECT_EQ(north.levelB, 7);
    EXPECT_EQ(north.precision, 24);
    EXPECT_EQ(north.entryFlags, 5);
    EXPECT_EQ(north.indexWord, 0xABCDEF01u);
    EXPECT_EQ(north.capabilityMask, 0x55u);
    EXPECT_EQ(north.kindValue, 3);
    EXPECT_EQ(north.codeValue, 0x102);
    EXPECT_EQ(north.featureBits, 0x8001u);
    EXPECT_EQ(north.outlinePosition, 0u);
    // A map without a name row reads back as -1. 0 cannot stand for "none", since it is a valid
    // row, the one north uses.
    EXPECT_EQ(entries[2].firstNameRow, -1);

    // Outline of the second map, as stored and back in map coordinates.
    const AtlasIndexEntry& south = entries[1];
    EXPECT_EQ(south.outlinePosition, written.outlinePositions[1]);
    EXPECT_EQ(south.outlineRingCount, 2u);
    // The base is in units of the map's precision, and points are stored as distances from it that
    // need no sign: the first point (-3, 5) becomes (0, 55). The ring width of 2 bits holds the
    // longer ring's count of 3 points.
    EXPECT_EQ(south.outlineBaseX, -3);
    EXPECT_EQ(south.outlineBaseY, -50);
    EXPECT_EQ(south.ringWidth, 2);
    EXPECT_EQ(south.xWidth, 7);  // 100 - (-3) = 103
    EXPECT_EQ(south.yWidth, 6);  // 9 - (-50) = 59
    const std::vector<AtlasOutlineRing> rings = file.readOutline(south);
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0].size(), 3u);
    EXPECT_EQ(rings[0][0], (os::Point{at(-3, 20), at(5, 20)}));
    EXPECT_EQ(rings[0][2], (os::Point{at(7, 20), at(9, 20)}));
    EXPECT_EQ(rings[1], (AtlasOutlineRing{{at(100, 20), at(-50, 20)}}));
    EXPECT_TRUE(file.readOutline(north).empty());

    // Graph stamp table: routing maps point at their words, the plain map has none.
    const std::vector<AtlasGraphStampSlot> slots = file.readGraphStampTable();
    ASSERT_EQ(slots.size(), 3u);
    // A slot holds the position and the length of a word, not the word itself; the length is 4
    // because a stamp is one 32-bit word. Following the slot takes the separate call below.
    EXPECT_EQ(slots[0], (AtlasGraphStampSlot{written.graphStampPositions[0], 4}));
    EXPECT_EQ(slots[2], (AtlasGraphStampSlot{0, 0}));
    std::uint32_t word = 0;
    ASSERT_TRUE(file.readGraphStampWord(slots[1], word));
    EXPECT_EQ(word, 0x600DCAFEu);
    EXPECT_FALSE(file.readGraphStampWord(slots[2], word));

    // Text tables.
    LocalizedNameTableReader& a = file.tableA();
    EXPECT_EQ(a.languages(), (std::vector<std::uint16_t>{1033, 1031}));
    ASSERT_EQ(a.rowCount(), 3u);
    os::LocalizedNames row;
    ASSERT_TRUE(a.readRow(0, row));
    EXPECT_EQ(row.get(1031), u"Nord");
    ASSERT_TRUE(file.tableB().readRow(0, row));
    EXPECT_EQ(row.get(1033), u"Station");
    const LanguageTableReader languages = file.readLanguageTable();
    EXPECT_EQ(languages.languages(), (std::vector<std::uint16_t>{1031, 1033}));
    EXPECT_EQ(languages.defaults(), (std::vector<std::uint16_t>{1033, 1033, 0xFFFF}));

    AtlasAttributeTable attributes;
    ASSERT_TRUE(file.readAttributeTable(attributes));
    EXPECT_EQ(attributes.head[2], 0x77u);
    EXPECT_EQ(attributes.records,
              (std::vector<AtlasAttributeRecord>{{(2u << 16) | 5, 9, 1}, {(0u << 16) | 1, 4, 0}}));

    const std::vector<AtlasSubAtlasRecord> subs = file.readSubAtlasTable();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0].folder, u"sub");
    EXPECT_EQ(subs[0].mapNumbers, (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(subs[0].fileRecordCount, 3);
    EXPECT_EQ(subs[0].nameSearchData, 11u);
    EXPECT_EQ(subs[0].nameSearchExtra, 12u);
    EXPECT_EQ(subs[0].attributeTable, 13u);
    EXPECT_EQ(subs[0].attributeWord, 14u);
    EXPECT_EQ(subs[1].folder, str(u"Maps\\\u00c4rea.ym7"));  // UTF-8 in the file
    EXPECT_EQ(subs[1].indexOffset, 24u);
    EXPECT_EQ(subs[1].mapNumbers, (std::vector<std::uint16_t>{0, 1}));

    // The trailer: a key per sub-atlas, as the product makes them from path and stamp.
    EXPECT_EQ(file.readTrailer(),
              (std::vector<std::uint32_t>{subAtlasTrailerKey(os::String(u"sub"), 0x12345678),
                                          subAtlasTrailerKey(subs[1].folder, 0x0F0F0F0F)}));
}

// An index without sub-atlases keeps its attribute table in the
// search-table layout: behind the packed table, the version byte (index
// versions 71 to 78), a number and a word when that byte is below the
// record count, the data word, the key list and the records, whose name
// column stands only beside localized table B.  The groups read the same
// table only as far as its keys, by a rule of their own.
TEST(AtlasIndexFile, AttributeTableInTheSearchLayout) {
    struct Case {
        const char* what;
        std::uint16_t version;
        std::uint8_t versionByte;
        std::uint32_t number;
        std::optional<std::uint32_t> word;
        bool tableB;
        bool groupKeys;  // what the groups' rule makes of it
    };
    // The full reader finds the key list in each of these rows. The groups' reader does so only
    // where the pair is number 1 with a word other than 0, or where no pair is stored: 300 with 7
    // and 1 with 0 both give no keys. The number 300 also makes the field longer than one byte, so
    // a reader that skips a fixed single byte would lose its place.
    const Case cases[] = {
        {"byte below the count: number and word skipped", 78, 2, 1, 0x0D0D0D0D, true, true},
        {"byte reaches the count: nothing in between", 78, 3, 0, std::nullopt, true, true},
        {"a long number, without table B", 77, 0, 300, 7, false, false},
        {"number 1 and word 0: no keys for the groups", 71, 1, 1, 0, true, false},
        {"version 70: no version byte, tagged table", 70, 0, 1, 9, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::AtlasIndexDescription d = testing::oneMapIndex();
        d.version = c.version;
        w::IndexSearchAttributeTable t;
        // Only the row for version 70 gets a tagged table. No version byte is stored there, so its
        // versionByte of 0 is simply the value AtlasAttributeTable starts with.
        t.table.tagged = c.version <= 70;
        t.table.recordCount = 3;
        t.table.flags = 1;  // C and D are part of each record
        t.table.widthC = 3;
        t.table.widthD = 4;
        t.table.widthF = 5;
        t.versionByte = c.versionByte;
        t.number = c.number;
        t.word = c.word;
        t.dataWord = 0xDA7A;
        // 0xFFFF is an ordinary key here: the list has to come back whole, so the reader may not
        // take that value as an end mark.
        t.keys = {0x0101, 0x0202, 0xFFFF};
        t.records = {{(1u << 16) | 4, 0x44F, 2}, {(2u << 16) | 1, 8, 0}};
        t.nameReferences = c.tableB;
        d.searchAttributeTable = t;
        w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
        // Clears the header's position of table B, by which the reader decides whether records
        // have a name column. This must agree with nameReferences above; if the two differed, the
        // reader would expect records of another width than those written and misread them.
        if (!c.tableB) putU32(written.bytes, 144, 0);
        OpenIndex index(written.bytes);
        AtlasIndexFile& file = index.open();

        AtlasAttributeTable table;
        ASSERT_TRUE(file.readAttributeTable(table));
        EXPECT_TRUE(table.searchLayout);
        EXPECT_EQ(table.version, c.versionByte);
        EXPECT_EQ(table.dataWord, 0xDA7Au);
        EXPECT_TRUE(table.hasKeys);
        EXPECT_EQ(table.keys, t.keys);
        const std::uint32_t name = c.tableB ? 2 : 0;
        EXPECT_EQ(table.records,
                  (std::vector<AtlasAttributeRecord>{{(1u << 16) | 4, 0x44F, name}, {(2u << 16) | 1, 8, 0}}));

        AtlasAttributeTable group;
        // The position is passed in because this call does not take it from the header. The record
        // list must stay empty even though records follow the keys in the file.
        ASSERT_TRUE(file.readGroupAttributeKeys(written.attributeTable, group));
        EXPECT_EQ(group.version, c.versionByte);
        EXPECT_EQ(group.hasKeys, c.groupKeys);
        EXPECT_EQ(group.keys, c.groupKeys ? t.keys : std::vector<std::uint16_t>{});
        EXPECT_TRUE(group.records.empty());

        // Cut inside its last record, the table is damage.
        Bytes cut = written.bytes;
        // The graph stamp table comes next and starts on a multiple of 4, so at most 3 padding
        // bytes lie in front of it. Taking away 4 therefore removes at least one byte of the last
        // record.
        cut.resize(written.graphStampTable - 4);
        OpenIndex damaged(cut);
        EXPECT_THROW(damaged.open().readAttributeTable(table), MapFormatException);
    }

    // A packed table that does not read (a wrong tag) leaves no table.
    w::AtlasIndexDescription d = testing::oneMapIndex();
    d.version = 70;
    w::IndexSearchAttributeTable t;
    t.table.tagged = true;
    // A wrong tag is answered with false, unlike the cut table above, which throws: a table that
    // is not recognized counts as absent, one that breaks off counts as damage.
    t.table.tag = "NONE";
    d.searchAttributeTable = t;
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    OpenIndex index(written.bytes);
    AtlasAttributeTable table;
    EXPECT_FALSE(index.open().readAttributeTable(table));
    // Uses the reader that open() created in the line above, so the two checks cannot change
    // places.
    EXPECT_FALSE(index.file->readGroupAttributeKeys(written.attributeTable, table));
}

TEST(AtlasIndexFile, IndexWithoutOptionalSectionsEndsWithASingleZero) {
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(testing::oneMapIndex());
    // The last word of an index is the trailer's count, and the reader finds the keys by going
    // back from it. With no sub-atlases the count is 0 and no key stands before it, so the trailer
    // begins 4 bytes before the end.
    EXPECT_EQ(u32(written.bytes, written.bytes.size() - 4), 0u);
    EXPECT_EQ(written.trailer + 4, written.bytes.size());

    OpenIndex index(written.bytes);
    AtlasIndexFile& file = index.open();
    EXPECT_TRUE(file.readTrailer().empty());
    EXPECT_TRUE(file.readSubAtlasTable().empty());
    AtlasAttributeTable attributes;
    EXPECT_FALSE(file.readAttributeTable(attributes));
    os::String root;
    EXPECT_FALSE(file.readRootFolder(root));
    // Unlike the other optional data, the graph stamp table is still there and has one slot for
    // the single map; the slot is just empty.
    EXPECT_EQ(file.readGraphStampTable(), (std::vector<AtlasGraphStampSlot>{{0, 0}}));
    EXPECT_EQ(file.header().subtypeTable, 0u);
    EXPECT_EQ(file.header().modelsIndex, 0u);
}

TEST(AtlasIndexFile, IndexInsideAContainerIsReadThroughItsWindow) {
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(fullIndex());
    // Filler instead of real maps: the index reader never opens them. They only have to lie behind
    // the index, so that its end is no longer the end of the file.
    const Bytes map1(300, 0x5A), map2(200, 0x6B);
    for (std::uint32_t version : {0u, 1u, 4u}) {
        SCOPED_TRACE(version);
        const w::WrittenIndexContainer c =
            w::writeIndexContainer({version, written.bytes, {map1, map2}, {}, {}, {}, {}});
        OpenIndex index(c.bytes);
        const AtlasIndexFile::Window window = AtlasIndexFile::locate(index.source);
        // The index follows the container header directly, so the offset is that header's length:
        // 12 bytes in version 0, 24 in versions 1 and 4.
        EXPECT_EQ(window.offset, version == 0 ? 12u : 24u);
        EXPECT_TRUE(window.container);
        EXPECT_TRUE(AtlasFormat::detectContainer(
            std::unique_ptr<os::InputStream>(index.source.openStream(0, 0)).get()));

        AtlasIndexFile& file = index.open();
        // Positions count from the index header; the window runs to the end
        // of the file, over the maps and the map table behind the index,
        // where no trailer can be told apart.
        EXPECT_EQ(file.size(), c.bytes.size() - window.offset);
        EXPECT_EQ(file.readEntries().size(), 3u);
        EXPECT_THROW(file.readTrailer(), MapFormatException);
        std::uint32_t word = 0;
        // The slot's position counts from the index header. With a window offset of 24, a stored
        // position p lies at p + 24 in the file, so reading without the window would fetch a
        // different word.
        ASSERT_TRUE(file.readGraphStampWord(file.readGraphStampTable()[0], word));
        EXPECT_EQ(word, 0x0BADF00Du);
        std::unique_ptr<NameStoreReader> names = file.openNameStore();
        os::String name;
        ASSERT_TRUE(names->readText(file.readEntries()[2].name, name));
        EXPECT_EQ(name, u"Plain.ym2");
        EXPECT_EQ(file.readOutline(file.readEntries()[1]).size(), 2u);
    }

    // A bare index is read from 0 to its end.
    OpenIndex bare(written.bytes);
    const AtlasIndexFile::Window window = AtlasIndexFile::locate(bare.source);
    EXPECT_EQ(window.offset, 0u);
    EXPECT_EQ(bare.open().size(), written.bytes.size());
}

TEST(AtlasIndexFile, AtlasFileOnDiskReadsThroughTheFileCache) {
    // The program's own file source: cached blocks and partial last words.
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(fullIndex());
    const w::WrittenIndexContainer c =
        w::writeIndexContainer({2, written.bytes, {Bytes(500, 0x5A)}, {}, {}, {}, {}});
    // Declared before the loop so that the directory outlives the sources opened on its files.
    os::testing::TempDeviceRoot root;
    root.writeFile("Atlas.ym7", std::string(c.bytes.begin(), c.bytes.end()));
    root.writeFile("Index.yti", std::string(written.bytes.begin(), written.bytes.end()));
    for (const char16_t* path : {u"\\Atlas.ym7", u"\\Index.yti"}) {
        SCOPED_TRACE(path[1] == u'A' ? "Atlas.ym7" : "Index.yti");
        // The braces are needed: with parentheses the line would declare a function that takes a
        // parameter named path.
        os::FileStreamSource source{os::String(path)};
        AtlasIndexFile file(source, AtlasIndexFile::locate(source));
        const std::vector<AtlasIndexEntry> entries = file.readEntries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(file.readOutline(entries[1]).size(), 2u);
        std::unique_ptr<NameStoreReader> names = file.openNameStore();
        os::String name;
        ASSERT_TRUE(names->readText(entries[0].name, name));
        EXPECT_EQ(name, u"Roads\\North.ym2");
        EXPECT_EQ(file.readSubAtlasTable().size(), 2u);
        // Only the bare index has a trailer to find. In the atlas file the same call throws,
        // because the window ends with the container's own data.
        if (path[1] == u'I') {
            EXPECT_EQ(file.readTrailer().size(), 2u);
        }
        os::LocalizedNames row;
        ASSERT_TRUE(file.tableA().readRow(2, row));
        EXPECT_EQ(row.get(1033), u"Atlas");
    }
}

// The container claims 1000 bytes more than the index has. The detector refuses such a file, while
// locate and the reader ignore the claim and use the real end of the file. No maps follow the
// index here, so the window size equals the size of the index exactly.
TEST(AtlasIndexFile, ContainerThatClaimsMoreThanTheFileKeepsWhatIsThere) {
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(fullIndex());
    const w::WrittenIndexContainer c = w::writeIndexContainer(
        {1, written.bytes, {}, {}, static_cast<std::uint32_t>(written.bytes.size() + 1000), {}, {}});
    OpenIndex index(c.bytes);
    EXPECT_FALSE(
        AtlasFormat::detectContainer(std::unique_ptr<os::InputStream>(index.source.openStream(0, 0)).get()));
    // The reader takes the index to the end of the file, whatever the
    // container claims.
    AtlasIndexFile& file = index.open();
    EXPECT_EQ(file.size(), written.bytes.size());
    EXPECT_EQ(file.readEntries().size(), 3u);
    EXPECT_EQ(file.readSubAtlasTable().size(), 2u);
}

TEST(AtlasIndexFile, GraphStampTableFoundElsewhereMovesEveryPosition) {
    const w::AtlasIndexDescription base = fullIndex();
    const w::WrittenAtlasIndex plain = w::writeAtlasIndex(base);
    const struct {
        std::int64_t moved;  // header position minus the table's first word
    } cases[] = {{0}, {8}, {-12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        w::AtlasIndexDescription d = base;
        // Only the value of the table's first word changes, so the layout, and with it the
        // positions in plain, stay the same. For moved = 8 the word is 8 too low, the table seems
        // to have moved 8 bytes up, and the reader adds 8 to each slot in use; for -12 it
        // subtracts 12. The results no longer point at the real stamps, so only the slots are
        // compared.
        d.graphStampTableWord = static_cast<std::uint32_t>(plain.graphStampTable - c.moved);
        OpenIndex index(w::writeAtlasIndex(d).bytes);
        const std::vector<AtlasGraphStampSlot> slots = index.open().readGraphStampTable();
        ASSERT_EQ(slots.size(), 3u);
        EXPECT_EQ(slots[0].position, plain.graphStampPositions[0] + c.moved);
        EXPECT_EQ(slots[1].position, plain.graphStampPositions[1] + c.moved);
        EXPECT_EQ(slots[1].length, 4u);
        EXPECT_EQ(slots[2], (AtlasGraphStampSlot{0, 0}));  // no word: nothing to move
    }
}

TEST(AtlasIndexFile, ShortRecordLengthsReadAsZeroPastThem) {
    w::AtlasIndexDescription d = fullIndex();
    d.entryLength = 48;  // entries end before the outline fields
    OpenIndex shortEntries(w::writeAtlasIndex(d).bytes);
    const std::vector<AtlasIndexEntry> entries = shortEntries.open().readEntries();
    ASSERT_EQ(entries.size(), 3u);
    // The third entry starts 2 * 48 = 96 bytes into the table. A reader stepping by the full 88
    // would look at 176 and find another stamp.
    EXPECT_EQ(entries[2].stamp, 0xDEADBEEFu);  // the stride is the stored length
    EXPECT_EQ(entries[1].indexWord, 0xABCDEF01u);
    // The outline position sits at byte 48 of an entry, the first byte not stored. It stays 0 from
    // the zero-filled record, and readOutline takes that as "no outline".
    EXPECT_EQ(entries[1].outlinePosition, 0u);
    EXPECT_EQ(entries[1].featureBits, 0u);
    EXPECT_TRUE(shortEntries.file->readOutline(entries[1]).empty());

    d = fullIndex();
    d.entryLength = 100;  // a longer entry of a later writer: the extra bytes are passed over
    OpenIndex longEntries(w::writeAtlasIndex(d).bytes);
    const std::vector<AtlasIndexEntry> longer = longEntries.open().readEntries();
    ASSERT_EQ(longer.size(), 3u);
    EXPECT_EQ(longer[1].featureBits, 0x8001u);
    EXPECT_EQ(longer[2].stamp, 0xDEADBEEFu);
    EXPECT_EQ(longEntries.file->readOutline(longer[1]).size(), 2u);

    d = fullIndex();
    d.headerLength = 100;  // the graph stamp table position and all later words read 0
    OpenIndex shortHeader(w::writeAtlasIndex(d).bytes);
    AtlasIndexFile& file = shortHeader.open();
    EXPECT_EQ(file.header().graphStampTable, 0u);
    EXPECT_EQ(file.header().subAtlasTable, 0u);
    EXPECT_TRUE(file.readGraphStampTable().empty());
    EXPECT_TRUE(file.readSubAtlasTable().empty());
    EXPECT_EQ(file.tableA().rowCount(), 0u);
    // The entry table position (offset 44) and the map count (48) lie within the 100 bytes, so the
    // entries can still be read while the later sections count as absent.
    EXPECT_EQ(file.readEntries().size(), 3u);
}

TEST(AtlasIndexFile, DamagedIndexesAreRefusedNotReadPastTheirEnd) {
    const w::WrittenAtlasIndex good = w::writeAtlasIndex(fullIndex());
    using Read = std::function<void(AtlasIndexFile&)>;
    // damage changes a copy of the good bytes, and read makes the one call that must notice it.
    // Offsets such as 88 + 52 mean the second entry, at 88 bytes an entry, since only that map has
    // an outline.
    const struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        Read read;
    } cases[] = {
        {"map count past the end", [](Bytes& b) { putU32(b, 48, 0x10000000); },
         [](AtlasIndexFile& f) { f.readEntries(); }},
        {"entry length 0", [](Bytes& b) { b[7] = 0; }, [](AtlasIndexFile& f) { f.readEntries(); }},
        {"entry table past the end",
         [&](Bytes& b) { putU32(b, 44, static_cast<std::uint32_t>(b.size() - 10)); },
         [](AtlasIndexFile& f) { f.readEntries(); }},
        {"file record count past the end", [](Bytes& b) { putU32(b, 56, 0xFFFFFFFF); },
         [](AtlasIndexFile& f) { f.readFileRecords(); }},
        {"graph stamp table for too many maps", [](Bytes& b) { putU32(b, 48, 0x01000000); },
         [](AtlasIndexFile& f) { f.readGraphStampTable(); }},
        {"graph stamp word past the end",
         [&](Bytes& b) { putU32(b, good.graphStampTable + 4, static_cast<std::uint32_t>(b.size() - 2)); },
         [](AtlasIndexFile& f) {
             // Slot 0 follows the table's first word, hence the + 4 in the patch. The slot now
             // points two bytes before the end, so the table itself still reads, but only half of
             // the stamp word is there.
             std::uint32_t word;
             f.readGraphStampWord(f.readGraphStampTable()[0], word);
         }},
        {"outline with more rings than bits",
         [&](Bytes& b) { putU32(b, good.entryTable + 88 + 52, 0x7FFFFFFF); },
         [](AtlasIndexFile& f) { f.readOutline(f.readEntries()[1]); }},
        {"outline ring with more points than bits",
         [&](Bytes& b) {
             putU32(b, good.entryTable + 88 + 48, good.modelsIndex);  // 0xD1 bytes: a huge first count
             // Byte 64 holds the width of the point counts. At 32 bits the first count takes four
             // of the 0xD1 bytes, which makes 0xD1D1D1D1 = 3520188881 points; the reader has to
             // compare that with the bits left before it allocates.
             b[good.entryTable + 88 + 64] = 32;
         },
         [](AtlasIndexFile& f) { f.readOutline(f.readEntries()[1]); }},
        {"outline width above 32", [&](Bytes& b) { b[good.entryTable + 88 + 65] = 33; },
         [](AtlasIndexFile& f) { f.readOutline(f.readEntries()[1]); }},
        {"sub-atlas count past the end", [&](Bytes& b) { b[good.subAtlasTable + 1] = 0xFF; },
         [](AtlasIndexFile& f) { f.readSubAtlasTable(); }},
        {"sub-atlas table without its end",
         [&](Bytes& b) { putU32(b, 120, static_cast<std::uint32_t>(b.size() - 4)); },
         [](AtlasIndexFile& f) { f.readSubAtlasTable(); }},
        {"attribute table past the end",
         [&](Bytes& b) { putU32(b, 28, static_cast<std::uint32_t>(b.size() - 8)); },
         [](AtlasIndexFile& f) {
             // The table now starts 8 bytes before the end, but the plain layout opens with three
             // words, 12 bytes, so the head alone is already cut short.
             AtlasAttributeTable t;
             f.readAttributeTable(t);
         }},
        {"trailer count past the start", [](Bytes& b) { putU32(b, b.size() - 4, 0x40000000); },
         [](AtlasIndexFile& f) { f.readTrailer(); }},
        {"localized table rows past the end", [&](Bytes& b) { putU32(b, good.tableA + 4 + 4, 0x10000000); },
         [](AtlasIndexFile& f) { f.tableA(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up from one case to the next.
        Bytes bytes = good.bytes;
        c.damage(bytes);
        OpenIndex index(bytes);
        // Opening stands outside EXPECT_THROW on purpose: the header still decodes in these cases,
        // and the damage may only come to light in the read that touches it.
        AtlasIndexFile& file = index.open();
        // The base class is expected because, depending on where the data gives out, the reader's
        // own MapFormatException or the stream's os::IOException arrives.
        EXPECT_THROW(c.read(file), os::Exception);
    }
}

TEST(AtlasIndexFile, FilesThatAreNoIndexAreRefusedAtOpening) {
    const w::WrittenAtlasIndex good = w::writeAtlasIndex(fullIndex());
    // The first case is one byte short of the 156-byte header. The container of 100 bytes is long
    // enough as a file, but its window is not, so the length has to be judged behind the container
    // header.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"155 bytes", Bytes(good.bytes.begin(), good.bytes.begin() + 155)},
        {"another magic",
         [&] {
             Bytes b = good.bytes;
             b[0] = 'X';
             return b;
         }()},
        {"container of 100 bytes of index",
         w::writeIndexContainer({1, Bytes(good.bytes.begin(), good.bytes.begin() + 100), {}, {}, {}, {}, {}})
             .bytes},
        {"container of version 5", w::writeIndexContainer({5, good.bytes, {}, {}, {}, {}, {}}).bytes},
        {"nothing", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenIndex index(c.bytes);
        EXPECT_THROW(index.open(), MapFormatException);
    }
    // 156 bytes are enough for the header alone.
    OpenIndex header(Bytes(good.bytes.begin(), good.bytes.begin() + 156));
    EXPECT_EQ(header.open().header().mapCount, 3u);
    // The header names three maps at a position behind the cut. Opening does not follow its
    // positions, so the lack shows only when the entries are read.
    EXPECT_THROW(header.file->readEntries(), MapFormatException);
}

TEST(AtlasIndexFile, MinimumMapLevelFollowsTheOldestMapFormat) {
    // The level starts at 23 and can only go down, so GYRM 24 and GY3d 9 leave it alone, as does
    // the unknown magic GYRx. GYRM versions are levels already; GY3d versions are translated, for
    // example 1 to 20 and 6 to 22, and version 0 gives level 0.
    const struct {
        const char* magic;
        std::uint32_t version;
        std::uint32_t level;
    } cases[] = {
        {"GYRM", 21, 21}, {"GYRM", 19, 19}, {"GYRM", 24, 23}, {"GY3d", 0, 0},
        {"GY3d", 1, 20},  {"GY3d", 2, 21},  {"GY3d", 5, 21},  {"GY3d", 6, 22},
        {"GY3d", 7, 22},  {"GY3d", 8, 23},  {"GY3d", 9, 23},  {"GYRx", 1, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.magic) + " " + std::to_string(c.version));
        w::MapHeader written;
        written.magic = c.magic;
        written.version = c.version;
        const Bytes bytes = w::writeMapHeader(written);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        MapFileHeader header;
        header.read(stream);
        // A new object for each case: once lowered, a level does not rise again, so a shared one
        // would keep the 0 of GY3d version 0 for the rows after it.
        MinimumMapLevel level;
        level.addMap(header);
        EXPECT_EQ(level.value(), c.level);
    }
    // The lowest of all wins, a sub-atlas's own level included.
    MinimumMapLevel level;
    level.addSubAtlas(22);
    // The higher value comes second, so that keeping the last value instead of the lowest would
    // fail the check.
    level.addSubAtlas(25);
    EXPECT_EQ(level.value(), 22u);
}

}  // namespace
}  // namespace map
