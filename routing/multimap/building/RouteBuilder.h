// How the atlas builds a route between two plan points: inside the one map
// that holds both ends (that map's own route operation), over the search
// graphs of all routing maps at once, or over the atlas overview graph with
// each map building its own legs.  The driver (build, prepareRequest,
// dispatch) decides which; every way ends in an empty handle when no route
// exists, and only running out of memory before anything was built leaves
// it as std::bad_alloc.
//
// The operations run on the route calculation thread and work on the state
// the atlas keeps for routing (AtlasRouteState).  Progress and jams source
// may be null.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/memory/Memory.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteLegs.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class AtlasRouteState;
class MultiMapRoute;
class GlobalSearchGraph;
class MapSearchGraph;
class RouteContextSource;
class RoutingJamsSource;
class SearchEdgeBuffer;
class SearchGraphSet;
struct JunctionCandidate;
struct OverviewPathStep;

// The registration of the routing thread with the out-of-memory handling:
// while it lives an allocation that fails on this thread throws
// std::bad_alloc, and other threads wait and retry.
using RoutingThreadRegistration = std::optional<os::ThrowOnOutOfMemory>;

class RouteBuilder {
public:
    // The nearest target a route is built for and the radius's bounds are
    // SearchRadiusLimits' (CostAdjusters.h).
    // The part of the progress a one-map attempt may use before the
    // fallback over all maps takes the rest.
    static constexpr std::int32_t kOneMapProgressEnd = 90;

    // --- the driver ---

    // The atlas's route build: result is filled (empty when no route).  The
    // routing caches are held off from memory releases while it runs.
    static RouteHandle& build(AtlasRouteState& atlas, RouteHandle& result, const app::RoutePlanPoint& from,
                              const app::RoutePlanPoint& to, const app::RouteOptions& options,
                              RoutingJamsSource* jamsSource, RouteProgress* progress);
    // Fills the request: the maps of both ends, whether they can be joined,
    // whether one map holds both, and the way to build.
    static void prepareRequest(AtlasRouteState& atlas, const app::RoutePlanPoint& from,
                               const app::RoutePlanPoint& to, const app::RouteOptions& options,
                               std::int32_t radius, RouteProgress* progress, RouteBuildRequest& request);
    // Runs the way the request chose: one map first, then over all maps.
    static RouteHandle& dispatch(AtlasRouteState& atlas, RouteHandle& result, RouteBuildRequest& request,
                                 RoutingJamsSource* jamsSource, RouteProgress* progress);

    // --- out of memory on the routing thread ---

    // Registers the current thread; the previous handler is kept in saved.
    static void registerRoutingThread(RoutingThreadRegistration& saved);
    // Puts the saved handler back (nothing when none is saved).
    static void restoreOutOfMemoryHandler(RoutingThreadRegistration& saved);

    // --- one map and legs ---

    // out gets a copy of source with only the element ids of one map, as
    // local ids: the map *mapNumber (null or 158: the first id's map), which
    // is written back.
    static app::RoutePlanPoint& planPointInMap(app::RoutePlanPoint& out, const app::RoutePlanPoint& source,
                                               std::int32_t* mapNumber);
    // The route of the request's one map, its ids made atlas-wide.
    static RouteHandle& buildInOneMap(AtlasRouteState& atlas, RouteHandle& result,
                                      const RouteBuildRequest& request, RoutingJamsSource* jamsSource,
                                      RouteProgress* progress);
    // Builds one leg inside map; appends its holder and map number.  1 when
    // a leg was built.
    static std::int32_t buildLeg(AtlasRouteState& atlas, std::int32_t mapNumber,
                                 const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                 const app::RouteOptions& options, RoutingJamsSource* jamsSource,
                                 RouteProgress* progress, LegHolders& holders, LegMaps& maps);
    // Joins the legs' routes into one composite route; null when cancelled
    // or a leg has no route.
    static std::unique_ptr<MultiMapRoute> assembleRoute(AtlasRouteState& atlas, LegHolders& holders,
                                                        const LegMaps& maps, RouteProgress* progress);

    // --- over the search graphs of all maps ---

    static RouteHandle& buildGlobal(AtlasRouteState& atlas, RouteHandle& result, RouteBuildRequest& request,
                                    RoutingJamsSource* jamsSource, RouteProgress* progress);
    // Seeds the start (isStart) or the destination on its map's search
    // graph: the seed node's id, the edge positions near the point and the
    // id of the seed node's first virtual edge.  0 when the map has no
    // search graph.
    static std::int32_t seedEnd(AtlasRouteState& atlas, SearchGraphSet& graphSet,
                                const RouteBuildRequest& request, bool isStart, RoutingJamsSource* jamsSource,
                                std::uint32_t& outSeedId, std::vector<EdgePosition>& outPositions,
                                std::uint32_t& outOffset);
    // Cuts a path of the global search into per-map legs.  1 when made.
    static std::int32_t processPath(AtlasRouteState& atlas, SearchGraphSet& graphSet,
                                    const std::vector<EdgePosition>& startPositions, std::uint32_t startSeed,
                                    const std::vector<EdgePosition>& endPositions, std::uint32_t endSeed,
                                    GlobalSearchGraph& globalGraph, std::uint32_t startId,
                                    std::uint32_t endId, const PathList& path, RouteLegList& legs);
    // Appends one leg; positions may be null.  Returns 1.
    static std::int32_t addLeg(AtlasRouteState& atlas, std::int32_t mapNumber, MapSearchGraph& graph,
                               std::uint32_t firstId, std::uint32_t lastId, const LegElementList& elements,
                               std::int32_t cost, RouteLegList& legs, const EdgePosition* startPosition,
                               bool startFlag, const EdgePosition* endPosition, bool endFlag);
    // The element's edges in the global graph for one side of the search
    // (junction members, map neighbours, the link toward a junction), left
    // in the buffer's edges; none for an excluded map.  Returns how many.
    static std::uint32_t adjacentGlobal(SearchEdgeBuffer& buffer, std::int32_t side, std::uint32_t element);

    // --- over the overview graph ---

    static std::unique_ptr<MultiMapRoute> buildOverOverview(AtlasRouteState& atlas,
                                                            const RouteBuildRequest& request,
                                                            RoutingJamsSource* jamsSource,
                                                            RouteProgress* progress);
    // The junction members one end reaches in its map, with their estimated
    // costs: outSeed the end's candidate set, outCandidates the records the
    // map's route context keeps for it.  True when there are any.
    static bool findJunctionCandidates(AtlasRouteState& atlas, RouteContextSource& contexts,
                                       const app::RoutePlanPoint& point, bool isStart,
                                       const app::RouteOptions& options, RouteProgress* progress,
                                       float radius, std::int32_t mapNumber, std::uint32_t& outSeed,
                                       std::vector<JunctionCandidate>*& outCandidates);
    // Cuts an overview path into legs between junction points.  True when
    // every leg could be made.
    static bool overviewLegs(AtlasRouteState& atlas, const app::RoutePlanPoint& from,
                             const app::RoutePlanPoint& to, GlobalSearchGraph& graph, std::uint32_t startId,
                             std::uint32_t endId, const std::vector<OverviewPathStep>& path,
                             OverviewLegList& legs);
    // The element's records in the overview graph with map numbers; none for
    // an excluded map.  out is replaced.
    static void adjacentOverview(GlobalSearchGraph& graph, RouteContextSource& contexts,
                                 std::uint32_t element, std::vector<TGraphEdgeRef>& out);
};

}  // namespace routing::multimap
