/*
 * Keeps at most one balloon, together with what the map highlights for it: the selection in the
 * render context or a friend in markers_. The methods that show an object, friend, road event or
 * vehicle first call hide(), then look up their data and hand a new panel to show(), where
 * accept() may refuse it; they return current_, which is null after a refusal. Friend and device
 * notifications act only on a friend balloon of the matching sort, which they update, move or
 * close.
 */
#include "screens/mapscreen/balloons/OverlayManager.h"

#include "app/core/Application.h"
#include "render/context/MapRenderContext.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/ObjectPanel.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace screens {

namespace {

// How far from a drawn icon's point its map object may lie, metres.
constexpr float kIconObjectRadius = 5.0f;

void requestUpdate() {
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

}  // namespace

OverlayManager::OverlayManager(const BalloonArea& area, render::MapRenderContext& frame)
    : area_(&area), frame_(&frame) {
    FriendsAccess& friends = FriendsAccess::current();
    friends.addFriendsListener(this);
    friends.addDevicesListener(this);
}

OverlayManager::~OverlayManager() {
    // The service is looked up again, so the one that was current at construction must still be
    // current here. Leaving it first means no notification can arrive while the balloon is being
    // deleted.
    FriendsAccess& friends = FriendsAccess::current();
    friends.removeFriendsListener(this);
    friends.removeDevicesListener(this);
    current_.reset();
}

bool OverlayManager::accept(OverlayPanel&) { return true; }

void OverlayManager::redrawMap() { requestUpdate(); }

// Deleting the balloon alone asks for no redraw and returns false; only a cleared selection or
// highlight does. The markers are forgotten once cleared, so a second call does nothing.
bool OverlayManager::hide() {
    current_.reset();
    bool cleared = frame_->clearSelection();
    if (markers_ != nullptr) {
        markers_->clearHighlight();
        markers_ = nullptr;
        cleared = true;
    }
    if (cleared) redrawMap();
    return cleared;
}

// Takes ownership in every case. After a refusal current_ is untouched, which is null only because
// the callers hid the old balloon before.
void OverlayManager::show(OverlayPanel* panel) {
    if (panel == nullptr) return;
    if (!accept(*panel)) {
        delete panel;
        return;
    }
    current_.reset(panel);
}

OverlayPanel* OverlayManager::showObject(const ObjectCard& card, bool fixed) {
    hide();
    if (!fixed && card.kind == 0 && card.source == kCardMapObject) {
        std::uint32_t stars = 0;
        // 255 stands for no rating, as 0 is a rating of its own.
        const std::uint8_t rating = ObjectCard::stars(card, stars) ? static_cast<std::uint8_t>(stars) : 255;
        const SelectionStyle style =
            MapObjectLooks::current().selectionStyle(card.typeCode, card.name, rating, area_->height / 2);
        // Leaves before anything is selected, so an object without a style gets neither highlight
        // nor balloon; the previous balloon is already gone.
        if (!style.present()) return nullptr;
        frame_->selectObject(card.typeCode, card.name, card.position, rating);
    }
    // This type only picks the left widget; the card keeps its own typeCode.
    const std::uint16_t type =
        card.source == kCardWaypoint ? ObjectCard::waypointTypeCode(card) : card.typeCode;
    show(new ObjectPanel(*area_, *frame_, card, fixed, type));
    redrawMap();
    return current_.get();
}

bool OverlayManager::isFixedObjectBalloon() const {
    if (!current_ || current_->kind() != OverlayPanel::kMapObject) return false;
    return static_cast<const ObjectPanel*>(current_.get())->fixed();
}

// The icon drawn at the point supplies the map position and type for both searches, so the tap
// itself need not be exact. An online point wins; otherwise a map object within 5 m fills the card
// and gets online details added.
bool OverlayManager::findCardAt(const os::Point& screen, ObjectCard& card) const {
    std::uint16_t type = 0;
    os::Point position{0, 0};
    std::uint8_t id = 0;
    if (!frame_->iconAt(screen, type, position, id)) return false;
    OnlinePOI poi;
    if (OnlinePOI::findAt(position, 0, type, os::String(), poi)) {
        ObjectCard::fromOnlinePoi(poi, card);
        return true;
    }
    if (!ObjectCard::fromMapObject(kIconObjectRadius, position, 0, 0, type, os::String(), true, card))
        return false;
    ObjectCard::addOnlineDetails(card);
    return true;
}

OverlayPanel* OverlayManager::showFriend(FriendMarkers* markers, std::int32_t idA, std::int32_t idB) {
    hide();
    FriendEntry entry;
    std::int32_t kind = FriendsAccess::kFriendEntry;
    if (!FriendsAccess::current().findOnMap(idA, idB, entry, kind) || !entry.hasProfile || !entry.hasPosition)
        return nullptr;
    show(new FriendPanel(*area_, entry, kind == FriendsAccess::kDeviceEntry));
    // A refused balloon must not leave its friend highlighted. The markers are kept so that hide()
    // can undo the highlight, and have to live until then.
    if (current_ && markers != nullptr) {
        markers->highlight(idA, idB);
        markers_ = markers;
        redrawMap();
    }
    return current_.get();
}

OverlayPanel* OverlayManager::showRoadEvent(const CursorCard& card) {
    hide();
    RoadEventSummary event;
    const RoadEventAccess& events = RoadEventAccess::current();
    if (!events.cardEvent(card, event) || !events.isAt(event, card.point())) return nullptr;
    show(new RoadEventPanel(*area_, event));
    return current_.get();
}

OverlayPanel* OverlayManager::showVehicle(const os::String& id) {
    hide();
    // The panel looks the vehicle up itself, so it has to be made before found() can tell; an
    // unknown id never reaches accept().
    auto* panel = new VehiclePanel(*area_, id);
    if (!panel->found()) {
        delete panel;
        return nullptr;
    }
    show(panel);
    redrawMap();
    return current_.get();
}

void OverlayManager::reposition(const render::MapViewport& view) {
    if (current_) current_->reposition(view);
}

void OverlayManager::onActivate() {
    if (current_) current_->onActivate();
}

bool OverlayManager::hitsSelection(const os::Point& screen) const { return frame_->selectionHit(screen); }

FriendPanel* OverlayManager::friendBalloon(bool device) const {
    if (!current_ || current_->kind() != OverlayPanel::kFriend) return nullptr;
    auto* panel = static_cast<FriendPanel*>(current_.get());
    return panel->isDevice() == device ? panel : nullptr;
}

// hide() redraws only if something was highlighted. The extra request takes the balloon off the
// screen also when it was shown without markers.
void OverlayManager::closeGone() {
    hide();
    requestUpdate();
}

// Looks up the ids of the shown friend, not those of the notification, so news of any friend
// refreshes it. Closing deletes the panel, hence the null afterwards. A device balloon gives null
// and stays open.
FriendPanel* OverlayManager::friendStillOnMap(FriendEntry& entry) {
    FriendPanel* panel = friendBalloon(false);
    if (panel == nullptr) return nullptr;
    std::int32_t kind = 0;
    if (!FriendsAccess::current().findOnMap(panel->idA(), panel->idB(), entry, kind) || !entry.hasPosition) {
        closeGone();
        return nullptr;
    }
    return panel;
}

void OverlayManager::onFriendChanged(std::int32_t, std::int32_t) {
    FriendEntry entry;
    if (FriendPanel* panel = friendStillOnMap(entry)) panel->update(entry);
}

void OverlayManager::onFriendMoved(std::int32_t, std::int32_t) {
    FriendEntry entry;
    if (FriendPanel* panel = friendStillOnMap(entry)) panel->setAnchor(entry.position);
}

// Devices are looked up with findDevice() rather than on the map list, so a device lost from the
// friends' entries keeps its balloon while the device itself has a position.
void OverlayManager::onDeviceMoved(std::int32_t, std::int32_t) {
    FriendPanel* panel = friendBalloon(true);
    if (panel == nullptr) return;
    FriendEntry entry;
    if (!FriendsAccess::current().findDevice(panel->idA(), panel->idB(), entry) || !entry.hasPosition) {
        closeGone();
        return;
    }
    panel->setAnchor(entry.position);
}

}  // namespace screens
