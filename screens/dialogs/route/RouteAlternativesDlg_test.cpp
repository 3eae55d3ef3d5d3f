// "My route" over a scripted planner: when it stays closed, what the
// planner's events do to it, how many alternative buttons show, the avoid
// and vehicle buttons by vehicle and atlas, the status label of the
// calculation, picking an alternative by a tap near its route, zooming into
// the part of the map the list leaves free, and "Go!".
#include "screens/dialogs/route/RouteAlternativesDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/route/RouteRecords.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "guidance/testing/PlanningFakes.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/ProgressStatusBar.h"
#include "screens/dialogs/route/RouteAlternativeList.h"
#include "screens/dialogs/route/RouteAlternativesMapView.h"
#include "screens/testing/ScriptedRoutePlanning.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/DialogHooks.h"

namespace screens {
namespace {

using ScriptedPlanning = testing::ScriptedRoutePlanning;

// The count is a global because the hook receives a plain function that carries no test object.
// SetUp zeroes it once per test, so a test that opens several screens either zeroes it again or
// reckons with the earlier calls.
std::int32_t gAltMapShownOnTop = 0;
void countAltShowOnTop() { ++gAltMapShownOnTop; }

// Hands the click command straight to the dialog's handler, with no pointer events, so position
// and layout play no part in it. A null widget fails the assertion and leaves only this helper;
// the calling test runs on.
void clickAltButton(ui::BaseDlg& dialog, ui::Widget* widget) {
    ASSERT_NE(widget, nullptr);
    ui::Command command(ui::ClickableImage::kClickCommand, widget);
    dialog.onWidgetCommand(widget, command);
}

// A point at about 39 degrees north, around which the alternatives lie.
constexpr os::Point kAltTap{0x00C00000, 0x07000000};

// Holds what a screen needs around it: the application with its queue and sounds, the settings and
// skin of the base class, and the scripted planner. The tests keep their screens in local
// variables, so each screen is destroyed before TearDown and before the planner it refers to.
class RouteAlternativesDlgTest : public testing::SettingsSkinLook {
protected:
    // The page has the same size as openScreen()'s defaults; a test that wants portrait passes 480
    // by 800 itself.
    RouteAlternativesDlgTest() : SettingsSkinLook(800, 480) {}

    void SetUp() override {
        // The settings tell their listeners of changes only when they open
        // with an application there.
        application_ = std::make_unique<guidance::testing::PlanningApplication>();
        SettingsSkinLook::SetUp();
        // Each test starts with vehicle 2, which is row 0 of the vehicle table and the vehicle
        // that can have all four avoid toggles. Tests about other vehicles overwrite it.
        settings::Settings::instance().RoutingVehicle.set(2);
        gAltMapShownOnTop = 0;
        ui::MapWindowHooks::setShowOnTop(&countAltShowOnTop);
    }
    // Undoes SetUp in reverse: the hook goes first, then the settings and skin, and the
    // application last, because the settings were opened with it in place.
    void TearDown() override {
        ui::MapWindowHooks::setShowOnTop(nullptr);
        SettingsSkinLook::TearDown();
        application_.reset();
    }

    // The screen built and created at the page's size.
    std::unique_ptr<RouteAlternativesDlg> openScreen(std::int32_t width = 800, std::int32_t height = 480) {
        auto screen = std::make_unique<RouteAlternativesDlg>(planning_);
        // The constructor may already have closed the screen. It is then returned without a body,
        // so callers must look at closed before they touch a button, the list or the map view,
        // whose pointers are still null.
        if (screen->closed) return screen;
        // The size is given twice: before create(), so that the body is built for the right
        // orientation, and after it, so that the widgets which now exist are laid out at that
        // size.
        screen->setScreenSize(width, height);
        screen->create();
        screen->setScreenSize(width, height);
        return screen;
    }
    // An alternative of that length (and a tenth of it in seconds) over the
    // route nodes.
    void addAlternative(std::int32_t length, std::vector<os::Point> nodes) {
        // The two lists run in parallel: entry i of nodes is the route of entry i of alternatives,
        // so both must grow together. A length of 1000 gives 100 seconds.
        planning_.alternatives.push_back({nullptr, length, length / 10, 0});
        planning_.nodes.push_back(std::move(nodes));
    }
    // Replaces whatever the planner held. Every alternative is alike, 800 long with the single
    // node kAltTap, which suits tests that only count them; a count of 0 just empties both lists.
    void setAlternatives(std::size_t count) {
        planning_.alternatives.clear();
        planning_.nodes.clear();
        for (std::size_t i = 0; i < count; ++i) addAlternative(800, {kAltTap});
    }
    // Three separate routes around kAltTap. Together their nodes span x from -3000 to +5000 and y
    // from -2500 to +3000 relative to it, so their common rectangle is 8000 by 5500 and not
    // centred on the point.
    void threeAlternatives() {
        setAlternatives(0);
        addAlternative(1000, {{kAltTap.x - 3000, kAltTap.y}, {kAltTap.x - 2000, kAltTap.y + 500}});
        addAlternative(1200, {{kAltTap.x + 1000, kAltTap.y - 2500}, {kAltTap.x + 2500, kAltTap.y - 2500}});
        addAlternative(1500, {{kAltTap.x + 4000, kAltTap.y + 3000}, {kAltTap.x + 5000, kAltTap.y + 2000}});
    }
    // Runs the work waiting in the application's queue. A posted vehicle change takes effect only
    // here, so tests check its results after this call.
    void pump() { application_->pump(); }

    std::unique_ptr<guidance::testing::PlanningApplication> application_;
    ScriptedPlanning planning_;
};

TEST_F(RouteAlternativesDlgTest, ItStaysClosedUnlessThePlannerCalculatesOrHoldsAlternatives) {
    struct Case {
        std::int32_t state;
        std::size_t alternatives;
        bool open;
    };
    // Either condition is enough by itself: calculating with 0 alternatives opens, and so does
    // idle with 1. Ready opens only through its alternatives, as the rows with 0 and 2 show.
    const Case cases[] = {
        {RoutePlanning::kIdle, 0, false},   {RoutePlanning::kReady, 0, false},
        {RoutePlanning::kFailed, 0, false}, {RoutePlanning::kCalculating, 0, true},
        {RoutePlanning::kReady, 2, true},   {RoutePlanning::kIdle, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", " + std::to_string(c.alternatives));
        planning_.state = c.state;
        setAlternatives(c.alternatives);
        {
            // Built directly and not through openScreen(), since the constructor alone decides
            // whether the screen stays open. The inner block ends its life before the checks
            // below, which look at what the destructor gives back.
            RouteAlternativesDlg screen(planning_);
            EXPECT_EQ(screen.closed, !c.open);
            EXPECT_EQ(screen.answer, 0);
            EXPECT_EQ(screen.result, 0);
            EXPECT_EQ(RouteAlternativesDlg::current(), c.open ? &screen : nullptr);
            // Open or not, the screen owns the route sounds while it lives
            // and is the planner's source of the route-calculated sound.
            EXPECT_EQ(application_->sounds.owner, &screen);
            EXPECT_EQ(planning_.screen, &screen);
        }
        // These hold for the rows that closed at once too: the destructor must release the sounds
        // and the planner's pointer even if create() never ran.
        EXPECT_EQ(RouteAlternativesDlg::current(), nullptr);
        EXPECT_EQ(application_->sounds.owner, nullptr);
        EXPECT_EQ(planning_.screen, nullptr);
    }
}

TEST_F(RouteAlternativesDlgTest, ThePlannersEventsReturnToTheMapResetTheScreenOrCancelIt) {
    planning_.state = RoutePlanning::kCalculating;
    threeAlternatives();
    {
        auto screen = openScreen();
        screen->beginStatus(os::String(u"Calculating route..."), os::String(), os::StatusFlagsRef());
        screen->setStatusValue(40, os::StatusFlagsRef());
        // Makes sure there is an entry and a visible label first; otherwise the zeros and the
        // hidden label expected after the announcement would prove nothing.
        ASSERT_EQ(screen->statusState().entries, 1);
        ASSERT_FALSE(screen->statusLabel()->isHidden());

        // Calculating again: the status starts over and the map has no
        // routes until the new ones come.
        planning_.announce(RoutePlanning::kCalculating);
        EXPECT_EQ(screen->statusState().entries, 0);
        EXPECT_EQ(screen->statusState().value, 0);
        EXPECT_TRUE(screen->statusLabel()->isHidden());
        EXPECT_TRUE(screen->mapView()->routes().empty());
        EXPECT_FALSE(screen->closed);

        // Ready needs nothing of the screen.
        planning_.announce(RoutePlanning::kReady);
        EXPECT_FALSE(screen->closed);
        EXPECT_EQ(gAltMapShownOnTop, 0);

        // The planning ended: back to the map.
        planning_.announce(RoutePlanning::kIdle);
        EXPECT_EQ(gAltMapShownOnTop, 1);
    }
    planning_.state = RoutePlanning::kCalculating;
    auto screen = openScreen();
    // A failure closes the screen with answer 0, the same answer "Back" gives, and chosen() stays
    // at -1, so the caller has no alternative to hand on.
    planning_.announce(RoutePlanning::kFailed);
    EXPECT_TRUE(screen->closed);
    EXPECT_EQ(screen->answer, 0);
    EXPECT_EQ(screen->result, 0);
    EXPECT_EQ(screen->chosen(), -1);
}

TEST_F(RouteAlternativesDlgTest, TheMapsClosingReturnsToTheMapAndTheSubscriptionsEndWithTheTimers) {
    guidance::testing::CapabilityAtlasOpener opener;
    // The module is entered before the screen opens, so that its events are there to subscribe to
    // when create() runs.
    auto* maps = static_cast<app::CurrentMapModule*>(
        application_->modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    ASSERT_NE(maps, nullptr);
    planning_.state = RoutePlanning::kCalculating;
    {
        auto screen = openScreen();
        app::MapClosingEvent closing;
        maps->events().dispatch(closing);
        EXPECT_EQ(gAltMapShownOnTop, 1);
        // Stopped, the screen hears neither the maps nor the planner.
        screen->killTimers();
        maps->events().dispatch(closing);
        // While the screen still listens, a failure closes it. That it stays open here, with the
        // count still at 1, shows that killTimers() ended both subscriptions and not just the one
        // to the maps.
        planning_.announce(RoutePlanning::kFailed);
        EXPECT_EQ(gAltMapShownOnTop, 1);
        EXPECT_FALSE(screen->closed);
    }
    // The module was given the opener, a local of this test, so it is destroyed here while the
    // opener still exists.
    application_->modules().destroy<app::CurrentMapModule>();
}

TEST_F(RouteAlternativesDlgTest, OneButtonMoreThanAlternativesShowsWhileCalculatingNeverMoreThanTheLimit) {
    struct Case {
        std::int32_t limit;
        std::int32_t state;
        std::size_t alternatives;
        std::int32_t visible;
    };
    // The visible count is the smaller of the limit and the alternatives, plus one while
    // calculating. With limit 3, 1 alternative gives 2 buttons and 2 give 3, but 3 would give 4
    // and stay at 3. Once ready, the extra button is gone: 2 give 2.
    const Case cases[] = {
        {3, RoutePlanning::kCalculating, 0, 1},
        {3, RoutePlanning::kCalculating, 1, 2},
        {3, RoutePlanning::kCalculating, 2, 3},
        {3, RoutePlanning::kCalculating, 3, 3},
        {3, RoutePlanning::kReady, 2, 2},
        {3, RoutePlanning::kReady, 3, 3},
        // An atlas without road routing: one button.
        {1, RoutePlanning::kCalculating, 0, 1},
        {1, RoutePlanning::kCalculating, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", state " + std::to_string(c.state) + ", " +
                     std::to_string(c.alternatives));
        planning_.limit = c.limit;
        planning_.state = c.state;
        setAlternatives(c.alternatives);
        auto screen = openScreen();
        ASSERT_FALSE(screen->closed);
        // The list holds as many buttons as the limit allows from the start; only how many of them
        // are visible depends on the state.
        EXPECT_EQ(screen->alternativeList()->buttonCount(), c.limit);
        EXPECT_EQ(screen->alternativeList()->visibleCount(), c.visible);
    }
}

TEST_F(RouteAlternativesDlgTest, TheAvoidTogglesFollowTheVehicleAndTheAtlas) {
    struct Case {
        std::uint32_t vehicle;
        bool highwayCapability;
        bool highways, tolls, vignettes;
        std::int32_t vehicleRow;
    };
    // The unpaved roads toggle always shows.
    const Case cases[] = {
        {2, true, true, true, true, 0},
        {2, false, false, true, true, 0},
        {0, true, false, false, false, 1},
        {1, true, false, false, false, 2},
        // A truck keeps the row the screen had and gets no highway toggle.
        {7, true, false, true, true, 0},
    };
    planning_.state = RoutePlanning::kCalculating;
    for (const Case& c : cases) {
        SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) +
                     (c.highwayCapability ? " on a highway atlas" : ""));
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        planning_.highways = c.highwayCapability;
        // Each row gets a new screen, whose vehicle row starts at 0. That is why vehicle 7, which
        // has no row in the table, ends at 0 and not at the 2 of the row before. For the others
        // the setting and the row differ: 2 is row 0, 0 is row 1 and 1 is row 2.
        auto screen = openScreen();
        EXPECT_EQ(screen->toggle(RouteAlternativesDlg::kHighways)->isHidden(), !c.highways);
        EXPECT_EQ(screen->toggle(RouteAlternativesDlg::kTollRoads)->isHidden(), !c.tolls);
        EXPECT_EQ(screen->toggle(RouteAlternativesDlg::kVignettes)->isHidden(), !c.vignettes);
        EXPECT_FALSE(screen->toggle(RouteAlternativesDlg::kUnpavedRoads)->isHidden());
        EXPECT_EQ(screen->vehicleIndex(), c.vehicleRow);
    }
}

TEST_F(RouteAlternativesDlgTest, AToggleInvertsItsSettingAndShowsItAndAChosenVehicleAppliesAfterThePopup) {
    settings::Settings& s = settings::Settings::instance();
    // Starts from a known value, so that the inverting click must turn avoiding on and the image
    // must change from allow to avoid.
    s.RoutingAvoidTollRoads.set(false);
    planning_.state = RoutePlanning::kCalculating;
    planning_.highways = true;
    auto screen = openScreen();
    ui::ImageButton* tolls = screen->toggle(RouteAlternativesDlg::kTollRoads);
    EXPECT_TRUE(graphics::ImageSpec::equals(tolls->image(), graphics::img::kRoutePaymentAllow));
    clickAltButton(*screen, tolls);
    EXPECT_TRUE(s.RoutingAvoidTollRoads.get());
    pump();
    EXPECT_TRUE(graphics::ImageSpec::equals(tolls->image(), graphics::img::kRoutePaymentAvoid));

    // The popup answers "Pedestrian"; the setting changes once it closed.
    std::int32_t popups = 0;
    // Stands in for the popup and answers within the click, as if it were still open. The id is a
    // row of the vehicle table, not a setting value: row 1 stores vehicle 0. The setting therefore
    // still reads 2 in here and becomes 0 only in pump().
    screen->setVehicleChooser([&](RouteAlternativesDlg& dialog) {
        ++popups;
        dialog.onVehicleChosen(1);
        EXPECT_EQ(s.RoutingVehicle.get(), 2u) << "not while the popup is open";
    });
    clickAltButton(*screen, screen->vehicleButton());
    EXPECT_EQ(popups, 1);
    pump();
    EXPECT_EQ(s.RoutingVehicle.get(), 0u);
    EXPECT_EQ(screen->vehicleIndex(), 1);
    EXPECT_TRUE(
        graphics::ImageSpec::equals(screen->vehicleButton()->image(), graphics::img::kRouteTypePedestrain));
    EXPECT_TRUE(screen->toggle(RouteAlternativesDlg::kTollRoads)->isHidden());
    EXPECT_TRUE(screen->toggle(RouteAlternativesDlg::kVignettes)->isHidden());
    EXPECT_TRUE(screen->toggle(RouteAlternativesDlg::kHighways)->isHidden());

    // Ids past the table are ignored.
    screen->setVehicleChooser([](RouteAlternativesDlg& dialog) { dialog.onVehicleChosen(3); });
    // Rows run from 0 to 2, so 3 is the first id past them. The pump matters: without it a wrongly
    // posted change would still be waiting and the check below would pass anyway.
    clickAltButton(*screen, screen->vehicleButton());
    pump();
    EXPECT_EQ(s.RoutingVehicle.get(), 0u);
}

TEST_F(RouteAlternativesDlgTest, ATapSelectsTheAlternativeWithTheNearestNodeTheLaterOnATie) {
    struct Case {
        const char* what;
        std::vector<std::vector<os::Point>> nodes;
        std::int32_t selected;
    };
    // What counts is each alternative's nearest node. In the first row the distances are 900, 300
    // and 2000, so index 1 wins. In the second the first route has nodes at 100 and 5000 and wins
    // with the 100 against 400 and 9000. Equal distances, 700 and 700 or 600 and 600, go to the
    // higher index.
    const Case cases[] = {
        {"the second is nearest",
         {{{kAltTap.x - 900, kAltTap.y}}, {{kAltTap.x + 300, kAltTap.y}}, {{kAltTap.x, kAltTap.y + 2000}}},
         1},
        {"the first is nearest, a node of the last far off",
         {{{kAltTap.x + 100, kAltTap.y}, {kAltTap.x + 5000, kAltTap.y}},
          {{kAltTap.x + 400, kAltTap.y}},
          {{kAltTap.x - 9000, kAltTap.y}}},
         0},
        {"a tie: the later alternative wins",
         {{{kAltTap.x - 700, kAltTap.y}}, {{kAltTap.x + 700, kAltTap.y}}, {{kAltTap.x + 5000, kAltTap.y}}},
         1},
        {"a tie of the first and the last",
         {{{kAltTap.x + 600, kAltTap.y}}, {{kAltTap.x + 2000, kAltTap.y}}, {{kAltTap.x - 600, kAltTap.y}}},
         2},
        {"no nodes at all", {{}, {}, {}}, 0},
    };
    planning_.state = RoutePlanning::kReady;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setAlternatives(0);
        for (const auto& nodes : c.nodes) addAlternative(900, nodes);
        auto screen = openScreen();
        // Moves the selection away from its initial 0, so the rows that expect 0 or 1 can only
        // pass if selectNearest() changed it. Without any node it goes back to 0 and does not keep
        // the 2.
        screen->select(2);
        screen->selectNearest(kAltTap);
        EXPECT_EQ(screen->selected(), c.selected);
        EXPECT_EQ(screen->mapView()->selected(), c.selected);
    }
}

// The corners of the map rectangle on the view.
os::Rect shownOnAltView(const render::MapViewport& view, const os::Rect& map) {
    os::Point a;
    os::Point b;
    view.mapToScreenInt(map.x0, map.y0, a);
    view.mapToScreenInt(map.x1, map.y1, b);
    // Extending by both corners puts the edges in order, whichever way the screen's y axis runs
    // against the map's, so the caller can compare x0, x1, y0 and y1 directly.
    os::Rect out;
    out.extendByPoint(a);
    out.extendByPoint(b);
    return out;
}

TEST_F(RouteAlternativesDlgTest, ZoomingToTheAlternativesLeavesOutThePartTheListCovers) {
    planning_.state = RoutePlanning::kReady;
    threeAlternatives();
    os::Rect all;
    for (const auto& nodes : planning_.nodes)
        for (const os::Point& p : nodes) all.extendByPoint(p);
    struct Case {
        std::int32_t width, height;
        bool landscape;
    };
    for (const Case& c : {Case{800, 480, true}, Case{480, 800, false}}) {
        SCOPED_TRACE(c.landscape ? "landscape" : "portrait");
        auto screen = openScreen(c.width, c.height);
        ASSERT_EQ(screen->landscape(), c.landscape);
        screen->showAlternatives();
        RouteAlternativesMapView& view = *screen->mapView();
        AlternativeListWidget& list = *screen->alternativeList();
        // The view must have been laid out, or the bounds below would compare against nothing.
        ASSERT_GT(view.width(), 0);
        const os::Rect shown = shownOnAltView(view.view(), all);
        if (c.landscape) {
            ASSERT_GT(list.width(), 0);
            // In landscape the list covers the left side of the map view, so the routes must begin
            // at or beyond its width.
            EXPECT_GE(shown.x0, list.width());
            EXPECT_LE(shown.x1, view.width());
            EXPECT_GE(shown.y0, 0);
            EXPECT_LE(shown.y1, view.height());
        } else {
            ASSERT_GT(list.height(), 0);
            EXPECT_GE(shown.x0, 0);
            EXPECT_LE(shown.x1, view.width());
            // In portrait the list lies along the bottom, so its height is taken off the view's
            // lower edge.
            EXPECT_LE(shown.y1, view.height() - list.height());
        }
    }
}

TEST_F(RouteAlternativesDlgTest, GoTakesTheSelectedAlternativeAndDoesNothingBeforeThereIsOne) {
    planning_.state = RoutePlanning::kCalculating;
    auto screen = openScreen();
    clickAltButton(*screen, screen->goButton());
    EXPECT_FALSE(screen->closed) << "no alternative yet";
    EXPECT_EQ(screen->chosen(), -1);

    // The planner gains its alternatives while the screen is already open, with no announcement.
    // select() has to ask the planner for the count each time: 5 is refused, and 0 to 2 are valid.
    threeAlternatives();
    screen->select(5);
    EXPECT_EQ(screen->selected(), 0) << "past the alternatives";
    // The list reports a picked button.
    AlternativePickedCommand picked(screen->alternativeList(), 2);
    screen->onWidgetCommand(screen->alternativeList(), picked);
    EXPECT_EQ(screen->selected(), 2);
    clickAltButton(*screen, screen->goButton());
    EXPECT_TRUE(screen->closed);
    // "Go!" answers 1, against 0 for "Back" and 2 for "Map". The index itself comes from chosen(),
    // not from answer or result.
    EXPECT_EQ(screen->answer, 1);
    EXPECT_EQ(screen->result, 0);
    EXPECT_EQ(screen->chosen(), 2);

    // "Back" and "Map" choose nothing; "Map" brings the map to the top.
    struct Close {
        bool map;
        std::int32_t answer;
    };
    for (const Close& c : {Close{false, 0}, Close{true, 2}}) {
        SCOPED_TRACE(c.map ? "Map" : "Back");
        gAltMapShownOnTop = 0;
        auto other = openScreen();
        // selected() and chosen() are separate: 1 is marked here, yet chosen() must still be -1
        // after closing, as only "Go!" copies one to the other.
        other->select(1);
        clickAltButton(*other, c.map ? other->rightButton : other->leftButton);
        EXPECT_TRUE(other->closed);
        EXPECT_EQ(other->answer, c.answer);
        EXPECT_EQ(other->chosen(), -1);
        EXPECT_EQ(gAltMapShownOnTop, c.map ? 1 : 0);
    }
}

TEST_F(RouteAlternativesDlgTest, TheCalculationsStatusShowsInTheLabelUntilItEnds) {
    planning_.state = RoutePlanning::kCalculating;
    auto screen = openScreen();
    ProgressStatusBar& label = *screen->statusLabel();
    EXPECT_TRUE(label.isHidden()) << "no entry yet";
    screen->beginStatus(os::String(u"Calculating route..."), os::String(), os::StatusFlagsRef());
    screen->setStatusValue(35, os::StatusFlagsRef());
    EXPECT_EQ(screen->statusPanel(), nullptr) << "not the dialog's own panel";
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.progress(), 35);
    EXPECT_TRUE(label.progressText().equals(os::String(u"Calculating route...")));
    screen->setStatusText(os::String(u"Second route..."));
    EXPECT_TRUE(label.progressText().equals(os::String(u"Second route...")));

    // The first alternative arrives with the end of its entry: the label
    // stays at 100 % while the planner calculates the next one.
    addAlternative(1000, {kAltTap});
    screen->select(0);
    // Ending the entry sets the value from 35 to 100 and leaves none open, but the entry stays on
    // record. The label therefore remains, and the list shows 2 buttons: the one alternative and
    // the one still being calculated.
    screen->endStatus();
    EXPECT_EQ(screen->statusState().value, 100);
    EXPECT_EQ(screen->statusState().open, 0);
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(screen->alternativeList()->visibleCount(), 2);

    // Ready: the label goes.
    planning_.state = RoutePlanning::kReady;
    // The state was set without an announcement, so it is refresh() that reads it, clears the
    // status record and drops the extra button.
    screen->refresh();
    EXPECT_EQ(screen->statusState().entries, 0);
    EXPECT_TRUE(label.isHidden());
    EXPECT_EQ(screen->alternativeList()->visibleCount(), 1);
}

TEST_F(RouteAlternativesDlgTest, TheScreenTurnsWithTheDisplay) {
    planning_.state = RoutePlanning::kReady;
    threeAlternatives();
    auto screen = openScreen();
    EXPECT_TRUE(screen->landscape());
    EXPECT_EQ(screen->alternativeList()->orientation(), AlternativeButton::kVertical);
    screen->select(1);
    // Turning happens on the open screen, without another create(). The layout is made anew for
    // portrait, and the selection of 1 must survive in the screen as well as in the map view.
    screen->setScreenSize(480, 800);
    EXPECT_FALSE(screen->landscape());
    EXPECT_EQ(screen->alternativeList()->orientation(), AlternativeButton::kHorizontal);
    EXPECT_EQ(screen->selected(), 1);
    EXPECT_EQ(screen->mapView()->selected(), 1);
}

}  // namespace
}  // namespace screens
