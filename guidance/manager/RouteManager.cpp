/*
 * Holds the active route and answers what the rest of the application asks about it: points,
 * turns, targets, distances, times, bearings and start points. The route lives in holder_, and
 * without one the target lookups use the kept plan instead. updateDistances turns a vehicle
 * position into metre counts that the time estimates read later, so those times are as fresh as
 * its last call. Changed settings go to the road matcher first and then decide whether the route
 * is recalculated. Listeners hear of an installed or cleared route before the dispatcher's event
 * goes out.
 */
#include "guidance/manager/RouteManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/ModuleSet.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/CompositeRouteIterators.h"
#include "guidance/route/Maneuver.h"
#include "map/formats/Map.h"
#include "map/formats/RoadPoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// Fixes the average speed of a route estimate is taken over.
constexpr std::int32_t kEstimateSpeedFixes = 100;
// Below this the vehicle counts as standing: no time for the way to the
// route.
constexpr float kStandingKmh = 0.5f;
// Adds a fifth to estimates based on the route's own travel time: 600 s becomes 720 s.
constexpr double kEstimateFactor = 1.2;
// A last known position closer than this to the route's start gives no
// bearing to the route.
constexpr float kBearingMinimumMetres = 100.0f;

// A point of the route as the areas below route management see it.
app::RoutePointRecord pointRecord(const RoutePoint& point) {
    app::RoutePointRecord record;
    record.x = point.position.x;
    record.y = point.position.y;
    record.z = point.position.z;
    record.id = point.elementId;
    record.bits = point.bits();
    record.name = point.name;
    // The distance is counted to the route's end, so it falls towards 0 along the way.
    record.routeMark = point.distance;
    return record;
}

// The route's points as the areas below route management see them.
class ManagerPointIterator final : public app::RouteIterator {
public:
    // The first record is taken at once, so current() can be read before any advance().
    explicit ManagerPointIterator(RouteIteratorHolder points) : points_(std::move(points)) { take(); }

    bool isValid() const override { return points_.isValid(); }
    const app::RoutePointRecord& current() const override { return current_; }
    void advance() override {
        if (!points_.isValid()) return;
        points_->next();
        take();
    }

private:
    void take() {
        // Past the end current_ keeps the last record, so a caller has to ask isValid() and cannot
        // tell the end from current() alone. The same test covers an empty holder, which has no
        // iterator to dereference.
        if (!points_.isValid()) return;
        current_ = pointRecord(points_->currentConst());
    }

    RouteIteratorHolder points_;
    app::RoutePointRecord current_;
};

// The turn list as the maneuver gauge reads it: each turn with its maneuver
// (its turn code is the gauge's maneuver kind; a label names the picture),
// and the targets, measured like the turns to the end of the route.
class ManagerItemIterator final : public app::RouteItemIterator {
public:
    explicit ManagerItemIterator(RouteIteratorHolder turns) : turns_(std::move(turns)) { take(); }

    bool isValid() const override { return turns_.isValid(); }
    const app::RouteItem& current() const override { return current_; }
    void advance() override {
        if (!turns_.isValid()) return;
        turns_->next();
        take();
    }

private:
    void take() {
        if (!turns_.isValid()) return;
        const RoutePoint& point = turns_->currentConst();
        // Started afresh for each turn; otherwise a turn without a maneuver would show the picture
        // and text of the one before it.
        current_ = app::RouteItem();
        current_.flags = point.bits();
        // A negative distance becomes 0, as the bare cast would turn -1 into 4294967295.
        current_.measure = point.distance > 0 ? static_cast<std::uint32_t>(point.distance) : 0u;
        if (const Maneuver* maneuver = point.maneuver()) {
            current_.hasManeuver = true;
            current_.maneuver.kind = maneuver->turnCode();
            current_.maneuver.text = maneuver->label();
            // The angle sits in nine bits from bit 11 up, giving 0 to 511. Bits of 0x2D000, for
            // example, shifted right by 11 give 90.
            current_.maneuver.junctionAngle = static_cast<std::uint16_t>((point.bits() >> 11) & 0x1FF);
            current_.maneuver.side = point.hasFlags(RoutePoint::kReverseRight) ? 1 : 0;
        }
        // Every target but the destination, which ends the route.
        current_.viaPoint = current_.isRoutePoint() && point.distance > 0;
    }

    RouteIteratorHolder turns_;
    app::RouteItem current_;
};

// The candidate as the gauges read it: the road's name from the atlas.
void describeCandidate(const RoadCandidate& candidate, app::RoadCandidate& out) {
    // Cleared first, so that a road that cannot be read leaves an empty name and not the one from
    // an earlier call.
    out = app::RoadCandidate();
    map::RoadPoint info;
    if (candidate.element.atlas != nullptr &&
        candidate.element.atlas->elementInfo(candidate.element.element, info))
        out.name = info.names.firstNonEmpty();
}

// Drops the fraction, so 12.9 gives 12. Zero, negative values and NaN all fail the comparison and
// give 0, which keeps them away from a cast to unsigned that is undefined for them.
std::uint32_t truncatedMetres(float metres) {
    return metres > 0.0f ? static_cast<std::uint32_t>(metres) : 0u;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

RouteManager::RouteManager(app::Application& application, RouteCalcService* service,
                           app::CurrentMapModule* mapModule, os::Path storePath)
    : application_(application),
      service_(service),
      mapModule_(mapModule),
      store_(std::move(storePath)),
      holder_(std::make_unique<RouteHolder>()),
      lastChangeTime_(true),
      subscriptions_(std::make_unique<os::EventConnections>(this)) {
    holder_->mapModule = mapModule;
    laneInfo_.clear();
    // Comes before createQueue, which hands this object to the calculation service: results need a
    // queue to land in as soon as a worker can deliver them.
    os::MainThreadQueue::create(completions_);
    if (service_ != nullptr) queue_ = service_->createQueue(*this);
    registerSettings();
    // settingsChanged passes options on only when something changes, so the matcher gets the
    // initial ones here.
    if (RoadMatcher* matcher = roadMatcher()) matcher->setRouteOptions(app::RouteOptions::fromSettings());
    if (mapModule_ != nullptr) subscriptions_->add(mapModule_->events(), &RouteManager::onMapClosing);
}

// The order matters. First the sources of callbacks go (worker, map events, settings), then the
// route is saved while holder_ still exists, and only then are the queue and the holder released.
RouteManager::~RouteManager() {
    // The worker must hand back nothing more before the queue that takes
    // its results goes.
    if (service_ != nullptr && queue_ != nullptr) service_->removeQueue(queue_);
    queue_ = nullptr;
    subscriptions_.reset();
    unregisterSettings();
    // An exception leaving a destructor would end the program, so a failing save is caught here.
    try {
        saveRoute();
    } catch (const os::Exception&) {
        // Shutting down: the stored route stays as it was.
    }
    completions_.reset();
    holder_.reset();
}

void RouteManager::registerSettings() {
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    for (os::Setting* key : app::routeRecalculationSettings()) registry.addListener(this, *key);
    settingsRegistered_ = true;
}

void RouteManager::unregisterSettings() {
    // The flag makes a second call do nothing.
    if (!settingsRegistered_) return;
    os::SettingsRegistry::instance().removeListenerFromAll(this);
    settingsRegistered_ = false;
}

void RouteManager::onMapClosing(app::MapClosingEvent&) { dropRoute(); }

// --- Queries -------------------------------------------------------------------------------------

bool RouteManager::hasRoute() { return holder_->route != nullptr && state_ != kCalculating; }

// Looks at the held route directly, so unlike hasRoute() it also answers for a route held while a
// calculation is running.
float RouteManager::getRouteLength() {
    return holder_->route != nullptr ? static_cast<float>(holder_->route->length()) : 0.0f;
}

// out holds bounds only when the result is 1; without a route it is not written.
std::int32_t RouteManager::getRouteBounds(os::Rect& out) {
    if (holder_->route == nullptr) return 0;
    return holder_->route->getBounds(out) ? 1 : 0;
}

// Goes through hasRoute(), so it gives 0 during a calculation even when routeDistance_ still holds
// a value.
std::uint32_t RouteManager::getRouteDistance() { return hasRoute() ? routeDistance_ : 0; }

// Without a route this still returns an iterator, one whose isValid() is false from the start.
// Null means only that there was no memory for it.
std::unique_ptr<app::RouteIterator> RouteManager::getRouteIterator3(std::int32_t fromPoint) {
    RouteIteratorHolder points;
    getRouteIterator3(points, fromPoint);
    try {
        return std::make_unique<ManagerPointIterator>(std::move(points));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Unlike the point iterator above, this returns null when there is no route, so the caller has to
// test the pointer before isValid().
std::unique_ptr<app::RouteItemIterator> RouteManager::getRouteIterator2(std::int32_t index) {
    if (holder_->route == nullptr) return nullptr;
    RouteIteratorHolder turns;
    getRouteIterator2(turns, index);
    try {
        return std::make_unique<ManagerItemIterator>(std::move(turns));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// This function and the holder-filling ones after it share one rule: out is always replaced, with
// an empty holder when there is no route, so an iterator from an earlier call does not linger in
// it.
void RouteManager::getRouteIterator1(RouteIteratorHolder& out, const render::MapViewport& view) {
    out = holder_->route != nullptr ? holder_->route->createManeuverIterator(view) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator2(RouteIteratorHolder& out, std::int32_t offset) {
    out = holder_->route != nullptr ? holder_->route->createTurnIterator(offset) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator3(RouteIteratorHolder& out, std::int32_t offset) {
    out = holder_->route != nullptr ? holder_->route->createPointIterator(offset) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator4(RouteIteratorHolder& out, std::int32_t offset) {
    out = holder_->route != nullptr ? holder_->route->createShapeIterator(offset) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator5(RouteIteratorHolder& out, std::int32_t offset) {
    out = holder_->route != nullptr ? holder_->route->createMarkIterator(offset) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator6(RouteIteratorHolder& out, std::int32_t skip) {
    out = holder_->route != nullptr ? holder_->route->createElementIterator(skip) : RouteIteratorHolder();
}

void RouteManager::getRouteIterator7(RouteIteratorHolder& out, bool fromCurrent) {
    out = holder_->route != nullptr ? holder_->route->createContinuationIterator(fromCurrent)
                                    : RouteIteratorHolder();
}

// Serves both states of the manager: the route's targets when there is a route, otherwise the kept
// plan. Callers such as saveRoute and updateDistances therefore need not ask which one applies.
void RouteManager::getRoutePoint(RouteIteratorHolder& out, std::int32_t n) {
    if (holder_->route != nullptr) {
        out = holder_->route->createPlanIterator(n);
        return;
    }
    // If memory runs out, new gives null and the holder ends up empty, which callers see as no
    // targets.
    out.reset(new (std::nothrow) PlanListIterator(holder_->plan, n));
}

void RouteManager::getRoutePlan(RouteIteratorHolder& out) {
    out = holder_->route != nullptr ? holder_->route->createLegListIterator() : RouteIteratorHolder();
}

// Chains the legs already passed with the first leg of the active route. With passed legs A and B
// and a route of C and D, the result is A, B, C. Either part may be missing and is then an empty
// iterator; with neither, out stays empty.
void RouteManager::getDrivenLegs(RouteIteratorHolder& out) {
    out.reset();
    if (holder_->route == nullptr && holder_->passedRoute == nullptr) return;
    RouteIteratorHolder passed = holder_->passedRoute != nullptr
                                     ? holder_->passedRoute->createLegListIterator()
                                     : RouteIteratorHolder();
    RouteIteratorHolder first =
        holder_->route != nullptr ? holder_->route->createFirstLegIterator() : RouteIteratorHolder();
    out.reset(new (std::nothrow) ChainedRouteIterator(std::move(passed), std::move(first)));
}

bool RouteManager::isRouteCosted() {
    return holder_->route != nullptr && holder_->route->allLegsHavePathCost();
}

bool RouteManager::routeCoversElement(std::int32_t elementId) {
    return holder_->route != nullptr && holder_->route->anyLegCoversElement(elementId);
}

// Takes the matcher's candidates in their own order and returns the first one that some leg
// covers. With candidates 7, 12 and 15 and a route over 12 and 15 the answer is 12; with a route
// over none of them it is 7 if fallback is set, otherwise null. The pointer leads into the
// matcher's own list, so it must not be kept past a change of that list.
const RoadCandidate* RouteManager::findRouteCandidate(bool fallback) {
    RoadMatcher* matcher = roadMatcher();
    const std::vector<RoadCandidate>* candidates = matcher != nullptr ? matcher->candidates() : nullptr;
    if (candidates == nullptr || candidates->empty()) return nullptr;
    if (holder_->route != nullptr) {
        for (const RoadCandidate& candidate : *candidates)
            if (holder_->route->anyLegCoversElement(static_cast<std::int32_t>(candidate.element.element)))
                return &candidate;
    }
    return fallback ? &candidates->front() : nullptr;
}

// Copies the description out, so the caller holds no pointer into the matcher's list. out is
// untouched when the result is false.
bool RouteManager::findRouteCandidate(bool fallback, app::RoadCandidate& out) {
    const RoadCandidate* candidate = findRouteCandidate(fallback);
    if (candidate == nullptr) return false;
    describeCandidate(*candidate, out);
    return true;
}

// Takes the matcher's first candidate whether or not the route runs over it.
bool RouteManager::firstCandidate(app::RoadCandidate& out) {
    RoadMatcher* matcher = roadMatcher();
    const std::vector<RoadCandidate>* candidates = matcher != nullptr ? matcher->candidates() : nullptr;
    if (candidates == nullptr || candidates->empty()) return false;
    describeCandidate(candidates->front(), out);
    return true;
}

// Gives seconds and traffic delay for a route plus the metres still to go to reach it. Speeds are
// in km/h, so metres divided by speed are multiplied by 3.6 to get seconds. A negative time means
// that none is known.
TravelTime RouteManager::estimateTime(RouteBase& route, std::uint32_t metresToRoute) {
    app::FixProcessorAccess* fixes = application_.fixProcessorAccess();
    // Without a fix processor the speed is 0, which the tests below treat as standing.
    const float speed = fixes != nullptr ? fixes->averageSpeed(kEstimateSpeedFixes) : 0.0f;
    app::JamSource* jams = settings::Settings::instance().UseJams.get()
                               ? jamSourceForRequest(app::RouteOptions::fromSettings())
                               : nullptr;
    const double d = static_cast<double>(metresToRoute);
    // With this optimization and jam data at hand, the time comes from length and average speed
    // alone, with no delay and without the added fifth.
    if (settings::Settings::instance().RoutingOptimization.get() == 1 && jams != nullptr) {
        // Keeps a standing vehicle from dividing by zero or by a tiny speed.
        if (speed < kStandingKmh) return {0, 0};
        // With 500 m to the route, 9500 m of route and 50 km/h this is 10000 / 50 * 3.6 = 720 s.
        return {static_cast<std::int32_t>(std::floor((d + route.length()) / speed * 3.6)), 0};
    }
    const TravelTime time = route.travelTime(jams, speed);
    // Handed on as it is: adding the way to the route could turn the negative mark into a
    // plausible time.
    if (time.seconds < 0) return time;
    const double toRoute = speed < kStandingKmh ? 0.0 : std::floor(d / speed * 3.6);
    // With 500 m to the route at 50 km/h, 36 s are added to the route's time. A route of 564 s
    // then makes 600 s, and the factor raises it to 720 s; a delay of 100 s likewise becomes 120
    // s.
    const auto seconds = static_cast<std::uint32_t>(std::floor((toRoute + time.seconds) * kEstimateFactor));
    return {static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(time.delay * kEstimateFactor)};
}

// The -1 without a route is the same mark for an unknown time that estimateTime passes through.
TravelTime RouteManager::getTravelTime() {
    if (holder_->route == nullptr) return {-1, 0};
    return estimateTime(*holder_->route, distanceToRoute_);
}

// Turns an unknown time into 0, so a caller cannot tell it from a time that is really 0;
// getTravelTime keeps the difference.
std::int32_t RouteManager::getTravelSeconds() { return std::max(getTravelTime().seconds, 0); }

// The first leg ends at the next target, so the estimate is made for that leg alone, again with
// the way to the route added.
std::int32_t RouteManager::getTimeToNextTarget() {
    if (holder_->route == nullptr || holder_->route->legs().empty()) return 0;
    Route& first = *holder_->route->legs().front();
    return std::max(estimateTime(first, distanceToRoute_).seconds, 0);
}

// Passes an unknown time on as a negative number, unlike getTravelSeconds.
void RouteManager::getRouteTimes(std::int32_t& remaining, std::int32_t& inTraffic) {
    const TravelTime time = getTravelTime();
    remaining = time.seconds;
    inTraffic = time.delay;
}

// The cast copies only the app::RouteLanes part of laneInfo_.
void RouteManager::getLanes(app::RouteLanes& out) { out = static_cast<const app::RouteLanes&>(laneInfo_); }

// Until there is progress along the route, the name of the route's first point stands in for the
// current one.
os::String RouteManager::getCurrentName() {
    if (progressed_) return currentPoint_.name;
    RouteIteratorHolder points;
    getRouteIterator3(points, 0);
    return points.isValid() ? points->currentConst().name : os::String();
}

// Bearing towards the route's first point, taken from the current route point if that is a built
// one, else from the last known position. degrees is written only when the result is true.
bool RouteManager::bearingToRoute(float& degrees) {
    RouteIteratorHolder points;
    getRouteIterator3(points, 0);
    if (!points.isValid()) return false;
    const os::Point first{points->currentConst().position.x, points->currentConst().position.y};
    os::Point from;
    if (progressed_ && currentPoint_.hasFlags(RoutePoint::kBuilt)) {
        from = {currentPoint_.position.x, currentPoint_.position.y};
    } else {
        app::LastPositionAccess* last = application_.lastPositionAccess();
        if (last == nullptr) return false;
        last->lastKnownPosition(from.x, from.y);
        // Coordinates of 0, 0 stand for no known position. The minimum distance applies to this
        // branch only; a current route point is used however near it is.
        if ((from.x == 0 && from.y == 0) || os::geo::distance(from, first) < kBearingMinimumMetres)
            return false;
    }
    degrees = os::geo::bearing(from, first);
    return true;
}

// Cuts the fraction off, so 359.9 gives 359.
bool RouteManager::getBearingToRoute(std::int32_t& degrees) {
    float bearing = 0;
    if (!bearingToRoute(bearing)) return false;
    degrees = static_cast<std::int32_t>(bearing);
    return true;
}

bool RouteManager::desiredCourse(float& degrees) { return bearingToRoute(degrees); }

bool RouteManager::getRoutePoint(std::int32_t n, app::RoutePointRecord& out) {
    RouteIteratorHolder targets;
    getRoutePoint(targets, n);
    if (!targets.isValid()) return false;
    out = pointRecord(targets->currentConst());
    return true;
}

// getTravelSeconds never goes below 0, so an unknown time cannot wrap to a huge unsigned number
// here.
std::uint32_t RouteManager::remainingTime() { return static_cast<std::uint32_t>(getTravelSeconds()); }

std::uint32_t RouteManager::remainingTimeToNextPoint() {
    return static_cast<std::uint32_t>(getTimeToNextTarget());
}

// Fills x first, then y, in degrees instead of map units.
bool RouteManager::firstRoutePoint(double point[2]) {
    RouteIteratorHolder points;
    getRouteIterator3(points, 0);
    if (!points.isValid()) return false;
    point[0] = os::geo::unitsToDegrees(points->currentConst().position.x);
    point[1] = os::geo::unitsToDegrees(points->currentConst().position.y);
    return true;
}

// Null and repeated registrations are ignored, so a listener is told once per change and one
// removal is enough.
void RouteManager::addListener(app::RouteManagerListener* listener) {
    if (listener == nullptr) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void RouteManager::removeListener(app::RouteManagerListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// A listener may remove itself (or another) while it is told: each
// notification walks a copy and skips those that left meanwhile.
void RouteManager::notifyRouteChanged() {
    os::Log::printf(u"route: installed a route of %u m to %u targets",
                    static_cast<std::uint32_t>(getRouteLength()), getTargetCount());
    // Where the route ends, so that a run can tell which place it leads to.
    RouteIteratorHolder plan;
    getRoutePoint(plan, 0);
    if (plan.isValid()) {
        os::Point3 finish = plan->currentConst().position;
        // The finish is the last target, and the iterator only steps forward, so the plan is
        // walked to its end.
        for (plan->next(); plan.isValid(); plan->next()) finish = plan->currentConst().position;
        os::Log::printf(u"route: its finish is at %d %d", finish.x, finish.y);
    }
    const std::vector<app::RouteManagerListener*> told = listeners_;
    for (app::RouteManagerListener* listener : told)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onRouteChanged();
    // Sent after the listeners have been told, so whatever they did in response is already in
    // place for the event's receivers.
    RouteChangedEvent event;
    dispatcher_.dispatch(event);
}

// The flag tells the two endings apart: true for a route given up, false for one driven to its
// destination.
void RouteManager::notifyRouteCleared(bool dropped) {
    os::Log::printf(dropped ? u"route: dropped" : u"route: destination reached");
    const std::vector<app::RouteManagerListener*> told = listeners_;
    for (app::RouteManagerListener* listener : told)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onRouteCleared(dropped);
    RouteChangedEvent event;
    dispatcher_.dispatch(event);
}

// --- Pending point -------------------------------------------------------------------------------

void RouteManager::storePendingPoint(const app::RoutePlanPoint& point, bool active) {
    RouteHolder& h = *holder_;
    // Saved before the refusal below, so after a refused pick restorePendingPoint brings back the
    // same start.
    h.previousPending = h.pending;
    // A point the user merely picked never replaces the start a route was
    // given.
    if (!active && h.pending.set && h.pending.active) return;
    h.pending.point = point;
    h.pending.set = true;
    h.pending.active = active;
}

// Reports only a start that a route was given; a point that was merely picked counts as none.
bool RouteManager::getPendingPoint(app::RoutePlanPoint& out) {
    if (!holder_->pending.set || !holder_->pending.active) return false;
    out = holder_->pending.point;
    return true;
}

// Undo goes back one step: clearing the flag makes a second call return false until another point
// is stored. It also returns false when no point was set before the last one.
bool RouteManager::restorePendingPoint() {
    RouteHolder& h = *holder_;
    if (!h.previousPending.set) return false;
    h.pending = h.previousPending;
    h.previousPending.set = false;
    return true;
}

void RouteManager::setPendingPoint(const os::Point& position, const os::String& name) {
    app::GpsControllerSeam* gps = application_.gpsController();
    // While the hub is running, a point picked on the map is ignored.
    if (gps != nullptr && gps->isHubRunning()) return;
    storePendingPoint(app::RoutePlanPoint(position, name), false);
}

// Only the position and name are taken over; the point's other fields and the number are dropped.
void RouteManager::setPendingPoint(const app::RoutePlanPoint& point, std::int32_t) {
    setPendingPoint(point.position(), point.name);
}

namespace {

// The position named by its coordinates, standing on no graph node.
void asPositionPoint(app::RoutePlanPoint& point, const os::Point& position) {
    point = app::RoutePlanPoint(position);
    // A position stands on no graph node: a node index here would make the
    // route calculation start from that node instead of where the vehicle is.
    point.index = -1;
    point.candidates.clearAndFree();
    // The coordinates, written in the user's chosen format, serve as the name.
    os::Units::formatPoint(point.name, position,
                           static_cast<std::int32_t>(
                               settings::Settings::instance().OptionPositionFormat.get()));
    point.tag = -1;
    point.type = 0;
}

// The middle of the current map, or 0, 0 without a map or with empty bounds.
os::Point mapDefaultPosition() {
    map::Map* atlas = map::Map::currentMap();
    if (atlas == nullptr) return {0, 0};
    const os::Rect bounds = atlas->bounds();
    if (bounds.isEmpty()) return {0, 0};
    // Added in 64 bits because two valid coordinates can exceed 32 together: 1500000000 and
    // 1700000000 make 3200000000, while their middle, 1600000000, fits again.
    return {static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.x0) + bounds.x1) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.y0) + bounds.y1) / 2)};
}

os::String describeAt(const os::Point& position) {
    app::Application* application = app::Application::instance();
    app::MapWindowSeam* window = application != nullptr ? application->mapWindow() : nullptr;
    return window != nullptr ? window->describePoint(position) : os::String();
}

}  // namespace

// Tries the sources in order: the matcher's candidates, the matched position, the pending point,
// the last known position, and the middle of the map. The returned code names the kind of start
// found. Nothing in holder_ changes here; adoptStartPoint does that, so saveRoute can ask for a
// start without side effects.
std::int32_t RouteManager::startPointFor(app::RoutePlanPoint& out) {
    if (RoadMatcher* matcher = roadMatcher()) {
        const std::vector<RoadCandidate>* candidates = matcher->candidates();
        if (candidates != nullptr && !candidates->empty()) {
            // asPositionPoint overwrites the whole point, so the element ids have to be added
            // after it. The position is the first candidate's, but the elements of all candidates
            // go in.
            asPositionPoint(out, candidates->front().projected);
            for (const RoadCandidate& candidate : *candidates)
                out.elementIds.pushBack(static_cast<std::int32_t>(candidate.element.element));
            return kStartAtPosition;
        }
    }
    os::Point position;
    if (matchedPosition(application_, position)) {
        asPositionPoint(out, position);
        return kStartAtPosition;
    }
    const PendingPoint& pending = holder_->pending;
    if (pending.set) {
        out = pending.point;
        if (pending.active) return kStartAtActivePending;
        // The name is filled in on the copy only; the stored point stays unnamed unless
        // adoptStartPoint stores this one.
        if (out.name.length() == 0) out.name = describeAt(out.position());
        return kStartAtPending;
    }
    // Zeroed because the failed call above was given references to both coordinates, and 0, 0 must
    // mean no position in the test below.
    position = {0, 0};
    if (app::LastPositionAccess* last = application_.lastPositionAccess())
        last->lastKnownPosition(position.x, position.y);
    if (position.x != 0 || position.y != 0) {
        asPositionPoint(out, position);
        return kStartAtPosition;
    }
    asPositionPoint(out, mapDefaultPosition());
    return kStartAtDefault;
}

// Puts the outcome of startPointFor into effect. A real position makes the pending point needless.
// A picked or default start is stored as active, after which later picks no longer replace it. A
// start that was already active needs no change.
void RouteManager::adoptStartPoint(const app::RoutePlanPoint& start, std::int32_t found) {
    if (found == kStartAtPosition)
        holder_->pending.set = false;
    else if (found == kStartAtPending || found == kStartAtDefault)
        storePendingPoint(start, true);
}

// Shorter than startPointFor: it uses neither the matcher's candidates nor the pending point. The
// result is true only when a matched or last known position lies behind the point; false means
// that the route's first point or the middle of the map stands in.
bool RouteManager::makeStartPoint(app::RoutePlanPoint& out) {
    os::Point position;
    if (matchedPosition(application_, position)) {
        asPositionPoint(out, position);
        return true;
    }
    position = {0, 0};
    if (app::LastPositionAccess* last = application_.lastPositionAccess())
        last->lastKnownPosition(position.x, position.y);
    if (position.x != 0 || position.y != 0) {
        asPositionPoint(out, position);
        return true;
    }
    RouteIteratorHolder points;
    getRouteIterator3(points, 0);
    if (points.isValid()) {
        asPositionPoint(out, {points->currentConst().position.x, points->currentConst().position.y});
        return false;
    }
    asPositionPoint(out, mapDefaultPosition());
    return false;
}

bool RouteManager::matchedPosition(app::Application& application, os::Point& out) {
    app::VehiclePosition* history = application.vehiclePosition();
    if (history == nullptr) return false;
    try {
        // out is meaningful only when the result is true.
        return history->matchedPosition(out.x, out.y);
    } catch (const os::Exception&) {
        // The history could not tell: no matched position then.
        return false;
    }
}

// --- Jams and names ------------------------------------------------------------------------------

app::JamSource* RouteManager::jamSourceForRequest(const app::RouteOptions& options) const {
    app::ModuleSet* traffic = application_.modules().find<app::ModuleSet>();
    return traffic != nullptr ? traffic->jamSourceFor(options) : nullptr;
}

// Switches both settings on only if both are off; in every other state both go off. With jams used
// but not shown, for example, one call turns off both.
void RouteManager::toggleJamsUsage() {
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    const bool on = !s.UseJams.get() && !s.ShowJams.get();
    s.UseJams.set(on);
    s.ShowJams.set(on);
}

void RouteManager::setJamsUsage(bool use, bool show, bool report) {
    if (report) jamsChanged_ = true;
    settings::Settings& s = settings::Settings::instance();
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    s.UseJams.set(use);
    s.ShowJams.set(show);
    // The settings are written before this, so they take effect even where no traffic module is
    // found.
    app::ModuleSet* traffic = application_.modules().find<app::ModuleSet>();
    if (traffic == nullptr) return;
    app::CombinedTrafficSource* all = traffic->objectFor(app::TrafficKind::kAll);
    // The sources stop only when jams are neither used nor shown; either purpose alone keeps them
    // running.
    if (!use && !show) {
        all->stop();
        return;
    }
    // Sources that already hold data re-check the active route at once.
    if (report && all->statusLevel() > 0)
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->postMessage(kTrafficChangedCommand, kTrafficAffectsRoute);
    all->start();
}

// The first two arguments change places here: show comes first in this function, use comes first
// in setJamsUsage.
void RouteManager::setJamsOptions(bool show, bool use, bool useChanged) {
    setJamsUsage(use, show, useChanged);
}

// Looks the names up again from positions for the pending point and for the targets, which are the
// route's own or, without a route, the kept ones.
void RouteManager::refreshNames() {
    RouteHolder& h = *holder_;
    if (h.route != nullptr)
        for (const std::unique_ptr<Route>& leg : h.route->legs()) leg->trimCaches();
    if (h.pending.set) h.pending.point.name = describeAt(h.pending.point.position());
    if (h.route != nullptr) {
        std::uint32_t index = 0;
        for (const PlanRoutePoint& target : h.route->plan()) {
            // Route targets are renamed through the route by index, so index must advance in step
            // with the loop, for every target. The kept plan below belongs to the holder and is
            // written directly.
            h.route->setTargetName(index++, describeAt({target.position.x, target.position.y}));
        }
    } else {
        for (PlanRoutePoint& target : h.plan)
            target.name = describeAt({target.position.x, target.position.y});
    }
}

// The language itself is not needed here; the lookups are simply repeated.
void RouteManager::setLanguage(std::uint16_t) { refreshNames(); }

// --- Distances and user jams ----------------------------------------------------------------------

void RouteManager::updateDistances(const os::Point& position, std::int32_t mode) {
    // Mode 1 starts a new total, mode 2 corrects the existing one, and any other mode leaves it
    // alone and only refines the way over the road. Without route points every count keeps its
    // earlier value.
    RouteIteratorHolder points;
    getRouteIterator3(points, 0);
    if (!points.isValid()) return;
    const RoutePoint& first = points->currentConst();
    const os::Point p{first.position.x, first.position.y};
    const std::uint32_t toEnd = first.distance > 0 ? static_cast<std::uint32_t>(first.distance) : 0u;
    distanceToRoute_ = truncatedMetres(os::geo::distance(position, p));
    // Taken before the next line overwrites it, as mode 2 needs the difference.
    const std::uint32_t old = remainingDistance_;
    // The straight line to the route's first point plus the rest of the route: 40 m and 5000 m
    // make 5040 m.
    remainingDistance_ = remainingViaRoad_ = distanceToRoute_ + toEnd;
    if (mode == 1) {
        routeDistance_ = remainingDistance_;
        longRoute_ = routeDistance_ >= kLongRouteMetres;
    } else if (mode == 2) {
        // Shifts the total by the change in what remains. From a total of 8000 and an old rest of
        // 5040, a new rest of 5540 gives 8500. A shorter rest works too, as unsigned arithmetic
        // wraps back: 4540 gives 7500.
        routeDistance_ += remainingDistance_ - old;
        // Here the flag can only be raised; mode 1 is what clears it.
        if (routeDistance_ >= kLongRouteMetres) longRoute_ = true;
    } else if (const RoadCandidate* candidate = findRouteCandidate(true)) {
        // Measured from the position projected on the road, preferring a road of the route, and
        // not from the raw position.
        remainingViaRoad_ = toEnd + truncatedMetres(os::geo::distance(candidate->projected, p));
    }

    RouteIteratorHolder targets;
    getRoutePoint(targets, 0);
    // Targets store their distance to the route's end, so the way to one is the difference: with
    // 5040 m left and a target 3000 m before the end, 2040 m remain.
    nextTargetDistance_ =
        targets.isValid() ? remainingDistance_ - static_cast<std::uint32_t>(targets->currentConst().distance)
                          : 0;
    RouteIteratorHolder turns;
    getRouteIterator2(turns, 0);
    // Both start at 0, so a route with one turn leaves the second at 0 and one without turns
    // leaves both.
    nextTurnDistance_ = secondTurnDistance_ = 0;
    if (turns.isValid()) {
        nextTurnDistance_ = remainingDistance_ - static_cast<std::uint32_t>(turns->currentConst().distance);
        turns->next();
        if (turns.isValid())
            secondTurnDistance_ =
                remainingDistance_ - static_cast<std::uint32_t>(turns->currentConst().distance);
    }
}

void RouteManager::clearUserJams() {
    if (app::UserJamSource* module = userJamModule(application_)) {
        bool any = false;
        for (const std::vector<std::int32_t>& ring : userJams_)
            for (std::int32_t id : ring) {
                module->setJamValue(id, 0);
                any = true;
            }
        // The cleared values reach routing only once published.
        if (any) module->applyPendingData();
    }
    // The rings are emptied even when there is no jam module, so the ids are forgotten either way.
    for (std::vector<std::int32_t>& ring : userJams_) ring.clear();
}

// --- Settings ------------------------------------------------------------------------------------

namespace {

// Road matching holds the position on the road for vehicles bound to roads,
// not for a pedestrian or a bicycle.
class LockOnRoadForVehicle final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override {
        settings::Settings& s = settings::Settings::instance();
        // Read when the functor runs, not when it is posted, so the vehicle set last decides.
        const std::int32_t vehicle = s.RoutingVehicle.get();
        s.LockOnRoad.set(vehicle != 0 && vehicle != 1 ? 50 : 0);
    }
};

// The speedometer's overspeed is shown in the distance unit: announced as
// changed, its readers format it anew.
class OverspeedReannouncement final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override {
        os::SettingsRegistry::instance().notifyChanged(
            settings::Settings::instance().SpeedometerVisualOverspeed);
    }
};

}  // namespace

// Walks the changed settings in order, and the first decisive one settles the whole list by
// returning. The matcher gets the new options before that, whatever the outcome for the route.
void RouteManager::settingsChanged(const os::List<os::Setting*>& changed) {
    if (RoadMatcher* matcher = roadMatcher()) matcher->setRouteOptions(app::RouteOptions::fromSettings());
    // An empty list names no setting to judge by, so the route is recalculated in any case.
    if (changed.isEmpty()) {
        recalculate(nullptr);
        return;
    }
    settings::Settings& s = settings::Settings::instance();
    for (os::Setting* setting : changed) {
        if (setting == &s.RoutingVehicle) {
            // Posted to the handler instead of run here, so that another setting is not written in
            // the middle of this notification.
            application_.postToHandler(new (std::nothrow) LockOnRoadForVehicle);
            recalculateForSettings();
            return;
        }
        if (setting == &s.RoutingStyle) {
            recalculateForSettings();
            return;
        }
        if (setting == &s.RoutingOptimization) {
            // holder_->options are those the route was built with. If the new value equals theirs,
            // the route already fits and nothing is recalculated; a different value leads to the
            // recalculation after the loop.
            if (holder_->options.optimization == s.RoutingOptimization.get()) return;
            continue;
        }
        // A unit changes how distances are shown, not the route, so there is no recalculation.
        if (setting == &s.OptionDistanceUnit) {
            application_.postToHandler(new (std::nothrow) OverspeedReannouncement);
            return;
        }
    }
    recalculate(nullptr);
}

// --- The route store ------------------------------------------------------------------------------

void RouteManager::saveRoute() {
    // Counts the route's targets or the kept ones. With none, an empty state is saved, which
    // replaces whatever was stored.
    if (holder_->targetCount() == 0) {
        store_.save(nullptr, {});
        return;
    }
    app::RoutePlanPoint start;
    // The returned code is ignored, so saving leaves the pending point as it is.
    startPointFor(start);
    std::vector<const RoutePoint*> targets;
    RouteIteratorHolder plan;
    getRoutePoint(plan, 0);
    // Collects pointers, not copies: the plan and its iterator have to stay unchanged until save
    // has returned.
    for (; plan.isValid(); plan->next()) targets.push_back(&plan->currentConst());
    store_.save(&start, targets);
}

void RouteManager::forgetStoredRoute() { store_.forget(); }

RouteStoreLoad RouteManager::loadRoute() {
    app::RouteDescription description;
    const RouteStoreLoad loaded = store_.load(description);
    // Any other outcome goes back to the caller and leaves the present route alone.
    if (loaded != RouteStoreLoad::kRoute) return loaded;
    os::Log::printf(u"route: restored %u points from %ls", description.points.size(),
                    store_.path().fileName());
    setRouteFromDescription(description);
    return loaded;
}

// --- Helpers --------------------------------------------------------------------------------------

void RouteManager::playRouteSound(std::int32_t sound) {
    if (app::SoundModuleSeam* sounds = application_.soundModule())
        sounds->enqueue(new (std::nothrow) app::RouteSoundItem(sound), false);
}

// The map window draws the route: without it there is nothing to redraw.
void RouteManager::redraw() {
    if (application_.mapWindow() != nullptr) application_.requestUpdate();
}

// With progressed_ off, getCurrentName and bearingToRoute stop using the current point and go back
// to the route's first point and the last known position.
void RouteManager::resetGuidance() {
    progressed_ = false;
    viaSoundPlayed_ = false;
    announcer_.progress().reset();
    lanes_.clear();
}

// Stops at the first marked point; a route without marks is walked to its end.
bool RouteManager::hasMarks() {
    if (holder_->route == nullptr) return false;
    for (RouteIteratorHolder marks = holder_->route->createMarkIterator(0); marks.isValid(); marks->next())
        if (marks->currentConst().isMarked()) return true;
    return false;
}

// Deletes the active route and the driven legs but keeps the plan and the pending point, so target
// queries read the kept plan from then on. Nobody is notified here; that is left to the caller.
void RouteManager::deleteRoutes() {
    holder_->route.reset();
    holder_->passedRoute.reset();
}

}  // namespace guidance
