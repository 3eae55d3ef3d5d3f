/*
 * Both entry points pick their path by the map's dynamic type: an atlas is served through the
 * AtlasRouteState found for it, and any other map answers through its own virtual methods. A build
 * returns no error code, so a null result.route is how a caller learns that an atlas gave no
 * route.
 */
#include "routing/multimap/adapters/AtlasRouteEngine.h"

#include <memory>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"

namespace routing::multimap {

namespace {

void buildAtlasRoute(map::Atlas& atlas, app::RouteResult& result, const app::RouteOptions* options) {
    // Cleared before the checks, so that an early return leaves null and not the route of an
    // earlier build into the same result.
    result.route.reset();
    // The argument wins over result.options; the defaults serve when both are null.
    if (options == nullptr) options = result.options;
    if (result.from == nullptr || result.to == nullptr) return;
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return;
    const app::RouteOptions defaults;
    RouteHandle handle;
    // The service's jams reach the maps whose own jams its source hands out.
    const std::unique_ptr<RoutingJamsSource> jams =
        serviceJamsSource(result.jams,
                          [state](std::int32_t mapNumber) { return state->getRoutingMap(mapNumber); });
    // The defaults and the jams end with this function while the route lives on, so the route must
    // keep no pointer to either.
    RouteBuilder::build(*state, handle, *result.from, *result.to, options != nullptr ? *options : defaults,
                        jams.get(), result.progress);
    result.route = handle.takeRouteObject();
}

}  // namespace

std::uint32_t atlasRoutingFeatures(map::Atlas& atlas, const app::RouteOptions* options) {
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return 0;
    const app::RouteOptions defaults;
    return state->routing().routingFeatureMask(options != nullptr ? *options : defaults);
}

void AtlasRouteEngine::buildRoute(map::Map& atlas, app::RouteResult& result,
                                  const app::RouteOptions* options) {
    if (auto* multi = dynamic_cast<map::Atlas*>(&atlas)) {
        buildAtlasRoute(*multi, result, options);
        return;
    }
    // The map gets the result and the options as they came: here an old route is not cleared and
    // null options are not replaced.
    atlas.buildRoute(result, options);
}

std::uint32_t AtlasRouteEngine::routingFeatures(map::Map& atlas, const app::RouteOptions* options) {
    if (auto* multi = dynamic_cast<map::Atlas*>(&atlas)) return atlasRoutingFeatures(*multi, options);
    return atlas.getRoutingFeatures(options);
}

}  // namespace routing::multimap
