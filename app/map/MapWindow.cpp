/*
 * Gives MapWindow do-nothing bodies; describePoint returns a default-constructed, empty string.
 */
#include "app/map/MapWindow.h"

#include "base/text/String.h"

namespace app {

os::String MapWindow::describePoint(os::Point) { return os::String(); }

void MapWindow::closeCursorCard() {}
void MapWindow::fitRoute() {}
void MapWindow::refreshLanes() {}

}  // namespace app
