/*
 * Checks how a store's current set, its pending set and the files on disk move together over
 * commit, clear, reload and discard. The tests write through beginUpdate or a source's accessors,
 * mark the pending set and commit, then read the result through a MapTrafficSource. A source
 * answers from the sets that were current when it was made, so a test builds a new one to see a
 * commit and keeps an old one to show that nothing changes under a reader. Folder numbers start at
 * 0 for each fixture, which lets the tests name the folders they expect.
 */
#include "services/traffic/JamStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/testing/QuietTraffic.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamValueFile.h"
#include "services/traffic/LevelsDataSet.h"
#include "services/traffic/MapTrafficSource.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/WeightsDataSet.h"

namespace services::traffic {
namespace {

// A client of kind 1 for the map sources to forward to.
class Client final : public app::testing::QuietTrafficSource {
public:
    std::int32_t kinds() override { return app::TrafficKind::kOnlineJams; }
};

// Keeps a copy of what each visit passes, so that a test can count the elements and compare their
// classes after the drawing call has returned.
class Levels final : public app::JamLevelVisitor {
public:
    void visitLevel(std::uint32_t element, std::uint8_t level, std::int32_t levelClass) override {
        seen.push_back({element, level, levelClass});
    }
    struct Seen {
        std::uint32_t element;
        std::uint8_t level;
        std::int32_t levelClass;
    };
    std::vector<Seen> seen;
};

// The three stores of a client over a cache folder of a device root of
// their own; map 2 of the map set carries jams, with thresholds 10/20/30.
class JamStoreTest : public ::testing::Test {
protected:
    JamStoreTest() = default;

    // Returned as a set because a directory is listed in no fixed order; a test can then compare
    // the whole content of a folder at once.
    std::set<std::string> filesIn(const std::string& relative) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_.hostOf(relative)))
            names.insert(e.path().filename().string());
        return names;
    }
    // "cache/<folder>" of the store's current folder.
    static std::string currentFolderOf(const SessionStore& s) {
        // Device paths use backslashes while the host checks use slashes, so only the last part is
        // taken over: a path ending in \store_jam_0 gives cache/store_jam_0.
        const std::string path = os::toUtf8String(s.currentFolder().text());
        return "cache/" + path.substr(path.find_last_of('\\') + 1);
    }

    // Sets the level of element in map 2 of the jam store's pending set.
    void setLevel(JamDataStore& store, std::uint32_t element, std::uint8_t level) {
        // Repeated calls before a commit reach the same pending set, so several levels can be
        // gathered in one update.
        JamDataSet* pending = store.beginUpdate();
        // Only the first call on a set without a map list builds one. Of its three entries just
        // index 2 is filled, so map 2 is the only one with bounds and a layer to find. Rebuilding
        // on later calls could disturb the levels already set.
        if (!pending->hasMapList()) {
            std::vector<std::optional<JamMapDescription>> maps(3);
            maps[2].emplace();
            maps[2]->flag = 1;
            maps[2]->bounds = os::Rect(0, 0, 1000, 1000);
            pending->rebuildHeaders(maps);
        }
        JamLayer* layer = pending->layerByKey(2);
        if (layer == nullptr) {
            layer = pending->findHeader(2);
            layer->setThresholds(10, 20, 30);
        }
        layer->setLevel(element, level);
        // Without the mark commit would delete the pending set unsaved, and the level would be
        // lost without an error.
        pending->setUpdating(true);
    }

    // Makes a new source on each call, so it answers from the sets current at that moment; a test
    // that needs an older state has to hold on to its source.
    MapTrafficSource source(std::uint32_t map = 2) {
        return MapTrafficSource(client_, jams_, weights_, levels_, map, 0);
    }

    // The members are built in this order: the root must exist and the folder counter be reset
    // before a store opens its folder. They are destroyed in reverse, so the stores go while the
    // root is still there.
    os::testing::TempDeviceRoot root_;
    // Folder numbers from 0 for every test; the stores make the folder.
    bool counted_ = (SessionStore::resetFolderCounter(), true);
    os::Path cache_ = os::Path(u"\\cache");
    Client client_;
    // Opened without fresh, the jam and weights stores stay empty until a test calls
    // reload(false). The levels store has read its file by then, so its test needs no reload.
    JamDataStore jams_{cache_, false};
    JamWeightsStore weights_{cache_, false};
    JamLevelsStore levels_{cache_, false};
};

TEST_F(JamStoreTest, ACommitPublishesTheMarkedSetWhileOlderReadersKeepTheirs) {
    jams_.reload(false);
    // Held by pointer so that the test can end this reader halfway through, while the source made
    // after the commit lives on.
    auto before = std::make_unique<MapTrafficSource>(client_, jams_, weights_, levels_, 2, 0);
    setLevel(jams_, 40, 16);
    // Not yet committed: nobody sees it.
    std::int32_t a = 0, b = 0;
    // The level is already in the pending set here, and the answer is still 5, the one given for
    // an element without data. The temporary source is gone at the end of the statement, so it
    // does not keep the first set alive.
    EXPECT_EQ(source().jamLevel(40, a, b), 5);
    jams_.commit();

    MapTrafficSource after = source();
    EXPECT_EQ(after.jamLevel(40, a, b), 1);
    EXPECT_EQ(a, 128);
    EXPECT_EQ(b, 64);
    EXPECT_TRUE(after.hasData(app::TrafficKind::kAll));
    EXPECT_FALSE(after.hasData(app::TrafficKind::kTmc));
    std::int32_t speedClass = -1;
    EXPECT_TRUE(after.speedClass(100, 50, speedClass));
    EXPECT_EQ(speedClass, 1);
    // The source made before the commit still answers from the old set.
    EXPECT_EQ(before->jamLevel(40, a, b), 5);
    EXPECT_FALSE(before->hasData(app::TrafficKind::kAll));

    // The commit saved jams.data in the new folder, which the index names
    // now; the first folder goes with its last reader.
    const std::string folder = currentFolderOf(*jams_.sessionStore());
    EXPECT_TRUE(root_.existsOnHost(folder + "/jams.data"));
    EXPECT_NE(folder, "cache/store_jam_0");
    EXPECT_TRUE(root_.existsOnHost("cache/store_jam_0"));
    // The last reference to the first set goes with this source, and the store's deleter then
    // removes the folder. The new current folder must not be touched by that.
    before.reset();
    EXPECT_FALSE(root_.existsOnHost("cache/store_jam_0"));
    EXPECT_TRUE(root_.existsOnHost(folder + "/jams.data"));
}

TEST_F(JamStoreTest, CommitWithoutAMarkedSetChangesNothing) {
    jams_.reload(false);
    jams_.commit();  // no pending set at all
    EXPECT_EQ(currentFolderOf(*jams_.sessionStore()), "cache/store_jam_0");

    JamDataSet* unmarked = jams_.beginUpdate();
    EXPECT_EQ(jams_.beginUpdate(), unmarked);  // one pending set per update
    // A change that would show in the current set if the pending one were not a copy, or if commit
    // published it without the mark.
    unmarked->setAreaCenter(os::Point{5, 5});
    jams_.commit();
    EXPECT_EQ(jams_.pending(), nullptr);
    EXPECT_FALSE(jams_.current()->hasArea());
    // Deleted unsaved, its folder with it.
    EXPECT_EQ(currentFolderOf(*jams_.sessionStore()), "cache/store_jam_0");
    EXPECT_FALSE(root_.existsOnHost("cache/store_jam_1"));
}

TEST_F(JamStoreTest, AfterClearAMapSourceKnowsNothing) {
    jams_.reload(false);
    setLevel(jams_, 40, 0);
    jams_.commit();
    std::int32_t a = 7, b = 7;
    // Level 0 gives 4 and not 5, so the element is known before the clear and the 5 further down
    // can only come from the clear.
    EXPECT_EQ(source().jamLevel(40, a, b), 4);

    jams_.clear();
    weights_.clear();
    levels_.clear();
    MapTrafficSource cleared = source();
    EXPECT_FALSE(cleared.hasData(app::TrafficKind::kAll));
    EXPECT_EQ(cleared.jamLevel(40, a, b), 5);
    // The accessors still exist over the null sets and answer with 0 records and tag 255, so
    // callers need no null check after a clear.
    EXPECT_EQ(cleared.weightsAccessor()->recordCount(), 0u);
    EXPECT_EQ(cleared.jamAccessor()->tagByte(), 255);
    // The cleared levels set counts as made for the routing profile.
    EXPECT_TRUE(levels_.current()->stateClear());
}

TEST_F(JamStoreTest, ReloadFreshDeletesTheJamFileAndTheMapFiles) {
    jams_.reload(false);
    setLevel(jams_, 1, 20);
    jams_.commit();
    const std::string folder = currentFolderOf(*jams_.sessionStore());
    // Files put beside jams.data show what a fresh reload picks: the two map_ names must go with
    // jams.data, while a name of another kind has to survive.
    root_.writeFile(folder + "/map_0", "x");
    root_.writeFile(folder + "/map_7.wit", "x");
    root_.writeFile(folder + "/other", "x");
    ASSERT_TRUE(root_.existsOnHost(folder + "/jams.data"));

    jams_.reload(false);  // the saved set comes back
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(source().jamLevel(1, a, b), 1);

    jams_.reload(true);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"other"}));
    EXPECT_EQ(source().jamLevel(1, a, b), 5);
}

TEST_F(JamStoreTest, DiscardDropsThePendingSetAndItsFolder) {
    jams_.reload(false);
    setLevel(jams_, 1, 20);
    jams_.discard();
    EXPECT_EQ(jams_.pending(), nullptr);
    // With nothing pending this commit does nothing; it shows that a discarded level cannot come
    // back through a later commit.
    jams_.commit();
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(source().jamLevel(1, a, b), 5);
    EXPECT_FALSE(root_.existsOnHost("cache/store_jam_1"));
}

TEST_F(JamStoreTest, TheLiveWeightsAccessorWritesThePendingSetTheSnapshotReadsTheCurrent) {
    weights_.reload(false);
    {
        // One source has both sides: weightsAccessor writes into the pending set, while
        // jamAccessor reads the set that was current when the source was made.
        MapTrafficSource writer = source(3);
        app::JamValueAccessor& live = *writer.weightsAccessor();
        // The start index returned for the group has to be passed on to addKey, since the key
        // leads to the values only through it.
        const std::uint32_t start = live.appendValues({5});
        live.addKey(77, start);
        live.setTagByte(9);
        std::vector<std::uint32_t> values;
        // The snapshot sees nothing of the update.
        EXPECT_EQ(writer.jamAccessor()->getValues(77, values), 0u);
        EXPECT_EQ(writer.jamAccessor()->tagByte(), 255);
    }
    // The accessor's writes have not marked the set here, so the test does it; beginUpdate returns
    // the pending set that already holds the writes.
    weights_.beginUpdate()->setUpdating(true);
    weights_.commit();

    MapTrafficSource reader = source(3);
    std::vector<std::uint32_t> values;
    EXPECT_EQ(reader.jamAccessor()->getValues(77, values), 1u);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(reader.jamAccessor()->tagByte(), 9);
    // Written to wts.data and map_3 in the new current folder.
    const std::string folder = currentFolderOf(weights_.sessionStore());
    EXPECT_TRUE(root_.existsOnHost(folder + "/wts.data"));
    EXPECT_TRUE(root_.existsOnHost(folder + "/map_3"));

    // A restart finds them.
    JamWeightsStore again(cache_, false);
    // A second store over the same folder starts empty and reads the saved files only in this
    // reload, so the values found below come from disk.
    again.reload(false);
    ASSERT_NE(again.current()->store(3), nullptr);
    EXPECT_EQ(again.current()->store(3)->getValues(77, values), 1u);
}

TEST_F(JamStoreTest, TheLevelsAccessorQueriesTheSetItTookAndEditsThePendingOne) {
    MapTrafficSource first = source(1);
    app::JamLevelAccessor& levels = *first.levelsAccessor();
    levels.setByteMapValue(4, 44);
    levels.setParameterA(12);
    std::uint8_t value = 0;
    EXPECT_FALSE(levels.byteMapValue(4, value));
    levels_.beginUpdate()->setUpdating(true);
    levels_.commit();
    // Still false after the commit, because the accessor queries the set it took at the start; the
    // value 44 shows only in a source made later.
    EXPECT_FALSE(levels.byteMapValue(4, value));

    MapTrafficSource second = source(1);
    ASSERT_TRUE(second.levelsAccessor()->byteMapValue(4, value));
    EXPECT_EQ(value, 44);
    ASSERT_TRUE(second.extraAccessor()->parameterA(value));
    EXPECT_EQ(value, 12);
    // levels.data lies in the data directory itself.
    EXPECT_TRUE(root_.existsOnHost("cache/levels.data"));
    JamLevelsStore again(cache_, false);
    EXPECT_TRUE(again.current()->byteValue(1, 4, value));
}

TEST_F(JamStoreTest, DrawingVisitsTheMapsLevelsOnlyWhereItsLayerMeetsTheRectangle) {
    jams_.reload(false);
    setLevel(jams_, 3, 15);
    setLevel(jams_, 4, 0);
    jams_.commit();
    MapTrafficSource s = source();
    struct Case {
        os::Rect rectangle;
        std::int32_t flags;
        std::size_t seen;
    };
    // The flag and the rectangle are varied one at a time: both elements are seen with flag 1
    // inside the bounds 0 to 1000, none with flag 0 and none outside the bounds.
    const Case cases[] = {
        {os::Rect(500, 500, 600, 600), 1, 2},
        {os::Rect(500, 500, 600, 600), 0, 0},
        {os::Rect(2000, 2000, 3000, 3000), 1, 0},
    };
    for (const Case& c : cases) {
        Levels drawn;
        s.drawJams(c.rectangle, drawn, c.flags);
        EXPECT_EQ(drawn.seen.size(), c.seen);
        Levels looked;
        s.extraAccessor()->visitLevels(c.rectangle, looked, c.flags);
        EXPECT_EQ(looked.seen.size(), c.seen);
    }
    Levels drawn;
    // The rectangle is compared with the layer's bounds and not with single elements, so a small
    // corner of 10 by 10 still visits both. Level 15 comes with class 1 and level 0 with class 4.
    s.drawJams(os::Rect(0, 0, 10, 10), drawn, 1);
    ASSERT_EQ(drawn.seen.size(), 2u);
    for (const Levels::Seen& seen : drawn.seen) EXPECT_EQ(seen.levelClass, seen.element == 3 ? 1 : 4);
}

TEST(UserJamDataStoreTest, TheStoreOfAJamSourceOfItsOwnKeepsNothingOnDisk) {
    os::testing::TempDeviceRoot root;
    JamDataStore store;
    EXPECT_EQ(store.sessionStore(), nullptr);
    JamDataSet* pending = store.beginUpdate();
    std::vector<std::optional<JamMapDescription>> maps(1);
    maps[0].emplace();
    maps[0]->flag = 1;
    pending->rebuildHeaders(maps);
    pending->findHeader(0)->setLevel(5, 0);
    pending->setUpdating(true);
    store.commit();
    EXPECT_TRUE(store.current()->hasJams());
    EXPECT_FALSE(store.current()->isPersistent());
    // A store with files would load its saved set here; this one has none, so the same call leaves
    // it without jams.
    store.reload(false);
    EXPECT_FALSE(store.current()->hasJams());
}

}  // namespace
}  // namespace services::traffic
