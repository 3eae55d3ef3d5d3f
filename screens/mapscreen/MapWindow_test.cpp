// The map window over the demo town in the default skin, on a fake clock and
// fake timers with injected input: when frames are drawn and how, the drag
// thresholds, the bottom strip's rotation, the wheel's catch-up, the stored
// view and the timers.  The whole screen is saved in look/ top-down and
// tilted (map_window_town_top_down.png, map_window_town_tilted.png).
#include "screens/mapscreen/MapWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/fixdispatch/PositionSimulation.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietTraffic.h"
#include "base/collections/List.h"
#include "base/system/Clock.h"
#include "base/testing/Printers.h"
#include "base/text/Encoding.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/Map.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/RecordingFrameParts.h"
#include "screens/gauges/testing/FixedGauges.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/UpcomingWarnings.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "screens/mapscreen/services/FriendScreens.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/KeyBindings.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using render::testing::DemoTownFrame;

std::int32_t pixelsDiffering(const graphics::Painter& a, const graphics::Painter& b) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            n += a.target->pixel32(x, y)[0] != b.target->pixel32(x, y)[0];
    return n;
}

class MapWindowOnTown : public testing::TownMapWindowTest {
protected:
    // A paint as the window layer runs it: the first shows the background
    // only.
    void paint() { window_->paint(page_); }
    void frame() {
        paint();
        if (window_->framesDrawn() == 0) paint();
    }

    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(MapWindowOnTown, TheFirstPaintShowsTheBackgroundAndTheNextTheTown) {
    EXPECT_EQ(host_->mapsInitialized, 1);
    EXPECT_EQ(host_->finished, 1);
    paint();
    EXPECT_EQ(window_->framesDrawn(), 0u);
    const graphics::Color background = page_.target->pixel32(0, 0)[0];
    EXPECT_EQ(pixelsOtherThan(page_, {0, 0, kWidth, kHeight}, background), 0);
    paint();
    EXPECT_EQ(window_->framesDrawn(), 1u);
    EXPECT_TRUE(window_->frameComplete());
    graphics::testing::saveForLooking(page_, "map_window_town_top_down");
    EXPECT_GT(pixelsOtherThan(page_, {0, 0, kWidth, kHeight}, background), kWidth * kHeight / 20)
        << "the town's streets and blocks are missing";
    // Nothing changed: no frame is needed.
    EXPECT_FALSE(window_->needsRepaint(os::Rect(0, 0, kWidth, kHeight)));
}

// Dropping the view's drawing (a new POI filter, names in another
// language) drops every label tile too, so that the next frame decodes the
// points anew, and asks for that frame.
TEST_F(MapWindowOnTown, FlushingTheViewDropsItsLabelTilesAndRedraws) {
    paint();
    paint();
    auto layout = std::make_unique<render::testing::RecordingLabelLayout>();
    render::testing::RecordingLabelLayout& labels = *layout;
    window_->renderContext().setLabelLayout(std::move(layout));
    EXPECT_FALSE(window_->needsRepaint(os::Rect(0, 0, kWidth, kHeight)));
    window_->flushMapView();
    EXPECT_NE(std::find(labels.calls.begin(), labels.calls.end(), "detach"), labels.calls.end());
    EXPECT_TRUE(window_->needsRepaint(os::Rect(0, 0, kWidth, kHeight)));
}

// Traffic that closes every road of every map, in both directions.
class ClosedRoads final : public app::testing::QuietTrafficSource {
public:
    class OneMap final : public app::testing::QuietTrafficSource {
    public:
        std::int32_t jamLevel(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
            a = 1;
            b = 1;
            return 4;
        }
        bool hasData(std::int32_t) override { return true; }
    };
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t, std::int32_t) override {
        ++mapsAsked;
        return std::make_unique<OneMap>();
    }
    std::int32_t mapsAsked = 0;
};

// Installed for the test's length.
class JamsOnTheMap final : public MapServices {
public:
    JamsOnTheMap() { MapServices::install(this); }
    ~JamsOnTheMap() { MapServices::install(nullptr); }
    app::TrafficSource* shownJams() const override { return shown; }
    app::TrafficSource* shown = nullptr;
};

// The window hands the frame the traffic the map services show: side lines
// beside the closed roads, gone once no traffic is shown.
TEST_F(MapWindowOnTown, ShownJamsLineTheRoadsAndGoWhenNoLongerShown) {
    JamsOnTheMap services;
    window_->renderContext().setShowJams(true);
    frame();
    const std::vector<std::uint32_t> plain = graphics::testing::pixelsOf(page_);

    ClosedRoads closed;
    services.shown = &closed;
    window_->flushMapView();
    paint();
    EXPECT_GT(closed.mapsAsked, 0) << "the frame never asked the shown traffic for its maps";
    const std::vector<std::uint32_t> jammed = graphics::testing::pixelsOf(page_);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) changed += plain[i] != jammed[i] ? 1 : 0;
    EXPECT_GT(changed, plain.size() / 100) << "no side lines beside the closed roads";
    graphics::testing::saveForLooking(page_, "map_window_town_closed_roads");

    services.shown = nullptr;
    window_->flushMapView();
    paint();
    EXPECT_EQ(graphics::testing::pixelsOf(page_), plain) << "the side lines stayed";
}

TEST_F(MapWindowOnTown, TheTiltedViewDrawsThroughTheBuffer) {
    window_->setMapView(1);
    EXPECT_EQ(settings::Settings::instance().MapView.get(), 1);
    frame();
    frame();
    graphics::testing::saveForLooking(page_, "map_window_town_tilted");
    ASSERT_NE(window_->mapBuffer(), nullptr);
    EXPECT_EQ(pixelsDiffering(page_, *window_->mapBuffer()), 0);
    const graphics::Color sky = page_.target->pixel32(kWidth / 2, 2)[0];
    const graphics::Color ground = page_.target->pixel32(kWidth / 2, kHeight - 2)[0];
    EXPECT_NE(sky, ground);
}

// While GPS is on the vehicle's marker stands on its matched position, in
// the top-down view over the map and in the tilted view between the road
// rows; with GPS off nothing is drawn for it.  Both views go to look/
// (map_window_vehicle_marker_*.png).
TEST_F(MapWindowOnTown, TheVehicleMarkerStandsOnTheMatchedPositionWhileGpsIsOn) {
    app::testing::FakeVehiclePosition vehicle;
    host_->vehicle = &vehicle;
    settings::Settings::instance().SmoothZoom.set(false);
    for (const std::int32_t tilted : {0, 1}) {
        SCOPED_TRACE(tilted ? "tilted" : "top-down");
        window_->setMapView(tilted);
        const os::Point at = window_->view().center;
        vehicle.place(at);
        vehicle.fix.flags |= app::MatchedFix::kRouteHeading;
        vehicle.fix.routeHeading = 45.0f;
        vehicle.currentFlags = 0x103;
        graphics::Painter off{graphics::Argb32, kWidth, kHeight};
        for (const bool on : {false, true}) {
            vehicle.connected = on;
            window_->markMapDirty();
            frame();
            frame();
            if (!on) graphics::Painter::blitRect(page_, off, 0, 0, kWidth, kHeight, 0, 0);
        }
        graphics::testing::saveForLooking(page_, tilted ? "map_window_vehicle_marker_tilted"
                                                        : "map_window_vehicle_marker_top_down");
        const os::Point p = window_->frameView().mapToScreenClipped(at, nullptr);
        std::int32_t near = 0, far = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                if (page_.target->pixel32(x, y)[0] == off.target->pixel32(x, y)[0]) continue;
                (std::abs(x - p.x) <= 40 && std::abs(y - p.y) <= 40 ? near : far) += 1;
            }
        }
        EXPECT_GT(near, 40) << "no marker about (" << p.x << ", " << p.y << ")";
        EXPECT_EQ(far, 0) << "the marker drew away from its position";
    }
    host_->vehicle = nullptr;
}

// With the GL scene lit and models drawn out to the street level, the tilted
// street view draws the town's buildings through the window's own 3D scene
// state; the model distance setting and
// the view decide its flags, a stored distance out of range is put back to
// the default, and the top-down view stays flat.  The whole screen goes to
// look/ (map_window_town_tilted_gl.png).
TEST_F(MapWindowOnTown, TheTiltedStreetViewDrawsItsBuildingsThroughGL) {
    ASSERT_TRUE(town_->useGL()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    settings::Settings& s = settings::Settings::instance();
    using render::MapDrawStateGL;
    // Models out to the street level; every frame at the level asked for.
    s.glDraw3DSceneDistance.set(6);
    s.SmoothZoom.set(false);
    frame();
    ASSERT_NE(window_->scene3D(), nullptr) << "no 3D scene state although GL is there";
    EXPECT_NE(window_->scene3D()->flags() & MapDrawStateGL::kFlatOnly, 0u) << "the top-down view drew 3D";

    window_->setMapView(1);
    frame();
    frame();
    EXPECT_EQ(window_->scene3D()->flags() & MapDrawStateGL::kFlatOnly, 0u);
    EXPECT_GT(render::RenderCounters::at(render::RenderCounters::k3DRenderingTrianglesCount), 0u)
        << "no building went through GL";
    graphics::testing::saveForLooking(page_, "map_window_town_tilted_gl");

    // Distance levels: 0 draws no models; 1 only at levels up to 0; the
    // street level (4) needs 5 or more; a stored 9 reads, and is stored, as 3.
    struct Case {
        std::uint32_t distance;
        float level;
        bool flat;
        std::uint32_t stored;
    };
    for (const Case& c :
         {Case{0, 0, true, 0}, Case{1, 0, false, 1}, Case{1, 1, true, 1},
          Case{4, DemoTownFrame::kStreetLevel, true, 4}, Case{5, DemoTownFrame::kStreetLevel, false, 5},
          Case{9, 2, false, 3}, Case{9, 3, true, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.distance << " at " << c.level);
        s.glDraw3DSceneDistance.set(c.distance);
        window_->setLevel(static_cast<std::int32_t>(c.level), false);
        frame();
        frame();
        EXPECT_EQ(window_->frameView().level, c.level);
        EXPECT_EQ((window_->scene3D()->flags() & MapDrawStateGL::kFlatOnly) != 0, c.flat);
        EXPECT_EQ(s.glDraw3DSceneDistance.get(), c.stored);
    }
}

// A small pan redraws only the uncovered strips over a shifted copy of the
// last picture; the result is the full frame of the panned view.
TEST_F(MapWindowOnTown, APartialPanFrameEqualsAFullFrameOfThePannedView) {
    struct Case {
        std::int32_t dx, dy;
        bool partial;
    };
    for (const Case& c :
         {Case{30, 0, true}, Case{-25, 40, true}, Case{0, -30, true}, Case{kWidth / 2, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        frame();
        window_->pointerDown(400, 200);
        window_->pointerMove(400 + c.dx, 200 + c.dy, 1);
        paint();
        EXPECT_EQ(window_->lastFramePartial(), c.partial);
        window_->pointerUp(400 + c.dx, 200 + c.dy);
        const graphics::Painter shifted(page_);
        graphics::Painter full(graphics::Argb32, kWidth, kHeight);
        window_->markMapDirty();
        window_->paint(full);
        EXPECT_FALSE(window_->lastFramePartial());
        // Lines that cross a strip's edge are drawn again in the strip with
        // their ends clipped there, so a few pixels along the edges may
        // differ; anything beyond that is a misplaced copy.
        EXPECT_LT(pixelsDiffering(shifted, full), kWidth * kHeight / 25);
    }
}

TEST_F(MapWindowOnTown, DragsPanOnlyBeyondFourTimesTheSkinScale) {
    frame();
    const os::Point before = window_->view().center;
    window_->pointerDown(300, 200);
    window_->pointerMove(304, 196, 1);
    EXPECT_EQ(window_->dragState(), MapWindow::kPressed);
    window_->pointerMove(305, 200, 1);
    EXPECT_EQ(window_->dragState(), MapWindow::kPanning);
    paint();
    EXPECT_FALSE(window_->view().center == before);
    // The last move asks for a full frame once the finger rests.
    EXPECT_GE(window_->timer(MapWindow::kDragSettleTimer), 0);
    window_->pointerUp(305, 200);
    EXPECT_EQ(window_->dragState(), MapWindow::kIdle);
}

TEST_F(MapWindowOnTown, APressAndReleaseInPlaceMovesNothingAndShowsTheCard) {
    frame();
    const os::Point before = window_->view().center;
    window_->pointerDown(300, 200);
    window_->pointerUp(300, 200);
    EXPECT_TRUE(window_->view().center == before);
    EXPECT_TRUE(window_->mapDirty());
    EXPECT_FALSE(window_->cursorCard().hidden());
    os::Point card;
    ASSERT_TRUE(window_->cursorPoint(card));
    // A second tap on the map hides the card again.
    window_->pointerDown(500, 300);
    window_->pointerUp(500, 300);
    EXPECT_TRUE(window_->cursorCard().hidden());
}

// The strip along the bottom, as tall as the menu button, turns the map by
// a sideways slide.
TEST_F(MapWindowOnTown, TheBottomStripRotatesBySidewaysSlides) {
    window_->setScreenSize(480, 272);
    frame();
    const std::int32_t strip = ui::Toolkit::imageCache()->imageSize(graphics::img::kMbMenu).y;
    ASSERT_GT(strip, 0);
    const std::int32_t y = 272 - strip / 2;
    struct Case {
        std::int32_t dx, dy;
        std::int32_t state;
    };
    for (const Case& c : {Case{100, -10, MapWindow::kRotating}, Case{100, -50, MapWindow::kPanning}}) {
        window_->pointerDown(200, y);
        EXPECT_EQ(window_->dragState(), MapWindow::kPressedInStrip);
        window_->pointerMove(200 + c.dx, y + c.dy, 1);
        EXPECT_EQ(window_->dragState(), c.state) << c.dx << "," << c.dy;
        window_->pointerUp(200 + c.dx, y + c.dy);
    }
    // On a 480-pixel screen a degree is a pixel: 10 px right is 10 whole
    // degrees, capped at 4, plus one: 5 degrees less; 1 px left one more.
    window_->setRotation(90, true, false);
    window_->pointerDown(200, y);
    window_->pointerMove(300, y - 5, 1);
    ASSERT_EQ(window_->dragState(), MapWindow::kRotating);
    const std::int32_t start = window_->view().rotation;
    window_->pointerMove(300 + 10 - 100, y - 5, 1);
    EXPECT_EQ(window_->view().rotation, start - 5);
    EXPECT_TRUE(window_->manualRotation());
}

// Wheel steps faster than frames never run more than a level ahead of what
// was drawn before the next step is taken.
TEST_F(MapWindowOnTown, WheelStepsCatchUpWithTheDrawnLevel) {
    frame();
    const auto drawn = static_cast<std::int32_t>(window_->frameView().scaleLevel());
    window_->onWheel(1);
    window_->onWheel(1);
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), drawn - 2);
    window_->onWheel(1);
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), drawn - 2);
    EXPECT_EQ(settings::Settings::instance().MapZoom.get(), static_cast<std::uint32_t>(drawn - 2));
    // Zooming out catches up first (to one level under the drawn one), then
    // steps.
    window_->onWheel(-1);
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), drawn);
}

TEST_F(MapWindowOnTown, RepeatedZoomKeysStepOnlyAfterTheRepeatDelay) {
    frame();
    const auto level = static_cast<std::int32_t>(window_->view().scaleLevel());
    window_->onRepeatZoomOut();
    clock_.set(1000 + MapWindow::kRepeatDelay - 1 + 1000);
    window_->onRepeatZoomOut();
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), level + 2);
    clock_.set(2000 + MapWindow::kRepeatDelay - 2);
    window_->onRepeatZoomOut();
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), level + 2);
}

TEST_F(MapWindowOnTown, TheStoredViewIsTheSettingsHalved) {
    settings::Settings& s = settings::Settings::instance();
    s.MapXc.set(200);
    s.MapYc.set(-101);
    s.MapZoom.set(5);
    openWindow();
    EXPECT_EQ(window_->view().center.x, 100);
    EXPECT_EQ(window_->view().center.y, -51);
    EXPECT_EQ(window_->view().scaleLevel(), 5u);
}

TEST_F(MapWindowOnTown, TimersFollowTheirSettings) {
    settings::Settings& s = settings::Settings::instance();
    // 0 seconds: neither the buttons hide nor does browsing end by itself.
    EXPECT_LT(window_->timer(MapWindow::kHideButtonsTimer), 0);
    s.FollowObjectTime.set(0);
    window_->enterBrowse();
    EXPECT_LT(window_->timer(MapWindow::kBrowseTimer), 0);
    s.FollowObjectTime.set(5);
    s.HideButtonsTime.set(3);
    window_->enterBrowse();
    ASSERT_GE(window_->timer(MapWindow::kBrowseTimer), 0);
    window_->resume();
    EXPECT_FALSE(window_->buttonsHidden());
    EXPECT_EQ(timers_.period(window_->timer(MapWindow::kHideButtonsTimer)), 3000u);
    timers_.advance(5000);
    EXPECT_FALSE(window_->browsing());
}

TEST_F(MapWindowOnTown, MenuCommandsRefreshAndInvertTheirSettings) {
    settings::Settings& s = settings::Settings::instance();
    bool close = false;
    const bool clock = s.ClockFormat24H.get();
    window_->runCommand(MenuCommand::kClockFormat, close);
    EXPECT_TRUE(close);
    EXPECT_NE(s.ClockFormat24H.get(), clock);
    window_->runCommand(MenuCommand::kClockFormat, close);
    EXPECT_EQ(s.ClockFormat24H.get(), clock);
    // The plain view while the view is plain already changes nothing.
    s.MapView.set(0);
    window_->runCommand(MenuCommand::kPlainView, close);
    EXPECT_EQ(s.MapView.get(), 0);
    window_->runCommand(MenuCommand::kPanoramicView, close);
    EXPECT_EQ(s.MapView.get(), 1);
}

// The friends button's menu opens the friends screens and the chats
// screen; its "Information" posts the message that has the friends button
// tell the service's state.
class RecordingFriendScreens final : public FriendScreens, public ChatScreens {
public:
    RecordingFriendScreens() {
        FriendScreens::install(this);
        ChatScreens::install(this);
    }
    ~RecordingFriendScreens() override {
        FriendScreens::install(nullptr);
        ChatScreens::install(nullptr);
    }
    void showFriends() override { opened.push_back("friends"); }
    void findFriends() override { opened.push_back("find"); }
    void showFriendshipRequests() override { opened.push_back("requests"); }
    void showGroups() override { opened.push_back("groups"); }
    void openChats() override { opened.push_back("chats"); }
    std::vector<std::string> opened;
};

TEST_F(MapWindowOnTown, TheFriendsMenusCommandsOpenTheFriendsScreens) {
    app::testing::TestApplication application;
    application.host().start();
    RecordingFriendScreens screens;
    bool close = false;
    for (const std::uint16_t command :
         {MenuCommand::kFriendsList, MenuCommand::kFindFriends, MenuCommand::kFriendshipRequests,
          MenuCommand::kGroups, MenuCommand::kChats})
        window_->runCommand(command, close);
    EXPECT_EQ(screens.opened, (std::vector<std::string>{"friends", "find", "requests", "groups", "chats"}));

    application.takeLog();
    window_->runCommand(MenuCommand::kFriendsInformation, close);
    EXPECT_TRUE(close);
    app::testing::pumpAll(application.host().pump());
    EXPECT_EQ(application.takeLog(), std::vector<std::string>{"handleCommand 47 0"});
}

// The traffic menu's "Update now" asks the traffic, and then the road
// events, for an update while a traffic module is there (it may have gone
// since the menu was built); its "Information" posts the message that has
// the jams button tell the traffic's state in its balloon.
class TrafficToUpdate final : public MapServices {
public:
    TrafficToUpdate() { MapServices::install(this); }
    ~TrafficToUpdate() { MapServices::install(nullptr); }
    bool hasTrafficModule() const override { return module; }
    void updateTrafficNow() override { ++updates; }
    bool module = false;
    std::int32_t updates = 0;
};

TEST_F(MapWindowOnTown, TheJamsMenusUpdateAndInformationCommands) {
    app::testing::TestApplication application;
    application.host().start();
    TrafficToUpdate services;
    bool close = false;
    window_->runCommand(MenuCommand::kJamsUpdateNow, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(services.updates, 0) << "no traffic module, nothing to update";
    services.module = true;
    window_->runCommand(MenuCommand::kJamsUpdateNow, close);
    EXPECT_EQ(services.updates, 1);

    application.takeLog();
    window_->runCommand(MenuCommand::kJamsInformation, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(services.updates, 1);
    app::testing::pumpAll(application.host().pump());
    EXPECT_EQ(application.takeLog(), std::vector<std::string>{"handleCommand 32 0"});
}

// The GPS menu's "Settings" opens the page registered for its command, once
// per command; without one it opens nothing.
TEST_F(MapWindowOnTown, TheGpsSettingsCommandOpensItsRegisteredPage) {
    SettingsPageRegistry& pages = SettingsPageRegistry::instance();
    bool close = false;
    window_->runCommand(MenuCommand::kGpsSettings, close);
    EXPECT_TRUE(close);
    int gps = 0;
    pages.add(MenuCommand::kGpsSettings, [&gps] {
        ++gps;
        return false;
    });
    window_->menuReceiver()->onMenuCommand(MenuCommand::kGpsSettings, close);
    window_->runCommand(MenuCommand::kClockFormat, close);
    pages.clear();
    window_->runCommand(MenuCommand::kGpsSettings, close);
    EXPECT_EQ(gps, 1);
}

// Cursor commands other than the menus need the card; 10 is 14.
TEST_F(MapWindowOnTown, CursorCommandsNeedTheCardExceptTheMenus) {
    struct Case {
        std::int32_t command;
        bool withHiddenCard;
    };
    for (const Case& c :
         {Case{CursorCommand::kCursorScreenAlias, false}, Case{CursorCommand::kCursorScreen, false},
          Case{CursorCommand::kRouteTo, false}, Case{CursorCommand::kWaypoint, false},
          Case{CursorCommand::kFindMenu, true}, Case{CursorCommand::kMainMenu, true}}) {
        window_->hideCursorCard();
        EXPECT_EQ(window_->onCursorCommand(c.command), c.withHiddenCard) << c.command;
        window_->showObjectAt(window_->view().center, 10.0f);
        EXPECT_TRUE(window_->onCursorCommand(c.command)) << c.command;
    }
    EXPECT_TRUE(window_->runMapCommand(MapCommand::kRedraw, 0));
    EXPECT_FALSE(window_->runMapCommand(9, 0));
    EXPECT_FALSE(window_->runMapCommand(19, 0));
}

// The free map rectangle leaves out the largest remainder around each
// control over the map.
TEST_F(MapWindowOnTown, TheFreeMapRectangleAvoidsTheControls) {
    os::Vector<os::Rect> rects;
    rects.pushBack(os::Rect(0, 0, kWidth, 60));
    rects.pushBack(os::Rect(0, 0, 100, kHeight));
    window_->setCoveringRects(rects);
    window_->computeFreeMapRect();
    EXPECT_EQ(window_->freeMapRect(), os::Rect(100, 60, kWidth, kHeight));
    os::Vector<os::Rect> side;
    side.pushBack(os::Rect(kWidth - 80, 200, kWidth, 260));
    window_->setCoveringRects(side);
    window_->computeFreeMapRect();
    EXPECT_EQ(window_->freeMapRect(), os::Rect(0, 0, kWidth - 80, kHeight));
}

// The window layer's wheel, the key actions and the popup menus reach the
// map's own operations.
TEST_F(MapWindowOnTown, TheWheelKeyActionsAndMenusReachTheMap) {
    // Zoom steps with automatic zoom on would enter browse mode, which the
    // first step back leaves.
    settings::Settings::instance().AutoZoom.set(false);
    frame();
    const auto level = static_cast<std::int32_t>(window_->view().scaleLevel());
    EXPECT_TRUE(window_->wheel(1));
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), level - 1);
    EXPECT_TRUE(window_->runAction(PageDlg::kActionDecrease));
    EXPECT_EQ(static_cast<std::int32_t>(window_->view().scaleLevel()), level);
    // Closing steps back: the card goes, the window stays.
    window_->showObjectAt(window_->view().center, 10.0f);
    EXPECT_TRUE(window_->runAction(PageDlg::kActionClose));
    EXPECT_TRUE(window_->cursorCard().hidden());
    EXPECT_FALSE(window_->closed);
    EXPECT_EQ(host_->quits, 0);
    // Without a card or browsing it asks to quit.
    window_->runAction(PageDlg::kActionClose);
    EXPECT_EQ(host_->quits, 10);
    // A menu's choice is a map command.
    const bool clock = settings::Settings::instance().ClockFormat24H.get();
    bool close = false;
    ASSERT_EQ(window_->menuReceiver(), static_cast<ui::MenuOwner*>(window_.get()));
    window_->menuReceiver()->onMenuCommand(MenuCommand::kClockFormat, close);
    EXPECT_TRUE(close);
    EXPECT_NE(settings::Settings::instance().ClockFormat24H.get(), clock);
}

// Commands 4154 to 4156 let the user pick the field of route gauge 0, 1 or
// 2 among the map screen's; the pick goes into its item of MapGauges, and
// no pick leaves it alone.
TEST_F(MapWindowOnTown, TheRouteGaugeCommandsPickTheirGaugesField) {
    testing::FixedGauges gauges(
        {{u"eta_final", u"17:40", u"", u"Arrival"}, {u"speed", u"50", u"km/h", u"Speed"}});
    GaugeKind* offered = nullptr;
    std::uint32_t mask = 0;
    GaugeKind* pick = gauges.registry().findField(os::String(u"speed"));
    window_->setGaugePicker([&](GaugeKind*& current, bool&, std::uint32_t asked) {
        offered = current;
        mask = asked;
        if (pick == nullptr) return false;
        current = pick;
        return true;
    });
    os::StringListSetting& items = settings::Settings::instance().MapGauges;
    bool close = false;
    window_->runCommand(MenuCommand::kRouteGauge2, close);
    EXPECT_EQ(offered, gauges.registry().findField(os::String(u"eta_final"))) << "the slot's own field";
    EXPECT_EQ(mask, GaugeRegistry::kMapScreen);
    EXPECT_EQ(os::testing::toUtf8(items.getAt(2, os::String())), "speed");
    EXPECT_EQ(os::testing::toUtf8(items.getAt(0, os::String())), "") << "the other items stay";
    pick = nullptr;
    window_->runCommand(MenuCommand::kRouteGauge2, close);
    EXPECT_EQ(offered, gauges.registry().findField(os::String(u"speed"))) << "the stored field";
    EXPECT_EQ(os::testing::toUtf8(items.getAt(2, os::String())), "speed") << "nothing picked";
}

// The pages switch the map between its two views through the window.
TEST_F(MapWindowOnTown, ThePagesSwitchTheMapsViews) {
    EXPECT_TRUE(window_->isTopDown());
    EXPECT_TRUE(window_->showTiltedView());
    EXPECT_FALSE(window_->isTopDown());
    EXPECT_EQ(settings::Settings::instance().MapView.get(), 1);
    EXPECT_TRUE(window_->showTopDownView());
    EXPECT_FALSE(window_->showTopDownView()) << "already top-down";
    EXPECT_EQ(settings::Settings::instance().MapView.get(), 0);
}

// The window owns the controls over the map: a refresh lays them out for
// the screen's shape, and the free map rectangle follows them.
TEST_F(MapWindowOnTown, TheControlsLayerFollowsTheScreensShape) {
    ASSERT_NE(window_->controls(), nullptr);
    window_->refreshControls();
    EXPECT_EQ(window_->controls()->panelVariant(), 3) << "landscape, no route";
    window_->setScreenSize(kHeight, kWidth);
    EXPECT_EQ(window_->controls()->panelVariant(), 1) << "portrait, no route";
    // Without controls made by a later module every slot is a hidden spare:
    // nothing covers the map.
    EXPECT_EQ(window_->freeMapRect(), os::Rect(0, 0, kHeight, kWidth));
}

// The waypoint command saves a waypoint where there is none and removes the
// one there otherwise; a changed store redraws the map.
TEST_F(MapWindowOnTown, TheWaypointCommandSavesOrRemoves) {
    struct WaypointServices final : MapServices {
        bool hasWaypointAt(const os::Point& p) const override { return stored && p == at; }
        bool saveWaypointAt(const os::Point& p) override {
            stored = true;
            at = p;
            return true;
        }
        bool removeWaypointAt(const os::Point&) override {
            stored = false;
            return true;
        }
        bool stored = false;
        os::Point at{0, 0};
    } services;
    MapServices::install(&services);
    frame();
    for (bool expected : {true, false}) {
        window_->showObjectAt(window_->view().center, 10.0f);
        EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kWaypoint));
        EXPECT_EQ(services.stored, expected);
        EXPECT_TRUE(window_->mapDirty());
        EXPECT_TRUE(window_->cursorCard().hidden());
        frame();
    }
    MapServices::install(nullptr);
}

// The map's menu commands and the cursor menus open the installed menus;
// the main menu built anew is built on this window.
TEST_F(MapWindowOnTown, MenuCommandsOpenTheInstalledMenus) {
    struct CountingMenus final : MapMenus {
        void showMainMenu(MapScreenPage&) override { ++main; }
        void showFindMenu(MapScreenPage&) override { ++find; }
        void showRouteMenu(MapScreenPage&, std::uint32_t filter) override { routeFilter = filter; }
        void reopenMainMenu(MapScreenPage& host) override { reopenedOn.push_back(&host); }
        int main = 0, find = 0;
        std::uint32_t routeFilter = 0;
        std::vector<const MapScreenPage*> reopenedOn;
    } menus;
    MapMenus::install(&menus);
    EXPECT_TRUE(window_->runMapCommand(MapCommand::kMainMenu, 0));
    EXPECT_TRUE(window_->runMapCommand(MapCommand::kFindMenu, 0));
    EXPECT_TRUE(window_->runMapCommand(MapCommand::kRouteMenu, 0));
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kMainMenu));
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kFindMenu));
    window_->reopenMainMenu();
    MapMenus::install(nullptr);
    EXPECT_EQ(menus.main, 2);
    EXPECT_EQ(menus.find, 2);
    EXPECT_EQ(menus.routeFilter, MapMenus::kAllRouteItems);
    EXPECT_EQ(menus.reopenedOn, std::vector<const MapScreenPage*>{window_.get()});
}

// Overlays that answer picks as a case sets them and log every call.
class RecordingMapOverlays final : public MapOverlays {
public:
    explicit RecordingMapOverlays(MapWindow& window) : window_(window) { window.setOverlays(this); }
    ~RecordingMapOverlays() override { window_.setOverlays(nullptr); }

    void beginOverlays(render::MapRenderContext&) override { log += "begin "; }
    void drawMarkers(render::MapRenderContext&) override { log += "markers "; }
    void drawDispatchVehicles(render::MapRenderContext&) override { log += "dispatch "; }
    void drawFriends(render::MapRenderContext&, bool enabled) override {
        log += enabled ? "friends " : "nofriends ";
    }
    void drawWaypoints3D(render::MapRenderContext&, graphics::Painter& first,
                         graphics::Painter& second) override {
        log += first.width() == second.width() && first.height() == second.height() ? "waypoints3d " : "bad ";
        spareWidth = first.width();
    }
    std::int32_t spareWidth = 0;
    void drawPostPass(render::MapRenderContext&) override { log += "post "; }
    void drawWaypoints(render::MapRenderContext&) override { log += "waypoints "; }
    void drawRoadEvents(render::MapRenderContext&, const CursorCard&) override { log += "events "; }
    void drawWaypointLabels(render::MapRenderContext&) override { log += "labels "; }
    void drawCursorCard(graphics::Painter&, const render::MapViewport&, const CursorCard&) override {
        log += "card ";
    }
    bool popupOpen() const override { return open; }
    PickKind openPopupKind() const override { return open ? shown : PickKind::kNone; }
    void hidePopups() override {
        log += "hide ";
        open = false;
    }
    void showPopup(PickKind kind, const CursorCard&) override {
        shown = kind;
        open = true;
    }
    bool showPopupUnderCard(const CursorCard&, bool friendsEnabled) override {
        log += friendsEnabled ? "under+ " : "under ";
        return false;
    }
    void computeCardInfo(CursorCard&) override { log += "info "; }
    bool voteOnPopupEvent(std::int32_t value) override {
        log += "vote" + std::to_string(value) + " ";
        return votesTaken;
    }
    void showPopupItems() override { log += "items "; }
    void showFriendProfile() override { log += "profile "; }
    void showFriendMarkers() override { log += "markers "; }
    bool popupObjectPoint(os::Point& out) const override {
        out = objectFirst;
        return object;
    }
    void showVehiclesAtPopup() override { log += "vehicles "; }
    bool votesTaken = true;
    bool pickRoadEvent(const CursorCard&, os::Point) override { return event; }
    bool pickFriend(os::Point) override { return friendThere; }
    bool pickVehicle(os::Point, float) override { return vehicle; }
    bool popupTakesTap(os::Point) override { return popupTakes; }
    bool pickObject(CursorCard&, os::Point, float, os::Point& first) override {
        first = objectFirst;
        return object;
    }

    std::string log;
    bool open = false;
    PickKind shown = PickKind::kNone;
    bool event = false, friendThere = false, vehicle = false, popupTakes = false, object = false;
    os::Point objectFirst{0, 0};

private:
    MapWindow& window_;
};

// A tap picks, first match wins: a road event near the card, a friend (only
// with the friends service on), a dispatch vehicle, a popup that takes the
// tap itself, an object (the card moves to its first point); nothing hides
// a shown card, else puts the card on the point.
TEST_F(MapWindowOnTown, ATapPicksEventsFriendsVehiclesPopupsAndObjectsInThatOrder) {
    using Kind = MapOverlays::PickKind;
    settings::Settings& s = settings::Settings::instance();
    struct Case {
        const char* name;
        bool event, friendThere, friendsOn, vehicle, popupTakes, object, cardShown;
        Kind shown;
        bool cardAfter;
        bool atObject;
    };
    const Case cases[] = {
        {"event before all", true, true, true, true, true, true, false, Kind::kEvent, true, false},
        {"friend", false, true, true, true, true, true, false, Kind::kFriend, true, false},
        {"friend without the service", false, true, false, true, true, true, false, Kind::kVehicle, true,
         false},
        {"vehicle", false, false, true, true, true, true, false, Kind::kVehicle, true, false},
        {"popup takes it", false, false, true, false, true, true, false, Kind::kNone, false, false},
        {"object", false, false, true, false, false, true, false, Kind::kObject, true, true},
        {"object with the card shown", false, false, true, false, false, true, true, Kind::kObject, true,
         true},
        {"nothing", false, false, true, false, false, false, false, Kind::kNone, true, false},
        {"nothing with the card shown", false, false, true, false, false, false, true, Kind::kNone, false,
         false},
    };
    frame();
    const os::Point tap{300, 200};
    os::Point tapped;
    window_->view().screenToMap(tap.x, tap.y, tapped);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMapOverlays overlays(*window_);
        overlays.event = c.event;
        overlays.friendThere = c.friendThere;
        overlays.vehicle = c.vehicle;
        overlays.popupTakes = c.popupTakes;
        overlays.object = c.object;
        overlays.objectFirst = os::Point{tapped.x + 500, tapped.y - 300};
        s.FriendsServiceEnabled.set(c.friendsOn);
        window_->hideCursorCard();
        if (c.cardShown) window_->showObjectAt(window_->view().center, 10.0f);
        overlays.log.clear();
        EXPECT_TRUE(window_->onTap(tap.x, tap.y));
        EXPECT_EQ(overlays.log.rfind("info ", 0), 0u) << "the card's information comes first";
        EXPECT_EQ(overlays.shown, c.shown);
        EXPECT_EQ(!window_->cursorCard().hidden(), c.cardAfter);
        EXPECT_EQ(window_->cursorCard().hasObject(), c.shown == Kind::kObject);
        if (c.cardAfter) {
            EXPECT_EQ(window_->cursorCard().point(), c.atObject ? overlays.objectFirst : tapped);
        }
    }
}

// Hiding the card also closes an open popup, even while the card itself is
// hidden; with neither there is nothing to do.
TEST_F(MapWindowOnTown, HidingTheCardClosesThePopupsOverTheMap) {
    RecordingMapOverlays overlays(*window_);
    window_->hideCursorCard();
    EXPECT_EQ(overlays.log, "");
    overlays.open = true;
    window_->hideCursorCard();
    EXPECT_EQ(overlays.log, "hide ");
    EXPECT_FALSE(overlays.open);
    window_->showObjectAt(window_->view().center, 10.0f);
    overlays.log.clear();
    window_->hideCursorCard();
    EXPECT_EQ(overlays.log, "hide ");
    EXPECT_TRUE(window_->cursorCard().hidden());
}

// The overlay pass of a frame by view and settings, the card drawn over the
// map and its popup looked for after the frame.
TEST_F(MapWindowOnTown, TheOverlayPassFollowsTheViewAndTheSettings) {
    settings::Settings& s = settings::Settings::instance();
    struct Case {
        const char* name;
        bool tilted, friends, waypoints, events, card;
        const char* log;
    };
    const Case cases[] = {
        {"top-down, nothing on", false, false, false, false, false, "begin markers dispatch nofriends post "},
        {"top-down, all on", false, true, true, true, false,
         "begin markers dispatch friends post waypoints events labels "},
        {"tilted", true, true, false, false, false, "begin dispatch friends waypoints3d post "},
        {"with the card", false, false, false, true, true,
         "begin markers dispatch nofriends post events under card "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->setMapView(c.tilted ? 1 : 0);
        s.FriendsServiceEnabled.set(c.friends);
        s.ShowWaypoints.set(c.waypoints);
        s.EnableEvents.set(c.events);
        if (c.card)
            window_->showObjectAt(window_->view().center, 10.0f);
        else
            window_->hideCursorCard();
        frame();
        RecordingMapOverlays overlays(*window_);
        window_->markMapDirty();
        paint();
        EXPECT_EQ(overlays.log, c.log);
    }
}

// A warnings display that holds one warning per kind with a value of its
// own, and panels that accept what they are given or decline it.
struct PanelScript {
    int made = 0;
    std::size_t taken = 0;
    bool accept = true;
    os::RefPtr<UpcomingWarning> zone, place;
    std::int32_t zoneValue = 0, placeValue = 0;
};
PanelScript* gPanelScript = nullptr;

class ScriptedWarningsPanel final : public MapWarningsPanel {
public:
    ui::Widget& widget() override { return widget_; }
    bool takeWarnings(std::span<const os::RefPtr<UpcomingWarning>> warnings) override {
        gPanelScript->taken = warnings.size();
        return gPanelScript->accept;
    }

private:
    ui::Widget widget_{nullptr, 0};
};

class ScriptedWarningsDisplay final : public MapWarningsDisplay {
public:
    void attach(ui::Widget*, ui::Widget*, render::MapViewport&) override {}
    bool onEvent(std::int32_t, std::intptr_t) override { return false; }
    os::RefPtr<UpcomingWarning> firstOfKind(std::int32_t kind) const override {
        return kind == 3   ? gPanelScript->zone
               : kind == 5 ? gPanelScript->place
                           : os::RefPtr<UpcomingWarning>();
    }
    std::int32_t numericValue(const UpcomingWarning& w) const override {
        return &w == gPanelScript->zone.get() ? gPanelScript->zoneValue : gPanelScript->placeValue;
    }
    std::unique_ptr<MapWarningsPanel> makePanel() override {
        ++gPanelScript->made;
        return std::make_unique<ScriptedWarningsPanel>();
    }
};

// The panel shows the first zone warning and the first place ahead, nearer
// first, the second only with the first one's value; it is made once, and
// goes when it declines, when nothing is ahead or while the map is free.
TEST_F(MapWindowOnTown, TheWarningsPanelShowsWarningsThatShareTheNearestValue) {
    PanelScript script;
    gPanelScript = &script;
    MapWarningsDisplay::install(
        [] { return std::unique_ptr<MapWarningsDisplay>(new ScriptedWarningsDisplay); });
    window_.reset();
    openWindow();
    window_->setLevel(0, false);
    auto warning = [](std::int32_t kind, float distance) {
        os::RefPtr<UpcomingWarning> w = os::RefPtr<UpcomingWarning>::adopt(new UpcomingWarning);
        w->kind = kind;
        w->distance = distance;
        return w;
    };
    struct Case {
        const char* name;
        bool zone, place;
        std::int32_t zoneValue, placeValue;
        bool accept, cardShown;
        std::size_t taken;
        bool panel;
    };
    const Case cases[] = {
        {"none ahead", false, false, 0, 0, true, false, 0, false},
        {"equal values", true, true, 50, 50, true, false, 2, true},
        {"other values", true, true, 50, 30, true, false, 1, true},
        {"place only", false, true, 0, 30, true, false, 1, true},
        {"declined", true, false, 50, 0, false, false, 1, false},
        {"made again", true, false, 50, 0, true, false, 1, true},
        {"free map", true, true, 50, 50, true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.zone = c.zone ? warning(3, 200) : os::RefPtr<UpcomingWarning>();
        script.place = c.place ? warning(5, 100) : os::RefPtr<UpcomingWarning>();
        script.zoneValue = c.zoneValue;
        script.placeValue = c.placeValue;
        script.accept = c.accept;
        script.taken = 0;
        if (c.cardShown)
            window_->showObjectAt(window_->view().center, 10.0f);
        else
            window_->hideCursorCard();
        window_->markMapDirty();
        frame();
        EXPECT_EQ(script.taken, c.taken);
        EXPECT_EQ(window_->warningsPanel() != nullptr, c.panel);
    }
    // Made again after it went, never while it stayed.
    EXPECT_EQ(script.made, 2);
    window_.reset();
    MapWarningsDisplay::install(nullptr);
    gPanelScript = nullptr;
}

// A display surface bound anew holds none of the earlier pictures: the next
// frame is drawn whole.
TEST_F(MapWindowOnTown, ASurfaceBoundAnewAsksForAWholeFrame) {
    window_.reset();
    app::testing::QuietApplication application;
    openWindow();
    application.windowStack().push(window_.get());
    frame();
    frame();
    ASSERT_FALSE(window_->mapDirty());
    app::SceneSurfaceBoundEvent bound;
    application.events().dispatch(bound);
    EXPECT_TRUE(window_->mapDirty());
    application.windowStack().clear();
    window_.reset();
}

// What the map shows follows these settings: each change asks for a whole
// frame; the model distance leaves the view's perspective as it is.
TEST_F(MapWindowOnTown, MapSettingsAskForAWholeFrame) {
    settings::Settings& s = settings::Settings::instance();
    const std::int32_t perspective = window_->view().perspectivePercent;
    s.glDraw3DSceneDistance.set(5);
    // The settings' notices, as the application delivers them.
    for (os::Setting* setting :
         std::initializer_list<os::Setting*>{&s.LockOnRoad, &s.AutoWeatherUpdate, &s.ShowWeatherOnMap,
                                             &s.FriendsServiceEnabled, &s.FriendsHideOwnDevices,
                                             &s.glDraw3DSceneDistance}) {
        SCOPED_TRACE(os::toUtf8String(setting->key()));
        frame();
        ASSERT_FALSE(window_->mapDirty());
        os::List<os::Setting*> changed;
        changed.pushBack(setting);
        window_->settingsChanged(changed);
        EXPECT_TRUE(window_->mapDirty());
    }
    EXPECT_EQ(window_->view().perspectivePercent, perspective);
}

// The cursor screen opens at the card's point with what the open popup
// shows; the details edit the waypoint at the point, else show what the
// card describes.
TEST_F(MapWindowOnTown, TheCursorScreenAndTheDetailsOpenWhatTheCardShows) {
    struct PointScreens final : MapMenus {
        void showCursorScreen(MapWindow&, const os::Point& p, MapOverlays::PickKind kind, float s) override {
            ++screens;
            point = p;
            popup = kind;
            scale = s;
        }
        void showObjectDetails(MapWindow&, CursorCard&) override { ++details; }
        int screens = 0, details = 0;
        os::Point point{0, 0};
        MapOverlays::PickKind popup = MapOverlays::PickKind::kNone;
        float scale = 0;
    } menus;
    struct EditingServices final : MapServices {
        bool hasWaypointAt(const os::Point&) const override { return waypoint; }
        bool editWaypointAt(const os::Point&) override {
            ++edits;
            return true;
        }
        bool waypoint = false;
        int edits = 0;
    } services;
    MapMenus::install(&menus);
    MapServices::install(&services);
    RecordingMapOverlays overlays(*window_);
    frame();
    const os::Point at{window_->view().center.x + 40, window_->view().center.y - 25};
    window_->showObjectAt(at, 10.0f);
    overlays.open = true;
    overlays.shown = MapOverlays::PickKind::kFriend;
    // The route manager names a start point by the object nearest to it.
    {
        testing::FakeCardMap objects;
        map::ObjectInfo church;
        church.typeCode = 0x6404;
        church.name = os::String(u"Near the church");
        church.position = {at.x + 100, at.y};
        objects.add(church);
        EXPECT_EQ(static_cast<app::MapWindowSeam&>(*window_).describePoint(at), u"Near the church");
        ASSERT_EQ(objects.asked.size(), 1u);
        EXPECT_FLOAT_EQ(objects.asked[0].query.radius, 100.0f);
        EXPECT_EQ(objects.asked[0].query.lowLevel, window_->view().level);
    }
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kCursorScreenAlias));
    EXPECT_EQ(menus.screens, 1);
    EXPECT_EQ(menus.point, at);
    EXPECT_EQ(menus.popup, MapOverlays::PickKind::kFriend);
    EXPECT_EQ(menus.scale, window_->view().scale);

    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kDetails));
    EXPECT_EQ(menus.details, 1);
    EXPECT_EQ(services.edits, 0);
    EXPECT_FALSE(window_->cursorCard().hidden());
    frame();
    services.waypoint = true;
    EXPECT_TRUE(window_->onCursorCommand(CursorCommand::kDetails));
    EXPECT_EQ(services.edits, 1);
    EXPECT_EQ(menus.details, 1) << "a waypoint's details are its editor";
    EXPECT_TRUE(window_->mapDirty());
    MapServices::install(nullptr);
    MapMenus::install(nullptr);
}

// A new skin: the view takes its scale and the next frame is drawn whole.
TEST_F(MapWindowOnTown, ASkinChangeTakesTheSkinsScaleAndRedraws) {
    const std::int32_t factor = ui::skinLogPixel();
    EXPECT_EQ(window_->view().density, factor > 0 ? factor : 1);
    frame();
    ASSERT_FALSE(window_->mapDirty());
    os::SettingsUnitPreferences units;
    window_->view().setDensity(3, window_->screenSize(), units);
    window_->onSkinChanged();
    EXPECT_EQ(window_->view().density, factor > 0 ? factor : 1);
    EXPECT_TRUE(window_->mapDirty());
}

// The popup's buttons by what it shows: votes for and against a road event
// (the card goes either way), its list, a friend's profile or markers, an
// object's details with the card moved onto it, a vehicle's list.
TEST_F(MapWindowOnTown, ThePopupsButtonsActByWhatThePopupShows) {
    using Kind = MapOverlays::PickKind;
    struct CountingDetails final : MapMenus {
        void showObjectDetails(MapWindow&, CursorCard&) override { ++details; }
        int details = 0;
    } menus;
    MapMenus::install(&menus);
    struct Case {
        Kind kind;
        std::int32_t button;
        bool votesTaken;
        bool acts;
        const char* log;
        bool cardHidden;
    };
    const Case cases[] = {
        {Kind::kEvent, 0, true, true, "vote1 hide ", true},
        {Kind::kEvent, 1, false, true, "vote0 hide ", true},
        {Kind::kEvent, 2, true, true, "items ", false},
        {Kind::kEvent, 3, true, false, "", false},
        {Kind::kFriend, 0, true, true, "profile ", false},
        {Kind::kFriend, 1, true, true, "markers ", false},
        {Kind::kObject, 0, true, true, "", false},
        {Kind::kObject, 1, true, false, "", false},
        {Kind::kVehicle, 0, true, true, "vehicles ", false},
        {Kind::kVehicle, 1, true, false, "", false},
        {Kind::kNone, 0, true, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " button " << c.button);
        RecordingMapOverlays overlays(*window_);
        overlays.votesTaken = c.votesTaken;
        overlays.object = true;
        overlays.objectFirst = os::Point{window_->view().center.x + 300, window_->view().center.y};
        window_->showObjectAt(window_->view().center, 10.0f);
        overlays.log.clear();
        const int detailsBefore = menus.details;
        EXPECT_EQ(window_->onPopupButton(static_cast<std::int32_t>(c.kind), c.button), c.acts);
        EXPECT_EQ(overlays.log, c.log);
        EXPECT_EQ(window_->cursorCard().hidden(), c.cardHidden);
        const bool details = c.kind == Kind::kObject && c.acts;
        EXPECT_EQ(menus.details - detailsBefore, details ? 1 : 0);
        if (details) {
            EXPECT_EQ(window_->cursorCard().point(), overlays.objectFirst);
        }
    }
    MapMenus::install(nullptr);
}

// The key bindings a fresh install starts with, for one test: the tables are
// the process's.
class DefaultKeyBindings {
public:
    DefaultKeyBindings() : saved_(ui::actionBindings) { ui::KeyBindings::init(); }
    ~DefaultKeyBindings() { ui::actionBindings = saved_; }
    DefaultKeyBindings(const DefaultKeyBindings&) = delete;
    DefaultKeyBindings& operator=(const DefaultKeyBindings&) = delete;

private:
    ui::ActionBindingTable saved_;
};

// A key pressed and released as the window layer hands it to the top window:
// the key bindings first, the window's own key handling for what they leave.
void pressKey(MapWindow& window, std::uint16_t key) {
    if (!window.keyBinding(key, true, 0)) window.keyDown(key);
    if (!window.keyBinding(key, false, 0)) window.keyUp(key);
}

// A running simulation that adds up what the arrows turn it by.
struct SteeredSimulation final : app::PositionSimulation {
    bool turnHeading(std::int32_t degrees) override {
        turned += degrees;
        return true;
    }
    std::int32_t turned = 0;
};

// Left and right turn a running position simulation by 5 degrees; without
// one they step through the pages, whose first two are the map's top-down
// and tilted views.  Each press is one step.
TEST_F(MapWindowOnTown, LeftAndRightSteerASimulationElseStepThePages) {
    const DefaultKeyBindings bindings;
    // Key words as windows get them: the code high, kind 1 (a named key).
    const std::uint16_t left = 37 << 8 | 1;
    const std::uint16_t right = 39 << 8 | 1;
    frame();
    ASSERT_TRUE(window_->isTopDown());
    pressKey(*window_, right);
    EXPECT_FALSE(window_->isTopDown()) << "the next page is the tilted map";
    EXPECT_EQ(PageDlg::record().current, PageDlg::kTiltedMapPage) << "one press stepped past the tilted map";
    pressKey(*window_, left);
    EXPECT_TRUE(window_->isTopDown());

    SteeredSimulation simulation;
    app::PositionSimulation::install(&simulation);
    pressKey(*window_, right);
    pressKey(*window_, right);
    pressKey(*window_, left);
    app::PositionSimulation::install(nullptr);
    EXPECT_EQ(simulation.turned, 5);
    EXPECT_TRUE(window_->isTopDown()) << "a running simulation leaves the pages alone";
}

// The application of a map on the window stack: what it does not take itself
// goes to the top window, as the navigator hands it on.
class ForwardingApplication final : public app::testing::QuietApplication {
public:
    void handleCommand(std::int32_t id, std::intptr_t parameter) override {
        if (runStatusCommand(id, parameter)) return;
        if (app::Window* top = topWindow()) top->onCommand(id, parameter);
    }
};

// The map on the window stack of an application, the keys coming through the
// window layer with the default key bindings.
class MapWindowOnTheStack : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        bindings_ = std::make_unique<DefaultKeyBindings>();
        app_.host().start();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), 800, 480);
        window_ = std::make_unique<MapWindow>(std::make_unique<testing::TownWindowHost>());
        app_.windowStack().push(window_.get());
        window_->setMapView(0);
        pump();
    }
    void TearDown() override {
        app_.windowStack().clear();
        window_.reset();
        bindings_.reset();
        app::testing::dropSettings();
    }
    void pump() { app::testing::pumpAll(app_.host().pump()); }
    void press(std::uint8_t code) {
        app::KeyDownEvent down(1, code, 0);
        platform_.eventDispatcher().dispatch(down);
        pump();
        app::KeyUpEvent up(1, code, 0);
        platform_.eventDispatcher().dispatch(up);
        pump();
    }

    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    ForwardingApplication app_;
    std::unique_ptr<DefaultKeyBindings> bindings_;
    std::unique_ptr<MapWindow> window_;
};

// Left from the top-down map steps back to the weather page, which this
// program does not have: the map stays, on top and painting (bringing
// itself to the top used to close it, which ended the program).
TEST_F(MapWindowOnTheStack, LeftOnTheMapLeavesItOpenAndPainting) {
    ASSERT_TRUE(window_->isTopDown());
    press(37);
    EXPECT_FALSE(window_->closed) << "the map window closed: the program would end";
    EXPECT_EQ(app_.topWindow(), window_.get());
    EXPECT_EQ(PageDlg::record().paintSuppressed, 0) << "the map stopped painting for a page that never came";
    EXPECT_TRUE(window_->isTopDown());
}

// A running simulation takes the arrows; the pages stay where they are.
TEST_F(MapWindowOnTheStack, ArrowsSteerARunningSimulationOnceAPress) {
    SteeredSimulation simulation;
    app::PositionSimulation::install(&simulation);
    press(39);
    press(39);
    press(37);
    app::PositionSimulation::install(nullptr);
    EXPECT_EQ(simulation.turned, 5);
    EXPECT_TRUE(window_->isTopDown()) << "the release stepped the pages as well";
    EXPECT_FALSE(window_->closed);
}

// Brought to the top, the map closes what lies above it and nothing else.
TEST_F(MapWindowOnTheStack, ShowOnTopClosesOnlyTheWindowAboveTheMap) {
    window_->showOnTop();
    EXPECT_FALSE(window_->closed) << "the map closed itself";
    ui::BaseDlg above(u"Above", u"Above", true, true, false, false);
    app_.windowStack().push(&above);
    window_->showOnTop();
    EXPECT_TRUE(above.closed);
    EXPECT_EQ(above.result, app::Window::kCloseAll);
    EXPECT_FALSE(window_->closed);
    app_.windowStack().clear();
    app_.windowStack().push(window_.get());
}

// A first start: no position stored, the map's buttons, bars and panels in
// place.
class MapWindowFirstStart : public testing::TownMapWindowTest {
protected:
    void install() override {
        MapControlFactory::install(&OnMapControlFactory::instance());
        settings::Settings::instance().MapXc.set(0);
        settings::Settings::instance().MapYc.set(0);
    }
    void uninstall() override { MapControlFactory::install(nullptr); }
};

// The first start shows the open maps whole between the bars along the top
// and the bottom edge, at a level that fills the band: on a wide and on a
// tall screen, top-down and tilted.
TEST_F(MapWindowFirstStart, ShowsTheOpenMapsWholeInTheFreeMapArea) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t view;
    };
    const Case cases[] = {{800, 480, 0}, {800, 480, 1}, {1280, 800, 0}, {1280, 800, 1}};
    settings::Settings& s = settings::Settings::instance();
    ASSERT_NE(map::Map::currentMap(), nullptr);
    const os::Rect maps = map::Map::currentMap()->bounds();
    ASSERT_FALSE(maps.isEmpty());
    const os::Point corners[] = {{maps.x0, maps.y0},
                                 {maps.x1, maps.y0},
                                 {maps.x1, maps.y1},
                                 {maps.x0, maps.y1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " view " << c.view);
        window_.reset();
        s.MapXc.set(0);
        s.MapYc.set(0);
        s.MapView.set(c.view);
        window_ = std::make_unique<MapWindow>(std::make_unique<testing::TownWindowHost>());
        // As a modal run opens a window and brings it on top, the bars and
        // panels laid out as the default skin has them at 800x480: the
        // status bar across the top, a row of buttons under it, the zoom
        // column at the right and the bottom bar.
        window_->create();
        window_->setScreenSize(c.width, c.height);
        window_->show();
        os::Vector<os::Rect> bars;
        bars.pushBack(os::Rect(0, 0, c.width, 48));
        bars.pushBack(os::Rect(0, 48, 48, 96));
        bars.pushBack(os::Rect(c.width - 48, 48, c.width, 240));
        bars.pushBack(os::Rect(0, c.height - 48, c.width, c.height));
        window_->setCoveringRects(bars);
        window_->resume();
        {
            // The first paint shows the background only.
            graphics::Painter page{graphics::Argb32, c.width, c.height};
            window_->paint(page);
            window_->paint(page);
            graphics::testing::saveForLooking(page, "map_window_first_view_" + std::to_string(c.width) + "x" +
                                                        std::to_string(c.height) +
                                                        (c.view != 0 ? "_3d" : "_2d"));
        }
        // Between the status bar and the bottom bar.
        const os::Rect free(0, 48, c.width, c.height - 48);
        std::int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const os::Point& p : corners) {
            os::Point at;
            window_->view().mapToScreenInt(p.x, p.y, at);
            EXPECT_TRUE(free.contains(at))
                << "(" << p.x << "," << p.y << ") at " << at.x << "," << at.y << " outside " << free.x0 << ","
                << free.y0 << "," << free.x1 << "," << free.y1;
            x0 = std::min(x0, at.x);
            y0 = std::min(y0, at.y);
            x1 = std::max(x1, at.x);
            y1 = std::max(y1, at.y);
        }
        EXPECT_TRUE((x1 - x0) * 3 > free.width() || (y1 - y0) * 3 > free.height())
            << "the maps fill only " << x1 - x0 << "x" << y1 - y0 << " of " << free.width() << "x"
            << free.height();
    }
}

// The waypoint layer's two spare buffers come with the tilted view and
// keep the screen's size.
TEST_F(MapWindowOnTown, TheTiltedViewMakesTheSpareBuffersAtTheScreensSize) {
    frame();
    EXPECT_FALSE(window_->hasSpareBuffers());
    window_->setMapView(1);
    frame();
    EXPECT_TRUE(window_->hasSpareBuffers());
    RecordingMapOverlays overlays(*window_);
    window_->setScreenSize(kWidth - 100, kHeight);
    window_->markMapDirty();
    window_->paint(page_);
    EXPECT_NE(overlays.log.find("waypoints3d"), std::string::npos) << overlays.log;
    EXPECT_EQ(overlays.log.find("bad"), std::string::npos) << overlays.log;
    EXPECT_EQ(overlays.spareWidth, kWidth - 100) << "the buffers kept the old size";
}

// Pointer input waiting for the window makes the map busy, so that a frame
// stops after its roads and the input is taken at once.
class MapWindowWithPendingInput : public app::testing::HostTest {};

TEST_F(MapWindowWithPendingInput, WaitingPointerInputMakesTheMapBusy) {
    app::testing::freshSettings();
    bringUp();
    {
        MapWindow window(std::make_unique<testing::TownWindowHost>());
        app.windowStack().push(&window);
        pump();
        EXPECT_FALSE(window.busy());
        app::PointerMoveEvent move(1, 10, 10);
        raiseOnWindow(move);
        EXPECT_TRUE(window.busy());
        pump();
        EXPECT_FALSE(window.busy());
        app.windowStack().clear();
    }
    app::testing::dropSettings();
}

}  // namespace
}  // namespace screens
