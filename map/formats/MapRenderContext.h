// The render context of one map frame, as the map classes draw into it.
// The map view's render context (render/) implements it; the map area only
// calls it.  What the frame shows of the map is its viewport's business
// (graphics::MapViewport).
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace graphics {
class MapViewport;
}

namespace map {

class MapRenderContext {
public:
    virtual ~MapRenderContext();

    // The drawing stage of the frame (2, 1, 0; the background pass is 2).
    virtual std::int32_t stage() const = 0;
    virtual void setStage(std::int32_t stage) = 0;
    // Draws the objects queued during the current stage and empties the queue.
    virtual void drawQueuedObjects() = 0;

    // The two-rectangle clip of the view.
    virtual bool dualClip() const = 0;
    virtual void setDualClip(bool on) = 0;

    // The view the frame is drawn for.
    virtual const graphics::MapViewport& viewport() const = 0;
    // The skin's map background colour for the view (a 32-bit raster colour).
    virtual std::uint32_t backgroundColour() const = 0;
    // Fills the painter's whole surface, (0, 0) to its width and height.
    virtual void fillSurface(std::uint32_t colour) = 0;
    // Fills a polygon given in map units.
    virtual void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) = 0;

    // Whether a map rectangle may show in the frame; the spatial indexes
    // ask it of every node they visit, so it must be cheap.
    virtual bool isRectVisible(const os::Rect& rect) const = 0;

protected:
    MapRenderContext() = default;
    MapRenderContext(const MapRenderContext&) = default;
    MapRenderContext& operator=(const MapRenderContext&) = default;
};

}  // namespace map
