// The five route gauge panels over a map window without maps, with a
// factory of controls of fixed sizes: the exact cells and box slots of each
// variant, the fitting column of route gauges, the spacer sizes, the rules
// that show and hide controls, and the anchor.
#include "screens/mapscreen/controls/RouteGaugePanels.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/RouteGauge.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using K = MapControlKind;

// Each control's fixed size in the panels' tests.
ui::Size panelFakeSize(K kind) {
    // The sizes differ where a test must tell two controls apart: the first warning is 70 wide and
    // the second 72, so a spacer expected to follow the first fails if it follows the second.
    // Kinds without a case of their own, the status buttons among them, come out at 20 x 20.
    switch (kind) {
    case K::kMenuButton:
        return {60, 50};
    case K::kCursorButton:
    case K::kWaypointButton:
        return {100, 50};
    case K::kZoomIn:
    case K::kZoomOut:
    case K::kSwitch3D:
    case K::kEvents:
        return {40, 40};
    case K::kAutoPosition:
        return {50, 50};
    case K::kSpeedGauge:
        return {90, 60};
    case K::kManeuverGauge:
        return {90, 80};
    case K::kTimeToDestination:
    case K::kDistanceToDestination:
    case K::kArrivalTime:
        return {90, 45};
    case K::kFirstWarning:
        return {70, 40};
    case K::kSecondWarning:
        return {72, 44};
    case K::kLanesGauge:
        return {200, 30};
    case K::kScaleGauge:
        return {80, 20};
    case K::kBottomInfoBar:
    case K::kTopInfoBar:
        return {150, 30};
    case K::kStatusBalloon:
        return {200, 32};
    case K::kRotateStrip:
        return {100, 30};
    case K::kRouteBackground:
        return {160, 40};
    default:
        return {20, 20};
    }
}

// A control that keeps its size whatever it is offered and records what
// the panel tells it.
class PanelFakeControl final : public ui::Widget, public MapControl {
public:
    // The size goes straight into the widget's own members, because setSize below ignores what it
    // is given and could not set it.
    explicit PanelFakeControl(K kind) : ui::Widget(nullptr, kAlignLeft | kAlignTop) {
        const ui::Size size = panelFakeSize(kind);
        width_ = size.width;
        height_ = size.height;
    }
    // Ignoring the offered size keeps the control at its panelFakeSize whatever its cell does, so
    // the tests can compare spacers and anchors with those constants.
    void setSize(const ui::Size&) override {}
    void setScreenAnchor(std::int32_t x) override { anchor = x; }
    void setExtended(bool on) override { extended = on ? 1 : 0; }
    bool hasStatus() const override { return status; }
    bool hasLanes() const override { return lanes; }

    // Starts at -2 because -1 already stands for a panel without an anchor; a control still at -2
    // has not been told anything.
    std::int32_t anchor = -2;
    // Has three states: -1 until the first setExtended, then 0 or 1. An expected 0 therefore
    // proves that the panel made the call and did not just leave the field alone.
    std::int32_t extended = -1;
    // Together with lanes, this is what the control says of its own content. The tests set status
    // on the balloon and lanes on the lanes gauge, and the next update has to show or hide them
    // accordingly.
    bool status = false;
    bool lanes = false;
};

// A gauge of a fitting column: droppable unless it is the speed gauge.
class PanelFakeGauge final : public GaugeButton {
public:
    // Derives from GaugeButton so that a fitting box can ask it whether it may be left out. The
    // pictures are empty specs, and the size is written directly because setSize is a no-op here
    // too.
    PanelFakeGauge(ui::Size size, bool droppable)
        : GaugeButton(nullptr, graphics::ImageSpec(), graphics::ImageSpec(), 1, 1, 1), droppable_(droppable) {
        width_ = size.width;
        height_ = size.height;
    }
    void setSize(const ui::Size&) override {}
    bool droppable() const override { return droppable_; }

private:
    bool droppable_;
};

// A status button of a fixed width.
class PanelFakeStatusButton final : public StatusButton {
public:
    PanelFakeStatusButton(std::int32_t w, bool droppable)
        : StatusButton(nullptr, graphics::ImageSpec(), graphics::ImageSpec()), droppable_(droppable) {
        width_ = w;
        height_ = 20;
    }
    void setSize(const ui::Size&) override {}
    bool droppable() const override { return droppable_; }

private:
    bool droppable_;
};

// Supplies the layer with controls of known size while the panels themselves are the real ones, so
// a failing place or size points at the panel code and not at a control.
class PanelFakeFactory final : public MapControlFactory {
public:
    std::unique_ptr<ui::Widget> makeControl(const MapControlSlot& slot, MapControlsLayer&) override {
        switch (slot.kind) {
        // The speed gauge must stay when a column is too short, while the three route gauges may
        // be dropped. These four are not PanelFakeControl objects, which is why fake() cannot be
        // used for their slots.
        case K::kSpeedGauge:
            return std::make_unique<PanelFakeGauge>(panelFakeSize(slot.kind), false);
        case K::kTimeToDestination:
        case K::kDistanceToDestination:
        case K::kArrivalTime:
            return std::make_unique<PanelFakeGauge>(panelFakeSize(slot.kind), true);
        default:
            return std::make_unique<PanelFakeControl>(slot.kind);
        }
    }
    std::unique_ptr<RoutePanel> makeRoutePanel(std::int32_t variant, MapControlsLayer& layer) override {
        // Hands the request to the function under test; the variant number is passed on unchanged.
        return makeRouteGaugePanel(variant, layer);
    }
};

// Stands in for the warnings display: it reports the two states that the panels ask for and
// records how they call it, and it can act on one gauge of the layer in the middle of an update.
class PanelFakeWarnings final : public MapWarningsDisplay {
public:
    void attach(ui::Widget*, ui::Widget*, render::MapViewport&) override {}
    bool onEvent(std::int32_t, std::intptr_t) override { return false; }
    bool hasWarnings() const override { return warnings; }
    bool crowded() const override { return crowdedFlag; }
    // Like the program's display, shows or hides its gauge itself.
    void updateVisibility(bool hideAll) override {
        // The argument is recorded before the gauge is touched, so the list holds one entry for
        // each call even when no gauge is set.
        visibility.push_back(hideAll);
        // Either reason is enough to hide the gauge: with hideAll false and gaugeHidden true it
        // still goes. While gauge is null, the display leaves the layer's controls as they are.
        if (gauge != nullptr) gauge->setHidden(hideAll || gaugeHidden);
    }

    bool warnings = false;
    bool crowdedFlag = false;
    // The hideAll arguments in the order of the calls; back() is what the latest update asked for,
    // and an empty list means that no update called the display since the last clear().
    std::vector<bool> visibility;
    // Not owned. It points at a control of the layer, so a test sets it after panelOf has built
    // that layer and puts it back to null when done.
    ui::Widget* gauge = nullptr;
    bool gaugeHidden = false;
};
// The display belongs to whoever called the maker. This plain pointer is the tests' way in, refers
// to the display made last and is valid only as long as that owner keeps it.
PanelFakeWarnings* gPanelWarnings = nullptr;
// MapWarningsDisplay::install is given a plain function, which cannot carry a reference to the
// test; that is why the display just made is published through a global.
std::unique_ptr<MapWarningsDisplay> makePanelWarnings() {
    auto display = std::make_unique<PanelFakeWarnings>();
    gPanelWarnings = display.get();
    return display;
}

class PanelFakeRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    // Read on each call, so a test can switch route mode on a running application; panelOf sets it
    // before the layer chooses its panel.
    bool route = false;
};

// A GPS controller with one moving part: on decides isHubRunning, and the other questions get a
// constant false. Turning it off ends the locked-on-road state even while the LockOnRoad setting
// stays set.
class PanelFakeGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return on; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool on = true;
};

class PanelApplication final : public app::testing::QuietApplication {
public:
    // The plain pointers are taken before the objects are moved into the base's owning members,
    // since the local unique_ptrs are null afterwards. They stay good for as long as this
    // application keeps its route manager and GPS controller.
    PanelApplication() {
        auto made = std::make_unique<PanelFakeRoutes>();
        routes = made.get();
        routeManager_ = std::move(made);
        auto gpsMade = std::make_unique<PanelFakeGps>();
        gps = gpsMade.get();
        gpsController_ = std::move(gpsMade);
    }
    void onExit() override {}
    PanelFakeRoutes* routes = nullptr;
    PanelFakeGps* gps = nullptr;
};

// Reports that the maps were initialised although none are loaded, which gives the tests a working
// window with no map data behind it.
class PanelWindowHost final : public MapWindowHost {
public:
    bool initializeMaps() override { return true; }
    void startupFinished() override {}
    void quit(bool) override {}
};

// Traffic, chat and weather are present throughout, while the waypoint store and the road events
// service can be switched from a test. Both switches start on, so tests that don't touch them see
// the waypoint and events buttons follow the other rules alone.
class PanelServices final : public MapServices {
public:
    bool hasTrafficModule() const override { return true; }
    bool hasChatService() const override { return true; }
    bool hasWeatherService() const override { return true; }
    bool hasWaypointStore() const override { return waypoints; }
    bool hasRoadEventsService() const override { return roadEvents; }
    bool waypoints = true;
    bool roadEvents = true;
};

// Where a widget sits, up to the panel: "G48 (0,5,2x1,0)" for a grid cell
// (column, row, spans, cell flag), "H32 [4]/1" for a box slot (index,
// stretch flag), each level joined by " < ".
std::string panelPlace(const ui::Widget* widget, const ui::Widget* panel) {
    // Climbs from the widget towards the panel and notes the cell or slot at each level, innermost
    // first. "G32 (1,1,1x1,1) < G48 (1,3,1x1,0)" reads: column 1, row 1 of a grid with flags 32,
    // which itself sits in column 1, row 3 of a grid with flags 48. That outer grid is a direct
    // child of the panel, so the climb ends there; a direct child itself gives an empty string.
    std::string out;
    for (const ui::Widget* w = widget; w != nullptr && w != panel; w = w->parent()) {
        const ui::Widget* parent = w->parent();
        if (parent == panel) break;
        std::string here = "none";
        if (const auto* grid = dynamic_cast<const ui::GridLayout*>(parent)) {
            // Each cell is tried, since the grid is asked by position and not by widget. A widget
            // that spans cells is expected under its top left one: "(0,5,2x1,0)" starts in column
            // 0 of row 5 and covers column 1 as well.
            for (std::uint32_t r = 0; r < grid->rows(); ++r)
                for (std::uint32_t c = 0; c < grid->columns(); ++c)
                    if (grid->widgetAt(c, r) == w) {
                        const ui::GridCell* cell = grid->cellAt(c, r);
                        here = "G" + std::to_string(grid->getFlags()) + " (" + std::to_string(c) + "," +
                               std::to_string(r) + "," + std::to_string(cell->columnSpan) + "x" +
                               std::to_string(cell->rowSpan) + "," + std::to_string(cell->collapse) + ")";
                    }
        } else if (const auto* box = dynamic_cast<const ui::BoxLayout*>(parent)) {
            // The index counts every entry of the box, separators included. In a fitting box the
            // gauges therefore stand at 0, 2, 4 and 6, with the separators at the odd numbers
            // between them.
            for (std::uint32_t i = 0; i < box->entryCount(); ++i)
                if (box->entryAt(i) == w)
                    here = std::string(dynamic_cast<const ui::HBox*>(box) ? "H" : "V") +
                           std::to_string(box->getFlags()) + " [" + std::to_string(i) + "]/" +
                           std::to_string(box->collapseAt(i));
        }
        out += out.empty() ? here : " < " + here;
        // A parent that is neither a grid nor a box, or no parent at all, ends the climb. A
        // control that the panel does not hold thus gives plain "none", which the tests use to
        // check that it is absent.
        if (here == "none") break;
    }
    return out;
}

// The panel's direct children: "G40 G48 V18" (the layer's last control,
// which the layer itself puts on every panel, left out).
std::string panelChildren(const ui::Widget& panel, const ui::Widget* lastControl) {
    // Keeps the order of the children, so the result also fixes which tree comes first and which
    // last. FitVBox and FitHBox derive from the plain boxes and would show as V and H.
    std::string out;
    for (std::uint32_t i = 0; i < panel.childCount(); ++i) {
        const ui::Widget* child = panel.childAt(i);
        // The comparison is by address, so just that one widget is skipped; another unexpected
        // child would still show up, as W if it is no layout.
        if (child == lastControl) continue;
        std::string kind = dynamic_cast<const ui::GridLayout*>(child) ? "G"
                           : dynamic_cast<const ui::HBox*>(child)     ? "H"
                           : dynamic_cast<const ui::VBox*>(child)     ? "V"
                                                                      : "W";
        out += (out.empty() ? "" : " ") + kind + std::to_string(child->getFlags());
    }
    return out;
}

// Gives each test a map window without maps and, on demand, one controls layer brought to the
// wanted variant. The layer is kept for the whole test, so sizes, hidden states and flags left on
// its controls carry over from one variant to the next.
class RouteGaugePanelTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWide = 800;
    static constexpr std::int32_t kNarrow = 480;

    // The settings come first and the fakes are installed before the window exists, so that
    // whatever the window and the later layer ask for while being built already comes from this
    // test.
    RouteGaugePanelTest() {
        app::testing::freshSettings();
        MapServices::install(&services_);
        MapControlFactory::install(&factory_);
        MapWarningsDisplay::install(&makePanelWarnings);
        window_ = std::make_unique<MapWindow>(std::make_unique<PanelWindowHost>());
        root_.setSize(ui::Size{kWide, kNarrow});
    }
    // Goes backwards: the layer holds a reference to the window and so must go first, and the
    // installed fakes stay in place until both are gone. The settings are dropped last because the
    // objects before them may still read them.
    ~RouteGaugePanelTest() override {
        layer_.reset();
        window_.reset();
        MapWarningsDisplay::install(nullptr);
        MapControlFactory::install(nullptr);
        MapServices::install(nullptr);
        app::testing::dropSettings();
    }

    // A layer of the test's own at the variant's screen shape and route state.
    RouteGaugePanel& panelOf(std::int32_t variant) {
        // The variant number stands for a state of the program: 1 and 2 are 480 x 800, the rest
        // 800 x 480. With a route the panel is 2 in portrait, and in landscape 4 without the
        // cursor card and 5 with it.
        const bool portrait = variant <= 2;
        const std::int32_t w = portrait ? kNarrow : kWide;
        const std::int32_t h = portrait ? kWide : kNarrow;
        window_->setScreenSize(w, h);
        root_.setSize(ui::Size{w, h});
        // Route, card and screen size must all be in place before updateRoutePanel below, since
        // the choice of the panel is made from them there.
        app_.routes->route = variant == 2 || variant >= 4;
        // Variants 4 and 5 share their size and route state, so the card alone decides between
        // them. Other variants start with the card hidden; a test that wants it there calls
        // showCard after panelOf.
        if (variant == 5)
            showCard();
        else
            window_->cursorCard().setHidden(true);
        // Made once for each test. Later calls reuse it and its controls, so a test that changes a
        // shared control must restore it or set it again before it relies on it with the next
        // variant.
        if (!layer_)
            layer_ = std::make_unique<MapControlsLayer>(&root_, *window_, window_->view(),
                                                        window_->renderContext());
        // The panel is chosen before the size is given and the layout runs, so that it is the new
        // panel that gets laid out. The returned reference is to the layer's current panel; take
        // it again after each change of variant.
        layer_->updateRoutePanel();
        layer_->setSize(ui::Size{w, h});
        layer_->layout();
        // The layer knows its panel only as a RoutePanel, so the cast is needed to reach the
        // spacers and the status bar. The variant check makes a wrong choice fail here and not as
        // a row of puzzling places later.
        auto* panel = dynamic_cast<RouteGaugePanel*>(layer_->routePanel());
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(panel->variant(), variant);
        return *panel;
    }
    void showCard() {
        window_->cursorCard().set(os::Point{1, 1}, window_->view(), nullptr);
        window_->cursorCard().setHidden(false);
    }
    // The window hides its buttons when its hide timer runs out, and shows
    // them again when it is shown.
    void setButtonsHidden(bool hidden) {
        settings::Settings& s = settings::Settings::instance();
        // The window may be put on the stack just once, however often a test hides and shows the
        // buttons; shown_ remembers that.
        if (!shown_) {
            // The timer hides the buttons only of the window on top.
            app_.windowStack().push(window_.get());
            shown_ = true;
        }
        // With 0 no hiding is due and resume alone brings the buttons back. With 1 the fake timers
        // are moved 1500 on, past the hide time, without any real waiting.
        s.HideButtonsTime.set(hidden ? 1 : 0);
        window_->resume();
        if (hidden) timers_.advance(1500);
        // An ASSERT needs a function that returns void, and it leaves only this helper: the
        // calling test goes on after a failure.
        ASSERT_EQ(window_->buttonsHidden(), hidden);
    }
    ui::Widget* control(K kind) { return layer_->control(kind); }
    // Valid just for slots that the factory fills with a PanelFakeControl. The speed gauge and the
    // three route gauges are of another class, so the cast would give null for them.
    PanelFakeControl& fake(K kind) { return *dynamic_cast<PanelFakeControl*>(control(kind)); }
    // Updates until nothing changes, laying the layer out in between.
    void settle(RouteGaugePanel& panel) {
        // One update can depend on heights that the previous layout produced, hence the layout
        // between two updates. Five rounds are the limit, so a panel that keeps changing ends in a
        // failed check below and not in an endless loop.
        for (int i = 0; i < 5 && panel.update(); ++i) layer_->layout();

        // When the loop stopped on an update without changes, this is one more on the same state.
        // When it used up its five rounds, this shows whether the state has come to rest.
        EXPECT_FALSE(panel.update()) << "a second update of an unchanged state changes nothing";
    }

    // The order of these members matters, as they are destroyed from the bottom up: the display
    // refers to the native window and the platform window to the display, and the application and
    // the fakes must outlive the window and the layer.
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWide, kNarrow};
    app::testing::FakeDisplay display_{nativeWindow_, {kWide, kNarrow, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    PanelApplication app_;
    PanelServices services_;
    PanelFakeFactory factory_;
    ui::Widget root_;
    std::unique_ptr<MapWindow> window_;
    std::unique_ptr<MapControlsLayer> layer_;
    // Whether setButtonsHidden has already pushed the window onto the application's stack.
    bool shown_ = false;
};

// A place: a control of the layer, or (kind kLastControl) spacer n.
struct PanelPlace {
    // Looked at only when spacer is 0; a row with a spacer number above 0 is about that spacer,
    // whatever its kind says.
    K kind;
    std::int32_t spacer;
    const char* where;
};

// Checks a table of places against the panel. The trace names the slot or spacer number, because
// the place strings alone would not tell which row failed.
void expectPanelPlaces(const RouteGaugePanel& panel, const MapControlsLayer& layer,
                       std::initializer_list<PanelPlace> places) {
    for (const PanelPlace& p : places) {
        const ui::Widget* w = p.spacer > 0 ? panel.spacer(p.spacer) : layer.control(p.kind);
        SCOPED_TRACE(p.spacer > 0 ? "spacer " + std::to_string(p.spacer)
                                  : "slot " + std::to_string(static_cast<int>(p.kind)));
        // Stops at the first missing widget, since panelPlace would turn null into an empty string
        // and the real cause would be lost.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(panelPlace(w, &panel), p.where);
    }
}

// Fills the kind column of the spacer rows, where it is ignored; the short name keeps the tables
// aligned.
constexpr K kSp = K::kLastControl;

// Gaps in the index numbers are entries checked elsewhere: the H32 row has the cursor button at 1
// and the waypoint button at 3, and the separator between them is looked up at 2 after the table.
TEST_F(RouteGaugePanelTest, PortraitPanelPlacesEveryControlInItsCell) {
    RouteGaugePanel& panel = panelOf(1);
    EXPECT_EQ(panelChildren(panel, control(K::kLastControl)), "G40 G48 V18");
    expectPanelPlaces(panel, *layer_,
                      {
                          {K::kStatusBalloon, 0, "G48 (0,1,2x1,1)"},
                          {K::kAutoPosition, 0, "G32 (1,1,1x1,1) < G48 (1,3,1x1,0)"},
                          {kSp, 1, "G32 (0,0,3x1,0) < G48 (1,3,1x1,0)"},
                          {K::kSpeedGauge, 0, "V16 [0]/1 < G48 (0,2,1x3,0)"},
                          {K::kFirstWarning, 0, "V16 [1]/1 < G48 (0,2,1x3,0)"},
                          {K::kSecondWarning, 0, "V16 [2]/1 < G48 (0,2,1x3,0)"},
                          {kSp, 2, "V16 [3]/0 < G48 (0,2,1x3,0)"},
                          {K::kMenuButton, 0, "H32 [0]/1 < G48 (0,5,2x1,0)"},
                          {K::kCursorButton, 0, "H32 [1]/1 < G48 (0,5,2x1,0)"},
                          {K::kWaypointButton, 0, "H32 [3]/1 < G48 (0,5,2x1,0)"},
                          {kSp, 3, "H32 [4]/1 < G48 (0,5,2x1,0)"},
                          {K::kRotateStrip, 0, "H32 [5]/1 < G48 (0,5,2x1,0)"},
                          {kSp, 4, "H32 [6]/1 < G48 (0,5,2x1,0)"},
                          {K::kBottomInfoBar, 0, "H32 [7]/1 < G48 (0,5,2x1,0)"},
                          {kSp, 5, "H32 [8]/1 < G48 (0,5,2x1,0)"},
                          {K::kZoomIn, 0, "V18 [1]/1"},
                          {K::kSwitch3D, 0, "V18 [2]/1"},
                          {K::kZoomOut, 0, "V18 [3]/1"},
                          {K::kEvents, 0, "V18 [4]/1"},
                          {kSp, 6, "G40 (0,1,1x1,0)"},
                          {K::kLanesGauge, 0, "G40 (0,0,4x1,1)"},
                          {K::kScaleGauge, 0, "G40 (2,1,1x1,1)"},
                          {kSp, 7, "G40 (0,2,4x1,0)"},
                      });
    EXPECT_EQ(panelPlace(panel.statusBar(), &panel), "G48 (0,0,2x1,1)");
    EXPECT_EQ(panelPlace(panel.statusBarBox(), &panel), "H32 [1]/1 < G48 (1,2,1x1,0)");
    EXPECT_EQ(panelPlace(panel.cursorSeparator(), &panel), "H32 [2]/1 < G48 (0,5,2x1,0)");
    // The factory makes both warnings with the same flags in every variant, yet 17 is expected
    // here and 18 in the landscape panel, so it is the panel that must set them.
    EXPECT_EQ(control(K::kFirstWarning)->getFlags(), 17);
    EXPECT_EQ(control(K::kSecondWarning)->getFlags(), 17);
    // Spacer flags: S1 32, S2 0, S3-S5 48, S6 16, S7 32.
    const std::int32_t flags[] = {0, 32, 0, 48, 48, 48, 16, 32};
    // Counting starts at 1 because spacers are numbered from 1; the 0 at the front of the table is
    // a filler that keeps number and index equal.
    for (std::int32_t n = 1; n <= 7; ++n) EXPECT_EQ(panel.spacer(n)->getFlags(), flags[n]) << n;
    // Number 8 is within the array of spacers but not used by this variant, so the answer must be
    // null and not a stale widget.
    EXPECT_EQ(panel.spacer(8), nullptr);
}

// The three route gauges share a fitting row, the H48 at entry 4 of the bottom H32 row, and lie at
// 0, 2 and 4 in it with separators between. The speed gauge is not part of that row here but sits
// under the maneuver gauge.
TEST_F(RouteGaugePanelTest, PortraitRoutePanelPlacesEveryControlInItsCell) {
    RouteGaugePanel& panel = panelOf(2);
    EXPECT_EQ(panelChildren(panel, control(K::kLastControl)), "G40 G40 G48 V18");
    expectPanelPlaces(panel, *layer_,
                      {
                          {K::kRouteBackground, 0, "G32 (0,1,1x1,1) < G48 (0,0,3x1,0)"},
                          {K::kStatusBalloon, 0, "G36 (0,0,3x1,1) < G48 (2,1,1x1,0)"},
                          {K::kTopInfoBar, 0, "G36 (0,1,3x1,1) < G48 (2,1,1x1,0)"},
                          {K::kAutoPosition, 0, "G36 (1,2,1x1,1) < G48 (2,1,1x1,0)"},
                          {K::kManeuverGauge, 0, "V0 [0]/0 < G48 (0,1,2x2,0)"},
                          {K::kSpeedGauge, 0, "V0 [2]/0 < G48 (0,1,2x2,0)"},
                          {K::kSecondWarning, 0, "G48 (0,3,1x2,1)"},
                          {K::kFirstWarning, 0, "G48 (1,3,1x1,1)"},
                          {K::kBottomInfoBar, 0, "G48 (1,4,2x1,1)"},
                          {K::kMenuButton, 0, "H32 [0]/1 < G48 (0,5,3x1,0)"},
                          {K::kCursorButton, 0, "H32 [1]/1 < G48 (0,5,3x1,0)"},
                          {K::kWaypointButton, 0, "H32 [3]/1 < G48 (0,5,3x1,0)"},
                          {K::kTimeToDestination, 0, "H48 [0]/1 < H32 [4]/1 < G48 (0,5,3x1,0)"},
                          {K::kDistanceToDestination, 0, "H48 [2]/1 < H32 [4]/1 < G48 (0,5,3x1,0)"},
                          {K::kArrivalTime, 0, "H48 [4]/1 < H32 [4]/1 < G48 (0,5,3x1,0)"},
                          {K::kEvents, 0, "V18 [4]/1"},
                          {kSp, 1, "G40 (0,0,1x1,0)"},
                          {K::kScaleGauge, 0, "G40 (2,0,1x1,1)"},
                          {kSp, 2, "G40 (4,0,1x1,0)"},
                          {kSp, 3, "G40 (0,1,5x1,0)"},
                          {kSp, 4, "G40 (0,0,1x1,1)"},
                          {K::kLanesGauge, 0, "G40 (1,0,1x1,1)"},
                          {kSp, 5, "G40 (0,1,2x1,0)"},
                      });
    EXPECT_EQ(panelPlace(panel.statusBar(), &panel), "G32 (0,0,2x1,1) < G48 (0,0,3x1,0)");
    EXPECT_EQ(panelPlace(panel.statusBarBox(), &panel), "G32 (1,1,1x1,1) < G48 (0,0,3x1,0)");
    // The scale gauge lies in the first top grid, the lanes gauge in the second.
    EXPECT_EQ(control(K::kScaleGauge)->parent(), panel.childAt(0));
    // Both gauges report a cell of a G40 grid, and the panel has two of those, so the place
    // strings cannot tell them apart. Comparing the parents does.
    EXPECT_EQ(control(K::kLanesGauge)->parent(), panel.childAt(1));
}

// Most controls lie in a grid within the main grid, so their places have two or three levels. The
// zoom button, for example, is entry 1 of a V16 box in cell (1,0) of the inner grid, which fills
// cell (1,4) of the outer one.
TEST_F(RouteGaugePanelTest, LandscapePanelPlacesEveryControlInItsCell) {
    RouteGaugePanel& panel = panelOf(3);
    EXPECT_EQ(panelChildren(panel, control(K::kLastControl)), "G40 V36 G48");
    expectPanelPlaces(panel, *layer_,
                      {
                          {K::kSpacer, 0, "G48 (2,0,1x2,1)"},
                          {K::kStatusBalloon, 0, "G48 (0,2,3x1,1)"},
                          {K::kSpeedGauge, 0, "V16 [0]/1 < G48 (0,3,1x2,0)"},
                          {K::kMenuButton, 0, "V16 [2]/0 < G48 (0,3,1x2,0)"},
                          {K::kFirstWarning, 0, "V16 [0]/0 < G48 (1,0,1x1,0) < G48 (1,4,2x1,0)"},
                          {K::kZoomIn, 0, "V16 [1]/1 < G48 (1,0,1x1,0) < G48 (1,4,2x1,0)"},
                          {K::kEvents, 0, "V16 [4]/0 < G48 (1,0,1x1,0) < G48 (1,4,2x1,0)"},
                          {K::kSecondWarning, 0, "G48 (2,0,1x2,1) < G48 (1,4,2x1,0)"},
                          {K::kCursorButton, 0, "H32 [0]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {K::kWaypointButton, 0, "H32 [2]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {kSp, 1, "H32 [3]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {K::kRotateStrip, 0, "H32 [4]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {K::kBottomInfoBar, 0, "H32 [6]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {kSp, 4, "H32 [8]/1 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {kSp, 5, "H32 [9]/0 < G48 (0,1,2x1,0) < G48 (1,4,2x1,0)"},
                          {K::kLanesGauge, 0, "G40 (0,0,3x1,1)"},
                          {K::kScaleGauge, 0, "G40 (1,1,1x1,1)"},
                          {kSp, 6, "G40 (0,2,3x1,0)"},
                          {kSp, 7, "V36 [0]/0"},
                          {K::kAutoPosition, 0, "H32 [1]/0 < V36 [1]/0"},
                      });
    EXPECT_EQ(panelPlace(panel.statusBar(), &panel), "G48 (0,0,2x1,1)");
    EXPECT_EQ(panelPlace(panel.statusGap(), &panel), "G48 (0,1,2x1,1)");
    EXPECT_EQ(panelPlace(panel.statusBarBox(), &panel), "H32 [1]/1 < G48 (1,3,2x1,0)");
    EXPECT_EQ(control(K::kFirstWarning)->getFlags(), 18);
    // Both warnings change to 18 here, although the second lies directly in a grid cell and the
    // first in a box.
    EXPECT_EQ(control(K::kSecondWarning)->getFlags(), 18);
}

// The two variants are checked in blocks of their own, so that the reference to the first panel is
// out of scope once the layer has been moved on to the second.
TEST_F(RouteGaugePanelTest, LandscapeRoutePanelsPlaceEveryControlInItsCell) {
    {
        RouteGaugePanel& panel = panelOf(4);
        // Two trees here against three in the other landscape panels: this layout has no V36 for
        // the follow button and the spacer above it.
        EXPECT_EQ(panelChildren(panel, control(K::kLastControl)), "G40 G48");
        expectPanelPlaces(panel, *layer_,
                          {
                              {K::kRouteBackground, 0, "G48 (1,2,1x1,1)"},
                              {K::kSpacer, 0, "G48 (3,0,1x3,1)"},
                              {K::kStatusBalloon, 0, "G48 (1,3,3x1,1)"},
                              {K::kManeuverGauge, 0, "V16 [0]/0 < G48 (0,1,1x4,0)"},
                              {K::kSpeedGauge, 0, "V48 [0]/1 < V16 [2]/0 < G48 (0,1,1x4,0)"},
                              {K::kTimeToDestination, 0, "V48 [2]/1 < V16 [2]/0 < G48 (0,1,1x4,0)"},
                              {K::kArrivalTime, 0, "V48 [6]/1 < V16 [2]/0 < G48 (0,1,1x4,0)"},
                              {K::kMenuButton, 0, "V16 [3]/1 < G48 (0,1,1x4,0)"},
                              {K::kFirstWarning, 0, "V16 [0]/1 < G48 (1,0,1x3,0) < G48 (1,4,3x1,0)"},
                              {K::kSecondWarning, 0, "V16 [1]/1 < G48 (1,0,1x3,0) < G48 (1,4,3x1,0)"},
                              {K::kEvents, 0, "V16 [2]/1 < G48 (1,0,1x3,0) < G48 (1,4,3x1,0)"},
                              {kSp, 1, "V16 [3]/1 < G48 (1,0,1x3,0) < G48 (1,4,3x1,0)"},
                              {K::kTopInfoBar, 0, "G48 (0,0,1x1,0) < G48 (1,4,3x1,0)"},
                              {K::kBottomInfoBar, 0, "G48 (0,2,1x1,0) < G48 (1,4,3x1,0)"},
                              {kSp, 2, "G40 (0,0,1x2,0)"},
                              {K::kLanesGauge, 0, "G40 (1,0,4x1,1)"},
                              {K::kScaleGauge, 0, "G40 (2,1,1x1,1)"},
                              {kSp, 3, "G40 (4,1,1x1,0)"},
                              {kSp, 4, "G40 (0,2,5x1,0)"},
                          });
        EXPECT_EQ(panelPlace(panel.statusBar(), &panel), "G48 (0,0,3x1,1)");
        EXPECT_EQ(panelPlace(panel.statusGap(), &panel), "G48 (1,1,2x1,1)");
        EXPECT_EQ(panelPlace(panel.statusBarBox(), &panel), "G48 (2,2,1x1,1)");
        // Not in this layout: the zoom and cursor controls.
        EXPECT_EQ(panelPlace(control(K::kZoomIn), &panel), "none");
        // The layer still has these controls, so control() finds them; "none" says that no grid or
        // box of the panel holds them.
        EXPECT_EQ(panelPlace(control(K::kCursorButton), &panel), "none");
    }
    {
        RouteGaugePanel& panel = panelOf(5);
        EXPECT_EQ(panelChildren(panel, control(K::kLastControl)), "V40 V36 G48");
        expectPanelPlaces(panel, *layer_,
                          {
                              {K::kRouteBackground, 0, "G48 (1,2,1x1,1)"},
                              {K::kSpacer, 0, "G48 (3,0,1x3,1)"},
                              {K::kManeuverGauge, 0, "V16 [0]/0 < G48 (0,1,1x4,0)"},
                              {K::kDistanceToDestination, 0, "V48 [4]/1 < V16 [2]/0 < G48 (0,1,1x4,0)"},
                              {K::kTopInfoBar, 0, "G48 (0,0,1x1,1) < G48 (1,4,3x1,0)"},
                              {K::kZoomIn, 0, "V16 [1]/1 < G48 (1,0,1x2,0) < G48 (1,4,3x1,0)"},
                              {K::kEvents, 0, "V16 [4]/0 < G48 (1,0,1x2,0) < G48 (1,4,3x1,0)"},
                              {kSp, 1, "V16 [5]/0 < G48 (1,0,1x2,0) < G48 (1,4,3x1,0)"},
                              {K::kMenuButton, 0, "H32 [0]/1 < G48 (0,5,4x1,0)"},
                              {K::kWaypointButton, 0, "H32 [3]/1 < G48 (0,5,4x1,0)"},
                              {kSp, 2, "V36 [0]/0"},
                              {K::kAutoPosition, 0, "H32 [1]/0 < V36 [1]/0"},
                              {kSp, 3, "H32 [0]/0 < V40 [0]/0"},
                              {K::kScaleGauge, 0, "H32 [2]/1 < V40 [0]/0"},
                              {kSp, 4, "H32 [4]/0 < V40 [0]/0"},
                              {kSp, 5, "V40 [1]/0"},
                          });
        // Variant 5 drops the lanes gauge and the bottom bar from its layout, and the tests on
        // hiding therefore leave its lanes out of the comparison.
        EXPECT_EQ(panelPlace(control(K::kLanesGauge), &panel), "none");
        EXPECT_EQ(panelPlace(control(K::kBottomInfoBar), &panel), "none");
    }
}

// Works on bare boxes without a panel, so the sums are exact. One gauge takes 30 and each further
// one 34 with its separator: 64 for two, 98 for three, 132 for four.
TEST_F(RouteGaugePanelTest, FittingColumnShowsTheGaugesThatFitWithSeparatorsBetween) {
    struct Case {
        std::int32_t height;
        std::vector<bool> shown;       // speed, three route gauges
        // A separator belongs to the gauge after it and must go with it, so no line is left
        // hanging under the last gauge shown.
        std::vector<bool> separators;  // before gauges 1 to 3
    };
    // Gauges 30 high, separators 4: the speed gauge always shows.
    const Case cases[] = {
        {20, {true, false, false, false}, {false, false, false}},
        {63, {true, false, false, false}, {false, false, false}},
        {64, {true, true, false, false}, {true, false, false}},
        {97, {true, true, false, false}, {true, false, false}},
        {98, {true, true, true, false}, {true, true, false}},
        {132, {true, true, true, true}, {true, true, true}},
    };
    ui::Widget root;
    auto* column = new FitVBox(&root);
    EXPECT_EQ(column->getFlags(), 48);
    column->addWithSeparator(new PanelFakeGauge({90, 30}, false));
    for (int i = 0; i < 3; ++i) column->addWithSeparator(new PanelFakeGauge({90, 30}, true));
    ASSERT_EQ(column->items().size(), 4u);
    ASSERT_EQ(column->separators().size(), 3u);
    for (ui::Widget* separator : column->separators()) {
        EXPECT_EQ(separator->getFlags(), ui::Widget::kFillWidth);
        // Set by hand so that the sums rest on a separator of 4 and not on the size of some
        // picture.
        separator->setSize(ui::Size{90, 4});
    }
    // One column goes through the heights from small to large, so gauges hidden at 63 have to come
    // back at 64. A layout that could only hide would fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        column->setSize(ui::Size{90, c.height});
        column->layout();
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(!column->items()[i]->isHidden(), c.shown[i]) << i;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(!column->separators()[i]->isHidden(), c.separators[i]) << i;
    }

    // An empty fitting box lays out as an empty box; the row twin fits widths.
    auto* empty = new FitHBox(&root);
    // With no items there is nothing to measure or drop, and the layout has to cope with the empty
    // lists.
    empty->setSize(ui::Size{100, 50});
    empty->layout();
    EXPECT_EQ(empty->entryCount(), 0u);
    auto* row = new FitHBox(&root);
    row->addWithSeparator(new PanelFakeGauge({40, 30}, true));
    row->addWithSeparator(new PanelFakeGauge({40, 30}, true));
    EXPECT_EQ(row->separators()[0]->getFlags(), ui::Widget::kFillHeight);
    row->separators()[0]->setSize(ui::Size{2, 30});
    // The limit in a row is 40 + 2 + 40 = 82. At 82 both gauges and the separator show; at 81 the
    // second gauge and its separator go, while the first still fits.
    row->setSize(ui::Size{82, 30});
    row->layout();
    EXPECT_FALSE(row->items()[0]->isHidden());
    EXPECT_FALSE(row->items()[1]->isHidden());
    EXPECT_FALSE(row->separators()[0]->isHidden());
    // Given its width again, so that the second sum starts from 2 whatever the first layout made
    // of the separator.
    row->separators()[0]->setSize(ui::Size{2, 30});
    row->setSize(ui::Size{81, 30});
    row->layout();
    EXPECT_FALSE(row->items()[0]->isHidden());
    EXPECT_TRUE(row->items()[1]->isHidden());
    EXPECT_TRUE(row->separators()[0]->isHidden());
}

// Runs one layer through all five variants, so the same thirteen buttons move from one status bar
// to the next and each bar must end up with the full set in this order.
TEST_F(RouteGaugePanelTest, EachPanelGivesTheStatusButtonsToItsStatusBarAndNoneToTheBox) {
    const K order[] = {K::kCompass, K::kSound,  K::kChat, K::kFriends, K::kSatellites, K::kCloud, K::kJams,
                       K::kBattery, K::kUpdate, K::kNews, K::kWeather, K::kFirstSpare, K::kClock};
    for (std::int32_t variant = 1; variant <= 5; ++variant) {
        SCOPED_TRACE(variant);
        RouteGaugePanel& panel = panelOf(variant);
        // What is hidden is decided by the updates and the fit together, so the checks below wait
        // until neither changes anything.
        settle(panel);
        StatusBar* bar = panel.statusBar();
        ASSERT_EQ(bar->itemCount(), std::size(order));
        for (std::uint32_t i = 0; i < bar->itemCount(); ++i) EXPECT_EQ(bar->item(i), control(order[i])) << i;
        // The spare control of the slot without a service stays out, and so
        // does the spacer behind it.
        EXPECT_TRUE(control(K::kFirstSpare)->isHidden());
        // Counted from 0 along the order above: 11 is the spare control, 10 the weather button and
        // 12 the clock.
        EXPECT_TRUE(bar->spacerAfter(11)->isHidden());
        // Where the bar is narrow, the fit leaves buttons out from the right
        // end, each with its spacer, and the next update keeps them out.
        if (bar->dropped().isEmpty()) {
            EXPECT_FALSE(bar->spacerAfter(10)->isHidden()) << "the weather button's, before the clock";
        } else {
            // The fit starts at the right end, so the clock, which is last in the order, is the
            // first entry of the list of buttons left out.
            EXPECT_EQ(bar->dropped()[0], control(K::kClock));
            for (const ui::Widget* w : bar->dropped()) EXPECT_TRUE(w->isHidden());
        }
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(panel.statusBarBox()->itemCount(), 0u);
        EXPECT_TRUE(panel.statusBarBox()->isHidden()) << "a box without items stays hidden";

        // Hiding every button must hide the bar as a whole, and showing them again must bring it
        // back. The buttons are left shown at the end, because the next variant uses the same
        // window.
        setButtonsHidden(true);
        EXPECT_TRUE(panel.update());
        EXPECT_TRUE(bar->isHidden()) << "every button hidden";
        for (K kind : order) EXPECT_TRUE(control(kind)->isHidden());
        setButtonsHidden(false);
        EXPECT_TRUE(panel.update());
        EXPECT_FALSE(bar->isHidden());
        // Follows a single update with no layout in between, so it checks the update rule and
        // holds also where the clock was left out before.
        EXPECT_FALSE(control(K::kClock)->isHidden());
    }
}

// The blocks share one layer, one set of settings and one GPS fake. LockOnRoad stays set from the
// second block on, GPS is turned back on there, and each later block that depends on the layer
// spacer gives it a size of its own.
TEST_F(RouteGaugePanelTest, SpacersTakeTheSizesOfTheControlsTheyLineUpWith) {
    const ui::Size menu = panelFakeSize(K::kMenuButton);
    const ui::Size warning = panelFakeSize(K::kFirstWarning);
    {
        RouteGaugePanel& panel = panelOf(1);
        settle(panel);
        // No image cache: the right column has no width.
        EXPECT_EQ(panel.routeGaugeColumnWidth(), 0);
        // The height of the status row is the larger of its two parts, compared here without
        // regard to whether the box is hidden.
        EXPECT_EQ(panel.spacer(1)->height(),
                  std::max(panel.statusBarBox()->height(), panel.statusBar()->height()));
        EXPECT_EQ(panel.spacer(6)->width(), menu.width);
        EXPECT_EQ(panel.spacer(7)->height(), menu.height);
        EXPECT_EQ(panel.spacer(2)->width(), panelFakeSize(K::kManeuverGauge).width);
        // The anchor is the middle between the menu button and the right column. With a column of
        // 0 it is 60 + (480 - 60) / 2 = 270.
        EXPECT_EQ(panel.screenAnchor(), menu.width + (kNarrow - menu.width) / 2);
        // The panel must also tell the controls that centre themselves, or the lanes gauge and the
        // bottom bar would be out of line with the scale.
        EXPECT_EQ(fake(K::kLanesGauge).anchor, panel.screenAnchor());
        EXPECT_EQ(fake(K::kBottomInfoBar).anchor, panel.screenAnchor());
    }
    {
        // Set before the panel is taken, since the locked-on-road state needs the setting as well
        // as a running GPS, and it decides about the bottom bar.
        settings::Settings::instance().LockOnRoad.set(1);
        RouteGaugePanel& panel = panelOf(2);
        settle(panel);
        EXPECT_EQ(panel.spacer(1)->width(), menu.width);
        EXPECT_EQ(panel.spacer(2)->width(), 0);
        // The bottom bar shows (GPS on, locked on road): b = menu + bar.
        const std::int32_t b = menu.height + panelFakeSize(K::kBottomInfoBar).height;
        EXPECT_EQ(panel.spacer(3)->height(), b);
        EXPECT_EQ(panel.spacer(5)->height(), b);
        EXPECT_EQ(panel.spacer(4)->width(), menu.width);
        // The setting stays set; losing GPS alone must take the bar's height out of both spacers.
        app_.gps->on = false;
        settle(panel);
        EXPECT_EQ(panel.spacer(3)->height(), menu.height);
        EXPECT_EQ(panel.spacer(5)->height(), menu.height);
        // Put back for the blocks below, which use the same application.
        app_.gps->on = true;
    }
    {
        RouteGaugePanel& panel = panelOf(3);
        settle(panel);
        // The layer spacer has no height here: no status gap.
        EXPECT_TRUE(panel.statusGap()->isHidden());
        EXPECT_EQ(panel.statusBarBox()->minimumWidth(), warning.width);
        // A size rule sets only what the spacer's flags leave to it: S4
        // fills its cell's height, S6 its width.
        EXPECT_EQ(panel.spacer(4)->width(), warning.width);
        EXPECT_EQ(panel.spacer(5)->height(), menu.height);
        EXPECT_EQ(panel.spacer(6)->height(), menu.height);
        ASSERT_FALSE(panel.statusBar()->isHidden());
        const std::int32_t bar = panel.statusBar()->height();
        EXPECT_GT(bar, 0);
        // The status bar counts twice; no balloon, no gap.
        EXPECT_EQ(panel.spacer(7)->height(), 2 * bar);
        // This variant has no anchor of its own and gives the -1 that stands for none.
        EXPECT_EQ(panel.screenAnchor(), -1);

        // A tall layer spacer opens the gap by what the status bar leaves.
        control(K::kSpacer)->setSize(ui::Size{10, bar + 25});
        // The gap takes what the layer spacer has beyond the bar: (bar + 25) - bar = 25. It also
        // goes into spacer 7, which grows from 2 * bar to 2 * bar + 25.
        settle(panel);
        EXPECT_FALSE(panel.statusGap()->isHidden());
        EXPECT_EQ(panel.statusGap()->height(), 25);
        EXPECT_EQ(panel.spacer(7)->height(), 2 * bar + 25);
    }
    {
        RouteGaugePanel& panel = panelOf(4);
        control(K::kSpacer)->setSize(ui::Size{10, 300});
        settle(panel);
        // The upper block is as high as the taller of status box and route background. The box
        // counts as 0 while hidden, and with no items it stays hidden, so o comes to the
        // background's 40.
        const std::int32_t o = std::max(panel.statusBarBox()->isHidden() ? 0 : panel.statusBarBox()->height(),
                                        panelFakeSize(K::kRouteBackground).height);
        const std::int32_t bar = panel.statusBar()->isHidden() ? 0 : panel.statusBar()->height();
        EXPECT_EQ(panel.statusGap()->height(), 300 - o - bar);
        EXPECT_EQ(panel.spacer(1)->height(), menu.height);
        EXPECT_EQ(panel.spacer(2)->width(), menu.width);
        // Takes the first warning's 70 and not the second's 72; the same 70 goes into the anchor
        // below.
        EXPECT_EQ(panel.spacer(3)->width(), warning.width);
        EXPECT_EQ(panel.spacer(4)->height(), menu.height);
        // In numbers: 60 + (800 - 60 - 70) / 2 = 60 + 335 = 395.
        EXPECT_EQ(panel.screenAnchor(), menu.width + (kWide - menu.width - warning.width) / 2);
        // The gap closes when the spacer leaves less than a pixel.
        control(K::kSpacer)->setSize(ui::Size{10, o + bar});
        // Here the gap works out to (o + bar) - o - bar = 0, and a gap of 0 must be hidden rather
        // than kept as an empty row.
        settle(panel);
        EXPECT_TRUE(panel.statusGap()->isHidden());
    }
    {
        RouteGaugePanel& panel = panelOf(5);
        control(K::kSpacer)->setSize(ui::Size{10, 20});
        settle(panel);
        // A layer spacer of 20 is less than the route background's 40 alone, so the plain
        // difference would be negative; it has to end at 0 and not as a negative height.
        EXPECT_TRUE(panel.statusGap()->isHidden()) << "g is at least 0 and hidden at 0";
        EXPECT_EQ(panel.spacer(1)->width(), warning.width);
        const std::int32_t bar = panel.statusBar()->isHidden() ? 0 : panel.statusBar()->height();
        const std::int32_t box = panel.statusBarBox()->isHidden() ? 0 : panel.statusBarBox()->height();
        // Balloon hidden, top bar shown, no gap, the route background shown.
        EXPECT_EQ(panel.spacer(2)->height(), 0 + panelFakeSize(K::kTopInfoBar).height + std::max(box, bar) +
                                                 0 + panelFakeSize(K::kRouteBackground).height);
        EXPECT_EQ(panel.spacer(3)->width(), menu.width);
        EXPECT_EQ(panel.spacer(4)->width(), warning.width);
        EXPECT_EQ(panel.spacer(5)->height(), menu.height);
    }
}

// The controls the show and hide rules are checked on, in this order.
constexpr K kPanelWatched[] = {
    K::kMenuButton,   K::kZoomIn,        K::kSwitch3D,        K::kEvents,        K::kCursorButton,
    K::kAutoPosition, K::kTopInfoBar,    K::kBottomInfoBar,   K::kLanesGauge,    K::kScaleGauge,
    K::kSpeedGauge,   K::kManeuverGauge, K::kRouteBackground, K::kStatusBalloon,
};

// Turns the hidden controls into one line of short words in the order of kPanelWatched, so that a
// whole state can be compared, and read in a failure, as a single string.
std::string panelHiddenNames(const MapControlsLayer& layer, const RouteGaugePanel& panel) {
    // Needs an entry for each kind in kPanelWatched, since at() throws for a missing one.
    static const std::map<K, const char*> names = {
        {K::kMenuButton, "menu"},       {K::kZoomIn, "zoom"},           {K::kSwitch3D, "3d"},
        {K::kEvents, "events"},         {K::kCursorButton, "cursor"},   {K::kAutoPosition, "follow"},
        {K::kTopInfoBar, "top"},        {K::kBottomInfoBar, "bottom"},  {K::kLanesGauge, "lanes"},
        {K::kScaleGauge, "scale"},      {K::kSpeedGauge, "speed"},      {K::kManeuverGauge, "maneuver"},
        {K::kRouteBackground, "route"}, {K::kStatusBalloon, "balloon"},
    };
    std::string out;
    for (K kind : kPanelWatched) {
        const ui::Widget* w = layer.control(kind);
        // Only what this layout holds.
        if (!w->isDescendantOf(&panel) || !w->isHidden()) continue;
        out += (out.empty() ? "" : " ") + std::string(names.at(kind));
    }
    // The bar is not a control of the layer and so is not in the list; it is added last, with its
    // space even when nothing comes before it.
    if (panel.statusBar()->isHidden()) out += " status";
    return out;
}

// Each row sets the window, settings and warnings, lets the panel settle and compares the full
// list of hidden controls. Crowded warnings in landscape, for example, push out zoom, 3D and
// events, yet with the card on screen these stay and the cursor buttons show too.
TEST_F(RouteGaugePanelTest, UpdatesShowAndHideTheControlsByTheWindowsState) {
    struct Case {
        const char* name;
        std::int32_t variant;
        bool buttonsHidden;
        bool card;
        bool events;
        bool crowded;
        bool warnings;
        bool lanes;
        bool balloon;
        // The expected panelHiddenNames, in its fixed order. Controls that the variant does not
        // hold are missing here even though they are not shown either.
        const char* hidden;
    };
    // LockOnRoad is set and GPS is on throughout: the bottom bar shows
    // unless a rule of the variant hides it.
    const Case cases[] = {
        {"portrait", 1, false, false, true, false, false, false, false, "cursor follow lanes balloon"},
        {"portrait, hidden buttons", 1, true, false, true, false, false, false, false,
         "menu zoom 3d events cursor follow lanes balloon status"},
        {"portrait, card", 1, false, true, true, false, false, false, false, "bottom lanes balloon"},
        {"portrait, no events, lanes", 1, false, false, false, false, false, true, false,
         "events cursor follow scale balloon"},
        {"portrait route, balloon", 2, false, false, true, false, false, false, true,
         "cursor follow top lanes"},
        {"portrait route, hidden buttons", 2, true, false, true, false, false, false, false,
         "menu zoom 3d events cursor follow lanes route balloon status"},
        {"landscape, warnings", 3, false, false, true, false, true, false, false,
         "zoom 3d cursor follow lanes balloon"},
        {"landscape, crowded", 3, false, false, true, true, true, false, false,
         "zoom 3d events cursor follow lanes balloon"},
        {"landscape, crowded, card", 3, false, true, true, true, true, false, false, "bottom lanes balloon"},
        {"landscape route, crowded", 4, false, false, true, true, false, false, false,
         "events lanes balloon"},
        {"landscape route, lanes", 4, false, false, true, false, false, true, false, "scale balloon"},
        {"landscape route, hidden buttons", 4, true, false, true, false, false, false, false,
         "menu events lanes route balloon status"},
        {"free map", 5, false, true, true, true, false, true, false, "balloon"},
        {"free map, hidden buttons", 5, true, true, true, false, false, false, false,
         "menu zoom 3d events cursor route balloon status"},
    };
    settings::Settings& s = settings::Settings::instance();
    s.LockOnRoad.set(1);
    // Must be on, or the lanes gauge would stay hidden whatever the lanes column says.
    s.ShowLanesGauge.set(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before panelOf and the fakes after it, because the controls
        // that fake() reaches exist only once the layer has been built.
        s.EnableEvents.set(c.events);
        RouteGaugePanel& panel = panelOf(c.variant);
        // Has to come after panelOf, which hides the card for every variant but 5.
        if (c.card) showCard();
        setButtonsHidden(c.buttonsHidden);
        gPanelWarnings->crowdedFlag = c.crowded;
        gPanelWarnings->warnings = c.warnings;
        fake(K::kLanesGauge).lanes = c.lanes;
        fake(K::kStatusBalloon).status = c.balloon;
        // Forgets the calls made by earlier updates, so that the checks below see just the ones
        // made while this case settles.
        gPanelWarnings->visibility.clear();
        settle(panel);
        EXPECT_EQ(panelHiddenNames(*layer_, panel), c.hidden);
        // The speed gauge never hides; the scale shows exactly when the
        // lanes do not.
        EXPECT_FALSE(control(K::kSpeedGauge)->isHidden());
        // Variant 5 holds no lanes gauge, so the state of that control says nothing about its
        // scale.
        if (c.variant != 5) {
            EXPECT_NE(control(K::kScaleGauge)->isHidden(), control(K::kLanesGauge)->isHidden());
        }
        // The warnings display is told to hide all only in landscape with the card.
        if (c.variant == 5) {
            // With the free map panel the updates must not call the warnings display at all.
            EXPECT_TRUE(gPanelWarnings->visibility.empty());
        } else {
            ASSERT_FALSE(gPanelWarnings->visibility.empty());
            // Of the rows above only "landscape, crowded, card" meets this condition; in portrait
            // the card leaves the warnings alone.
            EXPECT_EQ(gPanelWarnings->visibility.back(), c.variant == 3 && c.card && !c.buttonsHidden);
        }
    }
}

// The warnings display shows and hides its gauges itself while the panel
// updates: a gauge it shows or hides changes the update, so that the layer is
// laid out again and a gauge just shown gets its room.
TEST_F(RouteGaugePanelTest, AWarningGaugeShownOrHiddenByTheDisplayChangesTheUpdate) {
    // Variant 5 is left out because its updates don't call the display, as the test before this
    // one checks.
    for (std::int32_t variant : {1, 2, 3, 4}) {
        SCOPED_TRACE(variant);
        RouteGaugePanel& panel = panelOf(variant);
        gPanelWarnings->gauge = control(K::kSecondWarning);
        // Settles first with the gauge hidden, so that the flip below is the one thing left that
        // can make an update report a change.
        gPanelWarnings->gaugeHidden = true;
        settle(panel);
        ASSERT_TRUE(control(K::kSecondWarning)->isHidden());
        gPanelWarnings->gaugeHidden = false;
        // If the panel looked only at its own hide and show calls, it would return false here: the
        // display changes the gauge behind its back.
        EXPECT_TRUE(panel.update()) << "the gauge shown left the layout as it was";
        EXPECT_FALSE(control(K::kSecondWarning)->isHidden());
        settle(panel);
        gPanelWarnings->gaugeHidden = true;
        EXPECT_TRUE(panel.update()) << "the gauge hidden left the layout as it was";
        // Undone because the layer and its controls stay for the next variant: the display must
        // let go of the gauge, which then has to be visible again.
        gPanelWarnings->gauge = nullptr;
        control(K::kSecondWarning)->setHidden(false);
    }
}

// The card offers "Save WP" only where a waypoint could be saved: without a
// waypoint store the button and the separator before it stay hidden, in
// every layout that holds the card's buttons.
TEST_F(RouteGaugePanelTest, TheCardsWaypointButtonShowsOnlyWithAWaypointStore) {
    // Variant 4 is missing because its layout holds no cursor buttons.
    for (std::int32_t variant : {1, 2, 3, 5}) {
        for (bool store : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "variant " << variant << (store ? ", store" : ", no store"));
            // The layer is built in the very first round, without a store, and kept. The button
            // has to appear in the next round all the same, so the panel must ask the services
            // again on its updates.
            services_.waypoints = store;
            RouteGaugePanel& panel = panelOf(variant);
            showCard();
            settle(panel);
            EXPECT_FALSE(control(K::kCursorButton)->isHidden()) << "the card's own button stays";
            EXPECT_EQ(control(K::kWaypointButton)->isHidden(), !store);
            ASSERT_NE(panel.cursorSeparator(), nullptr);
            // The separator stands between the two card buttons, so it has to go with the waypoint
            // button or a line would remain beside a single button.
            EXPECT_EQ(panel.cursorSeparator()->isHidden(), !store);
        }
    }
}

// The events button reports or votes on a road event through the road
// events service: without that service it stays hidden in every layout,
// whatever EnableEvents says.
TEST_F(RouteGaugePanelTest, TheEventsButtonShowsOnlyWithTheRoadEventsService) {
    // Held on for the whole test, so the service is the only thing that differs between the two
    // rounds of a variant.
    settings::Settings::instance().EnableEvents.set(true);
    for (std::int32_t variant : {1, 2, 3, 4, 5}) {
        for (bool service : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "variant " << variant << (service ? ", service" : ", none"));
            services_.roadEvents = service;
            RouteGaugePanel& panel = panelOf(variant);
            settle(panel);
            EXPECT_EQ(control(K::kEvents)->isHidden(), !service);
        }
    }
}

// Changes settings on a settled panel and expects a single update to follow. In its second part it
// moves the same layer to portrait and shows the card over the row of route gauges.
TEST_F(RouteGaugePanelTest, TheLanesSettingHidesTheLanesAndTheManeuverFormFollowsItsSetting) {
    settings::Settings& s = settings::Settings::instance();
    RouteGaugePanel& panel = panelOf(4);
    fake(K::kLanesGauge).lanes = true;
    s.ShowLanesGauge.set(true);
    s.DrawSecondManeuverGauge.set(true);
    settle(panel);
    EXPECT_FALSE(control(K::kLanesGauge)->isHidden());
    EXPECT_TRUE(control(K::kScaleGauge)->isHidden());
    // The fake starts at -1, so the 1 here and the 0 further down both come from calls that the
    // panel made.
    EXPECT_EQ(fake(K::kManeuverGauge).extended, 1);
    s.ShowLanesGauge.set(false);
    s.DrawSecondManeuverGauge.set(false);
    // Lanes, scale and maneuver form must all follow within this one call; no layout or further
    // update comes before the checks.
    EXPECT_TRUE(panel.update());
    EXPECT_TRUE(control(K::kLanesGauge)->isHidden());
    EXPECT_FALSE(control(K::kScaleGauge)->isHidden()) << "the scale returns in the same update";
    EXPECT_EQ(fake(K::kManeuverGauge).extended, 0);

    // In portrait route mode the cursor buttons take the route gauges' row.
    RouteGaugePanel& portrait = panelOf(2);
    // The first look is without the card, as panelOf(2) hides it, so the route gauges have to be
    // visible before the card can be seen to take their place.
    settle(portrait);
    EXPECT_FALSE(portrait.routeGauges()->isHidden());
    showCard();
    EXPECT_TRUE(portrait.update());
    EXPECT_TRUE(portrait.routeGauges()->isHidden());
    EXPECT_FALSE(control(K::kCursorButton)->isHidden());
    EXPECT_FALSE(portrait.cursorSeparator()->isHidden());
}

// Notes each popup that is asked for instead of opening one, with the window and the command at
// the same index until a test clears one of the lists.
class RouteGaugeTapMenus final : public MapMenus {
public:
    void openRoutePopup(MapScreenPage& window, std::int32_t command) override {
        windows.push_back(&window);
        commands.push_back(command);
    }
    std::vector<const MapScreenPage*> windows;
    std::vector<std::int32_t> commands;
};

TEST_F(RouteGaugePanelTest, ATapOnARouteGaugeOpensTheRoutePopupWithItsCommand) {
    // The result says whether the control is a route gauge, not whether a popup came up, so it is
    // true even with no menus installed.
    EXPECT_TRUE(routeGaugeTapped(*window_, K::kArrivalTime)) << "nothing installed: nothing opens";
    RouteGaugeTapMenus menus;
    MapMenus::install(&menus);
    struct Case {
        K kind;
        std::int32_t command;
    };
    // The last two rows are a gauge without a popup and a plain button; both must give -1, which
    // the checks below take as "nothing may open".
    for (const Case& c : {Case{K::kTimeToDestination, 4154}, Case{K::kDistanceToDestination, 4155},
                          Case{K::kArrivalTime, 4156}, Case{K::kSpeedGauge, -1}, Case{K::kMenuButton, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Cleared for each row, so that comparing the whole list also proves that the popup was
        // asked for just once.
        menus.commands.clear();
        EXPECT_EQ(routeGaugeCommand(c.kind), c.command);
        EXPECT_EQ(routeGaugeTapped(*window_, c.kind), c.command >= 0);
        if (c.command < 0) {
            EXPECT_TRUE(menus.commands.empty());
        } else {
            EXPECT_EQ(menus.commands, std::vector<std::int32_t>{c.command});
            // The list of windows is not cleared between the rows, so only its last entry belongs
            // to this tap.
            EXPECT_EQ(menus.windows.back(), window_.get());
        }
    }
    // The gauges themselves open it with the command of their slot.
    for (const Case& c : {Case{K::kTimeToDestination, 4154}, Case{K::kDistanceToDestination, 4155},
                          Case{K::kArrivalTime, 4156}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        menus.commands.clear();
        // Built on its own, without a parent or layer, so the command must come from the slot kind
        // given to the gauge and the window from its second argument.
        RouteGauge gauge(nullptr, window_.get(), c.kind);
        gauge.onTap();
        EXPECT_EQ(menus.commands, std::vector<std::int32_t>{c.command});
        EXPECT_EQ(menus.windows.back(), window_.get());
    }
    // The menus object is local to this test, so its pointer has to be taken out before the object
    // goes out of scope.
    MapMenus::install(nullptr);
}

}  // namespace
}  // namespace screens
