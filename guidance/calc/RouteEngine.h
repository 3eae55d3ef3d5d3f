// What the route calculation asks of the routing engine: a route over the
// calculation's own instance of the atlas, and what that atlas's routing
// maps can do.  The routing area implements it; the program hands the engine
// to the calculation when it builds it.  The worker thread calls it, one
// build at a time.
#pragma once

#include <cstdint>

namespace app {
class RouteOptions;
struct RouteResult;
}  // namespace app
namespace map {
class Map;
}  // namespace map

namespace guidance {

class RouteEngine {
public:
    virtual ~RouteEngine() = default;
    // result.route gets the route: a Route, or a RouteChoices when
    // alternatives were asked for and found; null when none was found.
    // options null: result.options.
    virtual void buildRoute(map::Map& atlas, app::RouteResult& result, const app::RouteOptions* options) = 0;
    // The routing feature bits of the atlas's routing maps merged over the
    // options (shortest routes, other optimisations, highway avoidance);
    // 0 without routing maps.
    virtual std::uint32_t routingFeatures(map::Map& atlas, const app::RouteOptions* options) = 0;
};

}  // namespace guidance
