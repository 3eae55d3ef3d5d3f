// Overview node data comes from atlas files: whatever the bytes, reading
// them either refuses them with the map format error or gives a table in
// which every element found belongs to a node below the node count, and
// every node lists only elements that find it.
//
// Input: the node data as the atlas stores it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "routing/multimap/data/OverviewNodeTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    try {
        const routing::multimap::OverviewNodeTable table(stream);
        const std::uint32_t count = table.nodeCount();
        if (count > size / 8) std::abort();  // every node took a count and an id at least
        std::vector<std::uint32_t> elements;
        for (std::uint32_t node = 0; node < count && node < 64; ++node) {
            table.elementsOf(static_cast<std::int32_t>(node), elements);
            for (const std::uint32_t id : elements) {
                std::int32_t mapNumber = -1;
                const std::uint32_t localId = app::RoutingGraph::decodeElementId(id, mapNumber);
                const std::int32_t found = table.nodeOf(mapNumber, static_cast<std::int32_t>(localId));
                if (id != 0xFFFFFFFFu && found != static_cast<std::int32_t>(node)) std::abort();
            }
        }
        if (table.elementsOf(static_cast<std::int32_t>(count), elements) || !elements.empty()) std::abort();
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
