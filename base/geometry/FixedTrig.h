// Integer trigonometry of map angles.  Angles are signed 32-bit map units,
// 2^31 to the full turn (0x20000000 is 90 degrees, 0x40000000 is 180);
// sines and cosines are Q15 (0x8000 is 1.0).  The multiples of 90 degrees are
// exact, so a view without rotation keeps exact coordinates.
//
// Angles outside -0x40000000..0x40000000 are taken modulo a full turn.
#pragma once

#include <cstdint>

namespace os {

// The interpolated sine, not exact at the quarter turns (but 1.0 from the
// last table step up to 90 degrees).
std::int32_t fixedSineCore(std::int32_t angle);
std::int32_t fixedSin(std::int32_t angle);
std::int32_t fixedCos(std::int32_t angle);
// fixedCos squared: Q30.
std::int32_t fixedCosSquared(std::int32_t angle);
void fixedSinCos(std::int32_t angle, std::int32_t& sine, std::int32_t& cosine);

// The direction of (x, y) from north (+y) toward east (+x), in
// (-0x40000000, 0x40000000].  (0, 0) gives 0.
std::int32_t fixedBearing(std::int32_t x, std::int32_t y);
// Exact at the multiples of 45 degrees and linear in between.
std::int32_t fixedBearingEstimate(std::int32_t x, std::int32_t y);
// What to take off an estimate of the bearing of (x, y) to make it the
// bearing: the sine of its error in angle units.  0 for (0, 0).
std::int32_t fixedBearingCorrection(std::int32_t x, std::int32_t y, std::int32_t estimate);

namespace detail {
// Q15 sine of k/256 of a quarter turn, k = 0..255, rounded to the nearest.
extern const std::int32_t kFixedSineTable[256];
}  // namespace detail

}  // namespace os
