// The map screen: the window at the bottom of the window stack for the whole
// run.  It draws the map on demand (a full frame when something changed, only
// the exposed strips of a top-down pan), turns pointer, wheel, two-finger and
// key input into pans, rotations and zoom steps, follows the vehicle or lets
// the user browse, and carries out the map's commands.
//
// One instance, reachable through instance() while it exists.  Application
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/fixdispatch/FixListener.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/text/Units.h"
#include "base/threads/EventHandlers.h"
#include "render/frame/FrameSeams.h"
#include "render/view/MapGestureTracker.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/AutoZoom.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/FrameTimeAverager.h"
#include "screens/mapscreen/MapScreenPage.h"
#include "screens/mapscreen/menus/MapMenuHost.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "ui/lists/KineticScroller2D.h"
#include "ui/menus/MenuDlg.h"

namespace app {
struct SceneSurfaceBoundEvent;
class VehiclePosition;
}  // namespace app

namespace graphics {
class Painter;
}

namespace guidance {
class RouteManager;
}  // namespace guidance

namespace render {
class MapDrawState;
class MapDrawStateGL;
class MapRenderContext;
class JamOverlay;
class TrafficJamOverlay;
}  // namespace render

namespace app {
class TrafficSource;
}  // namespace app

namespace screens {

class GaugeKind;
class MapControlsLayer;
class MapRoutePainters;
class MapOverlays;
class MapScreenOverlays;
class MapWarningsPanel;
struct NewsEvent;
class ObjectCard;
class PlannedRoute;
class RouteAlternativesDlg;
class RouteManagerRoute;

// What the map screen asks of the program around it.
class MapWindowHost {
public:
    virtual ~MapWindowHost() = default;
    // The second stage of the start-up: opens the maps.  False ends the run.
    virtual bool initializeMaps() = 0;
    // The map is ready: the start-up splash may close.
    virtual void startupFinished() = 0;
    // Ends the program, asking first when prompt is set.
    virtual void quit(bool prompt) = 0;
    // The route manager the window's route line, route panels and planner
    // work on; null for none.  It must outlive the window.
    virtual guidance::RouteManager* routeManager() { return nullptr; }
    // The vehicle's position the window follows and its frames draw the
    // marker of; null for none.  It must outlive the window.
    virtual app::VehiclePosition* vehiclePosition() { return nullptr; }
};

// Writes the view's level and centre to MapZoom, MapXc and MapYc (the centre
// doubled, as the settings keep it).
class MapPositionStore final : public render::MapViewportListener {
public:
    void scaleChanged(std::int32_t level) override;
    void centerChanged(std::int32_t x, std::int32_t y) override;
};

class MapWindow : public MapScreenPage,
                  public app::MapWindowSeam,
                  public MapPageViews,
                  public MapMenuHost,
                  public app::FixListener,
                  public app::RouteManagerListener,
                  public os::SettingListener,
                  public render::MapScreenHost {
public:
    // dragState values.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kPressedInStrip = 1;
    static constexpr std::int32_t kPressed = 2;
    static constexpr std::int32_t kPanning = 3;
    static constexpr std::int32_t kRotating = 4;
    // Milliseconds between key-repeat zoom steps.
    static constexpr std::int32_t kRepeatDelay = 300;
    static constexpr std::uint32_t kDragSettleMs = 500;
    static constexpr std::uint32_t kExtrapolationMs = 40;
    // The application message that tells the user no map is open.
    static constexpr std::int32_t kNoMapsMessage = 27;
    static constexpr const char16_t* kEventQueueFullText =
        u"Event queue is full. Please connect to the Internet.";
    // The text shown on the splash while the first frame is drawn.
    static constexpr const char16_t* kDrawingMapText = u"Drawing map...";

    explicit MapWindow(std::unique_ptr<MapWindowHost> host);
    ~MapWindow() override;

    // The map window while one exists; null otherwise.
    static MapWindow* instance();

    // --- Window -----------------------------------------------------------------------
    void show() override;
    void resume() override;
    void suspend() override;
    void killTimers() override;
    bool closesWithChild() override { return false; }
    // A new skin or day/night: the view takes the skin's scale, the popups
    // and the dialog their styles, the 3D scene and the automatic zoom's road
    // widths start anew.
    void onSkinChanged() override;
    bool needsRepaint(const os::Rect& rect) override;
    void paint(graphics::Painter& painter) override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    bool pointerDown(std::int32_t x, std::int32_t y) override;
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override;
    void twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerUp(std::int32_t x, std::int32_t y) override;
    bool wheel(std::int32_t delta) override { return onWheel(delta); }
    void keyDown(std::uint16_t key) override;
    // Enter taps at the view's anchor; Back and Escape step back (the card,
    // browsing) and else ask to quit; the accept keys have nothing to
    // confirm on the map.
    bool keyUp(std::uint16_t key) override;
    // The pages' key actions, but closing steps back (the map window only
    // ends with the program) and Increase and Decrease zoom.
    bool runAction(std::int32_t action) override;
    // A running position simulation turns; else the previous (next) page.
    bool leftAction() override;
    bool rightAction() override;
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    std::int32_t repeatDelay() override { return kRepeatDelay; }

    // --- The map window seam ------------------------------------------------------------
    bool exists() override { return true; }
    bool isOnTop() override;
    void showOnTop() override;
    using MapScreenPage::showOnTop;
    // The map as the active screen again: no cursor card, the controls
    // refreshed, an update asked for.
    void activateMap() override;
    // Asks first.
    void quitProgram() override { host_->quit(true); }
    void showMainMenu() override;
    void showFindMenu() override;
    void reopenMainMenu() override;
    bool onCursorCommand(std::int32_t command) override;
    void keepVisible() override;
    void followStep() override { onPositionTimer(); }
    void clearPressedControl() override { cancelPress(); }
    void zoomIn() override;
    void zoomOut() override;
    void viewCenter(std::int32_t& x, std::int32_t& y) override;
    void showObjectAt(os::Point position) override;
    void showDispatchVehicle(const os::String&) override {}
    void flushMapView() override;
    os::String describePoint(os::Point position) override;
    void closeCursorCard() override { hideCursorCard(); }
    // The route overview (showWholeRoute): the whole route north up in the
    // part of the screen the controls leave free, less the room of its
    // markers; the view stops following.  Without a route the view stays
    // where it is; before the window has a size nothing changes.
    void fitRoute() override;
    // Gives the lanes gauge the route manager's lanes again and has it drawn
    // again even when its pictures stayed.
    void refreshLanes() override;
    void onMapChanged() override;
    // Follows the position (onPositionTimer), which redraws the map when the
    // vehicle's pixel changed.
    void onPositionChanged() override;
    void unitsChanged(bool elevation, bool distance) override;

    // --- Pages and menus -----------------------------------------------------------------
    bool showTopDownView() override;
    bool showTiltedView() override;
    bool isTopDown() override;
    void cursorOrFallbackPoint(os::Point& out) override;
    void screenAnchor(os::Point& out) override { view_->screenAnchor(out); }
    void viewCenter(os::Point& out) override { out = view_->center; }
    bool onWindowStack() override;
    void pan(std::int32_t dx, std::int32_t dy) override { panBy(dx, dy); }
    void startMovingMap() override { returnToFollowing(); }
    void finishMovingMap() override { leaveFollowing(); }
    void refreshJams() override;
    void redrawMap() override { markMapDirty(); }
    void quitNow() override { host_->quit(false); }
    // The key actions' hooks: the map's buttons and its tap.
    bool buttonCommand(std::int32_t n) override { return runMapCommand(n, 0); }
    bool tapAction(std::int32_t x, std::int32_t y) override { return onTap(x, y); }
    ui::MenuOwner* menuReceiver() override { return this; }
    bool manualRotation() const override { return manualRotation_ != 0; }
    const render::MapViewport& viewport() const override { return *view_; }
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        runCommand(commandId, closeMenu);
    }
    void onMenuClosed(ui::MenuDlg* dialog) override;

    // --- Listeners ----------------------------------------------------------------------
    void onFix(const app::GpsFix& fix) override;
    void onGpsStopped(bool off) override;
    void onStatusText(const os::String&) override { refreshControls(); }

    // --- Status entries of long operations ---------------------------------------------
    // On the map they show in the controls' status balloon; while the window
    // is not on the window stack in the dialog's own panel.
    void beginStatus(const os::String& text, const os::String& title,
                     const os::StatusFlagsRef& flags) override;
    void setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) override;
    void setStatusText(const os::String& text) override;
    void endStatus() override;
    void onRouteAdvanced(std::int32_t, std::int32_t) override { refreshControls(); }
    void onRouteChanged() override;
    void onRouteCleared(bool) override;
    void settingsChanged(const os::List<os::Setting*>& changed) override;

    // --- What map drawing asks of the screen -------------------------------------------
    bool busy() const override;
    // The overlay pass: markers, the vehicle, dispatch vehicles and friends
    // (top-down), or dispatch vehicles, friends and 3D waypoints (tilted);
    // then the weather, the waypoints, the road events and the waypoint
    // labels as their settings ask.
    void drawOverlays(render::MapRenderContext& ctx) override;

    // --- Input (the slots the window layer's events reach) ------------------------------
    bool onPointerDown(std::int32_t x, std::int32_t y);
    bool onPointerMove(std::int32_t x, std::int32_t y);
    bool onPointerUp(std::int32_t x, std::int32_t y);
    bool onTap(std::int32_t x, std::int32_t y);
    bool onWheel(std::int32_t delta);
    bool onKey(std::uint16_t key);
    bool onRepeatZoomIn();
    bool onRepeatZoomOut();
    bool onBack();
    // The zoom the position's speed, the warning ahead and the route ask
    // for while the view follows the vehicle.
    void applyAutoZoom(const os::Point& position, bool valid, bool speedValid);
    void setLevel(std::int32_t level, bool reanchor);
    void setRotation(std::int32_t angle, bool alsoSnapshot, bool manual);
    void catchUp();

    // --- Drawing --------------------------------------------------------------------------
    // The draw state's flags for the present view: from the 3D model
    // distance setting (glDraw3DSceneDistance, 0 to 6; a larger stored value
    // is put back to 3) and whether the view is tilted.
    std::uint32_t drawStateFlags();
    // The 3D scene state the frames draw with: made once the GL scene and
    // its map renderer exist; null before (and without GL).
    const render::MapDrawStateGL* scene3D() const { return scene3D_.get(); }
    // Drops what the 3D scene kept from earlier frames (after the maps, the
    // skin, the jams or the route changed).
    void refreshScene3D();
    void markMapDirty() override;
    void clearMapBuffer();
    void invalidateMap(bool dirty, bool rescale);

    // --- View modes, following and fitting ----------------------------------------------
    void leaveFollowing();
    void returnToFollowing();
    void enterBrowse();
    void leaveBrowse();
    void setBrowse(bool leave);
    // "Go!" through the route planner: when the open atlas offers a choice
    // of routes the planner calculates the alternatives while the route
    // alternatives screen runs over the map, and the one chosen there
    // becomes the route; else one route straight from the route manager.
    // False when no route was set or started.
    bool routeThroughPlanner(const app::RoutePlanPoint& point);
    // A route button of the object details for the point: 15 sets the start,
    // 16 routes through it, 17 makes it the finish, 18 is "Go!" (through
    // the planner).  False for another command and when the user answered
    // "No" to the question before it.
    bool handleRouteRequest(std::int32_t command, const app::RoutePlanPoint& point);
    // How the route alternatives screen runs: the application's modal run
    // while empty; tests script the screen here.
    void setAlternativesRunner(std::function<void(RouteAlternativesDlg&)> runner) {
        alternativesRunner_ = std::move(runner);
    }
    void followVehicle();
    bool isFreeMap();
    bool isUserRotating() const { return manualRotation_ && dragState_ == kRotating; }
    void set3D(std::int32_t mode);
    void setMapView(std::int32_t mode);
    // Commands 4154 to 4156: the user picks the field of route gauge 0, 1
    // or 2 among those offered for the map screen; the gauge and its item
    // of MapGauges take it in one settings batch.
    void chooseRouteGauge(std::int32_t index);
    void showCloudBalloon(std::int32_t command, std::intptr_t value);
    // What chooseRouteGauge runs: GaugeChooser::run while empty.
    void setGaugePicker(std::function<bool(GaugeKind*&, bool&, std::uint32_t)> picker) {
        gaugePicker_ = std::move(picker);
    }
    void toggle3D();
    void applyOrientation();
    void setOrientation(std::int32_t mode);
    void toggleOrientation();
    void onPositionTimer();
    // Fits the map rectangle into the free part of the screen at that
    // rotation.
    void showFitRect(std::int32_t rotation, const os::Rect& rect);
    void centerOn(const os::Point& point, std::int32_t rotation, std::int32_t level);
    void panBy(std::int32_t dx, std::int32_t dy);
    void refitView();
    void computeFreeMapRect();
    void reanchorCard(bool clearAnchor);

    // --- Cursor card and commands -------------------------------------------------------
    void showObjectAt(const os::Point& point, float tolerance);
    void hideCursorCard();
    bool cursorPoint(os::Point& out) const;
    // --- What the map point dialogs ask (mapcontrol/MapWindowPointDialogs.cpp) -----------
    // The card of a friend's device on a small live map, run modally: the
    // device id, the caption (its user's name) and where the device is.
    // Unless a route was started from it, the main map then shows the place
    // the card ended on.
    static void showPointWithMessage(std::uint64_t deviceId, const os::String& caption, const os::Point& at);
    // The cursor card at the point (radius 0: the tap radius there) with the
    // card (may be null) as the user's pick; the map comes up to date.
    void showObjectAt(const os::Point& point, float radius, const ObjectCard* card);
    // The view's centre moves to the point and is kept with the settings, as
    // a pan's is: the next start shows the place the dialog moved to.
    void centerView(const os::Point& point);
    // The return-to-follow timer starts and KeepVisible goes off.
    void stopFollowing() { leaveFollowing(); }
    // The frame view takes the main view's scale, the card its tap radius.
    void syncViews();
    bool runMapCommand(std::int32_t type, std::int32_t argument);
    // A button of the popup over the map, by what the popup shows; true when
    // the button acts.
    bool onPopupButton(std::int32_t kind, std::int32_t button);
    // A tap on a balloon's part reaches onPopupButton with the part's code.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The main window's balloon for a card, a friend or a dispatch vehicle;
    // false when there is none to show.
    bool showObjectBalloon(const ObjectCard& card);
    bool showFriendBalloon(std::int32_t idA, std::int32_t idB);
    bool showVehicleBalloon(const os::String& id);
    // The notices of the news service and of the updater, each at its
    // on-map button while the panel shows it; they queue with the window's
    // other popups.
    void showNewsBalloon(const NewsEvent& event);
    void showUpdatesAvailable();
    void showInstallationComplete();
    MapScreenOverlays& balloons() { return *balloons_; }
    // What the window draws over the map and asks about its popups: its own
    // balloons, or the overlays set here in their place (tests); null puts
    // the balloons back.  Not owned.
    void setOverlays(MapOverlays* overlays) { overlays_ = overlays; }
    MapOverlays& overlays();
    // The menu commands of the map screen; closeMenu tells a menu whether to
    // close after it.
    void runCommand(std::uint16_t id, bool& closeMenu);
    void refreshControls();

    // --- State, for the controls and the tests ------------------------------------------
    render::MapViewport& view() { return *view_; }
    const render::MapViewport& frameView() const { return frameView_; }
    const render::MapViewport& lastDrawnView() const { return lastDrawnView_; }
    render::MapRenderContext& renderContext() { return *ctx_; }
    CursorCard& cursorCard() { return card_; }
    std::int32_t dragState() const { return dragState_; }
    bool mapDirty() const { return mapDirty_ != 0; }
    bool frameComplete() const { return frameComplete_ != 0; }
    bool browsing() const { return browsing_ != 0; }
    bool buttonsHidden() const { return buttonsHidden_ != 0; }
    bool shown() const { return shown_ != 0; }
    const os::Rect& freeMapRect() const { return freeRect_; }
    void setCoveringRects(const os::Vector<os::Rect>& rects) { controlRects_ = rects; }
    // The controls' rectangles over the map, taken again from the layer.
    void collectControlRects();
    MapControlsLayer* controls() const { return controls_.get(); }
    // The container over the map that holds the popups and the warnings
    // panel.
    ui::Widget& overlayLayer() const { return *overlayLayer_; }
    const MapWarningsPanel* warningsPanel() const { return warningsPanel_.get(); }
    // The route line and markers the window's frames draw; null without an
    // application.
    MapRoutePainters* routePainters() const { return routePainters_.get(); }
    std::int32_t timer(std::int32_t index) const { return timers_[index]; }
    const FrameTimeAverager& frameTimes() const { return averager_; }
    // The last frame drawn only the exposed strips of a pan.
    bool lastFramePartial() const { return lastFramePartial_ != 0; }
    // Runs the page of a page message (16 to 18) modally, then the command
    // it closed back with.
    bool runPage(std::int32_t message, std::intptr_t pageCommand);
    // Frames since the window was made.
    std::uint32_t framesDrawn() const { return framesDrawn_; }
    const graphics::Painter* mapBuffer() const { return buffer_.get(); }
    bool hasSpareBuffers() const { return spareBuffers_[0] && spareBuffers_[1]; }
    os::Point screenSize() const { return os::Point{width_, height_}; }
    MapWindowHost& host() { return *host_; }

    // Timer slots, in the order of timers_.
    enum Timer : std::int32_t {
        kHideButtonsTimer = 0,
        kDragSettleTimer,
        kFollowReturnTimer,
        kExtrapolationTimer,
        kHideMenuTimer,
        kBrowseTimer,
        kTimerCount
    };

private:
    // --- Frames (MapWindowFrame.cpp) -----------------------------------------------------
    void drawMapLayer(graphics::Painter& painter);
    bool renderFrame(graphics::Painter& painter);
    bool prepareAndDraw(graphics::Painter& painter);
    void fillBackground(graphics::Painter& painter, const os::Rect& rect) const;
    std::uint32_t backgroundColourNow() const;
    bool viewMoving() const;
    bool partialShiftFits(std::int32_t dx, std::int32_t dy) const;
    // The panel of the warnings ahead that share the nearest one's value,
    // while the map follows the vehicle at a level that shows them.
    void updateWarningsPanel();
    // The draw state of the next frame, with its flags set; null while the
    // GL scene is not lit.
    render::MapDrawState* sceneForFrame();
    // The side lines of the jams the map services show; null while none are.
    render::JamOverlay* shownJamOverlay();
    void drawErrorText(graphics::Painter& painter, const os::String& text);

    // --- Timers -------------------------------------------------------------------------
    void startTimer(Timer timer, std::uint32_t periodMs);
    void stopTimer(Timer timer);
    void restartHideTimers();
    void showButtons();
    void hideButtons();
    void restartFollowReturn();

    void onSurfaceBound(app::SceneSurfaceBoundEvent&);
    void applySkinScale();
    void applyLevel(std::int32_t level);
    // The view's anchor: low on the screen in track up (the road ahead
    // shows), in the middle in north up.
    std::int32_t anchorMode() const;
    // Back and Escape: the card, browsing, else the question to quit.
    void stepBack();
    void pinchStart();
    void onFirstShow();
    void readStoredView();
    // Fits the view to the open maps in the free map area (the screen when
    // that is not known yet); false without maps or a screen.
    bool showOpenMapsWhole();
    // Moves the view to the open maps when it shows none of them.
    void fitToMaps();
    os::Point defaultPosition() const;
    void resetCardTolerance();

    std::unique_ptr<MapWindowHost> host_;
    // The host's, as the window was built.
    guidance::RouteManager* const routes_;
    // The user's units, as the view's scale and the drawing read them.
    os::SettingsUnitPreferences units_;
    MapPositionStore positionStore_;
    std::unique_ptr<render::MapRenderContext> ctx_;
    // After the render context, which points at it during frames.
    std::unique_ptr<render::MapDrawStateGL> scene3D_;
    render::MapViewport* view_;
    render::MapViewport frameView_;
    render::MapViewport lastDrawnView_;
    CursorCard card_;
    FrameTimeAverager averager_;
    AutoZoomPlanner autoZoom_;
    AutoZoomSample autoZoomSample_;
    render::MapGestureTracker gestures_;
    ui::KineticScroller2D scroller_;
    std::unique_ptr<graphics::Painter> buffer_;
    // The waypoint 3D layer's two spare buffers, and the skin they were made
    // under.
    std::unique_ptr<graphics::Painter> spareBuffers_[2];
    std::uint8_t spareNight_ = 0;

    os::Rect freeRect_{0, 0, 0, 0};
    // A first view waits for the laid-out bars and panels to fit the maps.
    std::uint8_t fitOnResume_ = 0;
    os::Vector<os::Rect> controlRects_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;

    std::int32_t timers_[kTimerCount] = {-1, -1, -1, -1, -1, -1};
    // The follow-return timer's period, read again from FollowObjectTime
    // whenever it is restarted: -1 while it has not run.
    std::int32_t followReturnMs_ = -1;
    std::uint32_t lastZoomInTick_ = 0;
    std::uint32_t lastZoomOutTick_ = 0;

    // Pointer state.
    os::Point current_{0, 0};
    os::Point press_{0, 0};
    std::int32_t dragState_ = kIdle;
    std::int32_t lastDragState_ = kIdle;
    os::Point panAnchorScreen_{0, 0};
    os::Point panAnchorMap_{0, 0};
    // The last followed position; (0, 0) while there is none.
    os::Point lastFollowed_{0, 0};

    std::uint8_t shown_ = 0;
    std::uint8_t browsing_ = 0;
    std::uint8_t followPending_ = 0;
    std::uint8_t frameComplete_ = 0;
    std::uint8_t mapDirty_ = 0;
    std::uint8_t startupDone_ = 0;
    std::uint8_t buttonsHidden_ = 0;
    std::uint8_t buttonsWereHidden_ = 0;
    std::uint8_t panAnchorSet_ = 0;
    std::uint8_t visible_ = 0;
    std::uint8_t manualRotation_ = 0;
    std::uint8_t autoLevelBlocked_ = 0;
    std::uint8_t firstPaint_ = 1;
    std::uint8_t lastFramePartial_ = 0;
    std::uint8_t nightDrawn_ = 0;
    // The marker pass ran in this frame.
    std::uint8_t markersDrawn_ = 0;
    // Where status messages of long operations go: 0 none shown, 1 the
    // controls' status balloon, 2 the dialog's own panel.
    std::int32_t messageMode_ = 0;
    std::uint32_t framesDrawn_ = 0;
    std::function<bool(GaugeKind*&, bool&, std::uint32_t)> gaugePicker_;
    std::function<void(RouteAlternativesDlg&)> alternativesRunner_;
    os::EventConnections connections_{this};
    // Last: they go before the rest of the window, out of the widget tree
    // that the dialog deletes after it; the panel before the layer that
    // holds it.
    std::unique_ptr<MapControlsLayer> controls_;
    std::unique_ptr<ui::Widget> overlayLayer_;
    std::unique_ptr<MapWarningsPanel> warningsPanel_;
    std::unique_ptr<RouteManagerRoute> activeRoute_;
    // Made on the first route through the planner.
    std::unique_ptr<PlannedRoute> plannedRoute_;
    std::unique_ptr<MapRoutePainters> routePainters_;
    // The side lines of the jams shown, over the source they were made for.
    std::unique_ptr<render::TrafficJamOverlay> jamOverlay_;
    app::TrafficSource* jamOverlaySource_ = nullptr;
    // Before the layer that holds its balloon.
    std::unique_ptr<MapScreenOverlays> balloons_;
    MapOverlays* overlays_ = nullptr;
};

}  // namespace screens
