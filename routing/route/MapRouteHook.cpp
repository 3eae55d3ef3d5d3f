#include "routing/route/MapRouteHook.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "guidance/route/Route.h"
#include "map/formats/RoadPointQueries.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/MapRouteCalculation.h"
#include "routing/route/RouteBuildJob.h"
#include "routing/route/RouteElementStore.h"

namespace routing {

namespace {

// The map's own road query: the segments near a position, both directions.
// It asks with no options of its own: the calculation has applied the ones
// it searches with to the map's section, and another set applied here would
// replace them half-way through.
class MapRoadsNear final : public RoadElementsNear {
public:
    explicit MapRoadsNear(map::RoutingVectorMap& map) : map_(map) {}
    void elementsNear(const os::Point& position, float radius, std::vector<std::uint32_t>& out) override {
        records_.clear();
        map_.segmentsNear(position, radius, records_, nullptr);
        for (const map::RoadSegmentRecord& record : records_) {
            if (record.directedId >= 0) out.push_back(static_cast<std::uint32_t>(record.directedId) >> 1);
        }
    }

private:
    map::RoutingVectorMap& map_;
    std::vector<map::RoadSegmentRecord> records_;
};

// Each path becomes an engine route through a build job, which hands the
// route the map's traffic location table.
class JobRouteMaker final : public RouteMaker {
public:
    JobRouteMaker(const RouteSectionSource& source, std::uint8_t modeFlag,
                  std::shared_ptr<app::LocationIndex> locations)
        : source_(source), modeFlag_(modeFlag), locations_(std::move(locations)) {}
    std::unique_ptr<guidance::Route> makeRoute(const app::RouteOptions& options, const PositionRoute& ends,
                                               const std::vector<PathItem>& path) override {
        RouteBuildJob job(source_, options, RouteEnds(ends), routeElementsOf(path), modeFlag_, locations_,
                          true);
        return job.build();
    }

private:
    const RouteSectionSource& source_;
    std::uint8_t modeFlag_;
    std::shared_ptr<app::LocationIndex> locations_;
};

}  // namespace

MapRouteHook& MapRouteHook::instance() {
    static MapRouteHook hook;
    return hook;
}

app::RouteResult& MapRouteHook::buildRoute(map::RoutingVectorMap& map, app::RouteResult& result,
                                           const app::RouteOptions* options) {
    result.route.reset();
    if (result.from == nullptr || result.to == nullptr || map.roadSection() == nullptr) return result;
    const app::RouteOptions* used = options != nullptr ? options : result.options;
    const RouteSectionSource source(map);
    if (!source.valid()) return result;
    MapRoadsNear near(map);
    // Jams given by traffic locations (TMC) reach the search through the
    // map's location table; a source that has nothing for routing on this
    // map then weighs nothing.
    std::shared_ptr<map::RoutingTmcIndex> locations = map.sharedTmcLocationIndex();
    app::JamSource* jams = result.jams;
    if (locations != nullptr && jams != nullptr) {
        jams->attach(locations.get(), map.bounds());
        if (!jams->isActive(app::JamSource::kRouting)) jams = nullptr;
    }
    JobRouteMaker maker(source, map.optionFlag() ? 1 : 0, std::move(locations));
    // The maps carry no parameter block of their own yet: no restricted
    // roads, and no jams flag.  The flag would hand a request with jams to
    // the jam-aware strategy, which searches in adjacency mode 1 (a node's
    // own elements only, none of those that end there); these maps store
    // each road once, and that search's detours round a closed road come
    // out dearer than the least ones.  A request's jams weigh the plain
    // search's elements instead (MapRouteCalculation).
    const RoutingGraphParams params;
    MapRouteCalculation calculation(*map.roadSection(), params, near, maker);
    result.route = calculation.buildRoute(*result.from, *result.to, used, jams, result.progress);
    return result;
}

std::unique_ptr<app::RouteObject> MapRouteHook::readRoutePart(map::RoutingVectorMap& map,
                                                              os::InputStream& stream) {
    const RouteSectionSource source(map);
    if (!source.valid()) return nullptr;
    const app::RouteOptions defaults;
    os::RefPtr<RouteSection> section = source.makeSection(defaults);
    RouteStream read = readRouteStream(stream, *section);
    RouteBuildJob job(source, defaults, read.ends, std::move(read.path), map.optionFlag() ? 1 : 0,
                      map.sharedTmcLocationIndex(), true);
    return job.build();
}

void installMapRouteHook(bool install) {
    map::RoutingVectorMap::setRouteHook(install ? &MapRouteHook::instance() : nullptr);
}

}  // namespace routing
