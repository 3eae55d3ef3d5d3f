// The warnings as the program builds them: the speed-camera data (the file
// set of the "Speedcams" folders with its updates, inside the speed-camera
// module), the route's stops and the places along it as the engine's further
// sources, and the engine over all of them and the path ahead.  The file set
// learns the maps of the open atlas from the current map module.
#pragma once

#include <memory>
#include <vector>

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "warnings/database/SpeedcamDatabaseManager.h"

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

// One further source of the engine, with what it reads of the route.
class ProgramWarningSource final : public app::Service {
public:
    ProgramWarningSource(std::unique_ptr<warnings::RouteStops> stops,
                         std::unique_ptr<warnings::WarningSource> source);
    ~ProgramWarningSource() override;

    warnings::WarningSource& source() { return *source_; }

private:
    // Declared first: the source lets go of the route before the route goes.
    std::unique_ptr<warnings::RouteStops> stops_;
    std::unique_ptr<warnings::WarningSource> source_;
};

// The n-th further source (0 route points, 1 marked route entries, 2
// filling stations, 3 food places); null without a route manager.
std::unique_ptr<ProgramWarningSource> makeWarningSource(int n, guidance::RouteManager* routes);

// The engine over the speed-camera module and the further sources that
// exist, in that order; null without the path ahead or the module.
std::unique_ptr<app::Module> makeWarningsEngine(guidance::PathAheadModule* pathAhead, app::Service* speedcams,
                                                const std::vector<app::Service*>& sources);

}  // namespace program
