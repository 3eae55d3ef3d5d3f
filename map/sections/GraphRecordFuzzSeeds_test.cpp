// The graphrecords_fuzz corpus, made by the map file writer: a small road
// network in every graph version the record reader reads, with shapes,
// names, one-ways and composite edges, and networks whose records point
// outside their tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/GraphFuzzInput.h"
#include "mapwriter/GraphRecordWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Builds a triangle of three nodes. Edge 0 is a simple edge with a shape, edge 1 is stored against
// its direction, and edge 2 is a composite running over parts 0, 1 and 0. The broken seeds damage
// an edge by its index, so this order has to stay.
w::RoadNetwork seedNetwork(std::uint32_t version) {
    w::RoadNetwork n;
    n.graph.version = version;
    n.graph.viaTables = true;
    n.graph.junctions = true;
    n.graph.extraEdgeLists = true;
    n.graph.storedBits85 = {true, true};
    n.graph.classes = {w::RoadClassRecord{}, w::RoadClassRecord{}};
    n.graph.dictionary.tables = {{1, 2, {0, 1}, {}}, {2, 1, {3, 4}, {}}};
    n.graph.laneIndex = w::LaneIndexRecord{0xFFFFFEFFu, {0x1, 0x2}};
    // Group 0 stays empty because edges use 0 for no group; edge 2 names group 1, which holds one
    // entry.
    n.graph.classEntryGroups =
        std::vector<std::vector<w::ClassEntryRecord>>{{}, {{2, 1, 4, 5, 0x10, false, 0}}};
    n.nodes = {{0, 0, 0, 1}, {40, 10, 3, 0}, {20, 30, 1, 1}};
    w::RoadNetworkEdge a;
    a.from = 0;
    a.to = 1;
    a.length = 90;
    a.slots = {1, 2};
    a.shape = {{10, 2}, {30, 8}};
    a.nameA = 0;
    a.extra = {0};
    a.secondAttribute = 3;
    w::RoadNetworkEdge b;
    b.from = 1;
    b.to = 2;
    b.roadClass = 1;
    b.reversed = true;
    b.forward = false;
    b.length = 40;
    b.detailEdges = std::vector<std::uint32_t>{1, 0};
    w::RoadNetworkEdge c;
    c.from = 2;
    c.to = 0;
    c.parts = {0, 1, 0};
    c.forwardLanes = {{0, 12}, {1, 200}};
    c.backwardLanes = {{1, 7}};
    c.classEntryGroup = 1;
    n.edges = {a, b, c};
    return n;
}

// Packs the header offset together with the map bytes; the test below gets it back with
// graphHeaderOffset and finds the map behind kGraphFuzzPrefix.
Bytes seedInput(const w::RoadNetwork& n) {
    const w::WrittenRoadGraph written = w::writeRoutingGraph(n);
    return testing::graphFuzzInput(written.headerOffset, written.bytes);
}

testing::FuzzSeeds graphRecordFuzzSeeds() {
    testing::FuzzSeeds seeds;
    for (std::uint32_t version : {27u, 28u, 29u, 30u, 31u})
        seeds.emplace_back("v" + std::to_string(version), seedInput(seedNetwork(version)));
    // The network has classes 0 and 1, so index 3 lies outside the table: edge 0 still reads and
    // edge 1 throws.
    w::RoadNetwork classes = seedNetwork(29);
    classes.edges[1].roadClass = 3;
    seeds.emplace_back("class_index_3", seedInput(classes));
    // Likewise there are two lanes, and the bad index sits in the composite edge 2, so two edges
    // read before the throw.
    w::RoadNetwork lanes = seedNetwork(30);
    lanes.edges[2].forwardLanes[1].laneIndex = 3;
    seeds.emplace_back("lane_index_3", seedInput(lanes));
    return seeds;
}

TEST(GraphRecordReader, FuzzSeedCorpusIsTheWritersNetworks) {
    const testing::FuzzSeeds seeds = graphRecordFuzzSeeds();
    testing::expectCommittedFuzzSeeds(__FILE__, "graphrecords_fuzz", seeds);
    // The sound seeds give every record; the broken ones fail at the edge
    // that points outside its table.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::uint32_t offset = testing::graphHeaderOffset(bytes.data());
        testing::BorrowedSource source(bytes.data() + testing::kGraphFuzzPrefix,
                                       bytes.size() - testing::kGraphFuzzPrefix);
        std::unique_ptr<os::InputStream> header(source.openStream(offset, 0));
        RoadGraphData graph(*header, source, offset, false);
        graph.ensureTables(source);
        auto* streams = new GraphStreamSet(source);
        {
            // The inner block ends the section and its context before the stream set they were
            // built with is released.
            auto context = os::RefPtr<MapSectionContext>::adopt(new MapSectionContext(nullptr, 0));
            MapGraphSection section(graph, *streams, *context);
            GraphRecordReaderBase& reader = section.recordReader();
            std::uint32_t read = 0;
            try {
                // The counter lives outside the try and moves on only after both the record and
                // its info were read, so after a throw it holds the number of the failing edge.
                for (; read < 3; ++read) {
                    EdgeRecord edge;
                    reader.readEdge(read, edge, nullptr);
                    EdgeInfo info;
                    // A composite edge's offset leads to its list of parts and not to details, so
                    // edgeInfo is asked of the other edges only.
                    if (!edge.isNewerComposite()) reader.edgeInfo(edge, info);
                }
            } catch (const MapFormatException&) {
            }
            EXPECT_EQ(read, name == "class_index_3" ? 1u : name == "lane_index_3" ? 2u : 3u);
        }
        streams->release();
    }
}

}  // namespace
}  // namespace map
