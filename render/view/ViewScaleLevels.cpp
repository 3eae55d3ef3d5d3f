/*
 * Forwards scale lookups to MapViewport::levelOfZoom, through a shared instance built on first use
 * that adds no state.
 */
#include "render/view/ViewScaleLevels.h"

#include "render/view/MapViewport.h"

namespace render {

std::int32_t ViewScaleLevels::scaleLevelOf(std::int32_t scaleValue) const {
    return MapViewport::levelOfZoom(scaleValue);
}

const ViewScaleLevels& ViewScaleLevels::instance() {
    static const ViewScaleLevels levels;
    return levels;
}

}  // namespace render
