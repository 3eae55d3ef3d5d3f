// Houses and crossings keep the outline of the map object they stand for,
// as the map resolves it through a found object of the pool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/testing/TestMap.h"
#include "search/history/SearchHistory.h"

namespace search {
namespace {

// Resolves every object to a square around its position, and remembers
// what it was asked.
class OutlineMap : public map::testing::TestMap {
public:
    using TestMap::TestMap;
    // Notes the request before filling in the answer, then succeeds with or without a shape, so a
    // test can tell an object that has no outline from one that was not asked for.
    bool resolveObjectInfo(map::FoundObject& found) override {
        asked.push_back({found.kind, found.typeCode, found.mapNumber, found.objectIndex, found.position});
        map::FoundObject::setInfo(found, map::ObjectInfo());
        if (!withShape) return true;
        const os::Point p = found.position;
        std::vector<os::Point> points{{p.x - 1, p.y - 1}, {p.x + 1, p.y - 1}, {p.x + 1, p.y + 1}};
        std::vector<std::uint16_t> parts{3};
        auto extras = new map::ObjectInfoExtras();
        extras->setPointData(std::make_unique<map::ObjectPointList>(std::move(points), std::move(parts)));
        map::FoundObject::setHandle(found, extras);
        return true;
    }
    // Holds copies of the fields, because the found object goes back to its pool and cannot be
    // looked at after the call.
    struct Asked {
        std::int32_t kind;
        std::uint16_t type;
        std::int32_t mapNumber;
        std::uint32_t index;
        os::Point position;
    };
    std::vector<Asked> asked;
    bool withShape = true;
};

class HistoryOutlinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        location_.path = u"outline.map";
        map_ = std::make_unique<OutlineMap>(location_);
        // The adders take no map argument; the outline is looked up through the current map, so it
        // must be set before the first add.
        map::Map::setCurrentMap(map_.get());
    }
    // The current map is a bare pointer to what map_ owns, so it is unset before the map is
    // deleted.
    void TearDown() override {
        map::Map::setCurrentMap(nullptr);
        map_.reset();
        app::testing::dropSettings();
    }

    os::testing::TempDeviceRoot root_;
    map::MapFileLocation location_;
    std::unique_ptr<OutlineMap> map_;
};

// Covers four cases: a house and a crossing with an outline, a house with object index 0, and a
// crossing whose object resolves without a shape.
TEST_F(HistoryOutlinesTest, HousesAndCrossingsTakeTheObjectsOutline) {
    SearchHistory::addHouse(os::String(u"Main St 12"), os::String(u"Oldtown"), os::Point{100, 200}, 4, 0x0C00,
                            2, 3, 77);
    SearchHistory::addCrossing(os::String(u"Main St / High St"), os::String(), os::Point{300, 400}, 4, 0x0001,
                               1, 3, 78);
    SearchHistory::addHouse(os::String(u"No index"), os::String(), os::Point{5, 5}, 4, 0x0C00, 2, 3, 0);
    // Applies only to the crossing that follows; the earlier adds have already been resolved.
    map_->withShape = false;
    SearchHistory::addCrossing(os::String(u"No shape"), os::String(), os::Point{6, 6}, 4, 0x0001, 1, 3, 79);

    ASSERT_EQ(map_->asked.size(), 3u) << "object index 0 asks the map nothing";
    EXPECT_EQ(map_->asked[0].kind, 2);
    EXPECT_EQ(map_->asked[0].type, 0x0C00);
    EXPECT_EQ(map_->asked[0].mapNumber, 3);
    EXPECT_EQ(map_->asked[0].index, 77u);
    EXPECT_EQ(map_->asked[0].position, (os::Point{100, 200}));
    // Free entries equal to blocks times block size mean that none is still held, also after the
    // lookup that found no shape.
    const map::SharedObjectList& pool = map::SharedObjectList::instance();
    EXPECT_EQ(pool.freeCount(), pool.blockCount() * map::SharedObjectList::kBlockSize)
        << "every found object went back";

    HistoryList history;
    // Null for the favourites asks for the history alone.
    ASSERT_TRUE(SearchHistory::load(&history, nullptr));
    ASSERT_EQ(history.size(), 4u);
    // The newest comes first, so index 0 is the last crossing added and index 3 the first house.
    const HistoryItem& crossingWithout = *history[0];
    const HistoryItem& houseWithout = *history[1];
    const HistoryItem& crossing = *history[2];
    const HistoryItem& house = *history[3];
    EXPECT_EQ(house.kind, kHistoryKindHouse);
    EXPECT_EQ(crossing.kind, kHistoryKindCrossing);
    ASSERT_TRUE(house.points);
    // The house lies at 100, 200, and the map puts the points one unit away from it: 99 and 101
    // across, 199 and 201 down. They have been through the file by now, so their order is checked
    // too.
    EXPECT_EQ(*house.points, (std::vector<os::Point>{{99, 199}, {101, 199}, {101, 201}}));
    ASSERT_TRUE(crossing.points);
    EXPECT_EQ(crossing.points->size(), 3u);
    // Both ways of having no outline read back as null and not as an empty list.
    EXPECT_FALSE(houseWithout.points);
    EXPECT_FALSE(crossingWithout.points);
}

}  // namespace
}  // namespace search
