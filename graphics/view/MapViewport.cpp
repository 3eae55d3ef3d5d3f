/*
 * Keeps a view's scale ratio and rotation as integers, with a factor derived from the ratio and
 * the angle's cosine and sine in steps of 1/1024.
 */
#include "graphics/view/MapViewport.h"

#include <cmath>
#include <limits>

namespace graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void GlobeViewValues::setScaleRatio(std::int32_t numerator, std::int32_t denominator, bool globe) {
    if (globe) {
        // A scale so coarse that the product leaves 32 bits keeps the largest
        // denominator rather than wrapping to a negative one.
        const double scaled = std::floor(static_cast<double>(denominator) * (kPi / 2));
        denominator =
            scaled >= std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
            : scaled <= std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                                 : static_cast<std::int32_t>(scaled);
    }
    scaleNumerator = numerator;
    scaleDenominator = denominator;
    // The division truncates before the shift, and 64 bits hold even the lowest denominator over
    // -1. On the globe, 1:1000000 gives 1570796 >> 15 = 47.
    globeFactor = numerator != 0 ? static_cast<std::int32_t>(std::int64_t{denominator} / numerator >> 15) : 0;
}

void GlobeViewValues::setRotation(std::int32_t degrees) {
    // The remainder keeps the sign, so -450 becomes -90 here and 270 below.
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    rotationDegrees = degrees;
    const double radians = degrees * kPi / 180.0;
    rotationCos = static_cast<std::int32_t>(std::floor(std::cos(radians) * 1024.0 + 0.5));
    rotationSin = static_cast<std::int32_t>(std::floor(std::sin(radians) * 1024.0 + 0.5));
}

}  // namespace graphics
