// Following the active route with every fix: where the vehicle stands on
// it, whether it left it, whether it arrived, and the distances the gauges
// show.  Runs on the application thread, in the manager's fix listener,
// after the road matcher has placed the fix.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "app/core/Application.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/ModuleSet.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/log/LocalClock.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// A straight route's target counts as reached this close.
constexpr float kTargetRadiusMetres = 100.0f;
// Faster than this the vehicle has left a straight route's start behind
// before a fix could show it.
constexpr float kStraightStartPassedKmh = 360.0f;
// The fixes the average speeds of following are taken over.
constexpr std::int32_t kSpeedFixes = 5;
constexpr std::int32_t kLeadSpeedFixes = 3;
// The road candidates are looked for at least this far along the route.
constexpr double kSearchWindowMetres = 5000.0;
// A target this close to the matched position is passed with its point.
constexpr float kTargetSnapMetres = 20.0f;
// A point this close to a road's segment lies on it: the projected start
// point is rounded to map units.
constexpr float kOnSegmentMetres = 1.0f;
// Right after the route changed a position off it is the old route's.
constexpr std::int64_t kChangeQuietMs = 5000;
// Leaving the route this often within this time, far from where it was
// planned, means the vehicle does not want the route's tail.
constexpr std::int64_t kOffRouteWindowMs = 180000;
constexpr std::size_t kOffRouteEvents = 3;
constexpr float kPlannerStartMetres = 800.0f;
// The via-point sound comes closer than this to the target.
constexpr std::uint32_t kViaSoundMetres = 250;
constexpr std::int32_t kViaSoundMarginMs = 4500;
// The road just left is marked jammed this far ahead.
constexpr std::uint32_t kLeftRouteJamMetres = 100;
// The jam level of a road the vehicle left: the slowest level of the
// jam data, which routing weighs with a thirty-second of the speed.
constexpr std::uint8_t kUserJamStatus = 1;
// The atlas can weigh user jams in its default routing options.
constexpr std::uint32_t kUserJamCapability = 0x10;
// Application message of the arrival at the destination.
constexpr std::int32_t kArrivalMessage = 26;

float normalisedDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

float pointBearing(const RoutePoint& a, const RoutePoint& b) {
    return normalisedDegrees(os::geo::bearing({a.position.x, a.position.y}, {b.position.x, b.position.y}));
}

os::Point spotOf(const RoutePoint& point) { return {point.position.x, point.position.y}; }

bool sameSpot(const RoutePoint& point, const os::Point& p) {
    return point.position.x == p.x && point.position.y == p.y;
}

// Whether the vehicle matched on the candidate's segment is at or beyond
// point, which lies at the segment's start or end or on the segment.
bool reachedOnSegment(const RoutePoint& point, const RoadCandidate& candidate) {
    if (sameSpot(point, candidate.segmentStart)) return true;
    if (sameSpot(point, candidate.segmentEnd)) return false;
    return os::geo::distance(candidate.segmentStart, spotOf(point)) <=
           os::geo::distance(candidate.segmentStart, candidate.projected);
}

// Whether the candidate's segment touches point, at one of its ends or
// passing over it, and the vehicle is matched close by it.
bool standingAt(const RoutePoint& point, const RoadCandidate& candidate) {
    const os::Point spot = spotOf(point);
    if (os::geo::distance(spot, candidate.projected) >= kTargetSnapMetres) return false;
    if (sameSpot(point, candidate.segmentStart) || sameSpot(point, candidate.segmentEnd)) return true;
    os::Point nearest;
    bool inside = false;
    os::geom::nearestPointOnSegment(candidate.segmentStart, candidate.segmentEnd, spot, os::fixedCos(spot.y),
                                    nearest, inside);
    return inside && os::geo::distance(nearest, spot) < kOnSegmentMetres;
}

// b lies strictly inside the sector clockwise from first to second.
bool insideSector(float b, float first, float second) {
    if (first <= second) return b > first && b < second;
    return b > first || b < second;
}

float recentSpeed(app::Application& application, std::int32_t fixes) {
    app::FixProcessorAccess* access = application.fixProcessorAccess();
    return access != nullptr ? access->averageSpeed(fixes) : 0.0f;
}

bool isTargetPoint(const RoutePoint& point) { return point.hasFlags(RoutePoint::kPlanTarget); }
bool isGraphPoint(const RoutePoint& point) { return point.hasFlags(RoutePoint::kBuilt); }

}  // namespace

app::UserJamSource* userJamModule(app::Application& application) {
    app::ModuleSet* traffic = application.modules().find<app::ModuleSet>();
    return traffic != nullptr ? traffic->userJams() : nullptr;
}

os::DateTime RouteManager::now(bool utc) const {
    if (clock_ == nullptr) return os::DateTime(utc);
    os::DateTime time = clock_->now();
    time.utc = utc;
    return time;
}

// --- The fix listener ------------------------------------------------------------------------------

void RouteManager::onFix(const app::GpsFix& fix) {
    if (fix.isEmpty()) return;
    try {
        followRoute(fix);
        // Told on the fix following has just placed, so that what is said
        // and shown is measured from where the vehicle now is.
        announcer_.setSound(application_.soundModule());
        announcer_.announceManeuvers(announceInputs());
        lanes_.updateLanes(lanesInputs());
        if (application_.mapWindow() != nullptr) application_.requestUpdate();
    } catch (const os::Exception&) {
        // The fix is lost; the next one is followed afresh.
    }
}

void RouteManager::onGpsStopped(bool stopped) { onGpsStatus(0, stopped ? 1 : 0); }

void RouteManager::onGpsStatus(std::int32_t, std::int32_t value) {
    if (value != 1) return;
    lastRoadPointValid_ = false;
    lanes_.clear();
    if (app::MapWindowSeam* window = application_.mapWindow()) {
        try {
            window->refreshLanes();
        } catch (const os::Exception&) {
            // The lane display shows the old lanes until its next redraw.
        }
    }
}

// --- Following ---------------------------------------------------------------------------------------

void RouteManager::followRoute(const app::GpsFix& fix) {
    if (!hasRoute()) return;
    if (!fix.has(app::GpsFix::FIX_POSITION)) {
        state_ = kNotFollowing;
        return;
    }
    const os::Point pos{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)};
    lastPosition_ = pos;
    lastHdopReported_ = fix.has(app::GpsFix::FIX_HDOP);
    lastHdop_ = fix.hdop;
    const bool wasOnRoute = state_ == kOnRoute;
    state_ = kOffRoute;

    const std::uint32_t targetsBefore = holder_->route->planCount();
    const std::int32_t style = settings::Settings::instance().RoutingStyle.get();
    RoadMatcher* matcher = roadMatcher();
    const std::vector<RoadCandidate>* candidates = matcher != nullptr ? matcher->candidates() : nullptr;
    RouteIteratorHolder firstPoint;
    getRouteIterator3(firstPoint, 0);
    const bool firstOnGraph = firstPoint.isValid() && isGraphPoint(firstPoint->currentConst());
    const bool firstIsTarget = firstPoint.isValid() && isTargetPoint(firstPoint->currentConst());
    firstPoint.reset();
    PendingPoint& pending = holder_->pending;

    if (candidates == nullptr || candidates->empty()) {
        if (style != 1) {
            state_ = kNotFollowing;
            if (lastRoadPointValid_) {
                storePendingPoint(lastRoadPoint_, true);
            } else {
                RouteIteratorHolder points;
                getRouteIterator3(points, 0);
                if (points.isValid()) {
                    app::RoutePlanPoint start;
                    points->currentConst().toPlanPoint(start);
                    storePendingPoint(start, true);
                }
            }
        } else {
            state_ = kOnRoute;
            if (pending.set && !firstOnGraph) advance(1);
            std::uint32_t n = 0;
            if (straightProgress(pos, n)) advance(n);
            if (!progressed_ && recentSpeed(application_, kSpeedFixes) > kStraightStartPassedKmh) advance(1);
            pending.set = false;
        }
    } else {
        std::int32_t passed = 0;
        std::int32_t located = kOffRoute;
        if (locateOnRoute(passed, located, *candidates)) {
            advance(static_cast<std::uint32_t>(std::max(passed, 0)));
            state_ = located;
        } else {
            state_ = kOnRoute;
            std::uint32_t n = 0;
            if (pending.set && !firstOnGraph) advance(1);
            if (straightProgress(pos, n))
                advance(n);
            else if (style == 0 && firstIsTarget)
                state_ = kOffRoute;
        }
        lastRoadPoint_ = app::RoutePlanPoint(candidates->front().projected);
        lastRoadPointValid_ = true;
        pending.set = false;
    }

    if (progressed_) {
        RouteProgressEvent event;
        dispatcher_.dispatch(event);
    }

    if (holder_->route == nullptr || holder_->route->legs().empty()) {
        playRouteSound(app::RouteSoundItem::kEnd);
        clearRouteCore();
        notifyRouteCleared(false);
        state_ = kArrived;
        application_.dispatchMessage(kArrivalMessage, 0);
        return;
    }

    // The distances are still those to the target just passed: the next
    // one is measured on this fix and heard from the next on.
    if (!viaSoundPlayed_ && holder_->route->planCount() == targetsBefore) {
        app::SoundModuleSeam* sounds = application_.soundModule();
        const std::int64_t lead = sounds != nullptr
                                      ? static_cast<std::int64_t>(sounds->remainingMs()) +
                                            app::RouteSoundItem::soundDuration(app::RouteSoundItem::kViaPoint)
                                      : 0;
        // The lead at the speed of the last fixes, as the announcements
        // measure it.
        const std::int32_t amn = settings::Settings::instance().RoutingAMN.get();
        const double ms = static_cast<double>(lead + kViaSoundMarginMs);
        const auto leadMetres = static_cast<std::int64_t>(
            std::floor(((2 - amn) * 1.0 + ms * 0.001) * recentSpeed(application_, kLeadSpeedFixes) / 3.6));
        if (holder_->route->planCount() > 1 &&
            nextTargetDistance_<kViaSoundMetres&& static_cast<std::int64_t>(nextTargetDistance_)>
                leadMetres) {
            if (sounds != nullptr)
                sounds->enqueue(new (std::nothrow) app::RouteSoundItem(app::RouteSoundItem::kViaPoint),
                                false);
            viaSoundPlayed_ = true;
        }
    }

    if (state_ == kOffRoute) {
        const std::int64_t sinceChange = os::TimeStamp::diffMs(now(true), lastChangeTime_);
        if (sinceChange >= 0 && sinceChange < kChangeQuietMs) return;
        if (queue_ != nullptr && queue_->busy()) return;
        if (wasOnRoute) {
            userJam(kLeftRouteJamMetres);
            playRouteSound(app::RouteSoundItem::kOut);
        }
        offRouteTimes_.push_back(now(false));
        detour(nullptr, false);
        return;
    }
    if (state_ != kNotFollowing) updateDistances(pos, 0);
}

// --- Announcements and lanes -------------------------------------------------------------------------

AnnounceInputs RouteManager::announceInputs() {
    AnnounceInputs in;
    in.state = state_;
    in.position = lastPosition_;
    in.hdopReported = lastHdopReported_;
    in.hdop = lastHdop_;
    in.speedKmh = recentSpeed(application_, kLeadSpeedFixes);
    if (holder_->route == nullptr) return in;
    getRouteIterator3(in.points, 0);
    RouteIteratorHolder target;
    getRoutePoint(target, 0);
    if (target.isValid()) in.targetDistance = target->currentConst().distance;
    in.routeLength = static_cast<std::int32_t>(remainingDistance_);
    in.nowMs = os::getTickCount();
    return in;
}

LanesInputs RouteManager::lanesInputs() {
    LanesInputs in;
    if (const RoadCandidate* c = findRouteCandidate(true)) {
        in.candidate.found = true;
        in.candidate.element = static_cast<std::int32_t>(c->element.element);
        in.candidate.matched = c->projected;
        in.candidate.segment = LaneCandidate::kSegmentByEnds;
        in.candidate.segmentStart = c->segmentStart;
        in.candidate.segmentEnd = c->segmentEnd;
    }
    in.speedKmh = recentSpeed(application_, kLeadSpeedFixes);
    in.hasRoute = hasRoute();
    if (!in.hasRoute) return in;
    in.nextTargetDistance = nextTargetDistance_;
    getRouteIterator3(in.points, 0);
    in.elements = holder_->route->createElementIterator(0);
    return in;
}

void RouteManager::repeatPrompt() {
    announcer_.setSound(application_.soundModule());
    announcer_.repeatAnnouncement(announceInputs());
}

RouteManager::CurrentLaneAtlas::CurrentLaneAtlas(const RouteManager& manager) : manager_(manager) {}

LaneAtlas* RouteManager::CurrentLaneAtlas::current() const { return manager_.laneAtlas(); }

JunctionLanes RouteManager::CurrentLaneAtlas::readJunction(std::int32_t element) {
    LaneAtlas* atlas = current();
    if (atlas != nullptr) return atlas->readJunction(element);
    JunctionLanes none;
    none.element = element;
    return none;
}

bool RouteManager::CurrentLaneAtlas::elementShape(std::int32_t element, os::Vector<os::Point>& out) {
    LaneAtlas* atlas = current();
    return atlas != nullptr && atlas->elementShape(element, out);
}

bool RouteManager::locateOnRoute(std::int32_t& passed, std::int32_t& state,
                                 const std::vector<RoadCandidate>& candidates) {
    if (holder_->route == nullptr) return false;
    CompositeRoute& route = *holder_->route;
    {
        RouteIteratorHolder head = route.createPointIterator(0);
        if (!head.isValid()) return false;
        if (isTargetPoint(head->currentConst())) {
            if (!route.allLegsHavePathCost()) return false;
            passed = 1;
            state = kOnRoute;
            return true;
        }
    }

    std::int64_t sinceProgress = 0;
    if (lastProgressTime_.isValid()) sinceProgress = os::TimeStamp::diffMs(now(true), lastProgressTime_);
    if (sinceProgress < 0) sinceProgress = 0;
    const double window = std::max(static_cast<double>(sinceProgress) *
                                       recentSpeed(application_, kSpeedFixes) * 5.0 / 18.0 * 0.001,
                                   kSearchWindowMetres);

    bool matched = false;
    for (const RoadCandidate& candidate : candidates) {
        const auto element = static_cast<std::int32_t>(candidate.element.element);
        RouteIteratorHolder walk = route.createPointIterator(0);
        if (!walk.isValid()) return false;
        RoutePoint first = walk->currentConst();
        RoutePoint previous = progressed_ ? currentPoint_ : first;
        if (!isGraphPoint(first)) return false;
        std::int32_t i = 0;
        std::int32_t firstMiss = -1;
        double walked = 0.0;
        bool match = false;
        while (walked < window && walk->next() && walk.isValid()) {
            const RoutePoint& p = walk->currentConst();
            if (!isGraphPoint(p) && !isTargetPoint(p)) return false;
            walked += first.value32;
            if (isTargetPoint(previous)) {
                match = sameSpot(p, candidate.segmentEnd);
            } else if (previous.elementId == element && element != -1) {
                match = sameSpot(p, candidate.segmentEnd) || sameSpot(previous, candidate.segmentStart);
                if (!match && firstMiss == -1) firstMiss = i;
            } else if (previous.elementId != -1) {
                onElementMismatch(previous.elementId, element);
            }
            // Standing on the junction the route starts at or a target lies
            // at, the vehicle can be matched on any of its roads, and
            // standing inside a road on either way of it: it is still
            // there, short of first.
            if (!match && (isTargetPoint(previous) || (i == 0 && !progressed_)) &&
                standingAt(first, candidate)) {
                passed = i;
                match = true;
                break;
            }
            if (match) {
                // first goes with the points behind once the vehicle has
                // reached it on the segment: the route's head must be the
                // first point ahead, since the distances ahead are measured
                // from the position to it.
                passed = (i == 0 && !progressed_) || reachedOnSegment(first, candidate) ? i + 1 : i;
                break;
            }
            if (isTargetPoint(previous)) break;
            previous = first;
            first = p;
            ++i;
        }
        if (!match && firstMiss != -1) {
            passed = firstMiss == 0 && !progressed_ ? 1 : firstMiss;
            match = true;
        }
        if (match) {
            RouteIteratorHolder next = route.createPointIterator(passed + 1);
            if (next.isValid() && isTargetPoint(next->currentConst()) &&
                os::geo::distance(spotOf(next->currentConst()), candidate.projected) < kTargetSnapMetres)
                ++passed;
            matched = true;
            break;
        }
    }
    state = matched ? kOnRoute : kOffRoute;
    return true;
}

bool RouteManager::straightProgress(const os::Point& pos, std::uint32_t& n) {
    if (holder_->route == nullptr) return false;
    bool answer = false;
    bool hasSecond = false;
    {
        RouteIteratorHolder second = holder_->route->createPointIterator(1);
        hasSecond = second.isValid();
    }
    float first = 0.0f;
    float second = 0.0f;
    passedSector(0, first, second);
    std::uint32_t k = 1;
    for (RouteIteratorHolder points = holder_->route->createPointIterator(0); points.isValid();
         points->next(), ++k) {
        const RoutePoint& point = points->currentConst();
        if (isTargetPoint(point)) {
            if (os::geo::distance(spotOf(point), pos) >= kTargetRadiusMetres) break;
            n = k;
            answer = true;
        } else if (isGraphPoint(point)) {
            break;
        } else if (progressed_ || (answer && hasSecond)) {
            const float b = normalisedDegrees(os::geo::bearing(spotOf(point), pos));
            if (insideSector(b, first, second)) break;
            n = k;
            answer = true;
            passedSector(static_cast<std::int32_t>(k), first, second);
        }
    }
    return answer;
}

void RouteManager::passedSector(std::int32_t k, float& first, float& second) {
    first = second = 0.0f;
    if (holder_->route == nullptr) return;
    RouteIteratorHolder bIt = holder_->route->createPointIterator(k);
    if (!bIt.isValid()) return;
    const RoutePoint b = bIt->currentConst();
    RoutePoint a = b;
    if (k > 0) {
        RouteIteratorHolder aIt = holder_->route->createPointIterator(k - 1);
        if (aIt.isValid()) a = aIt->currentConst();
    } else if (progressed_) {
        a = currentPoint_;
    }
    bIt->next();
    const bool hasC = bIt.isValid();
    const RoutePoint c = hasC ? bIt->currentConst() : b;
    if (hasC && (k > 0 || progressed_)) {
        const float d = pointBearing(a, b);
        const float e = pointBearing(b, c);
        float f = std::fmod(e - d + 540.0f, 360.0f) - 180.0f;
        if (f >= 180.0f) f -= 360.0f;
        if (f <= 0.0f) {
            first = d + 90.0f;
            second = e - (f + 180.0f) / 2.0f;
        } else {
            first = e + (180.0f - f) / 2.0f;
            second = d - 90.0f;
        }
    } else {
        second = pointBearing(b, c) - 90.0f;
        first = second + 180.0f;
    }
    first = normalisedDegrees(first);
    second = normalisedDegrees(second);
}

void RouteManager::advance(std::uint32_t n) {
    if (n == 0 || holder_->route == nullptr) return;
    progressed_ = true;
    std::uint32_t legs = 0;
    {
        os::MutexLock guard(lock_);
        CompositeRoute::LegList passedLegs;
        holder_->route->advance(n, legs, passedLegs, &currentPoint_);
        if (legs > 0) {
            if (service_ != nullptr && queue_ != nullptr)
                service_->notifyPointsPassed(*queue_, static_cast<std::int32_t>(legs));
            viaSoundPlayed_ = false;
            if (holder_->passedRoute == nullptr)
                holder_->passedRoute.reset(new (std::nothrow) CompositeRoute);
            // Without memory for the driven legs only the driven-legs list
            // is shorter; following goes on.
            if (holder_->passedRoute != nullptr)
                for (std::unique_ptr<Route>& leg : passedLegs)
                    holder_->passedRoute->appendLegOnly(std::move(leg));
        }
    }
    announcer_.progress().passed(n);
    lastProgressTime_ = now(true);
    const std::vector<app::RouteManagerListener*> told = listeners_;
    for (app::RouteManagerListener* listener : told)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onRouteAdvanced(static_cast<std::int32_t>(n), static_cast<std::int32_t>(legs));
    redraw();
}

void RouteManager::detour(std::unique_ptr<os::Functor> completion, bool newRoute) {
    if (!hasRoute()) return;
    app::RoutePlanPoint start;
    adoptStartPoint(start, startPointFor(start));
    RouteIteratorHolder target;
    getRoutePoint(target, 0);
    if (!target.isValid()) return;
    app::RoutePlanPoint destination;
    target->currentConst().toPlanPoint(destination);
    app::RouteOptions options = app::RouteOptions::fromSettings();

    if (keepsRouteTail(start.position())) preferRouteTail(options);
    calculate(DetourRequest::create(start, destination, options, std::move(completion)),
              newRoute ? kNewRoute : kRecalculation);
    redraw();
}

bool RouteManager::keepsRouteTail(const os::Point& start) {
    const os::DateTime local = now(false);
    offRouteTimes_.erase(std::remove_if(offRouteTimes_.begin(), offRouteTimes_.end(),
                                        [&local](const os::DateTime& t) {
                                            return os::TimeStamp::diffMs(local, t) > kOffRouteWindowMs;
                                        }),
                         offRouteTimes_.end());
    return offRouteTimes_.size() < kOffRouteEvents ||
           os::geo::distance(start, plannerStart_) < kPlannerStartMetres;
}

void RouteManager::collectUserJam(std::uint32_t metres) {
    std::vector<std::int32_t>& slot = userJams_[userJamIndex_];
    slot.clear();
    userJamIndex_ = (userJamIndex_ + 1) % 5;
    if (holder_->route == nullptr) return;
    std::uint64_t walked = 0;
    std::int32_t previous = -1;
    bool first = true;
    for (RouteIteratorHolder points = holder_->route->createPointIterator(0);
         points.isValid() && walked < metres; points->next()) {
        const RoutePoint& point = points->currentConst();
        if ((first || point.elementId != previous) && point.elementId != -1) slot.push_back(point.elementId);
        first = false;
        previous = point.elementId;
        walked += static_cast<std::uint64_t>(std::max(point.value32, 0));
    }
}

bool RouteManager::userJam(std::uint32_t metres) {
    if (settings::Settings::instance().RoutingOptimization.get() == 1) return false;
    app::UserJamSource* module = userJamModule(application_);
    if (module == nullptr) return false;
    app::OpenedMap* atlas = app::currentMap();
    if (atlas == nullptr || (atlas->routingCapabilities(app::RouteOptions()) & kUserJamCapability) == 0)
        return false;
    for (const std::vector<std::int32_t>& slot : userJams_)
        for (std::int32_t id : slot) module->setJamValue(id, 0);
    collectUserJam(metres);
    os::Log::printf(u"route: Applying user jam.");
    for (const std::vector<std::int32_t>& slot : userJams_)
        for (std::int32_t id : slot) module->setJamValue(id, kUserJamStatus);
    module->applyPendingData();
    return true;
}

}  // namespace guidance
