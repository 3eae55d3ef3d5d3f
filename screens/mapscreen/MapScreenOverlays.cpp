/*
 * Draws the overlays of one map window and runs its popups. A pick of a friend, vehicle or object
 * stores what it found in members, and showPopup later builds the popup from them, so the pick has
 * to come first; a road event's popup is built from the card instead. The manager holds the
 * current popup, whose panel adopt puts into the window's overlay layer. The popup's buttons and
 * queries test the type of that panel, then pass its data to the friends, dispatch or road event
 * access of the moment.
 */
#include "screens/mapscreen/MapScreenOverlays.h"

#include "app/core/Application.h"
#include "graphics/raster/core/Canvas.h"
#include "render/context/MapRenderContext.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/ObjectPanel.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "settings/Settings.h"
#include "ui/core/Widget.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

// A panel kind without a pick kind of its own gives kNone, so openPopupKind can answer kNone while
// popupOpen is true.
MapOverlays::PickKind MapScreenOverlays::pickKindOf(std::int32_t balloonKind) {
    switch (balloonKind) {
    case OverlayPanel::kRoadEvent:
        return PickKind::kEvent;
    case OverlayPanel::kMapObject:
        return PickKind::kObject;
    case OverlayPanel::kFriend:
        return PickKind::kFriend;
    case OverlayPanel::kVehicle:
        return PickKind::kVehicle;
    default:
        return PickKind::kNone;
    }
}

void MapScreenOverlays::WindowBalloons::redrawMap() { window_->markMapDirty(); }

// The manager is built from area_, so the class must declare area_ before manager_: members are
// initialised in the order of their declaration, whatever the order written here.
MapScreenOverlays::MapScreenOverlays(MapWindow& window)
    : window_(&window),
      area_{window.screenSize().x, window.screenSize().y, &window.view()},
      manager_(window, area_, window.renderContext()) {}

MapScreenOverlays::~MapScreenOverlays() = default;

// area_ otherwise keeps the size and view it was given at construction. The methods that show or
// move a popup call this first, so that a resized window is taken into account.
void MapScreenOverlays::syncArea() {
    area_.width = window_->screenSize().x;
    area_.height = window_->screenSize().y;
    area_.view = &window_->view();
}

// Null means the manager gave no panel to show: the layer stays as it is and the false becomes the
// answer of the methods that report whether a popup was shown.
bool MapScreenOverlays::adopt(OverlayPanel* panel) {
    if (panel == nullptr) return false;
    window_->overlayLayer().addChild(panel);
    ui::DialogServices::requestUpdate();
    return true;
}

// --- Popups ----------------------------------------------------------------------------------

bool MapScreenOverlays::popupOpen() const { return manager_.current() != nullptr; }

MapOverlays::PickKind MapScreenOverlays::openPopupKind() const {
    const OverlayPanel* panel = manager_.current();
    return panel ? pickKindOf(panel->kind()) : PickKind::kNone;
}

void MapScreenOverlays::hidePopups() { manager_.hide(); }

void MapScreenOverlays::restylePopups() {
    // The parts took the new skin's pictures themselves; their sizes follow.
    if (OverlayPanel* panel = manager_.current()) panel->layout();
}

// Only the road event reads the card. The other kinds show what the members hold from the last
// pick, and kNone closes the open popup.
void MapScreenOverlays::showPopup(PickKind kind, const CursorCard& card) {
    syncArea();
    switch (kind) {
    case PickKind::kEvent:
        adopt(manager_.showRoadEvent(card));
        break;
    case PickKind::kFriend:
        adopt(manager_.showFriend(FriendsAccess::current().markers(), friendA_, friendB_));
        break;
    case PickKind::kVehicle:
        adopt(manager_.showVehicle(vehicle_));
        break;
    case PickKind::kObject:
        adopt(manager_.showObject(object_, false));
        break;
    case PickKind::kNone:
        manager_.hide();
        break;
    }
}

// A friend wins over an object: once one is found at the card's point, the result is that of its
// popup, and no object is looked for even if no panel came of it.
bool MapScreenOverlays::showPopupUnderCard(const CursorCard& card, bool friendsEnabled) {
    syncArea();
    os::Point screen;
    window_->view().mapToScreenInt(card.point().x, card.point().y, screen);
    // Local ids, so that this lookup leaves the friend of the last tap in friendA_ and friendB_
    // alone.
    std::int32_t idA = -1, idB = -1;
    if (friendsEnabled && FriendsAccess::current().friendAt(screen, idA, idB))
        return adopt(manager_.showFriend(FriendsAccess::current().markers(), idA, idB));
    // Searched into a local card, so object_ keeps its earlier object when nothing lies here.
    ObjectCard under;
    if (!manager_.findCardAt(screen, under)) return false;
    object_ = under;
    return adopt(manager_.showObject(object_, false));
}

// The popups are placed by the view passed in, the one just drawn, while area_ takes the window's
// own.
void MapScreenOverlays::followView(const render::MapViewport& view) {
    syncArea();
    manager_.reposition(view);
    // The window tells its overlays of every frame it drew here, the one
    // step after the frame: the places the frame found without a forecast
    // are asked for now.
    holder_.requestWeather();
}

// --- The overlay pass -------------------------------------------------------------------------------

void MapScreenOverlays::drawMarkers(render::MapRenderContext& ctx) {
    // The warning objects come first in the overlays' order.
    holder_.drawWarnings(ctx);
}

void MapScreenOverlays::drawFriends(render::MapRenderContext& ctx, bool serviceEnabled) {
    // The cast gives null both when there are no markers and when they are of another type; either
    // way there is nothing to draw or clear.
    auto* markers = dynamic_cast<ControlFriendMarkers*>(FriendsAccess::current().markers());
    graphics::Painter* painter = ctx.framePainter();
    if (markers == nullptr) return;
    // A frame without a painter is treated like a service that is off: the markers are cleared,
    // not left from an earlier frame.
    if (!serviceEnabled || painter == nullptr) {
        markers->clear();
        return;
    }
    graphics::PainterCanvas canvas(painter);
    // The last argument is true for a frame that is not interactive.
    markers->draw(canvas, ctx, !ctx.interactive());
}

void MapScreenOverlays::drawPostPass(render::MapRenderContext& ctx) {
    // The span below refers to the context's own list without copying it.
    const os::Vector<WeatherPlace>& places = ctx.weatherPlaces();
    holder_.drawWeather(ctx, std::span<const WeatherPlace>(places.begin(), places.size()));
}

void MapScreenOverlays::drawRoadEvents(render::MapRenderContext& ctx, const CursorCard& card) {
    RoadEventAccess::current().drawEvents(ctx, card);
}

// --- Buttons --------------------------------------------------------------------------------------

bool MapScreenOverlays::voteOnPopupEvent(std::int32_t value) {
    // Null when no popup is open or it is of another kind; the && then answers false without
    // casting a vote.
    auto* panel = dynamic_cast<RoadEventPanel*>(manager_.current());
    return panel != nullptr && RoadEventAccess::current().vote(panel->event(), value);
}

void MapScreenOverlays::showPopupItems() {
    if (auto* panel = dynamic_cast<RoadEventPanel*>(manager_.current()))
        RoadEventAccess::current().showDetails(panel->event());
}

void MapScreenOverlays::showFriendProfile() {
    if (auto* panel = dynamic_cast<FriendPanel*>(manager_.current()))
        FriendsAccess::current().showProfile(panel->idA(), panel->idB());
}

void MapScreenOverlays::showFriendMarkers() {
    if (auto* panel = dynamic_cast<FriendPanel*>(manager_.current()))
        FriendsAccess::current().showMarkers(panel->idA(), panel->idB());
}

// The position comes from the card of the open panel, not from object_, which a later pick may
// have replaced. On false, out is left untouched.
bool MapScreenOverlays::popupObjectPoint(os::Point& out) const {
    auto* panel = dynamic_cast<const ObjectPanel*>(manager_.current());
    if (panel == nullptr) return false;
    out = panel->card().position;
    return true;
}

void MapScreenOverlays::showVehiclesAtPopup() {
    if (auto* panel = dynamic_cast<VehiclePanel*>(manager_.current()))
        DispatchAccess::current().showVehiclesAt(panel->anchor());
}

// Points at the panel's card rather than a copy, so callers should not keep it beyond the popup.
const ObjectCard* MapScreenOverlays::popupObject() const {
    auto* panel = dynamic_cast<const ObjectPanel*>(manager_.current());
    return panel != nullptr ? &panel->card() : nullptr;
}

// Both ids are left untouched on false.
bool MapScreenOverlays::popupFriend(std::int32_t& idA, std::int32_t& idB) const {
    auto* panel = dynamic_cast<const FriendPanel*>(manager_.current());
    if (panel == nullptr) return false;
    idA = panel->idA();
    idB = panel->idB();
    return true;
}

bool MapScreenOverlays::popupVehicle(os::String& id) const {
    auto* panel = dynamic_cast<const VehiclePanel*>(manager_.current());
    if (panel == nullptr) return false;
    id = panel->id();
    return true;
}

// --- Picks ----------------------------------------------------------------------------------------

bool MapScreenOverlays::pickRoadEvent(const CursorCard& card, os::Point screen) {
    return RoadEventAccess::current().pickAt(card, screen);
}

// The ids go straight into the members that showPopup reads for kFriend.
bool MapScreenOverlays::pickFriend(os::Point screen) {
    return FriendsAccess::current().friendAt(screen, friendA_, friendB_);
}

// Fills vehicle_, from which showPopup opens the vehicle's popup.
bool MapScreenOverlays::pickVehicle(os::Point mapPoint, float tolerance) {
    return DispatchAccess::current().vehicleAt(mapPoint, tolerance, vehicle_);
}

// The manager's drawn selection is tested first and takes the tap whatever the state of the panel;
// the panel itself counts only while it is not hidden.
bool MapScreenOverlays::popupTakesTap(os::Point screen) {
    if (manager_.hitsSelection(screen)) return true;
    const OverlayPanel* panel = manager_.current();
    return panel != nullptr && !panel->isHidden() && panel->bounds().containsPoint(screen);
}

// The tolerance is ignored: the map point is turned into a screen point and the manager searches
// there.
bool MapScreenOverlays::pickObject(CursorCard& card, os::Point mapPoint, float, os::Point& first) {
    os::Point screen;
    window_->view().mapToScreenInt(mapPoint.x, mapPoint.y, screen);
    ObjectCard found;
    // On a miss the card, first and object_ all keep their values.
    if (!manager_.findCardAt(screen, found)) return false;
    object_ = found;
    first = object_.position;
    // The card names the picked object rather than whatever its own query
    // finds nearest the point.
    card.set(first, window_->view(), &object_);
    return true;
}

// --- The main window's balloons ----------------------------------------------------------------------

bool MapScreenOverlays::showObjectBalloon(const ObjectCard& card) {
    // As in the map control: point objects of the map only, on the drawn
    // selection.
    if (card.kind != 0 || card.source != kCardMapObject) return false;
    syncArea();
    // Stored as a pick would store it, so a later showPopup for kObject shows this object again.
    object_ = card;
    return adopt(manager_.showObject(object_, false));
}

// Refused while the friends service is off in the settings. The ids go directly to the manager, so
// the friend of the last pick stays stored.
bool MapScreenOverlays::showFriendBalloon(std::int32_t idA, std::int32_t idB) {
    if (!settings::Settings::instance().FriendsServiceEnabled.get()) return false;
    syncArea();
    return adopt(manager_.showFriend(FriendsAccess::current().markers(), idA, idB));
}

// Shows the given id without touching vehicle_, the vehicle of the last pick.
bool MapScreenOverlays::showVehicleBalloon(const os::String& id) {
    syncArea();
    return adopt(manager_.showVehicle(id));
}

}  // namespace screens
