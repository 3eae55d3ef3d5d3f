// Routing map files come from outside: whatever their header, extension,
// section table, directory and road graph hold, opening one through the
// format registry and then reading every node, edge and polyline of its
// road graph, stored and directed, must end in a map, a refusal, the map
// format error or the bit decoders' IO error, never a crash, a hang or an
// unbounded allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/sections/MapGraphSection.h"
#include "map/testing/BorrowedSource.h"

namespace {

// A graph may claim far more records than the file could hold when its
// records are zero bits wide; the walk stops where such a file must repeat
// itself.
std::uint32_t walkable(std::uint32_t count, std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::uint64_t{size} * 8 + 64));
}

void walk(map::MapGraphSection& section, std::size_t size) {
    std::vector<map::EdgeRecord> edges;
    std::vector<os::Point> line;
    std::vector<os::Point3> line3;
    std::vector<std::uint32_t> parts;
    map::NodeRecord node;
    os::Point3 point;
    const std::uint32_t nodes = walkable(section.nodeCount(), size);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        section.readNode(n, node);
        section.nodePoint(n, point);
        section.outgoingEdges(node, edges);
        section.incomingEdges(node, edges);
    }
    map::EdgeRecord edge;
    const std::uint32_t count = walkable(section.edgeCount(), size);
    for (std::uint32_t e = 0; e < count; ++e) {
        section.readEdge(e, edge);
        section.compositeParts(edge, parts);
        section.edgePolyline(edge, line);
        section.edgePolyline3D(edge, line3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (map::registerVectorMapClasses(), true);
    static_cast<void>(installed);
    if (size > 0xFFFFFFFFu) return 0;
    map::MapFileLocation location;
    location.path = os::String(u"\\fuzz\\routing.ym2");
    try {
        // Flags 0x13 load the graph's tables as well.
        std::unique_ptr<map::Map> opened(
            map::MapFormatRegistry::instance().createMap(new map::testing::BorrowedSource(data, size),
                                                         location, 0x13, 1033, nullptr));
        auto* routing = dynamic_cast<map::RoutingVectorMap*>(opened.get());
        if (routing && routing->roadSection()) walk(*routing->roadSection(), size);
        if (routing && routing->directedView()) walk(*routing->directedView(), size);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
