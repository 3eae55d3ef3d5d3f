// The routing engine's side of the atlas outside a route calculation: its
// route reading reads a composite route of the atlas's maps, its feature
// bits and coverage come from the state the atlas keeps for routing.  The
// program installs it at start-up beside the atlas routing source; routes
// are built by the engine the calculation is handed (AtlasRouteEngine.h).
#pragma once

#include <memory>

#include "map/atlas/AtlasRouteHook.h"

namespace routing::multimap {

class AtlasRouteEngineHook final : public map::AtlasRouteHook {
public:
    static AtlasRouteEngineHook& instance();

    // The composite route the stream holds; null for a stream that does not
    // hold one of this atlas's maps' routes.
    std::unique_ptr<app::RouteObject> readRoutePart(map::Atlas& atlas, os::InputStream& stream) override;
    // The merged feature bits of the atlas's routing maps; 0 when the atlas
    // has no routing source.  options null: the defaults.
    std::uint32_t routingFeatures(map::Atlas& atlas, const app::RouteOptions* options) override;
    // Map n's coverage holds the point; false when the atlas has no routing
    // source or n is not one of its routing maps.
    bool routingDataHolds(map::Atlas& atlas, std::uint32_t n, const os::Point& point) override;
};

// Installs (or, with false, removes) the hook for every atlas.
void installAtlasRouteHook(bool install = true);

// Everything through which an open atlas reads routes over its maps, and
// through which the engine builds them: the routing maps' road spatial index, ring walker and street grid,
// the reader of the atlas-level routing graph, the routing maps' own route
// hook, the adapter that gives the atlas's routing source, and the atlas's
// route hook.  The program installs it at start-up; tools and tests that
// open an atlas of their own call it too.  With false, all of it is removed.
void installAtlasRouting(bool install = true);

}  // namespace routing::multimap
