// The waypoint layer of the map: the frame calls it once while it draws the
// tracks (the icons) and once in each label pass (the labels, which the
// frame's label layout places beside a marker box the size of an icon).
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {

namespace {

// The text a waypoint's label mode asks for: none, the name as the screens
// show it, or the description.
os::String waypointLabelText(const Waypoint& w) {
    switch (w.labelMode()) {
    case 0:
        return os::String();
    case 1:
        return w.displayName();
    default:
        return w.description;
    }
}

void drawWaypointIcon(render::MapRenderContext& ctx, render::Skin& skin, graphics::Painter& painter,
                      const Waypoint& w) {
    const os::RefPtr<graphics::Bitmap> icon = skin.numberedImage(w.type());
    if (icon == nullptr) return;
    os::Point at{0, 0};
    ctx.view().mapToScreen(w.position.x, w.position.y, false, at);
    // The icon's middle on the point, where the label layout keeps the
    // marker box its texts go beside.
    at.x -= icon->width() / 2;
    at.y -= icon->height() / 2;
    graphics::Painter::blit(*icon, painter, at, 255, true);
}

}  // namespace

void WaypointStore::drawLayer(render::MapRenderContext& ctx) const {
    const bool labels = ctx.labelMode();
    render::Skin* skin = ctx.skin();
    graphics::Painter* painter = ctx.framePainter();
    if (!labels && (skin == nullptr || painter == nullptr)) return;
    for (const Waypoint* w = head_; w != nullptr; w = w->next) {
        // A placeholder stands in the list for a Home or Work not set yet:
        // it has no place to be drawn at.
        if (w->isRemoved() || w->isPlaceholder()) continue;
        if (!ctx.isPointVisible(w->position)) continue;
        if (labels) {
            const os::String text = waypointLabelText(*w);
            if (text.length() != 0) ctx.queueTextLabel(w->position, text);
        } else {
            drawWaypointIcon(ctx, *skin, *painter, *w);
        }
    }
}

}  // namespace tracks
