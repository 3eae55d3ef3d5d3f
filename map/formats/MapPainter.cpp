#include "map/formats/MapPainter.h"

#include <atomic>

#include "map/formats/MapRenderContext.h"

namespace map {

namespace {

// Installed once at start-up, before any map draws; read from the drawing
// and search threads afterwards.
std::atomic<MapPainter*> g_installed{nullptr};

}  // namespace


ProximityQuery::ProximityQuery(const os::Point& center, std::int32_t radius, ObjectSelection* selection)
    : center_(center), radius_(radius), selection_(selection) {
    area_.setAround(center, static_cast<float>(radius));
}

void prepareDrawStyle(DrawStyle& style, const MapRenderContext& context) {
    style.levelScale = context.currentLevelScale();
    style.lineWidthFactor = context.lineWidthFactor();
    style.area = context.clipRect();
    const std::int32_t margin = context.searchMargin();
    if (!style.area.isNull() && margin > 0) style.area.inflate(margin, margin);
}

void ObjectDrawingCache::prepare() {
    counter = 0;
    bounds = os::Rect();
    if (slots.empty()) {
        // Two to the bit length of 6000.
        slots.assign(8192, kEmptySlot);
        mask = 8191;
    }
}

MapPainter::~MapPainter() = default;

MapPainter* MapPainter::installed() { return g_installed.load(std::memory_order_acquire); }

void MapPainter::install(MapPainter* painter) { g_installed.store(painter, std::memory_order_release); }

}  // namespace map
