/*
 * Carries the requests of an embedding host into the program and the program's changes back to the
 * host. HostConnectors builds the connectors around one HostProgram and one HostIntegration, and
 * each connector subscribes to its events in its constructor. Several of them hold back until
 * ApplicationReadyEvent and stand down when quitting begins. Pointers to the route manager and the
 * fix dispatcher are kept between events, so the destructors compare them with what the program
 * holds now before using them. A data wipe is spread over the shutdown: settings are reset on
 * quitting, and folders are deleted when the connector is destroyed.
 */
#include "app/events/HostConnectors.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "app/content/ContentFolders.h"
#include "app/events/ApplicationEvents.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/profiles/Profiles.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/CharClass.h"
#include "settings/Settings.h"

namespace app {

namespace {

// Installed by the host before the program starts, read from the
// application thread.
std::atomic<HostIntegration*> installedHost{nullptr};

// Host commands that touch the route.
constexpr std::int32_t kStartRoute = 1;
// Carries no point; execute ignores the coordinates of this command.
constexpr std::int32_t kClearRoute = 2;
constexpr std::int32_t kRouteToPoint = 3;

// The fix reporter listens after every other fix listener.
constexpr float kFixPriority = 0.1f;

// The loudest volume of LastSoundVolume.
constexpr std::int32_t kMaxVolume = 65535;

// Pages of HostShowPageEvent.
constexpr std::int32_t kCursorCommandOfPage5 = 14;

}  // namespace

// The acquire pairs with the release in install, so a thread that sees the pointer also sees the
// host object fully built.
HostIntegration* HostIntegration::instance() { return installedHost.load(std::memory_order_acquire); }

// Returns the host installed before, or null, so a caller can put it back; passing null
// uninstalls. Nothing here deletes a host. Connectors keep the reference they were built with, so
// a later exchange does not reach them and their host must outlive them.
HostIntegration* HostIntegration::install(HostIntegration* host) {
    return installedHost.exchange(host, std::memory_order_acq_rel);
}

// --- HostRouteCommandRelay ---------------------------------------------------

HostRouteCommandRelay::HostRouteCommandRelay(HostProgram& program, HostIntegration& host)
    : HostConnector(program, host) {
    fromApplication(&HostRouteCommandRelay::onReady);
    fromHost<&HostRouteCommandRelay::onStartRoute>();
    fromHost<&HostRouteCommandRelay::onClearRoute>();
    fromHost<&HostRouteCommandRelay::onRouteToPoint>();
    // Subscribed on the host's dispatcher, unlike the quitting handlers of the other connectors,
    // so the application's own quitting event does not reach this one.
    fromHost<&HostRouteCommandRelay::onHostQuitting>();
}

void HostRouteCommandRelay::onReady(ApplicationReadyEvent&) {
    // Set before the replay, so a request made from here on runs at once instead of joining the
    // queue.
    ready_ = true;
    // A command may queue more (none does today); take the list first.
    std::vector<Pending> commands;
    // The swap leaves pending_ empty: a second ready event replays nothing, and onClearRoute
    // cannot empty the list while the loop walks it. Commands run in the order they arrived.
    commands.swap(pending_);
    for (const Pending& command : commands) execute(command);
}

void HostRouteCommandRelay::onStartRoute(HostStartRouteEvent& event) {
    // A point the host names must be a place: anything else (NaN, infinities,
    // latitudes past the poles) would reach the route calculation as a point
    // at the clamps or at 0,0.
    if (os::geo::isOnEarth(event.longitude, event.latitude))
        request({kStartRoute, event.longitude, event.latitude});
}

// Before readiness, a start followed by a clear leaves just the clear in the queue. A start that
// arrives after the clear queues behind it, and both are run.
void HostRouteCommandRelay::onClearRoute(HostClearRouteEvent&) {
    // Whatever waited is superseded by the clearing.
    pending_.clear();
    request({kClearRoute, 0, 0});
}

void HostRouteCommandRelay::onRouteToPoint(HostRouteToPointEvent& event) {
    // The same check as in onStartRoute; a refused point is dropped without an answer.
    if (os::geo::isOnEarth(event.longitude, event.latitude))
        request({kRouteToPoint, event.longitude, event.latitude});
}

// Later commands go back to waiting in pending_. Unless another ready event comes, they are
// discarded with the connector.
void HostRouteCommandRelay::onHostQuitting(ApplicationQuittingEvent&) { ready_ = false; }

// Points must have been checked by the caller, as neither the queue nor execute looks at them
// again.
void HostRouteCommandRelay::request(const Pending& command) {
    if (ready_)
        execute(command);
    else
        pending_.push_back(command);
}

// Runs one command now. Errors derived from os::Exception end here, so one failing command does
// not stop the rest of the replay in onReady.
void HostRouteCommandRelay::execute(const Pending& command) {
    try {
        // Asked for anew with each command rather than kept, as a queued command may run long
        // after it was requested. Without a route manager the command is lost.
        RouteManagerSeam* routes = program_.routeManager();
        if (routes == nullptr) return;
        // The host's degrees become map units, with x as the longitude and y as the latitude. A
        // clear passes through here with 0,0, and its branch does not use the result.
        const RoutePlanPoint point(
            os::Point{os::geo::degreesToUnits(command.x), os::geo::degreesToUnits(command.y)});
        switch (command.command) {
        case kStartRoute:
            routes->startCalculation(point);
            break;
        case kClearRoute:
            // An active route demo is handled before its route is cleared. Without a GPS
            // controller, or without a demo, the clearing goes ahead alone.
            if (GpsControllerSeam* gps = program_.gpsController(); gps != nullptr && gps->isRouteDemoActive())
                gps->switchOnOrHold(1);
            routes->clearRoute();
            break;
        case kRouteToPoint:
            routes->routeToPoint(point);
            break;
        default:
            break;
        }
    } catch (const os::Exception&) {
        // The host gets no answer to a command; a failed one is dropped.
    }
}

// --- HostRouteReporter -----------------------------------------------------------

HostRouteReporter::HostRouteReporter(HostProgram& program, HostIntegration& host)
    : HostConnector(program, host) {
    fromApplication(&HostRouteReporter::onReady);
    fromApplication(&HostRouteReporter::onQuitting);
}

// The stored pointer is compared, not followed, because its object may already be gone. If the
// program now answers null or another manager, the pointer is dropped and stopListening does
// nothing.
HostRouteReporter::~HostRouteReporter() {
    // A run that ends without quitting must not leave the manager calling
    // a deleted listener; a manager the program has already deleted is not
    // called at all.
    if (listeningTo_ != nullptr && program_.routeManager() != listeningTo_) listeningTo_ = nullptr;
    stopListening();
}

void HostRouteReporter::onReady(ApplicationReadyEvent&) {
    // Guards against a second ready event, which would otherwise register this listener twice.
    if (listeningTo_ != nullptr) return;
    // If there is no route manager yet, listeningTo_ stays null and a later ready event tries
    // again.
    if (RouteManagerSeam* routes = program_.routeManager()) {
        routes->addListener(this);
        listeningTo_ = routes;
    }
}

void HostRouteReporter::onQuitting(ApplicationQuittingEvent&) { stopListening(); }

// Called both on quitting and from the destructor; the null pointer makes the second call
// harmless.
void HostRouteReporter::stopListening() {
    if (listeningTo_ == nullptr) return;
    listeningTo_->removeListener(this);
    listeningTo_ = nullptr;
}

namespace {
// The route's first point, or null.
const double* firstPoint(RouteManagerSeam* routes, double (&point)[2]) {
    return routes != nullptr && routes->firstRoutePoint(point) ? point : nullptr;
}
}  // namespace

void HostRouteReporter::onRouteAdvanced(std::int32_t pointsPassed, std::int32_t) {
    // No notice goes out while no point has been passed.
    if (pointsPassed == 0) return;
    double point[2];
    // The pointer handed over leads into the local array, so the host may read it only during the
    // call. It is null when the route has no first point.
    host_.routeNotice2(pointsPassed, firstPoint(listeningTo_, point));
}

void HostRouteReporter::onRouteChanged() {
    double point[2];
    host_.routeNotice(firstPoint(listeningTo_, point));
}

void HostRouteReporter::onRouteCleared(bool dropped) {
    // The notice carries nothing beyond the flag; the host's second word
    // stays 0.
    if (dropped)
        host_.routeClearedSet(1, 0);
    else
        host_.routeClearedUnset(0, 0);
}

// --- HostFixReporter ---------------------------------------------------------------

HostFixReporter::HostFixReporter(HostProgram& program, HostIntegration& host) : HostConnector(program, host) {
    fromApplication(&HostFixReporter::onReady);
    fromApplication(&HostFixReporter::onQuitting);
    fromHost<&HostFixReporter::onPositionRequest>();
}

// As with the route manager, pointers are compared without following the stored one, and
// unsubscribe then finds null if the dispatcher has changed.
HostFixReporter::~HostFixReporter() {
    // The application deletes its fix dispatcher before its module table:
    // a dispatcher that has gone is not called.
    if (subscribedTo_ != nullptr && program_.fixDispatcher() != subscribedTo_) subscribedTo_ = nullptr;
    unsubscribe();
}

// The flag says whether fixMode was filled in at all, so a mode without the flag does not count as
// a position.
bool HostFixReporter::isValid(const GpsFix& fix) {
    return (fix.flags & GpsFix::FIX_MODE) != 0 &&
           (fix.fixMode == GpsFix::kMode3D || fix.fixMode == GpsFix::kMode3DDiff);
}

void HostFixReporter::onReady(ApplicationReadyEvent&) {
    if (subscribedTo_ != nullptr) return;
    try {
        if (FixDispatcher* fixes = program_.fixDispatcher()) {
            // Stored before the call. If subscribe throws, the pointer remains: a further ready
            // event does not retry, and the later unsubscribe is still attempted.
            subscribedTo_ = fixes;
            fixes->subscribe(this, kFixPriority, FixDispatcher::kCompleteStream, true);
        }
    } catch (const os::Exception&) {
    }
}

void HostFixReporter::onQuitting(ApplicationQuittingEvent&) { unsubscribe(); }

void HostFixReporter::unsubscribe() {
    // The member is cleared first, so a throwing call is not repeated later. The exception is
    // swallowed because this also runs in the destructor, and one escaping from there would end
    // the process.
    FixDispatcher* fixes = subscribedTo_;
    subscribedTo_ = nullptr;
    if (fixes == nullptr) return;
    try {
        fixes->unsubscribe(this);
    } catch (const os::Exception&) {
    }
}

// Reports changes of validity, not fixes. The sequence invalid, valid, valid, invalid gives one
// fixGained at the second fix and one fixLost at the fourth.
void HostFixReporter::onFix(const GpsFix& fix) {
    const bool valid = isValid(fix);
    const bool wasValid = isValid(last_);
    if (valid && !wasValid)
        host_.fixGained(fix);
    else if (!valid && wasValid)
        host_.fixLost(fix);
    // Kept whether valid or not: it is what the next fix is compared with and what a position
    // request is answered with.
    last_ = fix;
}

void HostFixReporter::onPositionRequest(HostPositionRequestEvent&) {
    GpsControllerSeam* gps = program_.gpsController();
    // Without a live source the host gets an empty fix, not the last one received, which could be
    // long out of date.
    if (gps != nullptr && gps->hasLiveSource())
        host_.reportPosition(last_);
    else
        host_.reportPosition(GpsFix{});
}

// --- HostSoundBridge -------------------------------------------------------------------

HostSoundBridge::HostSoundBridge(HostProgram& program, HostIntegration& host) : HostConnector(program, host) {
    fromHost<&HostSoundBridge::onMute>();
    fromHost<&HostSoundBridge::onVolume>();
    fromApplication(&HostSoundBridge::onMainWindowShown);
}

HostSoundBridge::~HostSoundBridge() {
    // The listener is registered only once the main window has been shown, so there may be nothing
    // to remove.
    if (listening_) program_.settings().removeListenerFromAll(this);
}

void HostSoundBridge::onMute(HostMuteEvent& event) {
    try {
        // The sense is reversed: 0 mutes and 1 unmutes. Other values change nothing.
        if (event.value == 0)
            program_.settings().SoundMute.set(true);
        else if (event.value == 1)
            program_.settings().SoundMute.set(false);
    } catch (const os::IOException&) {
    }
}

// With the clamp 70000 is stored as 65535, where its low 16 bits alone would read back as 4464. A
// value of -1 is stored as 0 instead of reading back as 65535.
void HostSoundBridge::onVolume(HostVolumeEvent& event) {
    // The volume is read back as 16 bits: a value past the top would come
    // back as a low volume, a negative one as the loudest.
    const std::int32_t volume = std::clamp<std::int32_t>(event.value, 0, kMaxVolume);
    try {
        program_.settings().LastSoundVolume.set(static_cast<std::uint32_t>(volume));
    } catch (const os::IOException&) {
    }
}

void HostSoundBridge::onMainWindowShown(MainWindowShownEvent&) {
    settings::Settings& settings = program_.settings();
    // The flag keeps the listener from being added twice if the event is raised again.
    if (!listening_) {
        settings.registry().addListener(this, settings.SoundMute);
        listening_ = true;
    }
    // The second argument is 1 for this report of the state found at start and 0 for the changes
    // sent by settingsChanged.
    host_.reportMute(settings.SoundMute.get(), 1);
}

// The list needs no look, since the listener was added for SoundMute alone; the value is read
// fresh.
void HostSoundBridge::settingsChanged(const os::List<os::Setting*>&) {
    host_.reportMute(program_.settings().SoundMute.get(), 0);
}

// --- HostCommandConnector ---------------------------------------------------------------

HostCommandConnector::HostCommandConnector(HostProgram& program, HostIntegration& host)
    : HostConnector(program, host) {
    fromApplication(&HostCommandConnector::onReady);
    fromApplication(&HostCommandConnector::onQuitting);
    fromHost<&HostCommandConnector::onSoundStep>();
    fromHost<&HostCommandConnector::onZoomIn>();
    fromHost<&HostCommandConnector::onZoomOut>();
    fromHost<&HostCommandConnector::onShowPage>();
    fromHost<&HostCommandConnector::onKeepVisible>();
    fromHost<&HostCommandConnector::onLanguage>();
    fromHost<&HostCommandConnector::onClockFormat>();
    fromHost<&HostCommandConnector::onGestures>();
    fromHost<&HostCommandConnector::onRepeatPrompt>();
    fromHost<&HostCommandConnector::onShowWindow>();
    fromHost<&HostCommandConnector::onHideWindow>();
    fromHost<&HostCommandConnector::onQuit>();
    fromHost<&HostCommandConnector::onRedraw>();
    // The program holds the address of the member pageHandler_ from here on, so the connector must
    // stay where it is until the message is unregistered.
    pageMessage_ = program_.registerMessage(&pageHandler_);
}

// Runs before the members are destroyed, so the message is gone while its handler still exists.
HostCommandConnector::~HostCommandConnector() { program_.unregisterMessage(pageMessage_); }

void HostCommandConnector::onReady(ApplicationReadyEvent&) {
    ready_ = true;
    // Until this point maps_ is null, and mapWindowWithMap answers null for that reason.
    maps_ = program_.currentMapModule();
}

void HostCommandConnector::onQuitting(ApplicationQuittingEvent&) { ready_ = false; }

void HostCommandConnector::onSoundStep(HostSoundStepEvent&) { program_.soundStep(); }

// A zoom is ignored while another window covers the map window, so the host cannot rescale a map
// the user does not have in front.
void HostCommandConnector::zoom(bool in) {
    if (!ready_) return;
    MapWindowSeam* window = program_.mapWindow();
    if (window == nullptr || !window->isOnTop()) return;
    if (in)
        window->zoomIn();
    else
        window->zoomOut();
}

void HostCommandConnector::onZoomIn(HostZoomInEvent&) { zoom(true); }
void HostCommandConnector::onZoomOut(HostZoomOutEvent&) { zoom(false); }

MapWindowSeam* HostCommandConnector::mapWindowWithMap() {
    MapWindowSeam* window = program_.mapWindow();
    if (window == nullptr || maps_ == nullptr || maps_->map() == nullptr) return nullptr;
    return window;
}

// Works in two steps. For page 2 the map window is brought to the top and pageMessage_ is posted
// with 2; when that message is handled, PageHandler passes the 2 to showPage, which opens the main
// menu.
void HostCommandConnector::onShowPage(HostShowPageEvent& event) {
    if (!ready_) return;
    MapWindowSeam* window = mapWindowWithMap();
    if (window == nullptr) return;
    window->showOnTop();
    // The page opens once the windows above the map window have gone.
    program_.postMessage(pageMessage_, event.value);
}

void HostCommandConnector::showPage(std::int32_t page) {
    // The window is fetched again, as it may have gone between the posting and the handling of the
    // message.
    MapWindowSeam* window = program_.mapWindow();
    switch (page) {
    case 1:
        // Pages 1 and 4 are opened by application commands and so need no map window at this
        // point.
        program_.postMessage(host_command::kShowPage1, 0);
        break;
    case 2:
        if (window != nullptr) window->showMainMenu();
        break;
    case 3:
        if (window != nullptr) window->showFindMenu();
        break;
    case 4:
        program_.postMessage(host_command::kShowPage4, 0);
        break;
    case 5:
        if (window != nullptr) window->onCursorCommand(kCursorCommandOfPage5);
        break;
    // For an unknown page nothing opens, but onShowPage has already brought the map window to the
    // top.
    default:
        break;
    }
}

void HostCommandConnector::onKeepVisible(HostKeepVisibleEvent&) {
    if (!ready_) return;
    try {
        MapWindowSeam* window = mapWindowWithMap();
        if (window == nullptr) return;
        // An os::Exception from one of these steps skips the ones after it; what was done before
        // stays done.
        window->showOnTop();
        window->keepVisible();
        window->followStep();
        window->clearPressedControl();
    } catch (const os::Exception&) {
    }
}

void HostCommandConnector::onLanguage(HostLanguageEvent& event) {
    // Only the low 16 bits travel: 0x10409 is posted as 0x0409, and -1 as 65535 rather than as a
    // negative parameter.
    program_.postMessage(host_command::kSetLanguage, static_cast<std::uint16_t>(event.value & 0xFFFF));
}

void HostCommandConnector::onClockFormat(HostClockFormatEvent& event) {
    try {
        // The value 0 selects the 24-hour clock; any other value turns it off.
        program_.settings().ClockFormat24H.set(event.value == 0);
    } catch (const os::IOException&) {
    }
}

void HostCommandConnector::onGestures(HostGesturesEvent& event) {
    // Here too 0 means on: it enables the gestures, and any other value disables them.
    program_.setGesturesEnabled(event.value == 0);
}

void HostCommandConnector::onRepeatPrompt(HostRepeatPromptEvent&) {
    if (!ready_) return;
    if (RouteManagerSeam* routes = program_.routeManager()) routes->repeatPrompt();
}

// This and the next three handlers do not look at ready_, so the host can use them during start-up
// and while quitting.
void HostCommandConnector::onShowWindow(HostShowWindowEvent&) { program_.showMainWindow(); }
void HostCommandConnector::onHideWindow(HostHideWindowEvent&) { program_.hideMainWindow(); }
void HostCommandConnector::onQuit(HostQuitEvent&) { program_.terminate(1); }
void HostCommandConnector::onRedraw(HostRedrawEvent&) { program_.redraw(true); }

// --- HostDataWipeConnector ---------------------------------------------------------------

HostDataWipeConnector::HostDataWipeConnector(HostProgram& program, HostIntegration& host)
    : HostConnector(program, host) {
    fromApplication(&HostDataWipeConnector::onReady);
    fromApplication(&HostDataWipeConnector::onQuitting);
    fromHost<&HostDataWipeConnector::onWipe>();
}

// The quit needs both readiness and a request, in either order. A wipe requested during start-up
// waits for this event, and one requested later quits from onWipe. Testing the old flag on both
// sides keeps repeated events from posting a second quit.
void HostDataWipeConnector::onReady(ApplicationReadyEvent&) {
    const bool was = ready_;
    ready_ = true;
    if (!was) quitWhenBoth();
}

void HostDataWipeConnector::onWipe(HostWipeDataEvent&) {
    const bool was = wipeRequested_;
    wipeRequested_ = true;
    if (!was) quitWhenBoth();
}

void HostDataWipeConnector::quitWhenBoth() {
    if (ready_ && wipeRequested_) program_.postMessage(host_command::kQuitNow, 0);
}

void HostDataWipeConnector::onQuitting(ApplicationQuittingEvent&) {
    // Any quit after a request carries out the wipe, including one the user started before the
    // posted command was handled.
    if (!wipeRequested_) return;
    // Taken before the settings are reset and kept for the destructor, which does not ask for it
    // again.
    downloadFolder_ = ContentFolders::downloadFolder();
    settings::Settings& settings = program_.settings();
    os::SettingsRegistry& registry = settings.registry();
    // The profile names are read before the reset, which would otherwise
    // turn the current one into the default again.
    os::Vector<os::String> profiles;
    profile::listProfiles(settings, profiles);
    registry.resetAll();
    // The names are in a list of their own, so deleting profiles does not disturb the loop.
    for (std::uint32_t i = 0; i < profiles.size(); ++i) registry.deleteProfile(profiles[i]);
    // Comes last, once the reset and the deletions are done; a registry may have no storage.
    if (os::SettingsStorage* storage = registry.storage()) storage->backup();
}

namespace {
// The extension is cut off and case is ignored, so maps and MAPS are spared as well.
bool isMapsFolder(const os::Path& folder) {
    const os::String name = folder.withoutExtension();
    return os::compareNoCase(name.c_str(), u"Maps") == 0;
}

// Removes the entries of the folder (only its subfolders when foldersOnly),
// all but a folder named Maps.
void removeAllButMaps(const os::Path& folder, bool foldersOnly) {
    // An unset folder is skipped, so the search does not run on an empty path.
    if (folder.text().isEmpty()) return;
    std::vector<os::Path> doomed;
    {
        // The entries are collected first and removed after the block has released the iterator,
        // so the folder does not change while it is being listed.
        os::RefPtr<os::DirectoryIterator> entries = os::DirectoryIterator::openIn(folder, u"*", foldersOnly);
        if (entries == nullptr) return;
        // An empty path marks the end of the listing. The directory test belongs to the name test:
        // a plain file called Maps is removed.
        for (os::Path entry = entries->next(); !entry.text().isEmpty(); entry = entries->next())
            if (!(entries->isDirectory() && isMapsFolder(entry))) doomed.push_back(entry);
    }
    for (const os::Path& entry : doomed) os::File::remove(entry, true);
}
}  // namespace

// Depends on the request alone, not on onQuitting having run. Without that event the settings are
// untouched, but the folders below are still deleted.
HostDataWipeConnector::~HostDataWipeConnector() {
    if (!wipeRequested_) return;
    os::File::remove(ContentFolders::tracksAndWaypoints(), true);
    // The program's content root is also the first content root: removed
    // whole, it would take the maps with it, which the wipe keeps
    // everywhere else (they are bought content, not the user's data).
    removeAllButMaps(ContentFolders::root(), false);
    // Empty when onQuitting did not run or when there was no download folder.
    if (!downloadFolder_.text().isEmpty()) os::File::remove(downloadFolder_, true);
    os::Vector<os::Path> roots;
    ContentFolders::contentRoots(roots);
    // Loose files in the content roots stay, because only subfolders are removed here. In the
    // first root the pass above has already removed everything except Maps.
    for (std::uint32_t r = 0; r < roots.size(); ++r) removeAllButMaps(roots[r], true);
}

// --- HostAppStateReporter ------------------------------------------------------------------

HostAppStateReporter::HostAppStateReporter(HostProgram& program, HostIntegration& host)
    : HostConnector(program, host) {
    fromApplication(&HostAppStateReporter::onReady);
    fromApplication(&HostAppStateReporter::onQuitting);
    fromApplication(&HostAppStateReporter::onShutdown);
    fromApplication(&HostAppStateReporter::onExit);
    fromHost<&HostAppStateReporter::onStateRequest>();
    fromHost<&HostAppStateReporter::onMapListRequest>();
    // The host hears of state 0 as soon as the connector exists, before any milestone.
    host_.reportState(0);
}

void HostAppStateReporter::change(std::int32_t state) {
    state_ = state;
    host_.reportState(state);
}

// The states are 0 from construction, 1 ready, 2 quitting, 3 exit and 4 shutdown. The numbers are
// codes, not a sequence, and no transition is checked: the latest event decides.
void HostAppStateReporter::onReady(ApplicationReadyEvent&) { change(1); }
void HostAppStateReporter::onQuitting(ApplicationQuittingEvent&) { change(2); }
void HostAppStateReporter::onExit(ApplicationExitEvent&) { change(3); }
void HostAppStateReporter::onShutdown(ApplicationShutdownEvent&) { change(4); }
void HostAppStateReporter::onStateRequest(HostStateRequestEvent&) { host_.reportState(state_); }

// Each request gets an answer. Outside state 1, without a module or without an open map, the list
// is empty but the version text is still sent.
void HostAppStateReporter::onMapListRequest(HostMapListRequestEvent&) {
    std::vector<MapListEntry> maps;
    if (state_ == 1) {
        CurrentMapModule* module = program_.currentMapModule();
        if (OpenedMap* map = module != nullptr ? module->map() : nullptr) {
            try {
                map->listMaps(maps);
            } catch (const os::IOException&) {
                // The host gets the maps listed so far.
            }
        }
    }
    host_.reportMaps(program_.versionText(), maps);
}

// --- HostConnectors ----------------------------------------------------------------------

HostConnectors::HostConnectors(HostProgram& program) {
    HostIntegration* host = HostIntegration::instance();
    if (host == nullptr) return;
    connectors_.push_back(std::make_unique<HostRouteCommandRelay>(program, *host));
    connectors_.push_back(std::make_unique<HostRouteReporter>(program, *host));
    connectors_.push_back(std::make_unique<HostFixReporter>(program, *host));
    connectors_.push_back(std::make_unique<HostSoundBridge>(program, *host));
    connectors_.push_back(std::make_unique<HostCommandConnector>(program, *host));
    // Destroyed after the five connectors above it, so their listeners are already off when the
    // folders are deleted.
    connectors_.push_back(std::make_unique<HostDataWipeConnector>(program, *host));
    connectors_.push_back(std::make_unique<HostAppStateReporter>(program, *host));
}

HostConnectors::~HostConnectors() {
    // A vector does not promise the order in which it destroys its elements, so they are reset one
    // by one from the front.
    for (auto& connector : connectors_) connector.reset();
}

std::unique_ptr<HostConnectors> HostConnectors::create(HostProgram& program) {
    if (HostIntegration::instance() == nullptr) return nullptr;
    return std::make_unique<HostConnectors>(program);
}

std::unique_ptr<HostConnectors> HostConnectors::create(std::unique_ptr<HostProgram> program) {
    if (program == nullptr) return nullptr;
    // The connectors refer to the object, not to the pointer, so moving the ownership into the
    // module afterwards leaves their references valid.
    std::unique_ptr<HostConnectors> module = create(*program);
    if (module != nullptr) module->ownedProgram_ = std::move(program);
    return module;
}

}  // namespace app
