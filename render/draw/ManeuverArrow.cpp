#include "render/draw/ManeuverArrow.h"

namespace render {

void ManeuverArrow::draw(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                         const PolylineStyle&) {}

void ManeuverArrow::drawInRow(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                              const PolylineStyle&, bool) {}

void PolylineFootprint::drawInRow(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                                  const PolylineStyle&) {}

}  // namespace render
