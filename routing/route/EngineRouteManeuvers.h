// The maneuvers of an engine route: each plain element keeps the junction
// analysis of the transition into it; a maneuver iterator asks whether the
// junction under it is told, merges close turns of one direction into one
// (backwards iterators into the earlier junction, forwards ones into the
// current), and makes the maneuver point with the shape points around the
// junction.
#pragma once

#include <cstdint>

#include "guidance/route/RoutePoint.h"
#include "routing/route/JunctionManeuvers.h"
#include "routing/route/RouteElementStore.h"

namespace routing {

class EngineRoute;
class EngineRouteManeuverIterator;

// The junction record an element keeps.
class RouteJunction final : public RouteJunctionRecord {
public:
    JunctionRecord junction;
    // Metres from this junction to the last junction merged into it.
    std::uint32_t mergedSpan = 0;
};

// The junction at the start of the element under the cursor, analysed on
// first use; null at the route's first element (there is no transition into
// it) and on an empty element.
RouteJunction* junctionAt(EngineRoute& route, const RouteElementCursor& at);

// Whether the junction under the iterator is a maneuver; when it is, point
// receives the maneuver point.
bool checkManeuver(EngineRouteManeuverIterator& iterator, guidance::RoutePoint& point);

}  // namespace routing
