// What drawing code below the map view reads of a map viewport: where the
// map centre sits on the screen, the view's rotation and tilt, the override
// point, the conversions of map points and lengths to the screen, and the
// integer values the globe is painted from.  The map view implements it;
// graphics/testing/FlatViewport is a simple one for tests.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

// What the globe painter reads of a view, all of it kept in integers so
// that no pixel needs floating point.  The view sets them together with its
// scale, rotation and centre (setScaleRatio, setRotation below; the centre's
// sines come from the map's fixed-point trigonometry).
struct GlobeViewValues {
    // Map units per pixel are denominator / numerator.  In globe views the
    // denominator already carries the factor pi/2.
    std::int32_t scaleNumerator = 1;
    std::int32_t scaleDenominator = 1;
    // (denominator / numerator) >> 15, with the scale.
    std::int32_t globeFactor = 0;
    // Whole degrees 0 to 359 (0: not rotated) with its cosine and sine in
    // Q10 (1024 = 1.0).
    std::int32_t rotationDegrees = 0;
    std::int32_t rotationCos = 1024;
    std::int32_t rotationSin = 0;
    // Q15 (0x8000 = 1.0): the centre's latitude, and the negated centre
    // longitude.
    std::int32_t centerLatitudeSin = 0;
    std::int32_t centerLatitudeCos = 0x8000;
    std::int32_t centerLongitudeSin = 0;
    std::int32_t centerLongitudeCos = 0x8000;

    // Sets the ratio and the globe factor; in a globe view the denominator is
    // multiplied by pi/2 first.  A numerator of 0 leaves the factor 0.
    void setScaleRatio(std::int32_t numerator, std::int32_t denominator, bool globe);
    // Whole degrees, taken modulo 360; cosine and sine are
    // floor(x * 1024 + 0.5).
    void setRotation(std::int32_t degrees);
};

// The projection modes of the map views.
enum ViewProjection : std::int32_t {
    kProjectionMercator = 2,
    kProjectionGlobe = 3,
    // The globe once the view is zoomed out beyond kGlobeFromLevel.
    kProjectionGlobeZoomedOut = 4,
};

class MapViewportSeam {
public:
    // In kProjectionGlobeZoomedOut, the scale levels above this one show
    // the globe.
    static constexpr std::int32_t kGlobeFromLevel = 20;
    // The tilt of the top-down (untilted) view.
    static constexpr std::int32_t topDownTilt() { return 90; }

    virtual ~MapViewportSeam() = default;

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
    // The map point drawn at a screen point (whole pixels) on a ground
    // raised by height (the altitude unit of mapToScreenClipped).
    virtual Point screenToMap(const Point& screen, std::int32_t height) const = 0;
    // The whole-pixel screen points of a segment's ends, each raised by its
    // height (z); returns how many of the two ends the view can show (2:
    // both).  Every point of a view without depth has a place, so this
    // default always gives 2.
    virtual std::int32_t segmentToScreen(const Point3& a, const Point3& b, Point& screenA,
                                         Point& screenB) const;
    // The bounds of the ground points under the corners of a screen area
    // (pixels, inclusive).
    virtual Rect mapRectOfScreenArea(const Rect& area) const;

    // The program's projection mode (ViewProjection, or 0 for the plain
    // flat view) and the index of the view's scale level.
    virtual std::int32_t projectionMode() const = 0;
    virtual std::int32_t scaleLevel() const = 0;
    virtual const GlobeViewValues& globeValues() const = 0;
    // The globe is shown: mode kProjectionGlobe, or kProjectionGlobeZoomedOut
    // above level kGlobeFromLevel.
    bool isGlobeView() const {
        const std::int32_t mode = projectionMode();
        return mode == kProjectionGlobe ||
               (mode == kProjectionGlobeZoomedOut && scaleLevel() > kGlobeFromLevel);
    }
    // The rectangle moved by a full turn of longitude (2^31 map units) when
    // that brings its middle nearer to centerX, so that rectangles on either
    // side of the 180-degree meridian compare correctly; the Mercator view
    // does not wrap.  Coordinates that a move would push past the 32-bit
    // range stop at its ends.
    Rect wrapRectLongitude(const Rect& rect, std::int32_t centerX) const;
};

}  // namespace graphics
