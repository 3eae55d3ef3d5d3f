// What the map point dialogs ask of the main map window when the user comes
// back from one: the cursor card on the place and the views in line with the
// dialog's map.

#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"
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

void MapWindow::centerView(const os::Point& point) { view_->setCenter(&positionStore_, point); }

void MapWindow::showPointWithMessage(std::uint64_t deviceId, const os::String& caption, const os::Point& at) {
    // The friend dialogs name a device by its two halves, low first.
    mapcontrol::showFriendOnMap(static_cast<std::int32_t>(static_cast<std::uint32_t>(deviceId)),
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(deviceId >> 32)),
                                caption, at);
}

void MapWindow::syncViews() {
    frameView_.setScale(screenSize(), units_, nullptr, view_->scale);
    if (!card_.hidden()) resetCardTolerance();
}

}  // namespace screens
