/*
 * Builds small map files in memory with the header writer and checks which registry entry takes
 * each one, which factory is then asked, and who destroys the source, the stream and the map. The
 * fixture installs a recording factory for each map class before a test and removes them
 * afterwards, since factories are installed for the whole process. The factories report to one
 * shared recorder, which also tells them whether to fail and whether the map's open should
 * succeed. Sources that are given the fixture's counters show leaks as counts that do not return
 * to zero. Later tests repeat the path through real files below a temporary root, and the last one
 * compares a generated seed corpus with the committed one.
 */
#include "map/formats/MapFormatRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/log/Log.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MemorySource;
using testing::TestMap;
namespace w = writer;

// --- Files made by the writer --------------------------------------------

w::MapHeader classicHeader(std::uint32_t version) {
    w::MapHeader h;
    h.version = version;
    // Equal to the default size of vectorFile, so the size word just fits: 496 passes in a
    // 496-byte file, 497 is refused.
    h.dataSize = 496;
    h.minX = -100;
    h.minY = -10;
    h.maxX = 100;
    h.maxY = 10;
    h.flags = w::kClassicLayoutFlag;
    return h;
}

// Starts from the classic header and changes just the two words that tell the layouts apart. The
// size word and the y range stay valid, so a test that spoils one of them changes nothing else.
w::MapHeader routingHeader(std::uint32_t version) {
    w::MapHeader h = classicHeader(version);
    h.flags = 0;
    // The word at 92. A value other than zero here makes the file a routing map, whatever the
    // flags say.
    h.dataOffset = 496;
    return h;
}

Bytes vectorFile(const w::MapHeader& h, std::size_t size = 496) {
    Bytes file = w::writeVectorMapFile(h, w::MapHeaderExtension{}, size);
    file.resize(size);  // a size below 496 cuts the extension short
    return file;
}

// Header for textures and models, told apart by the magic alone. dataOffset is left at its
// default, because both detectors refuse a file whose word at 92 is set.
w::MapHeader plainHeader(const char* magic, std::uint32_t version) {
    w::MapHeader h;
    h.magic = magic;
    h.version = version;
    h.dataSize = 208;
    h.minY = -1;
    h.maxY = 1;
    return h;
}

Bytes plainFile(const w::MapHeader& h, std::size_t size = 208) {
    Bytes file = w::writeMapHeader(h);
    // Works in both directions: a larger size pads with zeros, a smaller one, such as 207, cuts
    // the header short.
    file.resize(size, 0);
    return file;
}

w::AtlasIndexHeader indexHeader(std::uint16_t version = 68, std::uint32_t minimumLevel = 23) {
    w::AtlasIndexHeader h;
    h.version = version;
    h.minimumLevel = minimumLevel;
    return h;
}

// The version and level stay sound whatever the size is, so a file of 155 bytes is refused for its
// length and nothing else.
Bytes indexFile(const w::AtlasIndexHeader& h, std::size_t size = 156) {
    Bytes file = w::writeAtlasIndexHeader(h);
    file.resize(size, 0);
    return file;
}

// lengthDelta changes only the length recorded in the container header, never the content that
// follows. With version 0 and a 156-byte index the file has 12 + 156 = 168 bytes; a delta of 13
// records 169, one more than the whole file holds.
Bytes containerFile(std::uint32_t version, const Bytes& content, std::int64_t lengthDelta = 0) {
    Bytes file = w::writeContainerHeader(version, static_cast<std::uint32_t>(content.size() + lengthDelta));
    file.insert(file.end(), content.begin(), content.end());
    return file;
}

template <class F>
Bytes with(Bytes bytes, F change) {
    change(bytes);
    return bytes;
}

// Takes the header by value, so the change lands on a copy. This lets a table row spoil one field
// of a sound header inside its own initialiser.
template <class F>
w::MapHeader withHeader(w::MapHeader h, F change) {
    change(h);
    return h;
}

// --- Factories that record which class was asked for ----------------------

struct Recorder {
    // Filled by the factories in the order they are asked, including those that then return null.
    // The two switches below must be set before createMap runs, since a factory reads them at the
    // moment it is called.
    std::vector<MapClass> asked;
    bool factoriesFail = false;
    bool openResult = true;
    // Each recorded map is given the address of this field, so a map must not outlive the
    // recorder. It is not reset between maps of one test.
    bool destroyed = false;
    // Not owned, and not cleared when the map dies: read it only while the map is still held.
    TestMap* last = nullptr;
};
// A MapFactory is a plain function pointer and carries no state, so the recorder has to be reached
// through a global. It is null outside a running test, and the factories use it without a check.
Recorder* g_recorder = nullptr;

// The factory signature does not say which class is wanted, so each class gets its own instance
// and the template argument is what it records.
template <MapClass C>
Map* recordingFactory(MapFileLocation& location) {
    g_recorder->asked.push_back(C);
    // Returns before a map has touched the location, so the source is still in it and remains the
    // caller's to destroy.
    if (g_recorder->factoriesFail) return nullptr;
    auto* map = new TestMap(location);
    map->openResult = g_recorder->openResult;
    map->destroyed = &g_recorder->destroyed;
    g_recorder->last = map;
    return map;
}

// Indexed by the value of MapClass, so the rows must follow the order of the enum; index 6, for
// example, has to be RasterTextureMap. A swapped pair would compile and record the wrong class. A
// forgotten last row would be null, which means no factory installed.
const MapFactory kFactories[kMapClassCount] = {
    &recordingFactory<MapClass::Atlas>,
    &recordingFactory<MapClass::ClassicVectorMap>,
    &recordingFactory<MapClass::ClassicVectorMapTmc>,
    &recordingFactory<MapClass::ClassicVectorMapV23>,
    &recordingFactory<MapClass::RoutingVectorMap>,
    &recordingFactory<MapClass::RoutingVectorMapTmc>,
    &recordingFactory<MapClass::RasterTextureMap>,
    &recordingFactory<MapClass::ModelMap>,
    &recordingFactory<MapClass::ModelMapTmc>,
    &recordingFactory<MapClass::ModelMapTmcExt>,
};

class MapFormatRegistryTest : public ::testing::Test {
protected:
    // Sets the recorder before the factories that depend on it. Because every class is installed
    // again here, a test may replace or remove a factory without putting it back.
    void SetUp() override {
        g_recorder = &recorder_;
        for (std::uint32_t i = 0; i < kMapClassCount; ++i) {
            MapFormatRegistry::setFactory(static_cast<MapClass>(i), kFactories[i]);
        }
    }
    // The registry outlives the test, while recorder_ dies with the fixture. Removing the
    // factories keeps a later createMap from calling one that has no recorder.
    void TearDown() override {
        for (std::uint32_t i = 0; i < kMapClassCount; ++i) {
            MapFormatRegistry::setFactory(static_cast<MapClass>(i), nullptr);
        }
        g_recorder = nullptr;
    }

    static MapFormatRegistry& registry() { return MapFormatRegistry::instance(); }

    Recorder recorder_;
    // Tests hand the addresses of these counters to their sources. Both must be back at 0 once the
    // map is gone or creation has failed; a leaked source or stream leaves its counter above 0.
    int aliveSources_ = 0;
    int aliveStreams_ = 0;
};

// --- The entries ---------------------------------------------------------

TEST_F(MapFormatRegistryTest, EntriesStandInRegistryOrder) {
    // The row number is the entry's index, and the order matters because the first accepting
    // detector wins. Rows may share a class: the classic entries for versions 20 and 21 both
    // create ClassicVectorMap, and routing 19 to 21 all create RoutingVectorMap.
    const struct {
        const char16_t* name;
        const char16_t* mask;
        const char16_t* extension;
        MapClass mapClass;
    } expected[] = {
        {nullptr, u"", u"", MapClass::Atlas},
        {u"Orvalis atlas", u"*.ym7", u"ym7", MapClass::Atlas},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::ClassicVectorMap},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::ClassicVectorMap},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::ClassicVectorMapTmc},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::ClassicVectorMapV23},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::RoutingVectorMap},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::RoutingVectorMap},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::RoutingVectorMap},
        {u"Orvalis map", u"*.ym2", u"ym2", MapClass::RoutingVectorMapTmc},
        {u"Orvalis map", u"*.ytx", u"ytx", MapClass::RasterTextureMap},
        {u"Orvalis map", u"*.y3d", u"y3d", MapClass::ModelMap},
        {u"Orvalis map", u"*.y3d", u"y3d", MapClass::ModelMapTmc},
        {u"Orvalis map", u"*.y3d", u"y3d", MapClass::ModelMapTmcExt},
    };
    // Must stop the test on a mismatch: the loop runs to the registry's count and would read past
    // the table if the registry had more entries.
    ASSERT_EQ(registry().count(), std::size(expected));
    for (std::uint32_t i = 0; i < registry().count(); ++i) {
        const MapFileFormat& entry = *registry().at(i);
        SCOPED_TRACE(i);
        if (expected[i].name) {
            // Stops before a string is built from a null text.
            ASSERT_NE(entry.displayName().text, nullptr);
            EXPECT_EQ(os::String(entry.displayName().text), os::String(expected[i].name));
        } else {
            EXPECT_EQ(entry.displayName().text, nullptr);
        }
        EXPECT_EQ(entry.displayName().context, nullptr);
        EXPECT_EQ(entry.mask(), os::String(expected[i].mask));
        EXPECT_EQ(entry.extension(), os::String(expected[i].extension));
        EXPECT_EQ(entry.mapClass(), expected[i].mapClass);
        EXPECT_NE(entry.detector(), nullptr);
    }
}

TEST_F(MapFormatRegistryTest, MapFileExtensionsAreTheNamedMapEntriesCaseSensitive) {
    // The extension ym7 does belong to an entry, so matching extensions is not enough: that entry
    // is named as an atlas and not as a map. YM2 and Ytx fail on case alone.
    const struct {
        const char16_t* extension;
        bool isMap;
    } cases[] = {
        {u"ym2", true},  {u"ytx", true},  {u"y3d", true}, {u"ym7", false},
        {u"YM2", false}, {u"Ytx", false}, {u"", false},   {u"yti", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry().isMapFileExtension(os::String(c.extension)), c.isMap)
            << os::testing::toUtf8(c.extension);
    }
}

// --- Which entry takes which file --------------------------------------------

constexpr int kNone = -1;
// Indexes into the registry, which must match the rows checked by the test above. Cases name an
// entry and not a class, because entries 2 and 3 create the same class and could not be told apart
// by it.
constexpr int kAtlasIndex = 0, kAtlasFile = 1, kV20 = 2, kV21 = 3, kV22 = 4, kV23 = 5;
constexpr int kR19 = 6, kR20 = 7, kR21 = 8, kR22 = 9, kTexture = 10, kModel = 11, kModelTmc = 12,
              kModelExt = 13;

struct DetectCase {
    const char* what;
    Bytes file;
    int entry;
    std::uint64_t claimedSize = 0;  // what the stream says its size is, when not its length
};

// Many cases stand on the two sides of a limit, so that a check that is off by one fails: 495 and
// 496 bytes, size words 496 and 497, model versions 5, 6, 8 and 9. A size word of 0x80000000 would
// be negative, and so below 496, if it were compared as signed. A claimed size of 2^32 + 495 keeps
// 495 in its low 32 bits and is refused, though the full value is far above 496.
std::vector<DetectCase> detectCases() {
    // Used bare, inside containers and cut to 155 bytes, so the cases built from it differ only in
    // their wrapping or length.
    const Bytes goodIndex = indexFile(indexHeader());
    return {
        // The classic layout, one entry per version.
        {"classic 20", vectorFile(classicHeader(20)), kV20},
        {"classic 21", vectorFile(classicHeader(21)), kV21},
        {"classic 22", vectorFile(classicHeader(22)), kV22},
        {"classic 23", vectorFile(classicHeader(23)), kV23},
        {"classic 19 does not exist", vectorFile(classicHeader(19)), kNone},
        {"classic 24", vectorFile(classicHeader(24)), kNone},
        {"classic 495 bytes", vectorFile(classicHeader(21), 495), kNone},
        {"classic, data size 495 in 496 bytes",
         vectorFile(withHeader(classicHeader(21), [](auto& h) { h.dataSize = 495; })), kV21},
        {"classic, size word above the file",
         vectorFile(withHeader(classicHeader(21), [](auto& h) { h.dataSize = 497; })), kNone},
        {"classic, size word above the file when unsigned",
         vectorFile(withHeader(classicHeader(21), [](auto& h) { h.dataSize = 0x80000000u; })), kNone},
        {"classic, flag 27 clear",
         vectorFile(withHeader(classicHeader(22), [](auto& h) { h.flags = 0xF7FFFFFFu; })), kNone},
        {"classic, y0 == y1", vectorFile(withHeader(classicHeader(21), [](auto& h) { h.minY = h.maxY = 5; })),
         kV21},
        {"classic, y0 > y1",
         vectorFile(withHeader(classicHeader(21),
                               [](auto& h) {
                                   // Larger by just one, next to the accepted case where both are
                                   // 5: an equal pair is allowed, a reversed one is not.
                                   h.minY = 6;
                                   h.maxY = 5;
                               })),
         kNone},
        {"classic, y0 > y1 only when signed",
         vectorFile(withHeader(classicHeader(21),
                               [](auto& h) {
                                   // As unsigned numbers this would be 0x7FFFFFFF below
                                   // 0xFFFFFFFF, a valid range. The refusal shows that the
                                   // coordinates are compared as signed.
                                   h.minY = 0x7FFFFFFF;
                                   h.maxY = -1;
                               })),
         kNone},
        {"classic, y0 < y1 only when signed",
         vectorFile(withHeader(classicHeader(21),
                               [](auto& h) {
                                   // The mirror case: unsigned, 0xFFFFFFFF would lie above
                                   // 0x7FFFFFFF and the file would be refused.
                                   h.minY = -1;
                                   h.maxY = 0x7FFFFFFF;
                               })),
         kV21},
        {"classic, other magic", vectorFile(withHeader(classicHeader(21), [](auto& h) { h.magic = "GYRm"; })),
         kNone},
        {"classic, 2^32 + 496 bytes: the low 32 bits count", vectorFile(classicHeader(21)), kV21,
         (1ull << 32) + 496},
        {"classic, 2^32 + 495 bytes: the low 32 bits count", vectorFile(classicHeader(21)), kNone,
         (1ull << 32) + 495},
        // The routing layout: the word at 92 decides, size and flags are not looked at.
        {"routing 19", vectorFile(routingHeader(19)), kR19},
        {"routing 20", vectorFile(routingHeader(20)), kR20},
        {"routing 21", vectorFile(routingHeader(21)), kR21},
        {"routing 22", vectorFile(routingHeader(22)), kR22},
        {"routing 23 does not exist", vectorFile(routingHeader(23)), kNone},
        {"routing 22 with flag 27 and a size word above the file",
         vectorFile(withHeader(routingHeader(22),
                               [](auto& h) {
                                   // dataOffset keeps the 496 that routingHeader sets, and that
                                   // outweighs the classic flag. The size word is the largest
                                   // possible, so a check against the 496-byte file would refuse
                                   // it.
                                   h.flags = w::kClassicLayoutFlag;
                                   h.dataSize = 0xFFFFFFFFu;
                               })),
         kR22},
        {"routing 495 bytes", vectorFile(routingHeader(21), 495), kNone},
        {"routing, y0 > y1",
         vectorFile(withHeader(routingHeader(20),
                               [](auto& h) {
                                   // The y range is checked in this layout as well, although the
                                   // size word and the flags are not.
                                   h.minY = 1;
                                   h.maxY = 0;
                               })),
         kNone},
        // Raster textures.
        {"texture", plainFile(plainHeader("GYRx", 1)), kTexture},
        {"texture 207 bytes", plainFile(plainHeader("GYRx", 1), 207), kNone},
        {"texture version 2", plainFile(plainHeader("GYRx", 2)), kNone},
        {"texture, size word above the file",
         plainFile(withHeader(plainHeader("GYRx", 1), [](auto& h) { h.dataSize = 209; })), kNone},
        {"texture, word 92 set",
         plainFile(withHeader(plainHeader("GYRx", 1), [](auto& h) { h.dataOffset = 1; })), kNone},
        {"texture, y0 > y1", plainFile(withHeader(plainHeader("GYRx", 1), [](auto& h) { h.minY = 2; })),
         kNone},
        // 3D models, three version ranges.
        {"model 0", plainFile(plainHeader("GY3d", 0)), kNone},
        {"model 1", plainFile(plainHeader("GY3d", 1)), kModel},
        {"model 5", plainFile(plainHeader("GY3d", 5)), kModel},
        {"model 6", plainFile(plainHeader("GY3d", 6)), kModelTmc},
        {"model 8", plainFile(plainHeader("GY3d", 8)), kModelTmc},
        {"model 9", plainFile(plainHeader("GY3d", 9)), kNone},
        {"model 0x7FFFFFFE", plainFile(plainHeader("GY3d", 0x7FFFFFFE)), kNone},
        {"model 0x7FFFFFFF", plainFile(plainHeader("GY3d", 0x7FFFFFFF)), kModelExt},
        {"model 0x80000000", plainFile(plainHeader("GY3d", 0x80000000u)), kNone},
        {"model 207 bytes", plainFile(plainHeader("GY3d", 1), 207), kNone},
        {"model, word 92 set",
         plainFile(withHeader(plainHeader("GY3d", 3), [](auto& h) { h.dataOffset = 8; })), kNone},
        {"model, size word above the file",
         plainFile(withHeader(plainHeader("GY3d", 3), [](auto& h) { h.dataSize = 300; })), kNone},
        // Atlas indexes, bare and in a container.
        {"index 68", goodIndex, kAtlasIndex},
        {"index 78", indexFile(indexHeader(78)), kAtlasIndex},
        {"index 67", indexFile(indexHeader(67)), kNone},
        {"index 79", indexFile(indexHeader(79)), kNone},
        {"index, minimum level 24", indexFile(indexHeader(68, 24)), kNone},
        {"index 155 bytes", Bytes(goodIndex.begin(), goodIndex.begin() + 155), kNone},
        {"atlas file, 12-byte container", containerFile(0, goodIndex), kAtlasFile},
        {"atlas file, 24-byte container", containerFile(4, goodIndex), kAtlasFile},
        {"atlas file, container version 5", containerFile(5, goodIndex), kNone},
        {"atlas file, content length above the file", containerFile(0, goodIndex, 13), kNone},
        {"atlas file, content no index", containerFile(1, vectorFile(classicHeader(21))), kNone},
        {"atlas file, index at minimum level 24", containerFile(0, indexFile(indexHeader(68, 24))), kNone},
        {"atlas file, index cut short", containerFile(0, Bytes(goodIndex.begin(), goodIndex.begin() + 155)),
         kNone},
        {"container header alone", w::writeContainerHeader(0, 0), kNone},
        {"eleven bytes", Bytes(11, 'G'), kNone},
        {"nothing", Bytes{}, kNone},
    };
}

TEST_F(MapFormatRegistryTest, TheFirstAcceptingEntryTakesTheFileAndItsFactoryIsAsked) {
    for (const DetectCase& c : detectCases()) {
        SCOPED_TRACE(c.what);
        // Each case runs twice: first findFormat on a stream of its own, then createMap with a
        // second source that carries the counters, because createMap takes its source over.
        MemorySource source(c.file, nullptr, nullptr, c.claimedSize);
        std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
        // A detector that read from the current position would see the header shifted by one byte.
        // The empty file is left out, as it has no byte to step over.
        if (!c.file.empty()) stream->seek(1, os::kSeekBegin);  // wherever the caller left it
        const MapFileFormat* found = registry().findFormat(stream.get());
        EXPECT_EQ(stream->tell(), 0);  // every probe puts the stream back
        if (c.entry == kNone) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Compares the entry itself, since several entries share a class.
            EXPECT_EQ(found, registry().at(static_cast<std::uint32_t>(c.entry)));
        }

        // The recorder serves the whole loop, so what the previous case asked for has to go first.
        recorder_.asked.clear();
        MapFileLocation location;
        location.path = os::String(u"\\maps\\case");
        auto* owned = new MemorySource(c.file, &aliveSources_, &aliveStreams_, c.claimedSize);
        if (c.entry == kNone) {
            EXPECT_THROW(registry().createMap(owned, location, 0, 0, nullptr), UnknownMapFormatException);
            // Unknown data must be turned down before a factory is called.
            EXPECT_TRUE(recorder_.asked.empty());
        } else {
            // The scope of this pointer matters: the map, and the source it owns, must be
            // destroyed before the counters are read below.
            std::unique_ptr<Map> map(registry().createMap(owned, location, 0, 0, nullptr));
            EXPECT_NE(map, nullptr);
            // Exactly one element: no other factory was tried before or after the right one.
            EXPECT_EQ(recorder_.asked, (std::vector<MapClass>{
                                           registry().at(static_cast<std::uint32_t>(c.entry))->mapClass()}));
        }
        EXPECT_EQ(aliveSources_, 0);
        EXPECT_EQ(aliveStreams_, 0);
    }
}

TEST_F(MapFormatRegistryTest, AtlasEntriesOwnTheIndexAndContainerDetectors) {
    // The bare-index detector is the index detector proper plus the minimum
    // level test: an index at level 24 passes the first and not the second.
    auto* bare = dynamic_cast<AtlasBareIndexDetector*>(registry().at(kAtlasIndex)->detector());
    // Asserted because the loop below calls through the pointer.
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(dynamic_cast<AtlasContainerDetector*>(registry().at(kAtlasFile)->detector()), nullptr);
    // A detector outside the registry, run next to the registered one on the same bytes to show
    // where the two differ.
    AtlasIndexDetector proper;
    const struct {
        const char* what;
        Bytes file;
        bool index, bareIndex;
    } cases[] = {
        {"level 23", indexFile(indexHeader(68, 23)), true, true},
        {"level 24", indexFile(indexHeader(78, 24)), true, false},
        {"version 79", indexFile(indexHeader(79, 23)), false, false},
        {"155 bytes", indexFile(indexHeader(68, 23), 155), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os::CMemoryInputStream stream(c.file.data(), static_cast<std::uint32_t>(c.file.size()));
        EXPECT_EQ(proper.probe(&stream), c.index);
        // Probes the same stream without rewinding it. This works only if the first probe put the
        // position back to 0.
        EXPECT_EQ(bare->probe(&stream), c.bareIndex);
        EXPECT_EQ(stream.tell(), 0);
    }
}

TEST_F(MapFormatRegistryTest, DetectorsRefuseANullStream) {
    EXPECT_EQ(registry().findFormat(nullptr), nullptr);
    EXPECT_FALSE(AtlasFormat::isContainer(nullptr));
}

// A stream that hands out at most a few bytes per read, as a slow device may.
class TrickleStream : public os::CMemoryInputStream {
public:
    using os::CMemoryInputStream::CMemoryInputStream;
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        // A reader that takes one short read for the whole header would fail here. The 12 bytes of
        // a container header, for instance, need at least two reads, 7 bytes and then 5.
        return os::CMemoryInputStream::read(buffer, count < 7 ? count : 7);
    }
};

TEST_F(MapFormatRegistryTest, HeadersAreReadWholeFromStreamsThatDeliverInPieces) {
    const Bytes classic = vectorFile(classicHeader(23));
    TrickleStream stream(classic.data(), static_cast<std::uint32_t>(classic.size()));
    EXPECT_EQ(registry().findFormat(&stream), registry().at(kV23));
    // The container header and the index inside it both have to be put together from pieces before
    // the second atlas entry can accept the file.
    const Bytes atlas = containerFile(2, indexFile(indexHeader()));
    TrickleStream atlasStream(atlas.data(), static_cast<std::uint32_t>(atlas.size()));
    EXPECT_EQ(registry().findFormat(&atlasStream), registry().at(kAtlasFile));
}

// --- Creating and opening ------------------------------------------------------

TEST_F(MapFormatRegistryTest, CreateMapHandsTheMapItsSourceLanguageUserDataAndFlags) {
    int cell = 0;
    MapFileLocation location;
    location.path = os::String(u"\\maps\\a.ym2");
    location.offset = 0;
    // Kept as a bare pointer only to compare it later. From createMap on the source belongs to the
    // map and must not be deleted here.
    auto* source = new MemorySource(vectorFile(classicHeader(21)), &aliveSources_, &aliveStreams_);
    std::unique_ptr<Map> map(registry().createMap(source, location, 0xFFDF, 1031, &cell));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->languageId(), 1031);
    EXPECT_EQ(map->userData(), &cell);
    EXPECT_EQ(map->path(), os::String(u"\\maps\\a.ym2"));
    // One element with the value passed in: open ran once and the flags reached it unchanged.
    EXPECT_EQ(recorder_.last->openFlags, (std::vector<std::uint32_t>{0xFFDF}));
    EXPECT_EQ(recorder_.last->mapSource(), source);
    EXPECT_EQ(aliveStreams_, 1);  // the map's own stream; the detection stream is gone
    map.reset();
    EXPECT_EQ(aliveSources_, 0);
    EXPECT_EQ(aliveStreams_, 0);

    // Without user data the map's stays null.
    map.reset(
        registry().createMap(new MemorySource(vectorFile(classicHeader(21))), location, 0, 0xFFFF, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->userData(), nullptr);
    // The largest 16-bit value comes through as it is, with no default put in its place.
    EXPECT_EQ(map->languageId(), 0xFFFF);
}

TEST_F(MapFormatRegistryTest, AMapThatCannotBeMadeOrOpenedGivesNullAndTakesItsSourceAlong) {
    MapFileLocation location;
    location.path = os::String(u"\\maps\\a.ym2");

    // The factory still succeeds; only the map's open reports failure. The registry then has to
    // destroy a finished map, which takes the source with it.
    recorder_.openResult = false;
    EXPECT_EQ(registry().createMap(new MemorySource(vectorFile(routingHeader(19)), &aliveSources_,
                                                    &aliveStreams_),
                                   location, 0x1C, 1033, nullptr),
              nullptr);
    EXPECT_TRUE(recorder_.destroyed);
    EXPECT_EQ(recorder_.asked, (std::vector<MapClass>{MapClass::RoutingVectorMap}));
    EXPECT_EQ(aliveSources_, 0);
    EXPECT_EQ(aliveStreams_, 0);

    // openResult is still false but plays no part now, because the factory returns null before it
    // reads it. The source was never taken by a map, so the registry itself must destroy it.
    recorder_.factoriesFail = true;
    EXPECT_EQ(registry().createMap(new MemorySource(vectorFile(classicHeader(22)), &aliveSources_,
                                                    &aliveStreams_),
                                   location, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(aliveSources_, 0);

    // A class whose factory is not installed creates nothing, and says so in
    // the log rather than looking like a bad file.
    os::testing::TempDeviceRoot root;
    // The log file is read from the temporary root, so this reset follows the creation of the
    // root, and the one at the end of the test comes while the root still exists.
    os::Log::resetForTests();
    MapFormatRegistry::setFactory(MapClass::RasterTextureMap, nullptr);
    // With the failure switch off, the null result can only come from the missing factory.
    recorder_.factoriesFail = false;
    recorder_.asked.clear();
    EXPECT_EQ(registry().createMap(new MemorySource(plainFile(plainHeader("GYRx", 1)), &aliveSources_,
                                                    &aliveStreams_),
                                   location, 0, 0, nullptr),
              nullptr);
    EXPECT_TRUE(recorder_.asked.empty());
    EXPECT_EQ(aliveSources_, 0);
    const std::string log = root.readFile("log.txt");
    // Class 6 is the value of RasterTextureMap, counted from Atlas at 0. The path ends in ym2
    // although the data is a texture: the content picks the entry, not the name.
    EXPECT_NE(log.find("No map factory installed for map class 6 (\\maps\\a.ym2)"), std::string::npos) << log;
    os::Log::resetForTests();
}

// A map class whose constructor throws after the Map part has taken the
// source: the source must die exactly once, with the unwinding map.
class ThrowingMap : public TestMap {
public:
    explicit ThrowingMap(MapFileLocation& location) : TestMap(location) {
        // The TestMap base is complete at this point, so unwinding runs its destructor and that
        // destroys the source. The location's field was cleared when the source was taken, which
        // tells the registry not to destroy it again.
        throw std::runtime_error("bad map");
    }
};

Map* throwingFactory(MapFileLocation& location) { return new ThrowingMap(location); }
// Throws without touching the location. The source is still in its field, so here the caller must
// destroy it.
Map* throwingBeforeMapFactory(MapFileLocation&) { throw std::runtime_error("no memory"); }

TEST_F(MapFormatRegistryTest, AFactoryThatThrowsLetsTheExceptionPassAndTheSourceDiesOnce) {
    MapFileLocation location;
    location.path = os::String(u"\\maps\\a.ym2");
    for (MapFactory factory : {&throwingFactory, &throwingBeforeMapFactory}) {
        // Version 20 files go to ClassicVectorMap, so this is the factory that createMap will
        // call.
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, factory);
        try {
            registry().createMap(new MemorySource(vectorFile(classicHeader(20)), &aliveSources_,
                                                  &aliveStreams_),
                                 location, 0, 0, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), factory == &throwingFactory ? "bad map" : "no memory");
        }
        EXPECT_EQ(aliveSources_, 0);
        EXPECT_EQ(aliveStreams_, 0);
    }
}

// The counters are read inside the handler: both must already be gone.
TEST_F(MapFormatRegistryTest, UnknownDataThrowsAfterStreamAndSourceAreGone) {
    // An offset of 0 means the file itself, so the message is the path alone. Other offsets are
    // appended as signed decimals.
    const struct {
        std::int32_t offset;
        const char16_t* message;
    } cases[] = {
        {0, u"\\maps\\junk.ym2"},
        {4096, u"\\maps\\junk.ym2 at 4096"},
        {-1, u"\\maps\\junk.ym2 at -1"},
    };
    for (const auto& c : cases) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\junk.ym2");
        // Only the message uses the offset here, as the source is already built. That is why -1
        // gets as far as detection, while Map::open refuses negative offsets with a stream error.
        location.offset = c.offset;
        try {
            // At 600 bytes the data is longer than the 496 and 208 bytes that the map layouts ask
            // for, so it is refused for its content and not its length.
            registry().createMap(new MemorySource(Bytes(600, 0x5A), &aliveSources_, &aliveStreams_), location,
                                 0, 0, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const UnknownMapFormatException& e) {
            EXPECT_EQ(e.messageText(), os::String(c.message));
            EXPECT_EQ(aliveSources_, 0);
            EXPECT_EQ(aliveStreams_, 0);
        }
    }
}

// --- Through files ---------------------------------------------------------------

class MapFileTest : public MapFormatRegistryTest {
protected:
    void write(const std::string& relative, const Bytes& bytes) {
        // Built from an iterator range, so zero bytes in the headers do not end the string.
        root_.writeFile(relative, std::string(bytes.begin(), bytes.end()));
    }

    // Lives in the fixture, so maps held by a test body are destroyed before the folder is.
    os::testing::TempDeviceRoot root_;
};

TEST_F(MapFileTest, OpenDetectsCreatesAndOpensAMapFile) {
    root_.makeFolder("maps");
    // The size word says 496 while the file has 700 bytes. A size word below the file size is
    // accepted, and the map's stream still covers all 700.
    write("maps/a.ym2", vectorFile(classicHeader(20), 700));
    MapFileLocation location;
    location.path = os::String(u"\\maps\\a.ym2");
    std::unique_ptr<Map> map(Map::open(location, 0x1C, 1033, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(recorder_.asked, (std::vector<MapClass>{MapClass::ClassicVectorMap}));
    EXPECT_EQ(recorder_.last->mapStream()->size(), 700u);
    EXPECT_EQ(map->languageId(), 1033);
}

TEST_F(MapFileTest, AMapInsideALargerFileIsReadFromItsOffset) {
    root_.makeFolder("maps");
    // Filler in front of the map: detection that started at the beginning of the file would meet
    // 0xEE bytes and no known magic.
    Bytes file(4096, 0xEE);
    const Bytes texture = plainFile(plainHeader("GYRx", 1), 300);
    file.insert(file.end(), texture.begin(), texture.end());
    write("maps/pack.bin", file);

    MapFileLocation location;
    location.path = os::String(u"\\maps\\pack.bin");
    location.offset = 4096;
    std::unique_ptr<Map> map(Map::open(location, 0, 0xFFFF, nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(recorder_.asked, (std::vector<MapClass>{MapClass::RasterTextureMap}));
    EXPECT_EQ(map->offset(), 4096);
    // The stream ends with the file but starts at the offset: 4096 + 300 bytes in all, less 4096,
    // leaves 300.
    EXPECT_EQ(recorder_.last->mapStream()->size(), 300u);
}

TEST_F(MapFileTest, FilesNoEntryTakesNameThePathAndTheOffset) {
    root_.makeFolder("maps");
    // Long enough for both attempts: from offset 4096 there are still 904 bytes, so the second one
    // also fails on the data and not on an offset beyond the end.
    write("maps/junk.ym2", Bytes(5000, 0x11));
    MapFileLocation location;
    location.path = os::String(u"\\maps\\junk.ym2");
    try {
        Map::open(location, 0, 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const UnknownMapFormatException& e) {
        EXPECT_EQ(e.messageText(), os::String(u"\\maps\\junk.ym2"));
    }
    location.offset = 4096;
    try {
        Map::open(location, 0, 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const UnknownMapFormatException& e) {
        EXPECT_EQ(e.messageText(), os::String(u"\\maps\\junk.ym2 at 4096"));
    }
}

TEST_F(MapFileTest, OpenWithoutAPathOrWithAFailingMapGivesNull) {
    // A location without a path is no error: both calls give null and do not throw.
    EXPECT_EQ(Map::open(MapFileLocation{}, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Map::createStreamSource(MapFileLocation{}), nullptr);

    root_.makeFolder("maps");
    // Version 7 lies in the middle model range, 6 to 8, so ModelMapTmc is the class expected
    // below.
    write("maps/m.y3d", plainFile(plainHeader("GY3d", 7), 400));
    recorder_.openResult = false;
    MapFileLocation location;
    location.path = os::String(u"\\maps\\m.y3d");
    EXPECT_EQ(Map::open(location, 0, 0, nullptr), nullptr);
    EXPECT_EQ(recorder_.asked, (std::vector<MapClass>{MapClass::ModelMapTmc}));
    EXPECT_TRUE(recorder_.destroyed);
}

TEST_F(MapFileTest, AnOffsetBeyondTheFileIsAStreamError) {
    root_.makeFolder("maps");
    write("maps/small.ym2", vectorFile(classicHeader(21)));
    MapFileLocation location;
    location.path = os::String(u"\\maps\\small.ym2");
    // The file has 496 bytes, so 497 is the first offset beyond its end. The negative one must
    // fail the same way and not be taken for a distance from the end.
    for (std::int32_t offset : {497, -4096}) {
        location.offset = offset;
        EXPECT_THROW(Map::open(location, 0, 0, nullptr), os::IOException) << offset;
    }
    // The error came while the stream was being opened, before a format was looked for.
    EXPECT_TRUE(recorder_.asked.empty());
}

TEST_F(MapFileTest, ANegativeOffsetIsRefusedEvenWhereTheFileReachesItsUnsignedValue) {
    // Sparse: the file takes no room, yet -4096 read as unsigned 32 bits
    // (0xFFFFF000) lies inside it, 8192 bytes before its end.
    root_.makeFolder("maps");
    write("maps/huge.ym2", vectorFile(classicHeader(21)));
    // The new size is 0x100001000, and 0x100001000 less 0xFFFFF000 is 0x2000, or 8192. A check
    // that only compared the unsigned offset with the file size would let it through.
    std::filesystem::resize_file(root_.hostOf("maps/huge.ym2"), 0x100000000ull + 4096);
    MapFileLocation location;
    location.path = os::String(u"\\maps\\huge.ym2");
    location.offset = -4096;
    // The delete matters only if the call returns after all: the source is then freed while the
    // test reports the missing exception.
    EXPECT_THROW(delete Map::createStreamSource(location), os::IOException);
    EXPECT_THROW(Map::open(location, 0, 0, nullptr), os::IOException);
    EXPECT_TRUE(recorder_.asked.empty());
}

// --- The fuzz target's seed corpus -------------------------------------------

// A sound file of every kind the registry knows, and short, damaged or
// overflowing forms of them.  ORVALIS_WRITE_FUZZ_SEEDS=1 rewrites the folder.
testing::FuzzSeeds mapFormatRegistrySeeds() {
    testing::FuzzSeeds seeds;
    // Takes a copy, so the sound file can be cut without spoiling it for later seeds.
    auto cut = [](Bytes bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    w::MapHeader classic;
    classic.version = 21;
    classic.dataSize = 496;
    classic.minY = -1;
    classic.maxY = 1;
    classic.flags = w::kClassicLayoutFlag;
    const Bytes classicFile = w::writeVectorMapFile(classic, w::MapHeaderExtension{}, 496);
    seeds.emplace_back("classic21", classicFile);
    seeds.emplace_back("classic21_cut", cut(classicFile, 495));
    w::MapHeader swapped = classic;
    // Now above maxY, which is 1; the other fields stay as in the sound file, so the y range is
    // its only fault.
    swapped.minY = 2;
    seeds.emplace_back("classic21_y_swapped", w::writeVectorMapFile(swapped, w::MapHeaderExtension{}, 496));

    w::MapHeader routing;
    routing.version = 22;
    routing.dataSize = 0xFFFFFFFF;  // only the classic layout checks it against the file
    routing.minY = -1;
    routing.maxY = 1;
    routing.dataOffset = 496;
    seeds.emplace_back("routing22", w::writeVectorMapFile(routing, w::MapHeaderExtension{}, 496));

    w::MapHeader texture;
    texture.magic = "GYRx";
    texture.version = 1;
    texture.dataSize = 208;
    const Bytes textureFile = w::writeMapHeader(texture);
    seeds.emplace_back("texture", textureFile);
    seeds.emplace_back("texture_cut", cut(textureFile, 100));

    // Copied from the texture header, so it keeps the size word of 208 that fits the file. The
    // magic and version below turn it into the model kind with the single version 0x7FFFFFFF.
    w::MapHeader model = texture;
    model.magic = "GY3d";
    model.version = 0x7FFFFFFF;
    seeds.emplace_back("model_ext", w::writeMapHeader(model));
    model.version = 6;
    // One more than the 208 bytes of the file. Version 6 by itself would be accepted, so the size
    // word alone spoils this seed.
    model.dataSize = 209;
    seeds.emplace_back("model_size_too_big", w::writeMapHeader(model));

    const Bytes index = w::writeAtlasIndexHeader(indexHeader(68, 23));
    seeds.emplace_back("index", index);
    seeds.emplace_back("index_cut", cut(index, 155));
    seeds.emplace_back("atlas_file", containerFile(1, index));
    // The delta makes the recorded length 156 + 844 = 1000, far more than the bytes that follow
    // the container header.
    seeds.emplace_back("atlas_file_length_too_big", containerFile(0, index, 1000 - 156));
    return seeds;
}

TEST(MapFormatFuzzSeeds, TheCommittedCorpusIsWhatTheHeaderWriterWrites) {
    // A change to the seeds above or to the bytes the writer produces makes this fail until the
    // folder is rewritten. It needs no fixture, as no registry or factory is involved.
    testing::expectCommittedFuzzSeeds(__FILE__, "mapformat_fuzz", mapFormatRegistrySeeds());
}

}  // namespace
}  // namespace map
