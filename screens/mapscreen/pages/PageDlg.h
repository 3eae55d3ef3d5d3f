// The pages of the map screen: the map itself (page 0 in its top-down view,
// page 1 tilted), the dashboard (3), the satellites (4) and the weather (5).
// Every page is a PageDlg, which keeps the one page record of the process:
// which page shows, which page the way back leads to, and whether a switch
// is under way.  The user steps through the pages like a ring; the page
// commands 4146 to 4150 choose a page by number (command - 4145).
//
// A page other than the map is run modally above the map window: switching
// to it brings the map window to the top and posts the map window the
// message that opens it (UiCommand 16, 17 or 18, with the command to run
// when the page closes back as the parameter).  The map window builds the
// page (makePage), runs it, and when it closed with result 1 runs the
// page's command.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/Translate.h"
#include "ui/dialogs/BaseDlg.h"

namespace screens {

// The page record.
struct PageRecord {
    static constexpr std::int32_t kCount = 6;

    // The page showing: 0 the map top-down, 1 the map tilted, 3 to 5 the
    // other pages; 2 is never used.
    std::int32_t current = 0;
    // Where the map's way back leads (0: nowhere).
    std::int32_t returnPage = 0;
    // Set while a switch to a page of its own is under way; pages (and the
    // map window) do not paint while it is set.
    std::uint8_t paintSuppressed = 0;
    // Set when the page was reached by stepping to the next or previous one.
    std::uint8_t stepping = 0;
};

// What the page switching asks of the map window for pages 0 and 1.  The
// map window installs itself while it exists; without it the map has its
// top-down view only.
class MapPageViews {
public:
    virtual ~MapPageViews() = default;
    // Switches to the top-down view; whether the view changed.
    virtual bool showTopDownView() = 0;
    // Switches to the tilted view; whether the view is tilted now.
    virtual bool showTiltedView() = 0;
    virtual bool isTopDown() = 0;

    // What the key actions ask of the map window besides its views; a view
    // source without them has no cursor and no map to move.
    // The map cursor, else the fallback point the map offers instead.
    virtual void cursorOrFallbackPoint(os::Point& out) { out = os::Point{0, 0}; }
    // The map view's anchor point on the screen.
    virtual void screenAnchor(os::Point& out) { out = os::Point{0, 0}; }
    // The centre of the map view, in map units.
    virtual void viewCenter(os::Point& out) { out = os::Point{0, 0}; }
    // The map window is on the window stack (it may be hidden under pages).
    virtual bool onWindowStack() { return false; }
    virtual void pan(std::int32_t /*dx*/, std::int32_t /*dy*/) {}
    virtual void openCompassMenu() {}
    virtual void startMovingMap() {}
    virtual void finishMovingMap() {}
    // The jam display after the jam settings changed.
    virtual void refreshJams() {}
    virtual void redrawMap() {}
    // Ends the program without asking.
    virtual void quitNow() {}
};

class PageDlg : public ui::BaseDlg {
public:
    static constexpr std::int32_t kMapPage = 0;
    static constexpr std::int32_t kTiltedMapPage = 1;
    static constexpr std::int32_t kDashboardPage = 3;
    static constexpr std::int32_t kSatellitesPage = 4;
    static constexpr std::int32_t kWeatherPage = 5;

    // Page commands besides 4145 + page: the map, and the main menu.
    static constexpr std::int32_t kMapCommand = 4145;
    static constexpr std::int32_t kMainMenuCommand = 4144;

    // The dialog flags, or-ed: the title band, the dialog background and
    // the side margins.  The pages have all three; a full-screen map none.
    static constexpr std::uint8_t kShowTitle = 1;
    static constexpr std::uint8_t kDialogBackground = 2;
    static constexpr std::uint8_t kSideMargins = 4;
    static constexpr std::uint8_t kPageFlags = kShowTitle | kDialogBackground | kSideMargins;

    // The key actions of the key bindings (0 to 64), those named in code.
    enum Action : std::int32_t {
        kActionUp = 0,
        kActionDown = 1,
        kActionLeft = 2,
        kActionRight = 3,
        kActionClose = 4,
        kActionIncrease = 5,
        kActionDecrease = 6,
        kActionToMap = 27,
        kActionRoutePage = 28,
        kActionDashboard = 29,
        kActionSatellites = 30,
        kActionNextPage = 31,
        kActionPreviousPage = 32,
        kActionCreateWaypoint = 37,
        kActionTap = 45,
        kActionPanFirst = 50,
        kActionPanLast = 57,
        kActionExit = 60,
        kActionCount = 65,
    };

    // The keys whose long press drops a waypoint (key codes), and how long
    // the press must be.
    static constexpr std::uint8_t kLongPressKey = 2;
    static constexpr std::uint8_t kLongPressEnterKey = 13;
    static constexpr std::uint32_t kLongPressMs = 1000;
    // The flags of the waypoints the keys create.
    static constexpr std::int32_t kKeyWaypointFlags = 1;
    // The application messages that some key actions run at once.
    static constexpr std::int32_t kStopRouteDemoMessage = 22;
    static constexpr std::int32_t kNextWaypointMessage = 24;
    static constexpr std::int32_t kAvoidMessage = 25;

    // Records pageNumber as the page showing and ends a switch under way.
    PageDlg(std::int32_t pageNumber, const os::TrText& caption, std::uint8_t flags);
    // Puts the record's page back from the map's view.
    ~PageDlg() override;

    static PageRecord& record();
    // Not owned; null when the map window goes.
    static void setMapViews(MapPageViews* views);

    // --- Page numbers and commands -----------------------------------------------
    // page for 4146 to 4150, else -1.
    static std::int32_t pageOfCommand(std::int32_t command);
    // The page that the map window's message opens (16 to 18), else -1.
    static std::int32_t pageOfMessage(std::int32_t messageId);
    // The page built for the map window to run modally: the dashboard, the
    // satellites page, or null for a page that is not one of those.
    static std::unique_ptr<PageDlg> makePage(std::int32_t page, std::int32_t pageCommand);
    // Switches to the page of a page command, the way back leading to the
    // map unless the record has a way back already; false for other
    // commands and for a switch that failed.
    static bool runPageCommand(std::int32_t command);

    // --- Switching ------------------------------------------------------------------
    // page is taken modulo the record's count.  False for page 2, and for the
    // map view that cannot be had.  May throw os::Exception from the map
    // window.
    static bool switchTo(std::int32_t page, std::int32_t pageCommand);
    // The next (previous) page that can be switched to, the way back leading
    // to the page left.
    static bool nextPage();
    static bool previousPage();
    // The record's page from the map's view: 0 top-down, 1 tilted.
    static void syncWithMap();
    // The map window on top, closing the pages above it.
    static void showMapOnTop();

    // --- The page ---------------------------------------------------------------------
    std::int32_t pageNumber() const { return pageNumber_; }
    // The command the map window runs after the page closed with result 1.
    std::int32_t pageCommand() const { return pageCommand_; }
    // The page-selection rule: a command other than 0 is the page's and its
    // class's last one; 0 takes the class's last one, where a way back to
    // the page the record returns to becomes the way to the map.
    void selectPageCommand(std::int32_t command, std::int32_t& classLast);
    // Closes with result 1: the map window then runs the page command.
    void closeBack();

    // The zoom keys (Increase step 0, Decrease step 1); true when handled.
    virtual bool zoomKey(std::int32_t) { return false; }

    // Relayouts the root.
    void create() override;
    // The page's close: the dialog's timers, a release that leaves no
    // control pressed, the page timer and the long press.
    void killTimers() override;
    // Nothing while a switch is under way.
    void paint(graphics::Painter& painter) override;
    // A key's press and release: the long press of keys 2 and 13, then the
    // key bindings.  True when consumed.  A key held down repeats its press,
    // which the running long press swallows.
    bool onKey(std::uint16_t key, bool down, std::int32_t extra);
    // A release the key bindings left: Back (8) and Escape (3) close back.
    bool onKeyRelease(std::uint16_t key);
    // The dialog's own key handling, then onKeyRelease.
    bool keyUp(std::uint16_t key) override;
    // Key presses and releases (not characters) go through onKey.
    bool keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) override;
    // The 65 key actions; false for an action that did nothing, so that the
    // key binding may try the next one.
    bool runAction(std::int32_t action) override;
    // The long-press timer; other timers go to the dialog.
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    // A menu page opened above this page: stepping through the ring ended.
    void onPageMenuCreated();

    // --- Hooks the screens override --------------------------------------------------------
    virtual bool upAction() { return false; }
    virtual bool downAction() { return false; }
    // The previous and the next page.
    virtual bool leftAction() { return previousPage(); }
    virtual bool rightAction() { return nextPage(); }
    // Closes with result -1.
    virtual bool closeAction();
    virtual void editAction() {}
    // The screen's button command n (the map's buttons on the map); the
    // pages have the zoom keys only.
    virtual bool buttonCommand(std::int32_t n) { return n == 0 || n == 1 ? zoomKey(n) : false; }
    virtual bool tapAction(std::int32_t /*x*/, std::int32_t /*y*/) { return false; }
    virtual void keyPressed(std::uint16_t /*key*/) {}
    virtual void keyReleased(std::uint16_t /*key*/) {}

    // --- The long press, for the tests ----------------------------------------------------------
    std::int32_t longPressTimer() const { return longPressTimer_; }
    const os::Point& pressPoint() const { return pressPoint_; }
    const os::DateTime& pressTime() const { return pressTime_; }
    const std::optional<float>& pressAltitude() const { return pressAltitude_; }

protected:
    // A timer of the page's own, stopped on close.
    std::int32_t pageTimer_ = -1;

private:
    void stopLongPress();
    void longPressExpired();

    std::int32_t longPressTimer_ = -1;
    os::Point pressPoint_{0, 0};
    os::DateTime pressTime_;
    std::optional<float> pressAltitude_;
    std::int32_t pageNumber_;
    std::int32_t pageCommand_ = 0;
};

}  // namespace screens
