// The map screen's route painters of the map frame: the active route's line
// and its maneuver arrows, the route markers, the track point markers, and
// the route overview's painter of other routes.  The map window installs one
// while it lives and hands the frame the active route in its route list.
//
// Drawing thread only.
#pragma once

#include <cstdint>

#include "app/route/RouteRecords.h"
#include "render/frame/FrameSeams.h"
#include "screens/mapscreen/route/RouteLineLayer.h"
#include "screens/mapscreen/route/RouteMarkers.h"

namespace guidance {
class CompositeRoute;
}  // namespace guidance

namespace screens {

class ActiveRoute;

// The route manager's route as the frame's route list carries it.
class ActiveFrameRoute final : public render::FrameRoute {
public:
    explicit ActiveFrameRoute(ActiveRoute& route) : route_(route) {}
    bool hasDisplayPoints() const override;

private:
    ActiveRoute& route_;
};

// Another route of a route overview: a plan drawn from its start.
class PlanFrameRoute final : public render::FrameRoute {
public:
    // plan must outlive the object.
    PlanFrameRoute(guidance::CompositeRoute& plan, const app::RoutePlanPoint& start, bool adjustStart)
        : plan_(plan), start_(start), adjustStart_(adjustStart) {}
    bool hasDisplayPoints() const override;

    guidance::CompositeRoute& plan() const { return plan_; }
    const app::RoutePlanPoint& start() const { return start_; }
    bool adjustStart() const { return adjustStart_; }

private:
    guidance::CompositeRoute& plan_;
    app::RoutePlanPoint start_;
    bool adjustStart_;
};

class MapRoutePainters final : public render::RoutePainters {
public:
    // route must outlive the painters.
    explicit MapRoutePainters(ActiveRoute& route) : route_(route), lines_(route), markers_(route) {}

    bool linesHidden() const override;
    // The active route, then its maneuver arrows.
    void drawRouteLine(render::MapRenderContext& ctx, const render::FrameRoute& route) override;
    void drawRouteMarkers(render::MapRenderContext& ctx) override;
    // The markers along the track module's point list.
    void drawRoutePointLabels(render::MapRenderContext& ctx) override;
    // A plan route with its style as the kind.
    void drawRoute(render::MapRenderContext& ctx, const render::FrameRoute& route,
                   render::RouteDrawExtra* extra, std::uint32_t routeFlags, std::uint32_t style) override;

    // The list that the frame draws: the active route.
    const render::FrameRouteList& frameRoutes();

    RouteLineLayer& lines() { return lines_; }
    RouteMarkers& markers() { return markers_; }
    // The trim lengths of the maneuver arrows.
    void setArrowTrim(const TrimLengths& trim) { arrowTrim_ = trim; }

private:
    ActiveRoute& route_;
    RouteLineLayer lines_;
    RouteMarkers markers_;
    ActiveFrameRoute active_{route_};
    render::FrameRouteList list_;
    TrimLengths arrowTrim_;
};

}  // namespace screens
