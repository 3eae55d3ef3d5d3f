#include "map/atlas/indexwriter/AtlasCreation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/RootCardOnly.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/LocalizedNames.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/PackedTableHeaderWriter.h"
#include "mapwriter/RasterTextureWriter.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using testing::putFile;

// A town of one street and one cafe, its names in language; stamp tells
// the towns apart.
Bytes townMap(const char16_t* country, std::uint16_t language, std::uint32_t stamp) {
    w::SmallMapDescription d;
    d.language = language;
    d.country = country;
    d.cities = {u"Springfield"};
    d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
    d.pois = {{u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}}};
    d.coordinateBits = 24;
    d.indexes = true;
    Bytes bytes = w::writeSmallMap(d).file.bytes;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return bytes;
}

// Two of these at one place link every border node with its twin.
Bytes borderMap(std::uint32_t stamp) {
    w::RoutingMapDescription d = testing::borderNodeMap(stamp);
    d.header.flags |= MapFileHeader::kRoutingMapFlag;
    return w::writeRoutingMap(d).bytes;
}

Bytes textureMap() {
    return w::writeRasterTextureMap(w::rasterTextureHeader(),
                                    w::writeBitmap(w::cubeTexture(8), w::BitmapDepth::Bits24));
}

// The map header's location codes word (offset 112) set.
Bytes withLocationCodes(Bytes map) {
    map[112] = 0x2A;
    return map;
}

// A header-only map the content lists but no format can open.
Bytes headerOnlyMap(std::uint32_t stamp, std::uint32_t flags, std::uint32_t dataOffset) {
    w::MapHeader h;
    h.stamp = stamp;
    h.flags = flags;
    h.dataOffset = dataOffset;
    h.dataSize = 600;
    h.level = 20;
    h.maxX = 100;
    h.maxY = 100;
    h.year = 2024;
    h.month = 3;
    h.day = 1;
    return w::writeVectorMapFile(h, w::MapHeaderExtension{}, 600);
}

os::String device(const std::string& path) { return testing::asciiText(path); }

struct OpenedIndex {
    explicit OpenedIndex(const os::String& path)
        : source(path), file(source, AtlasIndexFile::locate(source)) {}
    os::FileStreamSource source;
    AtlasIndexFile file;
};

class CreateAtlasTest : public ::testing::Test {
protected:
    CreateAtlasTest() { registerModelAndTextureMapClasses(); }

    // What the program itself would report for the map at path.
    std::unique_ptr<Map> openMap(const std::string& path, std::uint32_t offset = 0) {
        MapFileLocation location;
        location.path = device(path);
        location.offset = static_cast<std::int32_t>(offset);
        return std::unique_ptr<Map>(Map::open(location, 3, Map::kNoLanguage, nullptr));
    }

    testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
};

// Every kind of map of a folder, indexed and read back section by section:
// the entries say what the maps say, the routing maps' border nodes are
// linked, and the freshness check then finds the index up to date.
TEST_F(CreateAtlasTest, AFolderOfEveryKindOfMapReadsBackAsItsMaps) {
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700001));
    putFile(root_, "Maps/village.ym2", townMap(u"Sylvania", 1033, 0x700002));
    putFile(root_, "Maps/coded.ym2", withLocationCodes(townMap(u"Codeland", 1033, 0x700003)));
    putFile(root_, "Maps/west.ym2", borderMap(0xB0D1));
    putFile(root_, "Maps/east.ym2", borderMap(0xB0D2));
    putFile(root_, "Maps/globe.ytx", textureMap());
    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    ASSERT_EQ(content.entries().size(), 6u);

    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 6);
    EXPECT_EQ(location.indexPath, u"\\Maps\\Index.078.yti");

    OpenedIndex index(location.indexPath);
    AtlasIndexFile& file = index.file;
    const AtlasIndexHeader& h = file.header();
    EXPECT_TRUE(h.hasMagic());
    EXPECT_EQ(h.version, 78u);
    EXPECT_EQ(h.flags & (AtlasIndexHeader::kComplete | AtlasIndexHeader::kHasRoadGraph),
              AtlasIndexHeader::kComplete | AtlasIndexHeader::kHasRoadGraph);
    EXPECT_EQ(h.mapCount, 6u);
    EXPECT_EQ(h.fileRecordCount, 6u);
    EXPECT_EQ(h.tmcTable, 0u);  // location codes are not indexed
    EXPECT_EQ(h.minimumLevel, 21u);
    EXPECT_NE(h.borderNodeTables, 0u);
    EXPECT_NE(h.objectTypeTable, 0u);
    EXPECT_EQ(file.readTrailer(), (std::vector<std::uint32_t>{}));

    const std::vector<AtlasIndexEntry> entries = file.readEntries();
    ASSERT_EQ(entries.size(), 6u);
    std::unique_ptr<NameStoreReader> names = file.openNameStore();
    LocalizedNameTableReader& tableA = file.tableA();
    const std::vector<AtlasGraphStampSlot> stamps = file.readGraphStampTable();
    ASSERT_EQ(stamps.size(), 6u);
    std::int32_t bounds[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    std::uint32_t elements = 0;
    for (std::uint32_t m = 0; m < entries.size(); ++m) {
        const AtlasIndexEntry& e = entries[m];
        const AtlasMapEntry& source = content.entries()[m];
        SCOPED_TRACE(testing::asciiOf(source.file()));
        os::String name;
        ASSERT_TRUE(names->readText(e.name, name));
        EXPECT_EQ(u"\\Maps\\" + std::u16string(name.c_str()), std::u16string(source.file().c_str()));

        const std::unique_ptr<Map> map = openMap(testing::asciiOf(source.file()));
        ASSERT_TRUE(map);
        const MapFileHeader& header = source.header();
        EXPECT_EQ(e.stamp, header.identity());
        std::uint16_t year = 0;
        std::uint8_t month = 0, day = 0;
        map->getDate(year, month, day);
        EXPECT_EQ(e.packedReleaseDate(), (std::uint32_t{year} << 16) | (month << 8) | day);
        EXPECT_EQ(e.levelA, header.levelValueA() & 0xFF);
        EXPECT_EQ((std::vector<std::int32_t>{e.x0, e.y0, e.x1, e.y1}),
                  (std::vector<std::int32_t>{header.x0(), header.y0(), header.x1(), header.y1()}));
        EXPECT_EQ((e.entryFlags & AtlasIndexEntry::kRoutingMap) != 0, header.isRoutingMap());
        // Bits 2 to 4: typed objects (a classic map's type table), a layer
        // of its own (drawing maps only), vector content.
        EXPECT_EQ((e.entryFlags >> 2 & 1) != 0, map->hasTable30Section());
        EXPECT_EQ((e.entryFlags >> 3 & 1) != 0, map->hasModelLayer());
        EXPECT_EQ((e.entryFlags >> 4 & 1) != 0, map->hasVectorContent());
        EXPECT_EQ(e.precision, header.isRoutingMap() ? 24u : 0u);
        EXPECT_EQ(e.firstElement, elements);
        elements += e.elementCount;
        // A routing map's edges, a classic map's object records.
        EXPECT_EQ(e.elementCount, header.isRoutingMap() ? 3u : map->getObjectCount());

        os::LocalizedNames first, second, extra;
        map->getTitles(first, second, extra);
        os::LocalizedNames stored;
        if (first.isEmpty()) {
            EXPECT_EQ(e.firstNameRow, -1);
        } else {
            ASSERT_TRUE(tableA.readRow(static_cast<std::uint32_t>(e.firstNameRow), stored));
            EXPECT_EQ(stored.firstNonEmpty(), first.firstNonEmpty());
        }
        // Without a graph stamp the routing maps wrote no word.
        EXPECT_EQ(stamps[m], (AtlasGraphStampSlot{0, 0}));
        // The raster texture's header gives no extent (0, 0, 0, 0): it
        // leaves the atlas's bounds alone.
        if (e.x1 <= e.x0 || e.y1 <= e.y0) continue;
        bounds[0] = std::min(bounds[0], e.x0);
        bounds[1] = std::min(bounds[1], e.y0);
        bounds[2] = std::max(bounds[2], e.x1);
        bounds[3] = std::max(bounds[3], e.y1);
    }
    EXPECT_EQ((std::vector<std::int32_t>{h.x0, h.y0, h.x1, h.y1}),
              (std::vector<std::int32_t>(bounds, bounds + 4)));
    // Routing maps come first in the content, raster textures next.
    EXPECT_NE(entries[0].entryFlags & AtlasIndexEntry::kRoutingMap, 0u);
    EXPECT_NE(entries[1].entryFlags & AtlasIndexEntry::kRoutingMap, 0u);

    const LanguageTableReader languages = file.readLanguageTable();
    EXPECT_EQ(languages.languages(), (std::vector<std::uint16_t>{1033, 1049}));
    EXPECT_EQ(languages.defaults().size(), 6u);
    EXPECT_NE(h.atlasNameRow, AtlasIndexHeader::kNoRow);
    EXPECT_EQ(tableA.languages().front(), 1033u);  // most maps' default

    EXPECT_FALSE(AtlasIndex::isOutOfDate(location));
    EXPECT_FALSE(AtlasIndex::fullCheck(location));
}

// Maps that report no language (a raster texture), and maps that cannot be
// opened at all, still give an index: a map without languages casts no vote
// for the default, and without any language the names stand under 1033.
TEST_F(CreateAtlasTest, LanguageLessAndUnopenableMapsStillIndex) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::int32_t result;
        std::uint32_t mapCount;
        std::vector<std::uint16_t> languages;
    };
    const Bytes broken = headerOnlyMap(7, 1u << 27, 0);
    const Case cases[] = {
        {"a texture alone", {{"Maps/globe.ytx", textureMap()}}, 1, 1, {}},
        {"a texture and an unreadable map",
         {{"Maps/globe.ytx", textureMap()}, {"Maps/broken.ym2", broken}},
         1,
         1,
         {}},
        {"no map opens", {{"Maps/broken.ym2", broken}}, 0, 0, {}},
        // The texture comes first in the content.
        {"a texture, then a town in 1031",
         {{"Maps/globe.ytx", textureMap()}, {"Maps/town.ym2", townMap(u"Freedonia", 1031, 0x700009)}},
         2,
         2,
         {1031}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        for (const auto& [path, bytes] : c.files) putFile(root, path, bytes);
        const AtlasLocation location(u"\\Maps", true);
        const AtlasContent content(location);
        ASSERT_EQ(content.entries().size(), c.files.size());
        os::Progress progress(u"", u"", 0, 100);
        EXPECT_EQ(CreateAtlas(content, progress), c.result);
        OpenedIndex index(location.indexPath);
        EXPECT_NE(index.file.header().flags & AtlasIndexHeader::kComplete, 0u);
        EXPECT_EQ(index.file.header().mapCount, c.mapCount);
        EXPECT_EQ(index.file.header().fileRecordCount, c.files.size());
        EXPECT_EQ(index.file.readLanguageTable().languages(), c.languages);
        EXPECT_EQ(index.file.tableA().languages(),
                  (std::vector<std::uint16_t>{c.languages.empty() ? std::uint16_t{1033}
                                                                  : c.languages.front()}));
    }
}

// The maps of a folder that do not become part of the atlas are named: a
// file with a map's name but no map header is no entry of the content, a
// map no format opens is left out by the creation, each with its reason.
TEST_F(CreateAtlasTest, TheMapsLeftOutAreNamed) {
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700031));
    putFile(root_, "Maps/broken.ym2", headerOnlyMap(7, 1u << 27, 0));
    Bytes junk(700);
    std::uint32_t x = 7;
    for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    putFile(root_, "Maps/junk.ym2", junk);
    putFile(root_, "Maps/notes.txt", Bytes{'h', 'i'});

    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    EXPECT_EQ(content.entries().size(), 2u);
    ASSERT_EQ(content.unreadableFiles().size(), 1u);
    EXPECT_EQ(testing::asciiOf(content.unreadableFiles()[0]), "\\Maps\\junk.ym2");

    std::vector<LeftOutMap> leftOut;
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress, leftOut), 1);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(testing::asciiOf(leftOut[0].path), "\\Maps\\broken.ym2");
    EXPECT_FALSE(leftOut[0].reason.isEmpty());
}

// A drawing map whose header opens but whose drawing data is damaged stops
// the creation at the map, and the message names it: the atlas would
// otherwise open without it and draw a blank town.
TEST_F(CreateAtlasTest, AMapFoundDamagedWhileReadIsNamed) {
    Bytes drawing = demo::writeTownDrawingMap(demo::generateTown(1), 0).bytes;
    std::uint32_t x = 3;
    for (std::size_t i = 2000; i < drawing.size(); ++i)
        drawing[i] = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700041));
    putFile(root_, "Maps/drawing.y3d", drawing);
    const AtlasLocation location(u"\\Maps", true);
    std::vector<LeftOutMap> leftOut;
    os::Progress progress(u"", u"", 0, 100);
    try {
        CreateAtlas(AtlasContent(location), progress, leftOut);
        ADD_FAILURE() << "the damaged map was not found";
    } catch (const CreateAtlasException& error) {
        const std::string message = testing::asciiOf(os::String(error.message()));
        EXPECT_EQ(message.rfind("The map \\Maps\\drawing.y3d cannot be read: ", 0), 0u) << message;
    }
    EXPECT_TRUE(leftOut.empty());
}

// A texture or a drawing map keeps its header when its content changes: the
// index knows it by its last-write time and, once that moves, by the sum of
// its bytes.  A vector map is known by its header's identity word.
TEST_F(CreateAtlasTest, TheIndexNoticesAChangedTextureOfTheSameSize) {
    struct Case {
        const char* name;
        const char* file;
        bool changeByte;
        bool stale;
    };
    const Case cases[] = {
        {"a texture touched", "Maps/globe.ytx", false, false},
        {"a texture changed, same size", "Maps/globe.ytx", true, true},
        {"a vector map touched", "Maps/town.ym2", false, false},
        {"a vector map changed past its header, same identity", "Maps/town.ym2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        putFile(root, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700011));
        putFile(root, "Maps/globe.ytx", textureMap());
        const struct timespec written[2] = {{testing::kAtlasFileTime, 0}, {testing::kAtlasFileTime, 0}};
        for (const char* file : {"Maps/town.ym2", "Maps/globe.ytx"})
            ASSERT_EQ(utimensat(AT_FDCWD, root.hostOf(file).c_str(), written, 0), 0);
        const AtlasLocation location(u"\\Maps", true);
        {
            os::Progress progress(u"", u"", 0, 100);
            ASSERT_EQ(CreateAtlas(AtlasContent(location), progress), 2);
        }
        ASSERT_FALSE(AtlasIndex::isOutOfDate(location));

        std::string bytes = root.readFile(c.file);
        if (c.changeByte) bytes[bytes.size() - 5] = static_cast<char>(bytes[bytes.size() - 5] ^ 0x5A);
        root.writeFile(c.file, bytes);
        const struct timespec later[2] = {{testing::kAtlasFileTime + 60, 0},
                                          {testing::kAtlasFileTime + 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root.hostOf(c.file).c_str(), later, 0), 0);
        EXPECT_EQ(AtlasIndex::isOutOfDate(location), c.stale);
    }
}

// A map that cannot be opened takes no number, and the object type table
// numbers the maps by the count the index ends up with: three towns beside
// one broken map list their cafes under maps 0, 1 and 2.
TEST_F(CreateAtlasTest, TheObjectTypeTableCountsOnlyTheMapsIndexed) {
    for (int i = 0; i < 3; ++i)
        putFile(root_, "Maps/town" + std::to_string(i) + ".ym2",
                townMap(u"Freedonia", 1033, 0x700010 + static_cast<std::uint32_t>(i)));
    putFile(root_, "Maps/broken.ym2", headerOnlyMap(7, 1u << 27, 0));
    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    ASSERT_EQ(content.entries().size(), 4u);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 3);

    OpenedIndex index(location.indexPath);
    const AtlasIndexHeader& h = index.file.header();
    ASSERT_EQ(h.mapCount, 3u);
    ASSERT_NE(h.objectTypeTable, 0u);
    ObjectTypeTableReader types(index.file.source(), h.objectTypeTable, h.mapCount, h.subtypeTable != 0,
                                nullptr);
    EXPECT_TRUE(types.find({0, 0x2A00, 0}));
    for (std::uint16_t m = 0; m < 3; ++m) {
        ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
        EXPECT_TRUE(types.forMap(m, cafes)) << m;
    }
    ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    EXPECT_FALSE(types.forMap(3, cafes));
}

// Routing maps take map numbers 0 to 158 only; the 160th map may be a
// routing map only when it has no data offset.
TEST_F(CreateAtlasTest, TheHundredAndSixtiethRoutingMapIsRefused) {
    struct Case {
        const char* name;
        std::uint32_t lastFlags;
        std::uint32_t lastDataOffset;
        bool refused;
    };
    const Case cases[] = {
        {"a routing map with a data offset", 1u << 21, 0x200, true},
        {"a routing map without data offset", (1u << 21) | (1u << 27), 0, false},
        {"a classic map", 1u << 27, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        for (std::uint32_t i = 0; i < 159; ++i)
            putFile(root, "Maps/r" + std::to_string(i) + ".ym2", headerOnlyMap(1000 + i, 1u << 21, 0x200));
        putFile(root, "Maps/z.ym2", headerOnlyMap(7, c.lastFlags, c.lastDataOffset));
        const AtlasLocation location(u"\\Maps", true);
        const AtlasContent content(location);
        ASSERT_EQ(content.entries().size(), 160u);
        os::Progress progress(u"", u"", 0, 100);
        if (c.refused) {
            try {
                CreateAtlas(content, progress);
                ADD_FAILURE() << "no exception";
            } catch (const TooManyRoutingMapsException& e) {
                EXPECT_EQ(e.value(), 1);
                EXPECT_EQ(os::String(e.message()), u"\\Maps");
            }
            EXPECT_FALSE(os::File::exists(os::Path(location.indexPath)));
        } else {
            EXPECT_NO_THROW(CreateAtlas(content, progress));
            EXPECT_TRUE(os::File::exists(os::Path(location.indexPath)));
        }
    }
}

// A folder with an up-to-date index of its own is merged as a sub-atlas:
// its maps are taken from its index (read once for both of them), its index
// file enters the file table, and the trailer keys it.
TEST_F(CreateAtlasTest, ASubFolderWithItsOwnIndexIsMergedOnce) {
    putFile(root_, "Maps/Sub/a.ym2", townMap(u"Freedonia", 1033, 0x700004));
    putFile(root_, "Maps/Sub/b.ym2", townMap(u"Sylvania", 1031, 0x700005));
    putFile(root_, "Maps/top.ym2", townMap(u"Codeland", 1049, 0x700006));
    {
        const AtlasContent sub(AtlasLocation(u"\\Maps\\Sub", true));
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_EQ(CreateAtlas(sub, progress), 2);
    }
    OpenedIndex subIndex(u"\\Maps\\Sub\\Index.078.yti");
    const std::vector<AtlasIndexEntry> subEntries = subIndex.file.readEntries();

    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    ASSERT_EQ(content.entries().size(), 3u);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 3);

    OpenedIndex index(location.indexPath);
    const AtlasIndexHeader& h = index.file.header();
    EXPECT_EQ(h.mapCount, 3u);
    EXPECT_EQ(h.fileRecordCount, 4u);  // the three maps and the sub-atlas's index
    const std::vector<AtlasSubAtlasRecord> subs = index.file.readSubAtlasTable();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].folder, u"Sub");
    EXPECT_EQ(subs[0].indexOffset, 0u);
    ASSERT_EQ(subs[0].mapNumbers.size(), 2u);
    const std::vector<AtlasIndexEntry> entries = index.file.readEntries();
    std::unique_ptr<NameStoreReader> names = index.file.openNameStore();
    for (std::uint32_t i = 0; i < 2; ++i) {
        const AtlasIndexEntry& merged = entries.at(subs[0].mapNumbers[i]);
        os::String name;
        ASSERT_TRUE(names->readText(merged.name, name));
        EXPECT_EQ(name.c_str()[0], u'S');  // "Sub\..."
        AtlasIndexEntry expected = subEntries[i];
        expected.name = merged.name;
        expected.firstNameRow = merged.firstNameRow;
        expected.secondNameRow = merged.secondNameRow;
        std::uint8_t a[AtlasIndexEntry::kSize], b[AtlasIndexEntry::kSize];
        expected.encode(a);
        merged.encode(b);
        EXPECT_EQ(Bytes(a, a + sizeof a), Bytes(b, b + sizeof b));
    }
    EXPECT_EQ(index.file.readTrailer(),
              (std::vector<std::uint32_t>{subAtlasTrailerKey(u"Sub", subIndex.file.header().stamp)}));
    EXPECT_EQ(index.file.readLanguageTable().languages(), (std::vector<std::uint16_t>{1031, 1033, 1049}));
    // The merged maps' object types come from the sub-atlas's table, under
    // their numbers here.
    ObjectTypeTableReader types(index.file.source(), h.objectTypeTable, h.mapCount, h.subtypeTable != 0,
                                nullptr);
    for (std::uint16_t m = 0; m < 3; ++m) {
        ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
        EXPECT_TRUE(types.forMap(m, cafes)) << m;
    }
    EXPECT_FALSE(AtlasIndex::fullCheck(location));
}

// A ".ym7" file and the index that lies in it, for the two maps first and
// second (header-only maps released 2024-03-01 with those stamps).
struct AtlasFile : w::WrittenIndexContainer {
    std::uint32_t indexStamp = 0;
};
// With attributes, the index carries an object attribute table with one
// record for object 5 of its second map.
AtlasFile atlasFile(const Bytes& first, const Bytes& second, std::uint32_t firstStamp,
                    std::uint32_t secondStamp, bool attributes = false) {
    w::AtlasIndexDescription d;
    d.files = {testing::datedFileRecord("atlas.ym7", 0, firstStamp),
               testing::datedFileRecord("atlas.ym7", 0, secondStamp)};
    w::IndexMapEntry a = testing::datedMapEntry("atlas.ym7", firstStamp);
    w::IndexMapEntry b = testing::datedMapEntry("atlas.ym7", secondStamp);
    a.x1 = b.x1 = 200;
    a.y1 = b.y1 = 200;
    a.outline = w::IndexOutline{{{{0, 0}, {10, 0}, {10, 10}}}, {}, {}, {}, {}, {}};
    d.entries = {a, b};
    d.tableA = {{1033}, {{{1033, u"Atlas"}}}};
    d.atlasNameRow = 0;
    d.languageTable = {{1033}, 1, {1033, 1033}, {{0}, {0}}};
    if (attributes) {
        // An index without sub-atlases keeps its records in the search-table
        // layout: a packed head of two 8-bit records, the version byte (below
        // the record count: a number and a word follow), the attribute word,
        // no keys, then the records.
        d.flags |= AtlasIndexHeader::kHasAttributeTable;
        w::IndexSearchAttributeTable table;
        table.table.recordCount = 2;
        table.table.widthF = 8;
        table.versionByte = 1;
        table.number = 5;
        table.word = 0x09090909;
        table.dataWord = 9;
        table.records = {{(1u << 16) | 5, 0x77u, 0u}};
        d.searchAttributeTable = table;
    }
    AtlasFile file;
    const w::WrittenAtlasIndex index = w::writeAtlasIndex(d);
    static_cast<w::WrittenIndexContainer&>(file) =
        w::writeIndexContainer({1, index.bytes, {first, second}, {}, {}, {}, {}});
    file.indexStamp = w::indexStampOf(78, d.files);
    return file;
}

// A folder whose atlas is one ".ym7" file: the new index goes beside it as
// "Index.078.yti" and lists the maps inside the file.
TEST_F(CreateAtlasTest, AnAtlasFileGetsAVersionedIndexBesideIt) {
    const AtlasFile container =
        atlasFile(townMap(u"Freedonia", 1033, 0x1111), townMap(u"Sylvania", 1031, 0x2222), 0x1111, 0x2222);
    putFile(root_, "Maps/atlas.ym7", container.bytes);

    const AtlasLocation location(u"\\Maps", true);
    ASSERT_TRUE(location.singleFile);
    EXPECT_EQ(location.indexPath, u"\\Maps\\atlas.ym7");
    const AtlasContent content(location);
    ASSERT_EQ(content.entries().size(), 2u);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 2);

    OpenedIndex index(u"\\Maps\\Index.078.yti");
    EXPECT_NE(index.file.header().flags & AtlasIndexHeader::kComplete, 0u);
    const std::vector<AtlasIndexEntry> entries = index.file.readEntries();
    ASSERT_EQ(entries.size(), 2u);
    std::vector<std::uint32_t> offsets = {entries[0].mapOffset, entries[1].mapOffset};
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, container.mapOffsets);
    EXPECT_EQ(index.file.readLanguageTable().languages(), (std::vector<std::uint16_t>{1031, 1033}));
    EXPECT_TRUE(index.file.readSubAtlasTable().empty());
}

// Atlas files with up-to-date indexes of their own: their maps come from
// their indexes, not from opening them (these cannot be opened), with their
// object attribute records, and the count reported is that of the merged
// sub-atlases.
TEST_F(CreateAtlasTest, AtlasFilesInAFolderAreMergedFromTheirIndexes) {
    const AtlasFile north =
        atlasFile(headerOnlyMap(0x1111, 1u << 27, 0), headerOnlyMap(0x2222, 1u << 27, 0), 0x1111, 0x2222);
    const AtlasFile south = atlasFile(headerOnlyMap(0x4444, 1u << 27, 0), headerOnlyMap(0x5555, 1u << 27, 0),
                                      0x4444, 0x5555, true);
    putFile(root_, "Maps/north.ym7", north.bytes);
    putFile(root_, "Maps/south.ym7", south.bytes);

    const AtlasLocation location(u"\\Maps", true);
    ASSERT_FALSE(location.singleFile);
    const AtlasContent content(location);
    ASSERT_EQ(content.entries().size(), 4u);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 2);

    OpenedIndex index(location.indexPath);
    const AtlasIndexHeader& h = index.file.header();
    EXPECT_NE(h.flags & AtlasIndexHeader::kComplete, 0u);
    EXPECT_EQ(h.mapCount, 4u);
    EXPECT_EQ(h.fileRecordCount, 6u);
    const std::vector<AtlasSubAtlasRecord> subs = index.file.readSubAtlasTable();
    ASSERT_EQ(subs.size(), 2u);
    const std::vector<AtlasIndexEntry> entries = index.file.readEntries();
    const std::vector<std::uint32_t> trailer = index.file.readTrailer();
    for (std::uint32_t s = 0; s < 2; ++s) {
        const AtlasFile& container = s == 0 ? north : south;
        EXPECT_EQ(subs[s].folder, s == 0 ? u"north.ym7" : u"south.ym7");
        EXPECT_EQ(subs[s].indexOffset, container.headerSize);
        for (std::uint32_t i = 0; i < 2; ++i) {
            const AtlasIndexEntry& merged = entries.at(subs[s].mapNumbers.at(i));
            EXPECT_EQ(merged.stamp, (s == 0 ? 0x1111u : 0x4444u) + i * 0x1111u);
            EXPECT_EQ(merged.x1, 200);
            EXPECT_EQ(merged.mapOffset, container.mapOffsets[i]);
            // The first map's outline lies in its own index only.
            EXPECT_EQ(merged.outlinePosition, 0u);
            EXPECT_EQ(merged.outlineRingCount, 0u);
        }
    }
    // The south file's attribute record, its map renumbered; its object
    // cannot be named, as its map cannot be opened.
    EXPECT_NE(h.flags & AtlasIndexHeader::kHasAttributeTable, 0u);
    AtlasAttributeTable attributes;
    ASSERT_TRUE(index.file.readAttributeTable(attributes));
    EXPECT_EQ(attributes.records, (std::vector<AtlasAttributeRecord>{
                                      {(std::uint32_t{subs[1].mapNumbers[1]} << 16) | 5, 0x77, 0}}));
    EXPECT_EQ(subs[0].attributeWord, 0u);
    EXPECT_EQ(subs[1].attributeWord, 9u);
    EXPECT_EQ(trailer, (std::vector<std::uint32_t>{subAtlasTrailerKey(u"north.ym7", north.indexStamp),
                                                   subAtlasTrailerKey(u"south.ym7", south.indexStamp)}));
    EXPECT_EQ(index.file.readLanguageTable().languages(), (std::vector<std::uint16_t>{1033}));
    EXPECT_FALSE(AtlasIndex::fullCheck(location));
}

// An index kept apart from its maps records the atlas folder in its root
// name store; the map names stay relative to that folder.
TEST_F(CreateAtlasTest, AnIndexKeptElsewhereRecordsTheAtlasFolder) {
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700020));
    root_.makeFolder("Content");
    const AtlasLocation location(u"\\Maps", u"\\Content", true);
    ASSERT_TRUE(location.indexElsewhere);
    const AtlasContent content(location);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 1);
    EXPECT_FALSE(os::File::exists(os::Path(u"\\Maps\\Index.078.yti")));

    OpenedIndex index(u"\\Content\\Index.078.yti");
    EXPECT_EQ(index.file.header().flags & (AtlasIndexHeader::kHasRootName | AtlasIndexHeader::kFullPaths),
              AtlasIndexHeader::kHasRootName);
    os::String folder;
    ASSERT_TRUE(index.file.readRootFolder(folder));
    EXPECT_EQ(folder, u"\\Maps");
    os::String name;
    ASSERT_TRUE(index.file.openNameStore()->readText(index.file.readEntries().at(0).name, name));
    EXPECT_EQ(name, u"town.ym2");
    EXPECT_FALSE(AtlasIndex::fullCheck(location));
}

// The program's own atlas: the maps of the content root's "Maps" folder,
// indexed into the content root, open from the atlas that the program opens
// over that index; an index that does not say where its maps lie (as this
// form once wrote them) is out of date, so that the next start rebuilds it.
TEST_F(CreateAtlasTest, TheContentMapsOpenFromTheIndexInTheContentRoot) {
    app::testing::RootCardOnly storage;
    putFile(root_, "OrvalisContent/Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700021));
    const AtlasLocation location = AtlasScan::collectAtlases(u"\\OrvalisContent\\Maps", true);
    ASSERT_EQ(location.indexPath, u"\\OrvalisContent\\Index.078.yti");
    os::Progress progress(u"", u"", 0, 100);
    ASSERT_EQ(CreateAtlas(AtlasContent(location), progress), 1);
    EXPECT_FALSE(AtlasIndex::isOutOfDate(location));

    MapFileLocation index;
    index.path = location.indexPath;
    index.streamSource = Map::createStreamSource(index);
    {
        Atlas atlas(index);
        ASSERT_TRUE(atlas.open(0));
        ASSERT_EQ(atlas.mapCount(), 1u);
        EXPECT_EQ(atlas.mapPath(0), u"\\OrvalisContent\\Maps\\town.ym2");
        Map* town = atlas.getMapAll(0, AtlasMapTable::kUse);
        ASSERT_NE(town, nullptr) << "the atlas cannot open its map";
        EXPECT_EQ(town->getStamp(), 0x700021u);
        atlas.releaseMap(0, AtlasMapTable::kUse);
    }

    AtlasLocation unrecorded = location;
    unrecorded.indexElsewhere = false;
    ASSERT_EQ(CreateAtlas(AtlasContent(unrecorded), progress), 1);
    EXPECT_TRUE(AtlasIndex::isOutOfDate(location));
}

// The progress the user cancels while the second classic map is made.
os::Progress* g_cancelOnSecondMap = nullptr;
int g_classicMapsMade = 0;
Map* cancellingClassicMap(MapFileLocation& location) {
    if (++g_classicMapsMade == 2 && g_cancelOnSecondMap != nullptr) g_cancelOnSecondMap->cancel();
    return ClassicVectorMap::create(location);
}

// Cancelling stops the job, before the maps or between them: the result is
// 0 and the file lacks the completion flag, so it reads as out of date.
TEST_F(CreateAtlasTest, CancellingLeavesTheIndexIncomplete) {
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700007));
    putFile(root_, "Maps/village.ym2", townMap(u"Sylvania", 1033, 0x700017));
    putFile(root_, "Maps/west.ym2", borderMap(0xB0D1));
    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    for (const bool beforeTheMaps : {true, false}) {
        SCOPED_TRACE(beforeTheMaps);
        os::Progress progress(u"", u"", 0, 100);
        g_classicMapsMade = 0;
        g_cancelOnSecondMap = &progress;
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &cancellingClassicMap);
        if (beforeTheMaps) progress.cancel();
        EXPECT_EQ(CreateAtlas(content, progress), 0);
        EXPECT_EQ(g_classicMapsMade, beforeTheMaps ? 0 : 2);
        g_cancelOnSecondMap = nullptr;
        ASSERT_TRUE(os::File::exists(os::Path(location.indexPath)));
        OpenedIndex index(location.indexPath);
        EXPECT_EQ(index.file.header().flags & AtlasIndexHeader::kComplete, 0u);
        EXPECT_TRUE(AtlasIndex::fullCheck(location));
    }
}

// Stands in for the models index: records what the creation hands it and
// writes a marker section.
class RecordingModels : public ModelsIndexCollector {
public:
    void addModelMap(std::uint16_t mapNumber, Map&) override {
        calls.push_back("model " + std::to_string(mapNumber));
    }
    void resolve() override { calls.push_back("resolve"); }
    void scanMap(const MapFileLocation&, const os::Rect&, std::uint16_t mapNumber) override {
        calls.push_back("scan " + std::to_string(mapNumber));
    }
    std::uint32_t write(os::OutputStream& stream) override {
        calls.push_back("write");
        const auto at = static_cast<std::uint32_t>(stream.tell());
        for (std::uint8_t b : {0x4D, 0x4F, 0x44, 0x53}) stream.writeByte(b);
        return at;
    }
    std::vector<std::string> calls;
};

// Vector maps of neither kind give the models index nothing to collect: it
// is resolved once and its section stands where header offset 140 says.
TEST_F(CreateAtlasTest, TheModelsIndexIsResolvedAndWrittenIntoTheIndex) {
    putFile(root_, "Maps/town.ym2", townMap(u"Freedonia", 1033, 0x700008));
    putFile(root_, "Maps/west.ym2", borderMap(0xB0D1));
    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    os::Progress progress(u"", u"", 0, 100);
    RecordingModels models;
    EXPECT_EQ(CreateAtlas(content, progress, models), 2);
    EXPECT_EQ(models.calls, (std::vector<std::string>{"resolve", "write"}));
    OpenedIndex index(location.indexPath);
    const std::uint32_t at = index.file.header().modelsIndex;
    ASSERT_NE(at, 0u);
    const std::unique_ptr<os::InputStream> in(index.file.source().openStream(at, 4));
    std::uint8_t marker[4] = {};
    ASSERT_EQ(in->read(marker, 4), 4u);
    EXPECT_EQ(Bytes(marker, marker + 4), (Bytes{0x4D, 0x4F, 0x44, 0x53}));
}

TEST_F(CreateAtlasTest, AnEmptyContentWritesNothing) {
    root_.makeFolder("Maps");
    const AtlasLocation location(u"\\Maps", true);
    const AtlasContent content(location);
    os::Progress progress(u"", u"", 0, 100);
    EXPECT_EQ(CreateAtlas(content, progress), 0);
    EXPECT_FALSE(os::File::exists(os::Path(location.indexPath)));
}

TEST(EmptyModelsIndex, IsTheTwelveByteFormWithoutRecords) {
    os::CBufferOutputStream out(16);
    out.writeByte(9);
    EmptyModelsIndex models;
    EXPECT_EQ(models.write(out), 1u);
    EXPECT_EQ(Bytes(out.bytes().begin(), out.bytes().end()),
              (Bytes{9, 0x41, 0xFE, 0xBA, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace map
