#include "graphics/display/DisplayScale.h"

#include <cmath>
#include <cstdint>

namespace graphics {

namespace {

// The single-precision constant, widened: the comparisons are made in double.
constexpr double kTolerance = static_cast<double>(0.0001f);

bool near(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < kTolerance;
}

// Truncation toward zero; values past the 32-bit range (which no screen
// reaches) stop at its ends instead of being undefined.
std::int32_t truncate(float v) {
    if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

}  // namespace

bool DisplayScale::isIdentity() const { return near(x, 1.0f) && near(y, 1.0f); }

bool DisplayScale::equals(const DisplayScale& other) const { return near(x, other.x) && near(y, other.y); }

os::Point DisplayScale::toDevice(os::Point p) const {
    if (isIdentity()) return p;
    return {truncate(static_cast<float>(p.x) * x + 0.5f), truncate(static_cast<float>(p.y) * y + 0.5f)};
}

os::Point DisplayScale::fromDevice(os::Point p) const {
    if (isIdentity()) return p;
    return {truncate(static_cast<float>(p.x) / x), truncate(static_cast<float>(p.y) / y)};
}

void DisplayScale::scaleFloats(float& a, float& b) const {
    if (isIdentity()) return;
    a *= x;
    b *= y;
}

}  // namespace graphics
