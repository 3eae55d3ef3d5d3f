#include "map/formats/Quantize.h"

#include <utility>

namespace map {

std::uint32_t quantizeToBits(float value, float low, float high, int bits) {
    if (low > high) std::swap(low, high);
    if (low == high || value < low) return 0;
    if (value > high) return 0x7FFFFFFFu;
    const float q = (value - low) / (high - low) * 2147483648.0f;
    // No number (a NaN value or bound) codes as 0 rather than converting a
    // NaN, which has no integer.
    if (!(q >= 0.0f)) return 0;
    const std::uint32_t code = q >= 2147483648.0f ? 0x80000000u : static_cast<std::uint32_t>(q);
    const int shift = 31 - bits;
    if (shift >= 32) return 0;
    // More than 31 bits: all of the code, unshifted.
    if (shift <= 0) return code;
    return code >> shift;
}

}  // namespace map
