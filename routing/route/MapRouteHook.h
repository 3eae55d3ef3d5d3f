// The routing engine's side of a routing map: the route between two plan
// points on the map's own road graph, and a stored route read back.  The
// program installs it at start-up; without it a routing map builds no
// route.
#pragma once

#include <memory>

#include "map/formats/RoutingVectorMap.h"

namespace routing {

class MapRouteHook final : public map::RoutingMapRouteHook {
public:
    static MapRouteHook& instance();

    // result.route gets the route: null when none was found.
    app::RouteResult& buildRoute(map::RoutingVectorMap& map, app::RouteResult& result,
                                 const app::RouteOptions* options) override;
    // The engine route of a stream written by the route's save; null for a
    // map without a graph.  A damaged stream throws RouteStreamException.
    std::unique_ptr<app::RouteObject> readRoutePart(map::RoutingVectorMap& map,
                                                    os::InputStream& stream) override;
};

// Installs (or, with false, removes) the hook for every routing map.
void installMapRouteHook(bool install = true);

}  // namespace routing
