// The Route page over a route manager of the test's own: the title with
// the route's length, the page following the route while it is open, the
// status panel's stop button with the GPS on and off, the title buttons,
// the focus order, and the listener kept only while the page lives.
#include "screens/settings/RoutePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/testing/QuietRouteManager.h"
#include "app/window/Window.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/RouteLineFakes.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

// Stands in for the route manager and calls its listeners directly from clearRoute() and
// newRoute(), so a test can check the page on the very next line. The route flag and the length
// are independent, which lets a test offer a length without a route.
class FakeRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    float getRouteLength() override { return length; }
    void addListener(app::RouteManagerListener* listener) override { listeners.push_back(listener); }
    void removeListener(app::RouteManagerListener* listener) override {
        // Erased before the throw: a refused removal still drops the entry, so no pointer to a
        // destroyed page stays in the list.
        std::erase(listeners, listener);
        if (listener == refused) throw os::Exception(u"removal refused");
    }
    // As the manager does: the route goes, then its listeners hear of it.
    void clearRoute() override {
        ++clears;
        // Set before the listeners are told, so one that asks hasRoute() from its callback already
        // gets false.
        route = false;
        // The loop runs over a copy because a listener may add or remove entries while being told,
        // which would invalidate iterators into the live vector.
        const std::vector<app::RouteManagerListener*> told = listeners;
        for (app::RouteManagerListener* listener : told) listener->onRouteCleared(true);
    }
    void newRoute(float metres) {
        route = true;
        length = metres;
        const std::vector<app::RouteManagerListener*> told = listeners;
        for (app::RouteManagerListener* listener : told) listener->onRouteChanged();
    }

    bool route = false;
    float length = 0;
    // The listener whose removal throws.
    const app::RouteManagerListener* refused = nullptr;
    std::int32_t clears = 0;
    std::vector<app::RouteManagerListener*> listeners;
};

// The page asks this controller only isSwitchedOff(); the off flag drives that answer, and the
// remaining overrides are inert.
class SwitchableGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return !off; }
    bool isSwitchedOff() override { return off; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

    bool off = false;
};

class RoutePageTest : public testing::PageFixture {
protected:
    RoutePageTest() {
        // The factory is set statically and its lambda captures this fixture, so the destructor
        // must reset it; otherwise a later list could call into a destroyed fixture.
        RoutePointList::setStatusPanelFactory([this] { return new RouteStatusPanel(nullptr, activeRoute_); });
    }
    ~RoutePageTest() override { RoutePointList::setStatusPanelFactory(nullptr); }

    static std::u16string title(const RoutePageDlg& page) {
        return std::u16string(page.caption().c_str(), page.caption().length());
    }
    // Hands the click command straight to the page, bypassing PanelClicks and its hit test, so no
    // layout or drawing is needed. A failed ASSERT_NE leaves only this helper, and the calling
    // test goes on.
    static void clickStop(RoutePageDlg& page) {
        auto* panel = dynamic_cast<RouteStatusPanel*>(page.pointList().statusWidget());
        ASSERT_NE(panel, nullptr);
        ui::Command click(ui::ClickableImage::kClickCommand, panel->stopButton());
        page.onWidgetCommand(panel->stopButton(), click);
    }

    testing::FakeActiveRoute activeRoute_;
    FakeRoutes routes_;
    SwitchableGps gps_;
};

// Each case builds a fresh page, so the title checked is the one the constructor formats. For the
// imperial case, 4828.032 m divided by 1609.344 m per mile gives 3.00 mi; 12345 m is 12.345 km,
// shown as 12.35.
TEST_F(RoutePageTest, TheTitleGivesTheRoutesLengthInTheUsersUnits) {
    const struct Case {
        const char* what;
        bool route;
        float length;
        std::int32_t unit;
        const char16_t* title;
    } cases[] = {
        {"no route: 0 in the current unit", false, 0, 0, u"Route - 0 m"},
        {"a route being calculated counts as none", false, 5000, 0, u"Route - 0 m"},
        {"metric", true, 12345, 0, u"Route - 12.35 km"},
        {"short", true, 800, 0, u"Route - 800 m"},
        {"imperial", true, 4828.032f, 2, u"Route - 3.00 mi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unit and the route must be set before the page is built, since nothing here asks it
        // to refresh its title afterwards.
        settings::Settings::instance().OptionDistanceUnit.set(c.unit);
        routes_.route = c.route;
        routes_.length = c.length;
        RoutePageDlg page(routes_, &gps_);
        EXPECT_EQ(title(page), std::u16string(c.title));
        EXPECT_EQ(page.sourceCaption(), os::String(u"Route"));
        EXPECT_EQ(page.pointList().emptyText(), os::String(u"The list of points is empty."));
    }
}

TEST_F(RoutePageTest, TheOpenPageFollowsTheRoute) {
    RoutePageDlg page(routes_, &gps_);
    ASSERT_EQ(title(page), u"Route - 0 m");
    routes_.newRoute(2500);
    EXPECT_EQ(title(page), u"Route - 2.50 km") << "a new route changes the title";
    EXPECT_FALSE(page.closed);

    // Cleared from elsewhere: the page closes as Back closes it.
    page.answer = -1;
    // The answer was overwritten just above, so the kRejected checked below must come from this
    // call, by way of onRouteCleared, and not from the page's starting value.
    routes_.clearRoute();
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.answer, ui::StdDlg::kRejected);
}

// Both cases must close the page with kRejected; they differ in whether the route survives and
// whether a command is posted.
TEST_F(RoutePageTest, TheStopButtonEndsTheRouteOrBringsBackTheGpsTheUserSwitchedOff) {
    const struct Case {
        const char* what;
        bool gpsOff;
        std::int32_t clears;
        std::vector<std::pair<std::int32_t, std::intptr_t>> commands;
    } cases[] = {
        {"GPS on: the route is cleared", false, 1, {}},
        {"GPS off: it is switched on and the route kept", true, 0, {{RoutePageDlg::kSwitchGpsOnCommand, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fakes are shared by the cases, and the first one leaves clears at 1 and route false,
        // so both are set again before each page.
        routes_.clears = 0;
        routes_.route = true;
        routes_.length = 1000;
        gps_.off = c.gpsOff;
        RoutePageDlg page(routes_, &gps_);
        clickStop(page);
        EXPECT_EQ(routes_.clears, c.clears);
        // The route must survive exactly when it was not cleared: one clear leaves it false, none
        // leaves it true.
        EXPECT_EQ(routes_.route, c.clears == 0);
        // With the GPS on nothing may be posted; with it off, exactly one command with argument 0.
        EXPECT_EQ(takeCommands(), c.commands);
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, ui::StdDlg::kRejected);
    }
}

TEST_F(RoutePageTest, TheRightButtonGoesBackToTheMapAndBackOnlyCloses) {
    const struct Case {
        const char* what;
        bool right;
        std::int32_t answer;
        std::int32_t result;
    } cases[] = {
        {"right: the menu beneath closes too", true, ui::StdDlg::kAccepted, app::Window::kCloseWithParent},
        {"Back", false, ui::StdDlg::kRejected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutePageDlg page(routes_, &gps_);
        // Replaces the starting answer, so the value checked after the click is the one the button
        // set.
        page.answer = -1;
        clickOn(page, c.right ? page.rightButton() : page.leftButton());
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, c.answer);
        EXPECT_EQ(page.result, c.result);
        // Neither title button may end the route; both merely leave the page.
        EXPECT_EQ(routes_.clears, 0);
    }
}

// The order and the initial focus are separate: the right button holds place 0, yet the focus
// starts on the left one.
TEST_F(RoutePageTest, TheRightButtonComesFirstInTheFocusOrderAndBackHasTheFocus) {
    RoutePageDlg page(routes_, &gps_);
    ui::Widget* root = page.root();
    // Fatal on purpose, since the reads of entries 0 and 1 below need at least two entries.
    ASSERT_GE(root->focusListCount(), 2u);
    EXPECT_EQ(root->focusListAt(0), page.rightButton());
    EXPECT_EQ(root->focusListAt(1), page.leftButton());
    EXPECT_EQ(page.focusedWidget(), page.leftButton());
}

TEST_F(RoutePageTest, ThePageListensOnlyWhileItLivesAndARefusedRemovalDoesNotStopIt) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "the removal throws" : "plain");
        {
            RoutePageDlg page(routes_, &gps_);
            // The conversion to the listener base matters: the page has several bases, and the
            // manager stores the address of this one.
            const app::RouteManagerListener* listener = &page;
            EXPECT_NE(std::find(routes_.listeners.begin(), routes_.listeners.end(), listener),
                      routes_.listeners.end());
            // Set only now, so the removal that throws is the one made by the page's destructor at
            // the end of this block.
            if (refuse) routes_.refused = listener;
        }
        // The page is gone, so the pointer is dropped before it could match a later listener at
        // the same address.
        routes_.refused = nullptr;
        // Only the point lists of the pages were left, and they went too.
        EXPECT_TRUE(routes_.listeners.empty());
        // Would call into the destroyed page if its entry had been left behind.
        routes_.newRoute(10);
    }
}

// run() gives false before it builds a page, so the window stack must stay empty.
TEST_F(RoutePageTest, TheRunnerOpensNothingWithoutARouteManager) {
    EXPECT_FALSE(RoutePageDlg::run());
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

}  // namespace
}  // namespace screens
