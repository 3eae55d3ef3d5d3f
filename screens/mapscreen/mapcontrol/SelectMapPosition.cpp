#include "screens/mapscreen/mapcontrol/SelectMapPosition.h"

#include "screens/mapscreen/mapcontrol/MapPointDlg.h"

namespace screens::mapcontrol {

bool selectMapPosition(os::Point& point) {
    // The dialog leaves its cursor in the point whatever the answer; a
    // cancelled pick must not move what the caller holds.
    os::Point chosen = point;
    if (!selectPosition(chosen, kSelectPositionScaleLevel, nullptr)) return false;
    point = chosen;
    return true;
}

}  // namespace screens::mapcontrol
