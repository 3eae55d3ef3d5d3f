// Following the road the vehicle is on when there is no route: from
// element to element, always onto the connection that goes most nearly
// straight on and never round a turn of more than 45 degrees, until a length
// is covered or the road ends.  The traced points become a RoadAheadRoute,
// the only leg of a CompositeRoute that the path ahead walks.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "guidance/matching/RoadQueries.h"

namespace map {
struct RoadPoint;
}

namespace guidance {

class CompositeRoute;
class RoutePoint;

// The atlas's element and link queries as tracing asks them.  The program
// answers them from the open atlas; tests from a small network.
class RoadShapeQueries {
public:
    // The RoadPoint part bits tracing asks for.
    static constexpr std::uint32_t kShape = 0x02;              // the 2D polyline
    static constexpr std::uint32_t kEndAndShape = 0x03;        // summary (end node, length) and 2D polyline
    static constexpr std::uint32_t kSummaryAndShape3D = 0x05;  // summary and the 3D polyline

    virtual ~RoadShapeQueries() = default;
    // Fills those parts of the element's record; false when it cannot be
    // had.  May throw os::Exception.
    virtual bool loadElement(std::int32_t element, map::RoadPoint& record, std::uint32_t parts) = 0;
    // The most links a node can have.
    virtual std::uint32_t linkCapacity() = 0;
    // Replaces out with the elements linked at node from element; answers
    // their number.  May throw os::Exception.
    virtual std::uint32_t elementLinks(std::int32_t element, std::uint32_t node,
                                       std::vector<RoadLink>& out) = 0;
};

// How far the road path provider traces ahead, metres.
constexpr std::int32_t kRoadAheadLimit = 3000;

// Traces from element tracingEnd until limit metres are covered or the road
// ends, and puts the trace into path (its old contents go).  tracingEnd
// becomes the first element not traced, -1 when the road ended.  Answers the
// path's length; 0 without a start element (tracingEnd -1), when path is
// then left as it was.
std::int32_t traceRoadAhead(RoadShapeQueries* atlas, std::int32_t& tracingEnd, CompositeRoute& path,
                            std::int32_t limit);

// The element that continues element most nearly straight on within 45
// degrees, skipping those closed to the vehicle; an element exactly straight
// on is taken at once.  On success record holds its summary and 3D shape.
// False (next -1) without atlas, for an element that cannot be loaded, at a
// dead end.
bool nextRoadElement(RoadShapeQueries* atlas, std::int32_t element, map::RoadPoint& record,
                     std::int32_t& next);

// Metres from the start of the element's shape to point, along the shape;
// 0 without atlas, for element -1 or a shape of fewer than two points.
float distanceAlongRoad(RoadShapeQueries* atlas, std::int32_t element, const os::Point& point);

// Metres from position to the point plus the point's distance value taken as
// unsigned.
float distanceVia(const os::Point& position, const RoutePoint& point);

}  // namespace guidance
