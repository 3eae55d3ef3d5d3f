// A route too long for the vehicle it is calculated for (on foot or by
// bicycle, see isTooLongForVehicle): guidance cannot decide alone whether
// to switch to a car or refuse the route, so it reports the long route to
// whoever answers for the user (the screens, which ask) and goes on with
// the answer.
#pragma once

#include <cstdint>

namespace guidance {

struct LongRoute {
    // The request's vehicle kind (app::vehicleKindName): 0 on foot, 1 by
    // bicycle.
    std::int32_t vehicleKind = 0;
    // The kind a yes switches the vehicle to.
    std::int32_t carKind = 2;
};

class VehicleQuestion {
public:
    virtual ~VehicleQuestion() = default;
    // True switches the vehicle to a car, false refuses the route.  Runs
    // modally: a calculation asked for meanwhile is discarded.
    virtual bool switchToCar(const LongRoute& route) = 0;
};

// What became of a calculation's long-route check.
enum class LongRouteAnswer : std::int32_t {
    // Nothing to ask: straight-line routing, or not too long.
    kNotAsked,
    kSwitchToCar,
    // Refused by the user, or with nobody to answer.
    kRefused,
};

}  // namespace guidance
