// Short distances in feet shown in steps of 5 feet: the rounder a distance
// slider hands to the distance formatting (Units.h) for its value and its
// range labels.  Metre values never reach it.
#pragma once

#include <cstdint>

#include "base/text/Units.h"

namespace os {

class RoundToFive final : public FeetRounder {
public:
    // The nearest multiple of 5, halfway going up: (int)(feet * 0.2 + 0.5) * 5,
    // worked in double precision and truncated toward zero.  The callers
    // never pass negative values; a value that is not a number gives 0, and
    // one whose fifth leaves the 32-bit range the multiple of 5 nearest that
    // range's end.
    std::int32_t invoke(float feet) const override;

    // The one instance the program hands out; it holds no state, so any
    // thread may use it.
    static const RoundToFive& instance();
};

}  // namespace os
