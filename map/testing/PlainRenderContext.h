// A render context for the fuzz targets, which link no test library: it
// draws nothing, and its view shows a map rectangle flat, at one pixel to a
// map length, so that a reader's drawing paths run on any data without a
// screen.  A target may set the view's projection, scale level, anchor and
// globe values (the rotation is the globe's).
#pragma once

#include <cstdint>

#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map::testing {

class PlainViewport : public graphics::MapViewportSeam {
public:
    os::Point screenAnchor() const override { return anchor; }
    void perspectivePoints(const os::Point&, os::Point*, std::uint32_t) const override {}
    float rotation() const override { return static_cast<float>(globe.rotationDegrees); }
    std::int32_t tilt() const override { return topDownTilt(); }
    bool overrideActive() const override { return false; }
    os::Point overridePoint() const override { return os::Point{0, 0}; }
    std::int32_t mapLengthToPixels(std::int32_t) const override { return 1; }
    std::int32_t mapToPixels(std::int32_t, bool) const override { return 0; }
    os::Point mapToScreenClipped(const os::Point& map, const std::int32_t*) const override { return map; }
    os::Point projectFixed8(const os::Point& map, std::int32_t) const override { return map; }
    void transformTilted(os::Point*, std::uint32_t) const override {}
    os::Rect visibleMapRect() const override { return visible; }
    os::Point screenToMap(const os::Point& screen, std::int32_t) const override { return screen; }
    std::int32_t projectionMode() const override { return projection; }
    std::int32_t scaleLevel() const override { return level; }
    const graphics::GlobeViewValues& globeValues() const override { return globe; }

    os::Rect visible;
    os::Point anchor{0, 0};
    std::int32_t projection = 0;
    std::int32_t level = 0;
    graphics::GlobeViewValues globe;
};

// Shows what overlaps its view's rectangle.
class PlainRenderContext : public MapRenderContextSeam {
public:
    std::int32_t stage() const override { return 0; }
    void setStage(std::int32_t) override {}
    void drawQueuedObjects() override {}
    bool dualClip() const override { return false; }
    void setDualClip(bool) override {}
    const graphics::MapViewportSeam& viewport() const override { return view; }
    std::uint32_t backgroundColour() const override { return 0; }
    void fillSurface(std::uint32_t) override {}
    void fillPolygon(const os::Point*, std::uint32_t, std::uint32_t) override {}
    bool isRectVisible(const os::Rect& rect) const override { return view.visible.overlaps(rect); }

    PlainViewport view;
};

}  // namespace map::testing
