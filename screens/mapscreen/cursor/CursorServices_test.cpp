// The cursor card's map access over an open routing map: the point moves
// onto the nearest road; without a map nothing moves.
#include "screens/mapscreen/cursor/CursorServices.h"

#include <gtest/gtest.h>

#include <memory>

#include "map/formats/Map.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "mapwriter/RoutingMapWriter.h"

namespace screens {
namespace {

// The written map stores its points at 24 coordinate bits: one stored unit
// is 128 map units.
os::Point at(std::int32_t x, std::int32_t y) { return {x * 128, y * 128}; }

TEST(CursorMapAccessTest, SnapsOntoTheNearestRoadOfTheOpenMap) {
    std::unique_ptr<map::Map> roads;
    {
        // The written map has no road index of its own.
        map::testing::ScopedTestRoadSpatialIndex index;
        map::writer::RoutingMapDescription d = map::testing::smallRoadNetworkMap();
        // Road classes open to every request.
        const std::uint16_t language = d.network->graph.language;
        d.network->graph = map::testing::routingGraph(27);
        d.network->graph.language = language;
        d.network->graph.coordinateBits = 24;
        roads = map::testing::openRoutingMap(map::writer::writeRoutingMap(d).bytes, 0x01);
    }
    ASSERT_NE(roads, nullptr);
    CursorMapAccess& access = CursorMapAccess::current();
    os::Point out{0, 0};
    std::int32_t flags = -7;
    ASSERT_EQ(map::Map::currentMap(), nullptr);
    EXPECT_FALSE(access.snapToRoad(at(200, 230), 10, out, flags));

    map::Map::setCurrentMap(roads.get());
    const bool snapped = access.snapToRoad(at(200, 230), 10, out, flags);
    map::Map::setCurrentMap(nullptr);
    ASSERT_TRUE(snapped);
    EXPECT_EQ(out, at(200, 200)) << out.x << "," << out.y;
    EXPECT_GE(flags, 0) << "the directed road it lies on";
}

}  // namespace
}  // namespace screens
