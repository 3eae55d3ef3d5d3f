/*
 * Lays out small map folders under a temporary device root, opens WeightsDataSet over them and
 * checks which stores open, which files remain and which bytes are saved. The store files come
 * from JamValueFile itself and the weights file from swfs, so the tests can put the two in or out
 * of step. Values are read back through valuesOf, and host paths such as "wts/map_0" stand for the
 * device folder "\wts".
 */
#include "services/traffic/WeightsDataSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "services/traffic/JamValueFile.h"

namespace services::traffic {
namespace {

// The count is taken from flags, so a file that contradicts itself is made by cutting the result:
// swfs({1}) is 4 + 1 + 4 + 1 = 10 bytes, its only flag at offset 9.
std::string swfs(std::vector<std::uint8_t> flags, std::uint8_t version = 0) {
    std::string s = "SWFS";
    s.push_back(static_cast<char>(version));
    const auto n = static_cast<std::uint32_t>(flags.size());
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(n >> (8 * i)));
    for (const std::uint8_t f : flags) s.push_back(static_cast<char>(f));
    return s;
}

// A null store and a key without values both give an empty vector, so a test that must tell them
// apart checks the pointer first.
std::vector<std::uint32_t> valuesOf(JamValueStore* store, std::uint32_t key) {
    std::vector<std::uint32_t> out;
    if (store != nullptr) store->getValues(key, out);
    return out;
}

class WeightsDataSetTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("wts"); }

    // The store of map in folder, holding the group {map, 1} under key 1.
    void writeStore(const os::Path& folder, std::uint32_t map) {
        JamValueFile store(WeightsDataSet::mapBase(folder, map));
        store.clearValues();
        // appendValues runs first, as the argument, and what it returns is what ties key 1 to the
        // group.
        store.addKey(1, store.appendValues({map, 1}));
        store.commit();
    }
    bool exists(const std::string& name) const { return root_.existsOnHost("wts/" + name); }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\wts"};
};

TEST_F(WeightsDataSetTest, TheWeightsFileNamesTheMapsWhoseStoresOpen) {
    writeStore(folder_, 0);
    writeStore(folder_, 2);
    // Three flags make three maps: 0 and 2 open, 1 is null by its flag, and 3 is null because it
    // lies past the count.
    root_.writeFile("wts/wts.data", swfs({1, 0, 1}));
    WeightsDataSet set(folder_, true, false);
    ASSERT_EQ(set.mapCount(), 3u);
    ASSERT_NE(set.store(0), nullptr);
    ASSERT_NE(set.store(2), nullptr);
    EXPECT_EQ(set.store(0)->basePath().text(), os::String(u"\\wts\\map_0"));
    EXPECT_EQ(set.store(2)->basePath().text(), os::String(u"\\wts\\map_2"));
    EXPECT_EQ(set.store(1), nullptr);
    EXPECT_EQ(set.store(3), nullptr);
    EXPECT_EQ(valuesOf(set.store(2), 1), (std::vector<std::uint32_t>{2, 1}));
    // A store opened from the list is not in direct-read mode, unlike one that storeFor has just
    // made.
    EXPECT_FALSE(set.store(2)->directRead());
}

TEST_F(WeightsDataSetTest, ADamagedWeightsFileGoesWithEveryMapFile) {
    struct Case {
        const char* name;
        std::string bytes;
        bool load, erase;
    };
    // Nine bytes keep the count of 1 but lose its flag, and seven end two bytes short of a whole
    // count. The last case is a sound file with load off, so only the erase flag can account for
    // its removal.
    const Case cases[] = {
        {"version 1", swfs({1}, 1), true, false},
        {"magic", "SWFT" + swfs({1}).substr(4), true, false},
        {"more maps than bytes", swfs({1}).substr(0, 9), true, false},
        {"cut in the count", swfs({1}).substr(0, 7), true, false},
        {"deleted on request", swfs({1}), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(folder_, 0);
        // Map 7 lies beyond the single map the weights file counts, so its files go only if the
        // deletion works from names in the folder, not from the list.
        writeStore(folder_, 7);
        // This name does not begin with "map", so it must outlive the deletion.
        root_.writeFile("wts/levels.data", "kept");
        root_.writeFile("wts/wts.data", c.bytes);
        WeightsDataSet set(folder_, c.load, c.erase);
        EXPECT_EQ(set.mapCount(), 0u);
        for (const char* name : {"wts.data", "map_0", "map_0.scht", "map_0.schd", "map_7", "map_7.schd"}) {
            EXPECT_FALSE(exists(name)) << name;
        }
        EXPECT_TRUE(exists("levels.data"));
    }
    // Without the load flag the files stay and nothing opens.
    writeStore(folder_, 0);
    root_.writeFile("wts/wts.data", swfs({1}));
    WeightsDataSet idle(folder_, false, false);
    EXPECT_EQ(idle.mapCount(), 0u);
    EXPECT_TRUE(exists("wts.data"));
    EXPECT_TRUE(exists("map_0"));
}

TEST_F(WeightsDataSetTest, StoresMadeForAMapAreSavedAsPresenceBytes) {
    {
        // With no weights file in the folder the load fails and the set starts empty; storeFor
        // then has to grow it.
        WeightsDataSet set(folder_, true, false);
        JamValueFile* store = set.storeFor(3);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->directRead());
        EXPECT_EQ(set.storeFor(3), store);
        EXPECT_EQ(store->basePath().text(), os::String(u"\\wts\\map_3"));
        store->clearValues();
        store->addKey(1, store->appendValues({5}));
        // Map 1 gets a store but no values: its flag must still be saved as 1, and its key 1 must
        // read back empty.
        set.storeFor(1);
        set.commitAll();
        EXPECT_FALSE(store->directRead());
        set.save();
    }
    // The highest map made is 3, so four flags are written, with 0 for maps 0 and 2.
    EXPECT_EQ(root_.readFile("wts/wts.data"), swfs({0, 1, 0, 1}));
    WeightsDataSet loaded(folder_, true, false);
    EXPECT_EQ(valuesOf(loaded.store(3), 1), std::vector<std::uint32_t>{5});
    ASSERT_NE(loaded.store(1), nullptr);
    EXPECT_EQ(valuesOf(loaded.store(1), 1), std::vector<std::uint32_t>{});
}

TEST_F(WeightsDataSetTest, ACopyClonesEveryStoreIntoItsOwnFolder) {
    writeStore(folder_, 0);
    writeStore(folder_, 2);
    root_.writeFile("wts/wts.data", swfs({1, 0, 1}));
    root_.makeFolder("next");
    const WeightsDataSet current(folder_, true, false);
    WeightsDataSet next(os::Path(u"\\next"), current);
    EXPECT_EQ(next.folder().text(), os::String(u"\\next"));
    ASSERT_EQ(next.mapCount(), 3u);
    EXPECT_EQ(next.store(1), nullptr);
    ASSERT_NE(next.store(2), nullptr);
    EXPECT_EQ(next.store(2)->basePath().text(), os::String(u"\\next\\map_2"));

    // The copy changes alone.
    JamValueFile* store = next.store(2);
    store->clearValues();
    store->addKey(1, store->appendValues({9}));
    // Only the copy is refilled and committed; current must go on giving {2, 1} from its own
    // files, and the copy's untouched map 0 its cloned values.
    next.commitAll();
    EXPECT_EQ(valuesOf(next.store(2), 1), std::vector<std::uint32_t>{9});
    EXPECT_EQ(valuesOf(current.store(2), 1), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(valuesOf(next.store(0), 1), (std::vector<std::uint32_t>{0, 1}));

    // Into a folder that is not there no store can be cloned.
    WeightsDataSet lost(os::Path(u"\\missing"), current);
    EXPECT_EQ(lost.store(0), nullptr);
    EXPECT_EQ(lost.store(2), nullptr);
}

}  // namespace
}  // namespace services::traffic
