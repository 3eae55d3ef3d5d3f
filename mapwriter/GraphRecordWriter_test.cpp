/*
 * Builds one small road network and checks what describeRoadNetwork, graphRecordContent and
 * writeRoutingGraph make of it. The expected numbers are worked out by hand from the three nodes
 * and three edges in smallNetwork, so a change there shifts the values in the tests. Table
 * contents are checked as bit fields at computed positions, and unusable networks must throw.
 */
#include "mapwriter/GraphRecordWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

// Three nodes, two simple edges into node 2 and a composite edge of both.
RoadNetwork smallNetwork() {
    RoadNetwork n;
    n.graph.version = 29;
    n.graph.classes = {RoadClassRecord{}};
    // Only bit 6 of the mask is clear, so indexTableOf would give a single width of 6 bits: 40
    // fits, 64 does not.
    n.graph.laneIndex = LaneIndexRecord{~(1u << 6), {0x1}};
    n.nodes = {{-4, 10, 3}, {6, 2, 1}, {0, 12, 8}};
    RoadNetworkEdge a;
    a.from = 0;
    a.to = 2;
    a.length = 20;
    a.shape = {{-2, 11}};
    RoadNetworkEdge b;
    b.from = 1;
    b.to = 2;
    b.length = 3;
    b.slots = {4, 0};
    RoadNetworkEdge c;
    c.from = 1;
    c.to = 0;
    c.parts = {1, 0, 1};
    c.forwardLanes = {{0, 40}};
    n.edges = {a, b, c};
    return n;
}

TEST(GraphRecordWriter, DescriptionTakesCountsBoundsAndTheValuesItsRecordsCode) {
    const RoadGraphDescription d = describeRoadNetwork(smallNetwork());
    EXPECT_EQ(d.nodeCount, 3u);
    EXPECT_EQ(d.edgeCount, 3u);
    EXPECT_EQ(d.minimum, (std::array<std::int32_t, 3>{-4, 2, 1}));
    // The x and y bounds come from the nodes alone here, since the shape point (-2, 11) lies
    // inside them.
    EXPECT_EQ(d.maximum, (std::array<std::int32_t, 3>{6, 12, 8}));
    // One shape point, 2 and 1 grid units from node 0.
    EXPECT_EQ(d.tableValues.at("shapes"), (std::vector<std::uint32_t>{0, 1}));
    // Differences are stored with 0x7FFF added: -2 - (-4) gives 2 here and 11 - 10 gives 1 for y,
    // and negative differences down to -0x7FFF would still code as unsigned values.
    EXPECT_EQ(d.tableValues.at("x"), (std::vector<std::uint32_t>{0x7FFF + 2}));
    EXPECT_EQ(d.tableValues.at("y"), (std::vector<std::uint32_t>{0x7FFF + 1}));
    EXPECT_EQ(d.tableValues.at("classmask"), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(d.dictionary.slotValues, (std::vector<std::uint32_t>{0, 4}));
    EXPECT_GE(d.edgeOffsetWidth, 1u);
}

TEST(GraphRecordWriter, NodeAndAdjacencyTablesFollowTheEdges) {
    const RoadNetwork n = smallNetwork();
    const RoadGraphDescription d = describeRoadNetwork(n);
    const WrittenRoadGraph codes = writeRoadGraph(d);
    // Edge ids take 2 bits; each node record: first outgoing, first
    // incoming, then the dictionary code and the class and lane fields.
    const std::vector<std::uint8_t> adjacency = graphRecordContent(n, d, "adjacency", codes);
    // Incoming lists in node order: edge 2 for node 0, nothing for node 1, edges 0 and 1 for node
    // 2. The first id takes the lowest bits.
    EXPECT_EQ(testing::bits(adjacency, 0, 6), 2u | (0u << 2) | (1u << 4));
    const std::vector<std::uint8_t> nodes = graphRecordContent(n, d, "nodes", codes);
    EXPECT_EQ(testing::bits(nodes, 0, 4), 0u);
    EXPECT_TRUE(graphRecordContent(n, d, "keys", codes).empty());
    const int stride =
        static_cast<int>(4 + 2 * bitWidth(d.classMaskWidth) + d.laneFieldCount * d.matrixUnit) +
        writeAttributeDictionary(d.dictionary).codeWidth;
    // Node 1: its edges start at 1; incoming at 1 (edge c reaches node 0).
    EXPECT_EQ(testing::bits(nodes, static_cast<std::size_t>(stride), 4), 1u | (1u << 2));
    // Node 2 has no outgoing edges, so its start is the edge count, 3. Its incoming list starts at
    // 1 as well, because node 1's is empty.
    EXPECT_EQ(testing::bits(nodes, static_cast<std::size_t>(2 * stride), 4), 3u | (1u << 2));
}

TEST(GraphRecordWriter, RefusesNetworksItCannotStore) {
    // The mask 0xFFFFFFF0 leaves widths 0 to 3, so the largest length it can code is 7 and edge
    // a's 20 fits none.
    const std::vector<std::pair<const char*, std::function<void(RoadNetwork&)>>> cases{
        {"edges out of node order", [](RoadNetwork& n) { std::swap(n.edges[0], n.edges[1]); }},
        {"an edge to no node", [](RoadNetwork& n) { n.edges[1].to = 3; }},
        {"a length index table A cannot code", [](RoadNetwork& n) { n.graph.maskA = 0xFFFFFFF0u; }},
        {"a lane value too wide", [](RoadNetwork& n) { n.edges[2].forwardLanes[0].value = 64; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        RoadNetwork n = smallNetwork();
        change(n);
        EXPECT_THROW(writeRoutingGraph(n), std::invalid_argument);
    }
}

}  // namespace
}  // namespace map::writer
