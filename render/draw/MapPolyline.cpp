#include "render/draw/MapPolyline.h"

namespace render {

void MapPolyline::drawFlat(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                           const PolylineStyle&) {}

void MapPolyline::drawWithHeight(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                                 const PolylineStyle&) {}

void MapPolyline::drawUnprojected(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                                  const PolylineStyle&) {}

void MapPolyline::drawScreen(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                             const PolylineStyle&) {}

void MapPolyline::drawBand(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                           const PolylineStyle&, bool) {}

void MapPolyline::drawBand(const MapViewport&, graphics::Painter&, const os::Point3*, std::uint32_t,
                           const PolylineStyle&, bool) {}

void MapPolyline::drawBandScreen(const MapViewport&, graphics::Painter&, const os::Point*, std::uint32_t,
                                 const PolylineStyle&, bool) {}

}  // namespace render
