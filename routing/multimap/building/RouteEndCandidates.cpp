/*
 * Chooses the candidate maps first, then queries them one by one and keeps a single winner. The
 * map list comes either from the point's own element ids or from a scan of view records and
 * coverage, and the two never mix. Each query answers in the ids of its own map. Only the winner's
 * ids are converted, just before result is written, so a search that finds nothing leaves the
 * caller's data as it was.
 */
#include "routing/multimap/building/RouteEndCandidates.h"

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteRecords.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/data/AtlasRoutingSource.h"

namespace routing::multimap {

namespace {

// Detailed routing maps only: the coarser ones do not place a route end.
constexpr std::uint8_t kEndCandidatePrecision = 23;

// Must run exactly once on a map's answer: it reads the ids as local to map and overwrites them in
// place.
void makeEndCandidatesGlobal(AtlasRouting& atlas, std::int32_t map, EndCandidates& result) {
    result.element = app::RoutingGraph::makeElementId(map, result.element);
    for (EndCandidate& candidate : result.candidates) {
        candidate.element = app::RoutingGraph::makeElementId(map, candidate.element);
        for (std::uint32_t& node : candidate.nodes) node = atlas.globalNodeId(map, node);
    }
}

}  // namespace

std::vector<std::int32_t> endCandidateMaps(AtlasRouting& atlas, const app::RoutePlanPoint& point) {
    std::vector<std::int32_t> maps;
    if (!point.elementIds.isEmpty()) {
        const std::int32_t map =
            app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(point.elementIds[0]));
        // An id outside the ordinary map numbers gives an empty list, with no fallback to
        // coverage, so the search then returns 0.
        if (map >= 0 && map < app::RoutingGraph::junctionMapNumber) maps.push_back(map);
        return maps;
    }
    AtlasRoutingSource& source = atlas.source();
    const std::uint32_t count = source.mapCount();
    std::uint8_t best = 0;
    for (std::uint32_t n = 0;
         n < count && n < static_cast<std::uint32_t>(app::RoutingGraph::junctionMapNumber); ++n) {
        const MapViewRecord record = source.viewRecord(n);
        if (!record.routing || record.precision <= kEndCandidatePrecision || record.precision < best)
            continue;
        // Coverage is checked before best rises, so a finer map that misses the point cannot shut
        // out a coarser one that holds it.
        if (!atlas.coverageHasPoint(record, point.position(), nullptr, nullptr)) continue;
        // Maps of precision 24, 26 and 26 that all hold the point leave the last two: 24 is
        // listed, then cleared when best becomes 26.
        if (record.precision > best) {
            maps.clear();
            best = record.precision;
        }
        maps.push_back(static_cast<std::int32_t>(n));
    }
    return maps;
}

std::int32_t routeEndCandidates(AtlasRouting& atlas, const app::RoutePlanPoint& point, bool isStart,
                                std::int32_t argument, const app::RouteOptions* options,
                                EndCandidates& result, std::int32_t radius) {
    app::RoutePlanPoint asked = point;
    const std::vector<std::int32_t> maps = endCandidateMaps(atlas, point);
    if (!point.elementIds.isEmpty() && !maps.empty()) {
        std::int32_t map = maps.front();
        RouteBuilder::planPointInMap(asked, point, &map);
    }
    EndCandidates kept;
    std::int32_t keptMap = -1;
    for (const std::int32_t map : maps) {
        RoutingMapOperations* operations = atlas.getRoutingMap(static_cast<std::uint32_t>(map), true);
        if (operations == nullptr) continue;
        // Fresh for each map, so nothing from a map that found nothing can reach kept.
        EndCandidates scratch;
        if (operations->routeEndCandidates(asked, isStart, argument, options, scratch, radius) == 0) continue;
        // On equal distances the later map wins.
        if (keptMap < 0 || kept.distance >= scratch.distance) {
            kept = std::move(scratch);
            keptMap = map;
        }
    }
    if (keptMap < 0) return 0;
    makeEndCandidatesGlobal(atlas, keptMap, kept);
    result = std::move(kept);
    return 1;
}

}  // namespace routing::multimap
