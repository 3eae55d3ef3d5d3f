// The commands that write the program's data into exchange files: a trip
// (the trip screen's Save), every stored waypoint (the waypoint screens) and
// the active route (the main menu).  Each proposes a free name in the export
// folder of its purpose key, lets the user choose the file and the format in
// the file picker, and reports what goes wrong in the error box.
//
// Application thread only.
#pragma once

#include <cstdint>

namespace app {
class RouteManagerSeam;
struct RoutePlanPoint;
}  // namespace app

namespace tracks {
class TripRecord;
class WaypointStore;
}  // namespace tracks

namespace screens {

class ActiveRoute;

// Saves the trip under the name and in the format the user chooses
// (remembered under "TripExportFormat"); the name proposed is "Exported
// Trip", else "Exported Trip2", "Exported Trip3", ..., the first without a
// ".gpx" file in the folder whatever format is chosen.
void exportTrip(const tracks::TripRecord& trip);

// Writes every waypoint of the store (removed ones are the writers' to skip)
// under "WptExportFormat"; the name proposed is "Exported Waypoints", else
// numbered from 2, the first without a ".gdb" file in the folder.
class WaypointExport {
public:
    static void run(tracks::WaypointStore& store);
};

// Writes the active route under "RteExportFormat", with the start of the
// route first and then the targets the route manager lists; the name
// proposed is "Exported Routes", else numbered from 2, the first without a
// ".gdb" file in the folder.
class RouteExport {
public:
    // 1 after a save was tried (whether it worked or its error was shown), 0
    // when the user cancelled or no writer could be made.
    static std::int32_t run(ActiveRoute& route, app::RouteManagerSeam& manager);

    // The start of the exported route: the pending point when one is set,
    // else the start the route manager makes; a point without a name is
    // named by its position in the user's coordinate format.  Position and
    // name only: it carries no flag.
    static void makeStartPoint(ActiveRoute& route, app::RoutePlanPoint& out);
};

}  // namespace screens
