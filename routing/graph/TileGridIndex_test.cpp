/*
 * Builds small version 3 routing tiles in memory and checks the grid index on them at two levels.
 * The first test installs the index factory and asks a whole tile for the links at a point; the
 * second cuts the grid section out of the tile and queries the index directly. Both run over the
 * two layouts of the grid, with and without a box per item, and expect the same answers from each.
 */
#include "routing/graph/TileGridIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/Stream.h"

#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoadSpatialIndexWriter.h"
#include "mapwriter/RoutingTileWriter.h"

namespace routing {
namespace {

namespace w = map::writer;

// Three nodes, 1 and 2 inner ones; the grid names node 1 alone near cell
// (3, 5) and the list of nodes 0 and 2 far away at cell (100, 100).
struct GridTile {
    explicit GridTile(bool itemBoxes) {
        w::RoutingTileDescription d;
        d.version = 3;
        d.gridBits = 15;  // points shift right by 16
        d.firstInnerNode = 1;
        d.classWords = {0u};
        d.nodes = {{5, 0, {{1, 300, 40, 0, 0, 0}}}, {9, 0, {{0, 300, 41, 0, 0, 0}}}, {12, 0, {}}};
        d.nodeLists = {{0, 2}};
        // The node ids are only known once the tile is laid out; the grid
        // is written last and changes none of them.
        const w::WrittenRoutingTile plain = w::writeRoutingTile(d);
        // Both words keep a value above three low bits: a node id of 10 would give (10 << 3) | 4 =
        // 84. near carries a node id, far the offset of a node list.
        near = (plain.nodeIds[1] << 3) | 4u;
        far = (plain.nodeListOffsets[0] << 3) | 7u;
        w::RoadIndexDescription grid;
        grid.itemBoxes = itemBoxes;
        if (itemBoxes) {
            // One entry over both, each word with its own box.
            w::RoadIndexEntry both;
            // This box is wider than either item's, so an answer that carried the entry's box
            // instead of the item's would fail the box checks.
            both.box = {0, 0, 200, 200};
            both.ids = {near, far};
            both.idBoxes = {{2, 4, 3, 6}, {100, 100, 100, 100}};
            grid.root = {both};
        } else {
            w::RoadIndexEntry a;
            a.box = {2, 4, 3, 6};
            a.ids = {near};
            w::RoadIndexEntry b;
            b.box = {100, 100, 100, 100};
            b.ids = {far};
            grid.root = {a, b};
        }
        // The second write must lay the nodes out as the first did, since near and far were made
        // from the first one's ids and offsets.
        d.spatialIndex = w::writeRoadSpatialIndex(grid).bytes;
        written = w::writeRoutingTile(d);
        source = std::make_unique<map::testing::BorrowedSource>(written.bytes.data(), written.bytes.size());
    }
    std::uint32_t near = 0;
    std::uint32_t far = 0;
    w::WrittenRoutingTile written;
    // Reads the bytes of written in place; declared after it, so it is destroyed first.
    std::unique_ptr<map::testing::BorrowedSource> source;
};

// The factory is global to the process, so the destructor takes it out again even when a test
// returns early.
struct GridInstalled {
    GridInstalled() { map::TileSpatialIndex::setFactory(&TileGridIndex::make); }
    ~GridInstalled() { map::TileSpatialIndex::setFactory(nullptr); }
};

TEST(TileGridIndex, VersionThreeTilesFindTheLinksOfTheCellsNearAPoint) {
    GridInstalled installed;
    for (const bool itemBoxes : {false, true}) {
        SCOPED_TRACE(itemBoxes);
        GridTile t(itemBoxes);
        const auto& ids = t.written.nodeIds;
        map::RoutingTile tile(*t.source, 0);
        struct Case {
            os::Point point;
            bool direction;
            std::vector<std::uint32_t> nodes;
        };
        // Points are cells shifted left by 16: 3 << 16 is 196608, which the tile shifts back to
        // cell 3, inside near's box.
        const Case cases[] = {
            {{3 << 16, 5 << 16}, true, {ids[1]}},
            // The near word allows the set direction only.
            {{3 << 16, 5 << 16}, false, {}},
            {{100 << 16, 100 << 16}, true, {ids[0], ids[2]}},
            {{100 << 16, 100 << 16}, false, {ids[0], ids[2]}},
            // Nothing within the cells around it, nor within 10 km.
            {{50 << 16, 50 << 16}, true, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.point.x >> 16);
            std::vector<map::TileLink> links;
            EXPECT_EQ(tile.linksAt(c.point, c.direction, links), !c.nodes.empty());
            std::vector<std::uint32_t> nodes;
            for (const map::TileLink& l : links) {
                nodes.push_back(l.node);
                EXPECT_EQ(l.value, -1);
            }
            // Order counts too: the far nodes must come as their list names them, 0 before 2.
            EXPECT_EQ(nodes, c.nodes);
        }
    }
}

TEST(TileGridIndex, EachWordComesWithTheBoxThatNamedIt) {
    for (const bool itemBoxes : {false, true}) {
        SCOPED_TRACE(itemBoxes);
        GridTile t(itemBoxes);
        // The grid is the last part of the tile, so it runs from its position to the end.
        const std::vector<std::uint8_t> bytes(t.written.bytes.begin() + t.written.spatialIndexPosition,
                                              t.written.bytes.end());
        map::testing::BorrowedSource grid(bytes.data(), bytes.size());
        const std::unique_ptr<os::InputStream> window(
            grid.openStream(0, static_cast<std::uint32_t>(bytes.size())));
        // The index keeps a reference to the window and reads it on each query, so the window must
        // outlive it.
        TileGridIndex index(*window);
        std::vector<map::TileSpatialIndex::Entry> entries;
        index.query(os::Rect(0, 0, 200, 200), entries);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].linkWord, t.near);
        EXPECT_EQ(entries[0].box, os::Rect(2, 4, 3, 6));
        EXPECT_EQ(entries[1].linkWord, t.far);
        EXPECT_EQ(entries[1].box, os::Rect(100, 100, 100, 100));
        // Appended: what the caller had stays.
        index.query(os::Rect(2, 4, 2, 4), entries);
        // Cell (2, 4) is a corner of near's box, so edges count as inside. With item boxes the
        // shared entry meets the query as well, and only far's own box keeps it out.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[2].linkWord, t.near);
    }
}

}  // namespace
}  // namespace routing
