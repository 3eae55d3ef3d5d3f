#include "render/context/MapRenderContext.h"
#include "render/context/RoadMesh.h"

namespace render {

std::int32_t MapRenderContext::addRoad3D(std::int32_t, std::uint8_t, std::uint16_t, const PolylineStyle&,
                                         const os::Point&, const os::Point&) {
    return 0;
}

void MapRenderContext::addRoadPiece(std::int32_t, RoadPiece&, const os::Point3*) {}

void MapRenderContext::addFlatRoadPiece(std::int32_t, RoadPiece&, const os::Point*) {}

void MapRenderContext::drawChevronChains(std::uint32_t) {}

void MapRenderContext::drawChevronChainsOf(os::Vector<RoadPieceRef>&, std::uint32_t) {}

}  // namespace render
