/*
 * Checks the packing of map number and local id into one word in both directions, through the
 * static functions and through the ElementId value class. The tables sit on the edges of the two
 * layouts, and the last test pins what happens to a local id that is too wide.
 */
#include "app/modules/RoutingGraph.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Maps 31 and 32 are the two sides of the layout change. For map 40 the top byte is 0x80 + (40 -
// 32) = 0x88, so local id 100 gives 0x88000064.
TEST(RoutingGraphTest, ElementIdsSplitIntoTheMapAndTheLocalIdTheyWereMadeOf) {
    const struct {
        std::int32_t map;
        std::uint32_t local;
        std::uint32_t id;
    } cases[] = {
        {0, 0, 0x00000000u},
        {0, 0x03FFFFFF, 0x03FFFFFFu},
        {1, 5, 0x04000005u},
        {5, 100, 0x14000064u},
        {31, 0x03FFFFFF, 0x7FFFFFFFu},
        {32, 0, 0x80000000u},
        {33, 0x00FFFFFF, 0x81FFFFFFu},
        {40, 100, 0x88000064u},
        {RoutingGraph::junctionMapNumber, 3, 0xFE000003u},
        {159, 1, 0xFF000001u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        const std::uint32_t id = RoutingGraph::makeElementId(c.map, c.local);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(RoutingGraph::mapOfElementId(id), c.map);
        // A number decoding never yields, so a map left unwritten would show.
        std::int32_t map = -7;
        EXPECT_EQ(RoutingGraph::decodeElementId(id, map), c.local);
        EXPECT_EQ(map, c.map);
        const ElementId value = ElementId::make(c.map, c.local);
        EXPECT_EQ(value.word(), c.id);
        EXPECT_EQ(value.mapNumber(), c.map);
        EXPECT_EQ(value.localId(), c.local);
        EXPECT_FALSE(value.isNone());
        EXPECT_EQ(value.isJunction(), c.map == RoutingGraph::junctionMapNumber);
    }
}

TEST(RoutingGraphTest, NoElementStaysNoElementEverywhere) {
    // Both layouts are covered: the early return must come before the map bits are ORed in.
    for (std::int32_t map : {0, 31, 32, 158}) {
        EXPECT_EQ(RoutingGraph::makeElementId(map, RoutingGraph::kNoElement), RoutingGraph::kNoElement)
            << map;
        EXPECT_TRUE(ElementId::make(map, RoutingGraph::kNoElement).isNone()) << map;
    }
    // Splitting names no map, so nobody looks one up for it.
    std::int32_t map = 0;
    EXPECT_EQ(RoutingGraph::decodeElementId(RoutingGraph::kNoElement, map), RoutingGraph::kNoElement);
    EXPECT_EQ(map, -1);
    EXPECT_EQ(RoutingGraph::mapOfElementId(RoutingGraph::kNoElement), -1);
    EXPECT_TRUE(ElementId().isNone());
    EXPECT_FALSE(ElementId().isJunction());
    EXPECT_EQ(ElementId().mapNumber(), -1);
    EXPECT_EQ(RoutingGraph::junctionId(RoutingGraph::kNoElement), RoutingGraph::kNoElement);
}

TEST(RoutingGraphTest, ComposingOrsTheLocalIdInWithoutMaskingIt) {
    // A local id too wide for its map's field spills into the map bits: the
    // caller's promise, not cut silently into another element of the map.
    EXPECT_EQ(RoutingGraph::makeElementId(0, 0x04000001u), 0x04000001u);
    // 0x04000001 has bit 26 set, which reads back as map 1 with local id 1.
    EXPECT_EQ(RoutingGraph::mapOfElementId(RoutingGraph::makeElementId(0, 0x04000001u)), 1);
    // Bit 24 spills in the same way: the word now reads as map 33, local id 2.
    EXPECT_EQ(RoutingGraph::makeElementId(32, 0x01000002u), 0x81000002u);
    // The widest local id that fits 24 bits leaves the junction map's top byte 0xFE intact.
    EXPECT_EQ(RoutingGraph::junctionId(0x00FFFFFFu), 0xFEFFFFFFu);
}

}  // namespace
}  // namespace app
