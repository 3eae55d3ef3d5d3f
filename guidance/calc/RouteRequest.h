// Route calculation requests.  Every calculation travels as one request
// object, seen through two interfaces: the calculation service's worker
// builds it through RouteCalcJob (leg after leg, handing back a route per
// leg), and the caller, once the worker has handed it back, merges the leg
// routes into its route of legs through RouteRequest::apply.  Destroying a
// request posts its completion to the application thread.
//
// The application thread creates, cancels, notifies, applies and destroys a
// request; the worker builds it.  cancelled, firstLeg and superseded are
// written by the first and read by the second.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/system/Functor.h"
#include "base/threads/Mutex.h"
#include "guidance/calc/LongRoute.h"
#include "guidance/calc/RouteHandle.h"

namespace app {
class JamSource;
}
namespace os {
class Progress;
}

namespace guidance {

class CompositeRoute;
class Route;
class RouteBase;
class RouteCalcJob;
class RouteRequest;

// A service queue's jobs, oldest first.
using RouteCalcJobList = std::list<RouteCalcJob*>;

// Kinds of requests (RouteCalcJob::kind).
struct RequestKind {
    static constexpr std::int32_t kRecalc = 0;
    static constexpr std::int32_t kPlan = 1;
    static constexpr std::int32_t kViaPoint = 3;
    static constexpr std::int32_t kAppendLeg = 4;
    static constexpr std::int32_t kFirstLeg = 5;
    static constexpr std::int32_t kAutoReroute = 6;
};

// The worker's side of a request.
class RouteCalcJob {
public:
    // Ends the progress.
    virtual ~RouteCalcJob();
    RouteCalcJob(const RouteCalcJob&) = delete;
    RouteCalcJob& operator=(const RouteCalcJob&) = delete;

    // The caller passed n targets while the request waited or was built.
    virtual void onPointsPassed(std::int32_t n) = 0;
    // The end points of the next leg to build; false when none is left.
    virtual bool nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) = 0;
    // For splitting the progress range among the legs.
    virtual std::int32_t legCount() const = 0;
    // The route built for the leg nextLeg gave last.
    virtual void addLegRoute(const RouteHandle& handle) = 0;
    // The alternatives found beside that route, best first.  Only the kinds
    // that merge one variant after another keep them; the others drop them.
    virtual void addLegAlternatives(std::vector<std::unique_ptr<Route>> alternatives);
    virtual std::int32_t kind() const = 0;
    virtual const app::RouteOptions& options() const = 0;
    // Posts command 2, then makes the progress shown while the job is built
    // ("Routing", "Calculating route..."), cancelled at once when the job
    // already is.  Null when it cannot be made.  Owned by the job.
    virtual os::Progress* beginProgress();
    // Posts command 2, then deletes the progress.
    virtual void endProgress();
    virtual RouteRequest& request() = 0;
    virtual void setResult(bool succeeded) = 0;
    // The jam information every leg is built with; null for none.
    virtual app::JamSource* jamSource() const = 0;

    // Also cancels the progress, so that the routing engine, which polls
    // it, stops its search.
    void cancel();
    // Cancelled, or its progress was (the user's Cancel on the status line).
    bool isCancelled() const;

protected:
    RouteCalcJob() = default;
    bool cancelledFlag() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
    // Guards progress_ only.
    mutable os::Mutex lock_;
    os::Progress* progress_ = nullptr;
};

// The caller's side of a request.
class RouteRequest {
public:
    // Posts the completion to the application thread.
    virtual ~RouteRequest();
    RouteRequest(const RouteRequest&) = delete;
    RouteRequest& operator=(const RouteRequest&) = delete;

    // Merges the leg routes into target; see each kind.  False for a
    // cancelled request.
    virtual bool apply(CompositeRoute& target) = 0;
    // Merged into the route there is, rather than replacing it from the plan.
    virtual bool modifiesRoute() const = 0;
    // A failed build leaves the caller's route in place.
    virtual bool keepsRouteOnFailure() const = 0;
    // Appends the job to a service queue's list (under the queue's lock).
    virtual void enqueue(RouteCalcJobList& list) = 0;
    // Straight-line estimate of the route's length in metres; route may be null.
    virtual float distanceEstimate(RouteBase* route) = 0;
    // Leg-list kinds: appends a leg, numbered by its place in the caller's
    // plan.  False when memory runs short, and for the other kinds.
    virtual bool addLeg(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, std::int32_t number);
    virtual RouteCalcJob& job() = 0;

    const app::RouteOptions& options() const { return options_; }
    // For the caller that changes the vehicle before the request is queued.
    app::RouteOptions& editOptions() { return options_; }
    bool succeeded() const { return succeeded_.load(std::memory_order_acquire); }
    void setJamSource(app::JamSource* source) { jamSource_ = source; }

protected:
    RouteRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion);
    void storeSucceeded(bool value) { succeeded_.store(value, std::memory_order_release); }
    app::JamSource* jamSourceField() const { return jamSource_; }

private:
    app::RouteOptions options_;
    std::atomic<bool> succeeded_{false};
    std::unique_ptr<os::Functor> completion_;
    // Not owned.
    app::JamSource* jamSource_ = nullptr;
};

// What every kind shares: both interfaces over one object.
class CalcRequest : public RouteCalcJob, public RouteRequest {
public:
    const app::RouteOptions& options() const override { return RouteRequest::options(); }
    RouteRequest& request() override { return *this; }
    RouteCalcJob& job() override { return *this; }
    void setResult(bool succeeded) override { storeSucceeded(succeeded); }
    app::JamSource* jamSource() const override { return jamSourceField(); }
    void enqueue(RouteCalcJobList& list) override;

protected:
    CalcRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion)
        : RouteRequest(options, std::move(completion)) {}
};

// Kinds 0, 1 and 6: a list of legs from the caller's plan.
class LegListRequest : public CalcRequest {
public:
    // Deletes the leg routes that were never merged.
    ~LegListRequest() override;

    void onPointsPassed(std::int32_t n) override;
    bool nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) override;
    std::int32_t legCount() const override { return static_cast<std::int32_t>(legNumbers_.size()); }
    void addLegRoute(const RouteHandle& handle) override;
    void addLegAlternatives(std::vector<std::unique_ptr<Route>> alternatives) override;
    float distanceEstimate(RouteBase* route) override;
    bool addLeg(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, std::int32_t number) override;

    std::int32_t firstLeg() const { return firstLeg_.load(std::memory_order_acquire); }

protected:
    // Out of line: the alternatives' routes are complete types only there.
    LegListRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion,
                   bool skipsPassed);

    // Clears target and appends the legs in order (those below firstLeg
    // skipped when the kind skips passed legs); false at the first leg
    // without a route, the legs before it appended.  The first merge takes
    // the legs' routes, each later one the next alternative of every leg,
    // so that a calculation asked for alternatives yields one variant per
    // merge until a leg has none left.
    bool mergeLegs(CompositeRoute& target);
    bool skips(std::uint32_t leg) const;

private:
    const bool skipsPassed_;
    std::int32_t nextPair_ = 0;
    // The leg nextLeg gave last; -1 before the first.
    std::int32_t lastLeg_ = -1;
    std::vector<app::RoutePlanPoint> points_;
    std::vector<std::int32_t> legNumbers_;
    // One per leg, null until its route is built.
    std::vector<RouteHandle> legRoutes_;
    // One list per leg; an entry is null once merged.
    std::vector<std::vector<std::unique_ptr<Route>>> legAlternatives_;
    // Merges done so far: 0 takes legRoutes_, n the alternatives n - 1.
    std::size_t merges_ = 0;
    std::atomic<std::int32_t> firstLeg_{0};
};

// Kind 0: the plan's legs from the first one not passed yet.
class RecalcRequest : public LegListRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);

    std::int32_t kind() const override { return RequestKind::kRecalc; }
    bool apply(CompositeRoute& target) override;
    bool modifiesRoute() const override { return true; }
    bool keepsRouteOnFailure() const override { return false; }

protected:
    RecalcRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion)
        : LegListRequest(options, std::move(completion), true) {}
};

// Kind 0, rebuilding the route from the plan rather than merging into it.
class PlanRebuildRequest final : public RecalcRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);

    bool modifiesRoute() const override { return false; }

private:
    using RecalcRequest::RecalcRequest;
};

// Kind 1: every leg of a plan.
class PlanRequest final : public LegListRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);

    std::int32_t kind() const override { return RequestKind::kPlan; }
    bool apply(CompositeRoute& target) override;
    bool modifiesRoute() const override { return false; }
    bool keepsRouteOnFailure() const override { return true; }

private:
    PlanRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion)
        : LegListRequest(options, std::move(completion), false) {}
};

// Kind 6: as kind 0, taken only when the new route is clearly better than
// the current one with the jams as they are now.
class AutoRerouteRequest final : public LegListRequest {
public:
    // The baseline is taken from current (null: none) now; speedKmh is the
    // vehicle's current speed, which the travel times are computed for.
    static std::unique_ptr<RouteRequest> create(const app::RouteOptions& options,
                                                app::JamSource* checkJamSource, CompositeRoute* current,
                                                std::uint32_t timeMarginSeconds,
                                                std::unique_ptr<os::Functor> completion, bool forceAccept,
                                                float speedKmh);

    std::int32_t kind() const override { return RequestKind::kAutoReroute; }
    bool apply(CompositeRoute& target) override;
    bool modifiesRoute() const override { return true; }
    bool keepsRouteOnFailure() const override { return false; }

    // Whether route is better than the baseline.
    bool accepts(CompositeRoute& route) const;

private:
    AutoRerouteRequest(const app::RouteOptions& options, app::JamSource* checkJamSource,
                       std::uint32_t timeMarginSeconds, std::unique_ptr<os::Functor> completion,
                       bool forceAccept);
    bool acceptsWithoutTest() const;
    void takeBaseline(CompositeRoute* current, float speedKmh);

    app::JamSource* checkJamSource_;
    bool forceAccept_;
    std::uint32_t timeMargin_;
    bool noBaseline_ = false;
    std::int32_t baseLength_ = -1;
    std::int32_t baseTime_ = -1;
    std::uint32_t jamStamp_ = 0;
    float speed_ = 0.0f;
};

// Kind 3: a via point between the start and the first target: two legs,
// first -> middle and middle -> last, that replace the route's first leg.
class ViaPointRequest final : public CalcRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RoutePlanPoint& first,
                                                const app::RoutePlanPoint& middle,
                                                const app::RoutePlanPoint& last,
                                                const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);
    ~ViaPointRequest() override;

    void onPointsPassed(std::int32_t) override {}
    bool nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) override;
    std::int32_t legCount() const override { return 2; }
    void addLegRoute(const RouteHandle& handle) override;
    std::int32_t kind() const override { return RequestKind::kViaPoint; }
    bool apply(CompositeRoute& target) override;
    bool modifiesRoute() const override { return true; }
    bool keepsRouteOnFailure() const override { return true; }
    float distanceEstimate(RouteBase* route) override;

private:
    ViaPointRequest(const app::RoutePlanPoint& first, const app::RoutePlanPoint& middle,
                    const app::RoutePlanPoint& last, const app::RouteOptions& options,
                    std::unique_ptr<os::Functor> completion);

    app::RoutePlanPoint first_;
    app::RoutePlanPoint middle_;
    app::RoutePlanPoint last_;
    RouteHandle route_;
    // Owned.
    Route* secondRoute_ = nullptr;
};

// Kinds 4 and 5: one leg from -> to.
class SingleLegRequest : public CalcRequest {
public:
    // Deletes the route still held.
    ~SingleLegRequest() override;

    bool nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) override;
    std::int32_t legCount() const override { return 1; }
    void addLegRoute(const RouteHandle& handle) override;
    bool modifiesRoute() const override { return true; }
    bool keepsRouteOnFailure() const override { return true; }
    float distanceEstimate(RouteBase* route) override;

protected:
    SingleLegRequest(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                     const app::RouteOptions& options, std::unique_ptr<os::Functor> completion)
        : CalcRequest(options, std::move(completion)), from_(from), to_(to) {}

    bool done_ = false;
    app::RoutePlanPoint from_;
    app::RoutePlanPoint to_;
    RouteHandle route_;
};

// Kind 4: a leg appended to the route.
class AppendLegRequest final : public SingleLegRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RoutePlanPoint& from,
                                                const app::RoutePlanPoint& to,
                                                const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);

    void onPointsPassed(std::int32_t) override {}
    std::int32_t kind() const override { return RequestKind::kAppendLeg; }
    bool apply(CompositeRoute& target) override;
    float distanceEstimate(RouteBase* route) override;

private:
    using SingleLegRequest::SingleLegRequest;
};

// Kind 5: a leg that replaces the route's first leg(s).  A newer kind-5
// request or a passed target makes it stale.
class FirstLegRequest : public SingleLegRequest {
public:
    void onPointsPassed(std::int32_t) override { superseded_.store(true, std::memory_order_release); }
    std::int32_t kind() const override { return RequestKind::kFirstLeg; }
    void enqueue(RouteCalcJobList& list) override;

    bool superseded() const { return superseded_.load(std::memory_order_acquire); }

protected:
    using SingleLegRequest::SingleLegRequest;

private:
    std::atomic<bool> superseded_{false};
};

// Kind 5: a detour from the current position to the next target.
class DetourRequest final : public FirstLegRequest {
public:
    // A detour that comes back within this many metres to the marked point
    // where the current leg starts is the route just left.
    static constexpr std::int32_t kRejoinDistance = 1000;

    static std::unique_ptr<RouteRequest> create(const app::RoutePlanPoint& from,
                                                const app::RoutePlanPoint& to,
                                                const app::RouteOptions& options,
                                                std::unique_ptr<os::Functor> completion);

    bool apply(CompositeRoute& target) override;

private:
    using FirstLegRequest::FirstLegRequest;
};

// Kind 5: the next via point skipped: one leg in place of the first two.
class SkipViaPointRequest final : public FirstLegRequest {
public:
    static std::unique_ptr<RouteRequest> create(const app::RoutePlanPoint& from,
                                                const app::RoutePlanPoint& to,
                                                const app::RouteOptions& options);

    bool apply(CompositeRoute& target) override;

private:
    using FirstLegRequest::FirstLegRequest;
};

// The long-route check of the bicycle and pedestrian classes: a route of at
// least this many metres is too long unless the open atlas routes them
// that far.
constexpr float kLongRouteMetres = 100000.0f;
// route: the route the request extends, which counts towards the length
// (null for none).
bool isTooLongForVehicle(RouteRequest& request, RouteBase* route = nullptr);
// The long route to report for the request, none when there is nothing to
// ask (straight-line routing, or not too long).
std::optional<LongRoute> longRouteOf(RouteRequest& request, RouteBase* route = nullptr);
// The long route's answer from question (refused without one), or
// kNotAsked when there is nothing to ask.
LongRouteAnswer askVehicleForLongRoute(RouteRequest& request, VehicleQuestion* question,
                                       RouteBase* route = nullptr);

}  // namespace guidance
