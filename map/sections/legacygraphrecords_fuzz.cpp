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
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/sections/GraphRecordReader.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::size_t kPrefix = 4;
constexpr std::uint32_t kIds = 16;

template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
}

void readRecords(map::MapGraphSection& section, const map::RoadGraphHeader& h) {
    map::GraphRecordReaderBase& reader = section.recordReader();
    for (std::uint32_t id = 0; id < std::min(h.nodeCount, kIds); ++id)
        guarded([&] {
            map::NodeRecord node;
            reader.readNode(id, node);
            os::Point3 point;
            reader.nodePoint(id, point);
        });
    guarded([&] {
        std::vector<map::EdgeSummary> summaries;
        reader.edgeSummaries(0, h.edgeCount, summaries);
    });
    for (std::uint32_t id = 0; id < std::min(h.edgeCount, kIds); ++id) {
        map::EdgeRecord edge;
        guarded([&] { reader.readEdge(id, edge, nullptr); });
        guarded([&] { reader.edgeStartNode(edge); });
        guarded([&] {
            map::EdgeReference first, second;
            reader.splitCompositeEdge(map::EdgeReference{0, id}, first, second);
        });
        guarded([&] {
            std::vector<os::Point3> points;
            reader.edgeShape3D(edge, points, {0, 0});
        });
        guarded([&] {
            map::EdgeDetails details;
            reader.readEdgeDetails(edge.detailPosition, details, 0x1F);
        });
        guarded([&] {
            map::EdgeInfo info;
            reader.edgeInfo(edge, info);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) return 0;
    const std::uint32_t offset = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24);
    map::testing::BorrowedSource source(data + kPrefix, size - kPrefix);
    std::unique_ptr<os::InputStream> header(source.openStream(offset, 0));
    if (!header) return 0;
    guarded([&] {
        map::RoadGraphData graph(*header, source, offset, false);
        graph.ensureTables(source);
        if (graph.header().version > 26) return;
        struct Streams {
            ~Streams() { set->release(); }
            map::GraphStreamSet* set;
        } streams{new map::GraphStreamSet(source)};
        auto context = os::RefPtr<map::MapSectionContext>::adopt(new map::MapSectionContext(nullptr, 0));
        map::MapGraphSection section(graph, *streams.set, *context);
        readRecords(section, graph.header());
        section.enableEdgeIndexCache();
        readRecords(section, graph.header());
    });
    return 0;
}
