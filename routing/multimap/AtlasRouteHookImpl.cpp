/*
 * Connects routing over an atlas to the hooks and factories through which the map code reaches it.
 * The hook's calls fetch the AtlasRouteState of the given atlas, pass the work to its source and
 * routing, and give an empty answer when the atlas has no state. One switch at the end installs or
 * removes the hook together with the factories for the road index, graph and routing source.
 */
#include "routing/multimap/AtlasRouteHookImpl.h"

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/TGraph.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/graph/TGraphFile.h"
#include "routing/multimap/AtlasRouteState.h"
#include "routing/multimap/AtlasRouting.h"
#include "routing/multimap/AtlasRoutingSource.h"
#include "routing/multimap/CompositeRoute.h"
#include "routing/multimap/CostAdjusters.h"
#include "routing/multimap/RouteBuilder.h"
#include "routing/multimap/RouteReading.h"
#include "routing/route/MapRouteHook.h"

namespace routing::multimap {

// Built on the first call and kept until the program ends, so the pointer handed to
// setAtlasRouteHook stays valid while installed.
AtlasRouteEngineHook& AtlasRouteEngineHook::instance() {
    static AtlasRouteEngineHook hook;
    return hook;
}

app::RouteResult& AtlasRouteEngineHook::buildRoute(map::Atlas& atlas, app::RouteResult& result,
                                                   const app::RouteOptions* options) {
    // The old route is dropped before any check, so an early return leaves no route instead of a
    // stale one. Options are taken from the argument, then from the result, then from the
    // defaults.
    result.route.reset();
    if (options == nullptr) options = result.options;
    if (result.from == nullptr || result.to == nullptr) return result;
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return result;
    const app::RouteOptions defaults;
    RouteHandle handle;
    // The service's jams reach the maps whose own jams its source hands out.
    const std::unique_ptr<RoutingJamsSource> jams = serviceJamsSource(result.jams);
    RouteBuilder::build(*state, handle, *result.from, *result.to, options != nullptr ? *options : defaults,
                        jams.get(), result.progress);
    result.route = handle.takeRouteObject();
    return result;
}

std::unique_ptr<app::RouteObject> AtlasRouteEngineHook::readRoutePart(map::Atlas& atlas,
                                                                      os::InputStream& stream) {
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return nullptr;
    return readAtlasRoute(state->source(), stream);
}

std::uint32_t AtlasRouteEngineHook::routingFeatures(map::Atlas& atlas, const app::RouteOptions* options) {
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return 0;
    const app::RouteOptions defaults;
    return state->routing().routingFeatureMask(options != nullptr ? *options : defaults);
}

bool AtlasRouteEngineHook::routingDataHolds(map::Atlas& atlas, std::uint32_t n, const os::Point& point) {
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    // The index is checked before viewRecord uses it; an index past the last map simply holds no
    // point.
    if (state == nullptr || n >= state->source().mapCount()) return false;
    return state->routing().coverageHasPoint(state->source().viewRecord(n), point, nullptr, nullptr);
}

void installAtlasRouteHook(bool install) {
    map::setAtlasRouteHook(install ? &AtlasRouteEngineHook::instance() : nullptr);
}

void installAtlasRouting(bool install) {
    if (install) {
        routing::installRoadSpatialIndex();
    } else {
        // Removal clears the three factories one by one; the calls below handle both directions
        // themselves, by a null pointer or the flag.
        map::RoadSpatialIndex::setFactory(nullptr);
        map::RoadRingWalker::setFactory(nullptr);
        map::StreetGridReader::setFactory(nullptr);
    }
    map::installTGraphFactory(install ? &routing::createTGraphFile : nullptr);
    routing::installMapRouteHook(install);
    installAtlasRoutingSources(install ? &makeAtlasRoutingSource : nullptr);
    installAtlasRouteHook(install);
}

}  // namespace routing::multimap
