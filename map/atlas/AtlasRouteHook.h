// What the routing engine does for an atlas outside a route calculation:
// read a stored route back, tell what the routing maps can do and whether a
// routing map covers a point.  The routing engine installs the hook at
// start-up; until then the atlas reads no route.  The atlas builds no route
// of its own: the route calculation is handed the routing engine, which
// builds over the calculation's atlas.
//
// The engine keeps what it needs between builds (the map components, the
// overview, the result cache) in a state object that the atlas carries and
// destroys before anything else of its own, so the state may still reach the
// atlas's maps while it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/RouteResult.h"

namespace os {
class InputStream;
struct Point;
}  // namespace os

namespace map {

class Atlas;

// The routing engine's state kept by an atlas.
class AtlasRoutingSlot {
public:
    virtual ~AtlasRoutingSlot() = default;
};

class AtlasRouteHook {
public:
    virtual ~AtlasRouteHook() = default;
    // The route a stream holds; null when there is none, also for a stream
    // that is short, damaged or names a map the atlas cannot open.
    virtual std::unique_ptr<app::RouteObject> readRoutePart(Atlas& atlas, os::InputStream& stream) = 0;
    // What the atlas's routing maps can do for the options, merged over
    // them (the routing feature bits of a map); 0 without routing maps.
    virtual std::uint32_t routingFeatures(Atlas& atlas, const app::RouteOptions* options) = 0;
    // Whether the routing data of routing map n covers the point (its
    // coverage polygons, or its bounds when it stores none); false when the
    // atlas has no routing state.
    virtual bool routingDataHolds(Atlas& atlas, std::uint32_t n, const os::Point& point) = 0;
};

// Installed by the routing engine (not owned); null removes it.
void setAtlasRouteHook(AtlasRouteHook* hook);
AtlasRouteHook* atlasRouteHook();

}  // namespace map
