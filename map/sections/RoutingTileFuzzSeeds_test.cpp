// The routingtile_fuzz corpus, made by the map file writer: a small tile of
// each version with its key table or grid lists, a map's overview tile, and
// tiles whose records point outside their areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/MapExceptions.h"
#include "map/sections/RoutingTileData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/OverviewTileWriter.h"
#include "mapwriter/RoutingTileWriter.h"

namespace map {
namespace {

namespace w = writer;

// Builds a tile of three nodes with two, one and no edges, the three edges that the walk in the
// test below counts. The node without edges comes last, so the walk must also step over an empty
// node to reach the end of the area.
w::RoutingTileDescription seedTile(std::uint32_t version) {
    w::RoutingTileDescription d;
    d.version = version;
    d.firstInnerNode = 1;
    d.classWords = {0u, 1u << 25};
    d.nodes = {{5, 1, {{1, 300, 40, 0, 1, 2}, {2, 70, 7, 1, 2, 0}}},
               {9, 0, {{0, 300, 41, 0, 0, 0}}},
               {12, 1, {}}};
    d.dictionary.tables = {{1, 1, {0}, {}}, {1, 1, {3}, {}}};
    d.dictionary.slotValues = {0, 1, 2};
    // Version 3 gets node lists and a spatial index, the others key lists and a key table, in
    // which key 20 stands with list 1.
    if (version == 3) {
        d.nodeLists = {{0, 2}, {1}};
        d.spatialIndex = {1, 2, 3, 4};
    } else {
        d.keyLists = {{{0, 70, true, true}, {1, 71, true, false}},
                      {{1, 72, false, true}},
                      {{2, 73, true, true}}};
        d.keys = {{10, 0}, {20, 1}, {40, 2}};
    }
    return d;
}

testing::FuzzSeeds routingTileFuzzSeeds() {
    testing::FuzzSeeds seeds;
    for (const std::uint32_t version : {3u, 4u, 5u})
        seeds.emplace_back("v" + std::to_string(version), w::writeRoutingTile(seedTile(version)).bytes);
    w::RoutingTileDescription classes = seedTile(4);
    // The tile has two class words, so 2 is the first index past them. It sits on the second node,
    // which lets the read of the first node succeed.
    classes.nodes[1].edges[0].classIndex = 2;
    seeds.emplace_back("class_index_2", w::writeRoutingTile(classes).bytes);
    w::RoutingTileDescription keys = seedTile(5);
    // The description holds three keys but claims 1000. The tile still opens and its first node
    // still reads; the key lookup is what fails.
    keys.keyCount = 1000;
    seeds.emplace_back("key_count_1000", w::writeRoutingTile(keys).bytes);
    // A map's overview tile: members 0 and 2 keyed by their node ids, the
    // element keys of elements 0 and 1 behind them.
    w::OverviewTilePlan overview;
    overview.members = {0, 2};
    overview.crossings = {{0, 1, 500, 40}, {1, 0, 500, 41}};
    overview.elements = {{0, {0, 1}, {1}}, {1, {1}, {0}}};
    seeds.emplace_back("overview", w::writeRoutingTile(w::overviewTileDescription(overview)).bytes);
    return seeds;
}

TEST(RoutingTile, FuzzSeedCorpusIsTheWritersTiles) {
    const testing::FuzzSeeds seeds = routingTileFuzzSeeds();
    testing::expectCommittedFuzzSeeds(__FILE__, "routingtile_fuzz", seeds);
    // Every seed opens; the broken ones fail where they point outside.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        testing::BorrowedSource source(bytes.data(), bytes.size());
        RoutingTile tile(source, 0);
        std::vector<RawTileEdge> edges;
        // nodeEdges adds the node's edges to the vector and returns the id of the next node, so
        // the calls chain from 0 to nodeAreaEnd.
        std::uint32_t id = tile.nodeEdges(0, edges);
        std::vector<TileLink> links;
        if (name == "class_index_2") {
            EXPECT_THROW(tile.nodeEdges(id, edges), MapFormatException);
        } else if (name == "key_count_1000") {
            EXPECT_THROW(tile.linksAtKey(20, true, links), MapFormatException);
        } else if (name == "overview") {
            EXPECT_EQ(tile.nodeEdges(id, edges), tile.nodeAreaEnd());
            EXPECT_EQ(edges.size(), 2u);
            EXPECT_TRUE(tile.linksAtKey(2, true, links));
            EXPECT_TRUE(tile.linksAtKey(0x800001, false, links));
            // Node 1 is not a member, so it has no key. The size check after this miss also shows
            // that a miss does not empty links.
            EXPECT_FALSE(tile.linksAtKey(1, true, links));
            EXPECT_EQ(links.size(), 2u);
        } else {
            id = tile.nodeEdges(id, edges);
            EXPECT_EQ(tile.nodeEdges(id, edges), tile.nodeAreaEnd());
            EXPECT_EQ(edges.size(), 3u);
            // Without a key table, version 3 answers false instead of throwing.
            EXPECT_EQ(tile.linksAtKey(20, false, links), name != "v3");
        }
    }
}

}  // namespace
}  // namespace map
