/*
 * Checks group building and the queries on it against indexes and atlas files that the map writers
 * put into a temporary device root. The fixture can write a merged atlas of four maps with a plain
 * sub-index and an atlas file, which several tests share or then damage. An IndexGroupHost opens
 * the written index and lets a test set the values an atlas would supply, such as the base map or
 * the own description. AtlasGroups copies some of these while it builds, so they must be set
 * before the first query. The last test makes the fuzz seeds with the same writers.
 */
#include "map/atlas/AtlasGroups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/IndexGroupHost.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/PackedTableHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using testing::asciiOf;
using testing::asciiText;

// Entries differ in the day at most, with year and month fixed, so the lowest byte of a packed
// date tells which map it came from.
w::IndexMapEntry mapEntry(const std::u16string& name, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                          std::int32_t y1, std::uint8_t day = 1) {
    w::IndexMapEntry e;
    e.name = name;
    e.year = 2024;
    e.month = 5;
    e.day = day;
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    return e;
}

// The search-table layout of an object attribute table as a group file
// holds it: a packed table of two records, the version byte, then (when
// that byte is below the record count) a number and maybe a word; then the
// data word and the key list.
w::IndexSearchAttributeTable searchAttributeTable(std::uint8_t versionByte, std::uint32_t number = 1,
                                                  std::optional<std::uint32_t> word = 1) {
    w::IndexSearchAttributeTable table;
    // A version byte of 2 reaches this count, so the key list is read whatever number and word
    // say; with 1 those two decide.
    table.table.recordCount = 2;
    table.table.widthF = 8;
    table.versionByte = versionByte;
    table.number = number;
    table.word = word;
    table.dataWord = 0x12345678;
    table.keys = {0x11, 0x22};
    return table;
}

// A group index with its attribute table placed where the main index's
// record will point.
struct GroupIndex {
    Bytes bytes;
    std::uint32_t attributeTable = 0;
};

// Returns the table's position together with the bytes, because it is known only after writing and
// the main index's sub-atlas record has to carry it.
GroupIndex groupIndex(std::uint16_t version, std::uint32_t tmc, std::uint32_t word152,
                      const std::optional<w::IndexSearchAttributeTable>& attributes,
                      std::vector<w::IndexMapEntry> entries) {
    w::AtlasIndexDescription d;
    d.version = version;
    d.tmcTable = tmc;
    d.appendedData = word152;
    // Four different values, so that a swapped corner shows up in the group's x0, y0, x1 or y1.
    d.bounds = std::vector<std::int32_t>{10, 20, 30, 40};
    d.entries = std::move(entries);
    d.searchAttributeTable = attributes;
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    return {written.bytes, written.attributeTable};
}

// Gives text such as "1033:Pack 1031:Paket ", with a blank after each name, so one comparison
// covers languages, texts and order.
std::string names(const os::LocalizedNames& list) {
    std::string out;
    for (const os::LocalizedName& name : list)
        out += std::to_string(name.language) + ":" + asciiOf(name.name) + " ";
    return out;
}

// GoogleTest makes a new fixture for each test, so files written by one test are not there for the
// next. Within a test, putting a file under the same name again replaces it.
class AtlasGroupsTest : public ::testing::Test {
protected:
    void put(const std::string& relative, const Bytes& bytes) { testing::putFile(root_, relative, bytes); }

    // "\atlas\Index.yti" over four maps: 0 and 2 in the sub-atlas
    // "sub\Index.yti" (listed 2, 0), 3 in the atlas file "pack.ym7", 1 in
    // no sub-atlas.
    void writeMergedAtlas(const w::IndexSearchAttributeTable& subAttributes = searchAttributeTable(2)) {
        // Version 78 lies above both limits in readGroupIndex(), 72 and 75, so the TMC word and
        // the appended-data word must both arrive in the group.
        const GroupIndex sub = groupIndex(78, 0x1234, 0x55, subAttributes,
                                          {mapEntry(u"a.ym2", 0, 0, 8, 8), mapEntry(u"c.ym2", 0, 0, 8, 8)});
        put("atlas/sub/Index.yti", sub.bytes);

        // The atlas file: an index of version 72 (its TMC word does not
        // count yet) naming the atlas in table A, and one map whose header
        // carries the two description words.
        w::AtlasIndexDescription packIndex;
        packIndex.version = 72;
        packIndex.tmcTable = 0x999;
        packIndex.entries = {mapEntry(u"p.ym2", 0, 0, 8, 8)};
        packIndex.tableA = {{1033, 1031}, {{{1033, u"Pack"}, {1031, u"Paket"}}}};
        packIndex.atlasNameRow = 0;
        w::MapHeader h;
        h.stamp = 0x77;
        h.flags = w::kClassicLayoutFlag;
        h.dataSize = 600;
        h.level = 20;
        h.maxX = 100;
        h.maxY = 100;
        h.descriptionWordA = 0xA60;
        h.descriptionWordB = 0xB64;
        w::IndexContainer c;
        c.index = w::writeAtlasIndex(packIndex).bytes;
        c.maps = {w::writeVectorMapFile(h, w::MapHeaderExtension{}, 600)};
        const w::WrittenIndexContainer pack = w::writeIndexContainer(c);
        put("atlas/pack.ym7", pack.bytes);
        // The index inside the container starts right behind this header, which makes its size the
        // file offset expected of the pack's group.
        packHeaderSize_ = pack.headerSize;

        w::AtlasIndexDescription d;
        // The days are 3, 4, 9 and 7. The pack holds only the map of day 7, so a date taken over
        // all maps would come out as 9 and be noticed.
        d.entries = {mapEntry(u"sub/a.ym2", 0, 0, 100, 100, 3), mapEntry(u"b.ym2", 200, 100, 400, 300, 4),
                     mapEntry(u"sub/c.ym2", 500, 500, 600, 600, 9), mapEntry(u"pack.ym7", 0, 0, 50, 50, 7)};
        // Map 3 lies inside the pack, so its entry needs the place where the container writer put
        // that map.
        d.entries[3].mapOffset = pack.mapOffsets[0];
        d.tableA = {{1033}, {{{1033, u"Whole atlas"}}}};
        d.atlasNameRow = 0;
        // The first list is what languages() has to return. The third holds one default language
        // per map, with 0xFFFF for map 1 meaning none.
        d.languageTable = {{1031, 1033}, 1, {1033, 0xFFFF, 1031, 1033}, {{1}, {}, {0}, {1}}};
        w::IndexSubAtlas s1;
        s1.folder = u"sub/Index.yti";
        s1.fileRecordCount = 2;
        // Listed against their number order, so that mixing up position and map number is noticed:
        // map 2 has position 0 and map 0 position 1.
        s1.mapNumbers = {2, 0};
        s1.nameSearchData = 0x88;
        s1.nameSearchExtra = 0x92;
        // A position inside the sub-index file, which is why that file is made before the main
        // index.
        s1.attributeTable = sub.attributeTable;
        s1.attributeWord = 0;
        w::IndexSubAtlas s2;
        s2.folder = u"pack.ym7";
        // Points past the container header. A group that ignored the offset would find the
        // container there and not an index.
        s2.indexOffset = pack.headerSize;
        s2.fileRecordCount = 1;
        s2.mapNumbers = {3};
        d.subAtlases = {s1, s2};
        put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    }

    // Returns void because ASSERT_EQ needs that. A failure ends only this helper and marks the
    // test as failed; the test itself runs on.
    void removeFile(const std::string& relative) {
        ASSERT_EQ(std::remove(root_.hostOf(relative).c_str()), 0);
    }

    os::testing::TempDeviceRoot root_;
    std::uint32_t packHeaderSize_ = 0;
};

TEST_F(AtlasGroupsTest, IndexWithoutSubAtlasTableIsOneGroupOfAllMaps) {
    w::AtlasIndexDescription d;
    d.version = 77;
    d.tmcTable = 0x4400;
    d.appendedData = 0x66;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8), mapEntry(u"b.ym2", 0, 0, 8, 8),
                 mapEntry(u"c.ym2", 0, 0, 8, 8)};
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    // Set before the first groups() call, since build() copies it into element 0 and does not ask
    // again.
    host.dataTable = 0x321;
    AtlasGroups groups(host);

    const std::vector<AtlasGroup>& all = groups.groups();
    ASSERT_EQ(all.size(), 1u);
    const AtlasGroup& own = all[0];
    EXPECT_TRUE(own.ownIndex);
    EXPECT_FALSE(own.hasMapList);
    EXPECT_EQ(own.mapCount, 3);
    EXPECT_EQ(asciiOf(own.path), "\\atlas\\Index.yti");
    EXPECT_EQ(own.version, 77);
    EXPECT_EQ(own.tmcTable, 0x4400u);
    EXPECT_EQ(own.value76, 0x66u);
    EXPECT_EQ(own.dataTable, 0x321u);
    EXPECT_EQ(own.code, 0u);
    for (std::uint32_t m = 0; m < 3; ++m) {
        EXPECT_EQ(groups.groupOf(m), 0);
        // With no map list the position in the group equals the map number.
        EXPECT_EQ(groups.positionOf(m), m);
    }
    // Compares addresses: element 0 must use the host's own source and not open the file a second
    // time.
    EXPECT_EQ(&groups.source(groups.groups()[0]), &host.indexSource());

    os::String path;
    // Starts at 7 to show that the call writes the offset also when the result is 0.
    std::uint32_t offset = 7;
    ASSERT_TRUE(groups.mapLocation(1, path, offset));
    EXPECT_EQ(asciiOf(path), "\\atlas\\b.ym2");
    EXPECT_EQ(offset, 0u);
    // Map 3 is one past the last. The path still holds the name found above, so the next check
    // proves that a failed call empties it.
    EXPECT_FALSE(groups.mapLocation(3, path, offset));
    EXPECT_TRUE(path.isEmpty());
}

TEST_F(AtlasGroupsTest, SubAtlasTableMakesAGroupPerFile) {
    writeMergedAtlas();
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);

    const std::vector<AtlasGroup>& all = groups.groups();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].ownIndex);
    // The own group keeps the count of the whole index, although three of the four maps belong to
    // other groups.
    EXPECT_EQ(all[0].mapCount, 4);

    const AtlasGroup& sub = all[1];
    EXPECT_FALSE(sub.ownIndex);
    EXPECT_EQ(asciiOf(sub.path), "\\atlas\\sub\\Index.yti");
    EXPECT_TRUE(sub.hasMapList);
    EXPECT_EQ(sub.maps, (std::vector<std::uint16_t>{2, 0}));
    EXPECT_EQ(sub.fileRecordCount, 2);
    EXPECT_EQ(sub.nameSearchWord, 0x88u);
    EXPECT_EQ(sub.value92, 0x92u);
    // From the group file's own header.
    EXPECT_EQ(sub.version, 78);
    EXPECT_EQ(sub.x0, 10);
    EXPECT_EQ(sub.y1, 40);
    EXPECT_EQ(sub.tmcTable, 0x1234u);
    EXPECT_EQ(sub.value76, 0x55u);
    EXPECT_TRUE(sub.hasKeys);
    EXPECT_EQ(sub.keys, (std::vector<std::uint16_t>{0x11, 0x22}));
    EXPECT_EQ(sub.attributeVersion, 2);

    const AtlasGroup& pack = all[2];
    EXPECT_EQ(asciiOf(pack.path), "\\atlas\\pack.ym7");
    EXPECT_EQ(pack.fileOffset, packHeaderSize_);
    EXPECT_EQ(pack.version, 72);
    // Version 72 has no TMC word yet, and no word 152.
    EXPECT_EQ(pack.tmcTable, 0u);
    EXPECT_EQ(pack.value76, 0u);
    EXPECT_FALSE(pack.hasKeys);

    struct Case {
        std::uint32_t map;
        std::uint8_t group;
        std::uint16_t position;
    };
    // Map 1 is in no record and so falls to group 0. The other rows follow the lists 2, 0 and 3.
    for (const Case& k : {Case{0, 1, 1}, Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 2, 0}}) {
        EXPECT_EQ(groups.groupOf(k.map), k.group) << k.map;
        EXPECT_EQ(groups.positionOf(k.map), k.position) << k.map;
    }

    // The atlas file's group reads behind its container header.
    std::unique_ptr<os::InputStream> stream(groups.source(groups.groups()[2]).openStream(0, 0));
    char magic[4] = {};
    ASSERT_EQ(stream->read(magic, 4), 4u);
    EXPECT_EQ(std::string(magic, 4), "YIDX");
}

// The key list of a group's attribute table is read when the version byte
// reaches the record count, or when a number 1 and a non-zero word follow.
TEST_F(AtlasGroupsTest, GroupKeyListFollowsTheVersionByte) {
    struct Case {
        const char* name;
        std::uint8_t versionByte;
        std::uint32_t number;
        std::optional<std::uint32_t> word;
        bool keys;
    };
    // The table has two records, so only the first row's byte reaches the count. The middle rows
    // differ in the word alone, and the last has a number other than 1 and therefore no word at
    // all.
    const Case cases[] = {
        {"byte reaches count", 2, 1, 1, true},
        {"number 1, word set", 1, 1, 5, true},
        {"number 1, word 0", 1, 1, 0, false},
        {"other number", 1, 3, std::nullopt, false},
    };
    for (const Case& k : cases) {
        // Each row rewrites the files and takes a new host and a new AtlasGroups, because a built
        // object would keep the groups of the row before.
        writeMergedAtlas(searchAttributeTable(k.versionByte, k.number, k.word));
        testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
        AtlasGroups groups(host);
        const AtlasGroup& sub = groups.groups()[1];
        EXPECT_EQ(sub.hasKeys, k.keys) << k.name;
        EXPECT_EQ(sub.keys.size(), k.keys ? 2u : 0u) << k.name;
        // The version byte is kept in every row, also where no key list follows it.
        EXPECT_EQ(sub.attributeVersion, k.versionByte) << k.name;
    }
}

TEST_F(AtlasGroupsTest, MissingGroupFileThrowsAndKeepsTheGroupsBefore) {
    writeMergedAtlas();
    removeFile("atlas/pack.ym7");
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    EXPECT_THROW(groups.groups(), os::IOException);
    // The second call does not try again and so does not throw. It finds three groups, since the
    // pack's group was added before its file was opened.
    ASSERT_EQ(groups.groups().size(), 3u);
    EXPECT_EQ(groups.groups()[1].version, 78);
    // The sub-index was read completely before the pack failed, so map 0 already belongs to group
    // 1.
    EXPECT_EQ(groups.groupOf(0), 1);
}

// A sub-atlas table that does not read leaves every map in the own group.
TEST_F(AtlasGroupsTest, DamagedSubAtlasTableLeavesTheOwnGroup) {
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8), mapEntry(u"b.ym2", 0, 0, 8, 8)};
    w::IndexSubAtlas s;
    s.folder = u"sub/Index.yti";
    s.mapNumbers = {1, 0};
    d.subAtlases = {s};
    // The first write only tells where the sub-atlas table starts; the one below is then cut six
    // bytes into it.
    d.truncateTo = w::writeAtlasIndex(d).subAtlasTable + 6;
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    EXPECT_THROW(groups.groups(), MapFormatException);
    ASSERT_EQ(groups.groups().size(), 1u);
    // The damaged record lists map 1, but no group is made before the whole table has been read.
    EXPECT_EQ(groups.groupOf(1), 0);
    // Halved, both maps reach to 4, so the point lies on their corner. The 0 therefore comes from
    // the missing code and not from missing the maps.
    EXPECT_EQ(groups.mapCodeAt({4, 4}), 0u);
    EXPECT_EQ(groups.mapCodeOf(1), 0u);
}

// A sub-atlas path from the index must stay in the atlas folder.
TEST_F(AtlasGroupsTest, SubAtlasOutsideTheAtlasFolderIsRefused) {
    // This file exists and is a complete index, so the exception can only come from the refused
    // path and not from a file that does not open.
    put("outside/Index.yti", groupIndex(78, 0, 0, {}, {mapEntry(u"a.ym2", 0, 0, 8, 8)}).bytes);
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8)};
    w::IndexSubAtlas s;
    s.folder = u"../outside/Index.yti";
    s.mapNumbers = {0};
    d.subAtlases = {s};
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    EXPECT_THROW(groups.groups(), MapFormatException);
}

TEST_F(AtlasGroupsTest, NameStoreBaseFolderAndConfinedNames) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::u16string root;  // empty: none
        std::u16string stored;
        const char* path;
    };
    // Flag 0x10 announces a root folder and 0x20 full paths; 0x30 sets both. The path column is
    // the expected result, where an empty one means that the name is refused.
    const Case cases[] = {
        {"atlas folder", 0, u"", u"a.ym2", "\\atlas\\a.ym2"},
        {"slashes turned", 0, u"", u"sub/b.ym2", "\\atlas\\sub\\b.ym2"},
        {"dots inside a name", 0, u"", u"a..b.ym2", "\\atlas\\a..b.ym2"},
        {"root store", 0x10, u"/maps/root", u"a.ym2", "\\maps\\root\\a.ym2"},
        {"root store wins over full paths", 0x30, u"/maps/root", u"a.ym2", "\\maps\\root\\a.ym2"},
        {"full paths unchanged", 0x20, u"", u"/abs/x.ym2", "\\abs\\x.ym2"},
        {"full paths may climb", 0x20, u"", u"../up.ym2", "..\\up.ym2"},
        {"climbing refused", 0, u"", u"../up.ym2", ""},
        {"climbing from the root refused", 0x10, u"/maps/root", u"x/../../up.ym2", ""},
        {"absolute refused", 0, u"", u"/abs/x.ym2", ""},
        {"drive refused", 0, u"", u"C:/x.ym2", ""},
        // Flag bit 4 without a root store leaves no base folder, and still
        // no way out.
        {"no root store, plain name", 0x10, u"", u"a.ym2", "a.ym2"},
        {"no root store, climbing refused", 0x10, u"", u"../up.ym2", ""},
    };
    for (const Case& k : cases) {
        w::AtlasIndexDescription d;
        d.flags = 4 | k.flags;
        // Rows without a root leave the field unset. The last two rows combine that with flag
        // 0x10, which takes away the index's folder as base without putting another in its place.
        if (!k.root.empty()) d.rootFolder = k.root;
        d.entries = {mapEntry(k.stored, 0, 0, 8, 8)};
        put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
        // A new host for each row, because the name store takes its flags and base folder when it
        // is constructed.
        testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
        EXPECT_EQ(asciiOf(host.nameStore().mapPath(host.mapEntries()[0].name)), k.path) << k.name;
    }
}

TEST_F(AtlasGroupsTest, RelativeNameWithAndWithoutBaseFolder) {
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8)};
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost folder(asciiText("\\atlas\\Index.yti"));
    // The subfolder stays in the result, since only the base folder "\atlas" is taken off.
    EXPECT_EQ(asciiOf(folder.nameStore().relativeName(asciiText("\\atlas\\sub\\a.ym2"))), "sub\\a.ym2");
    EXPECT_EQ(asciiOf(folder.nameStore().resolve(asciiText("x.ym7"))), "\\atlas\\x.ym7");

    d.flags = 4 | AtlasIndexHeader::kFullPaths;
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    // Full paths mean no base folder: relativeName() falls back to the bare file name, and
    // resolve() passes even a climbing name through unchanged.
    testing::IndexGroupHost full(asciiText("\\atlas\\Index.yti"));
    EXPECT_FALSE(full.nameStore().hasBaseFolder());
    EXPECT_EQ(asciiOf(full.nameStore().relativeName(asciiText("\\abs\\x.ym2"))), "x.ym2");
    EXPECT_EQ(asciiOf(full.nameStore().resolve(asciiText("..\\x.ym7"))), "..\\x.ym7");
}

TEST(AtlasRegionCode, InIgnoringCase) {
    struct Case {
        const char* text;
        std::uint32_t code;
    };
    // "IND" and "I" show that the whole text has to match, not just a common beginning.
    for (const Case& k :
         {Case{"IN", 1}, Case{"in", 1}, Case{"iN", 1}, Case{"IND", 0}, Case{"I", 0}, Case{"", 0}}) {
        AtlasEntry e;
        e.text = asciiText(k.text);
        EXPECT_EQ(regionCodeOf(e), k.code) << k.text;
    }
}

// An index of its own takes its code from the atlas's description; a point
// on the edge of a map of a coded group gets the code, points elsewhere 0.
TEST_F(AtlasGroupsTest, MapCodesFollowTheGroupOfTheMap) {
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 100, 100), mapEntry(u"b.ym2", 200, 100, 400, 300)};
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    // Without a sub-atlas table the own group takes its code from this description, so it has to
    // be there before groups() runs.
    host.description = AtlasEntry{};
    host.description->text = asciiText("in");
    AtlasGroups groups(host);
    EXPECT_EQ(groups.groups()[0].code, 1u);

    struct Case {
        os::Point point;
        std::uint32_t code;
    };
    // Halved, map 0 covers 0..50 and map 1 100..200 x 50..150.
    for (const Case& k : {Case{{100, 50}, 1}, Case{{200, 150}, 1}, Case{{150, 100}, 1}, Case{{50, 50}, 1},
                          Case{{201, 150}, 0}, Case{{75, 75}, 0}, Case{{-5, -5}, 0}}) {
        // (100, 50) and (200, 150) are opposite corners of map 1 and (50, 50) is a corner of map
        // 0, so edges count. (201, 150) is one step outside, and (75, 75) lies in the gap between
        // the maps.
        EXPECT_EQ(groups.mapCodeAt(k.point), k.code) << k.point.x << "," << k.point.y;
    }
    EXPECT_EQ(groups.mapCodeOf(1), 1u);
    // A number beyond the maps gives 0, just like a map without a code.
    EXPECT_EQ(groups.mapCodeOf(99), 0u);

    // Without a description nothing is coded.
    testing::IndexGroupHost plain(asciiText("\\atlas\\Index.yti"));
    AtlasGroups plainGroups(plain);
    // The same point got code 1 above, so only the missing description makes the difference.
    EXPECT_EQ(plainGroups.mapCodeAt({100, 50}), 0u);
    EXPECT_EQ(plainGroups.mapCodeOf(1), 0u);
}

TEST_F(AtlasGroupsTest, LanguagesFromTheLanguageTable) {
    writeMergedAtlas();
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    // The stale 9 must be gone afterwards, which shows that the list is replaced and not added to.
    std::vector<std::uint16_t> languages{9};
    groups.languages(languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{1031, 1033}));
    EXPECT_EQ(groups.objectLanguage(0), 1033);
    EXPECT_EQ(groups.objectLanguage(1), 0xFFFF);
    EXPECT_EQ(groups.objectLanguage(2), 1031);
    // Map 40 lies beyond the table and gets the same answer as map 1, for which the table itself
    // stores 0xFFFF.
    EXPECT_EQ(groups.objectLanguage(40), 0xFFFF);
}

TEST_F(AtlasGroupsTest, DescriptionsOfAtlasFileGroupsAreReadOnce) {
    writeMergedAtlas();
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);

    std::vector<std::unique_ptr<MapDescription>> list;
    groups.mapDescriptions(list);
    // Only pack.ym7 has an atlas file extension; the own index and the sub-index give no entry.
    ASSERT_EQ(list.size(), 1u);
    // The list is typed by the base class, so the cast is needed to reach the path, the date and
    // the two header words.
    const auto* d = dynamic_cast<const AtlasEntryExt*>(list[0].get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(asciiOf(d->path), "\\atlas\\pack.ym7");
    EXPECT_EQ(d->trailingWords[0], 0xA60u);
    EXPECT_EQ(d->trailingWords[1], 0xB64u);
    // These names come from the name row in the pack's own table A, not from the main index, whose
    // row says "Whole atlas".
    EXPECT_EQ(names(d->entry.titles), "1033:Pack 1031:Paket ");
    // No readable date in the record: the group's newest map date.
    EXPECT_EQ(d->date, (2024u << 16) | (5u << 8) | 7u);

    removeFile("atlas/pack.ym7");
    groups.mapDescriptions(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(asciiOf(dynamic_cast<const AtlasEntryExt&>(*list[0]).path), "\\atlas\\pack.ym7");
}

TEST_F(AtlasGroupsTest, NameAndTitlesWithAndWithoutBaseMap) {
    writeMergedAtlas();
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    os::LocalizedNames a, b, c;

    // Without a base map: the first atlas file group.
    os::String name;
    groups.name(name);
    EXPECT_EQ(asciiOf(name), "pack.ym7");
    groups.titles(a, b, c);
    EXPECT_EQ(names(a), "1033:Pack 1031:Paket ");
    // The atlas name row of the main index goes into the second list whichever source gave the
    // first one.
    EXPECT_EQ(names(b), "1033:Whole atlas ");
    EXPECT_TRUE(c.isEmpty());

    // A plain base map: its own titles, and its name relative to the folder.
    host.baseMapPath = asciiText("\\atlas\\sub\\a.ym2");
    host.baseNames.add(1033, asciiText("Base"));
    host.baseExtra.add(1033, asciiText("More"));
    groups.name(name);
    EXPECT_EQ(asciiOf(name), "sub\\a.ym2");
    groups.titles(a, b, c);
    EXPECT_EQ(names(a), "1033:Base ");
    EXPECT_EQ(names(b), "1033:Whole atlas ");
    EXPECT_EQ(names(c), "1033:More ");

    // A base map inside the atlas file: that file's description.
    host.baseMapPath = asciiText("\\atlas\\pack.ym7");
    // Any offset other than 0 marks the base map as lying inside the atlas file; titles() does not
    // use the value further.
    host.baseMapOffset = packHeaderSize_ + 200;
    groups.titles(a, b, c);
    EXPECT_EQ(names(a), "1033:Pack 1031:Paket ");

    // The atlas's own description comes before a plain base map.
    host.baseMapOffset = 0;
    host.description = AtlasEntry{};
    host.description->titles.add(1033, asciiText("Own"));
    groups.titles(a, b, c);
    EXPECT_EQ(names(a), "1033:Own ");
}

TEST_F(AtlasGroupsTest, NoAtlasFileGroupLeavesNameAndTitlesEmpty) {
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8)};
    d.tableA = {{1033}, {{{1033, u"Whole atlas"}}}};
    // The index does name the atlas, yet the second list is expected to stay empty: titles()
    // returns before it reads this row when no source gives names.
    d.atlasNameRow = 0;
    put("atlas/Index.yti", w::writeAtlasIndex(d).bytes);
    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    os::String name = asciiText("x");
    groups.name(name);
    EXPECT_TRUE(name.isEmpty());
    os::LocalizedNames a, b, c;
    // Filled beforehand, like the name above, to show that results of an earlier call do not
    // survive.
    b.add(1033, asciiText("stale"));
    groups.titles(a, b, c);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
    std::vector<std::unique_ptr<MapDescription>> list;
    groups.mapDescriptions(list);
    EXPECT_TRUE(list.empty());
}

// A map that reads its object data from its group file gets a window from
// the offset the group's data table gives.
TEST_F(AtlasGroupsTest, ObjectDataWindowFromTheGroupDataTable) {
    w::AtlasIndexDescription d;
    d.entries = {mapEntry(u"a.ym2", 0, 0, 8, 8), mapEntry(u"b.ym2", 0, 0, 8, 8)};
    Bytes bytes = w::writeAtlasIndex(d).bytes;
    // The table goes directly behind the index, so its position is the index's size. Its two words
    // take 8 bytes: the data of map 0 starts at table + 8 and that of map 1 three bytes later, at
    // table + 11.
    const std::uint32_t table = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t data0 = table + 8, data1 = table + 11;
    // The words are stored lowest byte first.
    for (std::uint32_t word : {data0, data1})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    for (std::uint8_t b : {'x', 'y', 'z', 'p', 'q'}) bytes.push_back(b);
    put("atlas/Index.yti", bytes);

    testing::IndexGroupHost host(asciiText("\\atlas\\Index.yti"));
    AtlasGroups groups(host);
    std::unique_ptr<os::StreamSource> window;
    // The host has no data table yet, so map 1 has no object data to offer.
    EXPECT_FALSE(groups.objectDataSource(1, window));
    EXPECT_EQ(window, nullptr);

    // The first object has built its group without a table and keeps it that way, so a second one
    // is needed. It builds only at its first query, which comes after the table is set.
    AtlasGroups withTable(host);
    host.dataTable = table;
    ASSERT_TRUE(withTable.objectDataSource(1, window));
    ASSERT_NE(window, nullptr);
    // A window runs to the end of the file and not to the next map's data: map 1 gets the two
    // bytes "pq", map 0 all five.
    EXPECT_EQ(window->size(), 2u);
    std::unique_ptr<os::InputStream> stream(window->openStream(0, 0));
    char got[2] = {};
    ASSERT_EQ(stream->read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), "pq");
    ASSERT_TRUE(withTable.objectDataSource(0, window));
    EXPECT_EQ(window->size(), 5u);
}

// An atlasgroups_fuzz input: the index's length, the index, a group file.
Bytes fuzzInput(const Bytes& index, const Bytes& group) {
    Bytes out;
    const std::uint32_t n = static_cast<std::uint32_t>(index.size());
    // The length goes first, lowest byte first, and tells where the index ends and the group file
    // begins; 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), group.begin(), group.end());
    return out;
}

// The atlasgroups_fuzz corpus: atlases whose sub-atlas tables name the
// target's group files "sub/Index.yti", "sub" and "pack.ym7", as plain indexes or
// atlas files, with data tables, languages, conflicts and damage.
TEST(AtlasGroups, FuzzSeedCorpusIsTheWritersAtlases) {
    const GroupIndex group = groupIndex(78, 0x40, 0x50, searchAttributeTable(2),
                                        {mapEntry(u"a.ym2", 0, 0, 8, 8), mapEntry(u"c.ym2", 0, 0, 8, 8)});
    Bytes groupFile = group.bytes;
    const std::uint32_t dataTable = static_cast<std::uint32_t>(groupFile.size());
    // The two words point at "objs" and "js" behind them, one for each position in the group.
    for (std::uint32_t word : {dataTable + 8, dataTable + 10})
        for (int i = 0; i < 4; ++i) groupFile.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    groupFile.insert(groupFile.end(), {'o', 'b', 'j', 's'});

    const auto merged = [&](std::uint32_t indexOffset, std::uint32_t attributeTable, std::uint32_t data) {
        w::AtlasIndexDescription d;
        d.entries = {mapEntry(u"sub/a.ym2", 0, 0, 100, 100), mapEntry(u"b.ym2", 200, 100, 400, 300),
                     mapEntry(u"sub/c.ym2", 500, 500, 600, 600), mapEntry(u"pack.ym7", 0, 0, 50, 50)};
        d.tableA = {{1033}, {{{1033, u"Whole atlas"}}}};
        d.atlasNameRow = 0;
        d.languageTable = {{1031, 1033}, 1, {1033, 0xFFFF, 1031, 1033}, {{1}, {}, {0}, {1}}};
        w::IndexSubAtlas s1;
        s1.folder = u"sub/Index.yti";
        s1.indexOffset = indexOffset;
        s1.mapNumbers = {2, 0};
        s1.attributeTable = attributeTable;
        s1.attributeWord = data;
        // The second record takes over the offset, attribute table and data table; only the folder
        // and the map list differ. The input has a single group file, so the same positions fit
        // both.
        w::IndexSubAtlas s2 = s1;
        s2.folder = u"pack.ym7";
        s2.mapNumbers = {3};
        d.subAtlases = {s1, s2};
        return d;
    };

    testing::FuzzSeeds seeds;
    // Offset 0 treats the group file as a plain index, and with both table positions set the key
    // list and the object data can be reached.
    seeds.emplace_back("merged_atlas",
                       fuzzInput(w::writeAtlasIndex(merged(0, group.attributeTable, dataTable)).bytes,
                                 groupFile));

    w::AtlasIndexDescription packIndex;
    packIndex.entries = {mapEntry(u"p.ym2", 0, 0, 8, 8)};
    packIndex.tableA = {{1033}, {{{1033, u"Pack"}}}};
    packIndex.atlasNameRow = 0;
    w::IndexContainer c;
    c.index = w::writeAtlasIndex(packIndex).bytes;
    c.maps = {testing::classicVectorMap(0x77, 1)};
    const w::WrittenIndexContainer pack = w::writeIndexContainer(c);
    // The offset is the size of the pack's container header, so both records read the index behind
    // it.
    seeds.emplace_back("atlas_file_groups",
                       fuzzInput(w::writeAtlasIndex(merged(pack.headerSize, 0, 0)).bytes, pack.bytes));

    w::AtlasIndexDescription own = merged(0, 0, 0);
    // Without records the index has no sub-atlas table, which leads into the branch of build()
    // with the own group alone. The group file part is empty.
    own.subAtlases.clear();
    seeds.emplace_back("own_group_only", fuzzInput(w::writeAtlasIndex(own).bytes, {}));

    w::AtlasIndexDescription conflicts = merged(0, group.attributeTable, 0);
    // The first two maps share the value 1 and the last two the value 2, while the second values
    // differ within each pair.
    const std::uint16_t keys[][2] = {{1, 1049}, {1, 1058}, {2, 5}, {2, 6}};
    for (std::size_t i = 0; i < 4; ++i) {
        conflicts.entries[i].kindValue = keys[i][0];
        conflicts.entries[i].codeValue = keys[i][1];
    }
    seeds.emplace_back("conflicting_maps", fuzzInput(w::writeAtlasIndex(conflicts).bytes, groupFile));

    // The table of an index the program builds names a folder, whose group
    // file is the versioned index in it.
    w::AtlasIndexDescription folder = merged(0, group.attributeTable, dataTable);
    // The name has no extension and the offset is 0, the one case in which build() joins the index
    // file name to the folder.
    folder.subAtlases[0].folder = u"sub";
    seeds.emplace_back("folder_sub_atlas", fuzzInput(w::writeAtlasIndex(folder).bytes, groupFile));

    w::AtlasIndexDescription cut = merged(0, group.attributeTable, dataTable);
    // Written once to find the table, then cut nine bytes into it when the seed is made.
    cut.truncateTo = w::writeAtlasIndex(cut).subAtlasTable + 9;
    seeds.emplace_back("cut_sub_atlas_table", fuzzInput(w::writeAtlasIndex(cut).bytes, groupFile));
    // The seeds are made anew on each run, so a change in the writers or in merged() changes what
    // is compared here.
    testing::expectCommittedFuzzSeeds(__FILE__, "atlasgroups_fuzz", seeds);
}

}  // namespace
}  // namespace map
