// The parameters of one routing request, as far as the maps read them today:
// the vehicle kind, the route type and the four option flags, the 32-bit
// feature mask made of them that maps, routing profiles and road classes are
// compared with, and what conditional road rules test: the vehicle's
// measures, a count measure, condition flags, permit letters and the time of
// the request.  It stands beside RouteOptions until the two become one
// record.
#pragma once

#include <array>
#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

class RoutingParams {
public:
    // Where the time of a new request comes from; tests install a fixed one.
    using Clock = os::DateTime (*)();

    // The time is the clock's current local time.
    RoutingParams();

    // Bits of the feature mask, as every user reads them: 0-7 vehicle kinds,
    // 8 and 9 route types 0 and 1, 10-25 the sixteen option combinations,
    // 28-31 route types 2 to 5.  Bits 26 and 27 are never set here.
    //
    // The vehicle kind counts by its low byte.  The option flags count as 1
    // when non-zero, o0 lowest.  A route type whose bit would fall outside
    // the word (below -8, above 5) gives no route type bit.
    static std::uint32_t featureMask(std::int32_t vehicleKind, std::int32_t routeType, std::int32_t o0,
                                     std::int32_t o1, std::int32_t o2, std::int32_t o3);

    // The mask of this request.
    std::uint32_t featureMask() const;

    // How a road segment (start, end, in map units) stands to a request: 2
    // marks a segment the request would rather avoid (guidance and the road
    // queries add a penalty for it), 1 an ordinary one; other codes belong to
    // the routing engine.  The engine installs the test; until then every
    // segment is ordinary.
    using SegmentTest = std::int32_t (*)(const os::Point& start, const os::Point& end,
                                         const RoutingParams& params);
    std::int32_t segmentTest(const os::Point& start, const os::Point& end) const;
    // Null restores the default; returns the test it replaced.
    static SegmentTest setSegmentTest(SegmentTest test);

    // Replaces the clock (null restores the system's local time) and returns
    // the one it replaced.
    static Clock setClock(Clock clock);
    // The clock's current local time.
    static os::DateTime localTime();

    std::int32_t vehicleKind = 2;
    std::int32_t routeType = 0;
    // Weigh edges by the traffic data of a provider.
    bool useTraffic = false;
    // Penalise segments that the segment test marks 2.
    bool hazard = false;
    std::array<std::int32_t, 4> optionFlags{};
    // Which measure is which (weight, axle load, width, height, length) is
    // the caller's choice; rules only fix their order.
    std::array<std::uint32_t, 5> vehicleMeasures{};
    std::uint32_t countMeasure = 0;
    // Bits 0-3 are tested by rules.
    std::uint32_t conditionFlags = 0;
    // Letters of the permits the vehicle holds.
    os::String permitLetters;
    os::DateTime dateTime;
};

}  // namespace app
