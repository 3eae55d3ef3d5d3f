// Speeds in the user's unit as the speed gauge compares them: km/h turned
// into km/h, knots or mph by the preferences' unit system and rounded to a
// whole number, and limits rounded to the nearest step.
#pragma once

#include <cstdint>

namespace os {

class UnitPreferences;

namespace Units {

// The factor of the unit system: metric 1.0, nautical 0.5399568, imperial
// 0.6213882, the result rounded (+ 0.5, then truncated); any other system
// gives the value back as it is.
float speedToUserFloat(float kmh, const UnitPreferences& preferences);
std::int32_t speedToUser(std::int32_t kmh, const UnitPreferences& preferences);
std::int16_t speedToUser16(std::int32_t kmh, const UnitPreferences& preferences);
// step * trunc(value / step + 0.5), the quotient in floats: 33 in steps of
// 5 gives 35.  A step of 0 gives the value back.
std::int32_t roundToMultiple(std::int32_t value, std::int32_t step);

}  // namespace Units

}  // namespace os
