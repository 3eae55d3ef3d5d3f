#include "base/system/Geo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/IntMath.h"

namespace os {

namespace geo {

namespace {

constexpr double kUnitsPerTurn = 2147483648.0;  // 2^31
// Below this scaled longitude difference (just under 0.3 degrees) the
// bearing is taken on the plane; the great-circle form loses more to its
// rounded products there than the earth's curvature costs.
constexpr std::int32_t kPlanarBearingLimit = 1789569;
// The float radian factor of the degree formulas, so that callers comparing
// distances against a threshold get the same answer everywhere.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr double kMetresPerDegree = 111319.49389102063;
// WGS-84.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.0066943799901413165;

std::int32_t wrappingDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Points at opposite ends of the coordinate range are further apart than the
// integer lengths can hold; such lengths are worked in double instead.
float wideLengthMetres(double dx, std::int64_t dy) {
    return static_cast<float>(std::hypot(dx, static_cast<double>(dy))) * metresPerUnit;
}

}  // namespace

double unitsToDegrees(std::int32_t units) { return static_cast<double>(units) * 360.0 / kUnitsPerTurn; }

std::int32_t degreesToUnits(double degrees) {
    const double units = degrees * 5965232.355555556 + 0.5;  // 2^31 / 360
    if (units != units) return 0;
    if (units >= 2147483647.0) return INT32_MAX;
    if (units < -kUnitsPerTurn) return INT32_MIN;
    // Within range, truncation stepped down below zero is os::doubleToInt's
    // rounding down at a fraction of its cost.
    const auto truncated = static_cast<std::int64_t>(units);
    return static_cast<std::int32_t>(static_cast<double>(truncated) > units ? truncated - 1 : truncated);
}

std::int32_t shiftOneTurn(std::int32_t x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + 0x80000000u);
}

bool isOnEarth(double longitude, double latitude) {
    return longitude >= -180.0 && longitude <= 180.0 && latitude >= -90.0 && latitude <= 90.0;
}

float bearing(const os::Point& a, const os::Point& b) {
    const std::int32_t dx = wrappingDifference(b.x, a.x);
    // mulDiv by 0x8000, which the compiler turns into a shift.
    const auto dxs = static_cast<std::int32_t>(std::int64_t{dx} * os::fixedCos(b.y) / 0x8000);
    std::int32_t angle;
    if (dxs > -kPlanarBearingLimit && dxs < kPlanarBearingLimit) {
        angle = os::fixedBearing(dxs, wrappingDifference(b.y, a.y));
    } else {
        // The initial great-circle bearing with Q30 components.
        std::int32_t s0, c0, sd, cd;
        os::fixedSinCos(a.y, s0, c0);
        os::fixedSinCos(dx, sd, cd);
        const std::int32_t s1 = os::fixedSin(b.y);
        const std::int32_t c1 = os::fixedCos(b.y);
        const std::int32_t east = sd * c1;
        const std::int32_t north = s1 * c0 - os::mulDiv(s0 * c1, cd, 0x8000);
        angle = os::fixedBearing(east, north);
    }
    const std::int64_t clockwise = angle < 0 ? std::int64_t{angle} + 0x80000000LL : angle;
    const auto degrees = static_cast<float>(static_cast<double>(clockwise) * (360.0 / kUnitsPerTurn));
    // Just short of a full turn rounds up to 360 in float; that is north.
    return degrees >= 360.0f ? 0.0f : degrees;
}

float angleDifference(float a, float b) {
    const float d = a - b;
    if (d < -180.0f) return d + 360.0f;
    if (d >= 180.0f) return d - 360.0f;
    return d;
}

float turnAngle(const os::Point& p0, const os::Point& p1, const os::Point& p2) {
    return angleDifference(bearing(p1, p2), bearing(p0, p1));
}

float distanceDegrees(float lon1, float lat1, float lon2, float lat2) {
    const double k = std::cos(static_cast<double>(lat1 * kRadiansPerDegree));
    const double dy = static_cast<double>(lat1 - lat2) * kMetresPerDegree;
    const double dx = static_cast<double>(lon1 - lon2) * k * kMetresPerDegree;
    return static_cast<float>(std::hypot(dx, dy));
}

namespace {

struct EarthPoint {
    double x, y, z, radius;
};

// On the ellipsoid at height 0; radius is the prime vertical's radius of
// curvature.
EarthPoint onEllipsoid(float lon, float lat) {
    const double phi = static_cast<double>(lat * kRadiansPerDegree);
    const double lambda = static_cast<double>(lon * kRadiansPerDegree);
    const double sinPhi = std::sin(phi);
    const double n = kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * sinPhi * sinPhi);
    return {n * std::cos(phi) * std::cos(lambda), n * std::cos(phi) * std::sin(lambda),
            n * (1.0 - kEccentricitySquared) * sinPhi, n};
}

}  // namespace

float ellipsoidDistance(float lon1, float lat1, float lon2, float lat2) {
    const EarthPoint p = onEllipsoid(lon1, lat1);
    const EarthPoint q = onEllipsoid(lon2, lat2);
    const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At the equator an antipode's chord is the first point's diameter, and
    // rounding may take the ratio past 1, where asin has no value.
    const double half = std::min(chord / p.radius * 0.5, 1.0);
    return static_cast<float>(2.0 * p.radius * std::asin(half));
}

float distancePrecise(const os::Point& a, const os::Point& b) {
    return ellipsoidDistance(static_cast<float>(unitsToDegrees(a.x)), static_cast<float>(unitsToDegrees(a.y)),
                             static_cast<float>(unitsToDegrees(b.x)),
                             static_cast<float>(unitsToDegrees(b.y)));
}

float distance(const os::Point& a, const os::Point& b) {
    const auto meanLatitude = static_cast<std::int32_t>((static_cast<std::int64_t>(a.y) + b.y) / 2);
    return distanceWithCos(a, b, os::fixedCos(meanLatitude));
}

float distanceWithCos(const os::Point& a, const os::Point& b, std::int32_t cosine) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    if (!fitsInt32(dx) || !fitsInt32(dy))
        return wideLengthMetres(static_cast<double>(dx) * cosine / 32768.0, dy);
    const auto x = static_cast<std::int32_t>(dx);
    const auto y = static_cast<std::int32_t>(dy);
    std::uint32_t length;
    if (x >= -256 && x <= 256) {
        // The squared cosine as a fraction of 256.
        const auto factor = static_cast<std::uint32_t>((static_cast<std::int64_t>(cosine) * cosine) >> 22);
        length = os::scaledHypot(x, y, factor);
    } else {
        // mulDiv by 0x8000, which the compiler turns into a shift.
        length = os::hypot(static_cast<std::int32_t>(std::int64_t{x} * cosine / 0x8000), y);
    }
    return static_cast<float>(length) * metresPerUnit;
}

float distanceUnscaled(const os::Point& a, const os::Point& b) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    if (!fitsInt32(dx) || !fitsInt32(dy)) return wideLengthMetres(static_cast<double>(dx), dy);
    return static_cast<float>(os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy))) *
           metresPerUnit;
}

float distance(const os::Point& point, const os::Rect& rect) {
    // A rectangle of one point or one line still has a place; only the
    // inverted (unset) rectangle has none.
    if (rect.x1 < rect.x0 || rect.y1 < rect.y0) return 0.0f;
    return distance(point, rect.clampPoint(point));
}

void TurnAccumulator::start(const os::Point& from, const os::Point& to) {
    started = true;
    referenceBearing = lastBearing = bearing(from, to);
    startFrom = from;
    startTo = to;
    hasStartSegment = true;
}

bool TurnAccumulator::addPoint(const os::Point& p) {
    if (!hasLastPoint) {
        lastPoint = p;
        hasLastPoint = true;
        return true;
    }
    const float step = geo::distance(lastPoint, p);
    distance += step;
    const float b = bearing(lastPoint, p);
    lastBearing = b;
    previousPoint = lastPoint;
    lastPoint = p;
    if (step < 2.0f) return true;

    bool follow = false;
    if (!started) {
        started = true;
        referenceBearing = b;
    } else if (!tracking) {
        tracking = true;
        trackBearing = b;
        turn = angleDifference(b, referenceBearing);
        if (hasStartSegment && p == startFrom) turn = uTurnPositive ? 180.0f : -180.0f;
    } else {
        const float sofar = angleDifference(trackBearing, referenceBearing);
        const float now = angleDifference(b, referenceBearing);
        if ((sofar >= 0.0f && now >= sofar) || (sofar < 0.0f && now < sofar)) {
            follow = true;
        } else {
            const float bend = angleDifference(b, trackBearing);
            if (std::fabs(sofar) < 170.0f && std::fabs(bend + sofar) > 180.0f) {
                // Past the opposite of the reference: keep the turn's sense
                // and hold the track just short of the reversal.
                turn += bend;
                float held = sofar > 0.0f ? referenceBearing - 179.0f : referenceBearing + 179.0f;
                if (held < 0.0f)
                    held += 360.0f;
                else if (held > 360.0f)
                    held -= 360.0f;
                trackBearing = held;
            }
            // Near the start a step that crosses the approach line still
            // belongs to the turn.
            if (distance < 20.0f && hasStartSegment) {
                os::Point crossing;
                bool onApproach = false, onStep = false;
                follow = os::geom::intersectLines(startFrom, startTo, previousPoint, p, crossing, onApproach,
                                                  onStep) &&
                         onStep;
            }
        }
    }
    if (follow) {
        turn += angleDifference(b, trackBearing);
        tracking = true;
        trackBearing = b;
    }
    return distance < distanceLimit && (walkToLimit || !started);
}

float TurnAccumulator::result() const {
    if (!started) return 0.0f;
    const float reference = hasReferenceOverride ? referenceOverride : referenceBearing;
    const float current = tracking ? trackBearing : lastBearing;
    const float difference = angleDifference(current, reference);
    if (turn == 0.0f) return difference;
    return static_cast<float>(std::fabs(static_cast<double>(difference)) * (turn < 0.0f ? -1.0 : 1.0));
}

}  // namespace geo

}  // namespace os
