// The records that the road point queries of the routing maps fill: the
// segments near a point and the nearest road point.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace map {

// One polyline segment within the radius of a point, in the direction of
// its directed edge.
struct RoadSegmentRecord {
    std::int32_t directedId = -1;
    // The index of the segment's first point, counted in that direction.
    std::uint32_t segmentIndex = 0;
    os::Point start;
    os::Point end;
    os::Point projection;
    // The squared distance from the point to the projection (map units,
    // longitudes scaled by the cosine of the point's latitude).
    float distance = 0;
    bool noOpposite = true;
    // The directed id of the other direction; -1 when the edge has none.
    std::int32_t otherId = -1;

    bool operator==(const RoadSegmentRecord&) const = default;
};

// The road point nearest to a point or to a screen position.
struct NearestPointResult {
    std::int32_t directedId = -1;
    // The other direction that may also serve, or -1.
    std::int32_t secondId = -1;
    // With heights in z (0 for the routing query).
    os::Point3 start;
    os::Point3 end;
    os::Point projection;
    float value = 0;
};

}  // namespace map
