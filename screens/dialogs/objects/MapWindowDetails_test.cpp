// The details dialog over the map window of the demo town: the route
// commands reach the window with their points (the cursor goes there
// first), the view's centre is read and moved, the route manager's route,
// state and pending point are its own, the vehicle's last position counts
// only when known; and "Go!" on a place's details starts a route to it.
#include "screens/dialogs/objects/MapWindowDetails.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/route/RouteRecords.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

// The form in which log entries and expected values are compared: the point {11, 22} becomes
// "11,22".
std::string townPointText(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Records each routing call as one line of text, so that a test can compare the calls, their order
// and their points at once. The answers in route and state are set by the test, and the recorded
// calls don't change them.
class TownDetailsRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    std::int32_t getState() override { return state; }
    void startCalculation(const app::RoutePlanPoint& point) override {
        log.push_back("calculate " + townPointText(point.position()));
    }
    void routeToPoint(const app::RoutePlanPoint& point) override {
        log.push_back("route to " + townPointText(point.position()));
    }
    void appendPoint(const app::RoutePlanPoint& point) override {
        log.push_back("append " + townPointText(point.position()));
    }
    void setPendingPoint(const app::RoutePlanPoint& point, std::int32_t) override {
        log.push_back("pending " + townPointText(point.position()));
    }
    bool route = false;
    std::int32_t state = 0;
    std::vector<std::string> log;
};

// Reports whatever the test puts in at; the default (0, 0) is what currentPosition takes as
// unknown. As this is no gps::LastPositionStore, the services read it through lastKnownPosition.
class TownLastPosition final : public app::LastPositionAccess {
public:
    bool lastHeading(float&) override { return false; }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override {
        x = at.x;
        y = at.y;
    }
    os::Point at{0, 0};
};

class TownDetailsApplication final : public app::testing::QuietApplication {
public:
    TownDetailsApplication() {
        auto made = std::make_unique<TownDetailsRoutes>();
        // The plain pointer is taken before the move, since made is empty afterwards;
        // routeManager_ receives the object itself.
        routes = made.get();
        routeManager_ = std::move(made);
    }
    void onExit() override {}
    app::LastPositionAccess* lastPositionAccess() const override { return positions; }
    void runModal(app::Window* window) override {
        // A details dialog with a script gets no event loop: it is created, sized and shown, and
        // the modal run ends when the script returns. The script comes last because it taps at the
        // bounds of a button. Other windows, or a dialog without a script, go to the base class.
        if (auto* details = dynamic_cast<PoiDetailsDlg*>(window); details != nullptr && script) {
            details->create();
            details->setScreenSize(480, 800);
            details->show();
            script(*details);
            return;
        }
        QuietApplication::runModal(window);
    }
    TownDetailsRoutes* routes = nullptr;
    TownLastPosition* positions = nullptr;
    std::function<void(PoiDetailsDlg&)> script;
};

class MapWindowDetailsTest : public testing::TownMapWindowTest {
protected:
    void SetUp() override {
        TownMapWindowTest::SetUp();
        app_.windowStack().push(window_.get());
        app_.positions = &positions_;
        // With this setting on, the dialog's constructor could stop to ask about online downloads,
        // a question no script here answers.
        settings::Settings::instance().FirstPropertiesOpening.set(false);
    }
    void TearDown() override {
        // The stack was given the bare pointer of window_, so it is emptied before the base
        // fixture takes its turn.
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }
    os::Point townCentre() const {
        const map::demo::Node centre = town_->model().towns.at(0).centre;
        return os::Point{centre.x, centre.y};
    }

    TownDetailsApplication app_;
    TownLastPosition positions_;
};

TEST_F(MapWindowDetailsTest, TheViewsCentreIsReadAndMoved) {
    MapWindowDetails services(window_.get());
    EXPECT_EQ(services.mapCenter(), window_->view().center);
    const os::Point east{townCentre().x + 2000, townCentre().y};
    services.setMapCenter(east);
    EXPECT_EQ(window_->view().center, east);
    EXPECT_EQ(services.mapCenter(), east);
    // Built without a window, so it has to find the same one through MapWindow::instance().
    MapWindowDetails current;
    EXPECT_EQ(current.mapCenter(), east) << "the map window of the moment";
}

TEST_F(MapWindowDetailsTest, TheRouteManagersRouteStateAndPendingPoint) {
    MapWindowDetails services(window_.get());
    // The rows with a route in states 4 and 5 show the difference: state 4 counts as calculating
    // but leaves hasRoute true, while state 5 turns it false although the manager still reports a
    // route.
    const struct Case {
        bool route;
        std::int32_t state;
        bool hasRoute;
        bool calculating;
    } cases[] = {
        {false, 0, false, false}, {true, 0, true, false}, {true, 1, true, false},
        {true, 4, true, true},    {true, 5, false, true}, {false, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.route) + " " + std::to_string(c.state));
        app_.routes->route = c.route;
        app_.routes->state = c.state;
        EXPECT_EQ(services.hasRoute(), c.hasRoute);
        EXPECT_EQ(services.isCalculating(), c.calculating);
    }
    EXPECT_FALSE(services.isPlanning()) << "no route calculation module";
    services.setPendingPoint(app::RoutePlanPoint(os::Point{11, 22}));
    EXPECT_EQ(app_.routes->log, (std::vector<std::string>{"pending 11,22"}));
}

TEST_F(MapWindowDetailsTest, TheLastPositionOnlyWhenKnown) {
    MapWindowDetails services(window_.get());
    // Starts away from (0, 0), so the first false can come only from the unknown position written
    // over it, not from the starting value.
    os::Point at{5, 5};
    EXPECT_FALSE(services.currentPosition(at));
    positions_.at = townCentre();
    EXPECT_TRUE(services.currentPosition(at));
    EXPECT_EQ(at, townCentre());
    // Without a position access the answer is false before the point is looked at.
    app_.positions = nullptr;
    EXPECT_FALSE(services.currentPosition(at));
}

TEST_F(MapWindowDetailsTest, RouteCommandsReachTheWindowWithTheirPoints) {
    MapWindowDetails services(window_.get());
    const os::Point place{townCentre().x + 300, townCentre().y + 200};
    // Set start appears twice: with a route it leads to a calculation, without one the log stays
    // empty. The request answers true in both rows, so true doesn't prove that a calculation
    // began.
    const struct Case {
        std::int32_t command;
        bool route;
        std::vector<std::string> log;
    } cases[] = {
        {PoiDetailsDlg::kGo, false, {"calculate " + townPointText(place)}},
        {PoiDetailsDlg::kRouteThrough, true, {"route to " + townPointText(place)}},
        {PoiDetailsDlg::kSetFinish, true, {"append " + townPointText(place)}},
        {PoiDetailsDlg::kSetStart, true, {"calculate " + townPointText(place)}},
        {PoiDetailsDlg::kSetStart, false, {}},  // no route to start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The recorder only appends, so each case starts with an empty log.
        app_.routes->log.clear();
        app_.routes->route = c.route;
        EXPECT_TRUE(services.routeRequest(c.command, app::RoutePlanPoint(place), nullptr));
        EXPECT_EQ(app_.routes->log, c.log);
    }
    EXPECT_FALSE(services.routeRequest(21, app::RoutePlanPoint(place), nullptr)) << "not a route command";
    // The cases above already showed this same place, so the card is hidden first to tie the
    // cursor found below to the request with command 99.
    window_->hideCursorCard();
    app_.routes->route = true;
    app_.routes->log.clear();
    services.routeRequest(99, app::RoutePlanPoint(place), nullptr);
    os::Point cursor;
    ASSERT_TRUE(window_->cursorPoint(cursor)) << "the cursor went to the point first";
    EXPECT_EQ(cursor, place);
}

// Follows one press through the whole chain: run sets the pending point, runModal hands the dialog
// to the script, the tap reaches the button, and the services pass the command to the map window,
// which calls the route manager.
TEST_F(MapWindowDetailsTest, GoOnAPlacesDetailsStartsARouteToIt) {
    ObjectCard cafe;
    cafe.name = os::String(u"Cafe am Markt");
    cafe.position = {townCentre().x + 400, townCentre().y - 100};
    cafe.typeCode = 0x2f01;
    app_.script = [](PoiDetailsDlg& dialog) {
        // The tap goes to the middle of the button's current bounds, so the test holds no fixed
        // coordinates for it.
        const ui::Rect r = dialog.goButton()->bounds();
        ui::testing::tap(dialog, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    };
    // Starts at -1, which is no card index, so the 0 expected below must have been written by run.
    std::int32_t shown = -1;
    const std::int32_t answer =
        PoiDetailsDlg::run({cafe}, window_->view().center, 0, &shown, programDetailsServices());
    EXPECT_EQ(answer, PoiDetailsDlg::kRouteCommand);
    EXPECT_EQ(shown, 0);
    const std::string at = townPointText(cafe.position);
    ASSERT_EQ(app_.routes->log.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the coordinates open.
    EXPECT_EQ(app_.routes->log[0].rfind("pending ", 0), 0u) << "the map's centre waits as the pending point";
    EXPECT_EQ(app_.routes->log[1], "calculate " + at);
    EXPECT_EQ(window_->view().center, cafe.position) << "the map is centred on the place";
}

}  // namespace
}  // namespace screens
