/*
 * Decides how a route between two plan points is built and runs that choice. The build sets up its
 * scopes, works out the search radius, locates both ends and hands the filled request to the
 * dispatcher. That tries the one map holding both ends first, if there is one, and otherwise or
 * after a failure goes over all maps or the overview graph. The handle is cleared up front, so an
 * early return means no route. The scopes are undone by destructors, also when an exception passes
 * through.
 */
#include "routing/multimap/building/RouteBuilder.h"

#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/MemoryPressure.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

namespace {

// Progress of the driver's own steps.
constexpr std::int32_t kStartLocated = 5;
constexpr std::int32_t kDestinationLocated = 10;
constexpr std::int32_t kMapsConnected = 15;

// The jams source open for the length of one build.
class OpenJamsSource {
public:
    explicit OpenJamsSource(RoutingJamsSource* source) : source_(source) {
        if (source_ != nullptr) source_->open(true);
    }
    ~OpenJamsSource() { closeIfHeld(source_); }
    OpenJamsSource(const OpenJamsSource&) = delete;
    OpenJamsSource& operator=(const OpenJamsSource&) = delete;

private:
    RoutingJamsSource* source_;
};

// The destination's target positions; the point itself when it has none.
std::vector<os::Point> targetPositions(const app::RoutePlanPoint& to) {
    std::vector<os::Point> targets(to.candidates.begin(), to.candidates.begin() + to.candidates.size());
    // The list is never empty, so the radius has at least one target to measure.
    if (targets.empty()) targets.push_back(to.position());
    return targets;
}

// Every element of a previous route lies in the map (the list holds
// directed ids: the map's bits as an element id has them).
bool previousRouteInMap(const app::RouteOptions& options, std::int32_t mapNumber) {
    // An empty list passes, so a request without a previous route can still be built in one map.
    for (const std::int32_t id : options.valueList) {
        if (app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(id)) != mapNumber) return false;
    }
    return true;
}

}  // namespace

void RouteBuilder::registerRoutingThread(RoutingThreadRegistration& saved) {
    saved.reset();
    saved.emplace();
}

// Resetting an empty registration does nothing, so a second call is harmless.
void RouteBuilder::restoreOutOfMemoryHandler(RoutingThreadRegistration& saved) { saved.reset(); }

RouteHandle& RouteBuilder::build(AtlasRouteState& atlas, RouteHandle& result, const app::RoutePlanPoint& from,
                                 const app::RoutePlanPoint& to, const app::RouteOptions& options,
                                 RoutingJamsSource* jamsSource, RouteProgress* progress) {
    result.clear();
    // While a build runs, a release asks the routing caches last.
    const os::MemoryHoldOff protection(CachedRoutingGraph::kMemoryClass);
    // Declared after the hold-off and so destroyed before it: the caches are protected both when
    // the source opens and when it closes.
    const OpenJamsSource jams(jamsSource);

    const std::int32_t radius = searchRadius(atlas.bounds(), from.position(), targetPositions(to), nullptr);
    // A negative radius means no route is to be built, for instance when the only target is 12 m
    // away. Leaving before the request exists means no map is opened and no flag is released.
    if (radius < 0) return result;

    RouteBuildRequest request(&atlas, true);
    prepareRequest(atlas, from, to, options, radius, progress, request);
    return dispatch(atlas, result, request, jamsSource, progress);
}

void RouteBuilder::prepareRequest(AtlasRouteState& atlas, const app::RoutePlanPoint& from,
                                  const app::RoutePlanPoint& to, const app::RouteOptions& options,
                                  std::int32_t radius, RouteProgress* progress, RouteBuildRequest& request) {
    request.from = from;
    request.to = to;
    request.options = options;
    request.radius = radius;
    request.useGlobalSearch = atlas.useGlobalSearch();
    request.hasOverviewGraph = atlas.hasOverviewGraph();
    request.featureMask = options.featureMask();
    // Both start as false, so the early returns below leave a request that dispatch() answers with
    // an empty handle.
    request.bothLocated = false;
    request.sameMap = false;

    const std::vector<std::int32_t> maps = atlas.listRoutingMaps();
    std::uint32_t startPolygon = 0;
    if (!atlas.findRoutingMapOf(from.position(), maps, request.startMap, startPolygon)) return;
    setProgress(progress, kStartLocated);
    std::uint32_t endPolygon = 0;
    if (!atlas.findRoutingMapOf(to.position(), maps, request.endMap, endPolygon)) return;
    request.bothLocated = true;
    setProgress(progress, kDestinationLocated);

    // The polygons must match too: ends in two coverage polygons of one map are built over all
    // maps, as is a request whose previous route has an element in another map.
    request.sameMap = request.startMap == request.endMap && startPolygon == endPolygon &&
                      previousRouteInMap(options, request.startMap);
    if (request.sameMap) {
        // One map needs no connection check, so the component table is not asked for. If the map
        // cannot be opened, bothLocated is turned off again while sameMap stays set.
        request.bothLocated = atlas.getRoutingMap(request.startMap) != nullptr;
        return;
    }
    if (atlas.components().connected(request.startMap, request.endMap)) {
        setProgress(progress, kMapsConnected);
    } else {
        request.bothLocated = false;
    }
}

RouteHandle& RouteBuilder::dispatch(AtlasRouteState& atlas, RouteHandle& result, RouteBuildRequest& request,
                                    RoutingJamsSource* jamsSource, RouteProgress* progress) {
    result.clear();
    if (!request.bothLocated) return result;

    // After a one-map attempt the other ways take the rest of the range, so
    // the progress never goes back.
    ProgressPart fallback(progress, kOneMapProgressEnd, 100);
    RouteProgress* rest = progress;
    if (request.sameMap) {
        ProgressPart oneMap(progress, 0, kOneMapProgressEnd);
        buildInOneMap(atlas, result, request, jamsSource, &oneMap);
        if (!result.isEmpty()) {
            setProgress(progress, 100);
            return result;
        }
        setProgress(progress, kOneMapProgressEnd);
        rest = &fallback;
    }

    // The global search takes precedence when the atlas offers both ways.
    if (request.useGlobalSearch) return buildGlobal(atlas, result, request, jamsSource, rest);
    if (request.hasOverviewGraph) {
        std::unique_ptr<MultiMapRoute> route = buildOverOverview(atlas, request, jamsSource, rest);
        if (route != nullptr) result.setRoute(std::move(route));
        return result;
    }
    result.clear();
    return result;
}

}  // namespace routing::multimap
