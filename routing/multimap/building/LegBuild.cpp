// The builds that a map makes with its own route operation: the whole route
// when one map holds both ends, one leg of a longer route, and the joining
// of the legs' routes into one composite route.
#include <memory>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MapRoute.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

namespace {

// Where a map's route operation starts its progress, and the part of the
// range it is given from there.
constexpr std::int32_t kLegMapOpened = 20;

// The map's route between the two points restricted to it, in the part of
// the progress after the map was opened; null when the map gives none.
// alternatives (may be null) takes what else the map finds.
std::unique_ptr<guidance::Route> legBuildInMap(RoutingMapOperations& map, std::int32_t mapNumber,
                                               const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                               const app::RouteOptions& options,
                                               RoutingJamsSource* jamsSource, RouteProgress* progress,
                                               std::vector<std::unique_ptr<guidance::Route>>* alternatives) {
    const std::unique_ptr<RoutingJamData> jams = jamDataIfAny(mapNumber, jamsSource);
    ProgressPart part(progress, kLegMapOpened, 100);
    // One map number for both points: the destination is restricted first.
    std::int32_t shared = mapNumber;
    app::RoutePlanPoint target;
    app::RoutePlanPoint start;
    RouteBuilder::planPointInMap(target, to, &shared);
    RouteBuilder::planPointInMap(start, from, &shared);
    return map.buildRoute(start, target, &options, jams.get(), progress != nullptr ? &part : nullptr,
                          alternatives);
}

}  // namespace

app::RoutePlanPoint& RouteBuilder::planPointInMap(app::RoutePlanPoint& out, const app::RoutePlanPoint& source,
                                                  std::int32_t* mapNumber) {
    // The ids are read from a copy: out may be source itself.
    const os::Vector<std::int32_t> ids = source.elementIds;
    out = source;
    out.elementIds = os::Vector<std::int32_t>();
    std::int32_t wanted = app::RoutingGraph::junctionMapNumber;
    if (mapNumber != nullptr) wanted = *mapNumber;
    for (const std::int32_t id : ids) {
        const auto word = static_cast<std::uint32_t>(id);
        std::int32_t map = -1;
        const std::uint32_t local = app::RoutingGraph::decodeElementId(word, map);
        // "No element" belongs to no map.
        if (map < 0) continue;
        if (wanted == app::RoutingGraph::junctionMapNumber) wanted = map;
        if (map == wanted) out.elementIds.pushBack(static_cast<std::int32_t>(local));
    }
    if (mapNumber != nullptr) *mapNumber = wanted;
    return out;
}

RouteHandle& RouteBuilder::buildInOneMap(AtlasRouteState& atlas, RouteHandle& result,
                                         const RouteBuildRequest& request, RoutingJamsSource* jamsSource,
                                         RouteProgress* progress) {
    result.clear();
    RoutingMapOperations* map = atlas.getRoutingMap(request.startMap);
    setProgress(progress, kLegMapOpened);
    if (isCancelled(progress) || map == nullptr) return result;

    std::vector<std::unique_ptr<guidance::Route>> alternatives;
    std::unique_ptr<guidance::Route> route =
        legBuildInMap(*map, request.startMap, request.from, request.to, request.options, jamsSource, progress,
                      &alternatives);
    if (route == nullptr) return result;
    auto main = std::make_unique<MapRoute>(std::move(route), request.startMap);
    if (alternatives.empty()) {
        result.setRoute(std::move(main));
        return result;
    }
    // The map found alternatives as the options asked: they go with the
    // main route, each shown to the atlas like it.
    os::RefPtr<RouteSet> set = os::RefPtr<RouteSet>::adopt(new RouteSet(std::move(main)));
    for (std::unique_ptr<guidance::Route>& alternative : alternatives) {
        if (alternative != nullptr)
            set->appendAlternative(std::make_unique<MapRoute>(std::move(alternative), request.startMap));
    }
    result.setRouteSet(std::move(set));
    return result;
}

std::int32_t RouteBuilder::buildLeg(AtlasRouteState& atlas, std::int32_t mapNumber,
                                    const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                    const app::RouteOptions& options, RoutingJamsSource* jamsSource,
                                    RouteProgress* progress, LegHolders& holders, LegMaps& maps) {
    RoutingMapOperations* map = atlas.getRoutingMap(mapNumber);
    if (isCancelled(progress) || map == nullptr) return 0;
    setProgress(progress, kLegMapOpened);
    std::unique_ptr<guidance::Route> route =
        legBuildInMap(*map, mapNumber, from, to, options, jamsSource, progress, nullptr);
    if (route == nullptr) return 0;
    holders.push_back(os::RefPtr<LegHolder>::adopt(new LegHolder(std::move(route))));
    maps.push_back(mapNumber);
    return 1;
}

std::unique_ptr<MultiMapRoute> RouteBuilder::assembleRoute(AtlasRouteState&, LegHolders& holders,
                                                           const LegMaps& maps, RouteProgress* progress) {
    auto composite = std::make_unique<MultiMapRoute>();
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // A leg without its map number is as missing as one without a route.
        if (isCancelled(progress) || holders[i] == nullptr || holders[i]->route() == nullptr ||
            i >= maps.size())
            return nullptr;
        if (!composite->append(std::make_unique<MapRoute>(holders[i]->takeRoute(), maps[i]))) return nullptr;
    }
    return composite;
}

}  // namespace routing::multimap
