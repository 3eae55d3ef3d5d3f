// The routing engine as the route calculation is handed it: routes over an
// atlas run the route builder on the state the atlas keeps for routing; a
// map that is no atlas builds its routes itself.  The program builds one and
// gives it to the calculation; tools and tests that route over an atlas of
// their own use one too.
#pragma once

#include <cstdint>

#include "guidance/calc/RouteEngine.h"

namespace map {
class Atlas;
}  // namespace map

namespace routing::multimap {

class AtlasRouteEngine final : public guidance::RouteEngine {
public:
    // result.route gets a guidance::Route, or a routing::RouteList when
    // alternatives were asked for and found; null when none was found or
    // the atlas has no routing source.  result.jams reaches the maps whose
    // own jams it hands out (serviceJamsSource).
    void buildRoute(map::Map& atlas, app::RouteResult& result, const app::RouteOptions* options) override;
    // Over an atlas: the merged feature bits of its routing maps, 0 when it
    // has no routing source; options null: the defaults.
    std::uint32_t routingFeatures(map::Map& atlas, const app::RouteOptions* options) override;
};

// What the atlas's routing maps can do, as the engine answers it; the
// atlas's own hook answers the route planning with it outside a
// calculation.
std::uint32_t atlasRoutingFeatures(map::Atlas& atlas, const app::RouteOptions* options);

}  // namespace routing::multimap
