/*
 * Carries route requests from the caller to the calculation worker and back, and merges the
 * finished routes into a CompositeRoute. The worker asks nextLeg for two points, builds a route
 * between them and returns it through addLegRoute, until nextLeg gives false; apply comes after
 * that and moves the routes into the target. A request owns its routes until apply hands them
 * over, and its destructor deletes the rest. Cancelling may come from another thread, so it goes
 * through an atomic flag and a progress object behind a lock. The functions at the end decide
 * whether a route is too long for the vehicle and ask about changing it.
 */
#include "guidance/calc/RouteRequest.h"

#include <new>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/map/CurrentMapModule.h"
#include "app/route/JamSource.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// The map window refreshes its panels.
constexpr std::int32_t kRefreshPanels = 2;

// Does nothing without an application, so a job can also end during shutdown.
void postRefreshPanels() {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(kRefreshPanels, 0);
}

float distanceBetween(const app::RoutePlanPoint& a, const app::RoutePlanPoint& b) {
    return os::geo::distance(a.position(), b.position());
}

// The distance to the route's end from its first point; 0 for no route or
// no point.
float remainingFromFirstPoint(RouteBase* route) {
    // The distance stored at a point counts down to the end of the route, so the first point holds
    // the whole way that remains.
    if (route == nullptr) return 0.0f;
    RouteIteratorHolder points = route->createPointIterator(0);
    if (!points.isValid()) return 0.0f;
    return static_cast<float>(points->currentConst().distance);
}

// A new request from make, or null when memory runs short.
template <class Make>
std::unique_ptr<RouteRequest> guarded(Make make) {
    // Only a lack of memory becomes null; any other exception passes through to the caller.
    try {
        return std::unique_ptr<RouteRequest>(make());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// --- RouteCalcJob ---------------------------------------------------------------------------

RouteCalcJob::~RouteCalcJob() { endProgress(); }

// The point-to-point kinds apply one route each: the alternatives go.
void RouteCalcJob::addLegAlternatives(std::vector<std::unique_ptr<Route>>) {}

// The returned object stays the job's own and is good until endProgress or the next beginProgress.
// Null means memory ran short; the job itself can still go on.
os::Progress* RouteCalcJob::beginProgress() {
    os::MutexLock hold(lock_);
    postRefreshPanels();
    delete progress_;
    // Cleared before the new object is made, so that a failing new does not leave a pointer to the
    // deleted one.
    progress_ = nullptr;
    try {
        progress_ = new os::Progress(os::tr(u"Routing"), os::tr(u"Calculating route..."), 0, 100);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Catches a cancel that came before the progress existed. As cancel sets the flag before it
    // takes the lock, either the flag is seen here or cancel finds the new object.
    if (cancelledFlag()) progress_->cancel();
    return progress_;
}

// May be called when no progress was begun, or twice: deleting null does nothing. The destructor
// relies on this.
void RouteCalcJob::endProgress() {
    postRefreshPanels();
    os::MutexLock hold(lock_);
    delete progress_;
    progress_ = nullptr;
}

void RouteCalcJob::cancel() {
    // The flag is set before the lock is taken and stays set, so the cancel also holds for a
    // progress begun later.
    cancelled_.store(true, std::memory_order_release);
    os::MutexLock hold(lock_);
    if (progress_ != nullptr) progress_->cancel();
}

// The progress is asked as well, because it can be cancelled directly without the job's flag being
// set.
bool RouteCalcJob::isCancelled() const {
    if (cancelledFlag()) return true;
    os::MutexLock hold(lock_);
    return progress_ != nullptr && progress_->isCancelled();
}

// --- RouteRequest ---------------------------------------------------------------------------

RouteRequest::RouteRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion)
    : options_(options), completion_(std::move(completion)) {}

// The completion is posted from here so that it follows every end of a request, whether merged,
// failed or cancelled. It goes to the application's handler and does not run inside this
// destructor.
RouteRequest::~RouteRequest() {
    if (completion_ == nullptr) return;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Without an application nothing would ever run it.
    if (application == nullptr) return;
    try {
        // release hands the functor over for good. The exception is caught because none may leave
        // a destructor.
        application->postToHandler(completion_.release());
    } catch (const std::bad_alloc&) {
        // postToHandler deleted it.
    }
}

// Kinds with fixed end points take no further legs; the leg lists override this.
bool RouteRequest::addLeg(const app::RoutePlanPoint&, const app::RoutePlanPoint&, std::int32_t) {
    return false;
}

void CalcRequest::enqueue(RouteCalcJobList& list) { list.push_back(this); }

// --- Leg lists ------------------------------------------------------------------------------

LegListRequest::LegListRequest(const app::RouteOptions& options, std::unique_ptr<os::Functor> completion,
                               bool skipsPassed)
    : CalcRequest(options, std::move(completion)), skipsPassed_(skipsPassed) {}

LegListRequest::~LegListRequest() {
    // Handles never delete their route: what apply did not take over goes here.
    for (RouteHandle& handle : legRoutes_) {
        delete handle.get();
        // Tells any other handle still sharing the holder that the route is gone. The alternatives
        // need no such step, as their vectors own them.
        handle.detach();
    }
}

void LegListRequest::onPointsPassed(std::int32_t n) {
    // Atomic because the worker may be choosing its next leg meanwhile. Kinds that do not skip
    // passed legs ignore the call.
    if (skipsPassed_) firstLeg_.fetch_add(n, std::memory_order_acq_rel);
}

// Compared as unsigned, so a leg with a negative number is not skipped by ordinary counts: -1
// becomes 4294967295. With firstLeg at 2, the numbers 0 and 1 are skipped and 2 is not.
bool LegListRequest::skips(std::uint32_t leg) const {
    return skipsPassed_ &&
           static_cast<std::uint32_t>(legNumbers_[leg]) < static_cast<std::uint32_t>(firstLeg());
}

bool LegListRequest::nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) {
    // points_ holds a from and a to for each leg, so leg i sits at 2i and 2i + 1. With four legs
    // numbered from 0 and two passed, nextPair_ goes from 0 to 4 and leg 2 is handed out. The size
    // is tested first, since skips reads legNumbers_ at that leg.
    while (static_cast<std::size_t>(nextPair_) < points_.size() &&
           skips(static_cast<std::uint32_t>(nextPair_ / 2)))
        nextPair_ += 2;
    if (static_cast<std::size_t>(nextPair_) + 1 >= points_.size()) return false;
    from = points_[static_cast<std::size_t>(nextPair_)];
    to = points_[static_cast<std::size_t>(nextPair_) + 1];
    // Remembered so that addLegRoute and addLegAlternatives know which leg the worker is
    // answering.
    lastLeg_ = nextPair_ / 2;
    nextPair_ += 2;
    return true;
}

void LegListRequest::addLegRoute(const RouteHandle& handle) {
    if (lastLeg_ < 0) {
        // No leg was asked for: the route belongs to nobody else.
        delete handle.get();
        return;
    }
    // A second route for the same leg replaces the first, which is deleted and detached before the
    // slot shares the new holder.
    RouteHandle& slot = legRoutes_[static_cast<std::size_t>(lastLeg_)];
    delete slot.get();
    slot.detach();
    slot = handle;
}

void LegListRequest::addLegAlternatives(std::vector<std::unique_ptr<Route>> alternatives) {
    if (lastLeg_ < 0) return;
    legAlternatives_[static_cast<std::size_t>(lastLeg_)] = std::move(alternatives);
}

// Adds the leg to all four lists or to none, since the others index them by the same leg. Returns
// false when memory runs short, with the list as it was.
bool LegListRequest::addLeg(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                            std::int32_t number) {
    try {
        // All room is reserved up front, so the additions after the try block need no memory for
        // the lists and cannot leave them uneven.
        points_.reserve(points_.size() + 2);
        legNumbers_.reserve(legNumbers_.size() + 1);
        legRoutes_.reserve(legRoutes_.size() + 1);
        legAlternatives_.reserve(legAlternatives_.size() + 1);
        points_.push_back(from);
        points_.push_back(to);
    } catch (const std::bad_alloc&) {
        // legNumbers_ has not grown yet, so twice its size is the old point count; this drops a
        // from that was stored without its to.
        points_.resize(legNumbers_.size() * 2);
        return false;
    }
    legNumbers_.push_back(number);
    legRoutes_.emplace_back();
    legAlternatives_.emplace_back();
    return true;
}

// Adds the gaps between legs too, which are 0 when each leg starts where the last ended: A-B and
// B-C are stored as A, B, B, C and give AB + 0 + BC. Passed legs count as well.
float LegListRequest::distanceEstimate(RouteBase*) {
    float sum = 0.0f;
    for (std::size_t i = 1; i < points_.size(); ++i) sum += distanceBetween(points_[i - 1], points_[i]);
    return sum;
}

bool LegListRequest::mergeLegs(CompositeRoute& target) {
    target.clear();
    // Each call moves on to the next choice, even when it fails: 0 is the main routes, 1 the first
    // alternative of each leg, and so on.
    const std::size_t choice = merges_++;
    for (std::size_t leg = 0; leg < legNumbers_.size(); ++leg) {
        // Tested again here, because points may have been passed after the leg was built.
        if (skips(static_cast<std::uint32_t>(leg))) continue;
        // The target takes the route over, also when it cannot keep it.
        std::unique_ptr<Route> route;
        if (choice == 0) {
            RouteHandle& handle = legRoutes_[leg];
            route.reset(handle.get());
            // The route now belongs to the local pointer, so the handle must let go of it or the
            // destructor would delete it a second time.
            handle.detach();
        } else if (choice - 1 < legAlternatives_[leg].size()) {
            route = std::move(legAlternatives_[leg][choice - 1]);
        }
        // One leg without a route for this choice ends the merge. The target may then already hold
        // earlier legs, so a false result means it is not to be used.
        if (route == nullptr) return false;
        if (!target.appendLeg(std::move(route), points_[leg * 2 + 1])) return false;
    }
    return true;
}

bool RecalcRequest::apply(CompositeRoute& target) {
    if (isCancelled()) return false;
    return mergeLegs(target);
}

bool PlanRequest::apply(CompositeRoute& target) {
    if (isCancelled()) return false;
    return mergeLegs(target);
}

std::unique_ptr<RouteRequest> RecalcRequest::create(const app::RouteOptions& options,
                                                    std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new RecalcRequest(options, std::move(completion)); });
}

std::unique_ptr<RouteRequest> PlanRebuildRequest::create(const app::RouteOptions& options,
                                                         std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new PlanRebuildRequest(options, std::move(completion)); });
}

std::unique_ptr<RouteRequest> PlanRequest::create(const app::RouteOptions& options,
                                                  std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new PlanRequest(options, std::move(completion)); });
}

// --- Automatic reroute ----------------------------------------------------------------------

AutoRerouteRequest::AutoRerouteRequest(const app::RouteOptions& options, app::JamSource* checkJamSource,
                                       std::uint32_t timeMarginSeconds,
                                       std::unique_ptr<os::Functor> completion, bool forceAccept)
    : LegListRequest(options, std::move(completion), true),
      checkJamSource_(checkJamSource),
      forceAccept_(forceAccept),
      timeMargin_(timeMarginSeconds) {}

std::unique_ptr<RouteRequest> AutoRerouteRequest::create(const app::RouteOptions& options,
                                                         app::JamSource* checkJamSource,
                                                         CompositeRoute* current,
                                                         std::uint32_t timeMarginSeconds,
                                                         std::unique_ptr<os::Functor> completion,
                                                         bool forceAccept, float speedKmh) {
    // Kept under its own type, which guarded would not give back, because takeBaseline is not part
    // of RouteRequest.
    AutoRerouteRequest* request = nullptr;
    try {
        request = new AutoRerouteRequest(options, checkJamSource, timeMarginSeconds, std::move(completion),
                                         forceAccept);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::unique_ptr<RouteRequest> held(request);
    // Measured now, while the current route and its jams are at hand, for accepts to compare with
    // later.
    request->takeBaseline(current, speedKmh);
    return held;
}

// Without jams in use, or without a source to check against, there is nothing to compare, so any
// result passes, as it does when forced.
bool AutoRerouteRequest::acceptsWithoutTest() const {
    return forceAccept_ || !options().useJams || checkJamSource_ == nullptr;
}

void AutoRerouteRequest::takeBaseline(CompositeRoute* current, float speedKmh) {
    if (acceptsWithoutTest()) return;
    // Notes which state of the jams the baseline belongs to; accepts refuses once the source has
    // moved on.
    jamStamp_ = checkJamSource_->stamp();
    baseLength_ = current != nullptr ? current->jamTime(checkJamSource_) : -1;
    // A jamTime of -1 stands for no usable value, and so does a missing route. With no baseline,
    // accepts lets a route through while the jams are unchanged.
    noBaseline_ = baseLength_ == -1;
    const std::int32_t optimization = options().optimization;
    // Only these optimizations are judged by travel time; 1 is judged by baseLength_ alone. The
    // speed is kept so that accepts measures the new route in the same way.
    if (!noBaseline_ && (optimization == 0 || optimization == 2 || optimization == 3)) {
        speed_ = speedKmh;
        baseTime_ = current->travelTime(checkJamSource_, speed_).seconds;
    }
}

bool AutoRerouteRequest::accepts(CompositeRoute& route) const {
    if (acceptsWithoutTest()) return true;
    // With newer jams the old figures no longer compare with the new ones. This comes before the
    // baseline test, so it also refuses routes that have no baseline.
    if (checkJamSource_->stamp() > jamStamp_) return false;
    if (noBaseline_) return true;
    switch (options().optimization) {
    case 1: {
        // As unsigned, a result of -1 becomes the largest value and can never beat the baseline.
        const auto length = static_cast<std::uint32_t>(route.jamTime(checkJamSource_));
        const auto base = static_cast<std::uint32_t>(baseLength_);
        // The first test keeps the subtraction from wrapping around. The gain must be more than
        // 1000: against a base of 25000, 23999 passes and 24000 does not.
        return length < base && base - length > 1000u;
    }
    case 0:
    case 2:
    case 3: {
        const auto time = static_cast<std::uint32_t>(route.travelTime(checkJamSource_, speed_).seconds);
        const auto base = static_cast<std::uint32_t>(baseTime_);
        const auto sensitivity =
            static_cast<std::uint32_t>(settings::Settings::instance().AutoRerouteSensitivity.get());
        // The sensitivity adds whole minutes to the margin. With a margin of 120 and a sensitivity
        // of 2, the new route must save more than 240 seconds: against 3600, 3359 passes and 3360
        // does not.
        return time < base && base - time > timeMargin_ + 60u * sensitivity;
    }
    default:
        return false;
    }
}

bool AutoRerouteRequest::apply(CompositeRoute& target) {
    if (isCancelled()) return false;
    // Merged aside first, so that a refused route leaves the target as it was.
    CompositeRoute candidate;
    // Whether every leg came is the acceptance test's to judge.
    mergeLegs(candidate);
    if (!accepts(candidate)) return false;
    // The old legs end up in candidate and are deleted with it on return.
    candidate.swap(target);
    return true;
}

// --- Via point ------------------------------------------------------------------------------

ViaPointRequest::ViaPointRequest(const app::RoutePlanPoint& first, const app::RoutePlanPoint& middle,
                                 const app::RoutePlanPoint& last, const app::RouteOptions& options,
                                 std::unique_ptr<os::Functor> completion)
    : CalcRequest(options, std::move(completion)), first_(first), middle_(middle), last_(last) {}

ViaPointRequest::~ViaPointRequest() {
    delete route_.get();
    route_.detach();
    // The second route is held by a plain pointer, not a handle, so there is no sharer to tell.
    delete secondRoute_;
}

std::unique_ptr<RouteRequest> ViaPointRequest::create(const app::RoutePlanPoint& first,
                                                      const app::RoutePlanPoint& middle,
                                                      const app::RoutePlanPoint& last,
                                                      const app::RouteOptions& options,
                                                      std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new ViaPointRequest(first, middle, last, options, std::move(completion)); });
}

bool ViaPointRequest::nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) {
    // The state moves on only when addLegRoute stores a route, so asking again without one gives
    // the same leg.
    if (route_.get() == nullptr) {
        from = first_;
        to = middle_;
        return true;
    }
    if (secondRoute_ == nullptr) {
        from = middle_;
        to = last_;
        return true;
    }
    return false;
}

void ViaPointRequest::addLegRoute(const RouteHandle& handle) {
    if (route_.get() == nullptr) {
        route_ = handle;
    } else if (secondRoute_ == nullptr) {
        // Only the pointer is taken from the handle; from here on the request owns the route
        // through secondRoute_.
        secondRoute_ = handle.get();
    } else {
        delete handle.get();
    }
}

bool ViaPointRequest::apply(CompositeRoute& target) {
    // Both routes are required before the target is touched.
    if (isCancelled() || route_.get() == nullptr || secondRoute_ == nullptr) return false;
    // Both routes go into local owners and are cleared from the request first, so each is deleted
    // once whichever step below fails.
    std::unique_ptr<Route> second(secondRoute_);
    secondRoute_ = nullptr;
    std::unique_ptr<Route> first(route_.get());
    route_.detach();
    // The part from the middle point onwards takes the place of the current first leg; then the
    // part leading to the middle point goes in front. The other way round, the replacement would
    // hit the leg just added.
    if (!target.replaceFirstLeg(std::move(second), last_)) return false;
    return target.prependLeg(std::move(first), middle_);
}

float ViaPointRequest::distanceEstimate(RouteBase* route) {
    return distanceBetween(first_, middle_) + distanceBetween(middle_, last_) +
           remainingFromFirstPoint(route);
}

// --- One leg --------------------------------------------------------------------------------

SingleLegRequest::~SingleLegRequest() {
    delete route_.get();
    route_.detach();
}

bool SingleLegRequest::nextLeg(app::RoutePlanPoint& from, app::RoutePlanPoint& to) {
    // done_ ends the request after one answer, even one without a route, so a failed build is not
    // asked for again.
    if (route_.get() != nullptr || done_) return false;
    from = from_;
    to = to_;
    return true;
}

void SingleLegRequest::addLegRoute(const RouteHandle& handle) {
    done_ = true;
    if (handle.get() != route_.get()) delete route_.get();
    // The holder of the earlier route is cleared before this handle moves to the new one, so no
    // sharer reads a deleted route.
    route_.detach();
    route_ = handle;
}

float SingleLegRequest::distanceEstimate(RouteBase* route) {
    return distanceBetween(from_, to_) + remainingFromFirstPoint(route);
}

std::unique_ptr<RouteRequest> AppendLegRequest::create(const app::RoutePlanPoint& from,
                                                       const app::RoutePlanPoint& to,
                                                       const app::RouteOptions& options,
                                                       std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new AppendLegRequest(from, to, options, std::move(completion)); });
}

bool AppendLegRequest::apply(CompositeRoute& target) {
    if (isCancelled() || route_.get() == nullptr) return false;
    std::unique_ptr<Route> leg(route_.get());
    // The local owner has the route now; without this the destructor would delete it again.
    route_.detach();
    return target.appendLeg(std::move(leg), to_);
}

float AppendLegRequest::distanceEstimate(RouteBase* route) {
    // Adds the whole length of the existing route, because the new leg comes after its end.
    const float before = route != nullptr ? static_cast<float>(route->length()) : 0.0f;
    return before + distanceBetween(from_, to_);
}

void FirstLegRequest::enqueue(RouteCalcJobList& list) {
    // Only the newest request of this kind is worth building.
    for (RouteCalcJob* job : list)
        if (job->kind() == RequestKind::kFirstLeg) job->cancel();
    list.push_back(this);
}

std::unique_ptr<RouteRequest> DetourRequest::create(const app::RoutePlanPoint& from,
                                                    const app::RoutePlanPoint& to,
                                                    const app::RouteOptions& options,
                                                    std::unique_ptr<os::Functor> completion) {
    return guarded([&] { return new DetourRequest(from, to, options, std::move(completion)); });
}

bool DetourRequest::apply(CompositeRoute& target) {
    Route* detour = route_.get();
    if (isCancelled() || superseded() || detour == nullptr) return false;
    // A detour that turns back within the rejoin distance to the marked
    // point the current leg starts at only leads back onto the route left.
    if (!target.legs().empty()) {
        // Only the first leg matters here, as it is the one the detour would replace.
        Route* leg = target.legs().front().get();
        RouteIteratorHolder start = leg->createPointIterator(0);
        if (start.isValid() && start->currentConst().hasFlags(RoutePoint::kRoadKind67)) {
            const RoutePoint& mark = start->currentConst();
            std::int64_t walked = 0;
            // Adds up value32 of the points passed and stops once the sum exceeds kRejoinDistance.
            // The first point is looked at with a sum of 0, so a detour that starts on the mark is
            // refused as well.
            for (RouteIteratorHolder points = detour->createPointIterator(0);
                 points.isValid() && walked <= kRejoinDistance; points->next()) {
                const RoutePoint& point = points->currentConst();
                // Element and distance must both agree, so another place on the same element does
                // not count as the mark.
                if (point.hasFlags(RoutePoint::kRoadKind67) && point.elementId == mark.elementId &&
                    point.distance == mark.distance)
                    return false;
                walked += point.value32;
            }
        }
    }
    // Let go only after every refusal above; until then the route stays with the request, whose
    // destructor deletes it.
    route_.detach();
    return target.replaceFirstLeg(std::unique_ptr<Route>(detour), to_);
}

std::unique_ptr<RouteRequest> SkipViaPointRequest::create(const app::RoutePlanPoint& from,
                                                          const app::RoutePlanPoint& to,
                                                          const app::RouteOptions& options) {
    return guarded([&] { return new SkipViaPointRequest(from, to, options, nullptr); });
}

bool SkipViaPointRequest::apply(CompositeRoute& target) {
    if (isCancelled() || superseded() || route_.get() == nullptr) return false;
    std::unique_ptr<Route> leg(route_.get());
    route_.detach();
    // Two legs become one: of here to via and via to goal, the first is removed and the second is
    // then replaced by the route that goes straight to the goal.
    target.removeFirstLeg();
    return target.replaceFirstLeg(std::move(leg), to_);
}

// --- Long routes ----------------------------------------------------------------------------

bool isTooLongForVehicle(RouteRequest& request, RouteBase* route) {
    const app::RouteOptions& options = request.options();
    // Only vehicle classes 0 and 1 have a length limit. The cheap tests come first, so the
    // distance is estimated only when it can matter.
    if (options.vehicleClass != 0 && options.vehicleClass != 1) return false;
    app::OpenedMap* atlas = app::currentMap();
    if (atlas == nullptr) return false;
    if (request.distanceEstimate(route) < kLongRouteMetres) return false;
    // Long is too long only if the atlas lacks capability bit 1 for these options. Exactly
    // kLongRouteMetres already counts as long.
    return (atlas->routingCapabilities(options) & 1u) == 0;
}

std::optional<LongRoute> longRouteOf(RouteRequest& request, RouteBase* route) {
    // Applies to routing style 0 only; with any other style no route is reported as too long.
    if (settings::Settings::instance().RoutingStyle.get() != 0 || !isTooLongForVehicle(request, route))
        return std::nullopt;
    LongRoute tooLong;
    tooLong.vehicleKind = request.options().vehicleClass == 1 ? 1 : 0;
    return tooLong;
}

LongRouteAnswer askVehicleForLongRoute(RouteRequest& request, VehicleQuestion* question, RouteBase* route) {
    const std::optional<LongRoute> tooLong = longRouteOf(request, route);
    if (!tooLong) return LongRouteAnswer::kNotAsked;
    // Without anyone to ask, the answer counts as refused, so a route that is too long is not let
    // through unasked.
    return question != nullptr && question->switchToCar(*tooLong) ? LongRouteAnswer::kSwitchToCar
                                                                  : LongRouteAnswer::kRefused;
}

}  // namespace guidance
