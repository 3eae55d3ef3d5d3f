#include "program/glue/WarningsWiring.h"

#include "app/map/CurrentMapModule.h"
#include "base/threads/EventHandlers.h"
#include "guidance/ahead/PathAhead.h"
#include "map/atlas/AtlasGroups.h"
#include "map/formats/Map.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/sources/RouteSources.h"

namespace program {

ProgramSpeedcams::ProgramSpeedcams(app::CurrentMapModule* maps)
    : maps_(maps), connections_(std::make_unique<os::EventConnections>(this)) {
    auto files =
        std::make_unique<warnings::SpeedcamDatabaseManager>(static_cast<warnings::SpeedcamHost&>(*this));
    files_ = files.get();
    module_ = std::make_unique<warnings::SpeedcamModule>(std::move(files));
    // Another atlas names other maps: the files kept and wanted follow it.
    if (maps_ != nullptr) connections_->add(maps_->events(), &ProgramSpeedcams::onMapOpened);
}

ProgramSpeedcams::~ProgramSpeedcams() {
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

ProgramWarningSource::ProgramWarningSource(std::unique_ptr<warnings::RouteStops> stops,
                                           std::unique_ptr<warnings::WarningSource> source)
    : stops_(std::move(stops)), source_(std::move(source)) {}

ProgramWarningSource::~ProgramWarningSource() { source_.reset(); }

std::unique_ptr<ProgramWarningSource> makeWarningSource(int n, guidance::RouteManager* routes) {
    if (routes == nullptr) return nullptr;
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
    return std::make_unique<warnings::WarningsEngine>(std::move(all), *pathAhead, data->module().events());
}

}  // namespace program
