/*
 * Turns feet into a count of fives, bounds that count, then multiplies back, so the product always
 * fits 32 bits.
 */
#include "base/text/RoundToFive.h"

#include <cmath>
#include <limits>

namespace os {

std::int32_t RoundToFive::invoke(float feet) const {
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max() / 5;
    constexpr std::int32_t kSmallest = std::numeric_limits<std::int32_t>::min() / 5;
    const double fifth = static_cast<double>(feet) * 0.2 + 0.5;
    // NaN fails both range tests below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(fifth)) return 0;
    // Beyond these the conversion and the product would overflow.
    if (fifth >= static_cast<double>(kLargest) + 1.0) return kLargest * 5;
    if (fifth <= static_cast<double>(kSmallest) - 1.0) return kSmallest * 5;
    return static_cast<std::int32_t>(fifth) * 5;
}

const RoundToFive& RoundToFive::instance() {
    static const RoundToFive rounder;
    return rounder;
}

}  // namespace os
