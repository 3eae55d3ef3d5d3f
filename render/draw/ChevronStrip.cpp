#include "render/draw/ChevronStrip.h"

namespace render {

ChevronParams roadTypeScales(std::uint32_t type) {
    const std::uint32_t t = type & 0xFFF;
    if (t == 256) return ChevronParams{8000, 205, 307, 256};
    if (t == 257) return ChevronParams{4000, 205, 307, 333};
    if (t == 258) return ChevronParams{3000, 205, 307, 333};
    if (t >= 259 && t <= 271) return ChevronParams{0, 256, 384, 256};
    return ChevronParams{};
}

void ChevronStrip::draw(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                        graphics::Color, graphics::Color, std::uint32_t, const ChevronParams&, std::uint32_t,
                        ChevronScratch&) {}

void ChevronStrip::drawWithHeight(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                                  graphics::Color, graphics::Color, std::uint32_t, const ChevronParams&,
                                  std::uint32_t, ChevronScratch&) {}

}  // namespace render
