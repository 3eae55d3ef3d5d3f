// The atlas's routing graph: made by the routing area's factory, read from
// the first of the atlas's map files that carries its image.
#include <memory>
#include <vector>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/formats/MapFileHeaders.h"
#include "map/sections/TGraph.h"

namespace map {

namespace {

// The atlas format, and the map file format, from which the routing graph
// image exists.
constexpr std::uint16_t kFirstRoutingGraphFormat = 76;

}  // namespace

void Atlas::loadRoutingGraph() {
    if (routingGraph_ || header_.version < kFirstRoutingGraphFormat) return;
    const TGraphFactory factory = tGraphFactory();
    if (factory == nullptr) return;
    std::unique_ptr<TGraph> graph = factory();

    for (std::uint32_t n = 0; n < mapCount_; ++n) {
        std::unique_ptr<os::StreamSource> source(mapSource(n));
        if (!source) continue;
        std::unique_ptr<os::InputStream> stream(source->openStream(0, 0));
        if (!stream) continue;
        MapFileHeader header;
        header.read(*stream);
        stream.reset();
        if (header.bytesRead() < MapFileHeader::kSize || header.version() < kFirstRoutingGraphFormat)
            continue;
        const std::uint64_t offset = header.routingGraphOffset();
        if (offset == 0) continue;

        // The routable maps by atlas map number: the routing maps' entries,
        // null for the other maps.  The index keeps no type byte of its
        // own; a routing map's entry is of the routable type.
        std::vector<RoutableMap> maps(entries_.size());
        RoutableMapList list(entries_.size(), nullptr);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const AtlasIndexEntry& e = entries_[i];
            if ((e.entryFlags & AtlasIndexEntry::kRoutingMap) == 0) continue;
            maps[i] = {static_cast<std::int32_t>(e.stamp), e.releaseYear, e.releaseMonth, e.releaseDay,
                       RoutableMap::kRoutableType,         e.entryFlags};
            list[i] = &maps[i];
        }
        try {
            graph->readHeader(*source, offset, list);
        } catch (const MapFormatException&) {
            // The atlas keeps the graph, which says it is not loaded.
        }
        // Only the first file with an image is tried.
        break;
    }
    routingGraph_ = std::move(graph);
}

void Atlas::releaseRoutingGraph() { routingGraph_.reset(); }

}  // namespace map
