#include "base/geometry/FixedTrig.h"

#include <algorithm>
#include <cstdint>

#include "base/system/IntMath.h"

namespace os {

namespace {

constexpr std::int32_t kQuarter = 0x20000000;
constexpr std::int32_t kHalf = 0x40000000;
constexpr std::int32_t kOne = 0x8000;

// Into [-0x40000000, 0x40000000): drops whole turns, so |angle| cannot
// overflow and the fold cannot index before the table.
std::int32_t normalised(std::int32_t angle) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) << 1) >> 1;
}

std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

std::int32_t fixedSineCore(std::int32_t angle) {
    std::int32_t a = normalised(angle);
    const std::int32_t sign = a < 0 ? -1 : 1;
    if (a < 0) a = -a;
    if (a > kQuarter) a = kHalf - a;
    const std::int32_t step = a >> 21;
    // Exactly 90 degrees is step 256, which the table does not have.
    if (step >= 255) return sign * kOne;
    const std::int32_t fraction = a - (step << 21);
    const std::int32_t low = detail::kFixedSineTable[step];
    const std::int32_t rise = detail::kFixedSineTable[step + 1] - low;
    return sign * (low + ((fraction * rise) >> 21));
}

std::int32_t fixedSin(std::int32_t angle) {
    const std::int32_t a = normalised(angle);
    if (a == 0 || a == -kHalf) return 0;
    if (a == kQuarter) return kOne;
    if (a == -kQuarter) return -kOne;
    return fixedSineCore(a);
}

std::int32_t fixedCos(std::int32_t angle) {
    const std::int32_t a = normalised(angle);
    if (a == 0) return kOne;
    if (a == kQuarter || a == -kQuarter) return 0;
    if (a == -kHalf) return -kOne;
    return fixedSineCore(kQuarter - (a < 0 ? -a : a));
}

std::int32_t fixedCosSquared(std::int32_t angle) {
    const std::int32_t c = fixedCos(angle);
    return c * c;
}

void fixedSinCos(std::int32_t angle, std::int32_t& sine, std::int32_t& cosine) {
    const std::int32_t a = normalised(angle);
    if (a == 0) {
        sine = 0;
        cosine = kOne;
    } else if (a == kQuarter) {
        sine = kOne;
        cosine = 0;
    } else if (a == -kHalf) {
        sine = 0;
        cosine = -kOne;
    } else if (a == -kQuarter) {
        sine = -kOne;
        cosine = 0;
    } else {
        sine = fixedSineCore(a);
        cosine = fixedSineCore(kQuarter - (a < 0 ? -a : a));
    }
}

std::int32_t fixedBearingEstimate(std::int32_t x, std::int32_t y) {
    if (x == 0) return y < 0 ? kHalf : 0;
    if (y == 0) return x < 0 ? -kQuarter : kQuarter;
    // In 64 bits: the sums and differences of extreme components do not fit
    // in 32, and the quotient is at most 1 in size, so t always does.
    constexpr std::int64_t kEighth = 0x10000000;
    const std::int64_t ax = x < 0 ? -static_cast<std::int64_t>(x) : x;
    const std::int64_t yy = y;
    const std::int64_t t = yy > 0 ? kEighth - (kEighth * (yy - ax)) / (ax + yy)
                                  : 3 * kEighth - (kEighth * (ax + yy)) / (ax - yy);
    return static_cast<std::int32_t>(x < 0 ? -t : t);
}

std::int32_t fixedBearingCorrection(std::int32_t x, std::int32_t y, std::int32_t estimate) {
    if (x == 0 && y == 0) return 0;
    // Scaled so that the products below stay within 32 bits (the difference
    // is small and wraps back), and short vectors keep their precision.
    constexpr std::int64_t kLimit = 92683;
    std::int64_t sx = x;
    std::int64_t sy = y;
    const std::int64_t m = std::max(sx < 0 ? -sx : sx, sy < 0 ? -sy : sy);
    if (m > kLimit) {
        // In 32 bits: x and y are int32 and k at least 2, and the narrower
        // division is the quicker one.
        const auto k = static_cast<std::int32_t>(m / kLimit + 1);
        sx = x / k;
        sy = y / k;
    } else if (m < 1500) {
        sx = sx * kLimit / m;
        sy = sy * kLimit / m;
    }
    const auto h =
        static_cast<std::int32_t>(os::hypot(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)));
    const std::int32_t e = normalised(estimate);
    const std::int32_t sine = fixedSineCore(e);
    const std::int32_t cosine = fixedSineCore(kQuarter - (e < 0 ? -e : e));
    const std::int32_t cross = wrap(static_cast<std::int64_t>(wrap(sy * sine)) - wrap(sx * cosine));
    return wrap(static_cast<std::int64_t>(cross / h) * 10441);
}

std::int32_t fixedBearing(std::int32_t x, std::int32_t y) {
    if (x == 0) return y < 0 ? kHalf : 0;
    if (y == 0) return x < 0 ? -kQuarter : kQuarter;
    const std::int32_t e = fixedBearingEstimate(x, y);
    return wrap(static_cast<std::int64_t>(e) - fixedBearingCorrection(x, y, e));
}

}  // namespace os
