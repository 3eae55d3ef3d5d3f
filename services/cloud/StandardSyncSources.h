// The program's data sources of the cloud synchronisation: the waypoint
// store (kind 0), the search history (kind 1) and the settings (kind 2).
#pragma once

#include "services/cloud/CloudSync.h"

namespace tracks {
class WaypointStore;
}  // namespace tracks

namespace services {

// The store and the settings must outlive the engine.
CloudSync::SourceFactory standardSyncSources(settings::Settings& settings, tracks::WaypointStore& waypoints);

}  // namespace services
