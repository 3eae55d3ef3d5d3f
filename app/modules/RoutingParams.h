// The parameters of one routing request, as far as the maps read them today:
// the vehicle kind, the route type and the four option flags, and the 32-bit
// feature mask made of them that maps, routing profiles and road classes are
// compared with.  It stands beside RouteOptions until the two become one
// record.
#pragma once

#include <array>
#include <cstdint>

namespace app {

class RoutingParams {
public:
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

    std::int32_t vehicleKind = 2;
    std::int32_t routeType = 0;
    std::array<std::int32_t, 4> optionFlags{};
};

}  // namespace app
