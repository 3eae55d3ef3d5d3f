// What drawing passes read of the frame being drawn: its viewport and which
// map points and rectangles it shows.  The map view's render context
// implements it.
#pragma once

#include "graphics/raster/core/Geometry.h"

namespace graphics {
class MapViewport;
}

namespace render {

class MapRenderContext {
public:
    virtual ~MapRenderContext() = default;
    virtual const graphics::MapViewport& viewport() const = 0;
    virtual bool isPointVisible(const os::Point& map) const = 0;
    virtual bool isRectVisible(const os::Rect& map) const = 0;
};

}  // namespace render
