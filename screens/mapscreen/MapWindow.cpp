/*
 * Runs the map page from its first show to its final close, and turns timer ticks, changed
 * settings, fixes and route events into drawing requests. A change to the map picture goes through
 * markMapDirty(), one to the controls through refreshControls(); both end in a request for an
 * update. The constructor registers the window and its helpers in places shared by the program,
 * and the destructor takes them out again. view_ points to the shared main viewport; frameView_
 * and lastDrawnView_ are copies, set equal to it after a jump such as the first show or a new
 * screen size.
 */
#include "screens/mapscreen/MapWindow.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "app/core/Application.h"
#include "app/events/WindowEvents.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "base/collections/List.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Clock.h"
#include "base/text/Translate.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/Map.h"
#include "render/context/LabelLayout.h"
#include "render/context/MapRenderContext.h"
#include "render/context/TrafficJamOverlay.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/labels/TiledLabelLayout.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapScreenOverlays.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/menus/RouteMenu.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/mapscreen/route/PlannedRoute.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "settings/MapViewFacts.h"
#include "settings/Settings.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

namespace {

// The Route menu's row of the route status panel.
RouteStatusPanelSlot routeMenuPanelSlot(guidance::RouteManager* routes) {
    RouteStatusPanelSlot slot;
    // The manager is captured as a plain pointer and must outlive the slot; the window's
    // destructor puts an empty slot in its place.
    slot.make = [routes] { return RouteStatusPanel::make(routes); };
    // The casts here and in click rely on the slot handing back a widget that its own make
    // produced.
    slot.update = [](ui::Widget& panel) { static_cast<RouteStatusPanel&>(panel).update(false); };
    slot.click = [](ui::Widget& widget, ui::Widget* button, ui::UIEvent& event) {
        auto& panel = static_cast<RouteStatusPanel&>(widget);
        // A null button is ruled out first, because it would compare equal to a createButton()
        // that is null as well.
        if (button != nullptr && button == panel.createButton()) {
            panel.onCreateRoute(event);
            return RouteStatusPanelSlot::kTaken;
        }
        if (button != nullptr && button == panel.stopButton()) {
            panel.onStop(event);
            return RouteStatusPanelSlot::kTakenAndClose;
        }
        return RouteStatusPanelSlot::kNotPanels;
    };
    return slot;
}

// The window constructed last. A destructor clears it only while it still names the window being
// destroyed.
MapWindow* gInstance = nullptr;

settings::Settings& theSettings() { return settings::Settings::instance(); }

// The drawing-time thresholds the widgets' quality follows: the frame-time
// governor's middle level, which is where the map screen normally runs.
constexpr std::uint32_t kFastBelowMs = render::RenderQualityGovernor::kThresholds[1].raiseBelow;
constexpr std::uint32_t kCarefulAboveMs = render::RenderQualityGovernor::kThresholds[1].lowerAbove;

// The layer of the popups over the map: it takes taps only where it holds a
// popup.
class OverlayLayer final : public ui::Widget {
public:
    explicit OverlayLayer(ui::Widget* parent) : ui::Widget(parent, ui::Widget::kFillBoth) {
        setContainer(true);
    }
};

}  // namespace

// The level must be 0 or more, since the setting takes an unsigned number: -1 would be cast to
// 4294967295.
void MapPositionStore::scaleChanged(std::int32_t level) {
    theSettings().MapZoom.set(static_cast<std::uint32_t>(level));
}

// What is stored here comes back through readStoredView(), which halves the stored values.
void MapPositionStore::centerChanged(std::int32_t x, std::int32_t y) {
    settings::storeMapCenter(theSettings(), x, y);
}

MapWindow* MapWindow::instance() { return gInstance; }

// Wires the window up but opens no map; that waits for the first show. The host must not be null,
// as it is asked for its route manager at once, through host_ because the parameter is empty after
// the move.
MapWindow::MapWindow(std::unique_ptr<MapWindowHost> host)
    : MapScreenPage(kMapPage, os::TrText{u"Map", nullptr}, 0),
      host_(std::move(host)),
      routes_(host_->routeManager()),
      view_(&render::MapViewport::main()),
      frameView_(*view_),
      lastDrawnView_(*view_),
      averager_(kFastBelowMs, kCarefulAboveMs) {
    // Without an application the window starts with a default size, which setScreenSize() replaces
    // later.
    const app::ScreenSize size =
        app::ApplicationBase::instance() ? app::ApplicationBase::instance()->screenSize() : app::ScreenSize{};
    width_ = size.width;
    height_ = size.height;
    ctx_ = std::make_unique<render::MapRenderContext>(render::FrameScreen{width_, height_, 0}, nullptr,
                                                      &units_, nullptr, false);
    ctx_->setLabelLayout(std::make_unique<render::TiledLabelLayout>());
    settings::Settings& s = theSettings();
    ctx_->setShowJams(s.ShowJams.get());
    // The settings listed here have their branches in settingsChanged(); a setting added in one
    // place needs the other too, or its change goes unnoticed.
    for (os::Setting* setting : std::initializer_list<os::Setting*>{
             &s.MapView, &s.MapOrientation, &s.OptionAzimuthFormat, &s.OptionPositionFormat,
             &s.glDraw3DSceneDistance, &s.DrawSecondManeuverGauge, &s.ShowJams, &s.InetPermission, &s.MapTilt,
             &s.LockOnRoad, &s.AutoWeatherUpdate, &s.ShowWeatherOnMap, &s.FriendsServiceEnabled,
             &s.FriendsHideOwnDevices})
        s.registry().addListener(this, *setting);
    // A surface bound anew holds none of the earlier pictures.
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        connections_.add(application->events(), &MapWindow::onSurfaceBound);
    if (app::Application* application = app::Application::instance()) {
        if (app::RouteManagerSeam* routes = application->routeManager()) routes->addListener(this);
        application->setMapWindow(this);
    }
    render::MapScreenHost::install(this);
    if (app::Application* application = app::Application::instance()) {
        // The painters refer to the active route, so the route is built first. Both are installed
        // as plain pointers while this window owns them, which is why the destructor must
        // uninstall them before its members go.
        activeRoute_ = std::make_unique<RouteManagerRoute>(*application, routes_);
        routePainters_ = std::make_unique<MapRoutePainters>(*activeRoute_);
        ActiveRoute::install(activeRoute_.get());
        render::RoutePainters::install(routePainters_.get());
        screens::RoutePointList::setStatusPanelFactory(
            [routes = routes_] { return RouteStatusPanel::make(routes); });
        RouteMenuGrid::setStatusPanelSlot(routeMenuPanelSlot(routes_));
    }
    PageDlg::setMapViews(this);
    gInstance = this;
    // Comes late because the layer is handed the window, the view and the context. Until this line
    // controls_ is null, and refreshControls(), refreshLanes() and collectControlRects() check for
    // that.
    controls_ = std::make_unique<MapControlsLayer>(root(), *this, *view_, *ctx_);
    overlayLayer_ = std::make_unique<OverlayLayer>(root());
    balloons_ = std::make_unique<MapScreenOverlays>(*this);
    MapOverlays::install(balloons_.get());
}

// A set overlays_ takes the place of the window's own balloons_. The fallback needs a fully
// constructed window, as balloons_ is made near the end of the constructor.
MapOverlays& MapWindow::overlays() {
    if (overlays_ != nullptr) return *overlays_;
    return *balloons_;
}

// The comparisons with the installed objects let a newer window that has already registered itself
// keep its place.
MapWindow::~MapWindow() {
    if (&MapOverlays::current() == balloons_.get()) MapOverlays::install(nullptr);
    if (gInstance == this) gInstance = nullptr;
    PageDlg::setMapViews(nullptr);
    if (&render::MapScreenHost::current() == this) render::MapScreenHost::install(nullptr);
    // The panel factory and the menu's slot were set together with the painters and hold the same
    // route manager, so the check on the painters decides for all three.
    if (routePainters_ && render::RoutePainters::installed() == routePainters_.get()) {
        render::RoutePainters::install(nullptr);
        screens::RoutePointList::setStatusPanelFactory(nullptr);
        RouteMenuGrid::setStatusPanelSlot({});
    }
    if (activeRoute_ && &ActiveRoute::current() == activeRoute_.get()) ActiveRoute::install(nullptr);
    theSettings().removeListenerFromAll(this);
    if (app::Application* application = app::Application::instance()) {
        if (app::RouteManagerSeam* routes = application->routeManager()) routes->removeListener(this);
        // killTimers() unsubscribes as well; this covers a window destroyed without passing
        // through it.
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
        if (application->mapWindow() == this) application->setMapWindow(nullptr);
    }
    for (std::int32_t& id : timers_) ui::Toolkit::killTimer(id);
}

// --- Lifecycle --------------------------------------------------------------------------------

void MapWindow::show() {
    BaseDlg::show();
    // shown_ is set late in onFirstShow(), so when initializeMaps() declines, another show() would
    // go through the first show again.
    if (shown_) return;
    onFirstShow();
}

// Sets the view up in two passes. Before the maps open it gets the stored position, density and
// screen rectangle; afterwards tilt and 3D are applied, and the position is worked out again if
// none was stored. Subscriptions come after that.
void MapWindow::onFirstShow() {
    manualRotation_ = 0;
    view_->setRotation(0);
    readStoredView();
    applySkinScale();
    view_->setScreenRect(screenSize(), anchorMode());
    // The comparison is strict: a stored level equal to the rotation limit doesn't block.
    autoLevelBlocked_ = theSettings().MapZoom.get() > render::MapViewport::rotationLimitLevel() ? 1 : 0;
    // A false answer means the user ended the start-up: the exit sequence
    // is on its way and closes this window.
    if (!host_->initializeMaps()) return;
    if (render::SkinHolder* skins = render::SkinHolder::instance()) nightDrawn_ = skins->isNight() ? 1 : 0;
    ctx_->setScreen(render::FrameScreen{width_, height_, 0});
    view_->setTilt(screenSize(), static_cast<std::int32_t>(theSettings().MapTilt.get()));
    view_->set3D(screenSize(), theSettings().MapView.get() == 1);
    // The maps are open now: a first start that stored no position sees the
    // atlas whole, fitted in the view it starts with (a tilted view sees
    // less of the ground above its anchor).
    if (theSettings().MapXc.get() == 0 && theSettings().MapYc.get() == 0) readStoredView();
    // Subscribing waits until the maps are open, so the early return above leaves no subscription
    // behind.
    controls_->subscribe();
    if (app::Application* application = app::Application::instance())
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->subscribe(this, 0, -1, true);
    shown_ = 1;
    // Brings the copies level with the view, so that the set-up so far doesn't count as a
    // difference when suspend() compares them.
    frameView_ = *view_;
    lastDrawnView_ = *view_;
    mapDirty_ = 1;
    visible_ = 1;
    ui::DialogServices::postDeferredMessages();
    // resume() reads this flag: a dialog that closes during the first show brings the window back
    // on top without the no-maps message and without using up the pending fit.
    startupDone_ = 1;
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        application->setSplashStatus(os::tr(kDrawingMapText), 0);
    host_->startupFinished();
    ui::StartupState::setComplete(true);
    restartHideTimers();
    ui::DialogServices::requestUpdate();
}

// Falls back in steps: the stored position, else the open maps shown whole, else the middle of the
// atlas at a level near the coarsest.
void MapWindow::readStoredView() {
    settings::Settings& s = theSettings();
    const std::int32_t storedX = s.MapXc.get();
    const std::int32_t storedY = s.MapYc.get();
    const os::Point size = screenSize();
    // Only (0, 0) means that nothing is stored; a centre such as (0, 2400) counts and is read as
    // (0, 1200). The shift rounds down, so -3001 becomes -1501.
    if (storedX != 0 || storedY != 0) {
        // The settings hold doubled coordinates.
        view_->setCenter(nullptr, os::Point{storedX >> 1, storedY >> 1});
        view_->setScale(size, units_, nullptr, static_cast<float>(s.MapZoom.get()));
        return;
    }
    view_->setCenter(nullptr, defaultPosition());
    // From the globe's level the atlas would only name the level at which
    // its coarsest map starts, where a town is a dot.
    if (!showOpenMapsWhole()) {
        // Two levels in from the limit: a maximum of 20 gives level 18.
        const auto level =
            static_cast<float>(static_cast<std::int32_t>(render::MapViewport::maxScaleLevel()) - 2);
        view_->setScale(size, units_, nullptr, level);
    }
    // The bars and panels are laid out when the window first comes on top:
    // the maps are fitted into what they leave free then.
    fitOnResume_ = 1;
    // Moved onto the maps when the view still shows none of them.
    fitToMaps();
}

// Lets the atlas index correct the view. drawAtlasIndex() takes the centre and the level by
// reference, and what it leaves in them is applied to the view. Without an atlas, a skin or a
// screen size the view stays as it is.
void MapWindow::fitToMaps() {
    map::Map* atlas = map::Map::currentMap();
    render::SkinHolder* skins = render::SkinHolder::instance();
    if (atlas == nullptr || skins == nullptr || !skins->skin() || width_ <= 0 || height_ <= 0) return;
    // The maps answer from the view of an open frame.
    graphics::Painter scratch(graphics::Argb32, 1, 1);
    // The drawing goes into a picture of one pixel and is thrown away; the frame still has the
    // full screen's size, so the answers fit the real view.
    ctx_->begin(&scratch, os::Rect(0, 0, width_, height_), *view_, skins->skin(),
                render::FrameScreen{width_, height_, 0}, nullptr, false, false);
    os::Point center = view_->center;
    // Stays at -1 when the index names no level, and the scale is then left alone.
    std::int32_t level = -1;
    atlas->drawAtlasIndex(*ctx_, center, level);
    // The frame was begun on *view_, so it is ended before the view is changed.
    ctx_->endFrame();
    view_->setCenter(&positionStore_, center);
    if (level >= 0) view_->setScale(screenSize(), units_, &positionStore_, static_cast<float>(level));
}

// Answers false, with the view untouched, when there is no atlas, its bounds are empty or the
// screen has no size; callers then keep or choose another view.
bool MapWindow::showOpenMapsWhole() {
    map::Map* atlas = map::Map::currentMap();
    const os::Point size = screenSize();
    if (atlas == nullptr || atlas->bounds().isEmpty() || size.x <= 0 || size.y <= 0) return false;
    // Whole and in the middle of the band that the bars along the top and
    // the bottom edge (the status bar, the route panels) leave free: fitted
    // to the whole screen, the bars covered the maps' edges.  What floats
    // between the bars (a message of the start-up) is not one of them.
    os::Rect band(0, 0, width_, height_);
    // On an 800 by 480 screen a bar from y 0 to 40 and a panel from y 400 to 480 leave the band
    // from 40 to 400. A control from y 100 to 200 touches neither edge and is passed over, and so
    // is one that covers the full height.
    for (const os::Rect& r : controlRects_) {
        if (r.isEmpty() || r.x1 <= 0 || r.x0 >= width_) continue;
        if (r.y0 <= 0 && r.y1 < height_)
            band.y0 = std::max(band.y0, r.y1);
        else if (r.y1 >= height_ && r.y0 > 0)
            band.y1 = std::min(band.y1, r.y0);
    }
    // Bars that meet, say both at y 240, leave no band, and no area is passed then.
    const os::Rect* area = band.isEmpty() ? nullptr : &band;
    view_->showRect(size, units_, &positionStore_, atlas->bounds(), area);
    return true;
}

os::Point MapWindow::defaultPosition() const {
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr) return os::Point{0, 0};
    const os::Rect bounds = atlas->bounds();
    if (bounds.isEmpty()) return os::Point{0, 0};
    // Added in 64 bits, because the sum may not fit in 32: two edges at 1500000000 add up to
    // 3000000000, while half of that fits again.
    return os::Point{static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.x0) + bounds.x1) / 2),
                     static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.y0) + bounds.y1) / 2)};
}

void MapWindow::onSurfaceBound(app::SceneSurfaceBoundEvent&) { markMapDirty(); }

void MapWindow::applySkinScale() {
    const std::int32_t factor = ui::skinLogPixel();
    // Keeps the density at 1 or more when the skin reports a factor of 0 or less.
    view_->setDensity(factor > 0 ? factor : 1, screenSize(), units_);
}

// What was worked out for the old skin is renewed or dropped here: the density, the popups' style,
// the 3D scene, the placed labels and the level widths of the automatic zoom.
void MapWindow::onSkinChanged() {
    applySkinScale();
    overlays().restylePopups();
    PageDlg::onSkinChanged();
    refreshScene3D();
    if (render::LabelLayout* labels = ctx_->labelLayout()) labels->reset();
    autoZoom_.clearLevelWidths();
    markMapDirty();
}

void MapWindow::resume() {
    BaseDlg::resume();
    // Back on top without maps: the program says so once more.
    if (startupDone_ && map::Map::currentMap() == nullptr)
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->postMessage(kNoMapsMessage, 0);
    visible_ = 1;
    // A friend's balloon asks for the avatar it may have missed meanwhile.
    balloons_->manager().onActivate();
    // suspend() stops this timer but leaves the period, so 0 or more means that a return had been
    // asked for earlier. The restart reads the setting again and counts the full time from now.
    if (followReturnMs_ >= 0) restartFollowReturn();
    // Must come before restartHideTimers(), because showButtons() stops the timer that hides the
    // buttons.
    showButtons();
    restartHideTimers();
    computeFreeMapRect();
    // A dialog of the first show (the atlas creation) that closes while the
    // maps are opened leaves the fit to the first resume after it.
    if (fitOnResume_ != 0 && startupDone_) {
        // Cleared before the checks, so the fit gets one attempt. With no control rectangles
        // collected yet it is skipped, as the free band would not be known.
        fitOnResume_ = 0;
        if (!controlRects_.isEmpty() && showOpenMapsWhole()) {
            frameView_ = *view_;
            lastDrawnView_ = *view_;
        }
    }
    refreshControls();
    markMapDirty();
    // suspend() stopped the browse timer, so the browse state is entered or left anew to bring the
    // timer and the screen back in step.
    if (browsing_)
        enterBrowse();
    else
        leaveBrowse();
}

// Closes what depends on the window being on top. An open gesture or drag is ended first; left
// open, it would make busy() go on answering true.
void MapWindow::suspend() {
    visible_ = 0;
    if (gestures_.active)
        twoFingerUp(-1, -1);
    else if (dragState_ != kIdle)
        onPointerUp(current_.x, current_.y);
    if (view_->differs(lastDrawnView_)) lastDrawnView_ = *view_;
    closePopup(false, false);
    // The timer that hides the buttons isn't among those stopped; its branch in invoke() hides
    // nothing unless the window is on top.
    stopTimer(kFollowReturnTimer);
    stopTimer(kHideMenuTimer);
    stopTimer(kBrowseTimer);
    // What a page or dialog on top changes (units, names, styles) may not
    // match the labels placed before.
    if (render::LabelLayout* labels = ctx_->labelLayout()) labels->reset();
    BaseDlg::suspend();
}

// Does more than its name says: it also ends the fix subscription, frees the drawing buffers and
// stores the drawing quality reached in FastDrawingPolicy.
void MapWindow::killTimers() {
    // The window leaves the screen for good.
    if (app::Application* application = app::Application::instance()) {
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
        // A route demo that drives the position ends with the map.
        if (app::GpsControllerSeam* gps = application->gpsController()) gps->switchOnOrHold(1);
    }
    for (std::int32_t t = 0; t < kTimerCount; ++t) stopTimer(static_cast<Timer>(t));
    buffer_.reset();
    spareBuffers_[0].reset();
    spareBuffers_[1].reset();
    theSettings().FastDrawingPolicy.set(static_cast<std::uint32_t>(ctx_->quality().level()));
    PageDlg::killTimers();
}

void MapWindow::setScreenSize(std::int32_t width, std::int32_t height) {
    BaseDlg::setScreenSize(width, height);
    // Worked out before the members take the new size, as the comparison would find no change
    // afterwards.
    const bool changed = width != width_ || height != height_;
    width_ = width;
    height_ = height;
    ctx_->setScreen(render::FrameScreen{width_, height_, 0});
    collectControlRects();
    computeFreeMapRect();
    // Before the first show the size and the control rectangles are enough; onFirstShow() gives
    // the view its screen rectangle.
    if (!shown_) return;
    if (gestures_.active) twoFingerUp(-1, -1);
    refreshControls();
    if (changed) {
        view_->setScreenRect(screenSize(), anchorMode());
        ui::DialogServices::requestUpdate();
    }
    frameView_ = *view_;
    lastDrawnView_ = *view_;
}

bool MapWindow::isOnTop() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    return application != nullptr && application->topWindow() == this;
}

void MapWindow::showOnTop() { MapScreenPage::showOnTop(nullptr); }

void MapWindow::activateMap() {
    hideCursorCard();
    refreshControls();
    ui::DialogServices::requestUpdate();
}

void MapWindow::showMainMenu() { MapMenus::current().showMainMenu(*this); }

void MapWindow::showFindMenu() { MapMenus::current().showFindMenu(*this); }

void MapWindow::reopenMainMenu() { MapMenus::current().reopenMainMenu(*this); }

// Quits only when onBack() reports that it had nothing to step back from.
void MapWindow::stepBack() {
    if (!onBack()) host_->quit(true);
}

// Answers whether the view changed, so a map that was top-down already gives false.
// showTiltedView() differs: it answers whether the map is tilted now, and gives true for one that
// was tilted before.
bool MapWindow::showTopDownView() {
    const bool was = isTopDown();
    setMapView(0);
    return was != isTopDown();
}

bool MapWindow::showTiltedView() {
    setMapView(1);
    return !isTopDown();
}

// Goes by the tilt the view has at the moment, not by the MapView setting.
bool MapWindow::isTopDown() { return view_->tilt() == view_->topDownTilt(); }

void MapWindow::onMenuClosed(ui::MenuDlg*) {
    // The period stays: the next user action restarts it.
    stopTimer(kFollowReturnTimer);
    scroller_.stop();
    ui::DialogServices::requestUpdate();
}

// --- Timers -----------------------------------------------------------------------------------

void MapWindow::startTimer(Timer timer, std::uint32_t periodMs) {
    // A slot holds one id, so an earlier timer is ended first; overwriting its id would leave it
    // running with no way to stop it.
    ui::Toolkit::killTimer(timers_[timer]);
    timers_[timer] = ui::Toolkit::startTimer(periodMs, this);
}

void MapWindow::stopTimer(Timer timer) { ui::Toolkit::killTimer(timers_[timer]); }

// Finds the slot that holds the id and runs its action; an id of no slot leaves which at
// kTimerCount and goes on to the base class. The branches stop their timer before acting, so it
// fires once per start and an action that starts it again isn't undone.
void MapWindow::invoke(std::int32_t timerId, std::intptr_t value) {
    Timer which = kTimerCount;
    for (std::int32_t t = 0; t < kTimerCount; ++t)
        if (timers_[t] >= 0 && timers_[t] == timerId) which = static_cast<Timer>(t);
    switch (which) {
    case kHideButtonsTimer:
        stopTimer(kHideButtonsTimer);
        if (isOnTop()) hideButtons();
        return;
    case kDragSettleTimer:
        stopTimer(kDragSettleTimer);
        markMapDirty();
        return;
    case kFollowReturnTimer:
        stopTimer(kFollowReturnTimer);
        hideCursorCard();
        returnToFollowing();
        return;
    case kExtrapolationTimer:
        stopTimer(kExtrapolationTimer);
        onPositionTimer();
        return;
    case kHideMenuTimer:
        stopTimer(kHideMenuTimer);
        hideCursorCard();
        return;
    case kBrowseTimer:
        stopTimer(kBrowseTimer);
        leaveBrowse();
        return;
    case kTimerCount:
        break;
    }
    PageDlg::invoke(timerId, value);
}

// Both settings are in seconds, and 0 or less turns the hiding off: 15 starts a timer of 15000 ms.
void MapWindow::restartHideTimers() {
    const std::int32_t buttons = theSettings().HideButtonsTime.get();
    if (buttons > 0)
        startTimer(kHideButtonsTimer, static_cast<std::uint32_t>(buttons) * 1000u);
    else
        stopTimer(kHideButtonsTimer);
    const std::int32_t menu = theSettings().HideMenuTime.get();
    if (menu > 0)
        startTimer(kHideMenuTimer, static_cast<std::uint32_t>(menu) * 1000u);
    else
        stopTimer(kHideMenuTimer);
}

void MapWindow::showButtons() {
    stopTimer(kHideButtonsTimer);
    // Saved before the flag is cleared, so that it tells afterwards whether this call brought the
    // buttons back.
    buttonsWereHidden_ = buttonsHidden_;
    if (buttonsHidden_) {
        buttonsHidden_ = 0;
        refreshControls();
    }
}

void MapWindow::hideButtons() {
    buttonsHidden_ = 1;
    refreshControls();
}

// A setting of 10 gives a period of 10000 ms. With 0 the period is 0 and no timer runs; a negative
// setting gives a negative period, which resume() takes as no return to restart.
void MapWindow::restartFollowReturn() {
    const std::int32_t seconds = theSettings().FollowObjectTime.get();
    followReturnMs_ = seconds * 1000;
    if (seconds >= 1)
        startTimer(kFollowReturnTimer, static_cast<std::uint32_t>(followReturnMs_));
    else
        stopTimer(kFollowReturnTimer);
}

// --- Listeners --------------------------------------------------------------------------------

void MapWindow::refreshLanes() {
    if (controls_) controls_->refreshLanes();
}

// Takes no position from the fix; it notes that one is waiting and asks for an update, so several
// fixes before the next frame leave a single flag.
void MapWindow::onFix(const app::GpsFix&) {
    followPending_ = 1;
    refreshControls();
}

// When the GPS is not off, the map goes back to following. When it is off there is nothing to
// return to, so the timer is stopped and a turned map is set back to rotation 0.
void MapWindow::onGpsStopped(bool off) {
    if (!off) {
        returnToFollowing();
    } else {
        stopTimer(kFollowReturnTimer);
        if (view_->rotation != 0) setRotation(0, true, false);
    }
    refreshControls();
}

void MapWindow::onRouteChanged() {
    refreshScene3D();
    refreshControls();
}

void MapWindow::onRouteCleared(bool) {
    refreshControls();
    markMapDirty();
}

void MapWindow::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = theSettings();
    // The two format settings change text and not the map picture, so they share one update
    // request after the loop and don't mark the map dirty.
    bool update = false;
    for (os::Setting* setting : changed) {
        if (setting == &s.MapOrientation) {
            applyOrientation();
        } else if (setting == &s.MapView) {
            set3D(s.MapView.get());
        } else if (setting == &s.MapTilt) {
            // set3D() is applied again after the new tilt with the current mode, in the same order
            // as in the first show. The copies then follow, so the jump isn't taken for a
            // difference from the last drawn view.
            view_->setTilt(screenSize(), static_cast<std::int32_t>(s.MapTilt.get()));
            view_->set3D(screenSize(), s.MapView.get() == 1);
            lastDrawnView_ = *view_;
            frameView_ = *view_;
            markMapDirty();
        } else if (setting == &s.glDraw3DSceneDistance) {
            // The model distance decides which levels draw 3D objects: the
            // next frame's flags follow it.
            refreshScene3D();
            markMapDirty();
        } else if (setting == &s.ShowJams) {
            ctx_->setShowJams(s.ShowJams.get());
            // The scene drops its jam layer.
            if (!s.ShowJams.get()) refreshScene3D();
        } else if (setting == &s.OptionAzimuthFormat || setting == &s.OptionPositionFormat) {
            update = true;
        } else if (setting == &s.DrawSecondManeuverGauge || setting == &s.InetPermission) {
            // Without the internet the updater and the downloads pause in
            // their own modules; the buttons show it.
            refreshControls();
        } else if (setting == &s.LockOnRoad || setting == &s.AutoWeatherUpdate ||
                   setting == &s.ShowWeatherOnMap || setting == &s.FriendsServiceEnabled ||
                   setting == &s.FriendsHideOwnDevices) {
            // What the map shows of the position, the weather and the
            // friends changed.
            markMapDirty();
        }
    }
    if (update) ui::DialogServices::requestUpdate();
}

// --- The map window seam ----------------------------------------------------------------------

void MapWindow::keepVisible() {
    // Does nothing when the setting is on already, which spares a refresh of the controls.
    if (!theSettings().KeepVisible.get()) {
        theSettings().KeepVisible.set(true);
        refreshControls();
    }
}

void MapWindow::viewCenter(std::int32_t& x, std::int32_t& y) {
    const os::Point center = view_->center;
    x = center.x;
    y = center.y;
}

void MapWindow::showObjectAt(os::Point position) { showObjectAt(position, 0.0f); }

void MapWindow::cursorOrFallbackPoint(os::Point& out) {
    // Without a cursor the point the user looks at: the middle of the view.
    if (!cursorPoint(out)) out = view_->center;
}

// True while the window is on the stack at all, even under another one; isOnTop() asks for the
// topmost.
bool MapWindow::onWindowStack() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    return application != nullptr && application->hasWindow(this);
}

void MapWindow::refreshJams() {
    ctx_->setShowJams(theSettings().ShowJams.get());
    refreshScene3D();
    markMapDirty();
    refreshControls();
}

void MapWindow::flushMapView() {
    if (render::LabelLayout* labels = ctx_->labelLayout()) labels->reset();
    // The tiles keep the points and names they were decoded with (the POI
    // filter's types, the names' language): they are decoded anew.
    ctx_->detachLabels();
    markMapDirty();
}

void MapWindow::onMapChanged() { refitView(); }

void MapWindow::unitsChanged(bool, bool distance) {
    // The units are refreshed first, because the rescale in invalidateMap() hands them to the
    // view.
    units_.refresh();
    if (distance)
        invalidateMap(true, true);
    else
        markMapDirty();
}

// --- What map drawing asks of the screen ------------------------------------------------------

bool MapWindow::busy() const {
    // A drag state other than panning or rotating doesn't count as busy here, so the input check
    // below still decides.
    if (gestures_.active || dragState_ == kPanning || dragState_ == kRotating) return true;
    // Pointer input waiting for a window that no widget holds: the frame
    // stops after the roads, so that the input is taken at once and the
    // next frame follows.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    ui::Widget* content = const_cast<MapWindow*>(this)->contentWidget();
    // With the pointer captured the waiting input belongs to a widget, and the frame may be drawn
    // to its end.
    if (content != nullptr && content->root()->getCapture() != nullptr) return false;
    return application->hasPendingPointerInput();
}

// --- Drawing requests -------------------------------------------------------------------------

void MapWindow::markMapDirty() {
    mapDirty_ = 1;
    ui::DialogServices::requestUpdate();
}

// Sets the flag without requesting an update, unlike markMapDirty(), and paints the background
// over the old picture if there is a buffer.
void MapWindow::clearMapBuffer() {
    mapDirty_ = 1;
    if (buffer_) fillBackground(*buffer_, os::Rect(0, 0, buffer_->width(), buffer_->height()));
}

// A rescale sets the same scale again, so that it is worked out anew for the current screen size
// and units, and it marks the map dirty even when dirty is false. With both false the picture is
// kept and only an update is requested.
void MapWindow::invalidateMap(bool dirty, bool rescale) {
    if (rescale) view_->setScale(screenSize(), units_, &positionStore_, view_->scale);
    if (dirty || rescale)
        markMapDirty();
    else
        ui::DialogServices::requestUpdate();
}

void MapWindow::refreshControls() {
    if (controls_) {
        // A true answer means the control rectangles must be collected again, and the free map
        // area is worked out from the new ones, so this order matters.
        if (controls_->updateRoutePanel()) {
            collectControlRects();
            computeFreeMapRect();
        }
        controls_->moveFocus();
    }
    ui::DialogServices::requestUpdate();
}

void MapWindow::collectControlRects() {
    // Emptied first, so without a controls layer the list stays empty, which resume() takes as a
    // reason not to fit the maps.
    controlRects_.resize(0);
    if (controls_) controls_->collectRects(controlRects_);
}

void MapWindow::beginStatus(const os::String& text, const os::String& title,
                            const os::StatusFlagsRef& flags) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Decides once where the message goes: 1 is the controls layer while the window is on the
    // stack, 2 the base dialog. The later calls follow this value, so a message ends where it
    // began even if the window leaves the stack meanwhile.
    messageMode_ = application != nullptr && application->hasWindow(this) ? 1 : 2;
    if (messageMode_ == 1)
        controls_->beginStatus(text, title, flags);
    else
        BaseDlg::beginStatus(text, title, flags);
}

void MapWindow::setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) {
    // With mode 0 no message is open and the value is dropped.
    if (messageMode_ == 1)
        controls_->setStatusValue(value, flags);
    else if (messageMode_ == 2)
        BaseDlg::setStatusValue(value, flags);
}

void MapWindow::setStatusText(const os::String& text) {
    if (messageMode_ == 1)
        controls_->setStatusText(text);
    else if (messageMode_ == 2)
        BaseDlg::setStatusText(text);
}

void MapWindow::endStatus() {
    if (messageMode_ == 1)
        controls_->endStatus();
    else if (messageMode_ == 2)
        BaseDlg::endStatus();
    // Reset last, since the branches above need the mode to find the message's place.
    messageMode_ = 0;
}

}  // namespace screens
