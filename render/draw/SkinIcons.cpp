// The icon answers of the skin services.  Until the skin draws its icons
// these are the answers the package services gave: no icon drawn, no size.
#include "render/draw/Skin.h"

namespace render {

bool Skin::drawPoiIcon(graphics::Canvas&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return false;
}

graphics::Point Skin::poiIconSize() const { return {0, 0}; }

bool Skin::drawImageById(graphics::Canvas&, std::int32_t, std::int32_t, std::uint16_t) { return false; }

graphics::Point Skin::smallIconSize() const { return {0, 0}; }

graphics::Point Skin::mapIconSize() const { return {0, 0}; }

bool Skin::drawMapIcon(graphics::Canvas&, graphics::Point, std::uint16_t) { return false; }

graphics::Point Skin::legendSampleSize() const { return {0, 0}; }

void Skin::drawLegendSample(graphics::Canvas&, std::int32_t, std::int32_t, std::int32_t, const os::String&,
                            graphics::Point, graphics::Point) {}

}  // namespace render
