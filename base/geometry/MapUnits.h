// Map-unit measures the geometry needs: the cosine of a latitude in fixed
// point and a ground length in map units.  Map angles have 2^31 units to a
// full turn (0x20000000 is 90 degrees).
#pragma once

#include <cstdint>

namespace os {

// Q15 cosine (0x8000 = 1.0) of a map angle, rounded to nearest.  Exactly
// 0x8000 at 0, 0 at +-90 degrees and -0x8000 at +-180 degrees; any int32
// angle is taken modulo a full turn.
std::int32_t fixedCos(std::int32_t angle);
// fixedCos(angle) squared: Q30, 0x40000000 = 1.0.
std::int32_t fixedCosSquared(std::int32_t angle);

namespace geo {

// Metres per map unit along a great circle (2^31 units are 40075016 m): the
// float 20037508 times 2^-30, worked in single precision.
inline constexpr float metresPerUnit = 20037508.0f * 0x1p-30f;

// metres / metresPerUnit + 0.5, rounded down, in single precision.
std::int32_t metresToUnits(float metres);

}  // namespace geo

}  // namespace os
