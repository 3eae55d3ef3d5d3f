/*
 * Computes distances, bearings and turns between map points, and converts between degrees and map
 * units. Coordinate differences are widened to 64 bits before subtracting, since two int32 values
 * can lie further apart than int32 holds. The fast distances then use integer lengths where the
 * differences fit and double where they do not, scaling to metres last. Bearings and the precise
 * distance use double trigonometry on a sphere.
 */
#include "base/system/Geo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/geometry/MapUnits.h"
#include "base/system/IntMath.h"

namespace os {

namespace geo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitsPerTurn = 2147483648.0;  // 2^31

double unitsToRadians(std::int64_t units) { return static_cast<double>(units) * (2.0 * kPi / kUnitsPerTurn); }

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Points at opposite ends of the coordinate range are further apart than the
// integer lengths can hold; such lengths are worked in double instead.
float wideLengthMetres(double dx, std::int64_t dy) {
    return static_cast<float>(std::hypot(dx, static_cast<double>(dy))) * metresPerUnit;
}

}  // namespace

double unitsToDegrees(std::int32_t units) { return static_cast<double>(units) * 360.0 / kUnitsPerTurn; }

std::int32_t degreesToUnits(double degrees) {
    // Adding a half before the floor in doubleToInt rounds to nearest with halves up: 1.5 units
    // becomes 2.0 and gives 2, while -1.5 becomes -1.0 and gives -1.
    const double units = degrees * 5965232.355555556 + 0.5;  // 2^31 / 360
    // NaN is the one value unequal to itself. It would fail both range checks below and reach the
    // conversion.
    if (units != units) return 0;
    // The clamps must come before doubleToInt, which keeps just the low 32 bits of larger values.
    if (units >= 2147483647.0) return INT32_MAX;
    if (units < -kUnitsPerTurn) return INT32_MIN;
    return os::doubleToInt(units);
}

std::int32_t wrapFullTurn(std::int32_t a) {
    // Unsigned arithmetic wraps without undefined behaviour. Adding and subtracting 2^31 are the
    // same modulo 2^32, so a second call restores the input: 5 gives -2147483643, which gives 5
    // again.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - 0x80000000u);
}

// The haversine formula on a sphere of the mean earth radius. The longitude difference needs no
// folding at the date line, because the squared sine of its half repeats every full turn.
float distancePrecise(const os::Point& a, const os::Point& b) {
    constexpr double kEarthRadius = 6371008.8;
    const double lat1 = unitsToRadians(a.y);
    const double lat2 = unitsToRadians(b.y);
    const double dLat = lat2 - lat1;
    const double dLon = unitsToRadians(static_cast<std::int64_t>(b.x) - a.x);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift h just above 1 for nearly opposite points, and asin would then return NaN.
    return static_cast<float>(2.0 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h))));
}

bool isOnEarth(double longitude, double latitude) {
    return longitude >= -180.0 && longitude <= 180.0 && latitude >= -90.0 && latitude <= 90.0;
}

float bearing(const os::Point& a, const os::Point& b) {
    // The difference wrapped into one half turn either way: 2^31 units are a
    // full turn, so the wrap is modulo 2^31.
    std::int64_t dx = (static_cast<std::int64_t>(b.x) - a.x) % static_cast<std::int64_t>(kUnitsPerTurn);
    // The remainder keeps the sign of the difference, so one correction either way brings dx into
    // (-2^30, 2^30]. From 179 to -179 degrees the difference of -358 degrees becomes +2, which is
    // east.
    if (dx > static_cast<std::int64_t>(kUnitsPerTurn) / 2) dx -= static_cast<std::int64_t>(kUnitsPerTurn);
    if (dx <= -static_cast<std::int64_t>(kUnitsPerTurn) / 2) dx += static_cast<std::int64_t>(kUnitsPerTurn);
    const double lat1 = unitsToRadians(a.y);
    const double lat2 = unitsToRadians(b.y);
    const double dLon = unitsToRadians(dx);
    // y is the eastward and x the northward part of the direction; passing them to atan2 in this
    // order makes north 0 and lets angles grow clockwise.
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    if (y == 0.0 && x == 0.0) return 0.0f;
    double degrees = std::atan2(y, x) * (180.0 / kPi);
    if (degrees < 0.0) degrees += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay in the
    // range.
    if (degrees >= 360.0) degrees -= 360.0;
    const auto narrowed = static_cast<float>(degrees);
    // Narrowing can round up too: a double just below 360 may become 360.0f.
    return narrowed >= 360.0f ? 0.0f : narrowed;
}

// One fold is enough because two bearings in [0, 360) differ by less than 360. Turning from 350 to
// 10 gives 10 - 350 = -340, folded to 20, a right turn.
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
    constexpr double kMetresPerDegree = 111319.49389102063;
    // The radian factor is a float so that callers comparing against a
    // threshold get the same answer everywhere this distance is used.
    const double k = std::cos(static_cast<double>(lat1 * 0.017453292f));
    const double dy = static_cast<double>(lat1 - lat2) * kMetresPerDegree;
    const double dx = static_cast<double>(lon1 - lon2) * k * kMetresPerDegree;
    return static_cast<float>(std::hypot(dx, dy));
}

float distance(const os::Point& a, const os::Point& b) {
    // The sum of two latitudes can exceed int32, but their mean cannot.
    const auto meanLatitude = static_cast<std::int32_t>((static_cast<std::int64_t>(a.y) + b.y) / 2);
    return distanceWithCos(a, b, os::fixedCos(meanLatitude));
}

float distanceWithCos(const os::Point& a, const os::Point& b, std::int32_t cosine) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    // Must precede the narrowing casts below, which would otherwise change the value of a long
    // difference.
    if (!fitsInt32(dx) || !fitsInt32(dy))
        return wideLengthMetres(static_cast<double>(dx) * cosine / 32768.0, dy);
    const auto x = static_cast<std::int32_t>(dx);
    const auto y = static_cast<std::int32_t>(dy);
    std::uint32_t length;
    // Truncating a short scaled difference to whole units would cost a large share of it, so the
    // factor goes inside the root instead.
    if (x >= -256 && x <= 256) {
        // The squared cosine as a fraction of 256.
        const auto factor = static_cast<std::uint32_t>((static_cast<std::int64_t>(cosine) * cosine) >> 22);
        // For (200, 150) and cosine 0x4000 the factor is 64: 40000 * 64 >> 8 = 10000, plus 22500
        // is 32500, whose root rounds to 180.
        length = os::scaledHypot(x, y, factor);
    } else {
        // Here the scaled difference is cut to whole units first: 257 at cosine 0x4000 is 128.5
        // and counts as 128.
        length = os::hypot(os::mulDiv(x, cosine, 0x8000), y);
    }
    return static_cast<float>(length) * metresPerUnit;
}

float flatDistance(const os::Point& a, const os::Point& b) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    if (!fitsInt32(dx) || !fitsInt32(dy)) return wideLengthMetres(static_cast<double>(dx), dy);
    // Above 46340 units the integer root drops low bits of both parts, so 100001 units along one
    // axis measure as 100000.
    return static_cast<float>(os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy))) *
           metresPerUnit;
}

float distance(const os::Point& point, const os::Rect& rect) {
    // A rectangle of one point or one line still has a place; only the
    // inverted (unset) rectangle has none.
    if (rect.x1 < rect.x0 || rect.y1 < rect.y0) return 0.0f;
    return distance(point, rect.clampPoint(point));
}

}  // namespace geo

}  // namespace os
