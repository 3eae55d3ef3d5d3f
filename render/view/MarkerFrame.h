// The frame the position marker draws into, as far as the marker reads it:
// the frame's viewport and which map points and rectangles it shows.  The
// map view's render context implements it, beside the map classes' side of
// that context (map::MapRenderContext).
#pragma once

#include "graphics/raster/core/Geometry.h"

namespace graphics {
class MapViewport;
}

namespace render {

class MarkerFrame {
public:
    virtual ~MarkerFrame() = default;
    virtual const graphics::MapViewport& viewport() const = 0;
    virtual bool isPointVisible(const os::Point& map) const = 0;
    virtual bool isRectVisible(const os::Rect& map) const = 0;
};

}  // namespace render
