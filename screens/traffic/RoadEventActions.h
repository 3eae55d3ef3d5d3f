// What the road event screens hand to the road events service and ask of
// it: a new event at a point, and the event nearest to a point within the
// tap tolerance of the map view.
//
// Application thread only.
#pragma once

#include <span>

#include "app/modules/StatusText.h"
#include "base/geometry/Geometry.h"

namespace render {
class MapViewport;
}

namespace services::traffic {
class RoadEventsControl;
}

namespace screens {

// Hands a new event of the record's type, lanes and description at the
// position to the service (which sends it later, without its time).
void roadEventSendNew(services::traffic::RoadEventsControl& events, const os::Point& position,
                      const app::StatusText& description);

// The event nearest to the position inside the view's tap tolerance around
// it: the position and the description become the event's.  False, and
// both left alone, when there is none.
bool roadEventFindNear(services::traffic::RoadEventsControl& events, const render::MapViewport& view,
                       os::Point& position, app::StatusText& description);

// Among the points (the positions the map drew events at) inside the view's
// tap tolerance square around the position, the nearest one; then the event
// nearest to it within a metre.  False, and both left alone, when no point
// or no event qualifies.
bool roadEventFindAtPoints(services::traffic::RoadEventsControl& events, const render::MapViewport& view,
                           std::span<const os::Point> points, os::Point& position,
                           app::StatusText& description);

}  // namespace screens
