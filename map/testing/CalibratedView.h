// The view the drawing tests are calibrated in: 480 x 272 pixels, anchor
// (240, 204) on a map point, 133966 map units to 5000 pixels (scale 3.0,
// level 3), Mercator.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "map/testing/PointDrawingContext.h"

namespace map::testing {

// Ties pixels to map units around one anchor; setUp gives a context the same ratio and visible
// area that toScreen and visible compute with.
struct CalibratedView {
    static constexpr std::int64_t kPixels = 5000;
    static constexpr std::int64_t kMapUnits = 133966;
    os::Point anchor;

    explicit CalibratedView(const os::Point& at) : anchor(at) {}

    static std::int32_t across(std::int64_t px) {
        // Multiplying before dividing keeps the fraction until the end, where it truncates: 240
        // pixels give 6430 units.
        return static_cast<std::int32_t>(px * kMapUnits / kPixels);
    }
    os::Rect visible() const {
        // Map y grows upward, so the 68 pixels below the anchor set the lower y.
        return os::Rect(anchor.x - across(240), anchor.y - across(272 - 204), anchor.x + across(240),
                        anchor.y + across(204));
    }
    os::Point toScreen(const os::Point& p) const {
        // Truncation toward zero puts offsets of -26 to 26 units on the anchor's pixel; 27 reach
        // the next.
        return {static_cast<std::int32_t>(240 + (std::int64_t{p.x} - anchor.x) * kPixels / kMapUnits),
                static_cast<std::int32_t>(204 - (std::int64_t{p.y} - anchor.y) * kPixels / kMapUnits)};
    }
    void setUp(PointDrawingContext& context) const {
        context.view.visible = visible();
        context.pixels = kPixels;
        context.mapUnits = kMapUnits;
        context.projectionKind = 2;
        context.scale = 3;
        context.levelScale = 3;
    }
};

}  // namespace map::testing
