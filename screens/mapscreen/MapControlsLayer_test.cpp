// The map controls layer over a map window without maps, with a factory of
// recording controls and panels: the slots and their pictures, the spare
// controls, the panel variants and their rebuilds, click routing, focus,
// the notices to the buttons, the route's traffic balloon and the rebuild on
// a skin change.
#include "screens/mapscreen/MapControlsLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using K = MapControlKind;

// The length is passed explicitly, so exactly length() characters are copied and the copy does not
// depend on a terminator.
std::u16string layerText(const os::String& text) { return std::u16string(text.c_str(), text.length()); }

// A null pointer becomes an empty string, since building a std::u16string from null is undefined.
// A slot whose gauge pointer is null therefore compares equal to the u"" in the expected rows.
std::u16string layerText(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The kinds of the controls deleted, in order.
std::vector<K>& layerDeletions() {
    // The list is a function-local static, so it outlives any single test and also collects the
    // controls deleted while fixtures are torn down. A test that checks it has to start from a
    // cleared list. The fixture's constructor clears it, and some tests clear it again just before
    // the step they measure.
    static std::vector<K> log;
    return log;
}

// --- Fakes ------------------------------------------------------------------------------------

struct LayerBalloon {
    std::u16string title;
    std::u16string text;
    std::int32_t time;
    // The defaulted comparison goes member by member, which lets the tests compare whole vectors
    // of balloons and so check title, text, time and number of calls in one expectation.
    bool operator==(const LayerBalloon&) const = default;
};

// Stands in for a button or gauge as both a widget and a MapControl. The layer hands it out as a
// plain ui::Widget, so tests get back to this type with dynamic_cast, usually through fake(). The
// overrides store what they were given in public fields. Start values such as -1 or 0xFF mark a
// call that has not happened yet, as distinct from a call with 0 or false.
class LayerFakeControl final : public ui::Widget, public MapControl {
public:
    // The control starts without a parent, so a parent found later was given by the layer or by a
    // panel. The slot is copied in, which lets a test check that the control made for one kind did
    // not end up under another.
    explicit LayerFakeControl(const MapControlSlot& made)
        : ui::Widget(nullptr, kAlignLeft | kAlignTop), slot(made) {
        width_ = 10;
        height_ = 10;
    }
    // The slot member is still alive while the destructor's body runs, so the kind can be logged
    // here. Spares and the spacer are other widget types and leave no entry in the log.
    ~LayerFakeControl() override { layerDeletions().push_back(slot.kind); }

    // A click does nothing to the control itself: it posts a command that names the control as its
    // source and marks the event handled. The layer receives that command and decides between
    // running a cursor command in the window and calling onTap().
    void onClick(ui::UIEvent& event) override {
        event.postCommand(new ui::Command(kClickCommand, this));
        event.handled = 1;
    }
    // Accepting focus for itself alone, and not while hidden, is what allows both root_.setFocus()
    // and the layer's moveFocus() to land on this control in the focus test.
    bool canFocus(ui::Widget* candidate) override { return candidate == this && !isHidden(); }

    void onTap() override { ++taps; }
    std::int32_t cursorCommand() const override { return command; }
    // The id is recorded before the answer is given, so a refused offer is counted as well.
    // Returning true tells the layer that the button has dealt with the notice, and the layer must
    // then skip its own action.
    bool onCommand(std::int32_t id, std::intptr_t) override {
        offered.push_back(id);
        return takesCommands;
    }
    bool acceptsKeys() const override { return keys; }
    void setMapWindow(MapWindow* handed) override { window = handed; }
    void showServiceBalloon() override { ++serviceBalloons; }
    void showBalloon(const os::String& title, const os::String& text, std::int32_t time) override {
        balloons.push_back({layerText(title), layerText(text), time});
    }
    os::String balloonTitle() const override { return os::String(u"Traffic"); }
    os::String statusText() const override { return os::String(u"Jams: 5"); }
    void setServiceState(std::int32_t state) override { serviceState = state; }
    // The bool is widened to an integer so that -1 can mean that no flag was ever sent. A notice
    // value such as 7 arrives here as true and is stored as 1.
    void setFlag(bool on) override { flag = on ? 1 : 0; }
    void newsArrived() override { ++newsArrivals; }
    void showNewsList() override { ++newsLists; }
    void showNewsNotice(const NewsEvent& event) override { newsNotices.push_back(layerText(event.title)); }
    void showUpdatesAvailable() override { ++updatesNotices; }
    void showInstallationComplete() override { ++installationNotices; }
    void setCardObject(bool shown) override { cardObject = shown ? 1 : 0; }
    void setStateByte(std::uint8_t state) override { stateByte_ = state; }
    std::uint8_t stateByte() const override { return stateByte_; }
    // The second string is left out of the log, so beginStatus with "Loading" and "Maps" is
    // recorded as "begin Loading". The order of the status calls is kept because the four methods
    // write to the same list.
    void beginStatus(const os::String& text, const os::String&, const os::StatusFlagsRef&) override {
        statusLog.push_back(u"begin " + layerText(text));
    }
    // The value is turned into a single character by adding it to '0', so 5 gives "value 5". This
    // works for 0 to 9; a larger value would give some other character, so keep test values to one
    // digit.
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef&) override {
        statusLog.push_back(u"value " + std::u16string(1, static_cast<char16_t>(u'0' + value)));
    }
    void setStatusText(const os::String& text) override { statusLog.push_back(u"text " + layerText(text)); }
    void endStatus() override { statusLog.push_back(u"end"); }
    // Calls are counted separately from the lane count, because a fix without lanes still delivers
    // an empty set. hasLanes() follows the latest count, which gives the layer the before and
    // after state it needs to notice that lanes appeared or went away.
    void setLanes(const app::RouteLanes& lanes) override {
        ++lanesGiven;
        laneCount = lanes.laneCount;
    }
    bool hasLanes() const override { return laneCount > 0; }

    const MapControlSlot slot;
    // With -1 the control names no cursor command of its own. The factory changes this for the
    // menu button alone. The cursor and waypoint buttons keep -1 here, and their commands come
    // from the slot table, which carries 14 and 20 for them.
    std::int32_t command = -1;
    bool takesCommands = false;
    bool keys = false;
    MapWindow* window = nullptr;
    std::int32_t taps = 0;
    std::vector<std::int32_t> offered;
    std::int32_t serviceBalloons = 0;
    std::vector<LayerBalloon> balloons;
    std::int32_t serviceState = -1;
    std::int32_t flag = -1;
    std::int32_t newsArrivals = 0;
    std::int32_t newsLists = 0;
    std::vector<std::u16string> newsNotices;
    std::int32_t updatesNotices = 0;
    std::int32_t installationNotices = 0;
    std::int32_t cardObject = -1;
    // Neither of the states the layer sends, 0 and 1, equals 0xFF, so this value proves that
    // setStateByte() was not called.
    std::uint8_t stateByte_ = 0xFF;
    std::vector<std::u16string> statusLog;
    std::int32_t lanesGiven = 0;
    std::int32_t laneCount = 0;
};

class LayerFakeFactory;

// Places every control of the layer but the ones it is told to leave out,
// the status buttons in a group of their own.
class LayerFakePanel final : public RoutePanel {
public:
    // The set of unplaced kinds is read during construction and not kept, so changing it later
    // affects the next panel and not this one. The relayout flag and the update counter are kept
    // as references into the factory, which therefore has to outlive the panel.
    LayerFakePanel(MapControlsLayer& layer, std::int32_t variant, const std::set<K>& unplaced, bool& relayout,
                   std::int32_t& updates)
        : RoutePanel(layer.window(), layer), variant_(variant), relayout_(relayout), updates_(updates) {
        group = new ui::Widget(this, 0);
        // The status buttons must go into the group before the loop below runs. The loop adds a
        // control to the panel only when it has no parent, so those already in the group stay
        // there.
        layer.addStatusButtons(*group);
        // Three outcomes are possible. An unplaced kind is taken out of whatever parent it has,
        // even the status group; a control without a parent becomes a direct child of the panel; a
        // control that already has a parent stays where it is. The removed control is not deleted,
        // and the layer still returns it from control(), which the tests for missing buttons rely
        // on.
        for (const MapControlSlot& slot : mapControlTable()) {
            ui::Widget* control = layer.control(slot.kind);
            if (unplaced.count(slot.kind) != 0) {
                if (control->parent() != nullptr) control->parent()->removeChild(control);
            } else if (control->parent() == nullptr) {
                addChild(control);
            }
        }
    }

    // Counting the calls shows whether the layer consulted the panel at all, while the returned
    // flag, set from the test through the factory, plays a panel that wants the layer laid out
    // again.
    bool update() override {
        ++updates_;
        return relayout_;
    }
    // Multiplying by 100 gives a different anchor for each variant, so the anchor reveals which
    // panel answered. Variant 1 gives 100, which cannot be confused with the -1 expected when no
    // factory is installed.
    std::int32_t screenAnchor() const override { return variant_ * 100; }

    ui::Widget* group = nullptr;

private:
    std::int32_t variant_;
    bool& relayout_;
    std::int32_t& updates_;
};

class LayerFakeFactory final : public MapControlFactory {
public:
    // The kind is logged at the moment of the request, so the log keeps the order in which the
    // layer filled its slots. The window's own layer uses the same factory and adds to the same
    // log.
    std::unique_ptr<ui::Widget> makeControl(const MapControlSlot& slot, MapControlsLayer&) override {
        made.push_back(slot.kind);
        auto control = std::make_unique<LayerFakeControl>(slot);
        if (slot.kind == K::kMenuButton) control->command = CursorCommand::kMainMenu;
        return control;
    }
    std::unique_ptr<RoutePanel> makeRoutePanel(std::int32_t variant, MapControlsLayer& layer) override {
        panels.push_back(variant);
        return std::make_unique<LayerFakePanel>(layer, variant, unplaced, relayout, updates);
    }

    std::vector<K> made;
    std::vector<std::int32_t> panels;
    // This has to be filled before the panel is built, which in most tests means before
    // makePlacedLayer(), because a panel looks at it once in its constructor.
    std::set<K> unplaced;
    bool relayout = false;
    std::int32_t updates = 0;
};

class LayerFakeServices final : public MapServices {
public:
    bool hasTrafficModule() const override { return traffic; }
    bool hasChatService() const override { return chat; }
    bool hasWeatherService() const override { return weather; }
    // The point has to match exactly, without any tolerance, so a test must show the card at the
    // very coordinates it put in the list.
    bool hasWaypointAt(const os::Point& point) const override {
        return std::find(waypoints.begin(), waypoints.end(), point) != waypoints.end();
    }
    std::int32_t cloudState() const override { return cloud; }
    // The text is the same for every cloud state. The cloud test can therefore tell only whether a
    // balloon was shown, and expects this one string whenever it was.
    os::String cloudStatusText() const override { return os::String(u"Synchronization error"); }
    void syncCloudNow() override { ++syncs; }
    std::int32_t cloud = kCloudOff;
    std::int32_t syncs = 0;
    bool traffic = true;
    bool chat = true;
    bool weather = true;
    std::vector<os::Point> waypoints;
};

class LayerFakeRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    std::int32_t getState() override { return state; }
    // Both times are in seconds. The default of -1 for the remaining time stands for having no
    // route time, and the layer then leaves the traffic line out of its balloon.
    void getRouteTimes(std::int32_t& left, std::int32_t& traffic) override {
        left = remaining;
        traffic = inTraffic;
    }
    // The output is reset before the count is set, so nothing from the caller's previous lanes
    // survives when the count goes back to 0.
    void getLanes(app::RouteLanes& out) override {
        out = app::RouteLanes();
        out.laneCount = laneCount;
    }
    bool route = false;
    std::int32_t state = 0;
    std::int32_t remaining = -1;
    std::int32_t inTraffic = 0;
    std::uint8_t laneCount = 0;
};

class LayerFakeGps final : public app::GpsControllerSeam {
public:
    // Both answers come from one flag, so the hub can never be reported as running while the GPS
    // is switched off.
    bool isHubRunning() override { return !off; }
    bool isSwitchedOff() override { return off; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t kind) override { holds.push_back(kind); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool off = false;
    std::vector<std::int32_t> holds;
};

class LayerApplication final : public app::testing::QuietApplication {
public:
    // The fakes are handed to the base class as unique pointers, so their addresses are taken
    // before the move; afterwards the local pointers are null. The locals have the same names as
    // the members, which is why the members are written with this->. The raw pointers let tests
    // change the route and GPS state while the application owns the objects.
    LayerApplication() {
        auto routes = std::make_unique<LayerFakeRoutes>();
        this->routes = routes.get();
        routeManager_ = std::move(routes);
        auto gps = std::make_unique<LayerFakeGps>();
        this->gps = gps.get();
        gpsController_ = std::move(gps);
    }
    void onExit() override {}

    LayerFakeRoutes* routes = nullptr;
    LayerFakeGps* gps = nullptr;
};

class LayerWindowHost final : public MapWindowHost {
public:
    bool initializeMaps() override { return true; }
    void startupFinished() override {}
    void quit(bool) override {}
};

// Keeps the cursor commands it is asked to run.
class LayerRecordingWindow final : public MapWindow {
public:
    LayerRecordingWindow() : MapWindow(std::make_unique<LayerWindowHost>()) {}
    // The command is recorded and then passed on to the real window, so its effects still take
    // place. The click test needs both: it checks the list of commands and also that the waypoint
    // command hid the card.
    bool onCursorCommand(std::int32_t command) override {
        cursorCommands.push_back(command);
        return MapWindow::onCursorCommand(command);
    }
    std::vector<std::int32_t> cursorCommands;
};

// --- Fixture ----------------------------------------------------------------------------------

class MapControlsLayerTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWide = 800;
    static constexpr std::int32_t kNarrow = 480;

    // The order matters. Settings, services and factory have to be in place before the window is
    // created, because the window builds a layer of its own and that layer asks the factory for
    // controls. The screen starts as 800 by 480, so tests that do not change it work with a
    // landscape panel.
    MapControlsLayerTest() {
        app::testing::freshSettings();
        MapServices::install(&services_);
        MapControlFactory::install(&factory_);
        window_ = std::make_unique<LayerRecordingWindow>();
        window_->setScreenSize(kWide, kNarrow);
        root_.setSize(ui::Size{kWide, kNarrow});
        // The window has its own layer: what it made is not the test's.
        factory_.made.clear();
        // The deletion log is shared by the whole process, so it may still hold the controls of
        // the test before this one.
        layerDeletions().clear();
    }
    // The layer goes first because it was given references to the window and to the window's view
    // and render context. The factory and the services are uninstalled after both are gone, so
    // neither can lose them during its own destruction, and the settings are dropped last.
    ~MapControlsLayerTest() override {
        layer_.reset();
        window_.reset();
        MapControlFactory::install(nullptr);
        MapServices::install(nullptr);
        app::testing::dropSettings();
    }

    MapControlsLayer& makeLayer() {
        // On a second call the new layer is complete before the assignment destroys the old one,
        // so for a moment both hang under the root. A test that wants them strictly apart calls
        // layer_.reset() first.
        layer_ =
            std::make_unique<MapControlsLayer>(&root_, *window_, window_->view(), window_->renderContext());
        return *layer_;
    }
    // A new layer has no panel, so its buttons are not placed and notices do not reach them. The
    // first updateRoutePanel() builds the panel and places them. The variant depends on the
    // screen, route and GPS state at the time of this call.
    MapControlsLayer& makePlacedLayer() {
        makeLayer();
        layer_->updateRoutePanel();
        return *layer_;
    }
    // Ask this only for kinds the factory made, since a spare or the spacer is not a
    // LayerFakeControl. The check is an EXPECT and not an ASSERT because gtest's fatal assertions
    // return without a value, which a function returning a reference cannot do.
    LayerFakeControl& fake(K kind) {
        auto* control = dynamic_cast<LayerFakeControl*>(layer_->control(kind));
        EXPECT_NE(control, nullptr) << "slot " << static_cast<int>(kind);
        return *control;
    }
    // The event is offered at the root with the control as its target. Calling the control's
    // onClick() directly would leave the posted command inside the event, and the layer's routing
    // would not be exercised.
    void clickOn(ui::Widget* control) {
        ui::UIEvent event(ui::UIEvent::kClick);
        event.target = control;
        ui::Widget::offerEvent(&root_, event);
    }
    // The card is placed without an object, so a test that needs one calls setObject() afterwards.
    // Showing the card is what puts the map into the free map state that the panel variant and the
    // focus depend on.
    void showCardAt(os::Point point) {
        window_->cursorCard().set(point, window_->view(), nullptr);
        window_->cursorCard().setHidden(false);
    }

    // Members are built in this order and destroyed in reverse. The display takes the native
    // window and the platform window takes the display's address, so they must follow each other
    // like this. The window and the layer come last so that the application, the services, the
    // factory and the root outlive them.
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWide, kNarrow};
    app::testing::FakeDisplay display_{nativeWindow_, {kWide, kNarrow, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    LayerApplication app_;
    LayerFakeServices services_;
    LayerFakeFactory factory_;
    ui::Widget root_;
    std::unique_ptr<LayerRecordingWindow> window_;
    std::unique_ptr<MapControlsLayer> layer_;
};

// --- Slots ------------------------------------------------------------------------------------

struct LayerSlotRow {
    K kind;
    // The pictures are listed without the empty places of the slot's array, so a slot with a
    // single picture has a list of one, and a slot that draws none has an empty list.
    std::vector<std::u16string> images;
    std::vector<std::u16string> captions;
    std::u16string gauge;
    std::int32_t command;
};

// The map window leaving the screen for good ends a route demo that drives
// the position.
TEST_F(MapControlsLayerTest, TheMapWindowsLastHideEndsARouteDemo) {
    // Calls made while the window was being built are dropped first, so the single entry expected
    // below must come from killTimers(). It is expected although the fake controller reports that
    // no route demo is active.
    app_.gps->holds.clear();
    window_->killTimers();
    EXPECT_EQ(app_.gps->holds, std::vector<std::int32_t>{1});
}

TEST_F(MapControlsLayerTest, SlotsComeInTheirOrderWithTheirPictures) {
    const std::vector<LayerSlotRow> expected = {
        {K::kSound, {u"mb_sound_on.png"}, {}, u"", -1},
        {K::kJams, {u"mb_jam_green.png"}, {}, u"", -1},
        {K::kSatellites, {u"mb_satellites_on.png"}, {}, u"", -1},
        {K::kAutoPosition, {u"mb_auto_position_off.png"}, {}, u"", -1},
        {K::kZoomIn, {u"mb_zoom_in.png"}, {}, u"", -1},
        {K::kZoomOut, {u"mb_zoom_out.png"}, {}, u"", -1},
        {K::kSwitch3D, {u"mb_3d.png"}, {}, u"", -1},
        {K::kCompass, {u"mb_compass_0.png"}, {}, u"", -1},
        {K::kManeuverGauge, {u"mb_maneuver_gauge.png"}, {}, u"", -1},
        {K::kBattery, {u"mb_battery_0.png"}, {}, u"", -1},
        {K::kFirstSpare, {}, {}, u"", -1},
        {K::kSecondSpare, {}, {}, u"", -1},
        {K::kChat, {u"mb_sms_none.png"}, {}, u"", -1},
        {K::kUpdate, {u"mb_orvalis_update_idle.png"}, {}, u"", -1},
        {K::kEvents, {u"mb_event.png"}, {}, u"", -1},
        {K::kFriends, {u"mb_friends_off.png"}, {}, u"", -1},
        {K::kCloud, {u"mb_cloud_off.png"}, {}, u"", -1},
        {K::kWeather, {u"mb_weather_clear.png"}, {}, u"", -1},
        {K::kClock, {u"mb_clock_bg.png"}, {}, u"", -1},
        {K::kNews, {u"mb_news.png"}, {}, u"", -1},
        {K::kSpacer, {}, {}, u"", -1},
        {K::kBottomInfoBar, {u"np_bottom_info_bar_edged.png"}, {}, u"", -1},
        {K::kTopInfoBar, {u"np_top_info_bar_edged.png"}, {}, u"", -1},
        {K::kTimeToDestination, {u"route_gauge_bg.png"}, {}, u"ete_final", -1},
        {K::kDistanceToDestination, {u"route_gauge_bg.png"}, {}, u"distance_final", -1},
        {K::kArrivalTime, {u"route_gauge_bg.png"}, {}, u"eta_final", -1},
        {K::kFirstWarning, {}, {}, u"", -1},
        {K::kSecondWarning, {}, {}, u"", -1},
        {K::kScaleGauge, {u"mb_scale.png"}, {}, u"", -1},
        {K::kSpeedGauge, {u"map_speedgauge_bg.png"}, {}, u"", -1},
        {K::kStatusBalloon, {}, {}, u"", -1},
        {K::kRotateStrip, {u"mb_rotate_bg.png"}, {}, u"", -1},
        {K::kLanesGauge, {}, {}, u"", -1},
        {K::kMenuButton, {u"mb_menu.png"}, {}, u"", -1},
        {K::kCursorButton, {u"cm_context_button.png", u"cm_onmap.png"}, {u"Cursor"}, u"", 14},
        {K::kWaypointButton, {u"cm_create_wp.png", u"cm_delete_wp.png"}, {u"Save WP", u"Remove WP"}, u"", 20},
        {K::kRouteBackground, {u"mb_route_bg.png"}, {}, u"", -1},
        {K::kLastControl, {u"mb_zoom_in.png", u"mb_zoom_in_p.png", u"mb_zoom_in_d.png"}, {}, u"", -1},
    };
    const auto table = mapControlTable();
    // The size check is fatal because the loop below indexes the table by the expected rows; a
    // shorter table would be read past its end.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const MapControlSlot& slot = table[i];
        EXPECT_EQ(slot.kind, expected[i].kind);
        std::vector<std::u16string> images;
        // Null entries are skipped before the comparison. The test thus fixes which pictures a
        // slot has and their order, but not at which positions of the array they stand.
        for (const char16_t* image : slot.images)
            if (image != nullptr) images.push_back(image);
        EXPECT_EQ(images, expected[i].images);
        std::vector<std::u16string> captions;
        for (const char16_t* caption : slot.captions)
            if (caption != nullptr) captions.push_back(caption);
        EXPECT_EQ(captions, expected[i].captions);
        EXPECT_EQ(layerText(slot.gauge), expected[i].gauge);
        EXPECT_EQ(slot.cursorCommand, expected[i].command);
    }

    // The factory is asked in slot order for every slot the layer does not
    // fill itself, and each slot keeps what it made, under the layer, which
    // hands it the window its balloons go to.
    makeLayer();
    // The two spares and the spacer are filled by the layer itself, so they are left out of the
    // list of kinds the factory should have been asked for. Comparing whole vectors checks the
    // order of the requests as well as their number.
    std::vector<K> asked;
    for (const LayerSlotRow& row : expected)
        if (row.kind != K::kFirstSpare && row.kind != K::kSecondSpare && row.kind != K::kSpacer)
            asked.push_back(row.kind);
    EXPECT_EQ(factory_.made, asked);
    for (K kind : asked) {
        EXPECT_EQ(fake(kind).slot.kind, kind);
        EXPECT_EQ(layer_->control(kind)->parent(), layer_.get());
        EXPECT_EQ(fake(kind).window, window_.get());
    }
}

// The layer decides what goes into a slot while it is constructed, so the factory and the service
// flags are set before makeLayer(). A missing module replaces one button, while a missing factory
// replaces all of them except the spacer, which is a different kind of widget and is checked
// separately.
TEST_F(MapControlsLayerTest, SlotsWithoutTheirModuleHoldHiddenSpares) {
    struct Case {
        bool factory;
        bool traffic;
        bool chat;
        bool weather;
        std::set<K> spares;
    };
    const std::set<K> always = {K::kFirstSpare, K::kSecondSpare};
    std::set<K> all;
    for (const MapControlSlot& slot : mapControlTable())
        if (slot.kind != K::kSpacer) all.insert(slot.kind);
    const Case cases[] = {
        {true, true, true, true, always},
        {true, false, true, true, {K::kJams, K::kFirstSpare, K::kSecondSpare}},
        {true, true, false, true, {K::kChat, K::kFirstSpare, K::kSecondSpare}},
        {true, true, true, false, {K::kWeather, K::kFirstSpare, K::kSecondSpare}},
        {false, true, true, true, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factory) + std::to_string(c.traffic) + std::to_string(c.chat) +
                     std::to_string(c.weather));
        MapControlFactory::install(c.factory ? &factory_ : nullptr);
        services_.traffic = c.traffic;
        services_.chat = c.chat;
        services_.weather = c.weather;
        makeLayer();
        for (const MapControlSlot& slot : mapControlTable()) {
            ui::Widget* control = layer_->control(slot.kind);
            ASSERT_NE(control, nullptr);
            const bool spare = dynamic_cast<StatusButtonPlaceholder*>(control) != nullptr;
            EXPECT_EQ(spare, c.spares.count(slot.kind) != 0) << "slot " << static_cast<int>(slot.kind);
            if (!spare) continue;
            // A spare has to stay invisible whatever a panel does with it. After being shown and
            // sized to 40 by 40 it must still be hidden and measure 0 by 0, otherwise an absent
            // module would leave a gap among the buttons.
            control->setHidden(false);
            control->setSize(ui::Size{40, 40});
            EXPECT_TRUE(control->isHidden());
            EXPECT_EQ(control->size(), (ui::Size{0, 0}));
        }
        EXPECT_EQ(layer_->control(K::kSpacer)->getFlags(), 0);
        layer_.reset();
    }
}

// The warning widgets are the warnings display's: the layer keeps the two
// it makes (list modes 1 and 0) in their slots and attaches them to each new
// panel's view; a display that makes none leaves the hidden spares.
class WidgetWarnings final : public MapWarningsDisplay {
public:
    std::unique_ptr<ui::Widget> makeWidget(std::int32_t listMode) override {
        // The lists are static because the display is created by the installed function, out of
        // the test's reach. The widgets are handed over to the caller, and the raw pointers kept
        // here serve only for comparing addresses.
        modes().push_back(listMode);
        auto widget = std::make_unique<ui::Widget>(nullptr, 16);
        made().push_back(widget.get());
        return widget;
    }
    void attach(ui::Widget* first, ui::Widget* second, render::MapViewport&) override {
        attached().push_back({first, second});
    }
    bool onEvent(std::int32_t, std::intptr_t) override { return false; }
    static std::vector<std::int32_t>& modes() {
        static std::vector<std::int32_t> v;
        return v;
    }
    static std::vector<ui::Widget*>& made() {
        static std::vector<ui::Widget*> v;
        return v;
    }
    static std::vector<std::pair<ui::Widget*, ui::Widget*>>& attached() {
        static std::vector<std::pair<ui::Widget*, ui::Widget*>> v;
        return v;
    }
};

TEST_F(MapControlsLayerTest, TheWarningSlotsHoldTheWarningsDisplaysWidgets) {
    // The static lists have to be emptied by hand, since they would otherwise carry over entries
    // if the test is repeated in the same process.
    WidgetWarnings::modes().clear();
    WidgetWarnings::made().clear();
    WidgetWarnings::attached().clear();
    MapWarningsDisplay::install([] { return std::unique_ptr<MapWarningsDisplay>(new WidgetWarnings); });
    makePlacedLayer();
    EXPECT_EQ(WidgetWarnings::modes(), (std::vector<std::int32_t>{1, 0}));
    ASSERT_EQ(WidgetWarnings::made().size(), 2u);
    EXPECT_EQ(layer_->control(K::kFirstWarning), WidgetWarnings::made()[0]);
    EXPECT_EQ(layer_->control(K::kSecondWarning), WidgetWarnings::made()[1]);
    // Attaching is repeated for each new panel, so the test does not fix how many calls there
    // were. It looks at the latest one, and the fatal check before it keeps back() off an empty
    // list.
    ASSERT_FALSE(WidgetWarnings::attached().empty());
    EXPECT_EQ(WidgetWarnings::attached().back().first, WidgetWarnings::made()[0]);
    EXPECT_EQ(WidgetWarnings::attached().back().second, WidgetWarnings::made()[1]);
    EXPECT_EQ(std::count(factory_.made.begin(), factory_.made.end(), K::kFirstWarning), 0)
        << "the display's widgets are not the factory's to make";
    // The layer holding the display's widgets is destroyed before the display is uninstalled.
    // Passing null also restores the state other tests expect, and the layer built next shows the
    // factory filling the warning slots.
    layer_.reset();
    MapWarningsDisplay::install(nullptr);
    makeLayer();
    EXPECT_NE(dynamic_cast<LayerFakeControl*>(layer_->control(K::kFirstWarning)), nullptr)
        << "without the display's widgets the factory is asked, as for every slot";
}

TEST_F(MapControlsLayerTest, DestructionDeletesTheControlsInReverseOrder) {
    makePlacedLayer();
    layerDeletions().clear();
    layer_.reset();
    std::vector<K> expected;
    // Inserting at the front turns slot order into reverse order: the sound button, first in the
    // table, ends up last in the list. The controls sit in the panel or its group by now, yet they
    // must still be deleted in the order of the slots.
    for (const MapControlSlot& slot : mapControlTable())
        if (slot.kind != K::kFirstSpare && slot.kind != K::kSecondSpare && slot.kind != K::kSpacer)
            expected.insert(expected.begin(), slot.kind);
    EXPECT_EQ(layerDeletions(), expected);
}

// --- Route panel ------------------------------------------------------------------------------

TEST_F(MapControlsLayerTest, TurningTheScreenRebuildsThePanelWithTheSameControls) {
    makeLayer();
    EXPECT_TRUE(layer_->updateRoutePanel());
    EXPECT_EQ(layer_->panelVariant(), MapControlsLayer::kLandscape);
    std::vector<ui::Widget*> before;
    for (const MapControlSlot& slot : mapControlTable()) before.push_back(layer_->control(slot.kind));

    // Nothing changed: the panel stays and nothing is laid out.
    EXPECT_FALSE(layer_->updateRoutePanel());
    EXPECT_EQ(factory_.panels, (std::vector<std::int32_t>{MapControlsLayer::kLandscape}));

    window_->setScreenSize(kNarrow, kWide);
    EXPECT_TRUE(layer_->updateRoutePanel());
    EXPECT_EQ(factory_.panels,
              (std::vector<std::int32_t>{MapControlsLayer::kLandscape, MapControlsLayer::kPortrait}));
    EXPECT_EQ(layer_->panelVariant(), MapControlsLayer::kPortrait);
    EXPECT_EQ(layer_->routePanelAnchor(), MapControlsLayer::kPortrait * 100);
    EXPECT_EQ(layer_->routePanel()->parent(), layer_.get());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The index is used directly as the kind, which relies on the table being in the order of
        // the enumeration, with its values counting up from 0.
        const auto kind = static_cast<K>(i);
        EXPECT_EQ(layer_->control(kind), before[i]) << "slot " << i;
        EXPECT_TRUE(layer_->isPlaced(kind)) << "slot " << i;
    }
    // The old panel was destroyed with the controls in use, so they must have been taken out of it
    // in time. An entry here would mean a control died with its panel while its slot still pointed
    // to it.
    EXPECT_TRUE(layerDeletions().empty());
}

TEST_F(MapControlsLayerTest, TheStatusButtonsGoIntoTheGroupInTheStripsOrder) {
    makePlacedLayer();
    auto* panel = dynamic_cast<LayerFakePanel*>(layer_->routePanel());
    ASSERT_NE(panel, nullptr);
    const K order[] = {K::kCompass, K::kSound,  K::kChat, K::kFriends, K::kSatellites, K::kCloud, K::kJams,
                       K::kBattery, K::kUpdate, K::kNews, K::kWeather, K::kFirstSpare, K::kClock};
    // The group holds the first spare but not the second, which this panel takes as a direct
    // child. The fatal count check comes first so that childAt() is not called past the end.
    ASSERT_EQ(panel->group->childCount(), std::size(order));
    for (std::uint32_t i = 0; i < panel->group->childCount(); ++i)
        EXPECT_EQ(panel->group->childAt(i), layer_->control(order[i])) << i;
}

// In portrait a route alone makes the difference, 1 without and 2 with, and the card is ignored.
// In landscape the plain variant is 3; a route, calculation states 4 and 5, or a switched off GPS
// give 4, and a route together with the card gives 5. A square screen counts as landscape. One
// layer runs through all the cases, so each starts from the panel of the case before.
TEST_F(MapControlsLayerTest, TheVariantFollowsTheScreenTheRouteAndTheFreeMap) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        bool route;
        std::int32_t state;
        bool gpsOff;
        bool card;
        std::int32_t variant;
    };
    const Case cases[] = {
        {"portrait", kNarrow, kWide, false, 0, false, false, 1},
        {"portrait, route", kNarrow, kWide, true, 0, false, false, 2},
        {"portrait, route, free map", kNarrow, kWide, true, 0, false, true, 2},
        {"landscape", kWide, kNarrow, false, 0, false, false, 3},
        {"landscape, free map", kWide, kNarrow, false, 0, false, true, 3},
        {"landscape, route", kWide, kNarrow, true, 0, false, false, 4},
        {"landscape, calculating (4)", kWide, kNarrow, false, 4, false, false, 4},
        {"landscape, calculating (5)", kWide, kNarrow, false, 5, false, false, 4},
        {"landscape, state 3", kWide, kNarrow, false, 3, false, false, 3},
        {"landscape, GPS off", kWide, kNarrow, false, 0, true, false, 4},
        {"landscape, route, free map", kWide, kNarrow, true, 0, false, true, 5},
        {"square", kWide, kWide, true, 0, false, false, 4},
    };
    makeLayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->setScreenSize(c.width, c.height);
        app_.routes->route = c.route;
        app_.routes->state = c.state;
        app_.gps->off = c.gpsOff;
        if (c.card)
            showCardAt(os::Point{1, 1});
        else
            window_->cursorCard().setHidden(true);
        // The result is not checked because neighbouring cases can share a variant. From
        // "portrait, route" to its free map case the variant stays 2, no new panel is made, and
        // the last entry of the factory's list is still the right one.
        layer_->updateRoutePanel();
        EXPECT_EQ(layer_->panelVariant(), c.variant);
        ASSERT_FALSE(factory_.panels.empty());
        EXPECT_EQ(factory_.panels.back(), c.variant);
    }
}

TEST_F(MapControlsLayerTest, WithoutAFactoryThePanelIsAPlainContainerWithTheLastControl) {
    // The factory is removed before the layer is made, so the last control is a spare here as
    // well. It is still expected inside the plain panel, and that panel answers -1 because it has
    // no anchor of its own.
    MapControlFactory::install(nullptr);
    makeLayer();
    EXPECT_TRUE(layer_->updateRoutePanel());
    RoutePanel* panel = layer_->routePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isContainer());
    EXPECT_EQ(&panel->window(), window_.get());
    EXPECT_EQ(layer_->control(K::kLastControl)->parent(), panel);
    EXPECT_EQ(layer_->routePanelAnchor(), -1);
}

TEST_F(MapControlsLayerTest, ThePanelOrTheLastControlAskingForItLaysTheLayerOut) {
    makePlacedLayer();
    // Building the panel may already have asked it for updates, so the count starts here. The two
    // calls that follow each ask the unchanged panel once, and only the second, with the flag
    // raised, reports a new layout.
    const std::int32_t updates = factory_.updates;
    EXPECT_FALSE(layer_->updateRoutePanel());
    factory_.relayout = true;
    EXPECT_TRUE(layer_->updateRoutePanel());
    EXPECT_EQ(factory_.updates, updates + 2);
}

// --- Cursor card ------------------------------------------------------------------------------

TEST_F(MapControlsLayerTest, WithTheCardShownTheWaypointByteSaysWhetherAWaypointStandsThere) {
    const os::Point withWaypoint{100, 200};
    const os::Point without{300, 400};
    services_.waypoints = {withWaypoint};
    makePlacedLayer();
    EXPECT_EQ(fake(K::kWaypointButton).stateByte(), 0xFF) << "no card, no state";

    struct Case {
        os::Point point;
        bool object;
        std::uint8_t state;
    };
    for (const Case& c :
         {Case{withWaypoint, false, 0}, Case{without, true, 1}, Case{withWaypoint, true, 0}}) {
        showCardAt(c.point);
        window_->cursorCard().setObject(c.object);
        layer_->updateRoutePanel();
        EXPECT_EQ(fake(K::kWaypointButton).stateByte(), c.state);
        EXPECT_EQ(fake(K::kEvents).cardObject, c.object ? 1 : 0);
    }
}

// --- Clicks -----------------------------------------------------------------------------------

TEST_F(MapControlsLayerTest, ClicksReachTheWindowsCursorCommandsOrTheControlsOwnAction) {
    makePlacedLayer();
    showCardAt(os::Point{5, 5});
    clickOn(layer_->control(K::kMenuButton));
    clickOn(layer_->control(K::kCursorButton));
    EXPECT_FALSE(window_->cursorCard().hidden());
    // The waypoint button is clicked last because its command hides the card. The check just
    // before it shows that the menu and cursor commands left the card alone.
    clickOn(layer_->control(K::kWaypointButton));
    EXPECT_EQ(window_->cursorCommands,
              (std::vector<std::int32_t>{CursorCommand::kMainMenu, CursorCommand::kCursorScreen,
                                         CursorCommand::kWaypoint}));
    EXPECT_TRUE(window_->cursorCard().hidden()) << "the window ran the waypoint command";
    for (K kind : {K::kMenuButton, K::kCursorButton, K::kWaypointButton}) EXPECT_EQ(fake(kind).taps, 0);

    // The sound button has no cursor command, neither of its own nor in the table, so the click
    // ends in onTap(). The window's list keeps its three entries, which shows that a click takes
    // one path or the other and not both.
    clickOn(layer_->control(K::kSound));
    EXPECT_EQ(fake(K::kSound).taps, 1);
    EXPECT_EQ(window_->cursorCommands.size(), 3u);
}

TEST_F(MapControlsLayerTest, AChosenObjectIsCentredOrFittedWithTheCard) {
    makePlacedLayer();
    const os::Point position = window_->view().center;
    // The target is moved away from the present centre on both axes, so a command that was ignored
    // cannot pass the check by accident.
    const os::Point target{position.x + 5000, position.y - 3000};
    // A widget of the layer that posts the chosen object on a click.
    struct Poster final : ui::Widget {
        using ui::Widget::Widget;
        void onClick(ui::UIEvent& event) override {
            event.postCommand(command);
            event.handled = 1;
        }
        ui::Command* command = nullptr;
    };
    // The poster is a child of the layer, so the command it posts passes through the layer just as
    // one from a real control would.
    Poster poster(layer_.get());
    // Without shape points the object is simply centred: the view moves to the target with
    // rotation 0 and the card stays hidden.
    poster.command = new ChosenObjectCommand(nullptr, target);
    ui::UIEvent first(ui::UIEvent::kClick);
    first.target = &poster;
    ui::Widget::offerEvent(&root_, first);
    EXPECT_EQ(window_->view().center, target);
    EXPECT_EQ(window_->view().rotation, 0);
    EXPECT_TRUE(window_->cursorCard().hidden());

    // A new command is made because the first was given away with the first click. Its two shape
    // points span 200 units around the target, which selects the fitting path: the view takes the
    // command's rotation of 30 and the card appears at the target, marked as having an object.
    auto* shaped = new ChosenObjectCommand(nullptr, target);
    shaped->shapePoints.pushBack(os::Point{target.x - 100, target.y - 100});
    shaped->shapePoints.pushBack(os::Point{target.x + 100, target.y + 100});
    shaped->rotation = 30;
    poster.command = shaped;
    ui::UIEvent second(ui::UIEvent::kClick);
    second.target = &poster;
    ui::Widget::offerEvent(&root_, second);
    EXPECT_EQ(window_->view().rotation, 30);
    EXPECT_FALSE(window_->cursorCard().hidden());
    EXPECT_TRUE(window_->cursorCard().hasObject());
    EXPECT_EQ(window_->cursorCard().point(), target);
}

// --- Focus ------------------------------------------------------------------------------------

TEST_F(MapControlsLayerTest, FocusGoesToTheMenuOrTheCursorButtonUnlessTheFocusedWidgetTakesKeys) {
    struct Case {
        const char* name;
        bool card;
        // The widget focused before: none, a control (taking keys or not),
        // or a widget of the toolkit outside the controls.
        enum { kNone, kControl, kKeyControl, kForeign } before;
        enum { kMenu, kCursor, kUnchanged } after;
    };
    const Case cases[] = {
        {"card hidden", false, Case::kNone, Case::kMenu},
        {"card shown", true, Case::kNone, Case::kCursor},
        {"card shown, a control focused", true, Case::kControl, Case::kCursor},
        {"card hidden, a control taking keys focused", false, Case::kKeyControl, Case::kUnchanged},
        {"card shown, a widget of its own focused", true, Case::kForeign, Case::kUnchanged},
    };
    struct Foreign final : ui::Widget {
        using ui::Widget::Widget;
        bool canFocus(ui::Widget* candidate) override { return candidate == this; }
    };
    makePlacedLayer();
    Foreign foreign(&root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus is cleared between cases, since the one before leaves it on some widget and the
        // cases starting with none depend on there being none.
        root_.clearFocus();
        LayerFakeControl& weather = fake(K::kWeather);
        weather.keys = c.before == Case::kKeyControl;
        ui::Widget* before = nullptr;
        if (c.before == Case::kControl || c.before == Case::kKeyControl) before = &weather;
        if (c.before == Case::kForeign) before = &foreign;
        if (before != nullptr) {
            ASSERT_TRUE(root_.setFocus(before));
        }
        if (c.card)
            showCardAt(os::Point{1, 1});
        else
            window_->cursorCard().setHidden(true);
        layer_->moveFocus();
        // For the unchanged cases the expected widget is the one that was focused before the call,
        // so the comparison also catches a focus that was merely cleared.
        ui::Widget* expected = c.after == Case::kMenu     ? layer_->control(K::kMenuButton)
                               : c.after == Case::kCursor ? layer_->control(K::kCursorButton)
                                                          : before;
        EXPECT_EQ(root_.focusedWidget(), expected);
    }
}

// --- Notices to the buttons -------------------------------------------------------------------

TEST_F(MapControlsLayerTest, NoticesAreOfferedToThePlacedButtonFirst) {
    struct Case {
        const char* name;
        K kind;
        std::int32_t command;
        std::function<void(MapControlsLayer&)> send;
        std::function<bool(const LayerFakeControl&)> acted;
    };
    const Case cases[] = {
        {"updater", K::kUpdate, 43, [](MapControlsLayer& l) { l.updaterStateChanged(43, 0); },
         [](const LayerFakeControl& b) { return b.serviceState == 2; }},
        {"friends balloon", K::kFriends, 45, [](MapControlsLayer& l) { l.friendsBalloon(45, 0); },
         [](const LayerFakeControl& b) { return b.serviceBalloons == 1; }},
        {"friends flag", K::kFriends, 47, [](MapControlsLayer& l) { l.friendsFlag(47, 7); },
         [](const LayerFakeControl& b) { return b.flag == 1; }},
        {"chat", K::kChat, 58, [](MapControlsLayer& l) { l.chatMessageBalloon(58, 0); },
         [](const LayerFakeControl& b) { return b.serviceBalloons == 1; }},
        {"cloud", K::kCloud, 49,
         [](MapControlsLayer& l) { l.cloudBalloon(49, 0, os::String(u"Synchronised")); },
         [](const LayerFakeControl& b) {
             return b.balloons == std::vector<LayerBalloon>{{u"Synchronised", u"", 0}};
         }},
        {"news", K::kNews, 60, [](MapControlsLayer& l) { l.newsArrived(60, 0); },
         [](const LayerFakeControl& b) { return b.newsArrivals == 1; }},
        {"news list", K::kNews, 61, [](MapControlsLayer& l) { l.showNewsList(61, 0); },
         [](const LayerFakeControl& b) { return b.newsLists == 1; }},
        {"route balloon", K::kJams, 32, [](MapControlsLayer& l) { l.updateRouteInfoBar(); },
         [](const LayerFakeControl& b) { return b.balloons.size() == 1; }},
        {"too often", K::kJams, 33, [](MapControlsLayer& l) { l.reportSendTooOften(); },
         [](const LayerFakeControl& b) { return b.balloons.size() == 1; }},
    };
    enum Mode { kActs, kTakesItself, kNotPlaced };
    for (const Case& c : cases) {
        for (Mode mode : {kActs, kTakesItself, kNotPlaced}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            factory_.unplaced.clear();
            if (mode == kNotPlaced) factory_.unplaced.insert(c.kind);
            makePlacedLayer();
            LayerFakeControl& button = fake(c.kind);
            button.takesCommands = mode == kTakesItself;
            c.send(*layer_);
            // Round brackets matter here: they give a vector of zero or one copies of the command,
            // while braces would make a list of two numbers.
            const std::vector<std::int32_t> offered(mode == kNotPlaced ? 0 : 1, c.command);
            EXPECT_EQ(button.offered, offered);
            EXPECT_EQ(c.acted(button), mode == kActs);
            // A fresh layer for each mode starts the counters of its controls from zero, so the
            // checks can compare with 1 instead of a difference.
            layer_.reset();
        }
    }
}

// The notices the map window raises of its own go to their buttons, through
// the window's layer, only where the panel placed the button.
TEST_F(MapControlsLayerTest, TheWindowsNoticesReachOnlyAPlacedButton) {
    NewsEvent event;
    event.hasMessage = true;
    event.title = u"Fresh maps";
    for (bool placed : {true, false}) {
        SCOPED_TRACE(placed);
        factory_.unplaced.clear();
        if (!placed) factory_.unplaced = {K::kNews, K::kUpdate};
        makePlacedLayer();
        layer_->newsNotice(event);
        layer_->updatesAvailable();
        layer_->installationComplete();
        // The installation notice is sent twice on purpose, and a placed button must show both:
        // repeated notices are passed on and not merged into one.
        layer_->installationComplete();
        EXPECT_EQ(fake(K::kNews).newsNotices,
                  placed ? std::vector<std::u16string>{u"Fresh maps"} : std::vector<std::u16string>());
        EXPECT_EQ(fake(K::kUpdate).updatesNotices, placed ? 1 : 0);
        EXPECT_EQ(fake(K::kUpdate).installationNotices, placed ? 2 : 0);
        layer_.reset();
    }
    factory_.unplaced.clear();
    // This part uses the window's own layer. The refresh builds its panel from the same factory,
    // so the unplaced set has to be empty by now. The button pointers are fetched after the
    // refresh.
    window_->refreshControls();
    auto* news = dynamic_cast<LayerFakeControl*>(window_->controls()->control(K::kNews));
    auto* update = dynamic_cast<LayerFakeControl*>(window_->controls()->control(K::kUpdate));
    ASSERT_NE(news, nullptr);
    ASSERT_NE(update, nullptr);
    window_->showNewsBalloon(event);
    window_->showUpdatesAvailable();
    window_->showInstallationComplete();
    EXPECT_EQ(news->newsNotices, std::vector<std::u16string>{u"Fresh maps"});
    EXPECT_EQ(update->updatesNotices, 1);
    EXPECT_EQ(update->installationNotices, 1);
}

// A new chat message: the controls are refreshed, and the messages button
// raises its balloon only while "OrvalisMessageShowBalloon" is on.
TEST_F(MapControlsLayerTest, ANewChatMessageRaisesItsBalloonOnlyWhileTheSettingIsOn) {
    window_->refreshControls();
    auto* chat = dynamic_cast<LayerFakeControl*>(window_->controls()->control(K::kChat));
    ASSERT_NE(chat, nullptr);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        settings::Settings::instance().OrvalisMessageShowBalloon.set(on);
        // Both passes use the same button of the window's layer, so its counters keep growing and
        // the checks work with differences. With the setting off the button is not even offered
        // the command, yet the window still reports the command as handled.
        const std::int32_t before = chat->serviceBalloons;
        const std::size_t offered = chat->offered.size();
        EXPECT_TRUE(window_->onCommand(UiCommand::kChatMessage, 0));
        EXPECT_EQ(chat->serviceBalloons - before, on ? 1 : 0);
        EXPECT_EQ(chat->offered.size() - offered, on ? 1u : 0u) << "offered to the button first";
    }
}

// The cloud button's balloon tells the synchronisation's status when the
// user asks (49 with 0), and on a status change (48) or a login that timed
// out (49 with 1) only while the synchronisation has a problem.
TEST_F(MapControlsLayerTest, TheCloudBalloonTellsTheStatusWhenAskedOrWhenSomethingIsWrong) {
    window_->refreshControls();
    auto* cloud = dynamic_cast<LayerFakeControl*>(window_->controls()->control(K::kCloud));
    ASSERT_NE(cloud, nullptr);
    struct Case {
        std::int32_t command;
        std::intptr_t value;
        std::int32_t state;
        bool shown;
    };
    const Case cases[] = {
        {UiCommand::kCloudBalloon, 0, MapServices::kCloudSynchronised, true},
        {UiCommand::kCloudBalloon, 1, MapServices::kCloudSynchronised, false},
        {UiCommand::kCloudBalloon, 1, MapServices::kCloudProblems, true},
        {UiCommand::kCloudRefresh, 0, MapServices::kCloudSyncing, false},
        {UiCommand::kCloudRefresh, 0, MapServices::kCloudProblems, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " " << c.value << " state " << c.state);
        // The state is set before the command because it is asked for when the command runs. The
        // status text goes into the balloon's title, with an empty body and a time of 0. Syncing
        // does not count as a problem, so a refresh in that state stays silent.
        services_.cloud = c.state;
        cloud->balloons.clear();
        EXPECT_TRUE(window_->onCommand(c.command, c.value));
        const std::vector<LayerBalloon> shown = {{u"Synchronization error", u"", 0}};
        EXPECT_EQ(cloud->balloons, c.shown ? shown : std::vector<LayerBalloon>());
    }
}

// The status calls and the waypoint byte have no fallback: if the panel left the control out, they
// are dropped. The log then stays empty and the byte keeps its 0xFF.
TEST_F(MapControlsLayerTest, TheStatusBalloonAndTheWaypointByteReachOnlyAPlacedControl) {
    for (bool placed : {true, false}) {
        SCOPED_TRACE(placed);
        factory_.unplaced.clear();
        if (!placed) factory_.unplaced = {K::kStatusBalloon, K::kWaypointButton};
        makePlacedLayer();
        const os::StatusFlagsRef flags = os::StatusFlags::make();
        layer_->beginStatus(os::String(u"Loading"), os::String(u"Maps"), flags);
        layer_->setStatusValue(5, flags);
        layer_->setStatusText(os::String(u"Indexing"));
        layer_->endStatus();
        layer_->setWaypointState(1);
        const std::vector<std::u16string> shown = {u"begin Loading", u"value 5", u"text Indexing", u"end"};
        EXPECT_EQ(fake(K::kStatusBalloon).statusLog, placed ? shown : std::vector<std::u16string>());
        EXPECT_EQ(fake(K::kWaypointButton).stateByte(), placed ? 1 : 0xFF);
        layer_.reset();
    }
}

TEST_F(MapControlsLayerTest, TheBalloonTimeIsThreeTimesTheLongerHideTimeAtMostTwoMinutes) {
    struct Case {
        std::int32_t menu;
        std::int32_t buttons;
        std::int32_t seconds;
    };
    settings::Settings& s = settings::Settings::instance();
    // The times 10 and 20 give 3 * 20 = 60, while 10 and 50 would give 150 and are cut to 120. Two
    // values of 40 reach 120 exactly, and two zeros give 0, so there is no lower limit. The
    // function is static and needs no layer.
    for (const Case& c :
         {Case{10, 20, 60}, Case{10, 50, 120}, Case{30, 0, 90}, Case{0, 0, 0}, Case{40, 40, 120}}) {
        s.HideMenuTime.set(c.menu);
        s.HideButtonsTime.set(c.buttons);
        EXPECT_EQ(MapControlsLayer::statusBalloonTime(), c.seconds) << c.menu << " " << c.buttons;
    }
}

// The threshold is a percentage of the remaining time and the minimum is in minutes; passing
// either one is enough, but equality is not. With 6000 seconds left, 600 in traffic are 10 percent
// and are shown, while 300 are exactly 5 percent and are not. With 36000 left, 1200 are about 3
// percent, so they are shown only because 20 minutes exceed a minimum of 15.
TEST_F(MapControlsLayerTest, TheRouteBalloonAddsTheTrafficPenaltyWhenItCounts) {
    struct Case {
        const char* name;
        std::int32_t remaining;
        std::int32_t inTraffic;
        bool show;
        std::int32_t threshold;
        std::int32_t alwaysMin;
        std::u16string text;
    };
    const std::u16string plain = u"Jams: 5";
    const Case cases[] = {
        {"share above the threshold", 6000, 600, true, 5, 30,
         u"Jams: 5\nTime left 1h 40m, time in traffic 10min"},
        {"penalty switched off", 6000, 600, false, 5, 30, plain},
        {"no route", -1, 600, true, 5, 30, plain},
        {"nothing left", 0, 600, true, 5, 30, plain},
        {"share just at the threshold", 6000, 300, true, 5, 30, plain},
        {"small share, short", 36000, 1200, true, 5, 30, plain},
        {"small share, longer than the minimum", 36000, 1200, true, 5, 15,
         u"Jams: 5\nTime left 10h, time in traffic 20min"},
        {"small share, just the minimum", 36000, 900, true, 5, 15, plain},
    };
    settings::Settings& s = settings::Settings::instance();
    // These two times make the balloon time 3 * 20 = 60 seconds, the value expected in every case
    // below. The title and the first line of the text come from the fake button itself.
    s.HideMenuTime.set(10);
    s.HideButtonsTime.set(20);
    makePlacedLayer();
    LayerFakeControl& jams = fake(K::kJams);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.routes->remaining = c.remaining;
        app_.routes->inTraffic = c.inTraffic;
        s.ShowTrafficJamsRoutePenalty.set(c.show);
        s.TrafficJamRoutePenaltyThreshold.set(c.threshold);
        s.TrafficJamRoutePenaltyAlwaysShowMin.set(c.alwaysMin);
        jams.balloons.clear();
        layer_->updateRouteInfoBar();
        EXPECT_EQ(jams.balloons, (std::vector<LayerBalloon>{{u"Traffic", c.text, 60}}));
    }
}

TEST_F(MapControlsLayerTest, SendingTooOftenShowsItsBalloonOnTheJamsButton) {
    makePlacedLayer();
    // The message is sent as the title with an empty text and a time of 0, unlike the route
    // balloon, which uses the computed time.
    layer_->reportSendTooOften();
    EXPECT_EQ(fake(K::kJams).balloons,
              (std::vector<LayerBalloon>{{u"You can't send info to server too often.", u"", 0}}));
}

// --- Fixes and the rebuild --------------------------------------------------------------------

TEST_F(MapControlsLayerTest, FixesGiveTheLanesToTheGaugeAndAChangeRelaysThePanel) {
    makePlacedLayer();
    app::FixDispatcher* fixes = app_.fixDispatcher();
    ASSERT_NE(fixes, nullptr);
    // Subscribing delivers the current fix immediately, so the gauge gets lanes once before any
    // fix is sent by the test. The counts that follow start from that one.
    layer_->subscribe();
    LayerFakeControl& lanes = fake(K::kLanesGauge);
    EXPECT_EQ(lanes.lanesGiven, 1) << "the current fix is sent at once";

    const std::int32_t updates = factory_.updates;
    app::GpsFix fix;
    fixes->deliverFix(fix, -1);
    EXPECT_EQ(lanes.lanesGiven, 2);
    EXPECT_EQ(factory_.updates, updates) << "still no lanes";
    // The lanes come from the route manager and not from the fix, so the same empty fix can be
    // sent throughout. Going from 0 to 3 lanes updates the panel once, staying at 3 does nothing,
    // and returning to 0 updates it again, which makes two in total.
    app_.routes->laneCount = 3;
    fixes->deliverFix(fix, -1);
    EXPECT_EQ(lanes.laneCount, 3);
    EXPECT_EQ(factory_.updates, updates + 1);
    fixes->deliverFix(fix, -1);
    EXPECT_EQ(factory_.updates, updates + 1) << "the lanes stayed";
    app_.routes->laneCount = 0;
    fixes->deliverFix(fix, -1);
    EXPECT_EQ(factory_.updates, updates + 2);

    layer_.reset();
    // The layer must have left the dispatcher when it was destroyed; otherwise this delivery would
    // call into a deleted object.
    fixes->deliverFix(fix, -1);  // nobody is left to hear it
}

TEST_F(MapControlsLayerTest, ASkinChangeMakesEveryControlAgain) {
    makePlacedLayer();
    // The table has 38 slots, three of which the layer fills itself, so this count is 35. After
    // the change the factory has made 105: the first set of this layer, its second, and the
    // window's new one. The 70 deletions are the old sets of the two layers.
    const std::size_t made = factory_.made.size();
    layerDeletions().clear();
    app::AppListener::notifySkinChanged();
    // The window's own layer, a listener too, makes as many again.
    ASSERT_NE(window_->controls(), nullptr);
    EXPECT_EQ(factory_.made.size(), 3 * made);
    EXPECT_EQ(layerDeletions().size(), 2 * made) << "the old controls are gone";
    // The rebuild drops the panel and leaves the new controls directly under the layer. Resetting
    // the variant is what makes the next updateRoutePanel() build a panel even though the screen
    // has not turned. Pointers to controls taken before the change are no longer valid.
    EXPECT_EQ(layer_->panelVariant(), MapControlsLayer::kNoPanel);
    EXPECT_EQ(layer_->routePanel(), nullptr);
    for (const MapControlSlot& slot : mapControlTable())
        EXPECT_EQ(layer_->control(slot.kind)->parent(), layer_.get());

    EXPECT_TRUE(layer_->updateRoutePanel());
    EXPECT_EQ(layer_->panelVariant(), MapControlsLayer::kLandscape);
    EXPECT_TRUE(layer_->isPlaced(K::kMenuButton));
}

}  // namespace
}  // namespace screens
