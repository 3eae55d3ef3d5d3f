// The import commands: waypoints from an exchange file into the store, and
// one route or track of a file (or all of them) as a route description for
// the route manager.  Each runs the file picker, opens the chosen file, finds
// its format from the content and tells the user what went wrong in a box.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace app {
struct RouteDescription;
}  // namespace app

namespace tracks {
class ExchangeReader;
class WaypointStore;
}  // namespace tracks

namespace screens {

// Which items of a file the user chose, as the route import dialog answers.
class RouteImportSelection {
public:
    virtual ~RouteImportSelection() = default;
    // Item index is to be read (always when "All items" is chosen).
    virtual bool isSelected(std::int32_t index) const = 0;
    // The points are to be read back to front.
    virtual bool reverse() const = 0;
    // The number of items the file lists.
    virtual std::int32_t routeCount() const = 0;
};

class WaypointImport {
public:
    // Lets the user choose a waypoint file ("WptImportFormat" remembers the
    // format), reads it and adds or merges every waypoint into store; the
    // unnamed ones are named by their place in the file ("001" ...).  True
    // when waypoints were read: the caller then commits the store.
    static bool run(tracks::WaypointStore& store);
};

class RouteImport {
public:
    // Lets the user choose a route or track file ("RteExportFormat", shared
    // with the route export), and, where the file offers a choice, one of its
    // items or all of them.  Null when nothing was imported.
    static std::unique_ptr<app::RouteDescription> run();
    // Reads the chosen items of reader one after the other into one
    // description, named after the last one read; null when reading failed,
    // was cancelled or gave no point.
    static std::unique_ptr<app::RouteDescription> readSelected(const RouteImportSelection& selection,
                                                               tracks::ExchangeReader& reader);
};

}  // namespace screens
