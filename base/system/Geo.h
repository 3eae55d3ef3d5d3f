// The geodesic helpers of routing, route following, road matching, search,
// the map view and tracks: degrees and map units, the bearing between two
// map points, turns, and distances in metres.
// Map points hold longitude (x) and latitude (y) in 2^31 units per full
// turn.  The map-point distances work in integer lengths and use floating
// point only for the final metres, as they run once per point in loops.
// Bearings and turns are float degrees, distances float metres.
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
// The same longitude one full turn away on the other side of zero: x + 2^31
// in wrapping 32-bit arithmetic, so 0 gives INT32_MIN and both signs cross
// over.  The map view draws objects again beyond the 180th meridian with it.
std::int32_t shiftOneTurn(std::int32_t x);
// A longitude within [-180, 180] and a latitude within [-90, 90] degrees;
// NaN and infinities are no place.
bool isOnEarth(double longitude, double latitude);

// The initial bearing from a to b in degrees clockwise from north, in
// [0, 360); equal points give 0.  Integer trigonometry throughout: a
// destination less than about 0.3 degrees of scaled longitude away is
// measured on the plane, further ones on the great circle, which also takes
// the longitude difference the short way across the date line.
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
// Metres between two positions in degrees on the WGS-84 ellipsoid: the
// straight chord between them turned into an arc of the first point's
// radius of curvature.  Double precision; for any distance.
float ellipsoidDistance(float lon1, float lat1, float lon2, float lat2);
// ellipsoidDistance of two map points, their degrees narrowed to float
// (about a metre of resolution), for where accuracy counts over speed.
float distancePrecise(const os::Point& a, const os::Point& b);

// Metres between two map points on the flat approximation: the longitude
// difference scaled by the cosine of the mean latitude.  Integer lengths
// throughout; float only for the final scaling.  Meant for the distances a
// road or a search reaches (a few hundred kilometres); callers that need
// whole metres truncate.
float distance(const os::Point& a, const os::Point& b);
// The same with the cosine given (Q15, 0x8000 = 1.0) instead of the mean
// latitude's, for callers that measure many distances near one point.  A
// longitude difference of at most 256 units is scaled inside the square root
// rather than before it, so short steps keep their precision.
float distanceWithCos(const os::Point& a, const os::Point& b, std::int32_t cosine);
// Metres of the plain map-unit length from a to b, no latitude factor: right
// along the equator and for latitude-only differences, and cheap.
float distanceUnscaled(const os::Point& a, const os::Point& b);
// Metres from a point to the nearest point of a rectangle; 0 inside.
float distance(const os::Point& point, const os::Rect& rect);

// Walks along a polyline and measures how much it turns within a distance:
// the junction analysis asks how a road leaving a crossing bends, the map
// drawing how a line turns near its end.  Steps shorter than 2 m have no
// direction and only add their length.  The turn keeps its sense beyond 180
// degrees, so a road that curls round reports the side it curled to.
struct TurnAccumulator {
    TurnAccumulator(float limit, bool positiveUTurn, bool toLimit)
        : uTurnPositive(positiveUTurn), distanceLimit(limit), walkToLimit(toLimit) {}

    // The approach: the turn is measured against the bearing from..to, and a
    // walk that comes back to from is a U-turn.
    void start(const os::Point& from, const os::Point& to);
    // Feeds the next point; false when the caller should stop feeding: the
    // distance limit is reached, or in single-step mode the first step of
    // 2 m or more after start (or the reference) was taken.
    bool addPoint(const os::Point& p);
    // The turn in degrees, positive to the right; 0 before start or the
    // first step of 2 m or more.
    float result() const;
    // The bearing the walk ended on: the last one taken into the turn, or the
    // last step's when none was.
    float finalHeading() const { return tracking ? trackBearing : lastBearing; }

    // The sign of a U-turn: +180 when true, else -180.
    bool uTurnPositive;
    float turn = 0.0f;
    // A reference bearing a caller stores in place of the first step's.
    float referenceOverride = 0.0f;
    bool hasReferenceOverride = false;
    float distanceLimit;
    float distance = 0.0f;
    float referenceBearing = 0.0f;
    bool started = false;
    // The bearing of the last step taken into the turn.
    float trackBearing = 0.0f;
    bool tracking = false;
    float lastBearing = 0.0f;
    os::Point lastPoint;
    bool hasLastPoint = false;
    os::Point previousPoint;
    os::Point startFrom;
    os::Point startTo;
    bool hasStartSegment = false;
    // False: single-step mode.
    bool walkToLimit;
};

}  // namespace geo

}  // namespace os
