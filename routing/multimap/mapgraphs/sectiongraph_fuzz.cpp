// The multi-map searches read a routing map's road graph through
// SectionRoadGraph, and the map comes from a file: whatever the file holds,
// every record, list, shape and turn table it asks for must end in an answer
// or a refusal (false, an empty list), never an exception out of the graph,
// a crash, a hang or an unbounded allocation.  The adjacency items it lists
// name only the graph's own edges, and the edge records only its own nodes.
//
// Input: a routing map file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/BorrowedSource.h"
#include "routing/multimap/mapgraphs/SectionRoadGraph.h"

namespace {

using routing::multimap::AdjacencyItem;
using routing::multimap::ClassRecord;
using routing::multimap::EdgeRecord;
using routing::multimap::NodeRecord;
using routing::multimap::RoadDataRecord;
using routing::multimap::SectionRoadGraph;

// A graph may claim far more records than the file could hold; the walk
// stops where such a file must repeat itself.
std::uint32_t sectionGraphWalkable(std::uint32_t count, std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::uint64_t{size} * 8 + 64));
}

void walkSectionGraph(SectionRoadGraph& graph, std::size_t size) {
    routing::multimap::MapRoadGraph& g = graph;
    const std::uint32_t edges = sectionGraphWalkable(g.edgeCount(), size);
    std::vector<os::Point3> shape;
    for (std::uint32_t e = 0; e <= edges; ++e) {
        EdgeRecord record;
        if (g.edgeRecord(e, record)) {
            if (record.id() != e || (record.passage() & 0x3FFFFFFu) != (record.length() & 0x3FFFFFFu))
                std::abort();
            // A node beyond the graph would be one of the searches' seed nodes.
            if (record.startNode() >= g.nodeCount() || record.endNode() >= g.nodeCount()) std::abort();
            g.nodeAt(record, 0);
        }
        ClassRecord classes;
        g.classRecord(e, classes);
        g.polyline(e, shape);
    }
    std::vector<RoadDataRecord> data;
    g.roadData(0, edges, data);
    if (data.size() > g.edgeCount()) std::abort();

    const std::uint32_t nodes = sectionGraphWalkable(g.nodeCount(), size);
    std::vector<std::uint32_t> extra;
    std::vector<AdjacencyItem> items;
    for (std::uint32_t n = 0; n <= nodes; ++n) {
        g.nodePoint(n);
        NodeRecord record;
        if (!g.nodeRecord(n, nullptr, record)) continue;
        g.extraEdges(n, record, extra);
        g.adjacencyItems(record, extra, items);
        for (const AdjacencyItem& item : items) {
            if (item.edge >= g.edgeCount()) std::abort();
        }
        map::TurnTable table;
        if (g.turnTable(record.turnTableId(), nullptr, table)) {
            for (const std::uint32_t cell : table.cells) g.turnEntryCost(cell);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (map::registerVectorMapClasses(), true);
    static_cast<void>(installed);
    if (size > 0xFFFFFFFFu) return 0;
    map::MapFileLocation location;
    location.path = os::String(u"\\fuzz\\routing.ym2");
    std::unique_ptr<map::Map> opened;
    std::unique_ptr<map::MapGraphSection> section;
    try {
        // Flags 0x13 load the graph's tables as well.
        opened.reset(
            map::MapFormatRegistry::instance().createMap(new map::testing::BorrowedSource(data, size),
                                                         location, 0x13, 1033, nullptr));
        auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
        if (routing == nullptr || routing->roadSection() == nullptr) return 0;
        const app::RouteOptions options;
        section.reset(routing->createRoutingSection(&options));
    } catch (const os::IOException&) {
        return 0;
    } catch (const map::MapFormatException&) {
        return 0;
    }
    if (!section) return 0;
    SectionRoadGraph graph(std::move(section));
    walkSectionGraph(graph, size);
    return 0;
}
