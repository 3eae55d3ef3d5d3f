/*
 * Exports a recorded trip, the stored waypoints or the active route to a file the user picks. Each
 * command makes its list of formats, proposes a name not yet taken, opens the file chooser and
 * lets the chosen format create the writer. Waypoints and routes share one loop, which can go back
 * to the chooser; a trip passes through once. File errors end in an error box and do not reach the
 * caller.
 */
#include "screens/tracks/ExportCommands.h"

#include <memory>

#include "app/content/ContentFolders.h"
#include "app/route/RouteDescription.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/files/File.h"
#include "base/files/FileFormat.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gps/FileFormatChoosers.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "settings/Settings.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/trips/TripExport.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace {

constexpr const char16_t* kTextUnsafeQuestion =
    u"The text data can't be correctly saved in the current format, further import can lead to some "
    u"problems. It is recommended to use .gdb format.\nContinue saving in the selected format?";

// The proposed name itself while the folder holds no file of that name and
// the probe extension, else the name numbered from 2 ("%ls%u").  The probe
// extension stays the same whatever format the user picks later.
os::String freeExportName(const os::Path& folder, const char16_t* name, const char16_t* probeExtension) {
    // With "Exported Routes.gdb" and "Exported Routes2.gdb" in the folder the result is "Exported
    // Routes3". It carries neither folder nor extension.
    os::String candidate(name);
    for (std::uint32_t counter = 2;; ++counter) {
        os::String file = candidate;
        file.append(probeExtension);
        if (!os::File::exists(os::Path::joinPath(folder.text(), file))) return candidate;
        candidate = os::String::format(u"%ls%u", name, counter);
    }
}

// What sets a waypoint or route export apart.
struct ExchangeExport {
    const char16_t* key;
    const char16_t* proposedName;
    // Functions rather than values, so the folder and the formats are asked for again on each pass
    // of the export loop.
    os::Path (*folder)();
    std::unique_ptr<os::FormatList> (*makeList)();
};

// Creates the file, writes it and closes it; any file error goes to the
// error box, and whatever was written stays.
void saveExchangeFile(const os::String& path, tracks::FormatWriter& writer) {
    ui::WaitCursor wait;
    try {
        os::FileOutputStream file(path, true);
        writer.write(file);
        // Closed inside the try so that an error raised only on closing also reaches the error
        // box.
        file.close();
    } catch (const os::IOException& e) {
        // The wait cursor lives until the function ends, so it has to be hidden by hand before the
        // box waits for the user.
        wait.hide();
        ui::showError(e.messageText());
    }
}

// 1 when a save was tried, 0 when the user cancelled or nothing could be
// made.  Refusing the text warning opens the picker again.
std::int32_t runExchangeExport(const ExchangeExport& plan, const tracks::ExportContent& content) {
    for (;;) {
        // The format pointers below are bare, so the list must stay alive until the writer has
        // been created.
        std::unique_ptr<os::FormatList> list = plan.makeList();
        if (!list) return 0;
        const os::FileType* preselected = list->findByExtension(os::String(u"gdb"));
        os::String path = freeExportName(plan.folder(), plan.proposedName, u".gdb");
        const os::FileType* chosen = chooseFileToSave(os::String(plan.key), path, *list, preselected);
        // A null choice casts to null as well, so cancelling and picking a type of another class
        // leave by the same return.
        const auto* format = dynamic_cast<const tracks::ExportFormat*>(chosen);
        if (format == nullptr) return 0;
        std::unique_ptr<tracks::FormatWriter> writer = format->createWriter(content);
        if (!writer) return 0;
        // Only writers that are not text safe raise the question. On a no, the next pass starts
        // afresh with the proposed name and gdb preselected; the name picked before is dropped.
        if (!writer->textSafe() && !ui::askYesNoText(os::tr(kTextUnsafeQuestion))) continue;
        saveExchangeFile(path, *writer);
        // Also returned after a file error, which saveExchangeFile has already shown.
        return 1;
    }
}

}  // namespace

void exportTrip(const tracks::TripRecord& trip) {
    std::unique_ptr<os::FormatList> list = tracks::makeTripExportFormats();
    if (!list) return;
    const os::FileType* preselected = list->findByExtension(os::String(u"gpx"));
    os::String path = freeExportName(app::ContentFolders::tripExportFolder(), u"Exported Trip", u".gpx");
    const os::FileType* chosen = chooseFileToSave(os::String(u"TripExportFormat"), path, *list, preselected);
    // Trip formats have a writer class of their own that takes the path instead of an open stream,
    // so this export cannot use the shared loop.
    const auto* format = dynamic_cast<const tracks::TripExportFormat*>(chosen);
    if (format == nullptr) return;
    std::unique_ptr<tracks::TripExportWriter> writer = format->createWriter();
    if (!writer) return;
    ui::WaitCursor wait;
    try {
        writer->write(path, trip);
    } catch (const os::IOException& e) {
        wait.hide();
        ui::showError(e.messageText());
    }
}

void WaypointExport::run(tracks::WaypointStore& store) {
    tracks::ExportContent content;
    // Only pointers into the store are collected, so the store must not change until the export
    // returns, and that includes the time the chooser is open.
    for (const tracks::Waypoint* w = store.head(); w != nullptr; w = w->next) content.waypoints.push_back(w);
    static const ExchangeExport kWaypoints{u"WptExportFormat", u"Exported Waypoints",
                                           &app::ContentFolders::waypointExportFolder,
                                           &tracks::makeWaypointExportFormats};
    // The result is dropped: the caller cannot tell a cancelled export from a saved one.
    runExchangeExport(kWaypoints, content);
}

std::int32_t RouteExport::run(ActiveRoute& route, app::RouteManagerSeam& manager) {
    // The start first, then the targets; without a route the writers write
    // their empty file.
    app::RouteDescription description;
    tracks::ExportContent content;
    if (manager.hasRoute()) {
        app::RoutePlanPoint start;
        makeStartPoint(route, start);
        // A point that cannot be added ends the export with 0 before any dialog opens.
        if (!description.points.pushBack(std::move(start))) return 0;
        const std::uint32_t count = manager.routePointCount();
        for (std::uint32_t n = 0; n < count; ++n) {
            app::RoutePointRecord target;
            // The first target that cannot be read ends the list; the points gathered so far are
            // still exported.
            if (!manager.getRoutePoint(static_cast<std::int32_t>(n), target)) break;
            if (!description.points.pushBack(app::RoutePlanPoint(os::Point{target.x, target.y}, target.name)))
                return 0;
        }
        // Points at the local description, which therefore has to outlive the export call below.
        content.route = &description;
    }
    static const ExchangeExport kRoutes{u"RteExportFormat", u"Exported Routes",
                                        &app::ContentFolders::routeExportFolder,
                                        &tracks::makeRouteExportFormats};
    return runExchangeExport(kRoutes, content);
}

void RouteExport::makeStartPoint(ActiveRoute& route, app::RoutePlanPoint& out) {
    app::RoutePlanPoint found;
    // A pending point wins; the route is asked to make a start only when there is none.
    if (!route.pendingPoint(found)) route.makeStartPoint(found);
    os::String name = found.name;
    // A start without a name is given its position as text, in the format set by the user.
    if (name.isEmpty())
        os::Units::formatPoint(name, found.position(),
                               settings::Settings::instance().OptionPositionFormat.get());
    out = app::RoutePlanPoint(found.position(), name);
}

}  // namespace screens
