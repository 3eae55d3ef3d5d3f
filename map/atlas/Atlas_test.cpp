/*
 * Exercises an atlas on files in a temporary device folder: opening, header checks, section
 * decoding and above all the life of its map objects. plainAtlas() writes the maps and describes a
 * matching index, a test edits that description, and writeAndOpen() or openAt() turns it into an
 * Atlas. A map object is then absent, held through getMap(), retained after its last release, or
 * destroyed by memory pressure, the object limit, idling or closeMap(); the tests read these
 * states back from the map table. Clock and free memory are injected where a result depends on
 * them.
 */
#include "map/atlas/Atlas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasConstants.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/ModelsIndexLayoutWriter.h"
#include "mapwriter/PackedTableHeaderWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUse = AtlasMapTable::kUse;
constexpr std::uint32_t kKeep = AtlasMapTable::kKeep;

// Stores value with its lowest byte first, so 0x01020304 becomes 04 03 02 01. It patches bytes
// that already exist and needs four of them from at onward.
void putWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A classic map that opens whole, and the stamp it reports.
struct OpenableMap {
    Bytes bytes;
    // Stays 0 when the registry makes no map from the bytes.
    std::uint32_t stamp = 0;
};

// Builds the map once, on the first call, and shares it among the tests. The stamp is read back by
// opening the bytes through the registry, so the map classes must be registered before that first
// call.
const OpenableMap& openableMap() {
    static const OpenableMap made = [] {
        w::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
        d.pois = {{u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}}};
        OpenableMap m;
        m.bytes = w::writeSmallMap(d).file.bytes;
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(new testing::MemorySource(m.bytes),
                                                                         location, 0, 1033, nullptr));
        if (map) m.stamp = map->getStamp();
        return m;
    }();
    return made;
}

// Each test runs on a fresh fixture object and so with a device root of its own, which is why two
// tests can both use the folder "p".
class AtlasTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture: openableMap() and openAt() both depend on
    // these registrations.
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    // count classic maps "m<i>.ym2" in the folder, and an index whose
    // entries match them; entry i covers the square [1000 i, 1000 i + 500]
    // (index coordinates, twice the atlas's).
    w::AtlasIndexDescription plainAtlas(const std::string& folder, std::uint32_t count) {
        w::AtlasIndexDescription d;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string name = "m" + std::to_string(i) + ".ym2";
            const OpenableMap& map = openableMap();
            testing::putFile(root_, folder + "/" + name, map.bytes);
            d.files.push_back(testing::datedFileRecord(name, map.bytes.size(), map.stamp));
            // The entry records the stamp that the map itself reports, since getMap() throws when
            // the two differ.
            w::IndexMapEntry e = testing::datedMapEntry(name, map.stamp);
            // For i = 2 the index stores 4000 to 5000, which the atlas halves to 2000 to 2500.
            e.x0 = e.y0 = static_cast<std::int32_t>(2000 * i);
            e.x1 = e.y1 = static_cast<std::int32_t>(2000 * i + 1000);
            d.entries.push_back(e);
        }
        return d;
    }

    // Turns a relative path into a device path, "a/Index.yti" into "\a\Index.yti", and opens it
    // through Map::open(). Null comes back both when nothing opened and when the result is not an
    // Atlas; an exception from opening passes through to the test.
    std::unique_ptr<Atlas> openAt(const std::string& relative, std::uint32_t flags = 0) {
        std::string device = "\\" + relative;
        for (char& c : device) {
            if (c == '/') c = '\\';
        }
        MapFileLocation location;
        location.path = testing::asciiText(device);
        Map* map = Map::open(location, flags, 1033, nullptr);
        auto* atlas = dynamic_cast<Atlas*>(map);
        // A map of another class would otherwise leak, since the returned pointer can own only an
        // Atlas.
        if (map && !atlas) delete map;
        return std::unique_ptr<Atlas>(atlas);
    }

    // The index goes under the fixed name Index.yti, so a test can open the same folder again
    // through openAt() with other flags.
    std::unique_ptr<Atlas> writeAndOpen(const std::string& folder, const w::AtlasIndexDescription& d,
                                        std::uint32_t flags = 0) {
        testing::putFile(root_, folder + "/Index.yti", w::writeAtlasIndex(d).bytes);
        return openAt(folder + "/Index.yti", flags);
    }

    // Outlives the atlases, which are locals of the test bodies, so the root is still there while
    // they are being destroyed.
    os::testing::TempDeviceRoot root_;
};

// The answers here must come from the index entries: alive() is 0 after the first questions and
// still 0 at the end.
TEST_F(AtlasTest, AnswersFromTheIndexWithoutOpeningAMap) {
    w::AtlasIndexDescription d = plainAtlas("a", 3);
    // 8 is bit 3, the one that isAtlasFlag3() reports.
    d.flags = 4 | 8;
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    testing::putFile(root_, "a/Index.yti", written.bytes);
    auto atlas = openAt("a/Index.yti");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->mapCount(), 3u);
    EXPECT_EQ(atlas->getStamp(), written.stamp);
    EXPECT_TRUE(atlas->isAtlasFlag3());
    // The union of the entries' bounds, halved.
    EXPECT_EQ(atlas->bounds().x0, 0);
    // The last of the three entries ends at 2 * 2000 + 1000 = 5000 in the index, so at 2500 here.
    EXPECT_EQ(atlas->bounds().x1, 2500);
    EXPECT_EQ(atlas->mapState(2).bounds.x0, 2000);
    EXPECT_EQ(atlas->mapState(2).mapNumber, 2);
    EXPECT_EQ(atlas->mapEntry(2)->releaseDay, 1);
    // Valid numbers are 0 to 2; the count itself gives null.
    EXPECT_EQ(atlas->mapEntry(3), nullptr);
    EXPECT_EQ(atlas->mapTable().alive(), 0u);
    // A bare index without a base map or an atlas file among its groups has
    // no name of its own.
    os::String name = testing::asciiText("x");
    atlas->getName(name);
    EXPECT_TRUE(name.isEmpty());

    // The information provider: a number equal to the count leaves the
    // record as it was.
    std::unique_ptr<MapInfoReader> info(atlas->createInfoReader());
    MapInfo record;
    record.stamp = 77;
    EXPECT_FALSE(info->fill(3, record, MapInfo::kStamp));
    EXPECT_EQ(record.stamp, 77u);
    ASSERT_TRUE(info->fill(1, record, MapInfo::kStamp | MapInfo::kBounds | MapInfo::kPath | MapInfo::kDate));
    EXPECT_EQ(record.stamp, openableMap().stamp);
    EXPECT_EQ(record.bounds.x0, 1000);
    EXPECT_EQ(record.year, 2024);
    EXPECT_EQ(testing::asciiOf(record.path), "\\a\\m1.ym2");
    // Inside map 1's bounds, then 100 units (halved coordinates) right of them.
    EXPECT_EQ(info->distanceTo(1, {1200, 1200}, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(info->distanceTo(1, {1600, 1200}, 10.0f), 100 * kMetresPerMapUnit);
    // The 100 units come to about 1.87, which is above the limit of 1, so the answer is -1 instead
    // of a distance.
    EXPECT_EQ(info->distanceTo(1, {1600, 1200}, 1.0f), -1.0f);
    EXPECT_EQ(atlas->mapTable().alive(), 0u);
}

// Versions 68 and 78 open while their outer neighbours 67 and 79 do not, and a file cut to 155
// bytes is refused even at version 78. A truncateTo of 0 leaves the file whole.
TEST_F(AtlasTest, HeaderGates) {
    const struct {
        std::uint16_t version;
        std::size_t truncateTo;
        bool opens;
    } cases[] = {{67, 0, false}, {68, 0, true}, {78, 0, true}, {79, 0, false}, {78, 155, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        w::AtlasIndexDescription d = plainAtlas("v", 1);
        d.version = c.version;
        d.truncateTo = c.truncateTo;
        testing::putFile(root_, "v/Index.yti", w::writeAtlasIndex(d).bytes);
        // Straight to the atlas: the registry's detector would refuse the
        // versions before the atlas saw them.
        MapFileLocation location;
        location.path = testing::asciiText("\\v\\Index.yti");
        location.streamSource = new os::FileStreamSource(location.path);
        std::unique_ptr<Atlas> atlas(static_cast<Atlas*>(Atlas::create(location)));
        // These refusals come back as false and not as an exception, and a refused atlas must
        // report no maps.
        EXPECT_EQ(atlas->open(0), c.opens);
        EXPECT_EQ(atlas->mapCount(), c.opens ? 1u : 0u);
    }
}

// The writer stores a subtype section, but its position sits in header word 128, past the stored
// length of 120, and so reads as 0. Even with kReadSubtypes the atlas then has no table.
TEST_F(AtlasTest, HeaderBytesFromTheStoredLengthOnReadAsZero) {
    w::AtlasIndexDescription d = plainAtlas("h", 1);
    d.headerLength = 120;
    d.subtypeTable = [](std::uint32_t) {
        w::SubtypeSectionDescription s;
        s.keys = {u"K"};
        s.rows = {0};
        s.maps = {{1}};
        return w::writeSubtypeSection(s);
    };
    auto atlas = writeAndOpen("h", d, Atlas::kReadSubtypes);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->header().subtypeTable, 0u);
    EXPECT_FALSE(atlas->hasTable30Section());
    EXPECT_EQ(atlas->subtypeTable(), nullptr);
}

// The same file is opened twice. Without kReadSubtypes the atlas knows that the section exists but
// loads nothing, so it has no translator to give; with the flag it has both.
TEST_F(AtlasTest, SubtypeTableOnlyWithTheOpenFlag) {
    w::AtlasIndexDescription d = plainAtlas("s", 2);
    d.subtypeTable = [](std::uint32_t) {
        w::SubtypeSectionDescription s;
        s.keys = {u"A", u"B"};
        s.rows = {0, 0};
        s.maps = {{2, 1}, {1}};
        return w::writeSubtypeSection(s);
    };
    auto plain = writeAndOpen("s", d);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->hasTable30Section());
    EXPECT_EQ(plain->subtypeTable(), nullptr);
    EXPECT_EQ(plain->subtypeTranslatorFor(0), nullptr);

    auto atlas = openAt("s/Index.yti", Atlas::kReadSubtypes);
    ASSERT_TRUE(atlas);
    ASSERT_NE(atlas->subtypeTable(), nullptr);
    EXPECT_EQ(atlas->subtypeTable()->count(), 2u);
    auto translator = atlas->subtypeTranslatorFor(0);
    ASSERT_TRUE(translator);
    // Map 0 lists the keys 2 and 1, and its own numbers count from 1, so its number 1 stands for 2
    // in the atlas.
    EXPECT_EQ(translator->translate(1), 2);
    // An opened map is lent its translator once, as the hook it owns.
    Map* map = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getRenderMode(), 1);
    atlas->releaseMap(0, kUse);
}

// Packs an index and two maps into one atlas file. The last map has no follower whose start could
// mark its end, so its end has to come from the length of the content and not from the length of
// the file.
TEST_F(AtlasTest, AtlasFileMapsEndWhereTheContentEnds) {
    w::AtlasIndexDescription d;
    std::vector<Bytes> maps;
    for (std::uint32_t i = 0; i < 2; ++i) {
        maps.push_back(openableMap().bytes);
        d.files.push_back(testing::datedFileRecord("m.ym2", maps.back().size(), openableMap().stamp));
        d.entries.push_back(testing::datedMapEntry("m.ym2", openableMap().stamp));
    }
    w::IndexContainer c;
    c.index = w::writeAtlasIndex(d).bytes;
    c.maps = maps;
    w::WrittenIndexContainer written = w::writeIndexContainer(c);
    // Bytes behind the map table that are no description.
    written.bytes.resize(written.bytes.size() + 16, 0);
    testing::putFile(root_, "f/pack.ym7", written.bytes);

    auto atlas = openAt("f/pack.ym7");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->description(), nullptr);
    // The sum leaves out the map table and the 16 zero bytes behind it.
    EXPECT_EQ(atlas->containerLength(), c.index.size() + maps[0].size() + maps[1].size());
    os::String name;
    // Without a description the atlas falls back on the name of its file.
    atlas->getName(name);
    EXPECT_EQ(testing::asciiOf(name), "pack.ym7");
    std::unique_ptr<os::StreamSource> last(atlas->mapSource(1));
    ASSERT_TRUE(last);
    // Measured to the end of the file, this size would come out too large by the map table and the
    // extra bytes.
    EXPECT_EQ(last->size(), maps[1].size());
    std::unique_ptr<os::StreamSource> first(atlas->mapSource(0));
    EXPECT_EQ(first->size(), maps[0].size());
    Map* map = atlas->getMap(1, kUse, Atlas::kAnyMap, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getStamp(), openableMap().stamp);
    atlas->releaseMap(1, kUse);
}

TEST_F(AtlasTest, AttributeTableInBothLayouts) {
    // The plain layout, beside a sub-atlas table and localized table B: the
    // records carry name references.
    {
        w::AtlasIndexDescription d = plainAtlas("p", 1);
        // The third value of each record is its name reference, which is stored here because table
        // B is present.
        d.attributeTable = w::IndexAttributeTable{1, 0, 0xDA7A, {{0x00000005, 7, 1}, {0x00000009, 8, 0}}, {}};
        d.tableB = {{1033}, {{{1033, u"x"}}}};
        w::IndexSubAtlas sub;
        sub.folder = u"sub";
        sub.mapNumbers = {0};
        d.subAtlases = {sub};
        auto atlas = writeAndOpen("p", d);
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->attributeDataWord(), 0xDA7Au);
        EXPECT_TRUE(atlas->attributeKeys().empty());
        ASSERT_EQ(atlas->attributeRecords().size(), 2u);
        EXPECT_EQ(atlas->attributeRecords()[0], (AtlasAttributeRecord{5, 7, 1}));
        EXPECT_EQ(atlas->attributeRecords()[1], (AtlasAttributeRecord{9, 8, 0}));
    }
    // The search-table layout: packed table, version byte below its record
    // count (so a number and a word are skipped), data word, key list, and
    // records without the name column (no table B).
    {
        w::IndexSearchAttributeTable table;
        table.table.recordCount = 3;
        table.table.widthF = 8;
        // 1 is below the record count of 3, so the number and word set next are stored ahead of
        // the data word and must be stepped over.
        table.versionByte = 1;
        table.number = 133;
        table.word = 0x09090909;
        table.dataWord = 0xDA7A;
        table.keys = {0x0101, 0x0202};
        // The third value is not stored in this layout and comes back as 0.
        table.records = {{5, 7, 0}, {9, 8, 0}};
        table.nameReferences = false;
        w::AtlasIndexDescription d = plainAtlas("t", 1);
        d.searchAttributeTable = table;
        w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
        putWord(written.bytes, 144, 0);
        testing::putFile(root_, "t/Index.yti", written.bytes);
        auto atlas = openAt("t/Index.yti");
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->attributeVersion(), 1);
        EXPECT_EQ(atlas->attributeDataWord(), 0xDA7Au);
        EXPECT_EQ(atlas->attributeKeys(), (std::vector<std::uint16_t>{0x0101, 0x0202}));
        ASSERT_EQ(atlas->attributeRecords().size(), 2u);
        EXPECT_EQ(atlas->attributeRecords()[1], (AtlasAttributeRecord{9, 8, 0}));

        // A record count that runs past the end of the index is refused.
        // (The graph stamp table follows it within three bytes of padding.)
        written.bytes.resize(written.graphStampTable - 4);
        testing::putFile(root_, "t/Index.yti", written.bytes);
        // A damaged section throws, unlike an unsupported version, for which open() returns false.
        EXPECT_THROW(openAt("t/Index.yti"), MapFormatException);
    }
}

// Follows one map object through its states: two uses share it, the last release retains it, and
// the next getMap() takes the same object back.
TEST_F(AtlasTest, GetMapReusesOneObjectPerMap) {
    auto atlas = writeAndOpen("r", plainAtlas("r", 2));
    ASSERT_TRUE(atlas);
    Map* first = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getStamp(), openableMap().stamp);
    // A second request adds a use and not an object, so each getMap() with kUse needs a release of
    // its own.
    EXPECT_EQ(atlas->getMap(0, kUse, Atlas::kAnyMap, 0), first);
    EXPECT_EQ(atlas->mapTable().alive(), 1u);
    EXPECT_EQ(atlas->mapState(0).useCount(), 2);
    EXPECT_EQ(atlas->mapTable().openMap(0), first);

    // Released by everybody: retained, and taken back without a new open.
    atlas->releaseMap(0, kUse);
    // One of the two uses is left, so the map still counts as open.
    EXPECT_EQ(atlas->mapTable().openMap(0), first);
    atlas->releaseMap(0, kUse);
    // With the last use gone the object moves from openMap() to retainedMap(), still alive.
    EXPECT_EQ(atlas->mapTable().openMap(0), nullptr);
    EXPECT_EQ(atlas->mapTable().retainedMap(0), first);
    EXPECT_EQ(atlas->getMap(0, kUse, Atlas::kAnyMap, 0), first);
    EXPECT_EQ(atlas->mapTable().openMap(0), first);
    EXPECT_EQ(atlas->mapTable().alive(), 1u);

    // The hold value: keep 1, extra detail 2, a use 4.
    atlas->getMap(0, kKeep | AtlasMapTable::kExtraDetail, Atlas::kAnyMap, 0);
    // The 4 comes from the use taken just before; the two flags of this call add 1 and 2.
    EXPECT_EQ(atlas->mapState(0).holdValue(), 7);
    EXPECT_EQ(atlas->countHeldMaps(), 1u);
    EXPECT_EQ(Atlas::heldMapCount(), 1u);
    // The diagnostic counters: held maps end with their atlas, the 3D
    // drawing time starts with a new one.
    {
        // The counter is static, so the 7 would still show after the second atlas opens if opening
        // did not start it over.
        Atlas::addThreeDOnlyDrawMilliseconds(7);
        auto second = openAt("r/Index.yti");
        ASSERT_TRUE(second);
        EXPECT_EQ(Atlas::threeDOnlyDrawMilliseconds(), 0u);
        EXPECT_EQ(Atlas::heldMapCount(), 1u);
    }
    // The count is shared by all atlases: it reads 0 once the second one is destroyed, although
    // the first still has its holds on map 0 until the releaseAllMaps() call below.
    EXPECT_EQ(Atlas::heldMapCount(), 0u);
    atlas->releaseAllMaps(kKeep | AtlasMapTable::kExtraDetail | kUse);
    EXPECT_EQ(atlas->mapState(0).holdValue(), 0);
    // Dropping the holds does not destroy the object; it is retained like any other released map.
    EXPECT_EQ(atlas->mapTable().retainedMap(0), first);

    // Out of range: nothing.
    EXPECT_EQ(atlas->getMap(2, kUse, Atlas::kAnyMap, 0), nullptr);
}

TEST_F(AtlasTest, MemoryPressureDestroysRetainedMapsOnly) {
    auto atlas = writeAndOpen("p", plainAtlas("p", 4));
    ASSERT_TRUE(atlas);
    std::uint64_t free = 1000;
    // Each reading is 50 higher than the last, as if a destroyed map had given that much back, so
    // the number of maps destroyed does not depend on the machine.
    atlas->mapTable().setFreeMemory([&free] { return free += 50; });
    // Flag 0 opens a map without holding it, which leaves it retained at once.
    for (std::uint32_t n = 0; n < 4; ++n) ASSERT_NE(atlas->getMap(n, 0, Atlas::kAnyMap, 0), nullptr);
    Map* held = atlas->getMap(1, kUse, Atlas::kAnyMap, 0);
    // Each destroy shows 50 bytes more free memory; 80 wanted takes two
    // retained maps, in map number order, skipping the held one.
    EXPECT_EQ(atlas->mapTable().releaseRetained(80), 100u);
    EXPECT_FALSE(atlas->mapState(0).exists());
    EXPECT_TRUE(atlas->mapState(1).exists());
    EXPECT_FALSE(atlas->mapState(2).exists());
    EXPECT_TRUE(atlas->mapState(3).exists());
    EXPECT_EQ(atlas->mapTable().alive(), 2u);
    EXPECT_EQ(atlas->mapTable().openMap(1), held);

    // The registry reaches the table through its registration.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_FALSE(atlas->mapState(3).exists());
    EXPECT_EQ(atlas->mapTable().openMap(1), held);
    EXPECT_EQ(atlas->mapTable().alive(), 1u);
    atlas->releaseMap(1, kUse);
}

// The table lets 128 map objects be alive before it makes room. Map 0 is opened with a use and
// maps 1 to 127 without a hold, which fills it exactly.
TEST_F(AtlasTest, AtTheAliveLimitRetainedMapsGoFirst) {
    auto atlas = writeAndOpen("many", plainAtlas("many", 130));
    ASSERT_TRUE(atlas);
    Map* held = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
    ASSERT_NE(held, nullptr);
    for (std::uint32_t n = 1; n < 128; ++n) ASSERT_NE(atlas->getMap(n, 0, Atlas::kAnyMap, 0), nullptr);
    EXPECT_EQ(atlas->mapTable().alive(), 128u);
    // The 129th object: the 127 retained ones go, the held one stays.
    ASSERT_NE(atlas->getMap(128, 0, Atlas::kAnyMap, 0), nullptr);
    // 128 less the 127 retained maps, plus the new one, makes 2.
    EXPECT_EQ(atlas->mapTable().alive(), 2u);
    EXPECT_EQ(atlas->mapTable().openMap(0), held);
    EXPECT_FALSE(atlas->mapState(1).exists());
    ASSERT_NE(atlas->getMap(129, 0, Atlas::kAnyMap, 0), nullptr);
    // Below the limit nothing has to go, so map 128 stays alive beside map 129.
    EXPECT_EQ(atlas->mapTable().alive(), 3u);
    atlas->releaseMap(0, kUse);
}

TEST_F(AtlasTest, StampMismatchIsAnOutOfDateIndex) {
    w::AtlasIndexDescription d = plainAtlas("st", 1);
    // Flipping the lowest bit gives a stamp that is sure to differ from the one the file reports.
    d.entries[0].stamp = openableMap().stamp ^ 1;
    auto atlas = writeAndOpen("st", d);
    ASSERT_TRUE(atlas);
    // The exception is caught by hand so that its message can be checked as well as its type.
    try {
        atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
        FAIL() << "no exception";
    } catch (const IndexOutOfDateException& e) {
        EXPECT_EQ(testing::asciiOf(os::String(e.message())), "Index is out of date");
    }
    // A failed open must leave nothing behind: no object, no alive count and no use that somebody
    // would have to release.
    EXPECT_FALSE(atlas->mapState(0).exists());
    EXPECT_EQ(atlas->mapTable().alive(), 0u);
    EXPECT_EQ(atlas->mapState(0).useCount(), 0);
}

// Mode 1 opens the map with entry flag 3 but neither the plain one nor the one with flag 4, and
// mode 2 opens both of those. Map 3 has an index entry but no file on the device, so not even mode
// 2 can open it.
TEST_F(AtlasTest, ModesChooseWhichMapsMayOpen) {
    w::AtlasIndexDescription d = plainAtlas("m", 3);
    d.entries[1].entryFlags = 0x08;  // entry flag 3: mode 1 takes it
    d.entries[2].entryFlags = 0x10;  // entry flag 4: only mode 2
    d.files.push_back(testing::datedFileRecord("missing.ym2", 600, 1));
    w::IndexMapEntry missing = testing::datedMapEntry("missing.ym2", 1);
    d.entries.push_back(missing);
    auto atlas = writeAndOpen("m", d);
    ASSERT_TRUE(atlas);
    const struct {
        std::uint32_t map, mode;
        bool opens;
    } cases[] = {{0, 0, false}, {0, 1, false}, {1, 1, true}, {2, 1, false},
                 {2, 2, true},  {0, 2, true},  {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::asciiOf(os::String::format(u"map %d mode %d", c.map, c.mode)));
        Map* map = atlas->getMap(c.map, kUse, c.mode, 0);
        EXPECT_EQ(map != nullptr, c.opens);
        EXPECT_EQ(atlas->mapTable().alive(), c.opens ? 1u : 0u);
        // Release and then close, so that the next case starts without an object and tests an
        // opening instead of a reuse.
        if (map) atlas->releaseAllMaps(kUse);
        atlas->closeMap(c.map);
    }
    EXPECT_EQ(atlas->mapTable().alive(), 0u);
}

// The hold is dropped at clock time 5000 and the map may close 10000 later: 14999 is one short,
// 15000 is enough. Time alone does not close it, because the rectangle passed in must also lie
// apart from its bounds.
TEST_F(AtlasTest, IdleMapsCloseAfterTenSecondsOutOfView) {
    auto atlas = writeAndOpen("i", plainAtlas("i", 1));
    ASSERT_TRUE(atlas);
    std::uint32_t now = 5000;
    atlas->mapTable().setClock([&now] { return now; });
    Map* map = atlas->getMap(0, kKeep, Atlas::kAnyMap, 0);
    ASSERT_NE(map, nullptr);
    atlas->releaseMap(0, kKeep);
    const os::Rect b = map->bounds();
    const os::Rect away{b.x1 + 10, b.y0, b.x1 + 20, b.y1};
    // Shares the edge x1 with the map, which still counts as in view.
    const os::Rect touching{b.x1, b.y0, b.x1 + 20, b.y1};
    const struct {
        std::uint32_t now;
        os::Rect rect;
        bool closes;
    } cases[] = {{14999, away, false}, {15000, touching, false}, {15000, away, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        atlas->closeIdleMaps(c.rect, c.now);
        EXPECT_EQ(!atlas->mapState(0).exists(), c.closes);
    }
    EXPECT_EQ(atlas->mapTable().alive(), 0u);

    // A held map stays whatever the time.
    ASSERT_NE(atlas->getMap(0, kUse, Atlas::kAnyMap, 0), nullptr);
    atlas->closeIdleMaps(away, 100000);
    EXPECT_TRUE(atlas->mapState(0).exists());
    atlas->releaseMap(0, kUse);
}

// take() and giveBack() bracket work on a map and can nest. closeMap() on a taken map only marks
// it, and the giveBack() that returns the last take destroys the object.
TEST_F(AtlasTest, ClosingABusyMapWaitsForItsRelease) {
    auto atlas = writeAndOpen("b", plainAtlas("b", 1));
    ASSERT_TRUE(atlas);
    // Opened without a hold, so the takes below are what keeps the object through closeMap().
    ASSERT_NE(atlas->getMap(0, 0, Atlas::kAnyMap, 0), nullptr);
    AtlasMapTable& table = atlas->mapTable();
    // Two nested takes, as a getMap inside another one's load would make.
    ASSERT_NE(table.take(0), nullptr);
    ASSERT_NE(table.take(0), nullptr);
    atlas->closeMap(0);
    EXPECT_TRUE(atlas->mapState(0).exists());
    EXPECT_TRUE(atlas->mapState(0).closePending());
    table.giveBack(0);
    // One of the two takes is still outstanding.
    EXPECT_TRUE(atlas->mapState(0).exists());
    table.giveBack(0);
    EXPECT_FALSE(atlas->mapState(0).exists());
    EXPECT_FALSE(atlas->mapState(0).closePending());
    EXPECT_EQ(table.alive(), 0u);

    // More nested takes than two bits could count.
    ASSERT_NE(atlas->getMap(0, 0, Atlas::kAnyMap, 0), nullptr);
    // Five takes exceed 3, the most that two bits can hold. Four returns leave one take, and the
    // fifth lets the close go through.
    for (int i = 0; i < 5; ++i) ASSERT_NE(table.take(0), nullptr);
    atlas->closeMap(0);
    for (int i = 0; i < 4; ++i) table.giveBack(0);
    EXPECT_TRUE(atlas->mapState(0).exists());
    table.giveBack(0);
    EXPECT_FALSE(atlas->mapState(0).exists());

    // Asked for with a use while the close waits: the close is called off.
    ASSERT_NE(atlas->getMap(0, 0, Atlas::kAnyMap, 0), nullptr);
    ASSERT_NE(table.take(0), nullptr);
    atlas->closeMap(0);
    // The request clears the pending mark, so the giveBack() that follows must leave the object
    // alive.
    Map* wanted = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
    EXPECT_FALSE(atlas->mapState(0).closePending());
    table.giveBack(0);
    EXPECT_EQ(table.openMap(0), wanted);
    atlas->releaseMap(0, kUse);
    EXPECT_EQ(table.retainedMap(0), wanted);
}

// Two requests that race for a map without an object must end with one object and two uses. The
// test repeats this for twenty rounds because a single run may miss the harmful interleaving.
TEST_F(AtlasTest, TwoThreadsAskingOneAbsentMapGetOneObject) {
    auto atlas = writeAndOpen("t2", plainAtlas("t2", 1));
    ASSERT_TRUE(atlas);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ready{0};
        Map* got[2] = {nullptr, nullptr};
        auto ask = [&](int i) {
            // Each thread announces itself and spins until both have done so, which starts the two
            // getMap() calls as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            // Each thread writes its own slot, and the slots are read after both joins, so the
            // array needs no lock.
            got[i] = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
        };
        std::thread a(ask, 0), b(ask, 1);
        a.join();
        b.join();
        ASSERT_NE(got[0], nullptr);
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(atlas->mapTable().alive(), 1u);
        EXPECT_EQ(atlas->mapState(0).useCount(), 2);
        atlas->releaseAllMaps(kUse);
        // Without the close the map would stay retained, and the next round would test reuse
        // instead of a first open.
        atlas->closeMap(0);
        ASSERT_EQ(atlas->mapTable().alive(), 0u);
    }
}

// The slots that the groups, the type queries and the models index answer,
// reached through the atlas as the rest of the program reaches them.
TEST_F(AtlasTest, SlotsAnsweredFromGroupsTypesAndModels) {
    w::AtlasIndexDescription d = plainAtlas("g", 2);
    // The last two lists put map 0 with the first language and map 1 with the second, which is why
    // an object on map 1 answers 1033.
    d.languageTable = {{1031, 1033}, 1, {1031, 1033}, {{0}, {1}}};
    w::ObjectTypeTableDescription typeTable;
    typeTable.entries = {{0, 0x2A00, 0, {0}}, {1, 0x1100, 0, {1}}};
    typeTable.mapWidth = 2;  // the bit length of the map count
    d.objectTypes = typeTable;
    d.modelsIndex = [](std::uint32_t position) {
        w::ModelsIndexDescription models;
        w::ModelsIndexModelMap modelMap;
        modelMap.map = 1;
        models.maps = {modelMap};
        return w::writeModelsIndex(models, position).bytes;
    };
    auto atlas = writeAndOpen("g", d);
    ASSERT_TRUE(atlas);

    std::vector<std::uint16_t> languages;
    atlas->getLanguages(languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{1031, 1033}));
    MapObject object;
    object.mapNumber = 1;
    EXPECT_EQ(atlas->getObjectLanguage(object), 1033);

    EXPECT_TRUE(atlas->hasSearchIndex());
    EXPECT_TRUE(atlas->hasObjectType(ObjectKey{1, 0x1100, 0}));
    EXPECT_FALSE(atlas->hasObjectType(ObjectKey{1, 0xFFFF, 0}));
    std::unique_ptr<TypeCursor> types(atlas->createTypeCursor());
    EXPECT_TRUE(types);

    EXPECT_EQ(atlas->modelMaps(), (std::vector<std::uint32_t>{1}));
    // Counts the maps listed in the models index, one here, and not the two maps of the atlas.
    EXPECT_EQ(atlas->modelsIndex().mapCount(), 1u);

    // A new language reaches the maps that are open.
    Map* map = atlas->getMap(0, kUse, Atlas::kAnyMap, 0);
    ASSERT_NE(map, nullptr);
    atlas->setLanguage(1031);
    EXPECT_EQ(map->languageId(), 1031);
    EXPECT_EQ(atlas->languageId(), 1031);
    atlas->releaseMap(0, kUse);
}

// The atlasopen_fuzz corpus: indexes and an atlas file whose first map is
// the "m0.ym2" that the target writes beside them.
TEST_F(AtlasTest, FuzzSeedCorpusIsTheWritersAtlases) {
    testing::FuzzSeeds seeds;
    w::AtlasIndexDescription one = plainAtlas("seed", 1);
    seeds.emplace_back("one_map", w::writeAtlasIndex(one).bytes);
    // A copy, because the first description is written again for the atlas files further down and
    // must keep its full header length there.
    w::AtlasIndexDescription shortHeader = one;
    shortHeader.headerLength = 120;
    seeds.emplace_back("header_length_120", w::writeAtlasIndex(shortHeader).bytes);
    w::AtlasIndexDescription tables = plainAtlas("seed", 2);
    tables.attributeTable = w::IndexAttributeTable{1, 0, 0xDA7A, {{5, 7, 1}}, {}};
    tables.tableB = {{1033}, {{{1033, u"x"}}}};
    w::IndexSubAtlas sub;
    sub.folder = u"sub";
    sub.mapNumbers = {1};
    tables.subAtlases = {sub};
    tables.subtypeTable = [](std::uint32_t) {
        w::SubtypeSectionDescription section;
        section.keys = {u"A"};
        section.rows = {0};
        // One list for each of the two maps; both refer to the single key by its number 1.
        section.maps = {{1}, {1}};
        return w::writeSubtypeSection(section);
    };
    seeds.emplace_back("attributes_subtypes_and_groups", w::writeAtlasIndex(tables).bytes);
    // Without sub-atlases: the search-table attribute layout and a type table.
    w::AtlasIndexDescription search = plainAtlas("seed", 2);
    w::IndexSearchAttributeTable attributes;
    attributes.table.recordCount = 2;
    attributes.table.widthF = 8;
    attributes.versionByte = 1;
    attributes.dataWord = 0xDA7A;
    attributes.keys = {0x0101};
    attributes.records = {{5, 7, 1}};
    search.searchAttributeTable = attributes;
    w::ObjectTypeTableDescription types;
    types.entries = {{0, 0x2A00, 0, {0, 1}}};
    types.mapWidth = 2;
    search.objectTypes = types;
    seeds.emplace_back("search_layout_attributes_and_types", w::writeAtlasIndex(search).bytes);
    // A routing map with a coverage outline that answers at any one level,
    // for the near search of the round.
    w::AtlasIndexDescription near = plainAtlas("seed", 2);
    near.entries[0].entryFlags = 0x05;
    // Below 26, so this map does not count as a fine routing map.
    near.entries[0].precision = 24;
    near.entries[0].levelA = 20;
    near.entries[0].outline = w::IndexOutline{{{{0, 0}, {600, 0}, {600, 600}, {0, 600}}}, {}, {}, {}, {}, {}};
    seeds.emplace_back("routing_map_with_outline", w::writeAtlasIndex(near).bytes);
    w::IndexContainer c;
    c.index = w::writeAtlasIndex(one).bytes;
    c.maps = {openableMap().bytes};
    seeds.emplace_back("atlas_file", w::writeIndexContainer(c).bytes);
    // The same with a routing graph image appended to its index.
    c.appendedData = Bytes(4168, 0);
    // Copies the four letters without the string's closing zero; the rest of the image stays zero.
    std::copy_n("YRTG", 4, c.appendedData.begin());
    seeds.emplace_back("atlas_file_with_graph_image", w::writeIndexContainer(c).bytes);
    testing::expectCommittedFuzzSeeds(__FILE__, "atlasopen_fuzz", seeds);
}

// Works on plain state and entry objects, so it needs no fixture, no files and no registered
// classes.
TEST(AtlasMapState, FlagsRefusalAndFineRoutingMaps) {
    app::RouteOptions request;
    const std::uint32_t wanted = request.featureMask();
    // With an empty mask no capability could be missing, and the cases that expect bit 0 in the
    // refusal would prove nothing.
    ASSERT_NE(wanted, 0u);
    const struct {
        std::uint32_t capability, features, refusal;
    } refusals[] = {
        {wanted, 0, 0},
        {~wanted, 0, 1},
        {wanted, 0x1FF, 0xFC},  // bits 0, 1 and 8 of the feature bits are not copied
        {0, 0x04, 0x05},
    };
    for (const auto& c : refusals) {
        AtlasMapState state;
        state.capabilityMask = c.capability;
        state.featureBits = c.features;
        // Bit 0 of the answer marks a missing capability, and the other bits come from the feature
        // bits. 0x1FF without bits 0, 1 and 8 gives 0xFC; 0x04 with no capability at all gives
        // 0x04 + 0x01 = 0x05.
        EXPECT_EQ(Atlas::routingRefusal(state, request), c.refusal) << c.capability << " " << c.features;
    }
    const struct {
        std::uint8_t entryFlags, precision;
        bool fine;
    } fine[] = {{0x01, 25, false}, {0x01, 26, true}, {0x00, 26, false}};
    for (const auto& c : fine) {
        AtlasIndexEntry entry;
        entry.entryFlags = c.entryFlags;
        entry.precision = c.precision;
        AtlasMapState state;
        state.fill(entry);
        // Both conditions must hold: entry flag bit 0 with precision 25 falls just short, and
        // precision 26 without the flag fails too.
        EXPECT_EQ(Atlas::isFineRoutingMap(state), c.fine) << int(c.precision);
    }
    // Entry flag bits 0 to 5 land in the state's flags in their own order;
    // bits 6 and 7 (drawing) stay in the entry.
    const struct {
        std::uint8_t entryFlags, mapFlags;
    } flags[] = {{0x00, 0x01}, {0x01, 0x09}, {0x02, 0x03}, {0x04, 0x05}, {0x08, 0x11},
                 {0x10, 0x21}, {0x20, 0x41}, {0xC0, 0x01}, {0x3F, 0x7F}};
    for (const auto& c : flags) {
        AtlasIndexEntry entry;
        entry.entryFlags = c.entryFlags;
        AtlasMapState state;
        state.fill(entry);
        // Bit 0 of the result is set in each case, even for entry flags of 0. Entry bits 1 and 2
        // keep their places, bit 0 goes to bit 3, and bits 3 to 5 move up by one: 0x08 gives 0x10
        // + 0x01 = 0x11, and 0x3F gives 0x7F.
        EXPECT_EQ(state.mapFlags, c.mapFlags) << int(c.entryFlags);
    }
}

TEST_F(AtlasTest, HoldValueSlotsAndSharedNumbers) {
    auto atlas = writeAndOpen("hv", plainAtlas("hv", 1));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->holdValue(), 0);
    atlas->setCacheCapacity(5);
    // On the atlas itself holdValue() returns the cache capacity, unlike the sum of hold bits that
    // a map's state returns under the same name.
    EXPECT_EQ(atlas->holdValue(), 5);

    EXPECT_EQ(kUnlimitedSearchScore, 40075016.0f);
    // 1073741824 is 2 to the power 30, so the multiplication in double is exact and the float
    // constant can be compared without a tolerance. The product is half of the score limit above.
    EXPECT_EQ(static_cast<double>(kMetresPerMapUnit) * 1073741824.0, 20037508.0);
    EXPECT_EQ(straightnessThreshold(), 10);
    EXPECT_EQ(kDefaultStyleWord, 0x106B);
}

}  // namespace
}  // namespace map
