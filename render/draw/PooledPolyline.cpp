#include "render/draw/PooledPolyline.h"

namespace render {

void PooledPolyline::projectPoints(PolylineRecord&, const MapViewport&) {}

void PooledPolyline::drawOneWayArrows(const PolylineRecord&, const MapViewport&, graphics::Painter&,
                                      graphics::Color, graphics::Color, std::uint32_t, std::int32_t) {}

void PooledPolyline::offsetPoint(const PolylineRecord&, std::int32_t, std::int32_t, std::int32_t) {}

void PooledPolyline::reverse(const PolylineRecord&) {}

void PooledPolyline::spreadHeights(const PolylineRecord&) {}

std::int32_t PooledPolyline::pointX(const PolylineRecord& line, std::int32_t i) { return pointAt(line, i).x; }

std::int32_t PooledPolyline::pointY(const PolylineRecord& line, std::int32_t i) { return pointAt(line, i).y; }

bool PooledPolyline::isGroundLevel(const PolylineRecord&) { return true; }

bool PooledPolyline::endsAtSameHeight(const PolylineRecord&) { return true; }

bool PooledPolyline::goesBelowGround(const PolylineRecord&) { return false; }

void PooledPolyline::copyStyleFrom(PolylineRecord&, const PolylineRecord&) {}

std::int32_t PooledPolyline::framePool2DAppend(std::uint32_t n) { return FlatPointBuffer::append(n); }

void PooledPolyline::framePool2DTrim(std::int32_t, std::uint32_t) {}

bool PooledPolyline::runAppendPoint(const os::Point&, std::int32_t, std::int32_t&, std::int32_t&) {
    return false;
}

}  // namespace render
