// The key actions every page shares and the long press that drops a
// waypoint: what each action reaches (the page's hooks, the map window, the
// application, the route manager, the GPS and the services of later
// modules) and what it reports to the key binding that tried it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/fixdispatch/GpsFix.h"
#include "app/fixdispatch/PositionSimulation.h"
#include "app/testing/QuietRouteManager.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/pages/KeyActionServices.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using Commands = std::vector<std::pair<std::int32_t, std::intptr_t>>;

// The trailing space separates the entries, so a run of calls concatenates into one readable log:
// point("pan", {0, 48}) gives "pan(0,48) ".
std::string point(const char* what, os::Point p) {
    return std::string(what) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
}

// The map window as the pages see it, writing what it is asked into a log.
class LoggingViews final : public MapPageViews {
public:
    // The double keeps a reference, not a copy, so the log must outlive it. The other logging
    // doubles work the same way, which lets one string show the order of calls across different
    // targets.
    explicit LoggingViews(std::string& log) : log_(log) {}
    bool showTopDownView() override { return false; }
    bool showTiltedView() override { return false; }
    bool isTopDown() override { return true; }
    // Stands for the place under the cursor. Creating a waypoint takes its position from here, and
    // the long press test changes it between press and release.
    void cursorOrFallbackPoint(os::Point& out) override { out = cursor; }
    // Action 45 taps at this point, hence "tap(400,300) " in the table below.
    void screenAnchor(os::Point& out) override { out = os::Point{400, 300}; }
    // Action 33 calculates a route to this point. It differs from the anchor and the cursor, so a
    // mix-up of the three would show in the log.
    void viewCenter(os::Point& out) override { out = os::Point{7000, 8000}; }
    bool onWindowStack() override { return onStack; }
    void pan(std::int32_t dx, std::int32_t dy) override { log_ += point("pan", {dx, dy}); }
    void openCompassMenu() override { log_ += "compass "; }
    void startMovingMap() override { log_ += "startMoving "; }
    void finishMovingMap() override { log_ += "finishMoving "; }
    void refreshJams() override { log_ += "refreshJams "; }
    void redrawMap() override { log_ += "redraw "; }
    void quitNow() override { log_ += "quit "; }

    os::Point cursor{100, 200};
    bool onStack = true;

private:
    std::string& log_;
};

class LoggingServices final : public KeyActionServices {
public:
    explicit LoggingServices(std::string& log) : log_(log) {}
    void openButtonsSettings() override { log_ += "buttonsSettings "; }
    void openAddressSearch() override { log_ += "addressSearch "; }
    void openWaypointList() override { log_ += "waypointList "; }
    void openSearchHistory() override { log_ += "searchHistory "; }
    void openSearchArea() override { log_ += "searchArea "; }
    void openRoutePlanning() override { log_ += "routePlanning "; }
    // The answer tells the action whether the atlas screen finished: true makes it bring the map
    // up, false leaves the map where it is.
    bool openAtlases() override {
        log_ += "atlases ";
        return atlasesDone;
    }
    bool createWaypoint(const os::Point& at, const os::DateTime& time, std::optional<float> altitude,
                        std::int32_t flags) override {
        // Position and flags come first, then the altitude, so an action that passes no altitude
        // is told apart from one that passes 0: "noalt " against "alt0 ".
        log_ += point("waypoint", at) + "flags" + std::to_string(flags) + " ";
        log_ += altitude ? "alt" + std::to_string(static_cast<int>(*altitude)) + " " : "noalt ";
        // The time stays out of the log and is kept here, where a test can look at single fields
        // of it.
        lastTime = time;
        // The action redraws the map after true; after false the "redraw " entry must be missing.
        return created;
    }
    void routeToSpecial(Special which) override { log_ += which == Special::Home ? "home " : "work "; }
    void toggleMute() override { log_ += "mute "; }
    void volumeUp() override { log_ += "louder "; }
    void volumeDown() override { log_ += "quieter "; }
    void toggleJamsUsage() override { log_ += "jams "; }

    bool atlasesDone = false;
    bool created = true;
    os::DateTime lastTime;

private:
    std::string& log_;
};

class LoggingRoutes final : public app::testing::QuietRouteManager {
public:
    explicit LoggingRoutes(std::string& log) : log_(log) {}
    // Actions 58 and 59 post their command when this is true. Without a route they still report
    // success but send nothing.
    bool hasRoute() override { return route; }
    void startCalculation(const app::RoutePlanPoint& p) override { log_ += point("calculate", p.position()); }
    void clearRoute() override { log_ += "clearRoute "; }
    bool route = false;

private:
    std::string& log_;
};

class LoggingGps final : public app::GpsControllerSeam {
public:
    explicit LoggingGps(std::string& log) : log_(log) {}
    bool isHubRunning() override { return true; }
    bool isSwitchedOff() override { return false; }
    // While a demo runs, action 40 sends command 22 instead of clearing the route, so the table
    // holds two rows for that action.
    bool isRouteDemoActive() override { return demo; }
    bool hasLiveSource() override { return true; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    void toggle() override { log_ += "gpsToggle "; }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool demo = false;

private:
    std::string& log_;
};

class FixedFixProcessor final : public app::FixProcessorAccess {
public:
    // There is no last position to fall back on; tests that need fix data set the published fix
    // below.
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    void publishedFix(app::GpsFix& out) override { out = fix; }
    void gpsTime(os::DateTime& out) override {
        // The value is reset before the year is set, so nothing of the caller's earlier time
        // survives. The year 2031 marks a time that came from this processor.
        out = os::DateTime();
        out.year = 2031;
    }
    app::GpsFix fix;
};

class LoggingSimulation final : public app::PositionSimulation {
public:
    explicit LoggingSimulation(std::string& log) : log_(log) {}
    bool toggleFix() override {
        log_ += "simFix ";
        return true;
    }

private:
    std::string& log_;
};

// A page whose hooks write into the log and answer what the test sets.
class HookPage final : public PageDlg {
public:
    // The page registers as the dashboard page, the value the table test also writes into the
    // record's current page before each row.
    explicit HookPage(std::string& log)
        : PageDlg(kDashboardPage, os::TrText{u"Hooks", nullptr}, kPageFlags), log_(log) {}
    bool upAction() override { return hook("up"); }
    bool downAction() override { return hook("down"); }
    bool leftAction() override { return hook("left"); }
    bool rightAction() override { return hook("right"); }
    bool closeAction() override { return hook("close"); }
    void editAction() override { log_ += "edit "; }
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid while hook() copies it into the log.
    bool buttonCommand(std::int32_t n) override { return hook(("button" + std::to_string(n)).c_str()); }
    bool tapAction(std::int32_t x, std::int32_t y) override {
        log_ += point("tap", {x, y});
        // Action 45 reports true even when this is false, as its row in the table shows.
        return hookResult;
    }
    // The key code sits in the high byte, so the shift turns 0x0201 into "press2 ".
    void keyPressed(std::uint16_t key) override { log_ += "press" + std::to_string(key >> 8) + " "; }
    void keyReleased(std::uint16_t key) override { log_ += "release" + std::to_string(key >> 8) + " "; }

    // One answer serves the up, down, left, right, close, button and tap hooks. A row can thus
    // tell an action that passes the hook's answer on from one that ignores it.
    bool hookResult = true;

private:
    bool hook(const char* name) {
        log_ += std::string(name) + " ";
        return hookResult;
    }
    std::string& log_;
};

// Puts logging doubles behind the targets a key action can reach, on top of the application, map
// and timers that the base fixture supplies. The doubles that are members here are installed by
// address, while the route manager and the GPS pass into the application's ownership.
class PageKeysTest : public testing::PageFixture {
protected:
    PageKeysTest() {
        PageDlg::setMapViews(&views_);
        KeyActionServices::install(&services_);
        auto routes = std::make_unique<LoggingRoutes>(log_);
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. It
        // lets a test change the answers of an object that the application now owns.
        routes_ = routes.get();
        app_.setRoutes(std::move(routes));
        auto gps = std::make_unique<LoggingGps>(log_);
        gps_ = gps.get();
        app_.setGps(std::move(gps));
        app_.fixProcessor = &processor_;
        app::PositionSimulation::install(&simulation_);
    }
    ~PageKeysTest() override {
        // These pointers lead to members of this fixture, so they are taken back before the
        // members are destroyed.
        app::PositionSimulation::install(nullptr);
        app_.fixProcessor = nullptr;
        KeyActionServices::install(nullptr);
    }

    // Declared ahead of the doubles that refer to it, so it is constructed before them and
    // destroyed after them.
    std::string log_;
    LoggingViews views_{log_};
    LoggingServices services_{log_};
    FixedFixProcessor processor_;
    LoggingSimulation simulation_{log_};
    LoggingRoutes* routes_ = nullptr;
    LoggingGps* gps_ = nullptr;
};

TEST_F(PageKeysTest, EveryKeyActionReachesItsTargetAndReportsWhetherItActed) {
    struct Case {
        std::int32_t action;
        // Action 7 with false here must report false, while action 5 with false must still report
        // true.
        bool hooksAct;  // what the page's hooks answer
        bool route;
        bool demo;
        bool result;
        const char* log;
        // Holds id and parameter pairs in the order they were sent; an empty list asserts that the
        // action sent none.
        Commands messages;  // run at once or posted
    };
    // Actions that depend on outside state appear once for each outcome, such as 58 with and
    // without a route. The rows for 65 and -1 lie outside the known actions and must report false
    // without touching a target, although the hooks would answer true.
    const Case cases[] = {
        {0, true, false, false, true, "up ", {}},
        {1, false, false, false, false, "down ", {}},
        {2, false, false, false, false, "left ", {}},
        {3, true, false, false, true, "right ", {}},
        {4, true, false, false, true, "close ", {}},
        // Increase and Decrease act whatever the page answers.
        {5, false, false, false, true, "button0 ", {}},
        {6, false, false, false, true, "button1 ", {}},
        {7, false, false, false, false, "button10 ", {}},
        {8, true, false, false, true, "button11 ", {}},
        {9, false, false, false, false, "button12 ", {}},
        {10, false, false, false, false, "button13 ", {}},
        {11, false, false, false, false, "button15 ", {}},
        {12, false, false, false, false, "button16 ", {}},
        {13, false, false, false, false, "button17 ", {}},
        {14, true, false, false, true, "button18 ", {}},
        {15, false, false, false, false, "button21 ", {}},
        {16, false, false, false, false, "button20 ", {}},
        {17, false, false, false, false, "button14 ", {}},
        {18, false, false, false, true, "button2 ", {}},
        {19, false, false, false, true, "button3 ", {}},
        {20, false, false, false, true, "compass ", {}},
        {21, false, false, false, true, "button4 ", {}},
        {22, false, false, false, true, "buttonsSettings ", {}},
        {23, false, false, false, true, "addressSearch ", {}},
        {24, false, false, false, true, "waypointList ", {}},
        {25, false, false, false, true, "searchHistory ", {}},
        {26, false, false, false, true, "searchArea ", {}},
        {27, false, false, false, true, "", {}},
        {28, true, false, false, false, "", {}},
        {29, false, false, false, true, "", {{UiCommand::kDashboard, 3}}},
        {30, false, false, false, true, "", {{UiCommand::kSatellites, 3}}},
        {33, false, false, false, true, "calculate(7000,8000) ", {}},
        {34, false, false, false, true, "work ", {}},
        {35, false, false, false, true, "home ", {}},
        {36, false, false, false, true, "edit ", {}},
        {37, false, false, false, true, "waypoint(100,200) flags1 noalt redraw ", {}},
        {38, false, false, false, true, "gpsToggle ", {}},
        {39, false, false, false, true, "simFix ", {}},
        {40, false, false, false, true, "clearRoute ", {}},
        {40, false, false, true, true, "", {{22, 0}}},
        {41, false, false, false, true, "mute ", {}},
        {42, false, false, false, true, "louder ", {}},
        {43, false, false, false, true, "quieter ", {}},
        {44, false, false, false, true, "button6 ", {}},
        {45, false, false, false, true, "tap(400,300) ", {}},
        {46, false, false, false, true, "jams refreshJams ", {}},
        {47, false, false, false, true, "startMoving ", {}},
        {48, false, false, false, true, "finishMoving ", {}},
        {49, false, false, false, true, "button7 ", {}},
        // A tenth of the 800 x 480 screen; the map moves the way the key
        // points, so the view shifts the other way.
        {50, false, false, false, true, "pan(0,48) ", {}},
        {51, false, false, false, true, "pan(-80,48) ", {}},
        {52, false, false, false, true, "pan(-80,0) ", {}},
        {53, false, false, false, true, "pan(-80,-48) ", {}},
        {54, false, false, false, true, "pan(0,-48) ", {}},
        {55, false, false, false, true, "pan(80,-48) ", {}},
        {56, false, false, false, true, "pan(80,0) ", {}},
        {57, false, false, false, true, "pan(80,48) ", {}},
        {58, false, false, false, true, "", {}},
        {58, false, true, false, true, "", {{24, 0}}},
        {59, false, false, false, true, "", {}},
        {59, false, true, false, true, "", {{25, 0}}},
        {60, false, false, false, true, "quit ", {}},
        {61, false, false, false, true, "button5 ", {}},
        {62, false, false, false, true, "routePlanning ", {}},
        {63, false, false, false, true, "atlases ", {}},
        {64, true, false, false, true, "button9 ", {}},
        {64, false, false, false, false, "button9 ", {}},
        {65, true, false, false, false, "", {}},
        {-1, true, false, false, false, "", {}},
    };
    // One page serves the whole table, so whatever a row can leave behind is reset at the top of
    // the loop.
    HookPage page(log_);
    page.create();
    page.setScreenSize(800, 480);
    for (const Case& c : cases) {
        // Names the action in a failure message, since the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.action);
        log_.clear();
        page.hookResult = c.hooksAct;
        routes_->route = c.route;
        gps_->demo = c.demo;
        // Actions 29 and 30 select pages, so the current page is put back before each row to keep
        // the rows independent of their order.
        PageDlg::record().current = PageDlg::kDashboardPage;
        map_.shownOnTop = 0;
        EXPECT_EQ(page.runAction(c.action), c.result);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(takeCommands(), c.messages);
        // Only "Go to the map", the two pages and a finished atlas screen
        // bring the map up.
        EXPECT_EQ(map_.shownOnTop, c.action == 27 || c.action == 29 || c.action == 30 ? 1 : 0);
    }
    page.killTimers();
}

TEST_F(PageKeysTest, ActionsThatDependOnTheMapWindowOrTheirServicesAnswer) {
    HookPage page(log_);
    page.create();
    page.setScreenSize(800, 480);

    // The map not on the window stack: no pan, yet the key is taken.
    views_.onStack = false;
    // With the map on the stack, action 53 would log "pan(-80,-48) ", as in the table. Here the
    // empty log proves that the pan was left out, and true keeps the key from being tried
    // elsewhere.
    EXPECT_TRUE(page.runAction(53));
    EXPECT_EQ(log_, "");

    // A finished atlas screen brings the map up.
    services_.atlasesDone = true;
    EXPECT_TRUE(page.runAction(63));
    EXPECT_EQ(map_.shownOnTop, 1);

    // No waypoint created: nothing to redraw.  A fix with its altitude
    // lends it, and the time is the GPS time.
    log_.clear();
    services_.created = false;
    // The altitude counts only when its flag is set in the fix; the table test leaves the flag
    // unset and therefore sees "noalt ".
    processor_.fix.flags = app::GpsFix::FIX_ALTITUDE;
    processor_.fix.altitude = 321.0f;
    EXPECT_TRUE(page.runAction(PageDlg::kActionCreateWaypoint));
    // The missing "redraw " at the end is the point of this check. The action itself still reports
    // true.
    EXPECT_EQ(log_, "waypoint(100,200) flags1 alt321 ");
    // The year is the one the fix processor's gpsTime() fills in, so the waypoint's time did not
    // come from the system clock.
    EXPECT_EQ(services_.lastTime.year, 2031);
    page.killTimers();
}

// The plain services switch what lives in the settings: the mute, and both
// jam settings together (from mixed they both go off, as the jams button
// and the route manager switch them).
TEST_F(PageKeysTest, ThePlainServicesSwitchMuteAndBothJamSettings) {
    // Taking the logging services out leaves current() with the plain ones, which the rest of this
    // test calls.
    KeyActionServices::install(nullptr);
    settings::Settings& s = settings::Settings::instance();
    HookPage page(log_);
    // The starting state is read rather than assumed, so the check holds for either value of the
    // setting.
    const bool muted = s.SoundMute.get();
    EXPECT_TRUE(page.runAction(41));
    EXPECT_EQ(s.SoundMute.get(), !muted);

    struct Case {
        bool show, use, after;
    };
    // Both settings become true only if both were false before: with show on and use off, both end
    // up off, and a second toggle would then turn both on.
    for (const Case& c : {Case{true, true, false}, Case{false, false, true}, Case{true, false, false},
                          Case{false, true, false}}) {
        s.ShowJams.set(c.show);
        s.UseJams.set(c.use);
        EXPECT_TRUE(page.runAction(46));
        EXPECT_EQ(s.ShowJams.get(), c.after);
        EXPECT_EQ(s.UseJams.get(), c.after);
    }
    // The plain services cannot create a waypoint and say so, which keeps the action from
    // redrawing the map for nothing.
    EXPECT_FALSE(KeyActionServices::current().createWaypoint({1, 2}, os::DateTime(), std::nullopt, 1));
}

// Builds a key event with the code in the high byte and 1 in the low byte, so keyOf(13) is 0x0D01.
// The low byte is what separates a key from a character, which carries 0 there.
std::uint16_t keyOf(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// Keys 2 and 13 held for a second drop a waypoint where the cursor was at
// the press, with the press's time and altitude; let go earlier they do
// nothing of the sort.  The release of key 2 is the long press's while it
// runs; Enter's always goes on to the key bindings (the map taps with it).
TEST_F(PageKeysTest, TheLongPressOfKeys2And13DropsAWaypointAfterASecond) {
    struct Case {
        std::uint8_t code;
        // The values 999 and 1000 sit on either side of the limit, so a change of the period by
        // one millisecond fails a row.
        std::uint32_t heldMs;
        bool waypoint;
        // Key 2 let go at 999 ms is taken because its timer still runs. At 1000 ms the timer has
        // already fired, so the release passes on.
        bool releaseTaken;
    };
    processor_.fix.flags = app::GpsFix::FIX_ALTITUDE;
    processor_.fix.altitude = 55.0f;
    for (const Case& c : {Case{2, 999, false, true}, Case{2, 1000, true, false}, Case{13, 999, false, false},
                          Case{13, 1000, true, false}}) {
        SCOPED_TRACE(::testing::Message() << int(c.code) << " held " << c.heldMs);
        HookPage page(log_);
        page.create();
        // Dropped here so that the comparison at the end covers only the key events and the
        // waypoint.
        log_.clear();
        views_.cursor = os::Point{31, 41};
        // The first press starts the timer but reports false, so the key bindings still get to see
        // it.
        EXPECT_FALSE(page.keyBinding(keyOf(c.code), true, 0));
        ASSERT_NE(page.longPressTimer(), -1);
        EXPECT_EQ(timers_.period(page.longPressTimer()), PageDlg::kLongPressMs);
        // Altitude and time are captured at the press and kept by the page, so a later fix cannot
        // change the waypoint.
        EXPECT_EQ(page.pressAltitude(), std::optional<float>(55.0f));
        EXPECT_NE(page.pressTime().year, 0);
        // The cursor moving meanwhile does not move the waypoint, and a
        // repeated press of the held key is swallowed.
        views_.cursor = os::Point{0, 0};
        EXPECT_TRUE(page.keyBinding(keyOf(c.code), true, 0));
        // The timer callback runs inside advance(), which puts the waypoint into the log ahead of
        // the release.
        timers_.advance(c.heldMs);
        EXPECT_EQ(page.keyBinding(keyOf(c.code), false, 0), c.releaseTaken);
        // Holds on both paths: at 999 ms the release cancelled the timer, at 1000 ms the timer
        // cleared itself when it ran.
        EXPECT_EQ(page.longPressTimer(), -1);
        const std::string press = "press" + std::to_string(c.code) + " ";
        const std::string release = "release" + std::to_string(c.code) + " ";
        // The press hook runs for the repeated press as well, hence two entries, and the release
        // hook runs even when the binding takes the release. For key 2 held 1000 ms the log reads
        // "press2 press2 waypoint(31,41) flags1 alt55 redraw release2 ".
        EXPECT_EQ(log_,
                  press + press +
                      (c.waypoint ? std::string("waypoint(31,41) flags1 alt55 redraw ") : std::string()) +
                      release);
        EXPECT_EQ(timers_.count(), 0u) << "the timer ran once";
        page.killTimers();
    }
}

TEST_F(PageKeysTest, OtherKeysAndCharactersHaveNoLongPress) {
    HookPage page(log_);
    page.create();
    EXPECT_FALSE(page.keyBinding(keyOf(3), true, 0));
    EXPECT_EQ(page.longPressTimer(), -1);
    // The same code 13 as Enter, but with 0 in the low byte. It starts no long press and does not
    // reach the press hook either, as the log check below shows.
    EXPECT_FALSE(page.keyBinding(static_cast<std::uint16_t>(13 << 8), true, 0)) << "a character";
    EXPECT_EQ(page.longPressTimer(), -1);
    EXPECT_EQ(log_, "press3 ");
    // Without an altitude in the fix the press keeps none; a page closing
    // stops its long press.
    processor_.fix.flags = 0;
    page.keyBinding(keyOf(2), true, 0);
    EXPECT_FALSE(page.pressAltitude().has_value());
    // The key is still held at this point, so a timer is pending and must be stopped by the page
    // and not by a release.
    page.killTimers();
    EXPECT_EQ(page.longPressTimer(), -1);
    EXPECT_EQ(timers_.count(), 0u);
}

TEST_F(PageKeysTest, AMenuOpeningEndsTheSteppingThroughTheRing) {
    HookPage page(log_);
    // Any nonzero value would do; the menu has to bring it back to 0.
    PageDlg::record().stepping = 1;
    page.onPageMenuCreated();
    EXPECT_EQ(PageDlg::record().stepping, 0);
}

}  // namespace
}  // namespace screens
