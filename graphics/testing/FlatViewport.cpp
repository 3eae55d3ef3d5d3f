/*
 * Projects map points with one scale and an offset, flipping y because map y grows upward and
 * screen y downward. projectFixed8() does the work in 1/256 pixels and mapToScreenClipped() cuts
 * its result to whole pixels. Neither applies the tilt: that is a separate step, transformTilted()
 * for 1/256 pixel points and perspectivePoints() for whole pixels. screenToMap() and
 * visibleMapRect() invert the untilted projection.
 */
#include "graphics/testing/FlatViewport.h"

#include <cmath>

namespace graphics {

namespace testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void FlatViewport::perspectivePoints(const Point& around, Point* points, std::uint32_t count) const {
    if (tiltDegrees == topDownTilt()) return;
    // At 30 degrees the sine is 0.5, so a point 40 rows below the centre row moves to 20 below; x
    // is untouched.
    const double squeeze = std::sin(tiltDegrees * kPi / 180.0);
    for (std::uint32_t i = 0; i < count; ++i) {
        points[i].y = around.y + static_cast<std::int32_t>(std::lround((points[i].y - around.y) * squeeze));
    }
}

std::int32_t FlatViewport::mapLengthToPixels(std::int32_t length) const {
    // Zero and negative lengths give 1 here but 0 in mapToPixels().
    if (length <= 0) return 1;
    // Multiplied in 64 bits so that a long length does not overflow: 10 units at scale256 384 are
    // 3840 / 256 = 15 pixels.
    return static_cast<std::int32_t>(std::int64_t{length} * scale256 / 256);
}

std::int32_t FlatViewport::mapToPixels(std::int32_t length, bool) const {
    if (length <= 0) return 0;
    return static_cast<std::int32_t>(std::int64_t{length} * scale256 / 256);
}

Point FlatViewport::mapToScreenClipped(const Point& map, const std::int32_t* altitude) const {
    ++screenClippedCalls;
    lastAltitudeGiven = altitude != nullptr;
    const Point fixed = projectFixed8(map, altitude != nullptr ? *altitude : 0);
    // The shift rounds down, also below zero: -1 becomes pixel -1, where a division would give 0.
    return Point{fixed.x >> 8, fixed.y >> 8};
}

Point FlatViewport::projectFixed8(const Point& map, std::int32_t altitude) const {
    Point p{static_cast<std::int32_t>(anchor.x * 256 + std::int64_t{map.x - center.x} * scale256),
            static_cast<std::int32_t>(anchor.y * 256 - std::int64_t{map.y - center.y} * scale256)};
    // The tilt is left to transformTilted, which the drawing code applies
    // to the points it builds around this one.
    if (altitudeLifts) p.y -= altitude * 256;
    return p;
}

void FlatViewport::transformTilted(Point* points, std::uint32_t count) const {
    if (tiltDegrees == topDownTilt()) return;
    const double squeeze = std::sin(tiltDegrees * kPi / 180.0);
    // The anchor row in 1/256 pixels, to match the points passed in.
    const std::int32_t rowFixed = anchor.y * 256;
    for (std::uint32_t i = 0; i < count; ++i) {
        points[i].y = rowFixed + static_cast<std::int32_t>(std::lround((points[i].y - rowFixed) * squeeze));
    }
}

Point FlatViewport::screenToMap(const Point& screen, std::int32_t height) const {
    // Adds back the rows that projectFixed8() took off for the altitude.
    const std::int64_t row = altitudeLifts ? std::int64_t{screen.y} + height : screen.y;
    // The division needs a nonzero scale256. At 512, a point 10 pixels right of the anchor is 5
    // map units from center.
    return Point{static_cast<std::int32_t>(center.x + (std::int64_t{screen.x} - anchor.x) * 256 / scale256),
                 static_cast<std::int32_t>(center.y + (anchor.y - row) * 256 / scale256)};
}

Rect FlatViewport::visibleMapRect() const {
    // Inverse of the projection for the screen's corners (y grows upward on
    // the map).
    const std::int32_t left = center.x + (0 - anchor.x) * 256 / scale256;
    // Uses the last pixel, not the screen's edge: the defaults give x from -100 to 99 and y from
    // -99 to 100.
    const std::int32_t right = center.x + (screenSize.x - 1 - anchor.x) * 256 / scale256;
    const std::int32_t top = center.y + (anchor.y - 0) * 256 / scale256;
    const std::int32_t bottom = center.y + (anchor.y - (screenSize.y - 1)) * 256 / scale256;
    return Rect(left, bottom, right, top);
}

}  // namespace testing

}  // namespace graphics
