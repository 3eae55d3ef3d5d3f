/*
 * Checks a jam data set in memory first and then through its file in a temporary device root.
 * listMaps turns map descriptions into headers, layerWithThresholds makes a layer for one of them,
 * and the levels set there come back as classes, speed factors or listener calls. The fixture's
 * tests save a filled set, make new sets on the same folder, whose constructor loads the file, and
 * compare fields or raw bytes. Some calls take a header's index and others a map's key, and the
 * two differ: index 1 is key 3.
 */
#include "services/traffic/JamDataSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/TempDeviceRoot.h"

namespace services::traffic {
namespace {

struct Change {
    std::uint32_t key;
    std::uint32_t element;
    std::int32_t levelClass;
    bool operator==(const Change& o) const {
        return key == o.key && element == o.element && levelClass == o.levelClass;
    }
};

class RecordingListener : public JamLayerListener {
public:
    void onLevelChanged(std::uint32_t key, std::uint32_t element, std::int32_t levelClass) override {
        changes.push_back({key, element, levelClass});
    }
    std::vector<Change> changes;
};

// The raw bytes and the bounds are the same for every map, so headers differ by code, stamp and
// flags alone. The negative corner brings signed values into the layout test, where -100 becomes
// 9C FF FF FF.
JamMapDescription description(std::uint16_t code, std::uint32_t stamp, std::uint8_t flag,
                              std::uint8_t second) {
    JamMapDescription d;
    d.mapCode = code;
    d.byte0 = 0xA0;
    d.byte1 = 0x0B;
    d.stamp = stamp;
    d.bounds = os::Rect(-100, -200, 300, 400);
    d.flag = flag;
    d.secondFlag = second;
    return d;
}

// Maps 0, 3 and 7 carry jams (key = the map's index); 1 has no routing
// flag and 2 no description.
void listMaps(JamDataSet& set) {
    std::vector<std::optional<JamMapDescription>> maps(8);
    maps[0] = description(10, 1000, 1, 0);
    maps[1] = description(11, 1001, 0, 0);
    // Here the second flag alone is set and the map is still listed, so either flag is enough.
    maps[3] = description(13, 1003, 0, 1);
    maps[7] = description(17, 1007, 1, 1);
    set.rebuildHeaders(maps);
}

// findHeader makes a new, empty layer even when the key has one already, so a second call for the
// same key drops the levels set before. The key must be a listed one, as the layer is used at
// once.
JamLayer& layerWithThresholds(JamDataSet& set, std::uint32_t key, std::uint8_t t1, std::uint8_t t2,
                              std::uint8_t t3) {
    JamLayer* layer = set.findHeader(key);
    EXPECT_NE(layer, nullptr);
    layer->setThresholds(t1, t2, t3);
    return *layer;
}

// The steps of 4 end at 120 for level 30, and level 31 jumps to 128. Level 0 holds 1 rather than
// 0, so that a ratio of 0 still lies below it and comes out as closed.
TEST(JamDataSetTest, SpeedTableHoldsFourStepsUpToFullSpeed) {
    EXPECT_EQ(kJamSpeedTable[0], 1);
    for (std::uint32_t i = 1; i <= 30; ++i) EXPECT_EQ(kJamSpeedTable[i], std::int32_t(4 * i)) << i;
    EXPECT_EQ(kJamSpeedTable[31], 128);
    EXPECT_EQ(kJamSpeedTable[32], 128);
}

TEST(JamDataSetTest, LevelsGiveClassesByTheLayersThresholds) {
    JamDataSet set(os::Path(), false, false);
    listMaps(set);
    JamLayer& layer = layerWithThresholds(set, 0, 10, 20, 30);
    // A threshold is the last level of its class, so the cases stand on both sides of each
    // boundary: 10 gives class 0 and 11 gives class 1. Level 254 is the highest real level, since
    // 255 means absent.
    const struct {
        std::uint32_t level;
        std::int32_t levelClass;
    } cases[] = {{0, 4}, {1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {30, 2}, {31, 3}, {254, 3}};
    for (const auto& c : cases) EXPECT_EQ(layer.levelClass(c.level), c.levelClass) << c.level;
}

TEST(JamDataSetTest, SpeedFactorsByLevel) {
    JamDataSet set(os::Path(), false, false);
    listMaps(set);
    JamLayer& layer = layerWithThresholds(set, 3, 10, 20, 30);
    // The second output is the level's table value and the first is the 128 it is measured
    // against: level 16 gives 64 out of 128, half speed. Level 40 lies past the table's last
    // index, 32, and gives 1 out of 1.
    const struct {
        std::uint32_t element;
        std::uint8_t level;
        std::int32_t levelClass;
        std::int32_t first;
        std::int32_t second;
    } cases[] = {
        {1, 16, 1, 128, 64},
        {2, 31, 3, 128, 128},
        {3, 32, 3, 128, 128},
        {4, 40, 3, 1, 1},
        // Closed: class 4 and the outputs as they were.
        {5, 0, 4, -7, -7},
        {6, 1, 0, 128, 4},
    };
    for (const auto& c : cases) layer.setLevel(c.element, c.level);
    for (const auto& c : cases) {
        // No level yields -7, so an output left alone can be told from one written.
        std::int32_t first = -7;
        std::int32_t second = -7;
        EXPECT_EQ(set.speedFactor(3, c.element, first, second), c.levelClass) << int(c.level);
        EXPECT_EQ(first, c.first) << int(c.level);
        EXPECT_EQ(second, c.second) << int(c.level);
    }
    std::int32_t first = -7;
    std::int32_t second = -7;
    EXPECT_EQ(set.speedFactor(3, 99, first, second), kJamClassNoInfo) << "an element without level";
    EXPECT_EQ(set.speedFactor(7, 1, first, second), kJamClassNoInfo) << "a map without layer";
    EXPECT_EQ(first, -7);
}

TEST(JamDataSetTest, ClassifySpeedRoundsTheRatioOutOf128) {
    JamDataSet set(os::Path(), false, false);
    listMaps(set);
    layerWithThresholds(set, 0, 10, 20, 30);
    // With a as the base speed, the ratio is r = b x 128 / a, and the level is the first table
    // index whose value is above r. For 50 out of 100, r = 64 is not below level 16's 64, so level
    // 17 is taken, which thresholds 10 and 20 put in class 1.
    const struct {
        std::int32_t a;
        std::int32_t b;
        bool found;
        std::int32_t levelClass;
    } cases[] = {
        // r = 64: the first table value above it is level 17's 68.
        {100, 50, true, 1},
        // r = 0 lies below level 0's 1: closed.
        {100, 0, true, 4},
        // r = 1 is not below level 0's 1 but below level 1's 4.
        {128, 1, true, 0},
        // r = 128 reaches no level: free.
        {100, 100, true, 3},
        // A large b may not overflow into a jam.
        {1, 0x7FFFFFFF, true, 3},
        // No base speed: no information rather than a division by zero.
        {0, 50, false, 5},
        {-3, 50, false, 5},
    };
    for (const auto& c : cases) {
        std::int32_t levelClass = -1;
        EXPECT_EQ(set.classifySpeed(0, c.a, c.b, levelClass), c.found) << c.a << "/" << c.b;
        EXPECT_EQ(levelClass, c.levelClass) << c.a << "/" << c.b;
    }
    // Thresholds around level 17 pin the level the ratio stands for.
    layerWithThresholds(set, 7, 16, 17, 18);
    // b = 53 shows the rounding: 67.84 becomes 68, which is not below level 17's 68, so level 18
    // and class 2 follow, while cutting it to 67 would give class 1. For 49, 62.72 becomes 63 and
    // stops at level 16's 64, class 0.
    const struct {
        std::int32_t b;
        std::int32_t levelClass;
    } pinned[] = {{49, 0}, {50, 1}, {52, 1}, {53, 2}};
    for (const auto& c : pinned) {
        std::int32_t levelClass = -1;
        EXPECT_TRUE(set.classifySpeed(7, 100, c.b, levelClass));
        EXPECT_EQ(levelClass, c.levelClass) << c.b;
    }
    std::int32_t levelClass = -1;
    // Without a layer the output keeps its value, whereas a base speed of zero or less writes
    // class 5; both cases return false.
    EXPECT_FALSE(set.classifySpeed(3, 100, 50, levelClass)) << "a map without layer";
    EXPECT_EQ(levelClass, -1);
}

TEST(JamDataSetTest, HeadersListTheMapsWithARoutingFlagInKeyOrder) {
    JamDataSet set(os::Path(), false, false);
    EXPECT_FALSE(set.hasMapList());
    listMaps(set);
    EXPECT_TRUE(set.hasMapList());
    ASSERT_EQ(set.headerCount(), 3u);
    const std::uint32_t keys[] = {0, 3, 7};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set.keyAt(i), keys[i]);
        EXPECT_EQ(set.headerAt(i)->mapCode, 10 + keys[i]);
        EXPECT_EQ(set.headerAt(i)->stamp, 1000 + keys[i]);
    }
    EXPECT_EQ(set.headerAt(0)->byte0, 0xA0);
    EXPECT_EQ(set.headerAt(0)->byte1, 0x0B);
    EXPECT_EQ(set.headerAt(0)->bounds.y1, 400);
    EXPECT_EQ(set.keyAt(3), JamLayer::kNoKey);
    EXPECT_EQ(set.headerAt(3), nullptr);
    EXPECT_EQ(set.findHeader(1), nullptr) << "a map without routing flag";
    EXPECT_EQ(set.findHeader(2), nullptr) << "a map without description";
    EXPECT_EQ(set.createLayerAt(3), nullptr);
    // The failed lookups above leave no layer behind, although findHeader makes one for a listed
    // key.
    EXPECT_EQ(set.layerCount(), 0u);
}

TEST(JamDataSetTest, ALayerMadeAgainReplacesTheOldOne) {
    JamDataSet set(os::Path(), false, false);
    listMaps(set);
    JamLayer* first = set.createLayerAt(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mapKey(), 3u);
    EXPECT_EQ(first->header(), *set.headerAt(1));
    first->setLevel(5, 9);
    EXPECT_TRUE(set.hasJams());
    EXPECT_TRUE(set.layerHasJams(3));
    EXPECT_EQ(set.layerAt(1), first);
    EXPECT_EQ(set.layerByKey(3), first);

    // findHeader takes the key where createLayerAt took the index, but both make a new layer. The
    // pointer first is not used after this call, because its layer has been replaced.
    JamLayer* second = set.findHeader(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(set.layerByKey(3), second);
    EXPECT_TRUE(second->isEmpty());
    EXPECT_FALSE(set.hasJams());
    EXPECT_EQ(set.layerCount(), 1u);
}

TEST(JamDataSetTest, EveryLevelSetReachesTheChangeListenerWithItsClass) {
    JamDataSet set(os::Path(), false, false);
    listMaps(set);
    JamLayer& layer = layerWithThresholds(set, 7, 10, 20, 30);
    layer.setLevel(1, 5);
    RecordingListener listener;
    // The listener is given to the set, yet the layer made earlier has to report to it. The level
    // set before this line stays unreported.
    set.setChangeListener(&listener);
    layer.setLevel(2, 25);
    layer.setLevel(2, 0);
    layer.removeLevel(1);
    // Level 25 lies between 21 and 30, class 2, and level 0 is class 4. The removal adds no third
    // entry.
    EXPECT_EQ(listener.changes, (std::vector<Change>{{7, 2, 2}, {7, 2, 4}}));
    std::uint8_t level = 0;
    // A closed road is a stored level, so the lookup returns true with 0; a removed element
    // returns false with 255.
    EXPECT_TRUE(layer.level(2, level));
    EXPECT_EQ(level, 0);
    EXPECT_FALSE(layer.level(1, level));
    EXPECT_EQ(level, kJamLevelAbsent);
}

TEST(JamDataSetTest, ACopyOwnsItsLayersAndForgetsListenerAndTable) {
    JamDataSet source(os::Path(u"\\jam"), false, false);
    listMaps(source);
    source.setAreaCenter(os::Point{5, 6});
    source.setAreaRadius(700);
    JamLayer& layer = layerWithThresholds(source, 3, 1, 2, 3);
    layer.setLevelCount(4);
    layer.setIdWidth(12);
    layer.setDeltaWidths(std::make_unique<map::PrefixCodeTable>());
    layer.setLevel(10, 2);
    layer.setLevel(11, 0);
    RecordingListener listener;
    source.setChangeListener(&listener);

    JamDataSet copy(source);
    EXPECT_EQ(copy.folder().text(), source.folder().text());
    EXPECT_EQ(copy.headerCount(), 3u);
    EXPECT_TRUE(copy.hasArea());
    EXPECT_EQ(copy.areaCenter(), (os::Point{5, 6}));
    EXPECT_EQ(copy.areaRadius(), 700u);
    JamLayer* copied = copy.layerByKey(3);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &layer);
    EXPECT_EQ(copied->threshold(2), 3);
    EXPECT_EQ(copied->levelCount(), 4);
    EXPECT_EQ(copied->idWidth(), 12);
    EXPECT_EQ(copied->deltaWidths(), nullptr);
    EXPECT_EQ(copied->levelEntries(), 2u);

    // One level is added and one removed, so a level map shared with the source would show in both
    // lookups below.
    copied->setLevel(12, 1);
    copied->removeLevel(10);
    EXPECT_TRUE(listener.changes.empty()) << "the copy has no change listener";
    std::uint8_t level = 0;
    EXPECT_TRUE(layer.level(10, level));
    EXPECT_FALSE(layer.level(12, level));
}

TEST(JamDataSetTest, BoundsAreTheSquareAroundTheRequestPosition) {
    JamDataSet set(os::Path(), false, false);
    os::Rect r(1, 2, 3, 4);
    set.bounds(r);
    EXPECT_TRUE(r.isNull()) << "no request position";
    set.setAreaCenter(os::Point{1000, 2000});
    set.setAreaRadius(30000);
    set.bounds(r);
    os::Rect expected;
    expected.setAround(os::Point{1000, 2000}, 30000.0f);
    EXPECT_EQ(r.x0, expected.x0);
    EXPECT_EQ(r.y0, expected.y0);
    EXPECT_EQ(r.x1, expected.x1);
    EXPECT_EQ(r.y1, expected.y1);
    EXPECT_FALSE(r.isEmpty());
}

class JamDataFileTest : public ::testing::Test {
protected:
    JamDataFileTest() { root.makeFolder("jam"); }

    // A set with two layers of levels and a header without layer.
    void fill(JamDataSet& set) {
        listMaps(set);
        JamLayer& a = layerWithThresholds(set, 0, 10, 20, 30);
        a.setLevelCount(33);
        a.setIdWidth(20);
        // Levels 0 to 39 cover closed, every side of the three thresholds and values past the
        // level count of 33, which setLevel stores all the same.
        for (std::uint32_t e = 0; e < 40; ++e) a.setLevel(e * 7, static_cast<std::uint8_t>(e));
        JamLayer& b = layerWithThresholds(set, 7, 1, 2, 3);
        b.setLevel(0xFFFFFFFEu, 0);
    }

    std::string file() const { return root.readFile("jam/jams.data"); }

    os::testing::TempDeviceRoot root;
    const os::Path folder{u"\\jam"};
};

TEST_F(JamDataFileTest, ASavedSetLoadsBackWhole) {
    {
        JamDataSet set(folder, true, false);
        fill(set);
        set.setAreaCenter(os::Point{-5, 77});
        set.setAreaRadius(12345);
        EXPECT_TRUE(set.saveIfPersistent());
    }
    JamDataSet loaded(folder, true, false);
    // This set is filled by the same helper but has no folder, so its values do not pass through
    // the file format under test.
    JamDataSet expected(os::Path(), false, false);
    fill(expected);
    ASSERT_EQ(loaded.headerCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.keyAt(i), expected.keyAt(i));
        EXPECT_EQ(*loaded.headerAt(i), *expected.headerAt(i));
    }
    EXPECT_TRUE(loaded.hasArea());
    EXPECT_EQ(loaded.areaCenter(), (os::Point{-5, 77}));
    EXPECT_EQ(loaded.areaRadius(), 12345u);
    ASSERT_EQ(loaded.layerCount(), 2u);
    for (const std::uint32_t key : {0u, 7u}) {
        JamLayer* got = loaded.layerByKey(key);
        JamLayer* want = expected.layerByKey(key);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->mapKey(), key);
        EXPECT_EQ(got->header(), want->header());
        for (std::uint32_t t = 0; t < 3; ++t) EXPECT_EQ(got->threshold(t), want->threshold(t));
        EXPECT_EQ(got->levelCount(), want->levelCount());
        EXPECT_EQ(got->idWidth(), want->idWidth());
        EXPECT_EQ(got->levelEntries(), want->levelEntries());
        // The walk covers the expected levels only; the equal entry counts checked above rule out
        // extra ones in the loaded layer.
        want->forEachLevel([&](std::uint32_t element, std::uint8_t level, std::int32_t levelClass) {
            std::uint8_t v = 0;
            EXPECT_TRUE(got->level(element, v));
            EXPECT_EQ(v, level);
            EXPECT_EQ(got->levelClass(v), levelClass);
        });
    }
    // The loaded layers report to the set's listener as made ones do.
    RecordingListener listener;
    loaded.setChangeListener(&listener);
    loaded.layerByKey(7)->setLevel(3, 2);
    // The thresholds 1, 2 and 3 came from the file, so level 2 is class 1 only if they were
    // restored.
    EXPECT_EQ(listener.changes, (std::vector<Change>{{7, 3, 1}}));
}

TEST_F(JamDataFileTest, ACopyPlacedInAnotherFolderSavesThere) {
    root.makeFolder("jam2");
    // Declared ahead of the sets that are given its address, so that it outlives them.
    os::Mutex storeLock;
    JamDataSet current(folder, true, false, &storeLock);
    fill(current);
    current.save();
    const std::string saved = file();
    JamDataSet next(current);
    // The folder changes before the new level is set and saved, so the first file must keep its
    // bytes and the level may show up only in the second folder.
    next.setFolder(os::Path(u"\\jam2"));
    next.layerByKey(7)->setLevel(1, 1);
    EXPECT_TRUE(next.saveIfPersistent());
    EXPECT_EQ(file(), saved);
    JamDataSet loaded(os::Path(u"\\jam2"), true, false, &storeLock);
    std::uint8_t level = 0;
    ASSERT_NE(loaded.layerByKey(7), nullptr);
    EXPECT_TRUE(loaded.layerByKey(7)->level(1, level));
    EXPECT_EQ(level, 1);
}

TEST_F(JamDataFileTest, ASetWithoutAreaStillWritesItsCenterAndRadius) {
    JamDataSet set(folder, true, false);
    set.setAreaRadius(0x01020304);
    set.save();
    const std::string bytes = file();
    // Magic 4, version 1, center 8, area flag 1, radius 4, header count 4 and layer count 4 make
    // 26 bytes. The explicit length is needed because the literal contains zero bytes, where a
    // plain conversion would stop. The flag is 0 although a radius was set.
    const std::string expected(
        "SJDS\x05"
        "\0\0\0\0\0\0\0\0"
        "\0"
        "\x04\x03\x02\x01"
        "\0\0\0\0"
        "\0\0\0\0",
        26);
    EXPECT_EQ(bytes, expected);
}

TEST_F(JamDataFileTest, TheFileLayoutIsLittleEndianInFieldOrder) {
    JamDataSet set(folder, true, false);
    std::vector<std::optional<JamMapDescription>> maps(3);
    maps[2] = description(0x1234, 0xA1B2C3D4u, 1, 0);
    set.rebuildHeaders(maps);
    set.setAreaCenter(os::Point{1, -1});
    set.setAreaRadius(2);
    JamLayer* layer = set.findHeader(2);
    layer->setThresholds(4, 5, 6);
    layer->setLevelCount(7);
    layer->setIdWidth(8);
    layer->setLevel(0x0A0B0C0D, 9);
    set.save();
    // Code 2, raw bytes 2, stamp 4, bounds 16 and flag 1 make the 25 bytes of a header. The
    // description's second flag has no place in it.
    const std::string header(
        "\x34\x12\xA0\x0B\xD4\xC3\xB2\xA1"
        "\x9C\xFF\xFF\xFF\x38\xFF\xFF\xFF\x2C\x01\0\0\x90\x01\0\0"
        "\x01",
        25);
    // The header is stored twice, in the header list and in the layer's body. The key 2 likewise
    // stands before the layer and again behind the header in its body.
    const std::string expected =
        std::string("SJDS\x05\x01\0\0\0\xFF\xFF\xFF\xFF\x01\x02\0\0\0", 18) +
        std::string("\x01\0\0\0\x02\0\0\0", 8) + header + std::string("\x01\0\0\0\x02\0\0\0", 8) + header +
        std::string("\x02\0\0\0\x04\x05\x06\x07\x08\x01\0\0\0\x0D\x0C\x0B\x0A\x09", 18);
    EXPECT_EQ(file(), expected);
}

TEST_F(JamDataFileTest, ABadFileIsDeletedAndTheSetStartsEmpty) {
    {
        JamDataSet set(folder, true, false);
        fill(set);
        set.save();
    }
    const std::string good = file();
    std::string version4 = good;
    version4[4] = 4;
    std::string badMagic = good;
    badMagic[0] = 'X';
    // The first layer's entry count raised past the bytes that follow.
    std::string bigCount = good;
    // The bytes ahead of that count: 22 up to the header list, 3 x 29 for keys and headers, then
    // layer count, key, header, the body's own key and five parameter bytes, 151 in all.
    const std::size_t countAt = 4 + 1 + 8 + 1 + 4 + 4 + 3 * 29 + 4 + 4 + 25 + 4 + 5;
    // The last byte of a little-endian count is its highest, so this adds 0x10000000 entries.
    bigCount[countAt + 3] = '\x10';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 4", version4},
        {"another magic", badMagic},
        {"cut inside a layer", good.substr(0, good.size() - 3)},
        {"cut inside the magic", good.substr(0, 3)},
        {"empty", std::string()},
        {"entry count past the end", bigCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the failed load of the case before has deleted it.
        root.writeFile("jam/jams.data", c.bytes);
        JamDataSet set(folder, true, false);
        EXPECT_EQ(set.headerCount(), 0u);
        EXPECT_EQ(set.layerCount(), 0u);
        EXPECT_FALSE(set.hasJams());
        EXPECT_FALSE(root.existsOnHost("jam/jams.data"));
    }
    EXPECT_FALSE(JamDataSet(folder, true, false).loadIfPersistent()) << "no file";
}

TEST_F(JamDataFileTest, ANonPersistentSetNeitherLoadsNorSaves) {
    {
        JamDataSet set(folder, true, false);
        fill(set);
        set.save();
    }
    // The file is valid, so an empty set means that no load took place; a failed load would also
    // have deleted the file, which is still there at the end.
    JamDataSet set(folder, false, false);
    EXPECT_EQ(set.headerCount(), 0u);
    EXPECT_FALSE(set.loadIfPersistent());
    EXPECT_FALSE(set.saveIfPersistent());
    EXPECT_TRUE(root.existsOnHost("jam/jams.data"));
}

TEST_F(JamDataFileTest, AFreshSetDeletesItsFileAndTheMapFiles) {
    // A file holding just "x" is no valid set, so jams.data would vanish after a failed load as
    // well. It is the map files that show the effect of the third constructor argument.
    for (const char* name : {"jams.data", "map_0", "map_7", "map_7.wit", "wts.data", "other"})
        root.writeFile(std::string("jam/") + name, "x");
    JamDataSet set(folder, true, true);
    for (const char* gone : {"jams.data", "map_0", "map_7", "map_7.wit"})
        EXPECT_FALSE(root.existsOnHost(std::string("jam/") + gone)) << gone;
    for (const char* kept : {"wts.data", "other"})
        EXPECT_TRUE(root.existsOnHost(std::string("jam/") + kept)) << kept;
    EXPECT_EQ(set.headerCount(), 0u);
}

}  // namespace
}  // namespace services::traffic
