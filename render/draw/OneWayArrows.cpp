#include "render/draw/OneWayArrows.h"

namespace render {

void OneWayArrows::draw(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                        graphics::Color, graphics::Color, std::uint32_t, std::int32_t) {}

void OneWayArrows::drawWithHeight(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                                  graphics::Color, graphics::Color, std::uint32_t, std::int32_t) {}

}  // namespace render
