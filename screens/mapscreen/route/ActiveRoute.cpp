/*
 * Answers the map screen's questions about the current route by forwarding them to the route
 * manager, the calculation module, the fix history and the fix processor. When one of these is
 * missing, the answer is a neutral one (null, 0, false, empty, or "position lost") instead of a
 * failure. Callers start at ActiveRoute::current(), which falls back to a route-less object. The
 * installed route and the jam source sit in two file-level pointers that own nothing, so what is
 * installed must outlive its use or be replaced first.
 */
#include "screens/mapscreen/route/ActiveRoute.h"

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/route/RouteDescription.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/route/CompositeRoute.h"

namespace screens {

namespace {

// The route of a program without route management.
class NoRoute final : public ActiveRoute {
public:
    guidance::CompositeRoute* route() override { return nullptr; }
    // The caller's vector may still hold legs of an earlier call, so it is emptied here too.
    void drivenLegs(os::Vector<guidance::Route*>& out) override { out.resize(0); }
    std::int32_t state() override { return 0; }
    bool pendingPoint(app::RoutePlanPoint&) override { return false; }
    bool makeStartPoint(app::RoutePlanPoint&) override { return false; }
    const app::RouteDescription* pendingCalculation() override { return nullptr; }
    app::MatchedFix matchedFix(std::uint32_t) override { return {}; }
    // The one question answered with true: without route management no position is known either.
    bool positionLost() override { return true; }
    float heading() override { return 0.0f; }
    std::uint32_t routeLength() override { return 0; }
    std::uint32_t remainingDistance() override { return 0; }
    bool isRoadRoute() override { return false; }
    os::String routeName() override { return os::String(); }
    bool routeDemoActive() override { return false; }
    void clearRoute() override {}
    void addListener(app::RouteManagerListener*) override {}
    void removeListener(app::RouteManagerListener*) override {}
    app::JamSource* trafficSource() override { return nullptr; }
};

// Borrowed pointers without a lock; they rely on the one-thread rule of the header.
ActiveRoute* gInstalledRoute = nullptr;
app::JamSource* gTrafficJams = nullptr;

}  // namespace

ActiveRoute& ActiveRoute::current() {
    // Built on the first call and shared by all later ones, which is harmless because it has no
    // state.
    static NoRoute none;
    return gInstalledRoute != nullptr ? *gInstalledRoute : none;
}

// Null brings the fallback back. A reference obtained from current() earlier keeps naming the old
// object.
void ActiveRoute::install(ActiveRoute* route) { gInstalledRoute = route; }

app::JamSource* TrafficJams::installed() { return gTrafficJams; }
void TrafficJams::install(app::JamSource* jams) { gTrafficJams = jams; }

// --- The application's route ---------------------------------------------------------------

guidance::CompositeRoute* RouteManagerRoute::route() {
    guidance::RouteManager* routes = manager();
    if (routes == nullptr || !routes->hasRoute()) return nullptr;
    // The holder keeps ownership; the caller gets a borrowed pointer.
    return routes->holder().route.get();
}

void RouteManagerRoute::drivenLegs(os::Vector<guidance::Route*>& out) {
    // Emptied before the early return, so that a missing route yields an empty list and not the
    // previous one.
    out.resize(0);
    guidance::RouteManager* routes = manager();
    if (routes == nullptr || !routes->hasRoute()) return;
    const guidance::RouteHolder& holder = routes->holder();
    // Passed legs go in first to keep driving order: passed legs A and B with remaining legs C and
    // D give A, B, C. If the vector cannot grow, the list ends early without a report.
    if (holder.passedRoute)
        for (const std::unique_ptr<guidance::Route>& leg : holder.passedRoute->legs())
            if (!out.pushBack(leg.get())) return;
    // front() needs a non-empty leg list, hence the test before it.
    if (holder.route && !holder.route->legs().empty()) out.pushBack(holder.route->legs().front().get());
}

std::int32_t RouteManagerRoute::state() {
    guidance::RouteManager* routes = manager();
    // The 0 given without a manager differs from kCalculatingState (5), so it does not hide the
    // route lines.
    return routes != nullptr ? routes->getState() : 0;
}

bool RouteManagerRoute::pendingPoint(app::RoutePlanPoint& out) {
    // Goes through the application's seam, not manager(), so the pointer given to the constructor
    // plays no part here.
    app::RouteManagerSeam* routes = application_.routeManager();
    return routes != nullptr && routes->getPendingPoint(out);
}

bool RouteManagerRoute::makeStartPoint(app::RoutePlanPoint& out) {
    guidance::RouteManager* routes = manager();
    return routes != nullptr && routes->makeStartPoint(out);
}

const app::RouteDescription* RouteManagerRoute::pendingCalculation() {
    const guidance::RouteCalcModule* module = application_.modules().find<guidance::RouteCalcModule>();
    if (module == nullptr || module->state() != guidance::RouteCalcModule::kCalculating) return nullptr;
    // A calculation whose plan has no points counts as none. Otherwise the result points into the
    // module's own plan and is no copy.
    return module->plan().points.size() != 0 ? &module->plan() : nullptr;
}

app::MatchedFix RouteManagerRoute::matchedFix(std::uint32_t fields) {
    app::VehiclePosition* history = application_.vehiclePosition();
    return history != nullptr ? history->matchedFix(fields) : app::MatchedFix{};
}

bool RouteManagerRoute::positionLost() {
    // Without a position of the fix processor there is nothing the view's
    // centre could stand for.
    app::FixProcessorAccess* processor = application_.fixProcessorAccess();
    // The coordinates are thrown away; only whether the processor could supply them matters.
    std::int32_t x = 0, y = 0;
    return processor == nullptr || !processor->lastFixPosition(x, y);
}

float RouteManagerRoute::heading() {
    app::FixProcessorAccess* processor = application_.fixProcessorAccess();
    return processor != nullptr ? processor->currentHeading() : 0.0f;
}

std::uint32_t RouteManagerRoute::routeLength() {
    guidance::RouteManager* routes = manager();
    return routes != nullptr ? routes->getRouteDistance() : 0;
}

std::uint32_t RouteManagerRoute::remainingDistance() {
    guidance::RouteManager* routes = manager();
    // Without a route the manager is not asked for a distance at all.
    return routes != nullptr && routes->hasRoute() ? routes->remainingDistance() : 0;
}

bool RouteManagerRoute::isRoadRoute() {
    guidance::CompositeRoute* active = route();
    // The test for legs comes first, so a route with no legs is not a road route, whatever the
    // path cost check would say of an empty list.
    return active != nullptr && !active->legs().empty() && active->allLegsHavePathCost();
}

os::String RouteManagerRoute::routeName() {
    guidance::CompositeRoute* active = route();
    // A plan without points has no front(), so it gives an empty name just as a missing route
    // does.
    if (active == nullptr || active->plan().empty()) return os::String();
    return active->plan().front().name;
}

bool RouteManagerRoute::routeDemoActive() {
    app::GpsControllerSeam* gps = application_.gpsController();
    return gps != nullptr && gps->isRouteDemoActive();
}

void RouteManagerRoute::clearRoute() {
    if (app::RouteManagerSeam* routes = application_.routeManager()) routes->clearRoute();
}

void RouteManagerRoute::addListener(app::RouteManagerListener* listener) {
    // Without a route manager the registration is dropped, not kept for later.
    if (app::RouteManagerSeam* routes = application_.routeManager()) routes->addListener(listener);
}

void RouteManagerRoute::removeListener(app::RouteManagerListener* listener) {
    if (app::RouteManagerSeam* routes = application_.routeManager()) routes->removeListener(listener);
}

// Looked up on every call, so jam data installed after this object was made is still found.
app::JamSource* RouteManagerRoute::trafficSource() { return TrafficJams::installed(); }

}  // namespace screens
