/*
 * Fills a fixed table of slots with control widgets and lets a route panel arrange them over the
 * map. The layer owns the controls through controls_, while their widget parent changes between
 * the layer, the panel and the panel's groups, so they are detached before a panel is deleted.
 * Clicks arrive as commands added to an event and become map window calls or the control's own
 * tap. Notices travel the other way and reach a button only while it sits inside the current
 * panel. No panel exists until updateRoutePanel first runs, and it makes another whenever the
 * screen shape or route state asks for a different variant.
 */
#include "screens/mapscreen/MapControlsLayer.h"

#include <algorithm>
#include <utility>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWarningsDisplay.h"
#include "screens/mapscreen/MapWindow.h"
#include "settings/Settings.h"

namespace screens {

namespace {

using K = MapControlKind;

// The level a chosen object without a shape is shown at.
constexpr std::int32_t kChosenObjectLevel = 4;

// The status strip's order.
constexpr MapControlKind kStatusButtons[MapControlsLayer::kStatusButtonCount] = {
    K::kCompass, K::kSound,  K::kChat, K::kFriends, K::kSatellites, K::kCloud, K::kJams,
    K::kBattery, K::kUpdate, K::kNews, K::kWeather, K::kFirstSpare, K::kClock,
};

// Null while there is no application object, so callers test the result each time instead of
// keeping it.
app::RouteManagerSeam* routeManager() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

app::FixDispatcher* fixDispatcher() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->fixDispatcher() : nullptr;
}

// A cross cast: ui::Widget and MapControl are unrelated bases that a control class joins. It gives
// null for a null widget and for a plain widget such as the spacer, so each caller must test the
// result.
MapControl* faceOf(ui::Widget* widget) { return dynamic_cast<MapControl*>(widget); }

// The traffic penalty belongs in the route's balloon: a route is there, the
// user wants the penalty, and the time in traffic is long enough, by itself
// or as a share of the time left.
bool showsTrafficPenalty(std::int32_t remaining, std::int32_t inTraffic) {
    // The first limit is in minutes, the second a percentage, and both must be exceeded, not just
    // met. With limits of 10 minutes and 20 percent and 3000 s left, 600 s in traffic fails both
    // tests (600 > 600, 60000 > 60000), while 601 s passes.
    settings::Settings& s = settings::Settings::instance();
    if (remaining <= 0 || !s.ShowTrafficJamsRoutePenalty.get()) return false;
    // Widened to 64 bits because the product by 100 below would overflow 32 bits for large times.
    const std::int64_t traffic = inTraffic;
    if (traffic > static_cast<std::int64_t>(s.TrafficJamRoutePenaltyAlwaysShowMin.get()) * 60) return true;
    return traffic * 100 > static_cast<std::int64_t>(remaining) * s.TrafficJamRoutePenaltyThreshold.get();
}

}  // namespace

// The warnings display must exist before createControls, since makeControl asks it for the widgets
// of the two warning slots. The panel stays null here, so notices sent before the first
// updateRoutePanel are dropped.
MapControlsLayer::MapControlsLayer(ui::Widget* parent, MapWindow& window, render::MapViewport& view,
                                   render::MapRenderContext& context)
    : ui::Widget(parent, ui::Widget::kFillBoth),
      view_(&view),
      context_(&context),
      window_(window),
      warnings_(MapWarningsDisplay::make()) {
    warnings_->setRenderContext(&context);
    setContainer(true);
    createControls();
}

MapControlsLayer::~MapControlsLayer() {
    // Done first, so that no fix is delivered to a layer whose lanes gauge is already deleted.
    if (app::FixDispatcher* fixes = fixDispatcher()) fixes->unsubscribe(this);
    // Each control leaves its parent as it goes, so none is deleted twice by
    // the panel or by this widget.
    for (std::size_t i = controls_.size(); i-- > 0;) controls_[i].reset();
    panel_.reset();
    warnings_.reset();
}

// --- Controls -----------------------------------------------------------------------------------

std::unique_ptr<ui::Widget> MapControlsLayer::makeControl(const MapControlSlot& slot) {
    // Never returns null: a slot that gets nothing from its own case or from the factory ends with
    // a spare control. The services are asked only here, so one that appears later gets its button
    // when the controls are next made.
    const MapServices& services = MapServices::current();
    switch (slot.kind) {
    case K::kFirstSpare:
    case K::kSecondSpare:
        return std::make_unique<StatusButtonPlaceholder>();
    case K::kSpacer:
        // A plain widget with no MapControl side, so controlFace gives null for this slot.
        return std::make_unique<ui::Widget>(nullptr, 0);
    case K::kJams:
        if (!services.hasTrafficModule()) return std::make_unique<StatusButtonPlaceholder>();
        break;
    case K::kChat:
        if (!services.hasChatService()) return std::make_unique<StatusButtonPlaceholder>();
        break;
    case K::kWeather:
        if (!services.hasWeatherService()) return std::make_unique<StatusButtonPlaceholder>();
        break;
    case K::kFirstWarning:
    case K::kSecondWarning:
        // The warning widgets are the warnings display's own.
        if (std::unique_ptr<ui::Widget> widget =
                warnings_->makeWidget(slot.kind == K::kFirstWarning ? MapWarningsDisplay::kFirstListMode
                                                                    : MapWarningsDisplay::kSecondListMode))
            return widget;
        // Without a widget from the display the slot still gets its chance at the factory below.
        break;
    default:
        break;
    }
    // Asked again for every slot, so a factory installed after the layer was built takes effect at
    // the next createControls.
    if (MapControlFactory* factory = MapControlFactory::current())
        if (std::unique_ptr<ui::Widget> made = factory->makeControl(slot, *this)) return made;
    return std::make_unique<StatusButtonPlaceholder>();
}

void MapControlsLayer::setControl(MapControlKind kind, std::unique_ptr<ui::Widget> widget) {
    // The control replaced leaves its parent as it is deleted.
    controls_[index(kind)] = std::move(widget);
    // The layer is only the first parent. isPlaced stays false until a panel takes the control
    // into its own tree.
    addChild(controls_[index(kind)].get());
    // Its balloons are the window's, which holds this layer.
    if (MapControl* face = faceOf(controls_[index(kind)].get())) face->setMapWindow(&window_);
}

void MapControlsLayer::createControls() {
    // Relies on the table having one entry for each kind: a kind left out would keep a null slot
    // on the first run and its old control on later ones.
    for (const MapControlSlot& slot : mapControlTable()) setControl(slot.kind, makeControl(slot));
}

void MapControlsLayer::detachControls() {
    // The parent may be the layer, the panel or a group inside it, so the widget is asked for it.
    // Ownership does not change; only the tree link is cut.
    for (const std::unique_ptr<ui::Widget>& widget : controls_)
        if (widget && widget->parent() != nullptr) widget->parent()->removeChild(widget.get());
}

// Also answers for a control that is not placed, unlike placed().
MapControl* MapControlsLayer::controlFace(MapControlKind kind) const { return faceOf(control(kind)); }

bool MapControlsLayer::isPlaced(MapControlKind kind) const {
    const ui::Widget* widget = control(kind);
    // Any depth below the panel counts, so a button inside a status group is placed too. A control
    // still parented directly to the layer is not.
    return widget != nullptr && panel_ != nullptr && widget->isDescendantOf(panel_.get());
}

MapControl* MapControlsLayer::placed(MapControlKind kind) const {
    return isPlaced(kind) ? controlFace(kind) : nullptr;
}

MapControl* MapControlsLayer::offer(MapControlKind kind, std::int32_t command, std::intptr_t value) const {
    // Null means either that the button is not placed or that it took the command itself; in both
    // cases the caller has nothing left to do. The button's hook therefore runs even when null
    // comes back.
    MapControl* face = placed(kind);
    if (face == nullptr || face->onCommand(command, value)) return nullptr;
    return face;
}

// --- Route panel ----------------------------------------------------------------------------------

bool MapControlsLayer::routeMode() const {
    // True with a route, while one is being calculated (states 4 and 5), and also without any
    // route when the GPS is switched off.
    if (app::RouteManagerSeam* routes = routeManager()) {
        const std::int32_t state = routes->getState();
        if (routes->hasRoute() || (state >= kCalculatingFirst && state <= kCalculatingLast)) return true;
    }
    app::Application* application = app::Application::instance();
    app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
    return gps != nullptr && gps->isSwitchedOff();
}

std::int32_t MapControlsLayer::wantedVariant() const {
    const os::Point size = window_.screenSize();
    const bool route = routeMode();
    // A square screen counts as landscape, because height must exceed width. An 800 by 480 screen
    // in route mode gives variant 5 on a free map and 4 otherwise; portrait does not look at the
    // free map at all.
    if (size.y > size.x) return route ? kPortraitRoute : kPortrait;
    if (!route) return kLandscape;
    return window_.isFreeMap() ? kLandscapeRouteFreeMap : kLandscapeRoute;
}

void MapControlsLayer::rebuildPanel(std::int32_t variant) {
    // The old panel holds the controls in its cells: they leave it before it
    // goes, so that it does not delete them.
    detachControls();
    panel_.reset();
    // Records the variant asked for even when the plain container is used below, so
    // updateRoutePanel does not rebuild on each call.
    panelVariant_ = variant;
    std::unique_ptr<RoutePanel> panel;
    if (MapControlFactory* factory = MapControlFactory::current())
        panel = factory->makeRoutePanel(variant, *this);
    if (!panel) panel = std::make_unique<RoutePanel>(window_, *this);
    panel_ = std::move(panel);
    // Only the tree link goes to the layer; panel_ keeps the ownership.
    addChild(panel_.get());
    // Added here for every variant, so a panel from the factory need not place this control
    // itself.
    panel_->addChild(control(K::kLastControl));
    // Repeated for each new panel, as the warning widgets have just been detached from the old
    // one.
    warnings_->attach(control(K::kFirstWarning), control(K::kSecondWarning), *view_);
}

bool MapControlsLayer::updateRoutePanel() {
    // The panel is chosen first, since the steps below need one: setWaypointState reaches only a
    // placed button, and panel_->update() needs a panel.
    const std::int32_t variant = wantedVariant();
    const bool rebuilt = panel_ == nullptr || variant != panelVariant_;
    if (rebuilt) rebuildPanel(variant);
    const CursorCard& card = window_.cursorCard();
    if (!card.hidden()) {
        if (MapControl* events = controlFace(K::kEvents)) events->setCardObject(card.hasObject());
        // State 0 offers removal where a waypoint already lies under the card's point, and 1
        // offers saving.
        setWaypointState(MapServices::current().hasWaypointAt(card.point()) ? 0 : 1);
    }
    bool relayout = panel_->update();
    // The control is asked first so that the short circuit cannot skip it when the panel already
    // wants a layout.
    if (const MapControl* last = controlFace(K::kLastControl)) relayout = last->needsRelayout() || relayout;
    // A new panel is laid out even if its update() reports no change, because its controls have no
    // positions in it yet.
    if (!relayout && !rebuilt) return false;
    layout();
    return true;
}

std::int32_t MapControlsLayer::routePanelAnchor() const { return panel_ ? panel_->screenAnchor() : -1; }

void MapControlsLayer::addStatusButtons(ui::Widget& group) {
    // The strip's order differs from the slot order, so it has its own list. The group becomes the
    // parent only; the layer still owns the buttons.
    for (MapControlKind kind : kStatusButtons) group.addChild(control(kind));
}

void MapControlsLayer::subscribe() {
    // The current fix can reach onFix inside this call, before the layout; takeLanes copes with a
    // panel that is still null.
    if (app::FixDispatcher* fixes = fixDispatcher()) fixes->subscribe(this, 0, -1, true);
    layout();
}

void MapControlsLayer::moveFocus() {
    ui::Widget* focused = focusedWidget();
    if (focused != nullptr) {
        // A widget that is not one of the map's controls (a list or a field of
        // a popup over the map) has keys of its own.
        const MapControl* face = faceOf(focused);
        // A focused control that takes keys keeps the focus as well, not just foreign widgets.
        if (face == nullptr || face->acceptsKeys()) return;
    }
    ui::Widget* target = window_.cursorCard().hidden() ? control(K::kMenuButton) : control(K::kCursorButton);
    // Skips the call when the target already has the focus.
    if (target != nullptr && target != focused) setFocus(target);
}

// --- Events ---------------------------------------------------------------------------------------

void MapControlsLayer::handleEvent(ui::UIEvent& event) {
    // Counted before the children see the event, as it may arrive with commands already on it,
    // which must not be acted on here.
    const std::uint32_t before = event.commands.size();
    ui::Widget::handleEvent(event);
    // Only what the layer's own controls posted on this delivery.
    if (event.commands.size() <= before) return;
    // Only the last command added is handled. It stays on the event, so widgets further up can
    // still see it.
    ui::Command* top = event.commands[event.commands.size() - 1];
    switch (top->id) {
    case MapControl::kClickCommand:
        // The value of a click command is the widget that was tapped, passed as an integer.
        clickedBy(reinterpret_cast<ui::Widget*>(top->value));
        return;
    case ChosenObjectCommand::kId:
        // The id alone does not prove the type; a command with the same id but another class is
        // ignored.
        if (const auto* chosen = dynamic_cast<const ChosenObjectCommand*>(top)) chosenObject(*chosen);
        return;
    case MapWarningsDisplay::kFirstEvent:
    case MapWarningsDisplay::kLastEvent:
        warnings_->onEvent(top->id, top->value);
        return;
    default:
        return;
    }
}

void MapControlsLayer::clickedBy(ui::Widget* sender) {
    // The pointer is only compared with the layer's controls until one matches, so a sender that
    // is not among them is never dereferenced.
    if (sender == nullptr) return;
    // These three buttons stand for cursor commands of the window, and their onTap is not called.
    for (MapControlKind kind : {K::kMenuButton, K::kCursorButton, K::kWaypointButton}) {
        if (sender != control(kind)) continue;
        const MapControl* face = faceOf(sender);
        std::int32_t command = face != nullptr ? face->cursorCommand() : -1;
        // The control's own answer comes first, as it may depend on its state; the slot table is
        // the fallback, and -1 there too means the tap does nothing.
        if (command < 0) command = mapControlSlot(kind).cursorCommand;
        if (command >= 0) window_.onCursorCommand(command);
        return;
    }
    for (const std::unique_ptr<ui::Widget>& widget : controls_) {
        if (widget.get() != sender) continue;
        if (MapControl* face = faceOf(sender)) face->onTap();
        return;
    }
}

void MapControlsLayer::chosenObject(const ChosenObjectCommand& command) {
    // A plain object is just centred at a fixed level. A shaped one is fitted to the box around
    // all its points, with its rotation, before the card is shown.
    if (command.shapePoints.isEmpty()) {
        window_.centerOn(command.position, 0, kChosenObjectLevel);
        return;
    }
    os::Rect bounds;
    bounds.extendPoints(command.shapePoints.data(), command.shapePoints.size());
    window_.showFitRect(command.rotation, bounds);
    // The card describes the object, not just a point.
    window_.cursorCard().setObject(true);
    window_.showObjectAt(command.position, 0.0f);
}

bool MapControlsLayer::hasLanes() const {
    // Asks the gauge itself, placed or not, because its having lanes may be what makes the panel
    // place it.
    const MapControl* lanes = controlFace(K::kLanesGauge);
    return lanes != nullptr && lanes->hasLanes();
}

// The fix only serves as a clock: the lanes come from the route manager, not from the fix.
void MapControlsLayer::onFix(const app::GpsFix&) { takeLanes(); }

void MapControlsLayer::refreshLanes() {
    takeLanes();
    // takeLanes lays out only when lanes appear or vanish, so a redraw has to be asked for
    // separately.
    if (ui::Widget* gauge = control(K::kLanesGauge)) gauge->markDirty();
}

void MapControlsLayer::takeLanes() {
    MapControl* lanes = controlFace(K::kLanesGauge);
    if (lanes == nullptr) return;
    // Without a route manager the gauge is given this freshly made value, which replaces the lanes
    // it held.
    app::RouteLanes info;
    if (app::RouteManagerSeam* routes = routeManager()) routes->getLanes(info);
    // Must be read before setLanes, which changes the answer. Going from one set of lanes to
    // another leaves the flag equal and skips the panel update.
    const bool had = hasLanes();
    lanes->setLanes(info);
    if (had != hasLanes() && panel_ && panel_->update()) layout();
}

void MapControlsLayer::onAppEvent() {
    // The order matters: the old controls leave the panel, the new ones are made under the layer,
    // and only then is the panel deleted, so it holds none of either. Resetting the variant keeps
    // it in step with the null panel, and until the next updateRoutePanel no control counts as
    // placed.
    detachControls();
    createControls();
    panel_.reset();
    panelVariant_ = kNoPanel;
    window_.refreshControls();
}

// --- Notices of the services --------------------------------------------------------------------

void MapControlsLayer::updaterStateChanged(std::int32_t command, std::intptr_t value) {
    if (MapControl* update = offer(K::kUpdate, command, value))
        update->setServiceState(command - UiCommand::kUpdaterFirst);
}

void MapControlsLayer::friendsBalloon(std::int32_t command, std::intptr_t value) {
    if (MapControl* friends = offer(K::kFriends, command, value)) friends->showServiceBalloon();
}

void MapControlsLayer::friendsFlag(std::int32_t command, std::intptr_t value) {
    if (MapControl* friends = offer(K::kFriends, command, value)) friends->setFlag(value != 0);
}

void MapControlsLayer::chatMessageBalloon(std::int32_t command, std::intptr_t value) {
    if (MapControl* chat = offer(K::kChat, command, value)) chat->showServiceBalloon();
}

void MapControlsLayer::cloudBalloon(std::int32_t command, std::intptr_t value, const os::String& text) {
    // The cloud text is the balloon's first line, with nothing under it; time 0 leaves the
    // duration to the button.
    if (MapControl* cloud = offer(K::kCloud, command, value)) cloud->showBalloon(text, os::String(), 0);
}

void MapControlsLayer::newsArrived(std::int32_t command, std::intptr_t value) {
    if (MapControl* news = offer(K::kNews, command, value)) news->newsArrived();
}

void MapControlsLayer::showNewsList(std::int32_t command, std::intptr_t value) {
    if (MapControl* news = offer(K::kNews, command, value)) news->showNewsList();
}

void MapControlsLayer::newsNotice(const NewsEvent& event) {
    // Raised by the window without a UI command, so there is nothing to offer to the button's hook
    // first.
    if (MapControl* news = placed(K::kNews)) news->showNewsNotice(event);
}

void MapControlsLayer::updatesAvailable() {
    if (MapControl* update = placed(K::kUpdate)) update->showUpdatesAvailable();
}

void MapControlsLayer::installationComplete() {
    if (MapControl* update = placed(K::kUpdate)) update->showInstallationComplete();
}

void MapControlsLayer::updateRouteInfoBar() {
    MapControl* jams = offer(K::kJams, UiCommand::kTrafficBalloon, 0);
    if (jams == nullptr) return;
    os::String text = jams->statusText();
    // Starts below zero so that, without a route manager, showsTrafficPenalty refuses and the
    // balloon shows the service's status alone.
    std::int32_t remaining = -1;
    std::int32_t inTraffic = 0;
    if (app::RouteManagerSeam* routes = routeManager()) routes->getRouteTimes(remaining, inTraffic);
    if (showsTrafficPenalty(remaining, inTraffic)) {
        os::String left;
        os::String traffic;
        // The cast is sound here: showsTrafficPenalty has already refused a remaining time of zero
        // or less.
        os::Units::formatDuration(left, static_cast<std::uint32_t>(remaining));
        // Clamped because a negative time would turn into a huge unsigned one.
        os::Units::formatDuration(traffic, static_cast<std::uint32_t>(std::max(inTraffic, 0)));
        const os::String penalty = os::String::format(os::tr(kTrafficPenaltyFormat).c_str(), left, traffic);
        text = os::String::format(u"%ls\n%ls", text, penalty);
    }
    jams->showBalloon(jams->balloonTitle(), text, statusBalloonTime());
}

void MapControlsLayer::reportSendTooOften() {
    if (MapControl* jams = offer(K::kJams, UiCommand::kSendTooOften, 0))
        jams->showBalloon(os::tr(kSendTooOftenText), os::String(), 0);
}

std::int32_t MapControlsLayer::statusBalloonTime() {
    settings::Settings& s = settings::Settings::instance();
    // With 15 and 10 the longer is 15 and the balloon stays 45 seconds; with 50 the product 150 is
    // cut to 120.
    const std::int32_t longer = std::max(static_cast<std::int32_t>(s.HideMenuTime.get()),
                                         static_cast<std::int32_t>(s.HideButtonsTime.get()));
    return std::min(longer * 3, kMaxBalloonTime);
}

// --- Status balloon --------------------------------------------------------------------------------

void MapControlsLayer::beginStatus(const os::String& text, const os::String& title,
                                   const os::StatusFlagsRef& flags) {
    // Text and flags are not kept by the layer: if the balloon is not placed at this moment, the
    // call is lost and not repeated when a later panel places it.
    if (MapControl* balloon = placed(K::kStatusBalloon)) balloon->beginStatus(text, title, flags);
}

void MapControlsLayer::setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) {
    if (MapControl* balloon = placed(K::kStatusBalloon)) balloon->setStatusValue(value, flags);
}

void MapControlsLayer::setStatusText(const os::String& text) {
    if (MapControl* balloon = placed(K::kStatusBalloon)) balloon->setStatusText(text);
}

void MapControlsLayer::endStatus() {
    if (MapControl* balloon = placed(K::kStatusBalloon)) balloon->endStatus();
}

void MapControlsLayer::setWaypointState(std::uint8_t state) {
    // A button that is not placed keeps its old state; updateRoutePanel sets it again on each run
    // while the cursor card is shown.
    if (MapControl* waypoint = placed(K::kWaypointButton)) waypoint->setStateByte(state);
}

}  // namespace screens
