// Taps on the map, the cursor card's commands and the map screen's menu and
// UI commands.  Commands of modules that are not there yet only refresh the
// controls.

#include <memory>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "screens/dialogs/route/RouteAlternativesDlg.h"
#include "screens/gauges/GaugeChooser.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapScreenOverlays.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "screens/mapscreen/controls/RouteGauge.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/route/PlannedRoute.h"
#include "screens/mapscreen/services/ChatScreens.h"
#include "screens/mapscreen/services/FriendScreens.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "settings/Settings.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

settings::Settings& theSettings() { return settings::Settings::instance(); }

// Gives null when no application instance exists, so each caller here tests the pointer before
// using it; route commands then do without the route manager instead of crashing.
app::RouteManagerSeam* routeManager() {
    app::Application* application = app::Application::instance();
    return application ? application->routeManager() : nullptr;
}

app::GpsControllerSeam* gpsController() {
    app::Application* application = app::Application::instance();
    return application ? application->gpsController() : nullptr;
}

void invert(os::BoolSetting& setting) { setting.set(!setting.get()); }

// Without an application instance the message is dropped silently. Several of the menu commands
// below post an id that onCommand also handles, so menu and application reach the same balloon
// code.
void postApplicationMessage(std::int32_t id, std::intptr_t parameter) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        application->postMessage(id, parameter);
}

// Whether the GPS gives a position now: the latest fix, matched to the road.
bool hasGpsPosition(app::VehiclePosition* history) {
    if (history == nullptr) return false;
    std::int32_t x = 0, y = 0;
    // An os::Exception from the matching counts as "no position", the same answer as a missing
    // history, so callers need no error handling of their own.
    try {
        return history->matchedPosition(x, y);
    } catch (const os::Exception&) {
        return false;
    }
}

}  // namespace

// --- Taps and the card ------------------------------------------------------------------------

bool MapWindow::onTap(std::int32_t x, std::int32_t y) {
    // The flag makes this one tap count as spent: it is cleared and nothing is picked, so the next
    // tap works on the map again.
    if (buttonsWereHidden_) {
        buttonsWereHidden_ = 0;
        return true;
    }
    // Both forms of the tap are needed further down: road events, friends and the popup are tested
    // in screen coordinates, vehicles and objects in map coordinates with the tap radius as
    // tolerance.
    os::Point point;
    view_->screenToMap(x, y, point);
    const float tolerance = view_->tapRadiusAt(x, y);
    os::Rect visible;
    view_->visibleMapRect(screenSize(), visible);
    // A tap that falls outside the visible map or on the far hemisphere is consumed without any
    // change, so an open card stays where it is.
    if (!visible.containsPoint(point) || !view_->onVisibleHemisphere(point)) return true;

    MapOverlays& overlays = this->overlays();
    // Runs before the picks, since pickRoadEvent and pickObject below both work with the card.
    overlays.computeCardInfo(card_);
    const os::Point screen{x, y};
    using Kind = MapOverlays::PickKind;
    Kind kind = Kind::kNone;
    os::Point first;
    // The order of the tests is the priority: event, friend, vehicle, the open popup, object, and
    // last the closing of an open card. Moving the popup test up would let the popup cover events,
    // friends and vehicles drawn at the same spot.
    if (overlays.pickRoadEvent(card_, screen)) {
        kind = Kind::kEvent;
    } else if (theSettings().FriendsServiceEnabled.get() && overlays.pickFriend(screen)) {
        kind = Kind::kFriend;
    } else if (overlays.pickVehicle(point, tolerance)) {
        kind = Kind::kVehicle;
    } else if (overlays.popupTakesTap(screen)) {
        // The popup took the tap itself, so the card is neither moved nor hidden.
        return true;
    } else if (overlays.pickObject(card_, point, tolerance, first)) {
        kind = Kind::kObject;
    } else if (!card_.hidden()) {
        // A tap on empty map with the card open only closes it; a second tap there finds the card
        // hidden, falls through with kNone and opens the card at the new point.
        hideCursorCard();
        return true;
    }
    // An object puts the card on its own first point.
    if (kind == Kind::kObject) point = first;
    // Set on each tap that gets this far, so a mark left from an earlier object does not survive a
    // tap on a bare point, a friend or a vehicle.
    card_.setObject(kind == Kind::kObject);
    showObjectAt(point, tolerance);
    if (kind != Kind::kNone) {
        overlays.showPopup(kind, card_);
        ui::DialogServices::requestUpdate();
    } else {
        // The card now stands on a bare point, so a popup belonging to an earlier pick has to go.
        overlays.hidePopups();
    }
    return true;
}

// Places the card and makes it visible. A tolerance of 0 or less means "no tap": the radius is
// then worked out from the map point, as the popup's object button and the details command ask for
// by passing 0.0f.
void MapWindow::showObjectAt(const os::Point& point, float tolerance) {
    card_.set(point, *view_, nullptr);
    card_.setRadius(tolerance > 0 ? tolerance : view_->tapRadiusAtMapPoint(point));
    card_.setHidden(false);
    refreshControls();
}

void MapWindow::hideCursorCard() {
    // The timer is stopped before the early return, so it does not fire later even when there was
    // nothing to hide.
    stopTimer(kHideMenuTimer);
    MapOverlays& overlays = this->overlays();
    // A popup can be open while the card is hidden, so both must be closed before the work and the
    // refresh of the controls can be skipped.
    if (card_.hidden() && !overlays.popupOpen()) return;
    overlays.hidePopups();
    card_.setHidden(true);
    refreshControls();
}

// The meaning of a button depends on the kind of popup it sits in. False tells the caller that the
// button has no action for that kind; for events, for example, 0 and 1 vote, 2 opens the items and
// 3 gives false.
bool MapWindow::onPopupButton(std::int32_t kind, std::int32_t button) {
    MapOverlays& overlays = this->overlays();
    using Kind = MapOverlays::PickKind;
    switch (static_cast<Kind>(kind)) {
    case Kind::kEvent:
        if (button == 0 || button == 1) {
            // Button 0 votes 1 and button 1 votes 0. When the vote is not accepted the user gets
            // the queue-full text, and the card closes in either case.
            if (!overlays.voteOnPopupEvent(button == 0 ? 1 : 0))
                if (app::ApplicationBase* application = app::ApplicationBase::instance())
                    application->showErrorBox(os::String(application->productName().text),
                                              os::tr(kEventQueueFullText));
            hideCursorCard();
            return true;
        }
        if (button == 2) {
            overlays.showPopupItems();
            return true;
        }
        return false;
    case Kind::kFriend:
        // Unlike the other kinds, a friend popup accepts every button number: 0 opens the profile
        // and anything else shows the markers.
        if (button == 0)
            overlays.showFriendProfile();
        else
            overlays.showFriendMarkers();
        return true;
    case Kind::kObject: {
        os::Point at;
        // The point comes from the popup, not from the card, so the card is put there first and
        // the details then describe the popup's object.
        if (button != 0 || !overlays.popupObjectPoint(at)) return false;
        showObjectAt(at, 0.0f);
        MapMenus::current().showObjectDetails(*this, card_);
        return true;
    }
    case Kind::kVehicle:
        if (button != 0) return false;
        overlays.showVehiclesAtPopup();
        return true;
    case Kind::kNone:
        break;
    }
    return false;
}

void MapWindow::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The id is what makes the downcast valid, so it must be tested before the cast. A balloon
    // command ends here even when it carries no balloon; all other commands go to the base class.
    if (command.id == BalloonCommand::kId) {
        const auto& tap = static_cast<const BalloonCommand&>(command);
        if (const OverlayPanel* balloon = tap.balloon())
            onPopupButton(static_cast<std::int32_t>(MapScreenOverlays::pickKindOf(balloon->kind())),
                          tap.code);
        return;
    }
    PageDlg::onWidgetCommand(widget, command);
}

bool MapWindow::showObjectBalloon(const ObjectCard& card) { return balloons_->showObjectBalloon(card); }

bool MapWindow::showFriendBalloon(std::int32_t idA, std::int32_t idB) {
    return balloons_->showFriendBalloon(idA, idB);
}

bool MapWindow::showVehicleBalloon(const os::String& id) { return balloons_->showVehicleBalloon(id); }

os::String MapWindow::describePoint(os::Point position) {
    // Route points are named by what lies within 100 m at the scale the
    // user looks at, so that a point named on the map keeps that name.
    constexpr float kNamingMetres = 100.0f;
    os::String out;
    return ObjectDescription::describe(out, &CardMapQueries::current(), position.x, position.y, kNamingMetres,
                                       static_cast<std::int32_t>(view_->level), -1,
                                       ObjectDescription::kModeName, os::String(), nullptr);
}

bool MapWindow::cursorPoint(os::Point& out) const {
    // With the card hidden, out is left untouched, so callers must look at the result before
    // reading it.
    if (card_.hidden()) return false;
    out = card_.point();
    return true;
}

// Undoes one step per press: with the card open while browsing, the first press closes the card
// and the second returns to following. False means there was nothing to undo, and the caller may
// handle the press itself.
bool MapWindow::onBack() {
    bool taken = false;
    if (!card_.hidden()) {
        hideCursorCard();
        taken = true;
    } else if (browsing_) {
        returnToFollowing();
        leaveBrowse();
        taken = true;
    }
    if (taken) ui::DialogServices::requestUpdate();
    return taken;
}

bool MapWindow::runMapCommand(std::int32_t type, std::int32_t) {
    switch (type) {
    case MapCommand::kZoomIn:
        zoomIn();
        return true;
    case MapCommand::kZoomOut:
        zoomOut();
        return true;
    case MapCommand::kMainMenu:
        showMainMenu();
        return true;
    case MapCommand::kFindMenu:
        showFindMenu();
        return true;
    case MapCommand::kRouteMenu:
        MapMenus::current().showRouteMenu(*this, MapMenus::kAllRouteItems);
        return true;
    // Only marks the map as dirty; the painting itself is not done here.
    case MapCommand::kRedraw:
        markMapDirty();
        return true;
    case MapCommand::kToggle3D:
        toggle3D();
        return true;
    case MapCommand::kLevel7:
        setLevel(7, true);
        return true;
    default:
        break;
    }
    // These two ranges belong to the cursor commands; 19 lies between them and is refused, as is
    // 24. The switch above comes first, so an id listed there does not reach this test.
    if ((type >= 10 && type <= 18) || (type >= 20 && type <= 23)) return onCursorCommand(type);
    return false;
}

bool MapWindow::onCursorCommand(std::int32_t command) {
    // Folded into the plain id at the start, so the switch below needs one case for both.
    if (command == CursorCommand::kCursorScreenAlias) command = CursorCommand::kCursorScreen;
    // The two menus do not depend on a point, so they are handled before the test for a hidden
    // card; everything after that test may rely on card_.point().
    if (command == CursorCommand::kFindMenu) {
        showFindMenu();
        return true;
    }
    if (command == CursorCommand::kMainMenu) {
        showMainMenu();
        return true;
    }
    if (card_.hidden()) return false;
    switch (command) {
    case CursorCommand::kCursorScreen: {
        // Stops any scrolling still going on before the cursor screen is opened for the card's
        // point and the current scale.
        scroller_.stop();
        MapMenus::current().showCursorScreen(*this, card_.point(), overlays().openPopupKind(), view_->scale);
        return true;
    }
    case CursorCommand::kStartHere:
        return handleRouteRequest(command, app::RoutePlanPoint(card_.point()));
    case CursorCommand::kRouteTo:
        // The card's point named and on its road, before the card forgets
        // it (bringing the map to the top hides the card).
        return handleRouteRequest(command, card_.routePoint(*view_));
    case CursorCommand::kAddNext:
    case CursorCommand::kRouteThroughPlanner:
        return handleRouteRequest(command, app::RoutePlanPoint(card_.point()));
    case CursorCommand::kWaypoint: {
        // The waypoint button offers "Save WP" exactly when no waypoint
        // stands at the card's point.
        MapServices& services = MapServices::current();
        // Taken as a copy, because the same point is used for the test and for the change that
        // follows.
        const os::Point point = card_.point();
        const bool changed =
            services.hasWaypointAt(point) ? services.removeWaypointAt(point) : services.saveWaypointAt(point);
        // The map is redrawn only if the waypoint was really saved or removed, while the card
        // closes either way.
        if (changed) markMapDirty();
        hideCursorCard();
        return true;
    }
    case CursorCommand::kDetails: {
        MapServices& services = MapServices::current();
        const os::Point point = card_.point();
        // At a waypoint, details means editing it: the card stays as it is, and the map is redrawn
        // only when the edit reports a change.
        if (services.hasWaypointAt(point)) {
            if (services.editWaypointAt(point)) markMapDirty();
            return true;
        }
        showObjectAt(point, 0.0f);
        // The button timer is stopped before the details open and the hide timers start anew
        // afterwards, so time spent in the details does not count against the buttons.
        stopTimer(kHideButtonsTimer);
        MapMenus::current().showObjectDetails(*this, card_);
        showButtons();
        restartHideTimers();
        return true;
    }
    default:
        // With the card visible, a cursor command without a case here is still reported as
        // handled, though nothing happens.
        return true;
    }
}

// --- Menu and UI commands -----------------------------------------------------------------------

bool MapWindow::runPage(std::int32_t message, std::intptr_t pageCommand) {
    // Runs the page that belongs to a message as a modal screen, then the command the page leaves
    // behind. False means only that no such page could be made.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    std::unique_ptr<PageDlg> page =
        PageDlg::makePage(PageDlg::pageOfMessage(message), static_cast<std::int32_t>(pageCommand));
    if (!page) {
        // A page this program does not have (the weather page): the switch
        // to it that held the map's painting is over.
        PageDlg::record().paintSuppressed = 0;
        ui::DialogServices::requestUpdate();
        return false;
    }
    // The page is not run when this window is no longer among the application's windows; the
    // message still counts as handled, and the page is freed on return.
    if (application == nullptr || !application->hasWindow(this)) return true;
    application->runModal(page.get());
    // A result of 1 means the page ended with a command for the map. There is no menu to close
    // here, so the value left in close is not used.
    if (page->result == 1) {
        bool close = true;
        runCommand(static_cast<std::uint16_t>(page->pageCommand()), close);
    }
    return true;
}

void MapWindow::runCommand(std::uint16_t id, bool& closeMenu) {
    // The main menu's commands first (the day and night skins and the pages
    // among them); what they leave is the map window's.
    MainMenu::runCommand(*this, id, closeMenu);
    // An id with no case below is not an error: it may have been dealt with by the main menu
    // already, and the controls are refreshed all the same. This part leaves closeMenu as the main
    // menu set it.
    settings::Settings& s = theSettings();
    switch (id) {
    case MenuCommand::kEndGpsHold:
        if (app::GpsControllerSeam* gps = gpsController()) gps->switchOffOrResume(2);
        break;
    case MenuCommand::kNorthUp:
        // If the setting is 0 already, writing it again would change nothing, so a map turned by
        // hand is set back through its rotation instead.
        if (s.MapOrientation.get() == 0)
            setRotation(0, true, false);
        else
            s.MapOrientation.set(0);
        markMapDirty();
        break;
    case MenuCommand::kTrackUp:
        // The same idea as for north up: with the setting at 1 already, only the manual rotation
        // is cleared.
        if (s.MapOrientation.get() == 1)
            manualRotation_ = 0;
        else
            s.MapOrientation.set(1);
        break;
    case MenuCommand::kPlainView:
        setMapView(0);
        break;
    case MenuCommand::kPanoramicView:
        setMapView(1);
        break;
    case MenuCommand::kToggleJams: {
        // The two settings can differ, and this brings them together: if either is on, both go
        // off; only when both are off do both go on. With UseJams on and ShowJams off, the result
        // is off for both.
        const bool on = !(s.UseJams.get() || s.ShowJams.get());
        s.UseJams.set(on);
        s.ShowJams.set(on);
        break;
    }
    case MenuCommand::kToggleSound:
        invert(s.SoundMute);
        break;
    case MenuCommand::kClockFormat:
        invert(s.ClockFormat24H);
        break;
    case MenuCommand::kToggleFriends:
        invert(s.FriendsServiceEnabled);
        break;
    case MenuCommand::kFindFriends:
        FriendScreens::current().findFriends();
        break;
    case MenuCommand::kFriendshipRequests:
        FriendScreens::current().showFriendshipRequests();
        break;
    case MenuCommand::kFriendsList:
        FriendScreens::current().showFriends();
        break;
    case MenuCommand::kGroups:
        FriendScreens::current().showGroups();
        break;
    case MenuCommand::kFriendsInformation:
        postApplicationMessage(UiCommand::kFriendsFlag, 0);
        break;
    case MenuCommand::kChats:
        ChatScreens::current().openChats();
        break;
    case MenuCommand::kToggleCloud:
        invert(s.CloudServiceEnabled);
        break;
    case MenuCommand::kJamsUpdateNow:
        // The module may have gone since the menu was built.
        if (MapServices::current().hasTrafficModule()) MapServices::current().updateTrafficNow();
        break;
    case MenuCommand::kJamsInformation:
        postApplicationMessage(UiCommand::kTrafficBalloon, 0);
        break;
    case MenuCommand::kSynchronizeNow:
        MapServices::current().syncCloudNow();
        // The 1 keeps the balloon quiet unless the cloud state reports problems; the information
        // command below sends 0, which shows it in any state.
        postApplicationMessage(UiCommand::kCloudBalloon, 1);
        break;
    case MenuCommand::kCloudInformation:
        postApplicationMessage(UiCommand::kCloudBalloon, 0);
        break;
    case MenuCommand::kGpsSettings:
    case MenuCommand::kSoundSettings:
    case MenuCommand::kTrafficSettings:
    case MenuCommand::kCloudSettings:
    case MenuCommand::kFriendsSettings:
        // One call serves all five settings commands, because the registry finds the page by the
        // command id.
        SettingsPageRegistry::instance().open(id);
        break;
    case MenuCommand::kToggleGps:
        if (app::GpsControllerSeam* gps = gpsController()) gps->toggle();
        break;
    case MenuCommand::kRouteGauge0:
    case MenuCommand::kRouteGauge0 + 1:
    case MenuCommand::kRouteGauge2:
        // The distance from the first gauge id is the gauge's index, so the ids must stay
        // consecutive and in the order of the kinds listed in chooseRouteGauge.
        chooseRouteGauge(id - MenuCommand::kRouteGauge0);
        break;
    default:
        break;
    }
    refreshControls();
}

// The cloud button's balloon tells the synchronisation's status: when asked
// (parameter 0), else only when the synchronisation has a problem.
void MapWindow::showCloudBalloon(std::int32_t command, std::intptr_t value) {
    const MapServices& services = MapServices::current();
    if (value == 0 || services.cloudState() == MapServices::kCloudProblems)
        controls_->cloudBalloon(command, value, services.cloudStatusText());
}

// Lets the user replace one of the three route gauges: 0 is time to destination, 1 distance, 2
// arrival time. Other indexes are ignored.
void MapWindow::chooseRouteGauge(std::int32_t index) {
    constexpr MapControlKind kKinds[3] = {MapControlKind::kTimeToDestination,
                                          MapControlKind::kDistanceToDestination,
                                          MapControlKind::kArrivalTime};
    if (index < 0 || index > 2) return;
    const MapControlKind kind = kKinds[index];
    // Null when the controls do not exist or the control is of another type. The choice still
    // works then, from the stored setting alone.
    auto* gauge = controls_ ? dynamic_cast<RouteGauge*>(controls_->control(kind)) : nullptr;
    settings::Settings& s = theSettings();
    const auto item = static_cast<std::uint32_t>(index);
    // The gauge on the screen has the first say, then the stored key; if that is empty, the
    // default key for the kind is used.
    os::String key = gauge != nullptr ? gauge->key() : s.MapGauges.getAt(item, os::String());
    if (key.length() == 0) key = os::String(RouteGauge::defaultKey(kind));
    // Goes into the chooser as the present gauge and comes out as the chosen one. It may be null
    // at the start, when the key names no installed gauge.
    GaugeKind* current = GaugeRegistry::findInstalled(key);
    bool closedToMap = false;
    const bool picked = gaugePicker_ ? gaugePicker_(current, closedToMap, GaugeRegistry::kMapScreen)
                                     : GaugeChooser::run(current, closedToMap, GaugeRegistry::kMapScreen);
    // Cancelling leaves both the gauge and the setting as they were.
    if (!picked || current == nullptr) return;
    os::SettingsRegistry& registry = s.registry();
    // The gauge's key and the stored setting are written as one batch, so the two changes belong
    // together.
    registry.beginUpdate();
    const os::SettingsUpdateGuard batch(registry);
    if (gauge != nullptr) gauge->setKey(current->key());
    s.MapGauges.setAt(item, current->key());
}

bool MapWindow::onCommand(std::int32_t id, std::intptr_t value) {
    // Updater ids form a range, so they are tested ahead of the switch. They also go on to the
    // base dialog after the controls have been told.
    if (id >= UiCommand::kUpdaterFirst && id <= UiCommand::kUpdaterLast) {
        refreshControls();
        controls_->updaterStateChanged(id, value);
        return BaseDlg::onCommand(id, value);
    }
    switch (id) {
    case kCloseCommand:
        // The window manager's close reaches the program on its own way, as
        // a quit without the question; the window does not close for it.
        return true;
    case UiCommand::kDashboard:
    case UiCommand::kSatellites:
    case UiCommand::kWeather:
        return runPage(id, value);
    case UiCommand::kRun4140:
    case UiCommand::kSettingsMenu: {
        // Needed only as an argument: these commands arrive as messages, with no menu open on
        // their behalf, and the base dialog gets the message afterwards as well.
        bool close = true;
        runCommand(id == UiCommand::kRun4140 ? MenuCommand::kCommand4140 : MenuCommand::kSettingsMenu, close);
        return BaseDlg::onCommand(id, value);
    }
    case UiCommand::kRefresh:
        refreshControls();
        // The route information bar is updated only on request, with value 1; any other value
        // refreshes just the controls.
        if (value == 1) controls_->updateRouteInfoBar();
        return true;
    case UiCommand::kTrafficBalloon:
        controls_->updateRouteInfoBar();
        return true;
    case UiCommand::kSendTooOften:
        controls_->reportSendTooOften();
        return true;
    case UiCommand::kFriendsBalloon:
    case UiCommand::kFriendsBalloon2:
        controls_->friendsBalloon(id, value);
        return true;
    case UiCommand::kFriendsFlag:
        controls_->friendsFlag(id, value);
        return true;
    case UiCommand::kCloudRefresh:
        refreshControls();
        // Uses the balloon's own id with 1 in place of the incoming values, so a routine refresh
        // shows a balloon only if the synchronisation has a problem.
        showCloudBalloon(UiCommand::kCloudBalloon, 1);
        return true;
    case UiCommand::kCloudBalloon:
        showCloudBalloon(id, value);
        return true;
    case UiCommand::kChatMessage:
        // The controls are refreshed even when the setting suppresses the balloon.
        refreshControls();
        if (settings::Settings::instance().OrvalisMessageShowBalloon.get())
            controls_->chatMessageBalloon(id, value);
        return true;
    case UiCommand::kRequestUpdate:
        ui::DialogServices::requestUpdate();
        return true;
    case UiCommand::kZoomIn:
        zoomIn();
        return true;
    case UiCommand::kZoomOut:
        zoomOut();
        return true;
    default:
        return BaseDlg::onCommand(id, value);
    }
}

void MapWindow::showNewsBalloon(const NewsEvent& event) { controls_->newsNotice(event); }

void MapWindow::showUpdatesAvailable() { controls_->updatesAvailable(); }

void MapWindow::showInstallationComplete() { controls_->installationComplete(); }

// Carries out the route commands for a point. False means that the user answered "No" or the
// command is not a route command; in both cases the card, the route and the GPS are left
// unchanged, because the questions come before any action.
bool MapWindow::handleRouteRequest(std::int32_t command, const app::RoutePlanPoint& point) {
    app::RouteManagerSeam* routes = routeManager();
    switch (command) {
    case CursorCommand::kStartHere: {
        app::GpsControllerSeam* gps = gpsController();
        // The demo is tested before the running GPS, so at most one question is asked. The two
        // cases pass different values, 1 for the demo and 2 for the GPS.
        if (gps != nullptr && gps->isRouteDemoActive()) {
            if (!ui::askYesNo(u"%ls", os::tr(u"Stop route demo?"))) return false;
            gps->switchOnOrHold(1);
        } else if (gps != nullptr && gps->isHubRunning()) {
            if (!ui::askYesNo(u"%ls", os::tr(u"Turn off GPS?"))) return false;
            gps->switchOnOrHold(2);
        }
        hideCursorCard();
        // A calculation starts only if there is a route already; without one the map is just
        // marked for redrawing.
        if (routes != nullptr && routes->hasRoute())
            routes->startCalculation(point);
        else
            markMapDirty();
        return true;
    }
    case CursorCommand::kRouteTo:
        showOnTop();
        hideCursorCard();
        if (routes != nullptr) routes->routeToPoint(point);
        return true;
    case CursorCommand::kAddNext:
        showOnTop();
        hideCursorCard();
        if (routes != nullptr) routes->appendPoint(point);
        return true;
    case CursorCommand::kRouteThroughPlanner: {
        // With a position from the GPS the route starts there, without a
        // question.  A GPS that is on but has no position yet would leave
        // the start to it: the route is planned from the map instead, the
        // GPS held for it, when the user agrees; "No" drops the command.
        app::GpsControllerSeam* gps = gpsController();
        bool held = false;
        // All three conditions must hold for the question to appear. With the GPS off, or with a
        // matched position, planning starts at once and held stays false, so nothing is resumed
        // later.
        if (gps != nullptr && gps->isHubRunning() && !hasGpsPosition(host_->vehiclePosition())) {
            if (!ui::askYesNo(u"%ls", os::tr(u"Turn off GPS?"))) return false;
            gps->switchOnOrHold(2);
            held = true;
        }
        leaveBrowse();
        hideCursorCard();
        // Held for a route that did not come: the GPS goes on as before.
        if (!routeThroughPlanner(point) && held) gps->switchOffOrResume(2);
        // True says the command was dealt with, not that a route was set; the screen may have been
        // left without a choice.
        return true;
    }
    default:
        return false;
    }
}

// Returns whether a route was taken or, without variants, whether a calculation was started. The
// caller uses false to let a held GPS go on.
bool MapWindow::routeThroughPlanner(const app::RoutePlanPoint& point) {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return false;
    auto* module = application->modules().find<guidance::RouteCalcModule>();
    // Built at the first request that finds both the calculation module and the route manager,
    // then kept for later requests.
    if (plannedRoute_ == nullptr && module != nullptr && routes_ != nullptr)
        plannedRoute_ =
            std::make_unique<PlannedRoute>(*module, std::make_unique<RouteManagerTaker>(*routes_));
    // Without a planner, or when it offers no variants, the point goes straight to the route
    // manager. True here means started, as the result is not awaited.
    if (plannedRoute_ == nullptr || !plannedRoute_->offersVariants()) {
        app::RouteManagerSeam* routes = application->routeManager();
        if (routes == nullptr) return false;
        routes->startCalculation(point);
        return true;
    }
    // Planning begins before the screen is built, so the screen opens on a calculation already
    // under way. The value -1 stands for no choice.
    plannedRoute_->plan(point);
    std::int32_t chosen = -1;
    {
        RouteCalcModulePlanning planning(*module);
        RouteAlternativesDlg screen(planning);
        // The screen may already be closed once it is constructed; it is then not run, but its
        // choice is still read below.
        if (!screen.closed) {
            // A runner that has been set takes the place of the modal loop and must have finished
            // with the screen when it returns, since the choice is read straight afterwards.
            if (alternativesRunner_)
                alternativesRunner_(screen);
            else
                application->runModal(&screen);
        }
        chosen = screen.chosen();
    }
    // The screen is gone before the planning ends: the module's last state
    // event is no business of it.
    const bool taken = chosen >= 0 && plannedRoute_->take(static_cast<std::uint32_t>(chosen));
    // Called whether or not a variant was taken, so each plan() above is matched by a finish(). It
    // comes after take(), which still needs the planned variants.
    plannedRoute_->finish();
    if (!taken) os::Log::printf(u"route planner: no route set");
    return taken;
}

}  // namespace screens
