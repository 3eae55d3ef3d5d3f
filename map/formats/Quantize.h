// Codes of a value's place within a range, as the map formats store
// coordinates and measures in a given number of bits.
#pragma once

#include <cstdint>

namespace map {

// The place of value between low and high (either order) as an unsigned code
// of bits bits, computed in single precision.  Below the range (or an empty
// range, or no number) gives 0, above it 0x7FFFFFFF whatever bits is.  High
// itself gives 2^bits, one past the largest code, for bits 0 to 31; more
// bits give 2^31 (codes stop widening at 31 bits), and a negative bits
// gives 0 for every value within the range.
std::uint32_t quantizeToBits(float value, float low, float high, int bits);

}  // namespace map
