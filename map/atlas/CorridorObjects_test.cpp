// The corridor walk's object enumeration over a small atlas of two place
// maps: what a rectangle holds, read into found objects on demand, and the
// distance to the nearest map beyond it.
#include "map/atlas/CorridorObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/testing/SearchAtlas.h"

namespace map {
namespace {

using testing::kSearchUnit;

os::Rect storedRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return os::Rect(x0 * kSearchUnit, y0 * kSearchUnit, x1 * kSearchUnit, y1 * kSearchUnit);
}

class Collect final : public CorridorObjectListener {
public:
    void onObject(std::uint32_t key, std::uint32_t index, CorridorObjectRecord& record) override {
        seen.emplace_back(key, index);
        FoundObject* object = record.fetch();
        if (object != nullptr) positions[{key, index}] = object->position;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    std::map<std::pair<std::uint32_t, std::uint32_t>, os::Point> positions;
};

class CorridorObjectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }
    void SetUp() override {
        testing::SearchMapDescription west;
        west.x0 = 9000, west.x1 = 11000, west.y0 = 9000, west.y1 = 11000;
        west.places = {{u"Cafe Alpha", 10000, 10000}, {u"Cafe Amber", 10500, 10200}};
        testing::SearchMapDescription east = west;
        east.x0 = 12000, east.x1 = 14000;
        east.places = {{u"Cafe Bravo", 13000, 10000}};
        atlas_ = testing::openSearchAtlas(root_, "corridor", {west, east}, {});
        ASSERT_TRUE(atlas_);
        Map::setCurrentMap(atlas_.get());
        SharedObjectList::instance().addUser();
    }
    void TearDown() override {
        SharedObjectList::instance().clear();
        SharedObjectList::instance().removeUser();
        Map::setCurrentMap(nullptr);
    }

    os::testing::TempDeviceRoot root_;
    std::unique_ptr<Atlas> atlas_;
};

TEST_F(CorridorObjectsTest, ARectangleHandsOnItsObjectsAndTheNearestMapBeyond) {
    AtlasCorridorObjects objects(*atlas_);
    SearchRequest request;
    Collect near;
    // Around the west map's first place only.
    const os::Rect first = storedRect(9990, 9990, 10010, 10010);
    const std::uint64_t beyond = objects.enumerate(first, request, near);
    ASSERT_EQ(near.seen.size(), 1u);
    EXPECT_EQ(near.seen[0].first, 0u);  // the map's number
    ASSERT_EQ(near.positions.size(), 1u);
    EXPECT_EQ(near.positions.begin()->second, (os::Point{10000 * kSearchUnit, 10000 * kSearchUnit}));
    // A map that holds the rectangle may hold more objects close by.
    EXPECT_EQ(beyond, 0u);

    // Over both maps: every place, each under its own key pair.
    Collect all;
    EXPECT_EQ(objects.enumerate(storedRect(9000, 9000, 14000, 11000), request, all), 0u);
    EXPECT_EQ(all.positions.size(), 3u);
    // Apart from every map: nothing, and how far the nearest one is.
    Collect none;
    const os::Rect apart = storedRect(20000, 10000, 20010, 10010);
    EXPECT_EQ(objects.enumerate(apart, request, none),
              static_cast<std::uint64_t>(
                  os::geom::rectSquaredDistance(apart, storedRect(12000, 9000, 14000, 11000))));
    EXPECT_TRUE(none.seen.empty());
}

}  // namespace
}  // namespace map
