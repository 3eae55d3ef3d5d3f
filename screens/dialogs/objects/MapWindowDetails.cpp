/*
 * Answers the details dialog from the live program: view questions go to the map window, route
 * questions to the application's route manager, planning to a module looked up in the application,
 * and position to its last position access. Each source is looked up anew at every call, so when
 * one is missing the answer is false, a (0, 0) centre or no action. The optional window given at
 * construction is the one thing kept between calls.
 */
#include "screens/dialogs/objects/MapWindowDetails.h"

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "gps/pipeline/LastPositionStore.h"
#include "guidance/planning/RouteCalcModule.h"
#include "screens/mapscreen/MapWindow.h"

namespace screens {

namespace {

// The route manager's states that replace or recalculate the route.
constexpr std::int32_t kRouteRecalculating = 4;
// In this state hasRoute answers false even when the manager reports a route; in state 4 hasRoute
// and isCalculating can both be true.
constexpr std::int32_t kRouteCalculating = 5;

app::RouteManagerSeam* detailsRoutes() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

}  // namespace

MapWindow* MapWindowDetails::window() const { return window_ != nullptr ? window_ : MapWindow::instance(); }

bool MapWindowDetails::routeRequest(std::int32_t command, const app::RoutePlanPoint& point,
                                    const ObjectCard* card) {
    MapWindow* map = window();
    if (map == nullptr) return false;
    // Comes before the command and isn't undone: the object stays shown even when
    // handleRouteRequest then refuses the command.
    map->showObjectAt(point.position(), 0.0f, card);
    return map->handleRouteRequest(command, point);
}

os::Point MapWindowDetails::mapCenter() {
    os::Point centre{0, 0};
    if (MapWindow* map = window()) map->viewCenter(centre);
    return centre;
}

void MapWindowDetails::setMapCenter(const os::Point& point) {
    if (MapWindow* map = window()) map->centerView(point);
}

void MapWindowDetails::setPendingPoint(const app::RoutePlanPoint& point) {
    if (app::RouteManagerSeam* routes = detailsRoutes()) routes->setPendingPoint(point, 0);
}

bool MapWindowDetails::hasRoute() {
    app::RouteManagerSeam* routes = detailsRoutes();
    return routes != nullptr && routes->hasRoute() && routes->getState() != kRouteCalculating;
}

bool MapWindowDetails::isPlanning() {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return false;
    const auto* module = application->modules().find<guidance::RouteCalcModule>();
    return module != nullptr && module->state() != guidance::RouteCalcModule::kIdle;
}

bool MapWindowDetails::isCalculating() {
    app::RouteManagerSeam* routes = detailsRoutes();
    if (routes == nullptr) return false;
    const std::int32_t state = routes->getState();
    return state == kRouteRecalculating || state == kRouteCalculating;
}

bool MapWindowDetails::currentPosition(os::Point& out) {
    app::Application* application = app::Application::instance();
    app::LastPositionAccess* access = application != nullptr ? application->lastPositionAccess() : nullptr;
    if (access == nullptr) return false;
    if (auto* store = dynamic_cast<gps::LastPositionStore*>(access)) {
        out = store->getPosition();
    } else {
        access->lastKnownPosition(out.x, out.y);
    }
    // A point of (0, 0) counts as unknown. By now out is overwritten, so its old value is lost
    // even when the answer is false; without a position access it stays untouched.
    return out.x != 0 || out.y != 0;
}

ObjectDetailsServices& programDetailsServices() {
    // Built at the first call without a window, so it follows MapWindow::instance() at each
    // request.
    static MapWindowDetails services;
    return services;
}

}  // namespace screens
