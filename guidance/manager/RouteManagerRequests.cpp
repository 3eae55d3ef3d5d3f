// The route manager's requests: what starts a calculation, takes its result
// on the application thread, or replaces or drops the active route by other
// means.
#include <new>
#include <utility>

#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/ModuleSet.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/PointRoute.h"
#include "map/formats/Map.h"
#include "map/formats/RoadPoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// Metres of the active route ahead that a new route is not steered along.
constexpr float kRouteTailBudget = 5000.0f;
// A map-screen hold of the GPS, taken when the user routes from a point.
constexpr std::int32_t kMapPointHold = 2;
// What the GPS controller's switchOnOrHold takes to end a route demo.
constexpr std::int32_t kEndRouteDemo = 1;

// The completion most requests carry: the cursor card closed and, while no
// position puts the map where the vehicle is, the map fitted to the route.
class ShowRouteWhenIdle final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override {
        app::Application* application = app::Application::instance();
        if (application == nullptr) return;
        app::MapWindowSeam* window = application->mapWindow();
        if (window == nullptr) return;
        window->closeCursorCard();
        app::GpsControllerSeam* gps = application->gpsController();
        // The map is left as it is only when the hub runs and a position is known. A missing
        // controller, a stopped hub or an unknown position is each enough to fit the route.
        if (gps == nullptr || !gps->isHubRunning() || !positionKnown(*application)) window->fitRoute();
    }

private:
    static bool positionKnown(app::Application& application) {
        os::Point position{0, 0};
        if (RouteManager::matchedPosition(application, position)) return true;
        // Cleared again so that nothing a failed matchedPosition may have written counts as a
        // position. The last known position is written straight into the same two fields, and
        // without that access they stay zero.
        position = {0, 0};
        if (app::LastPositionAccess* last = application.lastPositionAccess())
            last->lastKnownPosition(position.x, position.y);
        // Zero in both coordinates stands for no position. One coordinate other than zero is
        // enough, so a place on the equator still counts as known.
        return position.x != 0 || position.y != 0;
    }
};

// The target at the iterator as a plan point.
app::RoutePlanPoint planPointOf(const RouteIteratorHolder& target) {
    app::RoutePlanPoint point;
    // The iterator is dereferenced unchecked, so callers test isValid() first, as every caller
    // here does.
    target->currentConst().toPlanPoint(point);
    return point;
}

// Every element of the route that the atlas can resolve, appended.
void appendResolvedElements(RouteBase& route, app::RouteOptions& options) {
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr) return;
    map::RoadPoint info;
    for (RouteIteratorHolder elements = route.createElementIterator(0); elements.isValid();
         elements->next()) {
        const std::int32_t id = elements->currentConst().elementId;
        // Every resolvable element is listed, with none left out near the vehicle, unlike in
        // preferRouteTail. The list ends up in the holder's options, from where checkJams and
        // restoreState copy it into their own requests.
        if (atlas->loadElementParts(id, &info, map::RoadPoint::kSummary, 0)) options.valueList.push_back(id);
    }
}

}  // namespace

// Carries a finished request from the worker to the application thread;
// deleting it unrun deletes the request.
class RouteManager::CompletionTask final : public os::Functor {
public:
    CompletionTask(RouteManager& manager, std::unique_ptr<RouteRequest> request)
        : manager_(manager), request_(std::move(request)) {}
    void invoke(std::int32_t, std::intptr_t) override {
        // The request is moved out, so a second invoke finds nothing and does nothing. The manager
        // is held by reference and has to outlive every task still waiting in the queue.
        if (request_ != nullptr) manager_.onRouteCalculated(std::move(request_));
    }

private:
    RouteManager& manager_;
    std::unique_ptr<RouteRequest> request_;
};

std::unique_ptr<os::Functor> RouteManager::defaultCompletion() {
    return std::unique_ptr<os::Functor>(new (std::nothrow) ShowRouteWhenIdle);
}

// --- Talking to the calculation service ----------------------------------------------------------

void RouteManager::onJobDone(std::unique_ptr<RouteRequest> request) {
    // Reached from the worker, and from submit when there is no service. The result is only posted
    // here; onRouteCalculated takes it later on the application thread, where the route may be
    // changed and listeners told.
    completions_->post(new (std::nothrow) CompletionTask(*this, std::move(request)));
    if (queue_ != nullptr) lastBuildMs_.store(queue_->lastBuildMs());
}

// Takes ownership in every case. A null request is ignored; any other comes back through
// onJobDone, built or not, so the failure handling in onRouteCalculated also covers a manager
// without a service.
void RouteManager::submit(std::unique_ptr<RouteRequest> request) {
    if (request == nullptr) return;
    if (service_ == nullptr || queue_ == nullptr) {
        // Nothing can build it: it comes back unbuilt, as from a service
        // whose worker cannot run.
        onJobDone(std::move(request));
        return;
    }
    service_->submit(*queue_, std::move(request));
}

void RouteManager::cancelAll(bool wait) {
    if (service_ != nullptr && queue_ != nullptr) service_->cancelAll(*queue_, wait);
}

// --- Requests ------------------------------------------------------------------------------------

void RouteManager::startCalculation(const app::RoutePlanPoint& destination) {
    app::RoutePlanPoint start;
    // startPointFor runs first, as an argument: it fills start, and its result tells
    // adoptStartPoint about the point it found. The same pair opens the other requests that set
    // out from the vehicle.
    adoptStartPoint(start, startPointFor(start));
    clearUserJams();
    cancelAll(false);
    std::unique_ptr<RouteRequest> request =
        PlanRequest::create(app::RouteOptions::fromSettings(), defaultCompletion());
    // A leg that is refused ends the request here, but the user jams and the calculations under
    // way have already been dropped by then.
    if (request != nullptr && request->addLeg(start, destination, 0))
        calculate(std::move(request), kNewRoute);
    redraw();
}

void RouteManager::routeToPoint(const app::RoutePlanPoint& point) { startCalculation(point); }

void RouteManager::insertViaPoint(const app::RoutePlanPoint& point) {
    if (!hasRoute()) return;
    app::RoutePlanPoint start;
    adoptStartPoint(start, startPointFor(start));
    RouteIteratorHolder target;
    getRoutePoint(target, 0);
    if (!target.isValid()) return;
    // The request names only the start, the new point and the target that was next until now.
    // Later targets are not passed on, which is why this needs an active route and a valid first
    // target.
    const app::RoutePlanPoint next = planPointOf(target);
    app::RouteOptions options = app::RouteOptions::fromSettings();
    // Lists the active route's elements beyond the first stretch in the options, so that the new
    // part can be steered back to the road already chosen.
    preferRouteTail(options);
    calculate(ViaPointRequest::create(start, point, next, options, defaultCompletion()), kNewRoute);
    redraw();
}

void RouteManager::appendPoint(const app::RoutePlanPoint& point) {
    if (!hasRoute()) return;
    RouteIteratorHolder target;
    // Targets count from zero, so with three of them the last one is index 2. The new leg starts
    // at that target and not at the vehicle.
    getRoutePoint(target, static_cast<std::int32_t>(getTargetCount()) - 1);
    if (!target.isValid()) return;
    app::RoutePlanPoint from = planPointOf(target);
    // The new leg goes on from the road the route ends on.
    RouteIteratorHolder continuation;
    getRouteIterator7(continuation, false);
    if (continuation.isValid()) from.elementIds.pushBack(continuation->currentConst().elementId);
    calculate(AppendLegRequest::create(from, point, app::RouteOptions::fromSettings(), defaultCompletion()),
              kNewRoute);
    redraw();
}

void RouteManager::skipNextTarget() {
    // With a single target there is nothing behind it to go to. Otherwise index 1 is the target
    // after the next one, and the request leads from the vehicle straight to it.
    if (!hasRoute() || getTargetCount() <= 1) return;
    app::RoutePlanPoint start;
    adoptStartPoint(start, startPointFor(start));
    RouteIteratorHolder target;
    getRoutePoint(target, 1);
    if (!target.isValid()) return;
    calculate(SkipViaPointRequest::create(start, planPointOf(target), app::RouteOptions::fromSettings()),
              kNewRoute);
    redraw();
}

void RouteManager::recalculate(std::unique_ptr<os::Functor> completion) {
    // Targets kept without a route, as dropRoute leaves them, are enough to calculate from. Only
    // when both are missing is there nothing to do.
    if (holder_->route == nullptr && holder_->plan.empty()) return;
    std::unique_ptr<RouteRequest> request =
        RecalcRequest::create(app::RouteOptions::fromSettings(), std::move(completion));
    if (request == nullptr) return;
    fillLegs(*request);
    calculate(std::move(request), kRecalculation);
    redraw();
}

void RouteManager::reroute(std::unique_ptr<os::Functor> completion) {
    if (RoadMatcher* matcher = roadMatcher()) matcher->reset();
    recalculate(std::move(completion));
}

void RouteManager::recalculateForSettings() {
    if (holder_->route == nullptr && holder_->plan.empty()) return;
    settings::Settings& s = settings::Settings::instance();
    // Only routing style 0 with vehicle 0 or 1 can raise the question of a route too long for the
    // vehicle. All other settings are recalculated without asking.
    if (s.RoutingStyle.get() != 0 || s.RoutingVehicle.get() > 1) {
        recalculate(nullptr);
        return;
    }
    // A pedestrian or a bicycle: the new options may make the route too
    // long for the vehicle, and a refusal then leaves no route.
    std::unique_ptr<RouteRequest> request = RecalcRequest::create(app::RouteOptions::fromSettings(), nullptr);
    if (request == nullptr) return;
    fillLegs(*request);
    // This type makes calculate put the question, and clear the active route if the user refuses.
    // As kRecalculation the question would be skipped, and as kNewRoute a refusal would leave the
    // old route standing under options it was not built with.
    calculate(std::move(request), kNewRouteOrNone);
    redraw();
}

// A route of the same legs is asked for with the jams of every traffic
// source; it replaces the active one only when it is clearly better under
// those jams, unless the user has just switched the jams on or off.
void RouteManager::checkJams(std::unique_ptr<os::Functor> completion) {
    // The flag is used up before the early returns below, so a change of the jam switch forces one
    // check at most, even if that check ends without a request.
    const bool force = jamsChanged_;
    jamsChanged_ = false;
    if (holder_->route == nullptr) return;
    settings::Settings& s = settings::Settings::instance();
    const std::int32_t vehicle = s.RoutingVehicle.get();
    // Straight routes (style 1) and vehicles 0 and 1, the pedestrian and the bicycle, are not
    // rerouted for jams.
    if (s.RoutingStyle.get() == 1 || vehicle == 0 || vehicle == 1) return;
    if (application_.modules().find<app::ModuleSet>() == nullptr) return;
    app::RouteOptions options = app::RouteOptions::fromSettings();
    // The elements stored with the active route are carried over, because options read afresh from
    // the settings would lack them.
    options.valueList = holder_->options.valueList;
    app::FixProcessorAccess* fixes = application_.fixProcessorAccess();
    const float speed = fixes != nullptr ? fixes->currentSpeed() : 0.0f;
    std::unique_ptr<RouteRequest> request =
        AutoRerouteRequest::create(options, jamSourceForRequest(options), holder_->route.get(),
                                   static_cast<std::uint32_t>(plannerValue_), std::move(completion), force,
                                   speed);
    if (request == nullptr) return;
    fillLegs(*request);
    calculate(std::move(request), kRecalculation);
}

void RouteManager::onJamsUpdated(bool changed, bool check) {
    if (check) checkJams(nullptr);
    if (changed) {
        // The loop runs over a copy, so a listener that registers or removes one while being told
        // does not upset the iteration. Listeners are told only when the jams changed, whereas the
        // check above depends on its own flag.
        const std::vector<app::RouteManagerListener*> told = listeners_;
        for (app::RouteManagerListener* listener : told) listener->onJamsUpdated();
    }
    if (changed || settings::Settings::instance().ShowJams.get()) redraw();
}

void RouteManager::cancelCalculation(bool wait) {
    cancelAll(wait);
    state_ = kNotFollowing;
}

// --- Calculation -----------------------------------------------------------------------------------

void RouteManager::calculate(std::unique_ptr<RouteRequest> request, std::int32_t type) {
    // While the question about the vehicle is open, further requests are dropped along with their
    // completions. Otherwise a fix or a settings change arriving in the meantime could start a
    // calculation the pending answer knows nothing about.
    if (request == nullptr || vehicleQuestionOpen_) return;
    // A recalculation never asks about the vehicle, so detours started from following do not
    // interrupt the drive with a question. Its state also differs from that of a new route.
    if (type == kRecalculation) {
        state_ = kRecalculating;
        request->setJamSource(jamSourceForRequest(request->options()));
        submit(std::move(request));
        return;
    }
    vehicleQuestionOpen_ = true;
    const LongRouteAnswer answer = askVehicleForLongRoute(*request, vehicleQuestion_, holder_->route.get());
    if (answer == LongRouteAnswer::kNotAsked) {
        vehicleQuestionOpen_ = false;
        state_ = kCalculating;
        request->setJamSource(jamSourceForRequest(request->options()));
        submit(std::move(request));
        return;
    }
    app::GpsControllerSeam* gps = application_.gpsController();
    if (answer == LongRouteAnswer::kSwitchToCar) {
        acceptVehicleChange(std::move(request));
    } else {
        // Refusing a plain new route only discards the request, and the active route stays. For
        // kNewRouteOrNone the route goes as well, and a running route demo is ended before the
        // route it drives on is removed.
        if (type == kNewRouteOrNone) {
            if (gps != nullptr && gps->isRouteDemoActive()) gps->switchOnOrHold(kEndRouteDemo);
            clearRouteCore();
            notifyRouteCleared(true);
        }
        // The hold was taken for a route from a map point that will now not be built, so it is
        // given back. It is released only if it is the newest request, which leaves a later hold
        // by someone else alone.
        if (gps != nullptr && gps->isNewestRequest(kMapPointHold)) gps->switchOffOrResume(kMapPointHold);
        request.reset();
    }
    vehicleQuestionOpen_ = false;
}

void RouteManager::acceptVehicleChange(std::unique_ptr<RouteRequest> request) {
    // Needed only if the request changes an existing route or plan. One that replaces the route
    // brings all its legs itself and is simply submitted for the car.
    if ((holder_->route != nullptr || !holder_->plan.empty()) && request->modifiesRoute()) {
        // The route being extended is rebuilt for the car first, so that the
        // new part joins a route of the same vehicle.
        std::unique_ptr<RouteRequest> recalc =
            RecalcRequest::create(app::RouteOptions::fromSettings(), nullptr);
        if (recalc != nullptr) {
            fillLegs(*recalc);
            switchToCar(*recalc);
            recalc->setJamSource(jamSourceForRequest(recalc->options()));
            // Submitted before the extension, since the extension has to find the rebuilt route.
            // Swapping the two would join a car leg to a route for the old vehicle.
            submit(std::move(recalc));
        }
    }
    switchToCar(*request);
    state_ = kCalculating;
    request->setJamSource(jamSourceForRequest(request->options()));
    submit(std::move(request));
}

void RouteManager::switchToCar(RouteRequest& request) {
    // The request holds its own copy of the options, made before the answer was given, so changing
    // the setting alone would not reach it. Both are set to 2, the car.
    request.editOptions().vehicleClass = 2;
    request.editOptions().avoidHighways = false;
    // The manager makes this change itself: heard through its own listener
    // it would recalculate once more.
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    if (settingsRegistered_) registry.removeListener(this, s.RoutingVehicle);
    s.RoutingVehicle.set(2);
    // Registered again under the same condition as it was removed, so a manager that was not
    // listening does not become a listener here.
    if (settingsRegistered_) registry.addListener(this, s.RoutingVehicle);
}

// Chains the vehicle's start and the remaining targets into legs, each beginning where the one
// before ended. With targets A and B this gives start to A as leg 0 and A to B as leg 1; without
// targets the request gets no legs.
void RouteManager::fillLegs(RouteRequest& request) {
    app::RoutePlanPoint from;
    adoptStartPoint(from, startPointFor(from));
    const std::uint32_t count = getTargetCount();
    RouteIteratorHolder target;
    getRoutePoint(target, 0);
    for (std::uint32_t i = 0; i < count && target.isValid(); ++i, target->next()) {
        app::RoutePlanPoint to = planPointOf(target);
        request.addLeg(from, to, static_cast<std::int32_t>(i));
        from = std::move(to);
    }
}

void RouteManager::preferRouteTail(app::RouteOptions& options) {
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr || holder_->route == nullptr) return;
    float budget = kRouteTailBudget;
    map::RoadPoint info;
    for (RouteIteratorHolder elements = holder_->route->createElementIterator(0); elements.isValid();
         elements->next()) {
        const std::int32_t id = elements->currentConst().elementId;
        if (!atlas->loadElementParts(id, &info, map::RoadPoint::kSummary, 0)) continue;
        // The budget is tested before the element's length is taken off, so the element that
        // crosses the limit is still left out. With lengths of 3000, 2500 and 400 metres the
        // budget goes 5000, 2000, -500, and only the third element is listed. Elements the atlas
        // cannot load are neither listed nor counted.
        if (budget < 1.0f) options.valueList.push_back(id);
        budget -= static_cast<float>(info.length);
    }
}

std::int32_t RouteManager::nextRoadElement(std::int32_t elementId, map::RoadPoint& data) {
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr || holder_->route == nullptr || elementId == -1) return -1;
    bool found = false;
    for (RouteIteratorHolder elements = holder_->route->createElementIterator(0); elements.isValid();
         elements->next()) {
        const std::int32_t id = elements->currentConst().elementId;
        // Repeats of the element are stepped over, as are entries of -1. For the elements 7, 7,
        // -1, 9 the road after 7 is 9. If the atlas cannot load that one, the answer is -1 and the
        // search does not go on to a later road.
        if (id == elementId) {
            found = true;
        } else if (found && id != -1) {
            return atlas->loadElementParts(id, &data, map::RoadPoint::kSummary | map::RoadPoint::kPolyline3D,
                                           0)
                       ? id
                       : -1;
        }
    }
    return -1;
}

// --- Completion --------------------------------------------------------------------------------------

void RouteManager::onRouteCalculated(std::unique_ptr<RouteRequest> request) {
    // Runs on the application thread, called by CompletionTask. The holder is changed under lock_,
    // while sounds, distances, listeners and saving follow after the lock is released, so
    // listeners are not called with it held.
    if (request->succeeded()) {
        bool applied = false;
        bool vignettes = false;
        {
            os::MutexLock guard(lock_);
            RouteHolder& h = *holder_;
            const bool hadRoute = h.route != nullptr;
            const bool hadMarks = hasMarks();
            // A result that replaces the route is merged into a route of its
            // own, which takes the old one's place only once the merge is
            // taken: a refused result leaves the route as it was.
            std::unique_ptr<CompositeRoute> fresh;
            CompositeRoute* target = h.route.get();
            // A request that extends the route is merged into the active one directly. If that
            // route has gone in the meantime, even such a request gets a fresh route to fill.
            if (target == nullptr || !request->modifiesRoute()) {
                fresh = std::make_unique<CompositeRoute>();
                target = fresh.get();
            }
            h.previousPending.set = false;
            applied = request->apply(*target);
            if (applied) {
                if (fresh != nullptr) {
                    h.route = std::move(fresh);
                    h.plan.clear();
                }
                h.options = request->options();
                h.passedRoute.reset();
                // Announced only when a route without vignettes has become one with them. A first
                // route, or one that had them before, stays silent.
                vignettes = hadRoute && !hadMarks && hasMarks();
            }
        }
        if (applied) {
            playRouteSound(app::RouteSoundItem::kCalculated);
            if (vignettes) playRouteSound(app::RouteSoundItem::kIncludesVignettes);
            resetGuidance();
            app::RoutePlanPoint start;
            startPointFor(start);
            updateDistances(start.position(), request->modifiesRoute() ? 2 : 1);
            // Following decides on the next fix where the vehicle stands. As this is not kOnRoute,
            // a first fix off the new route neither plays the sound for leaving it nor marks the
            // road ahead as jammed.
            state_ = kNotFollowing;
            notifyRouteChanged();
            try {
                saveRoute();
            } catch (const os::Exception& error) {
                // A route that cannot be saved stays active and is only reported; the listeners
                // have been told of it already.
                application_.reportException(error);
            }
        }
    } else {
        restorePendingPoint();
        if (hasRoute() && !request->keepsRouteOnFailure()) {
            clearRouteCore();
            notifyRouteCleared(true);
        }
    }
    redraw();
    state_ = kNotFollowing;
    // Set after failures too. followRoute starts no detour for five seconds from here, so a detour
    // that fails while the vehicle is off the route is not requested again with every fix.
    lastChangeTime_ = now(true);
}

// --- Other changes of the route ------------------------------------------------------------------------

void RouteManager::clearRouteCore() {
    // Calculations are cancelled with waiting before the route is deleted. Listeners are not told
    // here: each caller does so itself, with false on arrival and true otherwise.
    cancelAll(true);
    state_ = kNotFollowing;
    {
        os::MutexLock guard(lock_);
        deleteRoutes();
        holder_->pending.set = false;
        holder_->plan.clear();
    }
    settings::Settings& s = settings::Settings::instance();
    // Countries avoided for this route alone end with it, and only the permanent choice remains.
    s.AvoidCountries.set(s.AvoidCountriesPermanent.get());
    clearUserJams();
    lanes_.clear();
    state_ = kNotFollowing;
    // Saved after clearing, so that the removed route is not what is stored.
    saveRoute();
}

void RouteManager::clearRoute() {
    clearRouteCore();
    notifyRouteCleared(true);
}

void RouteManager::dropRoute() {
    cancelAll(true);
    os::MutexLock guard(lock_);
    state_ = kNotFollowing;
    RouteHolder& h = *holder_;
    // The targets are moved into the plan before the route goes, so recalculate can still build a
    // route to them. Unlike clearRouteCore, this leaves the pending point, the settings and the
    // user jams untouched. Without a route the existing plan is kept.
    if (h.route != nullptr) {
        h.plan.clear();
        for (const PlanRoutePoint& target : h.route->plan()) h.plan.push_back(target);
    }
    deleteRoutes();
}

void RouteManager::installPlannedRoute(const CompositeRoute& route, const app::RouteOptions& options,
                                       std::int32_t timeMargin) {
    installPlanned(route, options, timeMargin, nullptr);
}

void RouteManager::installPlannedRouteFrom(const CompositeRoute& route, const app::RouteOptions& options,
                                           std::int32_t timeMargin, const app::RoutePlanPoint& start) {
    installPlanned(route, options, timeMargin, &start);
}

void RouteManager::installPlanned(const CompositeRoute& route, const app::RouteOptions& options,
                                  std::int32_t timeMargin, const app::RoutePlanPoint* start) {
    // Taken before the old route goes, so that a planned route that brings
    // vignettes where the old one had none is announced.
    const bool hadRoute = holder_->route != nullptr;
    const bool hadMarks = hasMarks();
    dropRoute();
    plannerValue_ = timeMargin;
    std::unique_ptr<CompositeRoute> copy = route.clone();
    // dropRoute has already run, so without a copy there is no active route, only the old targets
    // in the plan.
    if (copy == nullptr) return;
    {
        os::MutexLock guard(lock_);
        RouteHolder& h = *holder_;
        h.pending.set = false;
        deleteRoutes();
        h.plan.clear();
        h.route = std::move(copy);
        h.options = options;
        appendResolvedElements(*h.route, h.options);
        h.passedRoute.reset();
    }
    application_.postToHandler(defaultCompletion().release());
    if (hadRoute && !hadMarks && hasMarks()) playRouteSound(app::RouteSoundItem::kIncludesVignettes);
    // The old route's announcement indices would name points of the new
    // one and silence its first maneuvers.
    resetGuidance();
    app::RoutePlanPoint from;
    if (start != nullptr) {
        from = *start;
        storePendingPoint(from, true);
    } else {
        startPointFor(from);
    }
    // keepsRouteTail measures from this point: within 800 metres of it a detour still prefers the
    // old route's tail, however often the vehicle has left the route in the last three minutes.
    plannerStart_ = from.position();
    updateDistances(from.position(), 1);
    // Unlike a calculated route, a planned one counts as being followed at once. A first fix off
    // it is therefore treated as leaving the route, with the sound and the jam on the road ahead.
    state_ = kOnRoute;
    notifyRouteChanged();
    saveRoute();
}

void RouteManager::setRouteFromDescription(const app::RouteDescription& description) {
    const os::Vector<app::RoutePlanPoint>& points = description.points;
    if (points.size() < 2) return;
    os::Point matched;
    // The description's first point serves as the start only while the vehicle has no matched
    // position. It is stored before startPointFor is asked, which could not take it into account
    // otherwise.
    if (!matchedPosition(application_, matched)) storePendingPoint(points[0], true);
    app::RoutePlanPoint start;
    adoptStartPoint(start, startPointFor(start));
    clearUserJams();

    if (description.followPoints) {
        std::unique_ptr<PointRoute> route = PointRoute::fromDescription(points);
        if (route != nullptr) {
            bool installed = false;
            {
                os::MutexLock guard(lock_);
                forgetStoredRoute();
                auto composite = std::make_unique<CompositeRoute>();
                installed = composite->appendLeg(std::move(route), points[points.size() - 1]);
                // The old route and plan go only once the new composite has taken its leg, so a
                // refused leg leaves them in place.
                if (installed) {
                    deleteRoutes();
                    holder_->plan.clear();
                    holder_->route = std::move(composite);
                }
            }
            if (installed) {
                playRouteSound(app::RouteSoundItem::kCalculated);
                resetGuidance();
                app::RoutePlanPoint from;
                startPointFor(from);
                updateDistances(from.position(), 1);
                state_ = kNotFollowing;
                notifyRouteChanged();
                saveRoute();
                // No request carries the completion here, so it is run directly to close the card
                // and, if needed, fit the map.
                if (std::unique_ptr<os::Functor> completion = defaultCompletion()) completion->invoke(0, 0);
                lastChangeTime_ = now(true);
            }
        }
    } else {
        std::unique_ptr<RouteRequest> request =
            PlanRequest::create(app::RouteOptions::fromSettings(), defaultCompletion());
        if (request != nullptr) {
            bool filled = request->addLeg(start, points[1], 0);
            // Four points give three legs: the start to point 1 as leg 0, then 1 to 2 as leg 1 and
            // 2 to 3 as leg 2. The first refused leg stops the loop, and nothing is calculated
            // from a partial list.
            for (std::uint32_t i = 2; filled && i < points.size(); ++i)
                filled = request->addLeg(points[i - 1], points[i], static_cast<std::int32_t>(i - 1));
            cancelAll(false);
            if (filled) calculate(std::move(request), kNewRoute);
        }
    }
    redraw();
}

void RouteManager::saveState() {
    os::MutexLock guard(lock_);
    RouteHolder& h = *holder_;
    // The targets the route has, or those kept without one: a route drive
    // replaces the route, and these are what comes back after it.
    h.savedPlan = h.route != nullptr ? h.route->plan() : h.plan;
    h.savedPending = h.pending;
    h.stateSaved = true;
    // The class comes from the options the route was built with, not from the settings, which may
    // have changed since. restoreState compares it with the settings of that moment.
    h.savedVehicleClass = h.options.vehicleClass;
}

void RouteManager::restoreState(std::unique_ptr<os::Functor> completion) {
    if (!holder_->stateSaved) return;
    {
        os::MutexLock guard(lock_);
        RouteHolder& h = *holder_;
        h.plan = h.savedPlan;
        h.pending = h.savedPending;
        // Cleared together with the copy back, so one saveState serves one restore and a second
        // call returns at once.
        h.stateSaved = false;
    }
    resetGuidance();
    app::RouteOptions options = app::RouteOptions::fromSettings();
    options.valueList = holder_->options.valueList;
    const bool sameVehicle = holder_->savedVehicleClass == options.vehicleClass;
    std::unique_ptr<RouteRequest> request = PlanRebuildRequest::create(options, std::move(completion));
    if (request != nullptr) {
        fillLegs(*request);
        // With the vehicle unchanged the route was accepted for it before, and is rebuilt without
        // asking. After a change it may be too long for the new vehicle, so the question is
        // allowed, and refusing it leaves no route.
        calculate(std::move(request), sameVehicle ? kRecalculation : kNewRouteOrNone);
    }
    saveRoute();
}

void RouteManager::discardSavedState() {
    os::MutexLock guard(lock_);
    holder_->stateSaved = false;
}

void RouteManager::clearHolderFlag() { discardSavedState(); }

}  // namespace guidance
