#include "render/draw/MapPolyline.h"

namespace render {

void MapPolyline::drawTexturedBand(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                                   const PolylineStyle&, bool) {}

void MapPolyline::drawTexturedBand(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                                   const PolylineStyle&, bool) {}

void MapPolyline::drawTexturedBandScreen(const MapViewport&, graphics::Painter&, const os::Point*,
                                         std::uint32_t, const PolylineStyle&, bool) {}

void MapPolyline::drawTexturedBandPasses(const MapViewport&, graphics::Painter&, const os::Point3*,
                                         std::uint32_t, const PolylineStyle&, bool) {}

}  // namespace render
