#include "screens/mapscreen/balloons/OverlayManager.h"

#include "app/core/Application.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/MapSelection.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"

namespace screens {

namespace {

void requestUpdate() {
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

}  // namespace

OverlayManager::OverlayManager(const BalloonArea& area, MapSelection& selection)
    : area_(&area), selection_(&selection) {
    FriendsAccess& friends = FriendsAccess::current();
    friends.addFriendsListener(this);
    friends.addDevicesListener(this);
}

OverlayManager::~OverlayManager() {
    FriendsAccess& friends = FriendsAccess::current();
    friends.removeFriendsListener(this);
    friends.removeDevicesListener(this);
    current_.reset();
}

bool OverlayManager::accept(OverlayPanel&) { return true; }

void OverlayManager::redrawMap() { requestUpdate(); }

bool OverlayManager::hide() {
    current_.reset();
    bool cleared = selection_->clear();
    if (markers_ != nullptr) {
        markers_->clearHighlight();
        markers_ = nullptr;
        cleared = true;
    }
    if (cleared) redrawMap();
    return cleared;
}

void OverlayManager::show(OverlayPanel* panel) {
    if (panel == nullptr) return;
    if (!accept(*panel)) {
        delete panel;
        return;
    }
    current_.reset(panel);
}

OverlayPanel* OverlayManager::showFriend(FriendMarkers* markers, std::int32_t idA, std::int32_t idB) {
    hide();
    FriendEntry entry;
    std::int32_t kind = FriendsAccess::kFriendEntry;
    if (!FriendsAccess::current().findOnMap(idA, idB, entry, kind) || !entry.hasProfile || !entry.hasPosition)
        return nullptr;
    show(new FriendPanel(*area_, entry, kind == FriendsAccess::kDeviceEntry));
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

bool OverlayManager::hitsSelection(const os::Point& screen) const { return selection_->hitsSelection(screen); }

FriendPanel* OverlayManager::friendBalloon(bool device) const {
    if (!current_ || current_->kind() != OverlayPanel::kFriend) return nullptr;
    auto* panel = static_cast<FriendPanel*>(current_.get());
    return panel->isDevice() == device ? panel : nullptr;
}

void OverlayManager::closeGone() {
    hide();
    requestUpdate();
}

void OverlayManager::onFriendChanged(std::int32_t, std::int32_t) {
    FriendPanel* panel = friendBalloon(false);
    if (panel == nullptr) return;
    FriendEntry entry;
    std::int32_t kind = 0;
    if (!FriendsAccess::current().findOnMap(panel->idA(), panel->idB(), entry, kind) || !entry.hasPosition) {
        closeGone();
        return;
    }
    panel->update(entry);
}

void OverlayManager::onFriendMoved(std::int32_t, std::int32_t) {
    FriendPanel* panel = friendBalloon(false);
    if (panel == nullptr) return;
    FriendEntry entry;
    std::int32_t kind = 0;
    if (!FriendsAccess::current().findOnMap(panel->idA(), panel->idB(), entry, kind) || !entry.hasPosition) {
        closeGone();
        return;
    }
    panel->setAnchor(entry.position);
}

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
