/*
 * Adds up the bearing changes of a polyline fed point by point, until its length reaches a limit
 * or the caller's mode ends it. addPoint() moves from no point, to a reference direction, to a
 * tracked bearing, and result() combines the tracked bearing with the sense of the accumulated
 * turn. start() supplies the reference direction beforehand; without it, the first long enough
 * step does.
 */
#include "guidance/geo/TurnAccumulator.h"

#include <cmath>

#include "base/geometry/PolygonGeometry.h"
#include "base/system/Geo.h"

namespace guidance {

namespace geo = os::geo;

namespace {

// Shorter steps have no direction of their own.
constexpr float kMinStep = 2.0f;
// Near the approach a step that crosses its line still continues the turn.
constexpr float kNearApproach = 20.0f;

}  // namespace

void TurnAccumulator::start(const os::Point& from, const os::Point& to) {
    started = true;
    referenceBearing = geo::bearing(from, to);
    lastBearing = referenceBearing;
    startFrom = from;
    startTo = to;
    hasStartSegment = true;
}

bool TurnAccumulator::addPoint(const os::Point& p) {
    // A single point has no direction, so the first one is merely stored.
    if (!hasLastPoint) {
        lastPoint = p;
        hasLastPoint = true;
        return true;
    }
    const float d = geo::distance(lastPoint, p);
    distance += d;
    const float b = geo::bearing(lastPoint, p);
    lastBearing = b;
    previousPoint = lastPoint;
    lastPoint = p;
    // Short steps still count towards the distance and set the last bearing, but never touch the
    // turn.
    if (d < kMinStep) return true;

    if (!started) {
        started = true;
        referenceBearing = b;
    } else if (!tracking) {
        tracking = true;
        trackBearing = b;
        turn = geo::angleDifference(b, referenceBearing);
        // Straight back is 180 degrees either way, so the caller's choice decides the sign.
        if (hasStartSegment && p == startFrom) turn = uTurnPositive ? 180.0f : -180.0f;
    } else {
        const float a = geo::angleDifference(trackBearing, referenceBearing);
        const float c = geo::angleDifference(b, referenceBearing);
        // With 30 degrees tracked, a step at 50 continues and adds 20; one at 10 leaves turn and
        // track alone.
        bool continues = (a >= 0 && c >= a) || (a < 0 && c < a);
        if (!continues) {
            const float step = geo::angleDifference(b, trackBearing);
            if (std::fabs(a) < 170.0f && std::fabs(step + a) > 180.0f) {
                // The road turned past the opposite of the reference: keep
                // the sense of the turn and hold the track just short of it.
                turn += step;
                trackBearing = a > 0 ? referenceBearing - 179.0f : referenceBearing + 179.0f;
                if (trackBearing < 0)
                    trackBearing += 360.0f;
                else if (trackBearing > 360.0f)
                    trackBearing -= 360.0f;
            }
            if (distance < kNearApproach && hasStartSegment) {
                os::Point crossing;
                bool onFirst = false;
                bool onSecond = false;
                if (os::geom::intersectLines(startFrom, startTo, previousPoint, p, crossing, onFirst,
                                             onSecond) &&
                    onSecond)
                    continues = true;
            }
        }
        if (continues) {
            turn += geo::angleDifference(b, trackBearing);
            tracking = true;
            trackBearing = b;
        }
    }
    return distance < distanceLimit && (walkToLimit || !started);
}

float TurnAccumulator::result() const {
    if (!started) return 0;
    const float ref = hasReferenceOverride ? referenceOverride : referenceBearing;
    const float cur = tracking ? trackBearing : lastBearing;
    const float diff = geo::angleDifference(cur, ref);
    if (turn == 0) return diff;
    const double sign = turn < 0 ? -1.0 : 1.0;
    // The size comes from the bearings, the sign from the accumulated turn: a difference of -179
    // after a turn of 200 answers 179.
    return static_cast<float>(std::fabs(static_cast<double>(diff)) * sign);
}

}  // namespace guidance
