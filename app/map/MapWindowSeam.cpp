/*
 * Default bodies, so an implementer may leave these four out; describePoint then returns empty.
 */
#include "app/map/MapWindowSeam.h"

#include "base/text/String.h"

namespace app {

os::String MapWindowSeam::describePoint(os::Point) { return os::String(); }

void MapWindowSeam::closeCursorCard() {}
void MapWindowSeam::fitRoute() {}
void MapWindowSeam::refreshLanes() {}

}  // namespace app
