// The geodesic helpers that unit formatting, the route point list, the map
// searches and the map view need of route management: degrees and map
// units, the bearing between two map points, and distances in metres.
// Map points hold longitude (x) and latitude (y) in 2^31 units per full
// turn.  The map-point distances work in integer lengths and use floating
// point only for the final metres, as they run once per point in loops.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/geometry/MapUnits.h"

namespace os {

namespace geo {

// value * 360 / 2^31.
double unitsToDegrees(std::int32_t units);
// degrees * 2^31 / 360 + 0.5, rounded down: the nearest unit with halves
// rounded up (-1.5 units gives -1).  Beyond the int32 range the nearest end,
// and NaN 0 (never an undefined conversion).
std::int32_t degreesToUnits(double degrees);
// The same direction a full turn away: a - 2^31 in wrapping 32-bit
// arithmetic, so 0 gives INT32_MIN and both signs cross over.  The map view
// draws objects again beyond the 180th meridian with it.
std::int32_t wrapFullTurn(std::int32_t a);
// A longitude within [-180, 180] and a latitude within [-90, 90] degrees;
// NaN and infinities are no place.
bool isOnEarth(double longitude, double latitude);

// The initial great-circle bearing from a to b in degrees clockwise from
// north, in [0, 360).  Equal points give 0.  The longitude difference is
// taken the short way round, so points either side of the date line work.
float bearing(const os::Point& a, const os::Point& b);
// The signed change of direction at p1 on the way p0, p1, p2, in degrees,
// positive to the right, in [-180, 180): a reversal is -180.
float turnAngle(const os::Point& p0, const os::Point& p1, const os::Point& p2);
// a - b folded once into [-180, 180), for a and b bearings in [0, 360).
float angleDifference(float a, float b);

// Metres between two positions in degrees on the flat (equirectangular)
// approximation, good for short distances.  The longitude difference is
// scaled by the cosine of the first point's latitude, not the mean, so the
// result depends on the order of the points once their latitudes differ.
// The differences are taken in float; the rest runs in double.
float distanceDegrees(float lon1, float lat1, float lon2, float lat2);

// Metres between two map points on the sphere (great circle, mean earth
// radius), for any distance.
float distancePrecise(const os::Point& a, const os::Point& b);

// Metres between two map points on the flat approximation the map searches
// use: the longitude difference scaled by the cosine of the mean latitude.
// Integer lengths throughout; float only for the final scaling.  Callers
// that need whole metres truncate.
float distance(const os::Point& a, const os::Point& b);
// The same with the cosine given (Q15, 0x8000 = 1.0) instead of the mean
// latitude's, for callers that measure many distances near one point.  A
// longitude difference of at most 256 units is scaled inside the square root
// rather than before it, so short steps keep their precision.
float distanceWithCos(const os::Point& a, const os::Point& b, std::int32_t cosine);
// Metres of the plain map-unit length from a to b, no latitude factor: right
// along the equator and for latitude-only differences, and cheap.
float flatDistance(const os::Point& a, const os::Point& b);
// Metres from a point to the nearest point of a rectangle; 0 inside.
float distance(const os::Point& point, const os::Rect& rect);

}  // namespace geo

}  // namespace os
