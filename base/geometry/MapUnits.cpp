#include "base/geometry/MapUnits.h"

#include <cmath>

#include "base/system/IntMath.h"

namespace os {

namespace {

constexpr std::uint32_t kQuarterTurn = 0x20000000u;
constexpr std::uint32_t kHalfTurn = 0x40000000u;
constexpr std::uint32_t kFullTurnMask = 0x7FFFFFFFu;
constexpr double kPi = 3.14159265358979323846;

// Cosine of an angle in [0, 90] degrees.  The ends are set, not computed, so
// that the poles and the equator come out exact.
std::int32_t quarterCos(std::uint32_t a) {
    if (a == 0) return 0x8000;
    if (a >= kQuarterTurn) return 0;
    const double radians = static_cast<double>(a) * (kPi / static_cast<double>(kHalfTurn));
    return static_cast<std::int32_t>(std::floor(std::cos(radians) * 32768.0 + 0.5));
}

}  // namespace

std::int32_t fixedCos(std::int32_t angle) {
    // Into [0, 180] degrees: the cosine is even and has a period of one turn.
    std::uint32_t a = static_cast<std::uint32_t>(angle) & kFullTurnMask;
    if (a > kHalfTurn) a = (kFullTurnMask + 1) - a;
    if (a > kQuarterTurn) return -quarterCos(kHalfTurn - a);
    return quarterCos(a);
}

std::int32_t fixedCosSquared(std::int32_t angle) {
    const std::int32_t c = fixedCos(angle);
    return c * c;
}

namespace geo {

std::int32_t metresToUnits(float metres) { return os::floatToInt(metres / metresPerUnit + 0.5f); }

}  // namespace geo

}  // namespace os
