#include "render/draw/SkinRoadRows.h"

#include "render/draw/Skin.h"

namespace render {

struct SkinRoadRowState {
    os::Rect cursorRect{1, 0, 0, 0};
};

void Skin::RoadRowStateDeleter::operator()(SkinRoadRowState* state) const { delete state; }

void Skin::drawRoadRows(MapRenderContext&, std::uint32_t) {}

void Skin::setCursorHook(std::int32_t, CursorHook*) {}

void Skin::clearOverlays() {}

bool Skin::addOverlay(std::int32_t, const OverlaySegment&) { return false; }

void Skin::drawGroundRowOverlays(MapRenderContext&) {}

void Skin::setProbe(const os::Point&, std::uint8_t*) {}

const os::Rect& Skin::cursorRect() const {
    static const os::Rect none{1, 0, 0, 0};
    return none;
}

const graphics::Painter* Skin::roadTexture(std::uint16_t) { return nullptr; }

const graphics::Painter* Skin::stripeTexture(std::uint16_t, std::uint16_t, bool) { return nullptr; }

}  // namespace render
