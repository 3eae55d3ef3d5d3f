// What the map point dialogs ask of the main map window when the user comes
// back from one: the cursor card on the place, its popup, and the views in
// line with the dialog's map.

#include "screens/mapscreen/MapOverlays.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

void MapWindow::showObjectAt(const os::Point& point, float radius, const ObjectCard* card) {
    card_.set(point, *view_, card);
    card_.setRadius(radius > 0 ? radius : view_->tapRadiusAtMapPoint(point));
    card_.setObject(card != nullptr);
    card_.setHidden(false);
    refreshControls();
    ui::DialogServices::requestUpdate();
}

// The window's popups show what its cursor card holds; the card was put on
// the place (and the object) just before.
void MapWindow::showObjectBalloon(const ObjectCard&) {
    MapOverlays::current().showPopup(MapOverlays::PickKind::kObject, card_);
}

void MapWindow::showFriendBalloon(std::int32_t, std::int32_t) {
    MapOverlays::current().showPopup(MapOverlays::PickKind::kFriend, card_);
}

void MapWindow::showVehicleBalloon(const os::String&) {
    MapOverlays::current().showPopup(MapOverlays::PickKind::kVehicle, card_);
}

void MapWindow::syncViews() {
    frameView_.setScale(screenSize(), units_, nullptr, view_->scale);
    if (!card_.hidden()) resetCardTolerance();
}

}  // namespace screens
