// What an atlas keeps for building routes between builds: the routing
// source it stands on and the atlas routing over it, the map components,
// the overview (its node table and the per-map overview graph data), the
// search result cache, the atlas-level graph file and the search graphs of
// the last global build with their caches.  Everything is made on first use
// and goes with the state, which goes with its atlas.
//
// The atlas operations the builds ask (the routing maps, the map holding a
// point, one open routing map, the release of the routing open flags) are
// answered here from the source.
//
// One build at a time uses a state (the calculation service runs one
// request at a time); only the result cache is reached from other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "map/atlas/AtlasRouteHook.h"
#include "routing/multimap/building/RouteResultCache.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/data/MapComponents.h"
#include "routing/multimap/data/OverviewGraphData.h"

namespace map {
class Atlas;
class TGraph;
}  // namespace map

namespace routing::multimap {

class SearchGraphSet;

class AtlasRouteState final : public map::AtlasRoutingSlot {
public:
    // Maps below this number are routing maps (158 is the junction graph).
    static constexpr std::int32_t kJunctionMap = 158;

    // Over a source it owns; atlas is the program's atlas behind it (null
    // for other sources).
    AtlasRouteState(std::unique_ptr<AtlasRoutingSource> source, map::Atlas* atlas);
    // Over a source the caller keeps alive (the tests' fake atlas).
    explicit AtlasRouteState(AtlasRoutingSource& source);
    ~AtlasRouteState() override;
    AtlasRouteState(const AtlasRouteState&) = delete;
    AtlasRouteState& operator=(const AtlasRouteState&) = delete;

    // The state an atlas carries, made on first use over the installed
    // routing source (one thread at a time); null when none is installed,
    // the source refuses or the atlas's junction table does not read.
    static AtlasRouteState* of(map::Atlas& atlas);

    AtlasRoutingSource& source() { return *source_; }
    AtlasRouting& routing() { return *routing_; }
    // Null unless the state stands for the program's atlas.
    map::Atlas* atlas() const { return atlas_; }

    // --- what the builds ask of the atlas ---

    // The numbers of the maps whose view record has the routing flag, in
    // map number order (below 158).
    std::vector<std::int32_t> listRoutingMaps();
    // The first of maps whose coverage holds point, with the index of the
    // coverage polygon; false when none does.
    bool findRoutingMapOf(const os::Point& point, const std::vector<std::int32_t>& maps,
                          std::int32_t& mapNumber, std::uint32_t& polygon);
    // The open routing map; null when it cannot be had.
    RoutingMapOperations* getRoutingMap(std::int32_t mapNumber);
    // Gives back the open flag of every map opened for routing.
    void releaseOpenFlags(std::uint32_t flag);
    // The routing maps' bounds together; the build scales distances for the
    // latitude of their middle.
    os::Rect bounds();
    // Bit 6 of the routing flags.
    bool useGlobalSearch();

    // --- kept for routing ---

    // The junction table view (made on first use).
    JunctionTableView& junctionView() { return routing_->ensureJunctionView(); }
    // The map components, merged from the junction table on first use (no
    // junctions: every map is its own component).
    const RoutingComponents& components();
    bool hasComponents() const { return components_ != nullptr; }

    // The overview lies where the source says, unless it is given here: in
    // the source's overview files, or in files of the caller's.  Drops an
    // overview read before.
    void setOverviewLocation(const OverviewLocation& location);
    void setOverview(std::unique_ptr<OverviewFiles> files, const OverviewLocation& location);
    // True when an overview was located and its node table reads (a damaged
    // one counts as none).
    bool hasOverviewGraph();
    // Null without an overview.
    AtlasOverview* overview();

    // The search result cache, made on first use.
    RouteResultCache& routeResultCache();
    void dropRouteResultCache();
    bool hasRouteResultCache() const { return cache_ != nullptr; }

    // The search graphs for a build with these options: those of the last
    // build, begun again, when it had the same options (what their caches
    // decoded still holds), else a new set in their place.
    SearchGraphSet& searchGraphs(const app::RouteOptions& options);
    void dropSearchGraphs();
    bool hasSearchGraphs() const { return graphs_ != nullptr; }

    // The atlas-level graph file (the source's); null without one.
    map::TGraph* graphFile() { return source_->graphFile(); }

private:
    std::unique_ptr<AtlasRoutingSource> ownedSource_;
    AtlasRoutingSource* source_;
    map::Atlas* atlas_ = nullptr;
    std::unique_ptr<AtlasRouting> routing_;
    std::unique_ptr<RoutingComponents> components_;
    // Files given by setOverview.
    std::unique_ptr<OverviewFiles> ownFiles_;
    OverviewFiles* overviewFiles_ = nullptr;
    std::optional<OverviewLocation> location_;
    std::unique_ptr<AtlasOverview> overview_;
    bool overviewRead_ = false;
    std::unique_ptr<RouteResultCache> cache_;
    // Declared after the routing it reads through, so destroyed before it.
    std::unique_ptr<SearchGraphSet> graphs_;
};

}  // namespace routing::multimap
