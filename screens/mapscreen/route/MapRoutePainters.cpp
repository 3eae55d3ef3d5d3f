/*
 * Paints routes into the map frame by wrapping the render context in a line renderer or marker
 * canvas and passing that to the line layer or the markers. The frame's route list comes from
 * frameRoutes(). The drawing calls pick out their own kind of route, the active one by address and
 * a plan by its dynamic type, and ignore others.
 */
#include "screens/mapscreen/route/MapRoutePainters.h"

#include "guidance/route/CompositeRoute.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/route/ActiveRoute.h"

namespace screens {

namespace {

bool routeViewTopDown(const render::MapRenderContext& ctx) {
    // An exact comparison: the slightest other tilt counts as a tilted view.
    return ctx.view().tiltInUse == render::MapViewport::topDownTilt();
}

std::int32_t frameIconSize(render::MapRenderContext& ctx) {
    // Without a skin the icon size is 0, so the canvas can still be made.
    render::Skin* skin = ctx.skin();
    return skin != nullptr ? skin->mapIconSize().x : 0;
}

}  // namespace

// Asked afresh each time, because the list entry stays in place while routes come and go.
bool ActiveFrameRoute::hasDisplayPoints() const {
    guidance::CompositeRoute* route = route_.route();
    return route != nullptr && !route->legs().empty();
}

bool PlanFrameRoute::hasDisplayPoints() const { return !plan_.legs().empty(); }

bool MapRoutePainters::linesHidden() const { return route_.state() == ActiveRoute::kCalculatingState; }

void MapRoutePainters::drawRouteLine(render::MapRenderContext& ctx, const render::FrameRoute& route) {
    // Identity is tested, not type: another ActiveFrameRoute would be skipped as well.
    if (&route != &active_) return;
    ContextLineRenderer renderer(ctx);
    // The line goes first and the maneuver arrows after it.
    lines_.drawActiveRoute(ctx.view(), renderer);
    lines_.drawRouteLines(ctx.view(), renderer, arrowTrim_);
    // The flat view paints the route's pieces now, so that the markers
    // after them stand on the line; a tilted view paints them with its rows.
    if (routeViewTopDown(ctx)) ctx.flushSkinOverlays();
}

void MapRoutePainters::drawRouteMarkers(render::MapRenderContext& ctx) {
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    FrameMarkerCanvas canvas(*painter, ctx.view(), frameIconSize(ctx), ctx.screen().height);
    markers_.drawRouteMarkers(ctx.view(), canvas);
}

void MapRoutePainters::drawRoutePointLabels(render::MapRenderContext& ctx) {
    graphics::Painter* painter = ctx.framePainter();
    if (painter == nullptr) return;
    FrameMarkerCanvas canvas(*painter, ctx.view(), frameIconSize(ctx), ctx.screen().height);
    markers_.drawTrackPointMarkers(ctx.view(), canvas);
}

void MapRoutePainters::drawRoute(render::MapRenderContext& ctx, const render::FrameRoute& route,
                                 render::RouteDrawExtra*, std::uint32_t, std::uint32_t style) {
    // The cast gives null for the active route, which drawRouteLine() handles.
    const auto* plan = dynamic_cast<const PlanFrameRoute*>(&route);
    if (plan == nullptr) return;
    ContextLineRenderer renderer(ctx);
    lines_.drawPlanObject(ctx.view(), renderer, plan->plan(), plan->start(), plan->adjustStart(),
                          static_cast<std::int32_t>(style));
}

const render::FrameRouteList& MapRoutePainters::frameRoutes() {
    // Filled on the first call only, so repeated calls do not add the route twice. The entry
    // points at a member, so the list must not be used after the painters are gone.
    if (list_.size() == 0) list_.pushBack(&active_);
    return list_;
}

}  // namespace screens
