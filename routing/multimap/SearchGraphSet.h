// The search graphs of one route build over the routing maps of an atlas:
// one slot per map number, filled on first use with the map's road graph
// and a search graph over it; all of them share one CachedRoutingGraph.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "routing/multimap/CachedRoutingGraph.h"

namespace routing::multimap {

class MapRoadGraph;
class MapSearchGraph;
class AtlasRouting;

class SearchGraphSet {
public:
    // One slot per routing map number: 0 to 157 (158 is the junction graph).
    static constexpr std::int32_t kSlotCount = 158;

    struct Slot {
        MapRoadGraph* mapGraph = nullptr;
        MapSearchGraph* searchGraph = nullptr;
    };

    SearchGraphSet(AtlasRouting& atlas, const app::RouteOptions& options);
    virtual ~SearchGraphSet();
    SearchGraphSet(const SearchGraphSet&) = delete;
    SearchGraphSet& operator=(const SearchGraphSet&) = delete;

    // The map's slot, filled on first use; an empty slot for a map the atlas
    // gives no graph for, and for map numbers outside 0 to 157.
    const Slot& slot(std::int32_t map);
    // The map's search graph, or null.
    virtual MapSearchGraph* graphOf(std::int32_t map);

    CachedRoutingGraph& cachedGraph() { return cached_; }
    const app::RouteOptions& options() const { return options_; }

private:
    AtlasRouting& atlas_;
    CachedRoutingGraph cached_;
    app::RouteOptions options_;
    std::vector<Slot> slots_;
    std::vector<bool> tried_;
};

}  // namespace routing::multimap
