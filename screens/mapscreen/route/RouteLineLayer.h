// The route on the map: the road geometry still ahead on each leg of the
// active route, in the route's style or in the colour of its traffic level,
// straight direct lines where a leg has no road geometry or its ends do not
// meet, a lead from the vehicle position onto the route (which snaps the
// route's first point onto the position when it is that close), the part
// already driven in a style of its own when DrawPassedRoute is on, tracks
// and point lists, and the maneuver arrows.
//
// Every line is a record of the frame's polyline store, handed to the
// frame's line renderer; the layer keeps its lists of handles from frame to
// frame, so a frame in steady state allocates nothing here.
//
// Drawing thread only.
#pragma once

#include <cstdint>

#include "app/position/VehiclePosition.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "render/view/PolylineStore.h"

namespace app {
class JamSource;
struct RoutePlanPoint;
}  // namespace app

namespace guidance {
class CompositeRoute;
class Route;
class RouteIterator;
class RoutePoint;
}  // namespace guidance

namespace render {
class MapRenderContext;
class MapViewport;
class Skin;
}  // namespace render

namespace screens {

class ActiveRoute;

// What the layer asks of the frame's line renderer.
class RouteLineRenderer {
public:
    virtual ~RouteLineRenderer() = default;
    // A batch joins the lines drawn in it; beginning one clears the
    // painter's coverage mask.
    virtual void beginBatch() = 0;
    // Draws what the batch collected.
    virtual void endBatch() = 0;
    // Clears the painter's coverage mask.
    virtual void clearCoverage() = 0;
    // Projects the record's points for the view, in place.
    virtual void prepare(render::PolylineRecord& record) = 0;
    virtual void draw(const render::PolylineHandle& handle) = 0;
    // The frame keeps a copy of the record's points among its point lines.
    virtual void registerPoints(std::int32_t record) = 0;
    // The skin has a style of that line style type for the view.
    virtual bool hasStyle(std::int16_t type) const = 0;
};

// The renderer of a map frame.
class ContextLineRenderer final : public RouteLineRenderer {
public:
    explicit ContextLineRenderer(render::MapRenderContext& ctx) : ctx_(ctx) {}

    void beginBatch() override;
    void endBatch() override;
    void clearCoverage() override;
    void prepare(render::PolylineRecord& record) override;
    void draw(const render::PolylineHandle& handle) override;
    void registerPoints(std::int32_t record) override;
    bool hasStyle(std::int16_t type) const override;

private:
    render::MapRenderContext& ctx_;
};

// The four lengths, in metres, by which a line's ends are trimmed: the long
// pair, and the short pair for lines no longer than the long pair together.
struct TrimLengths {
    float longStart = 0.0f;
    float longEnd = 0.0f;
    float shortStart = 0.0f;
    float shortEnd = 0.0f;
};

class RouteLineLayer {
public:
    // Line kinds; a record drawn with kind k gets the style type 272 + k.
    static constexpr std::int32_t kDirectKind = 0;
    static constexpr std::int32_t kRouteKind = 1;
    static constexpr std::int32_t kPassedKind = 2;
    static constexpr std::int32_t kTrackKind = 3;

    // Line style types of the skin.
    static constexpr std::int16_t kDirectStyle = 272;
    static constexpr std::int16_t kRouteStyle = 273;
    static constexpr std::int16_t kPassedStyle = 274;
    static constexpr std::int16_t kTrackStyle = 275;
    // Plus the traffic level, 0 to 4.
    static constexpr std::int16_t kTrafficStyle = 278;
    static constexpr std::int16_t kManeuverStyle = 304;

    // What the matched position record is asked for: its check against the
    // map and its heading along the route.
    static constexpr std::uint32_t kMatchedFields = 0x10 | 0x20;

    // The squares, in map units, of 1.5 m (a position this near the route's
    // first point is moved onto it) and of 20 m (a position this near the
    // first segment is led onto it).
    static std::int64_t snapDistanceSquared();
    static std::int64_t projectionDistanceSquared();

    // The style a record drawn with the kind gets: 272 + kind, except that
    // direct lines made in 272 or 274 keep it, and a traffic level 0 to 4
    // gives 278 + level.
    static std::int16_t styleFor(const render::PolylineRecord& record, std::int32_t kind);
    // A record of two points in the 3D buffer, style 272 + kind; -1 when the
    // store has no room.
    static std::int32_t makeDirectLine(std::int32_t kind, const os::Point3& from, const os::Point3& to);
    // Where p comes onto the route whose first segment is the record's first
    // two points: the first point itself within the snap distance, else the
    // foot of the perpendicular (or the second point beyond it) within the
    // projection distance, unless p lies behind the first point or the
    // matched heading points against the segment.  factor: the view's
    // cosine of the latitude, Q15.  False when p is not placed.
    static bool projectOnRoute(const os::Point3& p, const render::PolylineRecord& record, std::int32_t factor,
                               const app::MatchedFix& matched, os::Point3& out);
    // Moves the moved point along the line from the fixed one so that they
    // lie that many metres apart.  The flat form scales y by the view's
    // factor (Q15) so the length is measured on the ground.
    static void shortenSegment(std::int32_t factor, const os::Point& fixed, os::Point& moved, float metres);
    static void shortenSegment(const os::Point3& fixed, os::Point3& moved, float metres);

    // Accepts the items that become points of a trimmed polyline.
    using ItemFilter = bool (*)(const guidance::RoutePoint& item);
    // The screen points of the items (projected for the view), each end
    // trimmed by the lengths unless the filter cut it; false without items,
    // or, without a filter, when fewer than 3 points are left.  With a
    // filter, fewer than 2 points give true and nothing to trim.
    static bool buildTrimmedPolyline3D(const render::MapViewport& view, guidance::RouteIterator* items,
                                       os::Vector<os::Point3>& out, const TrimLengths& trim,
                                       ItemFilter filter);
    // The same on the items' map points, unprojected.
    static bool buildTrimmedPolyline2D(const render::MapViewport& view, guidance::RouteIterator* items,
                                       os::Vector<os::Point>& out, const TrimLengths& trim,
                                       ItemFilter filter);

    // route must outlive the layer.
    explicit RouteLineLayer(ActiveRoute& route) : route_(route) {}

    // The active route's plan with kind 1.
    void drawActiveRoute(const render::MapViewport& view, RouteLineRenderer& lines);
    void drawRoutePlan(const render::MapViewport& view, RouteLineRenderer& lines,
                       guidance::CompositeRoute& plan, std::int32_t kind);
    // The legs already driven in style 274, joined by direct lines; with
    // lead, the last leg is led to the position.
    void drawLegs(const render::MapViewport& view, RouteLineRenderer& lines, bool lead,
                  const os::Point3& position);
    // A stored plan object (a route overview's route); kinds 4 and 5 never
    // carry traffic.
    void drawPlanObject(const render::MapViewport& view, RouteLineRenderer& lines,
                        guidance::CompositeRoute& plan, const app::RoutePlanPoint& start, bool adjustStart,
                        std::int32_t kind);
    // A track: kind 3.
    void drawPointList(const render::MapViewport& view, RouteLineRenderer& lines, const os::Point3* points,
                       std::uint32_t count);
    // The maneuver shapes of the active route, style 304, trimmed by trim.
    void drawRouteLines(const render::MapViewport& view, RouteLineRenderer& lines, const TrimLengths& trim);
    // Nothing for fewer than 2 points; else the style, flag kPrepared, the
    // projection and the drawing.
    static void drawRecord(RouteLineRenderer& lines, const render::PolylineHandle& handle, std::int32_t kind);

    // Where the vehicle is drawn: the view's centre when the view stands for
    // the position and the position is not lost.
    os::Point3 adjustToDrawnPosition(const os::Point3& point, const render::MapViewport& view);

private:
    // The traffic data to colour kind-1 lines with; null for none.
    app::JamSource* trafficFor(std::int32_t kind);
    void flushPending(const render::MapViewport& view, RouteLineRenderer& lines, bool lead,
                      const os::Point3& point);
    void drawPart(RouteLineRenderer& lines, std::int32_t kind);

    ActiveRoute& route_;
    // Kept from frame to frame for their capacity.
    render::PolylineHandleList pending_;
    render::PolylineHandleList pieces_;
    render::PolylineHandleList legPieces_;
    os::Vector<guidance::Route*> legs_;
    os::Vector<os::Point3> trimmed_;
};

}  // namespace screens
