// The search graphs of one route build over the routing maps of an atlas:
// one slot per map number, filled on first use with the map's road graph
// (which the map keeps) and a search graph over it (which the set keeps);
// all of them share one CachedRoutingGraph.
//
// The atlas may keep a set for the next build with the same options
// (beginRequest): what the caches decoded stays, each search graph sheds
// what the last build added to it, and every slot is asked of the atlas
// again on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"

namespace routing::multimap {

class MapRoadGraph;
class MapSearchGraph;
class AtlasRouting;

class SearchGraphSet : public SearchGraphProvider {
public:
    // One slot per routing map number: 0 to 157 (158 is the junction graph).
    static constexpr std::int32_t kSlotCount = 158;

    struct Slot {
        MapRoadGraph* mapGraph = nullptr;
        MapSearchGraph* searchGraph = nullptr;
    };

    SearchGraphSet(AtlasRouting& atlas, const app::RouteOptions& options);
    ~SearchGraphSet() override;
    SearchGraphSet(const SearchGraphSet&) = delete;
    SearchGraphSet& operator=(const SearchGraphSet&) = delete;

    // The map's slot, filled on first use; an empty slot for a map the atlas
    // gives no graph for (asked once), and for map numbers outside 0 to 157.
    const Slot& slot(std::int32_t map);
    // The map's search graph, or null.
    MapSearchGraph* graphOf(std::int32_t map) override;
    // Starts another build with the same options: every slot is asked for
    // again on its first use; a search graph whose road graph the map still
    // gives keeps its place, without the last build's virtual elements.
    void beginRequest();
    AtlasRouting& atlas() const { return *cached_.atlas(); }

    CachedRoutingGraph& cachedGraph() { return cached_; }
    const app::RouteOptions& options() const { return options_; }

private:
    // It holds the atlas.
    CachedRoutingGraph cached_;
    app::RouteOptions options_;
    std::vector<Slot> slots_;
    std::vector<bool> asked_;
};

}  // namespace routing::multimap
