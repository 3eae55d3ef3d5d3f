// The atlas's routing graph: made by the routing area's factory, read from
// the first of the atlas's groups (its own index, then its sub-atlases)
// whose index carries the image as appended data.
#include <memory>
#include <vector>

#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/sections/TGraph.h"

namespace map {

namespace {

// The index version from which an index may carry appended data, the
// routing graph image.
constexpr std::uint16_t kFirstRoutingGraphFormat = 76;

}  // namespace

void Atlas::loadRoutingGraph() {
    if (routingGraph_ || header_.version < kFirstRoutingGraphFormat) return;
    const TGraphFactory factory = tGraphFactory();
    if (factory == nullptr) return;
    std::unique_ptr<TGraph> graph = factory();

    try {
        for (AtlasGroup& group : groups_->groups()) {
            if (group.value76 == 0 || group.version < kFirstRoutingGraphFormat) continue;
            os::StreamSource& source = groups_->source(group);
            // A position behind the end of the group's file points at no
            // image; the graph reads nothing from there.
            if (group.value76 >= source.size()) break;

            // The routable maps by atlas map number: the routing maps'
            // entries, null for the other maps.  The index keeps no type
            // byte of its own; a routing map's entry is of the routable type.
            std::vector<RoutableMap> maps(entries_.size());
            RoutableMapList list(entries_.size(), nullptr);
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                const AtlasIndexEntry& e = entries_[i];
                if ((e.entryFlags & AtlasIndexEntry::kRoutingMap) == 0) continue;
                maps[i] = {static_cast<std::int32_t>(e.stamp), e.releaseYear, e.releaseMonth, e.releaseDay,
                           RoutableMap::kRoutableType,         e.entryFlags};
                list[i] = &maps[i];
            }
            graph->readHeader(source, group.value76, list);
            // Only the first group with an image is tried.
            break;
        }
    } catch (const MapFormatException&) {
        // A damaged image or group table: the atlas keeps the graph, which
        // says it is not loaded.
    }
    routingGraph_ = std::move(graph);
}

void Atlas::releaseRoutingGraph() { routingGraph_.reset(); }

}  // namespace map
