/*
 * Runs a route calculation from destination to chosen variant: plan() starts it, take() hands one
 * of the resulting variants to the taker, and finish() resets the module. The calculation's state
 * lives in the module, which is borrowed, while the taker is owned.
 */
#include "screens/mapscreen/route/PlannedRoute.h"

#include <memory>
#include <utility>

#include "app/route/RouteRecords.h"
#include "base/log/Log.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/planning/RouteVariantsCalculator.h"

namespace screens {

bool RouteManagerTaker::pendingPoint(app::RoutePlanPoint& out) { return routes_.getPendingPoint(out); }

void RouteManagerTaker::take(const guidance::CompositeRoute& route, const app::RouteOptions& options,
                             std::int32_t value, const app::RoutePlanPoint* start) {
    // A null start selects the manager's call that takes no start point.
    if (start != nullptr)
        routes_.installPlannedRouteFrom(route, options, value, *start);
    else
        routes_.installPlannedRoute(route, options, value);
}

PlannedRoute::PlannedRoute(guidance::RouteCalcModule& module, std::unique_ptr<PlannedRouteTaker> taker)
    : module_(module), taker_(std::move(taker)) {}

PlannedRoute::~PlannedRoute() = default;

bool PlannedRoute::offersVariants() const { return module_.getCommandState() > 1; }

bool PlannedRoute::plan(const app::RoutePlanPoint& destination) {
    app::RoutePlanPoint start;
    // The pending point is asked for only when the module has no start, so a start already set is
    // not overwritten. It must be set before routeTo() is called.
    if (module_.getStartPoint(start) == guidance::RouteCalcModule::kNoStart && taker_->pendingPoint(start))
        module_.setStartPoint(start);
    module_.routeTo(destination);
    // True means that the calculation is under way, not that a route was found.
    return module_.state() == guidance::RouteCalcModule::kCalculating;
}

bool PlannedRoute::take(std::uint32_t index) {
    const auto& variants = module_.calculator().variants();
    // Counted from 0: with three variants, index 2 is taken and 3 refused; with none, every index
    // is refused.
    if (index >= variants.size()) {
        os::Log::printf(u"route planner: no route");
        return false;
    }
    guidance::RouteVariant& chosen = *variants[index];
    os::Log::printf(u"route planner: variant %u of %u taken", static_cast<unsigned>(index + 1),
                    static_cast<unsigned>(variants.size()));
    app::RoutePlanPoint start;
    // Only an explicit start is passed on; in other cases the taker gets null. The pointer names a
    // local, so it is good only during the call.
    const bool explicitStart = module_.getStartPoint(start) == guidance::RouteCalcModule::kExplicitStart;
    taker_->take(chosen.route(), chosen.options(), chosen.timeGap(), explicitStart ? &start : nullptr);
    return true;
}

void PlannedRoute::finish() { module_.reset(); }

}  // namespace screens
