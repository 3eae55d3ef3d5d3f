// Walks along a polyline and measures how much it turns within a distance:
// the route manager's look at the roads leaving a junction, the junction
// analysis of route building and map drawing feed it point by point and read
// the turn (degrees, positive to the right) when it asks for no more.
//
// A plain record, one walk at a time.
#pragma once

#include "base/geometry/Geometry.h"

namespace guidance {

class TurnAccumulator {
public:
    // walkToLimit false: a walk that has its reference direction ends after
    // its first step of 2 m or more.  uTurnPositive: a walk back to where
    // the approach began turns +180 (else -180).
    TurnAccumulator(float distanceLimit, bool uTurnPositive, bool walkToLimit)
        : uTurnPositive(uTurnPositive), distanceLimit(distanceLimit), walkToLimit(walkToLimit) {}

    // The approach segment: the turn is measured against its direction.
    void start(const os::Point& from, const os::Point& to);
    // The next point; false when the walk wants no more.
    bool addPoint(const os::Point& p);
    // The measured turn; 0 before a direction is known.
    float result() const;
    // The bearing the walk ended on: the last one taken into the turn, or the
    // last step's when none was.
    float finalHeading() const { return tracking ? trackBearing : lastBearing; }

    bool uTurnPositive;
    float turn = 0;
    // A reference bearing a caller stores instead of the first step's.
    float referenceOverride = 0;
    bool hasReferenceOverride = false;
    float distanceLimit;
    float distance = 0;
    float referenceBearing = 0;
    bool started = false;
    float trackBearing = 0;
    bool tracking = false;
    float lastBearing = 0;
    os::Point lastPoint{0, 0};
    bool hasLastPoint = false;
    os::Point previousPoint{0, 0};
    os::Point startFrom{0, 0};
    os::Point startTo{0, 0};
    bool hasStartSegment = false;
    bool walkToLimit;
};

}  // namespace guidance
