// The lanes of the next junction: for each lane (at most eight) the roads it
// leads into with their angles, turned into lane directions and into the
// lane descriptors the lanes gauge draws, and how far the driver has come
// towards the junction.  The route manager owns one, clears it when the
// route changes or the junction is passed, fills it road by road, computes
// it once and then only moves its distances.
#pragma once

#include <cstdint>

#include "app/route/RouteRecords.h"
#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace guidance {

// The lane direction of a turn code; 0 for the codes without one (label,
// marked road, anything unknown).
std::uint8_t laneBitOfTurnCode(std::int32_t code);
// The lane direction of an angle (degrees, positive to the right), by the
// plain turn classification of the angle truncated to whole degrees.
std::uint8_t laneBitOfAngle(float degrees);

// A road a lane leads into; shared by every lane that reaches it.
struct LaneRoad {
    std::uint8_t directions = 0;
    std::uint8_t onRoute = 0;
    std::uint32_t key = 0;
    // Degrees, positive to the right.
    float angle = 0;
};

// A point of the approach to the junction with its distance to it.
struct LanePathPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    float remaining = 0;
};

// The descriptors, lane count and distances are the record the lanes gauge
// reads (app::RouteLanes); the manager hands that part over as it stands.
class LaneInfo : public app::RouteLanes {
public:
    // Angles closer than this to straight make a road the junction's
    // straight reference.
    static constexpr float kStraightReference = 10.0f;

    LaneInfo() = default;
    LaneInfo(const LaneInfo&) = delete;
    LaneInfo& operator=(const LaneInfo&) = delete;

    void clear();
    // Enters the road (once, with the direction of its angle) and appends it
    // to the lane.  False for a lane past the eighth or when memory runs
    // out.  The caller sets laneCount.
    bool addLaneRoad(std::int32_t lane, std::uint32_t key, float angle);
    // The road the route takes beyond the junction; unknown roads are
    // ignored.
    void markRouteRoad(std::uint32_t key);
    // Straightens the angles against the most nearly straight road, settles
    // keep-left and keep-right on lanes that lead both ways, and derives the
    // descriptors; noRoute goes into each lane's ours.
    void compute(bool noRoute);
    // Copies the approach; both distances become its first point's.  False
    // (and no path, distances 0) when the copy cannot be had.
    bool setPath(const os::Vector<LanePathPoint>& points);
    // The remaining distance from the matched position on the road and the
    // end of the matched segment: through the path point at that end, 0
    // when the path has none there.
    void updateRemaining(const os::Point& matched, const os::Point& segmentEnd);
    float progressPercent() const;

    os::HashMap<std::uint32_t, LaneRoad> roads{16};
    os::Vector<std::uint32_t> laneRoads[kMaxLanes];
    os::Vector<LanePathPoint> path;

private:
    void straighten();
    void settleKeeps(std::uint32_t lane);
};

}  // namespace guidance
