/*
 * One hook object without fields serves all atlases: each call looks up the routing state of the
 * atlas it is given, and an atlas without one gets null, 0 or false. The install functions set
 * program-wide pointers, which atlases reach the routing code through.
 */
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"

#include "map/atlas/Atlas.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/TGraph.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/graph/TGraphFile.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/multimap/routes/RouteReading.h"
#include "routing/route/MapRouteHook.h"

namespace routing::multimap {

AtlasRouteEngineHook& AtlasRouteEngineHook::instance() {
    static AtlasRouteEngineHook hook;
    return hook;
}

std::unique_ptr<app::RouteObject> AtlasRouteEngineHook::readRoutePart(map::Atlas& atlas,
                                                                      os::InputStream& stream) {
    // Looked up before the stream is touched, so without a state nothing has been read from it.
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    if (state == nullptr) return nullptr;
    return readAtlasRoute(state->source(), stream);
}

std::uint32_t AtlasRouteEngineHook::routingFeatures(map::Atlas& atlas, const app::RouteOptions* options) {
    return atlasRoutingFeatures(atlas, options);
}

bool AtlasRouteEngineHook::routingDataHolds(map::Atlas& atlas, std::uint32_t n, const os::Point& point) {
    AtlasRouteState* state = AtlasRouteState::of(atlas);
    // The range check must come before viewRecord, which may index without one: with 5 maps, n may
    // be 0 to 4.
    if (state == nullptr || n >= state->source().mapCount()) return false;
    return state->routing().coverageHasPoint(state->source().viewRecord(n), point, nullptr, nullptr);
}

void installAtlasRouteHook(bool install) {
    // The hook set before is not remembered; a caller who wants it back saves
    // map::atlasRouteHook() first and sets it again.
    map::setAtlasRouteHook(install ? &AtlasRouteEngineHook::instance() : nullptr);
}

void installAtlasRouting(bool install) {
    if (install) {
        routing::installRoadSpatialIndex();
    } else {
        // Removal clears the factories one by one, so one more set by installRoadSpatialIndex
        // would need its own reset here.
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
