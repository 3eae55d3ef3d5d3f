// Which roads each lane of the junction ahead leads into, and which road
// continues a road most straight.  The walk over the road graph works on
// junction records read from the atlas; the rules that decide which links
// a lane may take, how lane masks carry over from one road to the next, and
// when the lanes are not worth a gauge are here.
#pragma once

#include <cstdint>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "guidance/route/Route.h"

namespace guidance {

class LaneInfo;

// A road reached at the end node of a junction's incoming road.
struct LaneLink {
    std::int32_t element = 0;
    // Degrees, the turn from the incoming road, positive to the right.
    float angle = 0.0f;
    std::int32_t length = 0;
    std::int16_t roadClass = 0;
    // Bit i: lane i of the incoming road leads here.
    std::uint8_t fromLanes = 0;
    // The lanes of the linked road that are reached.
    std::uint8_t toLanes = 0;
};

// The incoming road of a junction and the links kept at its end node.
struct JunctionLanes {
    std::int32_t element = 0;
    std::uint8_t drivingSide = 0;
    // 0: no lane data.
    std::uint8_t laneCount = 0;
    std::int16_t roadClass = 0;
    std::int32_t count = 0;
    std::vector<LaneLink> links;
};

// Reads the junction at the end of an element; an empty record (no links)
// where there is nothing to follow.
class JunctionSource {
public:
    virtual ~JunctionSource() = default;
    virtual JunctionLanes readJunction(std::int32_t element) = 0;
};

// How far ahead (metres) to look for the junction with lanes: 30 s at the
// speed, at least 500 m, shifted by the announcement setting ("RoutingAMN")
// and never past the next target of a route (nextTargetDistance 0: none).
std::int32_t laneLookAhead(float speedKmh, bool hasRoute, std::uint32_t nextTargetDistance);

// Whether a link turning by angle may follow the turns accumulated so far
// (degrees, positive to the right): a left and a right turn never go
// together, nor does a path that has turned round more than a half turn and
// a quarter.  When it may, accumulated takes the link's turn.
bool turnCompatible(float angle, float& accumulated);

// The lanes of the next road reached from lanes m of this road (p lanes
// here, q there), for a link that takes lanes fromLanes here to lanes
// toLanes there.
std::uint8_t mapLanes(std::uint8_t m, std::uint32_t p, std::uint32_t q, std::uint8_t fromLanes,
                      std::uint8_t toLanes);

// Follows lane L through the links of junction j that lanes m use, within
// 50 m of connecting roads: each road where the lane's path ends is added
// to lane L of info; connecting roads followed through go to connectors.
// False when no link could be taken.
bool exploreLane(std::uint32_t lane, const JunctionLanes& j, std::uint8_t m, std::int32_t travelled,
                 float accumulated, JunctionSource& source, LaneInfo& info,
                 os::Vector<std::int32_t>& connectors);

// Where a road of class 12 (a junction's inner connector) is involved, the
// route is followed through the connectors to the junction its lanes are
// read at, each road sorted by its side of the route's road.  elements
// walks the route's elements; at most bound items are looked at.  A
// junction of another class succeeds only with a single link.
bool followClass12Junction(const JunctionLanes& j, RouteIteratorHolder elements, std::uint32_t bound,
                           JunctionSource& source, LaneInfo& info, os::Vector<std::int32_t>& connectors);

// Fills info with the lanes of the junction at the end of element: the
// roads each lane leads into, the road the route takes (elements walks the
// route's elements; empty without a route), the connectors passed through.
// False, info cleared, when the junction has no lanes worth a gauge.
bool junctionLanes(std::int32_t element, JunctionSource& source, RouteIteratorHolder elements,
                   const os::Vector<std::int32_t>& laneElements, LaneInfo& info,
                   os::Vector<std::int32_t>& connectors);

// True when every lane leads the same single way (give or take the outer
// lane on the driving side) and the route leaves from both outer lanes
// alike: such a gauge would only say "straight on".
bool lanesUninformative(const app::RouteLanes& lanes, std::uint8_t drivingSide);

// A road at the end node of the incoming road, with the second point of its
// shape (its first segment starts at the node).
struct ContinuationLink {
    std::int32_t element = 0;
    os::Point second;
    bool coveredByRoute = false;
    // Closed to the vehicle.
    bool excluded = false;
};

// The element that continues the road whose last segment runs from a to b:
// a road of the route at once; else the one whose first segment goes on
// furthest in the incoming direction, at least 0.70711 of the segment (45
// degrees off at most), later links winning ties.  -1 when none does.
std::int32_t continuationOf(const os::Point& a, const os::Point& b, const ContinuationLink* links,
                            std::uint32_t count, bool hasRoute);

// The atlas as the lane search reads it: junction records and the shape of
// an element in its driving direction.
class LaneAtlas : public JunctionSource {
public:
    // False when the element's shape cannot be read.
    virtual bool elementShape(std::int32_t element, os::Vector<os::Point>& out) = 0;
};

// Where the vehicle is matched: the element, the position on it and the
// segment of the element's shape it lies on (from point segment to the
// next, segmentEnd).
struct LaneCandidate {
    // The segment is looked up in the shape by its two ends.
    static constexpr std::uint32_t kSegmentByEnds = 0xFFFFFFFFu;

    bool found = false;
    std::int32_t element = -1;
    os::Point matched;
    std::uint32_t segment = 0;
    os::Point segmentStart;
    os::Point segmentEnd;
};

struct LanesInputs {
    LaneCandidate candidate;
    float speedKmh = 0.0f;
    bool hasRoute = false;
    std::uint32_t nextTargetDistance = 0;
    // The route's points from offset 0 and its elements (nothing skipped);
    // empty without a route.
    RouteIteratorHolder points;
    RouteIteratorHolder elements;
};

// The lanes of the next junction ahead, kept in the manager's LaneInfo.
class LanesAhead {
public:
    LanesAhead(LaneAtlas& atlas, LaneInfo& info) : atlas_(atlas), info_(info) {}

    // After each fix.
    void updateLanes(const LanesInputs& in);
    // The position is gone or the route changed: no junction is shown.
    void clear();
    // The approach and the connectors of the junction shown.
    const os::Vector<std::int32_t>& laneElements() const { return laneElements_; }

private:
    bool tryJunction(std::int32_t element, const LanesInputs& in);

    LaneAtlas& atlas_;
    LaneInfo& info_;
    os::Vector<std::int32_t> laneElements_;
    os::Vector<std::int32_t> connectors_;
};

}  // namespace guidance
