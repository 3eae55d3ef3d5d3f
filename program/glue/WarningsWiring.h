// The warnings as the program builds them: the speed-camera data (the file
// set of the "Speedcams" folders with its updates, inside the speed-camera
// module), the route's stops and the places along it as the engine's further
// sources, and the engine over all of them and the path ahead.  The file set
// learns the maps of the open atlas from the current map module; the places
// are searched along the roads of that atlas with the route's options.
#pragma once

#include <memory>
#include <vector>

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "warnings/database/SpeedcamDatabaseManager.h"
#include "warnings/sources/PlacesAhead.h"

namespace app {
class CurrentMapModule;
struct MapOpenedEvent;
}  // namespace app
namespace os {
class EventConnections;
}
namespace guidance {
class PathAheadModule;
class RouteManager;
}  // namespace guidance
namespace warnings {
class SpeedcamModule;
class WarningSource;
class RouteStops;
}  // namespace warnings

namespace program {

// The speed-camera module and its file set.
class ProgramSpeedcams final : public app::Service, private warnings::SpeedcamHost {
public:
    // maps (which must outlive this) may be null: no atlas is then ever seen.
    explicit ProgramSpeedcams(app::CurrentMapModule* maps);
    ~ProgramSpeedcams() override;
    ProgramSpeedcams(const ProgramSpeedcams&) = delete;
    ProgramSpeedcams& operator=(const ProgramSpeedcams&) = delete;

    warnings::SpeedcamModule& module() { return *module_; }
    warnings::SpeedcamDatabaseManager& files() { return *files_; }

    // The open atlas's map descriptions, each as the map code and the two
    // numbers its speed-camera files name.
    bool atlasMaps(std::vector<warnings::SpeedcamMapKey>& maps) override;

private:
    void onMapOpened(app::MapOpenedEvent&);

    app::CurrentMapModule* maps_;
    warnings::SpeedcamDatabaseManager* files_ = nullptr;
    std::unique_ptr<warnings::SpeedcamModule> module_;
    std::unique_ptr<os::EventConnections> connections_;
};

// What the place searches ahead need of the program: the route manager's
// long-route flag and options, and a corridor search over the roads of the
// current map module's atlas.
class ProgramPlacesHost final : public warnings::PlacesHost {
public:
    // routes and maps must outlive the host and every search it made.
    ProgramPlacesHost(guidance::RouteManager& routes, app::CurrentMapModule& maps);

    bool longRoute() override;
    // Along the context's elements and continuation; null without an atlas
    // with roads to walk.
    std::unique_ptr<warnings::PlaceSearch> createSearch(os::Point start, const os::Rect& routeArea,
                                                        warnings::PathContext& context,
                                                        const map::SearchRequest& request,
                                                        std::int32_t budgetMs) override;
    os::EventDispatcher& atlasEvents() override;

private:
    guidance::RouteManager& routes_;
    app::CurrentMapModule& maps_;
};

// One further source of the engine, with what it reads of the route.
class ProgramWarningSource final : public app::Service {
public:
    // stops and places may be null: the source reads only the other.
    ProgramWarningSource(std::unique_ptr<warnings::RouteStops> stops,
                         std::unique_ptr<warnings::WarningSource> source,
                         std::unique_ptr<ProgramPlacesHost> places = nullptr);
    ~ProgramWarningSource() override;

    warnings::WarningSource& source() { return *source_; }

private:
    // Declared first: the source lets go of the route and the host before
    // they go.
    std::unique_ptr<warnings::RouteStops> stops_;
    std::unique_ptr<ProgramPlacesHost> places_;
    std::unique_ptr<warnings::WarningSource> source_;
};

// The n-th further source (0 route points, 1 marked route entries, 2
// filling stations, 3 food places); null without a route manager, and for
// the places without the current map module (maps, which must outlive the
// source).
std::unique_ptr<ProgramWarningSource> makeWarningSource(int n, guidance::RouteManager* routes,
                                                        app::CurrentMapModule* maps);

// The engine over the speed-camera module and the further sources that
// exist, in that order, with the place step for the places ahead; null
// without the path ahead or the module.
std::unique_ptr<app::Module> makeWarningsEngine(guidance::PathAheadModule* pathAhead, app::Service* speedcams,
                                                const std::vector<app::Service*>& sources);

}  // namespace program
