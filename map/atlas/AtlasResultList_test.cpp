// The joined list of several maps' answers: numbering across the maps,
// routing of later questions to the map an item came from, and the maps'
// uses given back for dropped and destroyed answers.
#include "map/atlas/AtlasResultList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/TownAtlas.h"

namespace map {
namespace {

// One map's answer: count items; every call is written to the shared log
// as "<name>.<operation>[<local index>]".
class RecordingList : public MapObjectList {
public:
    // The log is held by reference and must outlive the list, since the destructor still writes to
    // it.
    RecordingList(std::string name, std::uint32_t count, std::vector<std::string>& log)
        : name_(std::move(name)), count_(count), log_(log) {}
    // Logging the destruction lets a test see when an answer goes and in which order.
    ~RecordingList() override { log_.push_back(name_ + ".gone"); }

    // Not logged, so after add() the log shows destructions only.
    std::uint32_t count() override { return count_; }
    // Leaves the item untouched, so a map number found in it afterwards was written by the joined
    // list.
    bool get(std::uint32_t index, ObjectInfo&, std::uint32_t) override {
        log_.push_back(name_ + ".get" + std::to_string(index));
        return true;
    }
    void setReference(const os::Point& point) override {
        MapObjectList::setReference(point);
        log_.push_back(name_ + ".reference");
    }
    os::StringMap* readContacts(const ObjectInfo&) override {
        log_.push_back(name_ + ".contacts");
        return nullptr;
    }
    std::uint32_t readPoints(const ObjectInfo&, os::Point*, std::uint32_t) override {
        log_.push_back(name_ + ".points");
        // Any value but 0 would do: 0 is what the joined list returns when no entry matches.
        return 7;
    }

private:
    std::string name_;
    std::uint32_t count_;
    std::vector<std::string>& log_;
};

// Gives each test an opened atlas of three maps and one log shared by all recording answers. The
// maps are real so that their use counts can be checked, while the answers are fakes.
class AtlasResultListTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the classes are registered before SetUp()
    // opens an atlas.
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    void SetUp() override {
        // Three places give the map numbers 0 to 2 that the tests take.
        std::vector<testing::TownPlace> places;
        for (int i = 0; i < 3; ++i) {
            places.push_back({"t" + std::to_string(i) + ".ym2",
                              testing::townMap(u"Springfield", 1000, 1000, {u"P"}),
                              {},
                              0});
        }
        // The atlas has to be on disk before the location's stream source and the Atlas are made
        // from it.
        testing::writeTownAtlas(root_, "town", places);
        MapFileLocation location;
        location.path = os::String(u"\\town\\Index.yti");
        location.streamSource = Map::createStreamSource(location);
        atlas_ = std::make_unique<Atlas>(location);
        ASSERT_TRUE(atlas_->open(0));
    }

    // Takes map n for use, as a query does before asking it.
    Map* take(std::uint32_t n) {
        // Each use taken here is handed on to add(), so the tests never release a map themselves.
        Map* m = atlas_->getMapAll(n, AtlasMapTable::kUse);
        EXPECT_NE(m, nullptr) << n;
        return m;
    }

    std::unique_ptr<MapObjectList> answer(const char* name, std::uint32_t count) {
        return std::make_unique<RecordingList>(name, count, log_);
    }

    // Members go in reverse order, so the atlas is destroyed before the directory that holds its
    // files.
    os::testing::TempDeviceRoot root_;
    std::unique_ptr<Atlas> atlas_;
    std::vector<std::string> log_;
};

TEST_F(AtlasResultListTest, ItemsAreNumberedAcrossTheMapsThatAnswered) {
    auto list = std::make_unique<AtlasResultList>(*atlas_, 3);
    // The middle map answers with nothing, so entry positions and map numbers differ: map 2 ends
    // up as the second entry.
    list->add(take(0), 0, answer("a", 2));
    list->add(take(1), 1, answer("b", 0));
    list->add(take(2), 2, answer("c", 3));

    // The empty answer went at once, and its map is free again.
    EXPECT_EQ(log_, std::vector<std::string>{"b.gone"});
    EXPECT_FALSE(atlas_->mapState(1).held());
    EXPECT_TRUE(atlas_->mapState(0).held());
    EXPECT_TRUE(atlas_->mapState(2).held());
    ASSERT_EQ(list->entries().size(), 2u);
    EXPECT_EQ(list->count(), 5u);

    // Index 3 skips the two items of "a" and becomes local index 1 of "c", so the call is c.get1
    // and the map number is 2.
    const struct {
        std::uint32_t index;
        const char* call;
        std::uint32_t mapNumber;
    } cases[] = {
        {0, "a.get0", 0}, {1, "a.get1", 0}, {2, "c.get0", 2}, {3, "c.get1", 2}, {4, "c.get2", 2},
    };
    for (const auto& c : cases) {
        log_.clear();
        ObjectInfo item;
        // 99 is no map of this atlas, so a right number afterwards shows that get() set it.
        item.mapNumber = 99;
        EXPECT_TRUE(list->get(c.index, item, 0)) << c.index;
        EXPECT_EQ(log_, std::vector<std::string>{c.call}) << c.index;
        EXPECT_EQ(item.mapNumber, c.mapNumber) << c.index;
    }

    // An index at the total asks no map.
    log_.clear();
    ObjectInfo past;
    // The total is 2 + 0 + 3 = 5, so 4 is the last valid index.
    EXPECT_FALSE(list->get(5, past, 0));
    EXPECT_TRUE(log_.empty());

    // Destroying the list destroys every answer, then frees each map.
    log_.clear();
    list.reset();
    EXPECT_EQ(log_, (std::vector<std::string>{"a.gone", "c.gone"}));
    // Map 1 gave its use back in add() and the other two in the destructor, so all three counts
    // must be zero.
    for (std::uint32_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(atlas_->mapState(n).held()) << n;
        EXPECT_EQ(atlas_->mapState(n).useCount(), 0u) << n;
    }
}

// Maps 0 and 2 are entries 0 and 1, so a lookup by position instead of map number would miss map
// 2.
TEST_F(AtlasResultListTest, LaterQuestionsGoToTheMapTheItemNames) {
    AtlasResultList list(*atlas_, 2);
    list.add(take(0), 0, answer("a", 1));
    list.add(take(2), 2, answer("c", 1));

    list.setReference(os::Point{100, 200});
    EXPECT_EQ(log_, (std::vector<std::string>{"a.reference", "c.reference"}));
    // The joined list keeps the point for itself as well as passing it on.
    EXPECT_EQ(list.reference(), (os::Point{100, 200}));

    const struct {
        std::uint32_t mapNumber;
        std::vector<std::string> calls;
        std::uint32_t points;
    } cases[] = {
        {2, {"c.contacts", "c.points"}, 7},
        {0, {"a.contacts", "a.points"}, 7},
        {1, {}, 0},  // no entry is map 1's
    };
    for (const auto& c : cases) {
        log_.clear();
        ObjectInfo item;
        item.mapNumber = c.mapNumber;
        os::Point out[4];
        // Null comes back whether or not a map was asked, so only the log tells the two cases
        // apart.
        EXPECT_EQ(list.readContacts(item), nullptr);
        EXPECT_EQ(list.readPoints(item, out, 4), c.points) << c.mapNumber;
        EXPECT_EQ(log_, c.calls) << c.mapNumber;
    }
}

}  // namespace
}  // namespace map
