/*
 * Connects the warnings engine to the program's atlas, route and speed-camera data.
 * ProgramSpeedcams owns the camera module and tells its file manager when another atlas opens;
 * ProgramPlacesHost starts corridor searches for the fuel and food sources. makeWarningSource
 * builds one route or place source by number together with the object it depends on, and
 * makeWarningsEngine joins those sources with the camera module into one engine. Engine and
 * sources refer to objects owned elsewhere, so the order of destruction matters.
 */
#include "program/glue/WarningsWiring.h"

#include <cstdint>
#include <utility>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteOptions.h"
#include "base/threads/EventHandlers.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/manager/RouteManager.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"
#include "map/formats/objects/FoundObject.h"
#include "program/glue/AtlasCorridorSearch.h"
#include "screens/warnings/WarningsSeams.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/sources/RouteSources.h"

namespace program {

namespace {

// The route corridor search as a place query drives it.
class CorridorPlaceSearch final : public warnings::PlaceSearch {
public:
    // Takes ownership; search must not be null, since the methods below dereference it unchecked.
    explicit CorridorPlaceSearch(std::unique_ptr<AtlasCorridorSearch> search) : search_(std::move(search)) {}

    map::FoundObject* current() override { return search_->current(); }
    void next() override { search_->next(); }
    bool timedOut() const override { return search_->timedOut(); }

private:
    std::unique_ptr<AtlasCorridorSearch> search_;
};

}  // namespace

// With null maps nothing is connected, and the file manager is not told of atlas changes from
// here.
ProgramSpeedcams::ProgramSpeedcams(app::CurrentMapModule* maps)
    : maps_(maps), connections_(std::make_unique<os::EventConnections>(this)) {
    auto files =
        std::make_unique<warnings::SpeedcamDatabaseManager>(static_cast<warnings::SpeedcamHost&>(*this));
    // Kept as a plain pointer before the move below gives the manager to the module; it is valid
    // as long as module_ lives.
    files_ = files.get();
    module_ = std::make_unique<warnings::SpeedcamModule>(std::move(files));
    // The map screen's speed-camera layer shows these files to developers
    // and empties its cache when they or the warning types change.
    screens::setWarningsSpeedcamModule(module_.get());
    // Another atlas names other maps: the files kept and wanted follow it.
    if (maps_ != nullptr) connections_->add(maps_->events(), &ProgramSpeedcams::onMapOpened);
}

// Undoes the constructor in reverse. The screens lose their pointer before the module dies, and
// the connections go before it as well, because onMapOpened calls through files_, which the module
// owns.
ProgramSpeedcams::~ProgramSpeedcams() {
    screens::setWarningsSpeedcamModule(nullptr);
    connections_.reset();
    module_.reset();
}

// False means no atlas is open, and maps is then empty. True can also come with an empty list,
// when no description is of the expected type.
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
        // Descriptions of another type are skipped, so the result can be shorter than the atlas:
        // three descriptions with one such give two keys.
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
    // The road ahead without a route is walked as the settings would route it.
    const app::RouteOptions options =
        routes_.hasRoute() ? routes_.holder().options : app::RouteOptions::fromSettings();
    std::unique_ptr<AtlasCorridorSearch> search =
        AtlasCorridorSearch::create(start, routeArea, context, options, request, budgetMs);
    // Passed on as null, because the wrapper cannot hold an empty search.
    if (search == nullptr) return nullptr;
    return std::make_unique<CorridorPlaceSearch>(std::move(search));
}

os::EventDispatcher& ProgramPlacesHost::atlasEvents() { return maps_.events(); }

ProgramWarningSource::ProgramWarningSource(std::unique_ptr<warnings::RouteStops> stops,
                                           std::unique_ptr<warnings::WarningSource> source,
                                           std::unique_ptr<ProgramPlacesHost> places)
    : stops_(std::move(stops)), places_(std::move(places)), source_(std::move(source)) {}

// The source was built on a reference to the stops or the places host, so it goes first, whatever
// the order of the members.
ProgramWarningSource::~ProgramWarningSource() { source_.reset(); }

// Numbers 0 and 1 give the route point and route entry sources, 2 and 3 fuel and food; another
// number, such as 4, gives null. Routes are needed for all of them, maps just for 2 and 3, so
// number 0 works with null maps.
std::unique_ptr<ProgramWarningSource> makeWarningSource(int n, guidance::RouteManager* routes,
                                                        app::CurrentMapModule* maps) {
    if (routes == nullptr) return nullptr;
    if (n == 2 || n == 3) {
        if (maps == nullptr) return nullptr;
        auto host = std::make_unique<ProgramPlacesHost>(*routes, *maps);
        auto source =
            std::make_unique<warnings::PoiAheadSource>(n == 2 ? warnings::kFuelSource : warnings::kFoodSource,
                                                       *host);
        // Moving the unique_ptr leaves the host at its address, so the reference the source took
        // above stays valid.
        return std::make_unique<ProgramWarningSource>(nullptr, std::move(source), std::move(host));
    }
    // Made before the number is checked; for an unknown one it is simply released on return.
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

// Null without the path ahead or the camera data. The sources are optional: with one null entry
// and one fuel source the engine gets two, cameras first and then fuel.
std::unique_ptr<app::Module> makeWarningsEngine(guidance::PathAheadModule* pathAhead, app::Service* speedcams,
                                                const std::vector<app::Service*>& sources) {
    auto* data = dynamic_cast<ProgramSpeedcams*>(speedcams);
    if (pathAhead == nullptr || data == nullptr) return nullptr;
    // Plain pointers: the services keep ownership, so they must outlive the engine's use of them.
    std::vector<warnings::WarningSource*> all{&data->module()};
    // The cast drops null entries and services of another type without failing the whole engine.
    for (app::Service* service : sources)
        if (auto* source = dynamic_cast<ProgramWarningSource*>(service)) all.push_back(&source->source());
    return std::make_unique<warnings::WarningsEngine>(std::move(all), *pathAhead, data->module().events(),
                                                      &warnings::collectPlacesAhead);
}

}  // namespace program
