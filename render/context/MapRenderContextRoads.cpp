#include "render/context/MapRenderContext.h"

namespace render {

void MapRenderContext::registerRoadPolyline(const PolylineHandle&) {}

void MapRenderContext::deferPolyline(const os::Point&, const PolylineHandle&, const os::Point&) {}

void MapRenderContext::drawDeferredPolylines() {}

void MapRenderContext::finishRowLists() {}

void MapRenderContext::drawRowLists() {}

void MapRenderContext::resetRowLists() {}

void MapRenderContext::drawRoadPolyline(const PolylineHandle&) {}

void MapRenderContext::drawPolylineWithStyle(std::int32_t, PolylineStyle&, std::uint16_t, bool,
                                             const os::Point&, const os::Point&) {}

void MapRenderContext::drawQueuedRoadSegments(const JamOverlay*) {}

void MapRenderContext::drawRoads(const JamOverlay*) {}

void MapRenderContext::drawRoads3D(const JamOverlay*) {}

void MapRenderContext::flushRoadChain() {}

void MapRenderContext::flushSkinOverlays() {}

std::uint32_t MapRenderContext::chevronPhase(const JamOverlay*) const { return 0; }

}  // namespace render
