// The route variants calculator: one route per set of route options for one
// plan of points (the fastest, the shortest, ...), kept sorted by travel
// time so that the route planning screen can offer them side by side.  It
// is a client of the route calculation service with a queue of its own; the
// worker hands finished requests back on its thread, and the calculator
// carries them to the application thread, where each becomes a variant,
// replaces one or fails.  Everything but onJobDone runs on the application
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "app/route/RouteDescription.h"
#include "app/route/RouteOptions.h"
#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/threads/EventDispatcher.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"

namespace app {
class JamSource;
struct RoutePlanPoint;
}  // namespace app
namespace os {
class MainThreadQueue;
}

namespace guidance {

class RouteRequest;
class VehicleQuestion;

// The option sets one calculation asks for, in order; the list recycles
// its nodes.
using RouteOptionsList = os::List<app::RouteOptions>;

// A request came back with a route while others are still on their way.
struct RouteVariantsUpdatedEvent : os::TypedEvent<RouteVariantsUpdatedEvent> {};
// Nothing is pending any more.
struct RouteVariantsReadyEvent : os::TypedEvent<RouteVariantsReadyEvent> {};
// A request came back without a route.
struct RouteVariantsFailedEvent : os::TypedEvent<RouteVariantsFailedEvent> {};

// One calculated variant.
class RouteVariant {
public:
    // Variant times are shown 20% longer than the routes reckon them: the
    // routes' speeds are those of free roads.
    static constexpr std::int32_t kTimeFactorNumerator = 6;
    static constexpr std::int32_t kTimeFactorDenominator = 5;
    // Below this speed (km/h) a length-based time means nothing.
    static constexpr float kSlowestSpeed = 0.5f;

    explicit RouteVariant(const app::RouteOptions& options) : options_(options) {}
    RouteVariant(const RouteVariant&) = delete;
    RouteVariant& operator=(const RouteVariant&) = delete;

    const app::RouteOptions& options() const { return options_; }
    CompositeRoute& route() { return route_; }

    // Drops the cached length and time, then merges the request's leg
    // routes into the route; the request's answer.
    bool merge(RouteRequest& request);

    // Metres, cached; a route that cannot tell (os::IOException) counts as
    // 0 without being cached.
    std::int32_t length();
    // {seconds, delay}, each 1.2 times the route's.  With length-based
    // routing and jam information the time is the length at the current
    // speed, without delay, and not cached ({0, 0} below 0.5 km/h).  A route
    // that gives no time answers {-1, 0} and caches nothing.
    TravelTime time(app::JamSource* jams, float speedKmh, std::int32_t optimization);
    // The cached time; seconds -1 until computed.
    const TravelTime& cachedTime() const { return time_; }

    // Seconds slower than the fastest variant; 0 for the fastest.
    std::int32_t timeGap() const { return timeGap_; }
    void setTimeGap(std::int32_t gap) { timeGap_ = gap; }

private:
    app::RouteOptions options_;
    CompositeRoute route_;
    std::int32_t lengthCache_ = -1;
    TravelTime time_{-1, 0};
    std::int32_t timeGap_ = 0;
};

class RouteVariantsCalculator final : public RouteCalcClient {
public:
    // What calculate answers when the user refused the route, and for an
    // empty option list.
    static constexpr std::int32_t kRefused = 8;
    // What calculate answers when the user agreed to switch to a car: the
    // vehicle kind to switch to.
    static constexpr std::int32_t kSwitchToCar = 2;

    // The service must outlive the calculator.  Without a service every
    // request comes back at once, unbuilt, and fails.
    explicit RouteVariantsCalculator(RouteCalcService* service);
    // Removes the queue (cancelling what it holds and waiting for the
    // request being built), then drops what is on its way here.
    ~RouteVariantsCalculator() override;
    RouteVariantsCalculator(const RouteVariantsCalculator&) = delete;
    RouteVariantsCalculator& operator=(const RouteVariantsCalculator&) = delete;

    // One plan request per option set, in order, with a leg between every
    // two consecutive points.  Answers the vehicle class of the last request
    // queued; kRefused when the user refused a long route or the list is
    // empty, kSwitchToCar when the user chose to switch to a car (the
    // request is dropped; those queued for earlier option sets stay).
    std::int32_t calculate(const os::Vector<app::RoutePlanPoint>& points, const RouteOptionsList& options);
    // Who answers when a plan is too long for its vehicle; without one such
    // a plan is refused.  It must outlive its installation.
    void setVehicleQuestion(VehicleQuestion* question) { question_ = question; }
    // Cancels what is queued and drops every variant; when requests were
    // pending, the listeners hear that nothing is any more.
    void reset();

    // Worker thread: carries the request to the application thread.
    void onJobDone(std::unique_ptr<RouteRequest> request) override;

    // The jam information requests with these options are built with; null
    // while the program has no traffic module that gives routing any.
    static app::JamSource* jamSourceFor(const app::RouteOptions& options);

    os::EventDispatcher& events() { return events_; }
    // Fastest first.
    const std::vector<std::unique_ptr<RouteVariant>>& variants() const { return variants_; }
    std::uint32_t pendingCount() const { return static_cast<std::uint32_t>(pending_.size()); }
    const app::RouteDescription& plan() const { return plan_; }

private:
    class Delivery;

    // Application thread: a request the worker handed back.
    void onRequestDone(RouteRequest& request);
    // The variant's time as the planning screen shows it: with the current
    // speed and the jam provider of its options.
    TravelTime timeOf(RouteVariant& variant);
    void rank();
    void notify();

    app::RouteDescription plan_;
    os::EventDispatcher events_;
    std::vector<std::unique_ptr<RouteVariant>> variants_;
    // Compared only: a request in the set is alive until it comes back.
    std::set<const RouteRequest*> pending_;
    RouteCalcService* service_;
    RouteCalcQueue* queue_ = nullptr;
    std::unique_ptr<os::MainThreadQueue> mainThread_;
    VehicleQuestion* question_ = nullptr;
};

}  // namespace guidance
