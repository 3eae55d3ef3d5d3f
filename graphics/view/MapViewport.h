// What drawing code below the map view reads of a map viewport: where the
// map centre sits on the screen, the view's rotation and tilt, the override
// point, and the conversions of map points and lengths to the screen.  The
// map view implements it; graphics/testing/FlatViewport is a simple one for
// tests.
#pragma once

#include <cstdint>

#include "graphics/raster/core/Geometry.h"

namespace graphics {

class MapViewport {
public:
    // The tilt of the top-down (untilted) view.
    static constexpr std::int32_t topDownTilt() { return 90; }

    virtual ~MapViewport() = default;

    // The screen point (pixels) at which the map centre is drawn.
    virtual Point screenAnchor() const = 0;
    // Maps pixel screen points in place through the view's tilt around the
    // anchor; does nothing when the view is flat.
    virtual void perspectivePoints(const Point& anchor, Point* points, std::uint32_t count) const = 0;
    // Degrees.
    virtual float rotation() const = 0;
    // The tilt in use; topDownTilt() for the flat view.
    virtual std::int32_t tilt() const = 0;
    // The override point replaces the vehicle position while the flag is set.
    virtual bool overrideActive() const = 0;
    virtual Point overridePoint() const = 0;

    // A map length in pixels at the view's scale (1 for lengths of 0 or less).
    virtual std::int32_t mapLengthToPixels(std::int32_t length) const = 0;
    // A map length in pixels at the scale ratio; xLength applies the
    // longitude compression of the view's latitude.  0 for 0 or less.
    virtual std::int32_t mapToPixels(std::int32_t length, bool xLength) const = 0;
    // The whole-pixel screen point of a map point, with the altitude word
    // when there is one (null: on the ground).
    virtual Point mapToScreenClipped(const Point& map, const std::int32_t* altitude) const = 0;
    // The 24.8 screen point of a map point raised by the altitude word.
    virtual Point projectFixed8(const Point& map, std::int32_t altitude) const = 0;
    // The tilted views' transform of 24.8 screen points, in place; nothing
    // in the flat view.
    virtual void transformTilted(Point* points, std::uint32_t count) const = 0;
    // The map rectangle (inclusive) that the view's screen shows.
    virtual Rect visibleMapRect() const = 0;
};

}  // namespace graphics
