/*
 * Computes the scale and rotation values of a view and converts between screen and map. Segments
 * and screen areas go point by point through mapToScreenClipped and screenToMap. A map rectangle
 * can then be moved by one full turn to lie near a given centre.
 */
#include "graphics/view/MapViewportSeam.h"

#include <cmath>
#include <limits>

namespace graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kFullTurn = std::int64_t{1} << 31;

std::int32_t saturated(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

void GlobeViewValues::setScaleRatio(std::int32_t numerator, std::int32_t denominator, bool globe) {
    if (globe) {
        // A scale so coarse that the product leaves 32 bits keeps the largest
        // denominator rather than wrapping to a negative one.
        const double scaled = std::floor(static_cast<double>(denominator) * (kPi / 2));
        // Compared as doubles first, because casting a value outside 32 bits is undefined.
        denominator =
            scaled >= std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
            : scaled <= std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                                 : static_cast<std::int32_t>(scaled);
    }
    scaleNumerator = numerator;
    scaleDenominator = denominator;
    globeFactor = numerator != 0 ? static_cast<std::int32_t>(std::int64_t{denominator} / numerator >> 15) : 0;
}

void GlobeViewValues::setRotation(std::int32_t degrees) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    rotationDegrees = degrees;
    const double radians = degrees * kPi / 180.0;
    // Adding 0.5 before the floor rounds to the nearest step: the sine at 270 degrees gives
    // floor(-1023.5) = -1024.
    rotationCos = static_cast<std::int32_t>(std::floor(std::cos(radians) * 1024.0 + 0.5));
    rotationSin = static_cast<std::int32_t>(std::floor(std::sin(radians) * 1024.0 + 0.5));
}

// Each end is converted on its own and the result is always 2. A z of 0 is still passed as an
// altitude, not as null.
std::int32_t MapViewportSeam::segmentToScreen(const Point3& a, const Point3& b, Point& screenA,
                                              Point& screenB) const {
    screenA = mapToScreenClipped(a.xy(), &a.z);
    screenB = mapToScreenClipped(b.xy(), &b.z);
    return 2;
}

Rect MapViewportSeam::mapRectOfScreenArea(const Rect& area) const {
    // All four corners count: in a view rotated by 45 degrees, two opposite ones can share a map x
    // or y.
    const Point corners[4] = {screenToMap(Point{area.x0, area.y0}, 0),
                              screenToMap(Point{area.x1, area.y0}, 0),
                              screenToMap(Point{area.x1, area.y1}, 0),
                              screenToMap(Point{area.x0, area.y1}, 0)};
    Rect out;
    return out.extendPoints(corners, 4);
}

Rect MapViewportSeam::wrapRectLongitude(const Rect& rect, std::int32_t centerX) const {
    if (rect.isNull() || projectionMode() == kProjectionMercator) return rect;
    const std::int64_t middle = (std::int64_t{rect.x0} + rect.x1) / 2;
    const std::int64_t away = middle - centerX;
    std::int64_t move = 0;
    // Exactly half a turn away stays put. With centre 1000000000 and middle -950000000, away is
    // -1950000000, so the rectangle moves up by 2^31.
    if (away > kFullTurn / 2)
        move = -kFullTurn;
    else if (away < -kFullTurn / 2)
        move = kFullTurn;
    if (move == 0) return rect;
    // An edge pushed past 32 bits stops at the limit, which narrows the rectangle instead of
    // flipping its sides.
    return Rect(saturated(rect.x0 + move), rect.y0, saturated(rect.x1 + move), rect.y1);
}

}  // namespace graphics
