// The map screen's route through the route planner: when the open atlas
// routes along roads with alternatives, "Go!" hands its point to the route
// calculation module, which calculates the variants on the calculation
// service while the route alternatives screen shows them; the variant the
// user chose there goes to the route manager, and the planning ends.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace app {
class RouteOptions;
struct RoutePlanPoint;
}  // namespace app
namespace guidance {
class CompositeRoute;
class RouteCalcModule;
class RouteManager;
}  // namespace guidance

namespace screens {

// Where the chosen variant goes: the route manager, in the program.
class PlannedRouteTaker {
public:
    virtual ~PlannedRouteTaker() = default;
    // The start the user set where there is no position; false for none.
    virtual bool pendingPoint(app::RoutePlanPoint& out) = 0;
    // The variant becomes the route, from start when it is not null; value
    // is the variant's time behind the fastest, in seconds.
    virtual void take(const guidance::CompositeRoute& route, const app::RouteOptions& options,
                      std::int32_t value, const app::RoutePlanPoint* start) = 0;
};

class RouteManagerTaker final : public PlannedRouteTaker {
public:
    explicit RouteManagerTaker(guidance::RouteManager& routes) : routes_(routes) {}
    bool pendingPoint(app::RoutePlanPoint& out) override;
    void take(const guidance::CompositeRoute& route, const app::RouteOptions& options, std::int32_t value,
              const app::RoutePlanPoint* start) override;

private:
    guidance::RouteManager& routes_;
};

class PlannedRoute {
public:
    // The module must outlive this object.
    PlannedRoute(guidance::RouteCalcModule& module, std::unique_ptr<PlannedRouteTaker> taker);
    ~PlannedRoute();
    PlannedRoute(const PlannedRoute&) = delete;
    PlannedRoute& operator=(const PlannedRoute&) = delete;

    // Whether the planner offers a choice of routes for the open atlas; a
    // single route goes straight to the route manager instead.
    bool offersVariants() const;
    // Plans the route to the destination: from the route manager's pending
    // start when the module has no start of its own, else as the module
    // chooses (the current position).  False when the module refused it.
    bool plan(const app::RoutePlanPoint& destination);
    // The variant at index (fastest first) becomes the route, from the
    // module's explicit start when it has one; false when there is no such
    // variant.
    bool take(std::uint32_t index);
    // The planning ends: the module drops its variants and its plan.
    void finish();

private:
    guidance::RouteCalcModule& module_;
    std::unique_ptr<PlannedRouteTaker> taker_;
};

}  // namespace screens
