/*
 * Brings waypoints and routes from exchange files into the program. Both commands let the user
 * choose a file, open it as a stream, have a reader found for it and report failures in the error
 * box, answering false or null. Waypoints are first read completely into a list and only then
 * handed to the store, one by one. Routes and tracks are read in two passes over one reader: the
 * names first, for the choice dialog, then, after a rewind, the chosen items, which become a route
 * description owned by the caller.
 */
#include "screens/tracks/ImportCommands.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "app/route/RouteDescription.h"
#include "base/files/FileFormat.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "screens/gps/FileFormatChoosers.h"
#include "screens/tracks/RouteImportDlg.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/exchange/WaypointImport.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace {

constexpr const char16_t* kBadFormat = u"The file format is not supported or the file is damaged:\n'%ls'.";
constexpr const char16_t* kUsedForTrackRecord = u"File '%ls' is used for track record. Select another file.";
constexpr const char16_t* kNoRoutes = u"There is no routes in the file '%ls'.";
constexpr const char16_t* kImported = u"%d waypoint(s) are imported.";
constexpr const char16_t* kUnnamedTrack = u"Track %03d";

// The error box with a translated message about what.
void showImportError(const char16_t* message, const os::String& what) {
    ui::showError(os::String(), os::String::format(os::tr(message).c_str(), what));
}

void showBadFormat(const os::String& what) { showImportError(kBadFormat, what); }

// Reads the file's waypoints into list; false (after saying why) when the
// file is not one of the formats or is damaged, and then nothing is kept.
bool readWaypointFile(const os::String& path, tracks::StoreWaypointImportList& list) {
    std::unique_ptr<os::InputStream> stream;
    try {
        stream = tracks::openExchangeStream(path);
    } catch (const os::IOException& e) {
        // Failing to open shows the exception's own message; the bad format message is kept for a
        // file that opened but could not be understood.
        ui::showError(os::String(), e.messageText());
        return false;
    }
    const std::unique_ptr<os::FormatList> formats = tracks::makeWaypointImportFormats();
    std::unique_ptr<tracks::WaypointReader> reader =
        tracks::createWaypointReaderFor(*formats, std::move(stream));
    if (!reader) {
        showBadFormat(path);
        return false;
    }
    bool read = false;
    try {
        // Ends with the try block, also when the reader throws, so the cursor is back before the
        // error box appears. The empty handlers leave read false, which sends all three exceptions
        // down the same path as a reader that answers false.
        ui::WaitCursor wait;
        read = reader->read(list);
    } catch (const os::TokenizerFormatException&) {
    } catch (const os::XMLFormatException&) {
    } catch (const os::IOException&) {
    }
    if (!read) {
        list.freeAll();
        showBadFormat(path);
        return false;
    }
    return true;
}

}  // namespace

bool WaypointImport::run(tracks::WaypointStore& store) {
    os::String path = app::ContentFolders::waypointImportFolder();
    {
        const std::unique_ptr<os::FormatList> formats = tracks::makeWaypointImportFormats();
        if (!chooseFileToOpen(os::String(u"WptImportFormat"), path, *formats)) return false;
    }
    tracks::StoreWaypointImportList list(store);
    if (!readWaypointFile(path, list)) return false;
    std::vector<tracks::Waypoint*> records = list.release();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // An empty name is replaced before the store sees the record; %.3d pads to three digits,
        // so the third waypoint in the file, if nameless, becomes 003.
        tracks::Waypoint* w = records[i];
        // Numbered by the place in the file, whatever the store holds.
        if (w->name.isEmpty()) w->name = os::String::format(u"%.3d", static_cast<std::int32_t>(i + 1));
        store.addOrMerge(w);
    }
    // Counts the records read from the file, including those the store merged, not the growth of
    // the store.
    ui::showInfoBox(os::tr(kImported).c_str(), static_cast<std::int32_t>(records.size()));
    return true;
}

std::unique_ptr<app::RouteDescription> RouteImport::run() {
    const std::unique_ptr<os::FormatList> formats = tracks::makeRouteImportFormats();
    os::String path = app::ContentFolders::routeExportFolder();
    if (!chooseFileToOpen(os::String(u"RteExportFormat"), path, *formats)) return nullptr;

    // A file that does not open is most likely the one the track recorder
    // writes; one that opens but is no route or track file says so.
    std::unique_ptr<os::InputStream> stream;
    try {
        stream = tracks::openExchangeStream(path);
    } catch (const os::IOException&) {
        showImportError(kUsedForTrackRecord, path);
        return nullptr;
    }
    std::unique_ptr<tracks::ExchangeReader> reader = tracks::createReaderFor(*formats, std::move(stream));
    if (!reader) {
        showBadFormat(path);
        return nullptr;
    }

    try {
        RouteImportDlg dialog;
        os::String name;
        while (reader->nextName(name)) {
            // The number is the count of items already listed, named ones included: a nameless
            // first item becomes Track 000, one after a single named item Track 001.
            if (name.isEmpty()) name = os::String::format(kUnnamedTrack, dialog.itemCount());
            dialog.addItem(name);
        }
        const bool routes = reader->isRoute();
        dialog.finish(!routes);
        if (dialog.itemCount() == 0) {
            showImportError(kNoRoutes, path);
            return nullptr;
        }
        // A file with exactly one route needs no choice and is read at once; the dialog object
        // then serves only as the selection. A track is shown to the user even when it is alone.
        if (!routes || dialog.itemCount() > 1) {
            app::ApplicationBase* application = app::ApplicationBase::instance();
            if (application == nullptr) return nullptr;
            application->runModal(&dialog);
            if (dialog.answer != ui::StdDlg::kAccepted) return nullptr;
        }
        return readSelected(dialog, *reader);
    } catch (const os::TokenizerFormatException&) {
    } catch (const os::XMLFormatException&) {
    } catch (const os::IOException&) {
    }
    showBadFormat(path);
    return nullptr;
}

std::unique_ptr<app::RouteDescription> RouteImport::readSelected(const RouteImportSelection& selection,
                                                                 tracks::ExchangeReader& reader) {
    auto route = std::make_unique<app::RouteDescription>();
    {
        os::Progress progress(os::tr(u"Import..."), os::String(), 0, 100);
        // The listing pass has moved the reader through the names, so it must return to the start;
        // from here i and the reader advance together, one item per turn in both branches.
        reader.rewind();
        for (std::int32_t i = 0;;) {
            if (selection.isSelected(i)) {
                reader.currentName(route->name);
                const bool isRoute = reader.isRoute();
                const bool read =
                    isRoute ? reader.readRoute(*route, progress) : reader.readTrackAsRoute(*route, progress);
                if (read && !isRoute) {
                    // A GPX track's name is learnt only as its points are read.
                    os::String learnt;
                    reader.currentName(learnt);
                    if (!learnt.isEmpty()) route->name = learnt;
                }
                if (!read) {
                    // No message when the user cancelled; either way the partly read route is
                    // dropped.
                    if (!progress.isCancelled()) showBadFormat(route->name);
                    return nullptr;
                }
            } else {
                reader.nextTrack();
                progress.setValue(reader.progress(100));
            }
            // There is no stop after a selected item: any later selected one is read into the same
            // route, and the last gives it its name.
            ++i;
            if (i >= selection.routeCount() || reader.atEnd() || progress.isCancelled()) break;
        }
    }
    if (selection.reverse() && !route->points.isEmpty()) route->reverse();
    if (route->points.isEmpty()) {
        showBadFormat(os::String());
        return nullptr;
    }
    return route;
}

}  // namespace screens
