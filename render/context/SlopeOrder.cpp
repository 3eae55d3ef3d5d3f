/*
 * Orders two slopes given as fractions by cross-multiplying in 64 bits, without division.
 */
#include "render/context/SlopeOrder.h"

namespace render {

std::int32_t compareSlopes(std::int32_t aNumerator, std::int32_t aDenominator, std::int32_t bNumerator,
                           std::int32_t bDenominator) {
    const bool comparable =
        aDenominator != 0 && bDenominator != 0 && (aDenominator < 0) == (bDenominator < 0);
    if (comparable) {
        const std::int64_t left = static_cast<std::int64_t>(bDenominator) * aNumerator;
        const std::int64_t right = static_cast<std::int64_t>(aDenominator) * bNumerator;
        if (left < right) return -1;
        if (left > right) return 1;
        return 0;
    }
    // A zero denominator or opposite signs rule out the product test, so the larger denominator
    // comes first: 5, then 0, then -5.
    if (aDenominator > bDenominator) return -1;
    if (aDenominator < bDenominator) return 1;
    return 0;
}

}  // namespace render
