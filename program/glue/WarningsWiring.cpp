#include "program/glue/WarningsWiring.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "base/threads/EventHandlers.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/corridor/RouteCorridorSearch.h"
#include "guidance/manager/RouteManager.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"
#include "map/formats/objects/FoundObject.h"
#include "routing/multimap/adapters/AtlasCorridor.h"
#include "screens/warnings/WarningsSeams.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/sources/RouteSources.h"

namespace program {

namespace {

// The route corridor search as a place query drives it, with the atlas's
// corridor it walks.  Each result's walk is written onto its found object,
// where the place query reads it.
class CorridorPlaceSearch final : public warnings::PlaceSearch {
public:
    CorridorPlaceSearch(std::unique_ptr<routing::multimap::AtlasCorridor> corridor,
                        std::unique_ptr<guidance::RouteCorridorSearch> search)
        : corridor_(std::move(corridor)), search_(std::move(search)) {}
    ~CorridorPlaceSearch() override { search_.reset(); }
    CorridorPlaceSearch(const CorridorPlaceSearch&) = delete;
    CorridorPlaceSearch& operator=(const CorridorPlaceSearch&) = delete;

    map::FoundObject* current() override {
        const guidance::CorridorResult* result = search_->current();
        if (result == nullptr || result->object == nullptr) return nullptr;
        fill(*result);
        return result->object;
    }
    void next() override { search_->next(); }
    bool timedOut() const override { return search_->timedOut(); }

private:
    static void fill(const guidance::CorridorResult& result) {
        map::FoundObject& object = *result.object;
        object.routeDistance = static_cast<float>(result.routeDistance);
        std::int32_t bearing = result.bearing % 360;
        if (bearing < 0) bearing += 360;
        object.bearing = static_cast<std::uint16_t>(bearing);
        // The search weighs a place by how much farther the drive to it is
        // than the way along the route: its detour, in whole metres.
        const double detour = std::round(double(object.priority()) - double(object.routeDistance));
        object.routeCost =
            static_cast<std::uint16_t>(detour < 0 ? 0.0 : (detour > 65535.0 ? 65535.0 : detour));
        std::vector<map::RoutePoint> path;
        path.reserve(result.path.size());
        for (const os::Point& p : result.path) path.push_back({p.x, p.y, 0});
        object.setRouteGeometry(path);
    }

    // Declared first: the search walks the corridor until it goes.
    std::unique_ptr<routing::multimap::AtlasCorridor> corridor_;
    std::unique_ptr<guidance::RouteCorridorSearch> search_;
};

void corridorElementsOf(guidance::RouteIteratorHolder items, std::vector<std::int32_t>& out) {
    for (; items.isValid(); items->next()) out.push_back(items->currentConst().elementId);
}

}  // namespace

ProgramSpeedcams::ProgramSpeedcams(app::CurrentMapModule* maps)
    : maps_(maps), connections_(std::make_unique<os::EventConnections>(this)) {
    auto files =
        std::make_unique<warnings::SpeedcamDatabaseManager>(static_cast<warnings::SpeedcamHost&>(*this));
    files_ = files.get();
    module_ = std::make_unique<warnings::SpeedcamModule>(std::move(files));
    // The map screen's speed-camera layer shows these files to developers
    // and empties its cache when they or the warning types change.
    screens::setWarningsSpeedcamModule(module_.get());
    // Another atlas names other maps: the files kept and wanted follow it.
    if (maps_ != nullptr) connections_->add(maps_->events(), &ProgramSpeedcams::onMapOpened);
}

ProgramSpeedcams::~ProgramSpeedcams() {
    screens::setWarningsSpeedcamModule(nullptr);
    connections_.reset();
    module_.reset();
}

bool ProgramSpeedcams::atlasMaps(std::vector<warnings::SpeedcamMapKey>& maps) {
    maps.clear();
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr) return false;
    std::vector<std::unique_ptr<map::MapDescription>> descriptions;
    atlas->getMapDescriptions(descriptions);
    for (const std::unique_ptr<map::MapDescription>& description : descriptions) {
        // The code of the map and the two numbers of its first map's header
        // are what the server's index names a map by.
        const auto* entry = dynamic_cast<const map::AtlasEntryExt*>(description.get());
        if (entry == nullptr) continue;
        maps.push_back({entry->entry.name, entry->trailingWords[0], entry->trailingWords[1]});
    }
    return true;
}

void ProgramSpeedcams::onMapOpened(app::MapOpenedEvent&) { files_->onAtlasChanged(); }

ProgramPlacesHost::ProgramPlacesHost(guidance::RouteManager& routes, app::CurrentMapModule& maps)
    : routes_(routes), maps_(maps) {}

bool ProgramPlacesHost::longRoute() { return routes_.longRoute(); }

std::unique_ptr<warnings::PlaceSearch> ProgramPlacesHost::createSearch(os::Point start,
                                                                       const os::Rect& routeArea,
                                                                       warnings::PathContext& context,
                                                                       const map::SearchRequest& request,
                                                                       std::int32_t budgetMs) {
    auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap());
    if (atlas == nullptr) return nullptr;
    std::unique_ptr<routing::multimap::AtlasCorridor> corridor =
        routing::multimap::AtlasCorridor::forAtlas(*atlas);
    if (corridor == nullptr) return nullptr;
    guidance::CorridorPath path;
    guidance::RouteIteratorHolder continuation;
    context.createContinuationIterator(continuation);
    corridorElementsOf(std::move(continuation), path.continuation);
    guidance::RouteIteratorHolder elements;
    context.createElementIterator(elements);
    corridorElementsOf(std::move(elements), path.elements);
    // The road ahead without a route is walked as the settings would route it.
    const app::RouteOptions options =
        routes_.hasRoute() ? routes_.holder().options : app::RouteOptions::fromSettings();
    std::unique_ptr<guidance::RouteCorridorSearch> search =
        guidance::RouteCorridorSearch::create(corridor.get(), options, start, start, routeArea, path, request,
                                              budgetMs);
    if (search == nullptr) return nullptr;
    return std::make_unique<CorridorPlaceSearch>(std::move(corridor), std::move(search));
}

os::EventDispatcher& ProgramPlacesHost::atlasEvents() { return maps_.events(); }

ProgramWarningSource::ProgramWarningSource(std::unique_ptr<warnings::RouteStops> stops,
                                           std::unique_ptr<warnings::WarningSource> source,
                                           std::unique_ptr<ProgramPlacesHost> places)
    : stops_(std::move(stops)), places_(std::move(places)), source_(std::move(source)) {}

ProgramWarningSource::~ProgramWarningSource() { source_.reset(); }

std::unique_ptr<ProgramWarningSource> makeWarningSource(int n, guidance::RouteManager* routes,
                                                        app::CurrentMapModule* maps) {
    if (routes == nullptr) return nullptr;
    if (n == 2 || n == 3) {
        if (maps == nullptr) return nullptr;
        auto host = std::make_unique<ProgramPlacesHost>(*routes, *maps);
        auto source =
            std::make_unique<warnings::PoiAheadSource>(n == 2 ? warnings::kFuelSource : warnings::kFoodSource,
                                                       *host);
        return std::make_unique<ProgramWarningSource>(nullptr, std::move(source), std::move(host));
    }
    auto stops = std::make_unique<warnings::RouteManagerStops>(*routes);
    std::unique_ptr<warnings::WarningSource> source;
    switch (n) {
    case 0:
        source = std::make_unique<warnings::RoutePointSource>(*stops);
        break;
    case 1:
        source = std::make_unique<warnings::RouteEntrySource>(*stops);
        break;
    default:
        return nullptr;
    }
    return std::make_unique<ProgramWarningSource>(std::move(stops), std::move(source));
}

std::unique_ptr<app::Module> makeWarningsEngine(guidance::PathAheadModule* pathAhead, app::Service* speedcams,
                                                const std::vector<app::Service*>& sources) {
    auto* data = dynamic_cast<ProgramSpeedcams*>(speedcams);
    if (pathAhead == nullptr || data == nullptr) return nullptr;
    std::vector<warnings::WarningSource*> all{&data->module()};
    for (app::Service* service : sources)
        if (auto* source = dynamic_cast<ProgramWarningSource*>(service)) all.push_back(&source->source());
    return std::make_unique<warnings::WarningsEngine>(std::move(all), *pathAhead, data->module().events(),
                                                      &warnings::collectPlacesAhead);
}

}  // namespace program
