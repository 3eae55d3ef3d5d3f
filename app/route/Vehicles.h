// The vehicle kinds of the routing settings: the routing class each kind
// routes as, and the dimensions of the truck kinds.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace app {

// 0 pedestrian -> 0, 1 bicycle -> 1, the truck kinds 7 to 10 -> 7, every
// other kind -> 2 (car or motorcycle).
std::int32_t routingClassOfVehicle(std::int32_t kind);

struct VehicleDimensions {
    std::int32_t totalWeight = 0;
    std::int32_t axleWeight = 0;
    std::int32_t length = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The user's own measures (kind 10), not a fixed truck's.
    bool custom = false;
};

// The dimensions of a truck kind as vehicleLimits gives them (kilograms and
// centimetres in every unit system), with the custom flag set for kind 10.
// False, and out left alone, for the other kinds.
bool vehicleDimensions(std::int32_t kind, VehicleDimensions& out);

// The limits routing is given for a vehicle kind, in kilograms and
// centimetres: the fixed trucks 7, 8 and 9 from their table (with an
// imperial distance unit their length, width and height from the imperial
// column, turned into centimetres as the vehicle limit rows turn theirs, so
// that the two match exactly), kind 10 from the "Vehicle..." settings.
// False, and the outputs left alone, for the other kinds.  builtIn, when
// given, tells a fixed truck from the user's own.
bool vehicleLimits(std::int32_t kind, std::int32_t& totalWeight, std::int32_t& axleWeight,
                   std::int32_t& length, std::int32_t& width, std::int32_t& height, bool* builtIn = nullptr);

// Hundredths of a foot as whole centimetres, the fraction dropped (820 ->
// 249).  Exact integer arithmetic, so that every caller drops the same.
std::int32_t hundredthsOfFootToCentimetres(std::int32_t hundredths);

// The translated name of a vehicle kind: 0 "Pedestrian", 1 "Bicycle",
// 2 "Car/Motorcycle"; empty for any other kind.
os::String vehicleDisplayName(std::int32_t kind);
// The same; the route messages' name for it.
inline os::String vehicleKindName(std::int32_t kind) { return vehicleDisplayName(kind); }

}  // namespace app
