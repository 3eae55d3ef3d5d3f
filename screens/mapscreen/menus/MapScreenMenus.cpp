// The screens of a map point that the cursor card's buttons and the object
// popup open: the point dialog (with the friend or the dispatch vehicle the
// popup shows, else the point and the popup's object) and the details of
// the card's objects.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/menus/MainMenu.h"

namespace screens {

namespace {

// The friend of the popup where the friends service sees it now.
bool popupFriendNow(const MapOverlays& overlays, std::int32_t& idA, std::int32_t& idB, FriendEntry& entry) {
    if (!overlays.popupFriend(idA, idB)) return false;
    std::int32_t kind = 0;
    return FriendsAccess::current().findOnMap(idA, idB, entry, kind) && entry.hasPosition;
}

}  // namespace

void MapScreenMenus::showCursorScreen(MapWindow&, const os::Point& point, MapOverlays::PickKind openPopup,
                                      float scale) {
    MapOverlays& overlays = MapOverlays::current();
    PointDialogs& dialogs = PointDialogs::current();
    using Kind = MapOverlays::PickKind;
    if (openPopup == Kind::kFriend) {
        std::int32_t idA = -1, idB = -1;
        FriendEntry entry;
        if (popupFriendNow(overlays, idA, idB, entry)) {
            dialogs.showFriendOnMap(idA, idB, entry.name, entry.position);
            return;
        }
        // A friend gone from the map leaves the point itself.
    } else if (openPopup == Kind::kVehicle) {
        os::String id;
        if (overlays.popupVehicle(id)) {
            dialogs.showVehicleOnMap(id);
            return;
        }
    }
    // A copy: the popup, and the card it holds, is replaced when the dialog
    // shows its place on the main map again.
    std::optional<ObjectCard> object;
    if (openPopup == Kind::kObject)
        if (const ObjectCard* shown = overlays.popupObject()) object = *shown;
    const auto level = static_cast<std::int32_t>(std::lround(std::max(scale, 0.0f)));
    dialogs.showMapPoint(point, object ? &*object : nullptr, level);
}

void MapScreenMenus::showObjectDetails(MapWindow& window, CursorCard& card) {
    // A copy: the details screen runs modally while a memory release may
    // shrink the card's own list.
    const std::vector<ObjectCard> cards = card.cards();
    if (cards.empty()) return;
    std::int32_t index = -1;
    const std::int32_t answer = PlaceSearch::current().showDetails(cards, card.point(), index);
    if (answer != PlaceSearch::kChosen || index < 0 || static_cast<std::size_t>(index) >= cards.size())
        return;
    const ObjectCard& chosen = cards[static_cast<std::size_t>(index)];
    window.showObjectAt(chosen.position, 0.0f, &chosen);
}

}  // namespace screens
