/*
 * Turns incoming fixes into the position, heading and speed to show at a given moment. onFix()
 * hands a fix with a position to update(), which keeps it and its predecessor in current_ and
 * previous_ and tells the followers and the map window. Match requests go through computeMatch():
 * near a route the position is snapped to it or, with extrapolation on, walked along its polyline;
 * elsewhere currentLocked() gives the free position. Fixes, match and follower share lock_, which
 * the entry points take and the helpers expect to be held. Requests change state too, since
 * corrections fade and the follower moves on.
 */
#include "gps/pipeline/FixHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/map/MapWindowSeam.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "gps/pipeline/FixFollowers.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "render/view/MapViewport.h"
#include "settings/MapViewFacts.h"
#include "settings/Settings.h"

namespace gps {

namespace {

using app::GpsFix;

constexpr double kHistoryRadiansPerDegree = 3.14159265358979323846 / 180.0;
// The demo track source, whose replay the speed multiplier speeds up.
constexpr std::uint32_t kHistoryDemoTrackSource = 3;
// A route follower never walks further than this many elements in one
// request, however the route repeats itself.
constexpr int kHistoryMostElementsPerWalk = 1000;

bool historySamePoint(const RoutePolylinePoint& a, const os::Point& b) { return a.x == b.x && a.y == b.y; }

os::Point historyPoint(const RoutePolylinePoint& p) { return os::Point{p.x, p.y}; }

// Into [0, 360].
float historyHeadingInRange(float heading) {
    // One turn at most is added or taken: -10 becomes 350 and 370 becomes 10, while 360 stays 360.
    if (heading < 0.0f) heading += 360.0f;
    if (heading > 360.0f) heading -= 360.0f;
    return heading;
}

std::int32_t historyRoundedUnits(double value) {
    // Clamped before the cast, so a long extrapolation stops at the edge of the 32-bit range
    // instead of wrapping.
    return static_cast<std::int32_t>(std::clamp(std::lround(value), -2147483647L - 1, 2147483647L));
}

// Milliseconds from earlier to later on the wrapping tick counter; 0 when
// later is not later.
std::uint32_t historyTicksSince(std::uint32_t earlier, std::uint32_t later) {
    // The unsigned difference read as signed survives the wrap: from 0xFFFFFFF0 to 0x10 gives 32,
    // and from 10 back to 5 gives -5, hence 0.
    const auto d = static_cast<std::int32_t>(later - earlier);
    return d > 0 ? static_cast<std::uint32_t>(d) : 0u;
}

}  // namespace

// Linear in the longer axis of the segment: from (0, 0) with value 100 to (10, 40) with value 200,
// a point at y 10 gets 100 + 100 * 10 / 40 = 125. The point is expected between the two ends.
std::int32_t interpolateRouteValue(const RoutePolylinePoint& a, const RoutePolylinePoint& b,
                                   const os::Point& p) {
    if (a.value == b.value) return a.value;
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    // The longer axis has the finer steps, and it is zero only when both ends coincide.
    const bool byY = std::llabs(dy) >= std::llabs(dx);
    const std::int64_t span = byY ? dy : dx;
    // A segment of one point has no place along it.
    if (span == 0) return a.value;
    const std::int64_t along = byY ? std::int64_t{p.y} - a.y : std::int64_t{p.x} - a.x;
    // Differences of two 32-bit words multiply beyond 64 bits; the value
    // lies between the two ends, so the result fits again.
    const __int128 step = static_cast<__int128>(std::int64_t{b.value} - a.value) * along / span;
    return static_cast<std::int32_t>(a.value + static_cast<std::int64_t>(step));
}

FixHistory::FixHistory(FixHistoryEnvironment environment)
    : environment_(environment), route_(environment.route != nullptr ? *environment.route : ownRoute_) {
    // Done in the body, after environment_ is set, because the calculation reads the application
    // from it.
    speedMultiplier_ = computeSpeedMultiplier();
}

FixHistory::~FixHistory() = default;

// --- Fixes -------------------------------------------------------------------------------------

void FixHistory::onFix(const GpsFix& fix) {
    // An empty fix clears everything, even while a matched road holds the position.
    if (fix.isEmpty()) {
        reset();
        return;
    }
    try {
        bool matched = false;
        {
            // Held just for this read; update() and reset() take the lock themselves.
            os::MutexLock hold(lock_);
            matched = matched_.onMatchedRoad;
        }
        // On a matched road the route holds the position; only a fix good
        // in three dimensions may move it off.
        if (matched && !GpsFix::is3D(fix)) return;
        // Degrees become map units here, with longitude as x and latitude as y. The validity bits
        // travel as separate flags, so update() can keep an old value where the fix brings none.
        if ((fix.flags & GpsFix::FIX_POSITION) != 0) {
            update(os::Point{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)},
                   fix.heading, (fix.flags & GpsFix::FIX_HEADING) != 0, fix.speed,
                   (fix.flags & GpsFix::FIX_SPEED) != 0, fix.time, (fix.flags & GpsFix::FIX_TIME) != 0);
        } else if (processorHasPosition()) {
            // Reached for a fix without a position while the processor's published fix still has
            // one.
            reset();
        }
    } catch (const os::Exception&) {
        // The fix is lost; the state stays as it was.
    }
}

void FixHistory::update(const os::Point& position, float heading, bool headingValid, float speed,
                        bool speedValid, const os::DateTime& time, bool timeValid) {
    // Set when the position or the stored heading differs from before. A new speed or time alone
    // tells nobody.
    bool changed = false;
    {
        os::MutexLock hold(lock_);
        settings::Settings& s = settings::Settings::instance();
        os::Point shown;
        float h = 0, v = 0;
        bool hv = false, sv = false;
        // Asked while current_ is still the old fix, so shown is the place extrapolated from it up
        // to now. The difference to the new fix becomes the correction: shown at x 1050 and a fix
        // at 1000 give 50, and the drawn position starts at 1050 and glides to the new course
        // instead of jumping.
        if (s.GpsEnableExtrapolation.get() && currentLocked(shown, h, v, sv, hv))
            correction_ = os::Point{shown.x - position.x, shown.y - position.y};
        // Must come before the changes below; the turn rate and the speed trend are taken from the
        // two states.
        previous_ = current_;
        // The first position after none counts too, also one at (0, 0),
        // where the cleared state already stands.
        if (!hasPosition_ || position.x != current_.position.x || position.y != current_.position.y) {
            hasPosition_ = true;
            current_.position = position;
            changed = true;
            if (s.KeepVisible.get() && (s.MapXc.get() == 0 || s.MapYc.get() == 0)) {
                // The shared view's centre, kept as the map window keeps it.
                const os::Point& center = render::MapViewport::main().center;
                settings::storeMapCenter(s, center.x, center.y);
            }
        }
        // A heading is stored only with a speed above kMovingKmh. At a slower speed the earlier
        // heading stays, so the direction of a standing receiver does not swing about.
        if (!headingValid) {
            if (speedValid) current_.speed = speed;
        } else if (speedValid) {
            if (speed > kMovingKmh) {
                const float inRange = historyHeadingInRange(heading);
                if (inRange != current_.heading) changed = true;
                current_.heading = inRange;
            }
            current_.speed = speed;
        }
        if (timeValid) current_.time = time;
        // The local arrival time, from which extrapolation counts; it is renewed even when the
        // position is the same.
        current_.tick = os::getTickCount();
        current_.speedValid = speedValid;
        current_.headingValid = headingValid;
        current_.timeValid = timeValid;
    }
    // The lock is released by now, so followers and the map window run without it and can query
    // this history.
    if (!changed) return;
    tellFixFollowers(&FixFollower::onPositionChanged);
    app::Application* a = application();
    if (app::MapWindowSeam* window = a != nullptr ? a->mapWindow() : nullptr) window->onPositionChanged();
}

app::Application* FixHistory::application() const {
    return environment_.application != nullptr ? environment_.application : app::Application::instance();
}

// An access given in the environment goes before the application's; the result may be null, which
// the callers check.
app::FixProcessorAccess* FixHistory::processor() const {
    if (environment_.processor != nullptr) return environment_.processor;
    app::Application* a = application();
    return a != nullptr ? a->fixProcessorAccess() : nullptr;
}

bool FixHistory::processorHasPosition() { return (currentFixFlags() & GpsFix::FIX_POSITION) != 0; }

void FixHistory::reset() {
    os::MutexLock hold(lock_);
    // Both states go together, or the first fix afterwards would take a turn rate from a position
    // before the loss.
    current_ = FixState();
    previous_ = FixState();
    hasPosition_ = false;
    matched_.elementId = -1;
    correction_ = os::Point{0, 0};
    // With this false, the next extrapolation starts from a zero correction.
    extrapolated_ = false;
    extrapolationTick_ = 0;
    clearFollower();
}

// --- The present position ------------------------------------------------------------------------

bool FixHistory::getCurrent(os::Point& position, float& heading, float& speed, bool& speedValid,
                            bool& headingValid) {
    os::MutexLock hold(lock_);
    return currentLocked(position, heading, speed, speedValid, headingValid);
}

// The caller holds lock_. With extrapolation on this is no plain read: it ages correction_ by the
// time since the last call. Two calls 500 ms apart scale it by 0.61 each, together 0.37, the same
// as one call after 1000 ms.
bool FixHistory::currentLocked(os::Point& position, float& heading, float& speed, bool& speedValid,
                               bool& headingValid) {
    // The outputs are filled even when this is false; the result alone says whether they describe
    // a present position.
    const bool held = hasPosition_ && processorHasPosition();
    speed = current_.speed;
    speedValid = current_.speedValid;
    if (!settings::Settings::instance().GpsEnableExtrapolation.get()) {
        position = current_.position;
        heading = current_.heading;
        headingValid = current_.headingValid;
        return held;
    }
    const std::uint32_t now = os::getTickCount();
    // Seconds since the last fix arrived, by the local tick counter; dtFix below comes from the
    // times within the fixes and stays 0 unless both have one.
    const double dt = static_cast<double>(historyTicksSince(current_.tick, now)) * 0.001;
    const double dtFix =
        current_.timeValid && previous_.timeValid
            ? static_cast<double>(os::TimeStamp::diffMs(current_.time, previous_.time)) * 0.001
            : 0.0;

    position = current_.position;
    if (hasPosition_ && current_.headingValid && current_.speedValid) {
        // From km/h to metres per second, with 0 at kMovingKmh or less. The heading counts
        // clockwise from north, so sine gives east: 36 km/h at 90 degrees is 10 m/s, 5 metres east
        // after half a second.
        const double v = current_.speed > kMovingKmh ? current_.speed / 3.6 : 0.0;
        const double angle = current_.heading * kHistoryRadiansPerDegree;
        const double east = v * std::sin(angle) * dt;
        const double north = v * std::cos(angle) * dt;
        const std::uint32_t sinceLast = historyTicksSince(extrapolationTick_, now);
        // The correction fades by a factor e per second. After a pause of kCorrectionLifeMs or
        // more it is dropped, since nobody saw the place it should lead away from.
        if (extrapolated_ && sinceLast < kCorrectionLifeMs) {
            const double decay = std::exp(-static_cast<double>(sinceLast) * 0.001);
            correction_ = os::Point{historyRoundedUnits(correction_.x * decay),
                                    historyRoundedUnits(correction_.y * decay)};
        } else {
            correction_ = os::Point{0, 0};
        }
        extrapolationTick_ = now;
        extrapolated_ = true;
        const std::int32_t dy = os::geo::metresToUnits(static_cast<float>(north));
        // East in units of the equator, widened by 1 / cos(latitude) in Q15.
        const std::int32_t cosine = os::fixedCos(current_.position.y);
        // Held in 64 bits because the product with 0x8000 can exceed 32. At 60 degrees latitude
        // the cosine is 0x4000, so the east step doubles; at a pole, with cosine 0, there is none.
        const std::int64_t eastUnits = os::geo::metresToUnits(static_cast<float>(east));
        const std::int64_t dx = cosine != 0 ? eastUnits * 0x8000 / cosine : 0;
        position =
            os::Point{historyRoundedUnits(static_cast<double>(current_.position.x) + dx + correction_.x),
                      historyRoundedUnits(static_cast<double>(current_.position.y) + dy + correction_.y)};
    }

    if (current_.headingValid && previous_.headingValid) {
        float g = current_.heading - previous_.heading;
        float h = current_.heading;
        // Without a turn or a time between the fixes the current heading stands, which also keeps
        // dtFix from dividing by zero.
        if (std::fabs(g) >= 0.000001f && std::fabs(dtFix) >= 0.000001) {
            // The turn goes the short way round: from 350 to 10, g is -340 and becomes 20. With
            // fixes one second apart the heading starts at 350, is 360 after half a second and
            // reaches 10 after one, then turns on at that rate.
            if (g >= 180.0f) g -= 360.0f;
            if (g < -180.0f) g += 360.0f;
            h = static_cast<float>(previous_.heading + g / dtFix * dt);
        }
        heading = historyHeadingInRange(h);
        headingValid = true;
    } else if (current_.headingValid) {
        heading = current_.heading;
        headingValid = true;
    } else {
        heading = 0;
        headingValid = false;
    }
    return held;
}

// --- The matched position ------------------------------------------------------------------------

MatchedPosition FixHistory::getMatchedPosition(std::uint32_t bits) {
    os::MutexLock hold(lock_);
    // A held snapshot answers whatever bits ask for, as it was computed with all of them.
    if (cachedMatch_) return *cachedMatch_;
    return computeMatch(bits);
}

MatchedPosition FixHistory::refreshMatch() {
    os::MutexLock hold(lock_);
    const MatchedPosition record = computeMatch(MatchedPosition::kAll);
    // The matched heading replaces the measured one, so later extrapolation and the follower's
    // angle test start from the direction of the road.
    current_.heading = record.heading;
    return record;
}

// The caller holds lock_. The bits name the wanted fields, and the flags of the result tell which
// were provided.
MatchedPosition FixHistory::computeMatch(std::uint32_t bits) {
    // The outputs are cleared; the element the follower reached stays.
    const std::int32_t element = matched_.elementId;
    matched_ = MatchedPosition();
    matched_.elementId = element;
    const std::uint32_t lockOnRoad = settings::Settings::instance().LockOnRoad.get();
    RouteCandidate candidate;
    // LockOnRoad is the distance limit, with 0 for off. The comparison is strict: at a limit of 50
    // a candidate at 49.9 is taken and one at 50 is not.
    if (lockOnRoad != 0 && route_.mapOpen() && route_.findRouteCandidate(candidate) &&
        candidate.distance < static_cast<float>(lockOnRoad)) {
        matched_.onMatchedRoad =
            candidate.hasData && candidate.data.firstWord == RoadElementData::kMatchedRoadWord;
        matched_.flags |= bits & MatchedPosition::kMapChecked;
        constexpr std::uint32_t kAlongRoute = MatchedPosition::kAll & ~MatchedPosition::kMapChecked;
        // A request for kMapChecked alone ends here, without moving the follower.
        if ((bits & kAlongRoute) != 0) {
            if (settings::Settings::instance().GpsEnableExtrapolation.get())
                follow(candidate, bits);
            else
                snap(candidate, bits);
        }
        return matched_;
    }
    unsnapped(bits);
    return matched_;
}

void FixHistory::unsnapped(std::uint32_t bits) {
    os::Point position;
    float heading = 0, speed = 0;
    bool speedValid = false, headingValid = false;
    const bool held = currentLocked(position, heading, speed, speedValid, headingValid);
    matched_.position = position;
    matched_.heading = heading;
    matched_.speed = speed;
    // Position, heading and speed are flagged by their validity, whether or not bits asked for
    // them; the route heading is looked up on request.
    if (held) matched_.flags |= MatchedPosition::kPosition;
    if (headingValid) matched_.flags |= MatchedPosition::kHeading;
    if (speedValid) matched_.flags |= MatchedPosition::kSpeed;
    if ((bits & MatchedPosition::kRouteHeading) != 0) {
        float along = 0;
        if (route_.headingAlongRoute(along)) {
            matched_.routeHeading = along;
            matched_.flags |= MatchedPosition::kRouteHeading;
        }
    }
}

void FixHistory::snap(const RouteCandidate& candidate, std::uint32_t bits) {
    const RoadElementData& data = candidate.data;
    // On a matched road the element's own speed goes before the measured one.
    if (matched_.onMatchedRoad && data.speed() != 0)
        matched_.speed = static_cast<float>(data.speed());
    else if ((bits & MatchedPosition::kSpeed) != 0 && current_.speedValid)
        matched_.speed = current_.speed;
    matched_.position = candidate.projection;
    if ((bits & MatchedPosition::kRouteValue) != 0 && candidate.hasData) {
        const std::vector<RoutePolylinePoint>& line = data.polyline;
        // Finds the candidate's segment by its exact end points, in the polyline's direction. If
        // it is not there, neither the element nor the route value is set.
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            if (!historySamePoint(line[i], candidate.segmentStart) ||
                !historySamePoint(line[i + 1], candidate.segmentEnd))
                continue;
            matched_.elementId = candidate.elementId;
            std::int32_t nextId = -1;
            RoadElementData next;
            // On the last matched element before another kind of road the route value stays
            // cleared.
            const bool leavesMatchedRoad = matched_.onMatchedRoad &&
                                           route_.nextRoadElement(candidate.elementId, nextId, next) &&
                                           next.firstWord != RoadElementData::kMatchedRoadWord;
            if (!leavesMatchedRoad)
                matched_.routeValue = interpolateRouteValue(line[i], line[i + 1], candidate.projection);
            break;
        }
    }
    if ((bits & (MatchedPosition::kHeading | MatchedPosition::kRouteHeading)) != 0) {
        // The direction of the segment, not of the receiver, so the heading is steady along a
        // straight stretch.
        const float along = os::geo::bearing(candidate.segmentStart, candidate.segmentEnd);
        matched_.heading = along;
        matched_.routeHeading = along;
    }
    matched_.flags |= bits & (MatchedPosition::kAll & ~MatchedPosition::kMapChecked);
}

void FixHistory::follow(const RouteCandidate& candidate, std::uint32_t bits) {
    const std::uint32_t now = os::getTickCount();
    const RoadElementData& data = candidate.data;
    float v = 0;
    if (matched_.onMatchedRoad && data.speed() != 0) {
        // Nine tenths of the element's speed: 100 gives 90.
        v = 0.9f * static_cast<float>(data.speed());
    } else if (current_.speedValid) {
        v = current_.speed;
    } else {
        // Without a speed there is nothing to walk with, so the position rests on the projection.
        snap(candidate, bits);
        return;
    }
    matched_.flags |= bits & MatchedPosition::kSpeed;

    std::uint32_t m = 0;
    const bool matchedBefore = route_.lastMatchTick(m);
    const std::uint32_t d = matchedBefore ? now - m : 0;
    // When the last match is older than kTrendAfterMs, the speed follows the trend of the last two
    // fixes. From 50 to 56 km/h in 1000 ms is 0.006 per ms, so 2000 ms after the match 56 becomes
    // 68. It never falls below 0.
    if (d > kTrendAfterMs && !matched_.onMatchedRoad) {
        float rate = 0;
        const auto ticks = static_cast<std::int32_t>(current_.tick - previous_.tick);
        if (std::fabs(current_.speed - previous_.speed) >= 0.1f && ticks > 0)
            rate = (current_.speed - previous_.speed) / static_cast<float>(ticks);
        v += rate * static_cast<float>(d);
        if (v <= 0) v = 0;
        // Restarts the follower's clock: the way walked at the old speed moves into its
        // correction, and the new speed counts from now.
        m = now;
    }
    matched_.speed = v;
    constexpr std::uint32_t kMoving = MatchedPosition::kPosition | MatchedPosition::kRouteValue |
                                      MatchedPosition::kHeading | MatchedPosition::kRouteHeading;
    // A request for the speed alone leaves the follower where it is.
    if ((bits & kMoving) == 0) return;

    followerUpdate(candidate.segmentStart, candidate.projection, candidate.segmentEnd, m, v,
                   current_.heading);
    if (!following_) {
        matched_.elementId = candidate.elementId;
        // The stored points do not contain the candidate's segment, so the follower starts afresh
        // on the candidate's own polyline. Clearing first keeps the old points from being joined
        // to it.
        clearFollower();
        if (candidate.hasData) appendPolyline(data.polyline, 0);
        followerUpdate(candidate.segmentStart, candidate.projection, candidate.segmentEnd, m, v,
                       current_.heading);
        if (!following_) {
            const std::uint32_t kept = matched_.flags & MatchedPosition::kMapChecked;
            const bool onRoad = matched_.onMatchedRoad;
            // The element's polyline is missing or lacks the segment: the free position is given
            // instead, and the two facts about the match are put back.
            unsnapped(bits);
            matched_.flags |= kept;
            matched_.onMatchedRoad = onRoad;
            return;
        }
    }

    os::Point position;
    std::int32_t value = 0;
    walk(now, position, value);
    // While the walk runs off the stored points, the next element is appended and the walk
    // repeated from the anchor, now with more line ahead.
    for (int step = 0; atEnd_ && step < kHistoryMostElementsPerWalk; ++step) {
        std::int32_t nextId = -1;
        RoadElementData next;
        if (!route_.nextRoadElement(matched_.elementId, nextId, next) ||
            (matched_.onMatchedRoad && next.firstWord != RoadElementData::kMatchedRoadWord)) {
            // The end of the road the position may be held on.
            matched_.speed = 0;
            break;
        }
        matched_.elementId = nextId;
        // From index 1, so the joining segment runs from the last stored point to the new
        // element's second point.
        appendPolyline(next.polyline, 1);
        walk(now, position, value);
    }
    matched_.position = position;
    matched_.routeValue = value;
    if ((bits & (MatchedPosition::kHeading | MatchedPosition::kRouteHeading)) != 0) {
        // The walk's segment, not the anchor's, gives the heading, so it turns with the bends
        // already passed.
        const std::size_t i = static_cast<std::size_t>(walkIndex_);
        if (i + 1 < points_.size()) {
            const float along = os::geo::bearing(historyPoint(points_[i]), historyPoint(points_[i + 1]));
            matched_.heading = along;
            matched_.routeHeading = along;
        }
    }
    matched_.flags |= bits & (MatchedPosition::kAll & ~MatchedPosition::kMapChecked);
}

// --- The route follower --------------------------------------------------------------------------

std::int32_t FixHistory::computeSpeedMultiplier() const {
    settings::Settings& s = settings::Settings::instance();
    if (s.GpsSource.get() != kHistoryDemoTrackSource) return 1;
    app::Application* application =
        environment_.application != nullptr ? environment_.application : app::Application::instance();
    app::GpsControllerSeam* controller = application != nullptr ? application->gpsController() : nullptr;
    // An active route demo is replayed without the multiplier, whatever the demo speed says.
    if (controller != nullptr && controller->isRouteDemoActive()) return 1;
    const std::uint32_t exponent = s.GpsDemoSpeed.get();
    // A power of two: 3 gives 8 times. From 32 on the shift would be undefined, so 0 is returned
    // and the follower stands still.
    return exponent >= 32 ? 0 : static_cast<std::int32_t>(std::uint32_t{1} << exponent);
}

void FixHistory::clearFollower() {
    points_.clear();
    anchor_ = RoutePolylinePoint();
    segmentIndex_ = walkIndex_ = 0;
    anchorTick_ = 0;
    followerSpeed_ = 0;
    followerCorrection_ = 0;
    following_ = false;
    atEnd_ = false;
    // Read anew here, so a changed demo speed takes effect when the follower is next cleared.
    speedMultiplier_ = computeSpeedMultiplier();
}

// Ties the follower to a match: a and b are the ends of the matched segment, p the projection on
// it. Afterwards following_ is false if the stored points lack that segment, which makes follow()
// load a new polyline.
void FixHistory::followerUpdate(const os::Point& a, const os::Point& p, const os::Point& b,
                                std::uint32_t matchTick, float speed, float heading) {
    if (points_.size() < 2) {
        following_ = false;
        return;
    }
    if (following_ && historySamePoint(anchor_, p)) {
        if (matchTick == anchorTick_) return;
        // The projection is the same, so the measured way is 0. This must precede the next two
        // lines, because it reckons with the old anchor tick and the old speed.
        renewCorrection(0, matchTick);
        anchorTick_ = matchTick;
        setFollowerSpeed(speed, heading, p);
        return;
    }
    std::int32_t found = -1;
    // Searched from the end, so where the route passes a segment twice the later passage is taken.
    for (std::size_t i = points_.size() - 1; i > 0; --i) {
        if (historySamePoint(points_[i - 1], a) && historySamePoint(points_[i], b)) {
            found = static_cast<std::int32_t>(i - 1);
            break;
        }
    }
    if (found < 0) {
        following_ = false;
        return;
    }
    const std::int32_t oldSegment = segmentIndex_;
    segmentIndex_ = found;
    if (following_) {
        // Metres from the old anchor to the new one along the line, negative when the match went
        // back. anchor_ must still be the old one, so it is replaced last.
        const float measured =
            alongPolyline(segmentIndex_, p) - alongPolyline(oldSegment, historyPoint(anchor_));
        renewCorrection(measured, matchTick);
    }
    walkIndex_ = segmentIndex_;
    anchorTick_ = matchTick;
    setFollowerSpeed(speed, heading, p);
    following_ = true;
    const RoutePolylinePoint& start = points_[static_cast<std::size_t>(segmentIndex_)];
    const RoutePolylinePoint& end = points_[static_cast<std::size_t>(segmentIndex_) + 1];
    anchor_ = RoutePolylinePoint{p.x, p.y, interpolateRouteValue(start, end, p)};
}

// Metres along the polyline from its first point to point, which lies on
// the segment that starts at index segment.
float FixHistory::alongPolyline(std::int32_t segment, const os::Point& point) const {
    float metres = 0;
    for (std::int32_t i = 0; i < segment; ++i)
        metres += os::geo::distance(historyPoint(points_[static_cast<std::size_t>(i)]),
                                    historyPoint(points_[static_cast<std::size_t>(i) + 1]));
    return metres + os::geo::distance(historyPoint(points_[static_cast<std::size_t>(segment)]), point);
}

void FixHistory::renewCorrection(float measured, std::uint32_t matchTick) {
    // Metres walked since the old anchor, less the metres measured, plus what is left of the old
    // correction. At 72 km/h, 1000 ms make 20 metres; if the match moved 15, the correction is 5
    // and the next walk starts 5 metres past the new anchor, where the last one stood.
    const std::uint32_t e = historyTicksSince(anchorTick_, matchTick);
    float old = followerCorrection_;
    if (old != 0) old *= static_cast<float>(std::exp(-static_cast<double>(e) * 0.001));
    followerCorrection_ = static_cast<float>(e) * followerSpeed_ / 3600.0f - measured + old;
    if (std::fabs(followerCorrection_) < 0.1f) followerCorrection_ = 0;
}

void FixHistory::setFollowerSpeed(float speed, float heading, const os::Point& p) {
    std::size_t i = static_cast<std::size_t>(segmentIndex_);
    // A projection on the end of its segment goes by the next one's way.
    while (i + 2 < points_.size() && historySamePoint(points_[i + 1], p)) ++i;
    // Needs a point after i, which holds because segmentIndex_ always starts a stored segment.
    const float bearing = os::geo::bearing(historyPoint(points_[i]), historyPoint(points_[i + 1]));
    // Folded into 0..180; a heading that is no number gives no speed.
    float angle = std::fmod(std::fabs(bearing - heading), 360.0f);
    if (!std::isfinite(angle)) angle = 180.0f;
    if (angle > 180.0f) angle = 360.0f - angle;
    const float fast = speed * static_cast<float>(speedMultiplier_);
    // Full speed below 10 degrees, none above 90, and the cosine between: at 60 degrees half the
    // speed. A bearing of 350 against a heading of 10 differs by 340, folded to 20.
    if (angle < 10.0f)
        followerSpeed_ = fast;
    else if (angle > 90.0f)
        followerSpeed_ = 0;
    else
        followerSpeed_ = fast * static_cast<float>(std::cos(angle * kHistoryRadiansPerDegree));
}

void FixHistory::walk(std::uint32_t now, os::Point& position, std::int32_t& value) {
    const std::uint32_t e = historyTicksSince(anchorTick_, now);
    const float decayed = followerCorrection_ * static_cast<float>(std::exp(-static_cast<double>(e) * 0.001));
    // Dropped for later walks once it is under 0.1 metres; this walk still uses the decayed value.
    if (std::fabs(decayed) < 0.1f) followerCorrection_ = 0;
    // Milliseconds times km/h over 3600 are metres. A correction can outweigh them: 500 ms at 72
    // km/h make 10, and -30 decayed to -18.2 leaves -8.2, a walk of 8.2 metres back.
    double remaining = static_cast<double>(e) * followerSpeed_ / 3600.0 + decayed;
    const bool forward = remaining > 0;
    remaining = std::fabs(remaining);
    position = historyPoint(anchor_);
    value = anchor_.value;
    atEnd_ = false;
    // Each walk starts at the anchor, on the anchor's segment, and goes
    // toward its end point (forward) or its start point (back).
    std::size_t i = static_cast<std::size_t>(segmentIndex_);
    RoutePolylinePoint from = anchor_;
    while (remaining > 0) {
        const RoutePolylinePoint& to = points_[forward ? i + 1 : i];
        const double length = os::geo::distance(historyPoint(from), historyPoint(to));
        // The walk ends within this segment: with 10 metres left of 40, f is 0.25 and position and
        // value lie a quarter of the way along. Repeated points have length 0 and are passed over.
        if (length >= remaining) {
            const double f = length > 0 ? remaining / length : 0.0;
            position = os::Point{historyRoundedUnits(from.x + (to.x - static_cast<double>(from.x)) * f),
                                 historyRoundedUnits(from.y + (to.y - static_cast<double>(from.y)) * f)};
            value = static_cast<std::int32_t>(from.value + (to.value - static_cast<double>(from.value)) * f);
            break;
        }
        remaining -= length;
        from = to;
        position = historyPoint(to);
        value = to.value;
        if (forward) {
            // Set only when way is left beyond the last point; follow() then appends more line and
            // walks again.
            if (i + 2 >= points_.size()) {
                atEnd_ = true;
                break;
            }
            ++i;
        } else {
            // Back at the first point: no further to go.
            if (i == 0) break;
            --i;
        }
    }
    walkIndex_ = static_cast<std::int32_t>(i);
}

void FixHistory::appendPolyline(const std::vector<RoutePolylinePoint>& polyline, std::size_t from) {
    if (points_.size() > kTrimPoints) {
        // Keeps the anchor's segment, where walks begin, the walk's own segment and one point
        // before: with indices 40 and 42, 39 points go and the indices become 1 and 3.
        const std::int32_t drop = std::min(segmentIndex_, walkIndex_) - 1;
        if (drop > 0) {
            points_.erase(points_.begin(), points_.begin() + drop);
            segmentIndex_ -= drop;
            walkIndex_ -= drop;
        }
    }
    if (from < polyline.size())
        points_.insert(points_.end(), polyline.begin() + static_cast<std::ptrdiff_t>(from), polyline.end());
    if (points_.capacity() > kShrinkPoints) points_.shrink_to_fit();
    atEnd_ = false;
}

// --- Seams -----------------------------------------------------------------------------------------

bool FixHistory::matchFlag() {
    os::MutexLock hold(lock_);
    // The result of the last match computation; it starts none itself.
    return matched_.onMatchedRoad;
}

app::RoutePrediction FixHistory::predictAlongRoute() {
    // Goes past a held snapshot, so the prediction is for this moment.
    const MatchedPosition record = refreshMatch();
    app::RoutePrediction prediction;
    prediction.x = record.position.x;
    prediction.y = record.position.y;
    prediction.speed = record.speed;
    prediction.heading = record.heading;
    return prediction;
}

app::MatchedFix FixHistory::matchedFix(std::uint32_t fields) {
    app::MatchedFix out;
    MatchedPosition record;
    try {
        // The field bits pass through unchanged, so the constants of MatchedFix and
        // MatchedPosition must agree.
        record = getMatchedPosition(fields);
    } catch (const os::Exception&) {
        // No matched position this time: the asker goes on without one.
        return out;
    }
    out.position = record.position;
    out.heading = record.heading;
    out.routeHeading = record.routeHeading;
    out.flags = record.flags &
                (app::MatchedFix::kPosition | app::MatchedFix::kHeading | app::MatchedFix::kRouteHeading);
    return out;
}

void FixHistory::holdSnapshot(bool hold) {
    os::MutexLock locked(lock_);
    // Dropped first, so a failing computation leaves no old snapshot behind. A held one stays
    // frozen, time and new fixes notwithstanding, until the next call here.
    cachedMatch_.reset();
    if (!hold) return;
    try {
        cachedMatch_ = computeMatch(MatchedPosition::kAll);
    } catch (const os::Exception&) {
        // The frame goes without the snapshot: each layer asks for itself.
    }
}

os::Point FixHistory::lastKnownPosition() {
    app::LastPositionAccess* store = environment_.lastPosition;
    if (store == nullptr) {
        app::Application* a = application();
        store = a != nullptr ? a->lastPositionAccess() : nullptr;
    }
    os::Point out{0, 0};
    // Without a store the result stays (0, 0).
    if (store != nullptr) store->lastKnownPosition(out.x, out.y);
    return out;
}

std::int32_t FixHistory::fixProcessorMode() {
    const app::FixProcessorAccess* fixes = processor();
    // Without a processor there is no position to continue.
    return fixes != nullptr ? fixes->positionState() : GpsFixProcessor::kLost;
}

std::uint32_t FixHistory::currentFixFlags() {
    app::FixProcessorAccess* fixes = processor();
    // Flags of 0 make processorHasPosition() false, so without a processor no position counts as
    // held.
    if (fixes == nullptr) return 0;
    GpsFix fix;
    // Runs under lock_ when currentLocked() asks, so the processor must not wait here for a thread
    // that wants this lock.
    fixes->publishedFix(fix);
    return fix.flags;
}

bool FixHistory::gpsConnected() {
    app::GpsControllerSeam* controller = environment_.gps;
    if (controller == nullptr) {
        app::Application* a = application();
        controller = a != nullptr ? a->gpsController() : nullptr;
    }
    // Tells that the hub runs, not that a position is known.
    return controller != nullptr && controller->isHubRunning();
}

}  // namespace gps
