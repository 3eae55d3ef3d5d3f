// What the route manager holds under its lock: the active route and the
// legs already driven, the targets kept while no route exists, the user's
// start point with the copies that undo and the demonstration drive need,
// and the options the active route was built with.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "guidance/route/CompositeRoute.h"

namespace app {
class CurrentMapModule;
}  // namespace app

namespace guidance {

// Where a route starts while GPS gives no position: picked on the map, or
// the first point of a loaded route.
struct PendingPoint {
    app::RoutePlanPoint point;
    bool set = false;
    bool active = false;
};

struct RouteHolder {
    // Either may be null.
    std::unique_ptr<CompositeRoute> route;
    std::unique_ptr<CompositeRoute> passedRoute;
    // Targets kept while no route exists, the start excluded.
    CompositeRoute::PlanList plan;
    CompositeRoute::PlanList savedPlan;
    PendingPoint pending;
    PendingPoint savedPending;
    PendingPoint previousPending;
    bool stateSaved = false;
    // The vehicle class the options had when the state was saved.
    std::int32_t savedVehicleClass = 0;
    // Not owned.
    app::CurrentMapModule* mapModule = nullptr;
    app::RouteOptions options;

    // The route's targets when there is a route, else the kept ones.
    std::uint32_t targetCount() const {
        return route != nullptr ? route->planCount() : static_cast<std::uint32_t>(plan.size());
    }
};

}  // namespace guidance
