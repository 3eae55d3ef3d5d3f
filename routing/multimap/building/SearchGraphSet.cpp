#include "routing/multimap/building/SearchGraphSet.h"

#include <memory>
#include <utility>

#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/RoadGrid.h"

namespace routing::multimap {

SearchGraphSet::SearchGraphSet(AtlasRouting& atlas, const app::RouteOptions& options)
    : cached_(&atlas), options_(options), slots_(kSlotCount), asked_(kSlotCount, false) {}

SearchGraphSet::~SearchGraphSet() {
    // The search graphs go before the cache they read through; the road
    // graphs stay with their maps.
    for (Slot& slot : slots_) {
        delete slot.searchGraph;
        slot.searchGraph = nullptr;
        slot.mapGraph = nullptr;
    }
}

const SearchGraphSet::Slot& SearchGraphSet::slot(std::int32_t map) {
    static const Slot kEmpty;
    if (map < 0 || map >= kSlotCount) return kEmpty;
    Slot& slot = slots_[static_cast<std::size_t>(map)];
    if (asked_[static_cast<std::size_t>(map)]) return slot;
    MapRoadGraph* graph = cached_.atlas()->routingGraphOf(static_cast<std::uint32_t>(map), &options_);
    // The map's roads lie where they lay, whichever graph object shows them.
    std::unique_ptr<RoadGrid> grid;
    if (slot.searchGraph != nullptr && (graph == nullptr || graph != slot.mapGraph)) {
        // A graph the map made again (or no longer gives) since an earlier
        // build: its search graph goes with it.
        grid = slot.searchGraph->takeRoadGrid();
        delete slot.searchGraph;
        slot.searchGraph = nullptr;
        slot.mapGraph = nullptr;
    }
    if (slot.searchGraph != nullptr) {
        slot.searchGraph->clearRequest();
    } else if (graph != nullptr) {
        slot.searchGraph = new MapSearchGraph(*graph, map, cached_);
        slot.searchGraph->adoptRoadGrid(std::move(grid));
    }
    // Only once the search graph stands: a throw leaves the slot to be
    // asked for again.
    slot.mapGraph = graph;
    asked_[static_cast<std::size_t>(map)] = true;
    return slot;
}

MapSearchGraph* SearchGraphSet::graphOf(std::int32_t map) { return slot(map).searchGraph; }

void SearchGraphSet::beginRequest() { asked_.assign(asked_.size(), false); }

}  // namespace routing::multimap
