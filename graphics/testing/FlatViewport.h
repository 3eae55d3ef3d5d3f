// A map viewport for tests: map units are pixels, offset so that the
// centre map point lands on the anchor, turned by nothing.  A tilt other
// than the top-down one squeezes distances from the anchor row by
// sin(tilt), so tilted drawings differ visibly from flat ones.  Its globe
// values are what a test sets.
#pragma once

#include <cstdint>

#include "graphics/view/MapViewportSeam.h"

namespace graphics {

namespace testing {

class FlatViewport : public MapViewportSeam {
public:
    FlatViewport() = default;

    Point screenAnchor() const override { return anchor; }
    void perspectivePoints(const Point& anchor, Point* points, std::uint32_t count) const override;
    float rotation() const override { return rotationDegrees; }
    std::int32_t tilt() const override { return tiltDegrees; }
    bool overrideActive() const override { return overrideOn; }
    Point overridePoint() const override { return overrideAt; }
    std::int32_t mapLengthToPixels(std::int32_t length) const override;
    std::int32_t mapToPixels(std::int32_t length, bool xLength) const override;
    Point mapToScreenClipped(const Point& map, const std::int32_t* altitude) const override;
    Point projectFixed8(const Point& map, std::int32_t altitude) const override;
    void transformTilted(Point* points, std::uint32_t count) const override;
    Rect visibleMapRect() const override;
    // The inverse of mapToScreenClipped.
    Point screenToMap(const Point& screen, std::int32_t height) const override;
    std::int32_t projectionMode() const override { return projection; }
    std::int32_t scaleLevel() const override { return level; }
    const GlobeViewValues& globeValues() const override { return globe; }

    Point anchor{100, 100};
    Point center{0, 0};  // the map point drawn at the anchor
    Point screenSize{200, 200};
    float rotationDegrees = 0;
    std::int32_t tiltDegrees = topDownTilt();
    bool overrideOn = false;
    Point overrideAt{0, 0};
    // Pixels per map unit, in 1/256.
    std::int32_t scale256 = 256;
    // Each altitude unit lifts the point by one pixel.
    bool altitudeLifts = false;
    // Flat (0) unless a test picks a projection mode.
    std::int32_t projection = 0;
    std::int32_t level = 0;
    GlobeViewValues globe;
    // Recorded calls.
    mutable std::int32_t screenClippedCalls = 0;
    mutable bool lastAltitudeGiven = false;
};

}  // namespace testing

}  // namespace graphics
