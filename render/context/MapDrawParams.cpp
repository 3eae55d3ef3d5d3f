/*
 * Copies the context's current level, clip and margins into the walk's parameters once; later
 * changes to the context reach the walk only through the frustum pointer.
 */
#include "render/context/MapDrawParams.h"

#include "render/context/MapRenderContext.h"

namespace render {

void MapDrawParams::init(MapDrawParams& params, MapRenderContext* ctx) {
    params.ctx = ctx;
    if (ctx == nullptr) {
        params.frustum = nullptr;
        return;
    }
    const MapViewport& view = ctx->view();
    params.level = static_cast<std::uint8_t>(view.currentLevelZoom());
    // Points into the context's own projection, so the parameters must not outlive the context.
    params.frustum = &ctx->perspective().frustum;
    const std::int32_t scale = ctx->displayScale();
    params.iconMargin = 2 * scale;
    const std::int32_t margin = view.pixelsToMapX(scale);
    // In a label pass the layout's area, else the frame's clip.
    const os::Rect r = ctx->clipRect();
    params.clipRect = r;
    params.searchRect = r;
    params.searchRect.inflate(margin, margin);
}

}  // namespace render
