#include "app/modules/RoutingGraph.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(RoutingGraphTest, ElementIdsSplitIntoTheMapAndTheLocalIdTheyWereMadeOf) {
    const struct {
        std::int32_t map;
        std::int32_t local;
        std::uint32_t id;
    } cases[] = {
        {0, 0, 0x00000000u},
        {0, 0x03FFFFFF, 0x03FFFFFFu},
        {1, 5, 0x04000005u},
        {31, 0x03FFFFFF, 0x7FFFFFFFu},
        {32, 0, 0x80000000u},
        {33, 0x00FFFFFF, 0x81FFFFFFu},
        {RoutingGraph::maxRoutingMapNumber(), 7, 0xFE000007u},
        {159, 1, 0xFF000001u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        const RoutingGraph::ElementId id = RoutingGraph::makeElementId(c.map, c.local);
        EXPECT_EQ(static_cast<std::uint32_t>(id), c.id);
        EXPECT_EQ(RoutingGraph::mapOfElementId(id), c.map);
        const RoutingGraph::ElementIdParts parts =
            RoutingGraph::decodeElementId(static_cast<std::uint32_t>(id));
        EXPECT_EQ(parts.mapNumber, c.map);
        EXPECT_EQ(parts.localId, static_cast<std::uint32_t>(c.local));
    }
}

TEST(RoutingGraphTest, NoLocalIdMakesNoElementInEveryMap) {
    for (std::int32_t map : {0, 31, 32, 158})
        EXPECT_EQ(RoutingGraph::makeElementId(map, -1), RoutingGraph::kNoElement) << map;
}

}  // namespace
}  // namespace app
