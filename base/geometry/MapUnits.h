// Ground lengths in map units.  Map angles have 2^31 units to a full turn
// (0x20000000 is 90 degrees); along a great circle a unit is a fixed length.
#pragma once

#include <cstdint>

namespace os {

namespace geo {

// Metres per map unit along a great circle (2^31 units are 40075016 m): the
// float 20037508 times 2^-30, worked in single precision.
inline constexpr float metresPerUnit = 20037508.0f * 0x1p-30f;

// metres / metresPerUnit + 0.5, rounded down, in single precision.
std::int32_t metresToUnits(float metres);

}  // namespace geo

}  // namespace os
