/*
 * Builds the factory through which the engine gets the data source for each kind. The lambda holds
 * only references to the settings and the waypoint store. Any kind other than waypoints or find
 * history gives the settings source, which also receives the engine.
 */
#include "services/cloud/StandardSyncSources.h"

#include "services/cloud/FindHistorySyncSource.h"
#include "services/cloud/SettingsSyncSource.h"
#include "services/cloud/WaypointsSyncSource.h"

namespace services {

CloudSync::SourceFactory standardSyncSources(settings::Settings& settings, tracks::WaypointStore& waypoints) {
    return [&settings, &waypoints](std::int32_t kind,
                                   CloudSyncControl& engine) -> std::unique_ptr<SyncDataSource> {
        switch (kind) {
        case CloudSyncControl::kWaypoints:
            return std::make_unique<WaypointsSyncSource>(settings, waypoints);
        case CloudSyncControl::kFindHistory:
            return std::make_unique<FindHistorySyncSource>(settings);
        default:
            return std::make_unique<SettingsSyncSource>(settings, engine);
        }
    };
}

}  // namespace services
