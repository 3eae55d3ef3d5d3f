// The route over the search graphs of all routing maps at once: both ends
// seeded on their maps, one bidirectional search over the global graph, the
// main path (or the one closest to the previous route) and the alternatives
// taken from its candidates, each path cut into per-map legs and each leg
// made into a route part by its map, the parts of one path joined into one
// composite route.
//
// Running out of memory on this thread throws std::bad_alloc while the
// build runs; once the main route is complete the routes built so far are
// the result.
#include "routing/multimap/building/GlobalBuild.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/memory/Memory.h"
#include "guidance/route/Route.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/SearchGraphSet.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/globalsearch/SearchProgress.h"
#include "routing/multimap/globalsearch/WorkLists.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/SectionRoadGraph.h"
#include "routing/multimap/mapgraphs/SeedState.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

namespace {

constexpr std::int32_t kGlobalStartSeeded = 5;
constexpr std::int32_t kGlobalDestinationSeeded = 10;
constexpr std::int32_t kGlobalSearchEnd = 80;
// The search result cache is filled only with this much memory free.
constexpr std::size_t kGlobalCacheFreeBytes = std::size_t{5} << 20;

// The previous route as a path: each directed element id (the local id
// doubled, plus 1 against the way the map stores the element) becomes the
// element's global id with the search's direction flag.  A road graph over
// a map's section shows every edge turned round (SectionRoadGraph.h): there
// the stored way is against the graph's.
PathList globalPreviousPath(const std::vector<std::int32_t>& directed, SearchGraphSet& graphSet) {
    PathList path;
    path.reserve(directed.size());
    for (const std::int32_t value : directed) {
        const auto word = static_cast<std::uint32_t>(value);
        std::int32_t map = -1;
        const std::uint32_t local = app::RoutingGraph::decodeElementId(word, map);
        if (map < 0) continue;
        const bool turned = dynamic_cast<const SectionRoadGraph*>(graphSet.slot(map).mapGraph) != nullptr;
        path.push_back(
            PathStep{(local & 1u) ^ (turned ? 1u : 0u), app::RoutingGraph::makeElementId(map, local >> 1)});
    }
    return path;
}

// Both ends of a request seeded.
struct GlobalSeed {
    std::uint32_t seed = 0;
    std::uint32_t offset = 0;
    std::vector<EdgePosition> positions;
};

}  // namespace

std::uint32_t GlobalAdjacencyListing::listEdges(GlobalSearchGraph&, std::uint32_t element, std::uint32_t side,
                                                std::uint32_t, std::vector<SearchEdgeRef>& out) {
    RouteBuilder::adjacentGlobal(buffer_, static_cast<std::int32_t>(side), element);
    out = buffer_.edges();
    return static_cast<std::uint32_t>(out.size());
}

void excludeAvoidedRegions(AtlasRouteState& atlas, GlobalSearchGraph& graph, const os::String& avoided,
                           std::int32_t startMap, std::int32_t endMap) {
    if (avoided.isEmpty()) return;
    AtlasRoutingSource& source = atlas.source();
    std::vector<AtlasMapDescription> descriptions;
    source.mapDescriptions(descriptions);
    // File path -> its routing maps, made on the first matching name: the
    // routing maps lead the atlas's map list.
    std::vector<std::pair<os::String, std::vector<std::int32_t>>> files;
    bool filesListed = false;
    for (const AtlasMapDescription& description : descriptions) {
        if (description.name.isEmpty() || avoided.findString(description.name) < 0) continue;
        if (!filesListed) {
            filesListed = true;
            const std::uint32_t count = source.mapCount();
            for (std::uint32_t n = 0;
                 n < count && n < static_cast<std::uint32_t>(GlobalSearchGraph::kJunctionMap); ++n) {
                if (!source.viewRecord(n).routing) break;
                const os::String path = source.mapFilePath(n);
                auto file = files.begin();
                while (file != files.end() && !file->first.equals(path)) ++file;
                if (file == files.end()) file = files.insert(files.end(), {path, {}});
                file->second.push_back(static_cast<std::int32_t>(n));
            }
        }
        for (const auto& [path, maps] : files) {
            if (!path.equals(description.path)) continue;
            for (const std::int32_t map : maps) {
                if (map != startMap && map != endMap)
                    graph.excludedMaps().set(static_cast<std::uint32_t>(map), true);
            }
        }
    }
}

std::int32_t RouteBuilder::seedEnd(AtlasRouteState&, SearchGraphSet& graphSet,
                                   const RouteBuildRequest& request, bool isStart,
                                   RoutingJamsSource* jamsSource, std::uint32_t& outSeedId,
                                   std::vector<EdgePosition>& outPositions, std::uint32_t& outOffset) {
    const std::int32_t map = isStart ? request.startMap : request.endMap;
    MapSearchGraph* graph = graphSet.graphOf(map);
    if (graph == nullptr) return 0;
    SeedState state(*graph);
    const app::RoutePlanPoint point = isStart ? request.from : request.to;
    const std::unique_ptr<RoutingJamData> jams = jamDataIfAny(map, jamsSource);
    SeedCostModel model(graph->roadGraph(), request.options, jams.get());
    state.setModel(&model, point, isStart);
    std::vector<std::uint32_t> elements;
    // Without a road near the point, or without a way off the roads found,
    // there is nothing to seed the search with.
    if (!state.findPositions(outPositions, elements)) return 0;
    std::vector<SearchEdge> edges;
    const std::uint32_t first = state.seedEdges(outPositions, isStart, edges);
    if (edges.empty()) return 0;
    outSeedId = graph->addSeedNode(edges, point.position());
    outOffset = first;
    return 1;
}

RouteHandle& RouteBuilder::buildGlobal(AtlasRouteState& atlas, RouteHandle& result,
                                       RouteBuildRequest& request, RoutingJamsSource* jamsSource,
                                       RouteProgress* progress) {
    result.clear();
    // Allocation failures on this thread throw std::bad_alloc until the
    // build leaves, on whichever way; the previous handler is back then.
    // Registered before the atlas makes what it keeps for these builds, so
    // that running out of memory there ends the build too, not the program.
    RoutingThreadRegistration registration;
    registerRoutingThread(registration);
    AtlasRoutingSource& source = atlas.source();
    atlas.junctionView();
    RouteResultCache& cache = atlas.routeResultCache();
    map::TGraph* graphFile =
        source.indexVersion() >= AtlasRoutingSource::kGraphFileVersion ? atlas.graphFile() : nullptr;
    SearchGraphSet& graphSet = atlas.searchGraphs(request.options);

    // The start, then the destination.
    GlobalSeed ends[2];
    for (int end = 0; end < 2; ++end) {
        GlobalSeed& e = ends[end];
        if (seedEnd(atlas, graphSet, request, end == 0, jamsSource, e.seed, e.positions, e.offset) == 0 ||
            isCancelled(progress)) {
            return result;
        }
        setProgress(progress, end == 0 ? kGlobalStartSeeded : kGlobalDestinationSeeded);
    }
    const std::vector<EdgePosition>& startPositions = ends[0].positions;
    const std::vector<EdgePosition>& endPositions = ends[1].positions;
    const std::uint32_t startOffset = ends[0].offset;
    const std::uint32_t endOffset = ends[1].offset;

    GlobalSearchGraphParams params;
    params.junctions = atlas.routing().junctionTable();
    params.graphs = &graphSet;
    params.startAdjuster = std::make_unique<JamCostAdjuster>(request.startMap, jamsSource);
    params.startMap = request.startMap;
    params.endMap = request.endMap;
    params.graphFile = graphFile;
    params.options = &request.options;
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kGlobal);

    const std::uint32_t startId = app::RoutingGraph::makeElementId(request.startMap, ends[0].seed);
    const std::uint32_t endId = app::RoutingGraph::makeElementId(request.endMap, ends[1].seed);

    GlobalAdjacencyListing listing(graph);
    BidirectionalSearch search(graph, listing);
    if (!search.ok()) throw std::bad_alloc();
    ProgressPart searchPart(progress, kGlobalDestinationSeeded, kGlobalSearchEnd);
    ProgressForwarder searchForwarder(progress != nullptr ? &searchPart : nullptr);
    SearchProgress watcher(graph, startId, endId, searchForwarder,
                           search.side(BidirectionalSearch::kForward).store(),
                           search.side(BidirectionalSearch::kBackward).store());

    if (!request.options.valueList.empty()) cache.preload(request, search, graph);
    excludeAvoidedRegions(atlas, graph, request.options.avoidCountries, request.startMap, request.endMap);

    if (search.run({startId, 0}, {endId, 0}, &watcher) == BidirectionalSearch::kNoCost ||
        isCancelled(progress))
        return result;
    if (!os::Memory::isLow() && os::Memory::availableBytes() >= kGlobalCacheFreeBytes)
        cache.store(request, search, graph);

    ProgressPart routesPart(progress, kGlobalSearchEnd, 100);
    RouteProgress* routesProgress = progress != nullptr ? &routesPart : nullptr;
    // Counted wide: the largest count asked for must not wrap the passes.
    const std::int64_t alternatives = std::max(request.options.extra, 0);
    ProgressSteps steps(routesProgress, 0, static_cast<std::int32_t>(100 / (4 * (alternatives + 1))));

    os::RefPtr<RouteSet> set;
    try {
        for (std::int64_t k = 0; k <= alternatives; ++k) {
            PathList path;
            // The choice reports within this pass's first step: through the
            // search's part of the range the bar would fall back to its end.
            ProgressPart choice = steps.subRange();
            ProgressForwarder choiceForwarder(routesProgress != nullptr ? &choice : nullptr);
            if (k == 0) {
                const PathList previous = globalPreviousPath(request.options.valueList, graphSet);
                if (previous.empty() || search.pathNearPrevious(previous, path, choiceForwarder) == 0)
                    search.collectPath(path);
            } else if (search.nextAlternative(path, choiceForwarder) == 0) {
                // A choice the user cancelled is no "no further alternative".
                if (isCancelled(progress)) return result;
                break;
            }
            if (isCancelled(progress)) return result;
            steps.advance();

            RouteLegList legs;
            if (processPath(atlas, graphSet, startPositions, startOffset, endPositions, endOffset, graph,
                            startId, endId, path, legs) == 0 ||
                isCancelled(progress)) {
                return result;
            }
            steps.advance();

            LegHolders holders;
            LegMaps maps;
            bool firstLeg = true;
            for (RouteLeg& leg : legs) {
                RoutingMapOperations* map = atlas.getRoutingMap(leg.map);
                std::unique_ptr<guidance::Route> part;
                if (map != nullptr) {
                    std::vector<RoutePartElement> elements;
                    elements.reserve(leg.elements.count());
                    for (const LegElement& element : leg.elements)
                        elements.push_back(RoutePartElement{element.direction, element.elementId});
                    // The leg's cost as the search counted it, seed shares and
                    // turns included.
                    part =
                        map->routePart(graphSet.slot(leg.map).mapGraph, &request.options, leg.start, leg.end,
                                       elements, map->routingAttributeByte(firstLeg), firstLeg, leg.cost);
                }
                firstLeg = false;
                holders.push_back(os::RefPtr<LegHolder>::adopt(new LegHolder(std::move(part))));
                maps.push_back(leg.map);
                if (isCancelled(progress)) return result;
            }
            std::unique_ptr<MultiMapRoute> route = assembleRoute(atlas, holders, maps, progress);
            if (isCancelled(progress)) return result;
            if (k == 0) {
                // Without its main route there is no result; a path whose
                // parts a map refuses costs only that alternative.
                if (route == nullptr) return result;
                set = os::RefPtr<RouteSet>::adopt(new RouteSet(std::move(route)));
            } else if (route != nullptr) {
                set->appendAlternative(std::move(route));
            }
            steps.advance();
        }
    } catch (const std::bad_alloc&) {
        if (set == nullptr || !set->hasRoute()) throw;
        result.setRouteSet(std::move(set));
        return result;
    }
    setProgress(progress, 100);
    result.setRouteSet(std::move(set));
    return result;
}

}  // namespace routing::multimap
