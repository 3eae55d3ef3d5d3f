#include "screens/mapscreen/route/PlannedRoute.h"

#include <memory>
#include <new>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/route/RouteRecords.h"
#include "base/log/Log.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/planning/RouteVariantsCalculator.h"

namespace screens {

bool RouteManagerTaker::pendingPoint(app::RoutePlanPoint& out) { return routes_.getPendingPoint(out); }

void RouteManagerTaker::take(const guidance::CompositeRoute& route, const app::RouteOptions& options,
                             std::int32_t value, const app::RoutePlanPoint* start) {
    if (start != nullptr)
        routes_.installPlannedRouteFrom(route, options, value, *start);
    else
        routes_.installPlannedRoute(route, options, value);
}

// The module announces its variants before it has done with them (it plays
// the route-calculated sound only while it holds them): they are taken once
// the announcement is over.
class PlannedRoute::DeferredTake final : public os::Functor {
public:
    explicit DeferredTake(std::weak_ptr<PlannedRoute*> planned) : planned_(std::move(planned)) {}
    void invoke(std::int32_t, std::intptr_t) override {
        if (std::shared_ptr<PlannedRoute*> planned = planned_.lock()) (*planned)->takeFastest();
    }

private:
    std::weak_ptr<PlannedRoute*> planned_;
};

PlannedRoute::PlannedRoute(guidance::RouteCalcModule& module, std::unique_ptr<PlannedRouteTaker> taker)
    : module_(module),
      taker_(std::move(taker)),
      connections_(std::make_unique<os::EventConnections>(this)),
      self_(std::make_shared<PlannedRoute*>(this)) {
    connections_->add(module_.events(), &PlannedRoute::onState);
}

PlannedRoute::~PlannedRoute() = default;

bool PlannedRoute::offersVariants() const { return module_.getCommandState() > 1; }

bool PlannedRoute::plan(const app::RoutePlanPoint& destination) {
    app::RoutePlanPoint start;
    if (module_.getStartPoint(start) == guidance::RouteCalcModule::kNoStart && taker_->pendingPoint(start))
        module_.setStartPoint(start);
    // The calculator's reset announces its old variants ready before the new
    // calculation starts: only what comes after it counts.
    waiting_ = false;
    module_.routeTo(destination);
    waiting_ = module_.state() == guidance::RouteCalcModule::kCalculating;
    return waiting_;
}

void PlannedRoute::onState(guidance::RouteCalcStateEvent& event) {
    if (!waiting_) return;
    if (event.state == guidance::RouteCalcModule::kCalculated) {
        waiting_ = false;
        app::ApplicationBase* application = app::ApplicationBase::instance();
        if (application == nullptr) return;
        try {
            application->postToHandler(new DeferredTake(self_));
        } catch (const std::bad_alloc&) {
            // postToHandler deleted it; the variants stay with the module.
        }
    } else if (event.state == guidance::RouteCalcModule::kFailed) {
        // The service said why ("Route cannot be built.").
        waiting_ = false;
        os::Log::printf(u"route planner: no route");
        module_.reset();
    }
}

void PlannedRoute::takeFastest() {
    // A new plan, or a reset, since the announcement: not these variants.
    if (waiting_ || module_.state() != guidance::RouteCalcModule::kCalculated) return;
    const auto& variants = module_.calculator().variants();
    if (variants.empty()) {
        os::Log::printf(u"route planner: no route");
        module_.reset();
        return;
    }
    guidance::RouteVariant& fastest = *variants.front();
    os::Log::printf(u"route planner: %u variants, the fastest taken", static_cast<unsigned>(variants.size()));
    app::RoutePlanPoint start;
    const bool explicitStart = module_.getStartPoint(start) == guidance::RouteCalcModule::kExplicitStart;
    taker_->take(fastest.route(), fastest.options(), fastest.timeGap(), explicitStart ? &start : nullptr);
    module_.reset();
}

}  // namespace screens
