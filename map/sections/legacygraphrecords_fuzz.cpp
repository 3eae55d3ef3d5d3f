// Road graph records of graph versions 25 and 26 come from map files:
// whatever the tables hold, reading nodes, edges, start nodes, composite
// parts, shapes, details and edge info must end in a record or the map
// format error, never a crash, an endless pass or an unbounded allocation.
//
// Input: a 4-byte prefix, then the map bytes.
//   bytes 0-3  the graph header's offset in the map bytes (little-endian)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/GraphFuzzInput.h"

namespace {

constexpr std::uint32_t kIds = 16;

void readRecords(map::MapGraphSection& section, const map::RoadGraphHeader& h) {
    map::GraphRecordReaderBase& reader = section.recordReader();
    map::testing::readNodes(reader, std::min(h.nodeCount, kIds));
    map::testing::passOverDamage([&] {
        std::vector<map::EdgeSummary> summaries;
        reader.edgeSummaries(0, h.edgeCount, summaries);
    });
    for (std::uint32_t id = 0; id < std::min(h.edgeCount, kIds); ++id) {
        map::EdgeRecord edge;
        map::testing::passOverDamage([&] { reader.readEdge(id, edge, nullptr); });
        map::testing::passOverDamage([&] { reader.edgeStartNode(edge); });
        map::testing::passOverDamage([&] {
            map::EdgeReference first, second;
            reader.splitCompositeEdge(map::EdgeReference{0, id}, first, second);
        });
        map::testing::passOverDamage([&] {
            std::vector<os::Point3> points;
            reader.edgeShape3D(edge, points, {0, 0});
        });
        map::testing::passOverDamage([&] {
            map::EdgeDetails details;
            reader.readEdgeDetails(edge.detailPosition, details, 0x1F);
        });
        map::testing::passOverDamage([&] {
            map::EdgeInfo info;
            reader.edgeInfo(edge, info);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    map::testing::walkGraphFuzzInput(
        data, size, [](std::uint32_t version) { return version <= 26; },
        [](map::MapGraphSection& section) { readRecords(section, section.data().header()); });
    return 0;
}
