/*
 * Moves the map screen between its pages and carries out the key actions that work on any page.
 * All page objects and static functions share one record: a switch to a page of its own raises the
 * map window, suppresses painting and posts a message, and the record names the new page only when
 * that page's constructor runs. Closing goes the other way, as closeBack notes the page left and
 * both it and the destructor set the record from the map's current view. Key events pass through
 * the long-press check first and then the bindings, which end in runAction; that turns action
 * numbers into hooks, button commands, map view calls or outside services.
 */
#include "screens/mapscreen/pages/PageDlg.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/fixdispatch/PositionSimulation.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/pages/DashboardPage.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/mapscreen/pages/SatellitesPage.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace {

PageRecord gRecord;
// Not owned. Uses test for null, and while it is null the map counts as top-down.
MapPageViews* gViews = nullptr;

// The message that opens each page of its own (pages 3 to 5).
constexpr std::int32_t kPageMessages[] = {UiCommand::kDashboard, UiCommand::kSatellites, UiCommand::kWeather};

// The remainder keeps the sign of the page in C++, so a negative one needs the count added: 7
// gives 1, while -5 stays -5 and becomes 1.
std::int32_t ringIndex(std::int32_t page) {
    const std::int32_t index = page % PageRecord::kCount;
    return index < 0 ? index + PageRecord::kCount : index;
}

void requestUpdate() {
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

app::RouteManagerSeam* routeManager() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

// The altitude of the fix the processor published last, when it has one.
std::optional<float> publishedAltitude() {
    app::Application* application = app::Application::instance();
    app::FixProcessorAccess* processor = application != nullptr ? application->fixProcessorAccess() : nullptr;
    if (processor == nullptr) return std::nullopt;
    app::GpsFix fix;
    processor->publishedFix(fix);
    // The altitude counts only when its flag is set. Without it the waypoint gets no altitude at
    // all, rather than a number that was never measured.
    if ((fix.flags & app::GpsFix::FIX_ALTITUDE) == 0) return std::nullopt;
    return fix.altitude;
}

// The satellites' time now, from the fix processor's clock offset.
os::DateTime gpsTime() {
    // Without a fix processor the time is returned just as constructed here.
    os::DateTime time(true);
    app::Application* application = app::Application::instance();
    if (app::FixProcessorAccess* processor =
            application != nullptr ? application->fixProcessorAccess() : nullptr)
        processor->gpsTime(time);
    return time;
}

// Without map views the point is (0, 0).
os::Point cursorOrFallback() {
    os::Point point{0, 0};
    if (gViews != nullptr) gViews->cursorOrFallbackPoint(point);
    return point;
}

// An application message that a key runs at once rather than queued: the
// user sees its effect before the next key.
void runMessageNow(std::int32_t id) {
    if (app::Application* application = app::Application::instance()) application->dispatchMessage(id, 0);
}

// A page of its own: the map window comes to the top and, told by the
// message, runs the page with the parameter as its way back.
void openOwnPage(std::int32_t message, std::int32_t parameter) {
    PageDlg::showMapOnTop();
    // The PageDlg constructor clears this again, so nothing is painted between the switch and the
    // new page. The current page is left alone here for the same reason: the new page records
    // itself.
    gRecord.paintSuppressed = 1;
    if (app::Application* application = app::Application::instance())
        application->postMessage(message, parameter);
}

// Runs over the pages after (step 1) or before (step -1) the current one
// until one can be switched to.
bool step(std::int32_t direction) {
    // Stays set after the loop whatever its outcome; onPageMenuCreated clears it.
    gRecord.stepping = 1;
    const std::int32_t from = gRecord.current;
    // Five tries at most, so the loop never comes back to the page it started from. From page 1
    // going forward, page 2 is refused and page 3 is opened with 4145 + 1 = 4146 as its way back.
    for (std::int32_t k = 1; k < PageRecord::kCount; ++k) {
        if (PageDlg::switchTo(from + direction * k, PageDlg::kMapCommand + from)) return true;
    }
    return false;
}

}  // namespace

PageDlg::PageDlg(std::int32_t pageNumber, const os::TrText& caption, std::uint8_t flags)
    : ui::BaseDlg(os::tr(caption), os::String(caption.text), (flags & kShowTitle) != 0,
                  (flags & kDialogBackground) != 0, (flags & kSideMargins) != 0, false),
      pageNumber_(pageNumber) {
    // Completes the switch that openOwnPage began: this page is now the one showing, and painting
    // resumes.
    gRecord.current = pageNumber;
    gRecord.paintSuppressed = 0;
}

// The record falls back to page 0 or 1 here. A page that replaces another must therefore be
// constructed after the old one is destroyed, or this would overwrite the number the new page has
// recorded.
PageDlg::~PageDlg() { syncWithMap(); }

PageRecord& PageDlg::record() { return gRecord; }

// The pointer is kept as it is, so it must be set to null before the views object goes away.
void PageDlg::setMapViews(MapPageViews* views) { gViews = views; }

// --- Page numbers and commands -----------------------------------------------------

std::int32_t PageDlg::pageOfCommand(std::int32_t command) {
    // The base command 4145 itself is no page here and gives -1. 4147 gives page 2, which switchTo
    // then refuses.
    if (command < MenuCommand::kFirstPage || command > MenuCommand::kLastPage) return -1;
    return command - MenuCommand::kPageBase;
}

std::int32_t PageDlg::pageOfMessage(std::int32_t messageId) {
    // The position in the table is the page number less 3, so its order must follow the page
    // numbers; switchTo indexes the same table the other way round.
    for (std::int32_t i = 0; i < 3; ++i) {
        if (kPageMessages[i] == messageId) return kDashboardPage + i;
    }
    return -1;
}

// Building a page already changes the shared record, so build one only when it is about to be
// shown. The result can be null and has to be tested.
std::unique_ptr<PageDlg> PageDlg::makePage(std::int32_t page, std::int32_t pageCommand) {
    switch (page) {
    case kDashboardPage:
        return std::make_unique<DashboardPage>(pageCommand);
    case kSatellitesPage:
        return std::make_unique<SatellitesPage>(pageCommand);
    default:
        // The weather page comes with the weather service.
        return nullptr;
    }
}

bool PageDlg::runPageCommand(std::int32_t command) {
    const std::int32_t page = pageOfCommand(command);
    if (page < 0) return false;
    // 0 is the command for which selectPageCommand falls back on the last one of the page's class.
    return switchTo(page, gRecord.returnPage != 0 ? 0 : kMapCommand);
}

// --- Switching ---------------------------------------------------------------------

bool PageDlg::switchTo(std::int32_t page, std::int32_t pageCommand) {
    const std::int32_t index = ringIndex(page);
    // Page 13 wraps to 1, for instance; if the tilted map is already showing, only a redraw is
    // requested and no window is raised.
    if (index == gRecord.current) {
        requestUpdate();
        return true;
    }
    switch (index) {
    case kMapPage: {
        // An unchanged view is a failure only when coming from the tilted map. From the satellites
        // page the map beneath may well be top-down already, and then raising it is all that is
        // needed.
        const bool changed = gViews != nullptr && gViews->showTopDownView();
        if (!changed && gRecord.current == kTiltedMapPage) return false;
        showMapOnTop();
        gRecord.current = kMapPage;
        return true;
    }
    case kTiltedMapPage: {
        // The answer here is whether the view is tilted now, not whether it changed. A refusal on
        // the top-down map leaves the record as it was, so stepping forward from page 0 goes on
        // past 2 to the dashboard.
        const bool tilted = gViews != nullptr && gViews->showTiltedView();
        if (!tilted && gRecord.current == kMapPage) return false;
        showMapOnTop();
        gRecord.current = kTiltedMapPage;
        return true;
    }
    case kDashboardPage:
    case kSatellitesPage:
    case kWeatherPage:
        // True means that the message was handed over; the record's current page does not change
        // yet.
        openOwnPage(kPageMessages[index - kDashboardPage], pageCommand);
        return true;
    default:
        return false;
    }
}

bool PageDlg::nextPage() { return step(1); }

bool PageDlg::previousPage() { return step(-1); }

void PageDlg::syncWithMap() {
    gRecord.current = gViews == nullptr || gViews->isTopDown() ? kMapPage : kTiltedMapPage;
}

void PageDlg::showMapOnTop() {
    app::Application* application = app::Application::instance();
    app::MapWindowSeam* map = application != nullptr ? application->mapWindow() : nullptr;
    if (map != nullptr && map->exists()) map->showOnTop();
}

// --- The page ------------------------------------------------------------------------

void PageDlg::selectPageCommand(std::int32_t command, std::int32_t& classLast) {
    // Example: with a class's last command at 4149 and returnPage 4, a command of 0 would lead to
    // page 4 again, so the page gets 4145 instead. The class's last command stays 4149 and is used
    // again once returnPage differs.
    if (command != 0) {
        pageCommand_ = command;
        classLast = command;
        return;
    }
    pageCommand_ = classLast == kMapCommand + gRecord.returnPage ? kMapCommand : classLast;
}

void PageDlg::closeBack() {
    closed = true;
    result = 1;
    // Must come before syncWithMap, which overwrites the current page. Closing the satellites page
    // leaves returnPage at 4 and current at 0 or 1.
    gRecord.returnPage = gRecord.current;
    syncWithMap();
}

void PageDlg::create() { root()->layout(); }

void PageDlg::killTimers() {
    ui::BaseDlg::killTimers();
    // A control held down when the page closes would stay drawn pressed: it
    // gets its release at (-1, -1), and never a click, as the page is going.
    cancelPress();
    // -1 means that no timer runs, so a second call does not kill the page timer again.
    if (pageTimer_ != -1) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->killTimer(pageTimer_);
        pageTimer_ = -1;
    }
    stopLongPress();
}

void PageDlg::paint(graphics::Painter& painter) {
    if (gRecord.paintSuppressed != 0) return;
    ui::BaseDlg::paint(painter);
}

// --- Keys --------------------------------------------------------------------------------------

bool PageDlg::keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) {
    // Characters come with kind 0 in the low byte; they have no long press.
    if ((key & 0xFF) == 0) return ui::BaseDlg::keyBinding(key, pressed, extra);
    return onKey(key, pressed, extra);
}

bool PageDlg::onKey(std::uint16_t key, bool down, std::int32_t extra) {
    // The key code is in the high byte and the kind of key in the low one.
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    const bool longPressKey = code == kLongPressKey || code == kLongPressEnterKey;
    if (down) {
        keyPressed(key);
        if (longPressKey) {
            // A repeated press ends here: it neither reaches the bindings nor replaces the point
            // and time of the first press.
            if (longPressTimer_ != -1) return true;
            // Point, time and altitude are taken at the press, so the waypoint marks where and
            // when the key went down, not the state a second later.
            pressPoint_ = cursorOrFallback();
            pressTime_ = os::DateTime(true);
            pressAltitude_ = publishedAltitude();
            longPressTimer_ = ui::Toolkit::startTimer(kLongPressMs, this);
        }
    } else {
        keyReleased(key);
        // A release with no long press running goes on to the bindings like that of any other key.
        if (longPressKey && longPressTimer_ != -1) {
            stopLongPress();
            // The map's Enter still taps when it was let go early.
            if (code == kLongPressKey) return true;
        }
    }
    return ui::BaseDlg::keyBinding(key, down, extra);
}

bool PageDlg::onKeyRelease(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code != 8 && code != 3) return false;
    closeBack();
    return true;
}

bool PageDlg::keyUp(std::uint16_t key) {
    // The bindings come first: a Back or Escape release that one of them consumes does not close
    // the page.
    if (ui::BaseDlg::keyUp(key)) return true;
    return onKeyRelease(key);
}

// killTimers calls this without a check, so the id may be -1 here. onKey starts another long press
// only when it reads -1.
void PageDlg::stopLongPress() { ui::Toolkit::killTimer(longPressTimer_); }

void PageDlg::invoke(std::int32_t timerId, std::intptr_t value) {
    // The test against -1 matters because the idle long-press id is -1 too; a call with that id
    // would otherwise create a waypoint.
    if (timerId != -1 && timerId == longPressTimer_) {
        longPressExpired();
        return;
    }
    ui::BaseDlg::invoke(timerId, value);
}

void PageDlg::longPressExpired() {
    stopLongPress();
    // The waypoint is created first in the condition, so it is made even without map views; only
    // the redraw depends on them.
    if (KeyActionServices::current().createWaypoint(pressPoint_, pressTime_, pressAltitude_,
                                                    kKeyWaypointFlags) &&
        gViews != nullptr)
        gViews->redrawMap();
}

void PageDlg::onPageMenuCreated() { gRecord.stepping = 0; }

// --- Key actions -------------------------------------------------------------------------------

bool PageDlg::closeAction() {
    // Result -1 keeps the page command from running. Unlike closeBack this leaves returnPage
    // alone, and the record's current page is put right by the destructor.
    closed = true;
    result = -1;
    return true;
}

// Cases that return true outright consume the key even if nothing came of it; those that return a
// hook's answer may leave it to the next binding.
bool PageDlg::runAction(std::int32_t action) {
    KeyActionServices& services = KeyActionServices::current();
    app::Application* application = app::Application::instance();
    switch (action) {
    case kActionUp:
        return upAction();
    case kActionDown:
        return downAction();
    case kActionLeft:
        return leftAction();
    case kActionRight:
        return rightAction();
    case kActionClose:
        return closeAction();
    case kActionIncrease:
        buttonCommand(0);
        return true;
    case kActionDecrease:
        buttonCommand(1);
        return true;
    // On a page that keeps the default buttonCommand, action 7 becomes command 10, which is not a
    // zoom key, so the answer is false.
    case 7:
    case 8:
    case 9:
    case 10:
        // The keypad elements are button commands 10 to 13.
        return buttonCommand(action + 3);
    case 11:
    case 12:
    case 13:
    case 14:
        // Begin route, insert, add, Go!: button commands 15 to 18.
        return buttonCommand(action + 4);
    // Neither offset above carries on here: actions 15, 16 and 17 are commands 21, 20 and 14.
    case 15:
        return buttonCommand(21);
    case 16:
        return buttonCommand(20);
    case 17:
        return buttonCommand(14);
    case 18:
        buttonCommand(2);
        return true;
    case 19:
        buttonCommand(3);
        return true;
    case 20:
        if (gViews != nullptr) gViews->openCompassMenu();
        return true;
    case 21:
        buttonCommand(4);
        return true;
    case 22:
        services.openButtonsSettings();
        return true;
    case 23:
        services.openAddressSearch();
        return true;
    case 24:
        services.openWaypointList();
        return true;
    case 25:
        services.openSearchHistory();
        return true;
    case 26:
        services.openSearchArea();
        return true;
    case kActionToMap:
        showMapOnTop();
        return true;
    case kActionRoutePage:
        // No page of the ring shows the route.
        return false;
    // A key opens the page like the ring's switch, but with the page showing
    // as the way back.
    case kActionDashboard:
        openOwnPage(UiCommand::kDashboard, gRecord.current);
        return true;
    case kActionSatellites:
        openOwnPage(UiCommand::kSatellites, gRecord.current);
        return true;
    case kActionNextPage:
        // The answer is dropped, so this key is consumed even when no page could be reached,
        // whereas the right action by default returns it.
        nextPage();
        return true;
    case kActionPreviousPage:
        previousPage();
        return true;
    case 33: {
        os::Point centre{0, 0};
        if (gViews != nullptr) gViews->viewCenter(centre);
        if (app::RouteManagerSeam* routes = routeManager())
            routes->startCalculation(app::RoutePlanPoint(centre));
        return true;
    }
    case 34:
        services.routeToSpecial(KeyActionServices::Special::Work);
        return true;
    case 35:
        services.routeToSpecial(KeyActionServices::Special::Home);
        return true;
    case 36:
        editAction();
        return true;
    case kActionCreateWaypoint:
        if (services.createWaypoint(cursorOrFallback(), gpsTime(), publishedAltitude(), kKeyWaypointFlags) &&
            gViews != nullptr)
            gViews->redrawMap();
        return true;
    case 38:
        if (application != nullptr && application->gpsController() != nullptr)
            application->gpsController()->toggle();
        return true;
    case 39:
        app::PositionSimulation::current().toggleFix();
        return true;
    case 40: {
        app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
        // The key does one thing at a time: a running route demo is stopped and the route is not
        // cleared by this press.
        if (gps != nullptr && gps->isRouteDemoActive()) {
            runMessageNow(kStopRouteDemoMessage);
        } else if (app::RouteManagerSeam* routes = routeManager()) {
            routes->clearRoute();
        }
        return true;
    }
    case 41:
        services.toggleMute();
        requestUpdate();
        return true;
    case 42:
        services.volumeUp();
        return true;
    case 43:
        services.volumeDown();
        return true;
    case 44:
        buttonCommand(6);
        return true;
    case kActionTap: {
        os::Point anchor{0, 0};
        if (gViews != nullptr) gViews->screenAnchor(anchor);
        tapAction(anchor.x, anchor.y);
        return true;
    }
    case 46:
        services.toggleJamsUsage();
        // Comes after the toggle, so that the display is refreshed from the new settings.
        if (gViews != nullptr) gViews->refreshJams();
        return true;
    case 47:
        if (gViews != nullptr) gViews->startMovingMap();
        return true;
    case 48:
        if (gViews != nullptr) gViews->finishMovingMap();
        return true;
    case 49:
        buttonCommand(7);
        return true;
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57: {
        // Up, up-right, right, ... up-left: the map moves, so the view
        // shifts the other way.
        static constexpr std::int8_t kDx[] = {0, -1, -1, -1, 0, 1, 1, 1};
        static constexpr std::int8_t kDy[] = {1, 1, 0, -1, -1, -1, 0, 1};
        // With no map to move the key still counts as handled.
        if (gViews == nullptr || !gViews->onWindowStack()) return true;
        // The page fills the screen.
        const std::int32_t w = root()->width() / 10;
        const std::int32_t h = root()->height() / 10;
        // The case labels keep k within 0 to 7, the size of both tables. On an 800 by 480 screen
        // action 52, right, has k = 2 and pans by (-80, 0); action 51, up-right, pans by (-80,
        // 48).
        const std::int32_t k = action - kActionPanFirst;
        gViews->pan(kDx[k] * w, kDy[k] * h);
        return true;
    }
    case 58:
        // Without a route the message is not run, yet the key is consumed.
        if (app::RouteManagerSeam* routes = routeManager(); routes != nullptr && routes->hasRoute())
            runMessageNow(kNextWaypointMessage);
        return true;
    case 59:
        if (app::RouteManagerSeam* routes = routeManager(); routes != nullptr && routes->hasRoute())
            runMessageNow(kAvoidMessage);
        return true;
    case kActionExit:
        if (gViews != nullptr) gViews->quitNow();
        return true;
    case 61:
        buttonCommand(5);
        return true;
    case 62:
        services.openRoutePlanning();
        return true;
    case 63:
        // The map is raised only when the atlases screen reported completion; the plain services
        // object never does.
        if (services.openAtlases()) showMapOnTop();
        return true;
    case 64:
        return buttonCommand(9);
    default:
        return false;
    }
}

}  // namespace screens
