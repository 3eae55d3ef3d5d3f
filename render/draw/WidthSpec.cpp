/*
 * Resolves a line width to pixels by its mode, consulting the viewport only where the length
 * counts.
 */
#include "render/draw/WidthSpec.h"

#include "render/view/MapViewport.h"

namespace render {

std::int32_t WidthSpec::toPixels(const MapViewport& view, const WidthSpec& width) {
    switch (width.mode) {
    case 1:
        return width.pixels;
    case 2:
        return view.metresToPixels(width.length);
    // At 2 pixels per metre, 3 metres against 2 pixels gives 6.
    case 3: {
        const std::int32_t converted = view.metresToPixels(width.length);
        return converted > width.pixels ? converted : width.pixels;
    }
    default:
        return 1;
    }
}

}  // namespace render
