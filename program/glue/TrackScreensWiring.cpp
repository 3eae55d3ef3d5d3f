/*
 * Connects the menu, map and link commands to the screens and to the waypoint store. Each call
 * looks up the store or the trips module afresh and keeps no pointer between calls, so a module
 * that comes or goes is noticed at the next command. Direct additions follow one sequence: create
 * the record, commit it, rebuild the near list. The link path is split in three: createWaypoint
 * makes a loose entry, showWaypointDialog lets the user change it, and add puts it in the store.
 */
#include "program/glue/TrackScreensWiring.h"

#include "app/core/Application.h"
#include "app/route/RouteDescription.h"
#include "base/datetime/DateTime.h"
#include "program/glue/WaypointWiring.h"
#include "program/root/Navigator.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/tracks/ExportCommands.h"
#include "screens/tracks/ImportCommands.h"
#include "screens/tracks/TripScreens.h"
#include "screens/tracks/WaypointDlg.h"
#include "screens/tracks/WaypointListDlg.h"
#include "tracks/trips/TripManager.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"

namespace program {

namespace {

tracks::WaypointStore* loadedStore() {
    ProgramWaypoints* waypoints = ProgramWaypoints::loaded();
    return waypoints != nullptr ? &waypoints->store() : nullptr;
}

// Does nothing when no navigator runs, so the commands also work without a map.
void redrawMap() {
    if (Navigator* navigator = Navigator::instance()) navigator->redrawMap();
}

}  // namespace

ProgramTrackScreens::ProgramTrackScreens(std::function<tracks::TripManager*()> trips)
    : trips_(std::move(trips)) {
    // The default looks the module up at every call instead of capturing it, so the result follows
    // the navigator that is running then. It answers null when there is no navigator or no trips
    // module.
    if (!trips_) {
        trips_ = [] {
            Navigator* navigator = Navigator::instance();
            return navigator != nullptr ? navigator->modules().find<tracks::TripManager>() : nullptr;
        };
    }
}

ProgramTrackScreens& ProgramTrackScreens::instance() {
    static ProgramTrackScreens screens;
    return screens;
}

bool ProgramTrackScreens::openWaypoints() {
    tracks::WaypointStore* store = loadedStore();
    if (store == nullptr) return false;
    const bool changed = screens::WaypointListDlg::run(*store);
    if (changed) redrawMap();
    return changed;
}

void ProgramTrackScreens::openMyTrips() {
    // The trips may be null here; the screen is still opened. Its call gives no sign of a change,
    // so the map is redrawn each time.
    screens::runMyTrips(trips_());
    redrawMap();
}

bool ProgramTrackScreens::exportRoute() {
    app::Application* application = app::Application::instance();
    app::RouteManagerSeam* manager = application != nullptr ? application->routeManager() : nullptr;
    if (manager == nullptr) return false;
    // Only the answer 1 counts as an export; every other result is reported as false.
    return screens::RouteExport::run(screens::ActiveRoute::current(), *manager) == 1;
}

std::unique_ptr<app::RouteDescription> ProgramTrackScreens::importRoute() {
    return screens::RouteImport::run();
}

namespace waypoint_commands {

bool available() {
    tracks::WaypointStore* store = loadedStore();
    // Stricter than the other commands, which ask only for a store: this one also wants isLoaded.
    return store != nullptr && store->isLoaded();
}

tracks::Waypoint* at(const os::Point& point) {
    tracks::WaypointStore* store = loadedStore();
    if (store == nullptr) return nullptr;
    // Removed waypoints stay in the list with a mark, so they must be skipped. The match is exact:
    // with a waypoint at (100, 200), asking for (100, 201) gives null. The result belongs to the
    // store; callers must not delete it.
    for (tracks::Waypoint* w = store->head(); w != nullptr; w = w->next) {
        if (!w->isRemoved() && w->position == point) return w;
    }
    return nullptr;
}

bool create(const os::Point& point, const os::DateTime& time, std::optional<float> altitude, bool dialog) {
    tracks::WaypointStore* store = loadedStore();
    if (store == nullptr) return false;
    // A missing altitude travels as the pair 0.0 and false, while 312.5 travels as 312.5 and true.
    // The flag is what tells a real height of zero from none.
    if (dialog)
        return screens::createWaypointWithDialog(*store, point, time, altitude.value_or(0.0f),
                                                 altitude.has_value());
    // No name is passed, so the store picks one, such as "001" for the first. The near list is
    // rebuilt last, when the new record is in place.
    store->create(point, time, altitude.value_or(0.0f), altitude.has_value(), nullptr, nullptr, true);
    store->commit();
    store->rebuildNearList();
    return true;
}

bool remove(const os::Point& point) {
    tracks::Waypoint* w = at(point);
    // A waypoint found by at proves that the store is there, so loadedStore can be dereferenced
    // without another check; edit below relies on the same.
    return w != nullptr && screens::deleteWaypoint(*loadedStore(), *w, true);
}

bool edit(const os::Point& point) {
    tracks::Waypoint* w = at(point);
    return w != nullptr && screens::WaypointDlg::edit(*loadedStore(), *w);
}

}  // namespace waypoint_commands

std::vector<app::UriWaypoint> ProgramUriWaypoints::waypoints() {
    std::vector<app::UriWaypoint> out;
    tracks::WaypointStore* store = loadedStore();
    if (store == nullptr) return out;
    // Unlike at, this walk does not skip removed records; each entry carries the record's flags
    // along.
    for (const tracks::Waypoint* w = store->head(); w != nullptr; w = w->next) {
        app::UriWaypoint entry;
        entry.name = w->name;
        entry.position = w->position;
        entry.flags = w->flags;
        entry.time = w->time.toUnixTime();
        out.push_back(entry);
    }
    return out;
}

app::UriWaypoint ProgramUriWaypoints::createWaypoint(const os::String& name, os::Point position) {
    app::UriWaypoint entry;
    entry.name = name;
    entry.position = position;
    // Matches add, which stores the waypoint without an altitude.
    entry.flags = tracks::Waypoint::kNoAltitude;
    entry.time = os::DateTime(true).toUnixTime();
    return entry;
}

std::int32_t ProgramUriWaypoints::showWaypointDialog(app::UriWaypoint& waypoint) {
    tracks::WaypointStore* store = loadedStore();
    // The unique_ptr frees the record on both ways out, confirmed or not. The caller's waypoint is
    // untouched when the dialog is cancelled; after a confirmation only name and position are
    // copied back, so its time and flags stay as they were.
    if (store == nullptr) return 0;
    // The dialog edits a record of the store's kind that the store does not
    // hold: the link adds it after the dialog, when confirmed.
    std::unique_ptr<tracks::Waypoint> record(
        store->createWaypoint(waypoint.position,
                              os::DateTime::fromUnixTime(static_cast<std::uint32_t>(waypoint.time)), 0, false,
                              &waypoint.name, nullptr));
    if (!screens::WaypointDlg::edit(*store, *record)) return 0;
    waypoint.name = record->name;
    waypoint.position = record->position;
    return 1;
}

void ProgramUriWaypoints::add(const app::UriWaypoint& waypoint) {
    tracks::WaypointStore* store = loadedStore();
    if (store == nullptr) return;
    store->create(waypoint.position, os::DateTime::fromUnixTime(static_cast<std::uint32_t>(waypoint.time)), 0,
                  false, &waypoint.name, nullptr, true);
    store->commit();
    store->rebuildNearList();
    redrawMap();
}

}  // namespace program
