/*
 * Builds the format lists for importing and exporting tracks, routes and waypoints. Each function
 * fills a new list through the add functions and hands its ownership to the caller, so no list is
 * shared between calls.
 */
#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {

std::unique_ptr<os::FormatList> makeTrackImportFormats() {
    auto list = std::make_unique<os::FormatList>();
    addGdbTrackFormat(*list);
    addGpxTrackFormat(*list);
    addMpsTrackFormat(*list);
    addPltTrackFormat(*list);
    return list;
}

std::unique_ptr<os::FormatList> makeRouteImportFormats() {
    // Starts from the track list, so a format added to makeTrackImportFormats is offered for
    // routes as well.
    auto list = makeTrackImportFormats();
    addOziRouteFormats(*list);
    return list;
}

std::unique_ptr<os::FormatList> makeWaypointImportFormats() {
    auto list = std::make_unique<os::FormatList>();
    addGdbWaypointImportFormat(*list);
    addGpxWaypointImportFormat(*list);
    addMpsWaypointImportFormat(*list);
    addWptWaypointImportFormat(*list);
    return list;
}

std::unique_ptr<os::FormatList> makeWaypointExportFormats() {
    auto list = std::make_unique<os::FormatList>();
    addGdbWaypointExportFormat(*list);
    addGpxWaypointExportFormat(*list);
    addMpsWaypointExportFormat(*list);
    addWptWaypointExportFormat(*list);
    return list;
}

std::unique_ptr<os::FormatList> makeRouteExportFormats() {
    // Built separately from the import list, so a format added there does not appear here.
    auto list = std::make_unique<os::FormatList>();
    addGdbRouteExportFormat(*list);
    addRteRouteExportFormat(*list);
    return list;
}

}  // namespace tracks
