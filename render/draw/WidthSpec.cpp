#include "render/draw/WidthSpec.h"

#include "render/view/MapViewport.h"

namespace render {

std::int32_t WidthSpec::toPixels(const MapViewport& view, const WidthSpec& spec) {
    switch (spec.mode) {
    case 1:
        return spec.pixels;
    case 2:
        return view.metresToPixels(spec.length);
    case 3: {
        const std::int32_t converted = view.metresToPixels(spec.length);
        return converted > spec.pixels ? converted : spec.pixels;
    }
    default:
        return 1;
    }
}

}  // namespace render
