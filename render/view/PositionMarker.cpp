/*
 * Draws the vehicle's position on the map, as a four-faceted arrow when a route heading is known
 * and as a disc otherwise, and answers queries about where it is. Each public query starts from
 * currentPosition, which prefers the matched fix to the last known position. Drawing then applies
 * the viewport's override point, takes size and colours from the skin, tests visibility and
 * paints, reporting the painted area through dirty. Arrow geometry is computed apart from the
 * painting, in 24.8 screen coordinates.
 */
#include "render/view/PositionMarker.h"

#include <algorithm>

#include "app/position/VehiclePosition.h"
#include "base/system/IntMath.h"
#include "graphics/pictures/MarkerGeometry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapRenderContextSeam.h"

namespace render {

namespace {

using graphics::Color;
using os::Point;
using os::Rect;

// The fix processor's flags of a good fix.
constexpr std::uint32_t kGoodFixFlags = 0x1 | 0x2 | 0x100;
// Half extents of the visibility test in 16.16: 1.25 with a heading, 2/3
// without.
constexpr std::int64_t kArrowReach = 81920;
constexpr std::int64_t kDiscReach = 43690;
// 24.8 widths: the shadow 3.5 pixels, the outline 1.5 pixels.
constexpr std::int32_t kShadowWidth = 896;
constexpr std::int32_t kOutlineWidth = 384;
// The light sits 50 pixels right of and below the apex.
constexpr std::int32_t kLightOffset = 12800;

// The defaults describe a position that did not come from a fix: altitude 0 and no heading, which
// makes the marker a disc.
struct Position {
    Point map;
    std::int32_t altitude = 0;
    bool fromFix = false;
    bool headingValid = false;
    float heading = 0;
};

bool currentPosition(app::VehiclePosition& vehicle, Position& out) {
    const app::MatchedFix fix = vehicle.matchedFix(app::MatchedFix::kAll);
    if (fix.hasPosition()) {
        out.map = fix.position;
        out.altitude = fix.height;
        out.fromFix = true;
        // The marker points along the route's heading, and is a disc
        // without one.
        out.headingValid = (fix.flags & app::MatchedFix::kRouteHeading) != 0;
        out.heading = fix.routeHeading;
        return true;
    }
    const Point last = vehicle.lastKnownPosition();
    // A last known position of (0, 0) counts as none.
    if (last.x == 0 && last.y == 0) return false;
    out.map = last;
    return true;
}

// q moved by (dx, dy) pixels, in 24.8.
Point offsetFixed8(const Point& q, float dx, float dy) {
    // q is in 24.8 already, so just the offset is scaled: 2.5 pixels add 640.
    return Point{os::floatToInt(static_cast<float>(q.x) + dx * 256.0f),
                 os::floatToInt(static_cast<float>(q.y) + dy * 256.0f)};
}

// Paints from back to front: shadow, facets, then outlines over the facet edges. The outline runs
// back right, rear notch, back left, tip and back right again; the four facets share the apex as
// their common corner.
void drawArrow(graphics::Painter& painter, const PositionMarker::Arrow& arrow, Color outline1, Color outline2,
               Rect& dirty) {
    graphics::PainterMode saved(painter);
    painter.setMode(0);
    const Point* a = arrow.outline;
    const Point x = arrow.apex;
    if (arrow.hasShadow) painter.strokePolylineFixed(arrow.shadow, 5, outline2, kShadowWidth);

    const Point leftFront[3] = {a[3], x, a[2]};
    const Point rightFront[3] = {a[0], x, a[3]};
    const Point rightBack[3] = {a[0], x, a[1]};
    const Point leftBack[3] = {a[1], x, a[2]};
    painter.fillPolygon(leftFront, 3, arrow.facets[0]);
    painter.fillPolygon(rightFront, 3, arrow.facets[1]);
    // The back facets meet in a thin sliver along X-A1: the line closes it.
    painter.drawLineFixed(x, a[1], arrow.facets[2]);
    painter.fillPolygon(rightBack, 3, arrow.facets[2]);
    painter.drawLineFixed(a[1], x, arrow.facets[3]);
    painter.fillPolygon(leftBack, 3, arrow.facets[3]);

    painter.strokePolylineFixed(a, 5, outline1, kOutlineWidth);
    // These strokes add the ridges from the apex to the tip and to both back corners. The edge to
    // the rear notch gets no outline.
    const Point leftFrontEdge[4] = {a[3], x, a[2], a[3]};
    const Point rightFrontEdge[4] = {a[0], x, a[3], a[0]};
    painter.strokePolylineFixed(leftFrontEdge, 4, outline1, kOutlineWidth);
    painter.strokePolylineFixed(rightFrontEdge, 4, outline1, kOutlineWidth);

    Rect bounds;
    Rect::boundsOfPoints(bounds, a, 5);
    // The apex is added separately because it is not an outline point and is raised in a tilted
    // view.
    bounds.extendByPoint(x);
    if (arrow.hasShadow) bounds.extendPoints(arrow.shadow, 5);
    Rect::fromFixed8(bounds, dirty);
}

// Finds the disc's extents by transforming its rightmost and lowest points, so a tilted view
// flattens it; the other two sides mirror them about the centre.
void drawDisc(graphics::Painter& painter, const graphics::MapViewportSeam& viewport, const Point& p,
              std::int32_t size, Color fill, Color outline1, Color outline2, Rect& dirty) {
    const Point c = viewport.mapToScreenClipped(p, nullptr);
    // Integer division: size 30 gives 20, size 20 gives 13.
    const std::int32_t reach = 2 * size / 3;
    // The tilted views' transform works on 24.8 points.
    Point ends[2] = {{(c.x + reach) * 256, c.y * 256}, {c.x * 256, (c.y + reach) * 256}};
    viewport.transformTilted(ends, 2);
    const Point e1{ends[0].x >> 8, ends[0].y >> 8};
    const Point e2{ends[1].x >> 8, ends[1].y >> 8};
    const std::int32_t dx = e1.x - c.x;
    const std::int32_t dy = e2.y - c.y;
    // The extra 1 keeps the centre pixel in the middle: centre 100 and dx 20 give 80 to 121.
    dirty = Rect(c.x - dx, c.y - dy, e1.x + 1, e2.y + 1);
    painter.fillEllipseBordered(dirty.x0, dirty.y0, dirty.x1, dirty.y1, fill, outline1, 1);
    // The second ring lies one pixel further out on each side and is left out when it would have
    // the first one's colour.
    if (outline2 != outline1) {
        painter.drawEllipse(c.x - dx - 1, c.y - dy - 1, c.x + dx + 2, c.y + dy + 2, outline2);
    }
}

}  // namespace

// Mode 1 is a fixed pixel size and mode 2 follows the map scale. Mode 3 also follows it but never
// goes below the pixel size: with pixels 20, a scaled length of 12 gives 20 and one of 35 gives
// 35. Other modes give 1.
std::int32_t PositionMarker::markerSize(const graphics::MapViewportSeam& viewport,
                                        const graphics::MarkerStyle& style) {
    switch (style.mode) {
    case 1:
        return style.pixels;
    case 2:
        return viewport.mapLengthToPixels(style.mapLength);
    case 3:
        return std::max<std::int32_t>(style.pixels, viewport.mapLengthToPixels(style.mapLength));
    default:
        return 1;
    }
}

PositionMarker::Arrow PositionMarker::arrowGeometry(const graphics::MapViewportSeam& viewport, const Point& q,
                                                    std::int32_t size, float heading, Color fill,
                                                    Color outline1, Color outline2) {
    Arrow arrow;
    // The view's rotation is taken off so that the arrow turns with the map; a heading equal to
    // the rotation points straight up.
    const float a = os::wrapTurns(os::degToRad(heading - viewport.rotation()));
    const float c = os::fastCos(a);
    const float s = os::fastSin(a);
    // Forward along the heading and to its right, on a screen whose y grows
    // downward.
    const float fx = s, fy = -c;
    const float rx = c, ry = s;
    const float S = static_cast<float>(size);
    // Rounds down: size 30 gives a tip length of 37.
    const std::int32_t tipLength = 5 * size / 4;
    const float T = static_cast<float>(tipLength);

    // The shadow is the same shape with both lengths 3 pixels longer, and is wanted only when the
    // two outline colours differ.
    if (outline1 != outline2) {
        arrow.hasShadow = true;
        const float R = S + 3, Rt = T + 3;
        arrow.shadow[0] = offsetFixed8(q, R * (rx - fx), R * (ry - fy));
        arrow.shadow[1] = offsetFixed8(q, -0.4f * Rt * fx, -0.4f * Rt * fy);
        arrow.shadow[2] = offsetFixed8(q, R * (-rx - fx), R * (-ry - fy));
        arrow.shadow[3] = offsetFixed8(q, Rt * fx, Rt * fy);
        arrow.shadow[4] = arrow.shadow[0];
        viewport.transformTilted(arrow.shadow, 5);
    }

    Point points[6];
    // Pointing up with size 40, T is 50 and the offsets from q are (40, 40), (0, 20), (-40, 40)
    // and (0, -50): back right, notch, back left and tip.
    points[0] = offsetFixed8(q, S * (rx - fx), S * (ry - fy));
    points[1] = offsetFixed8(q, -0.4f * T * fx, -0.4f * T * fy);
    points[2] = offsetFixed8(q, S * (-rx - fx), S * (-ry - fy));
    points[3] = offsetFixed8(q, T * fx, T * fy);
    points[4] = points[0];
    points[5] = q;
    // q goes through the same transform as the outline, so the apex starts from the matching place
    // before it is raised.
    viewport.transformTilted(points, 6);
    std::copy(points, points + 5, arrow.outline);
    arrow.apex = points[5];
    // 38.4 is 0.15 in 24.8, so T 50 lifts the apex by 1920, or 7.5 pixels; y grows downward, hence
    // the subtraction.
    if (viewport.tilt() != graphics::MapViewportSeam::topDownTilt()) {
        // Tilted, the arrow stands up: its apex rises 0.15 T.
        arrow.apex.y -= static_cast<std::int32_t>(38.4f * T);
    }

    // Shading uses the apex after its rise, and the light moves with it, so the marker's place on
    // the screen does not affect the shades.
    const Point x = arrow.apex;
    const Point light{x.x + kLightOffset, x.y + kLightOffset};
    std::int32_t cosines[4];
    for (std::int32_t i = 0; i < 4; ++i) {
        cosines[i] = graphics::Geometry::cosineAt(light, x, arrow.outline[i]);
    }
    // Each facet by its two outer points.
    const std::int32_t outer[4][2] = {{3, 2}, {0, 3}, {0, 1}, {1, 2}};
    // Facets come out as left front, right front, right back, left back; drawArrow picks its
    // colours by these indexes.
    for (std::int32_t f = 0; f < 4; ++f) {
        const std::int32_t i = outer[f][0], j = outer[f][1];
        // The larger of the facet's own cosine and the mean of its two edges' cosines sets the
        // shade.
        const std::int32_t g =
            std::max(graphics::Geometry::facetCosine(light, x, arrow.outline[i], arrow.outline[j]),
                     (cosines[i] + cosines[j]) / 2);
        arrow.facets[f] = graphics::Colour::darken(fill, g);
    }
    return arrow;
}

void PositionMarker::draw(graphics::Painter& painter, const map::MapRenderContextSeam& frame,
                          app::VehiclePosition& vehicle, Rect& dirty) {
    // An inverted rectangle stands for nothing painted, and each early return below leaves it so.
    dirty = Rect(1, 1, 0, 0);
    Position pos;
    if (!currentPosition(vehicle, pos)) return;
    const graphics::MapViewportSeam& viewport = frame.viewport();
    // The override replaces the map point alone; heading and altitude stay the vehicle's. It also
    // needs a position to replace, so without one nothing is drawn.
    applyOverride(pos.map.x, pos.map.y, viewport, vehicle);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // The marker's size and colours are the skin's: without one there is
    // nothing to draw with.
    if (!skin) return;
    const graphics::MarkerStyle style = skin->marker();
    const graphics::RouteStyleColours route = skin->routeStyle();
    const std::int32_t size = markerSize(viewport, style);
    // All three flag bits must be set: 0x103 gets the normal fill, 0x101 the missing-fix one.
    const Color fill =
        (vehicle.currentFixFlags() & kGoodFixFlags) == kGoodFixFlags ? style.fill : route.missingFixFill;

    const std::int64_t reach = pos.headingValid ? kArrowReach : kDiscReach;
    // The product is formed in 64 bits because lengths from 26215 up times 81920 exceed 32 signed
    // bits. A length of 100 gives 125 with a heading and 66 without.
    const std::int32_t halfWidth =
        static_cast<std::int32_t>((viewport.mapLengthToPixels(size) * reach) >> 16);
    const std::int32_t halfHeight =
        static_cast<std::int32_t>((viewport.mapToPixels(size, false) * reach) >> 16);
    const Rect around(pos.map.x - halfWidth, pos.map.y - halfHeight, pos.map.x + halfWidth,
                      pos.map.y + halfHeight);
    if (!frame.isRectVisible(around)) return;

    if (pos.headingValid) {
        // The arrow is projected at the vehicle's altitude, while the disc is placed without one.
        const Point q = viewport.projectFixed8(pos.map, pos.altitude);
        const Arrow arrow =
            arrowGeometry(viewport, q, size, pos.heading, fill, route.markerOutline1, route.markerOutline2);
        drawArrow(painter, arrow, route.markerOutline1, route.markerOutline2, dirty);
    } else {
        drawDisc(painter, viewport, pos.map, size, fill, route.markerOutline1, route.markerOutline2, dirty);
    }
}

// Tells whether there is a position at all, whatever the override or the visible area.
bool PositionMarker::hasPosition(app::VehiclePosition& vehicle) {
    Position pos;
    return currentPosition(vehicle, pos);
}

bool PositionMarker::screenPoint(const map::MapRenderContextSeam& frame, app::VehiclePosition& vehicle,
                                 Point& out) {
    Position pos;
    if (!currentPosition(vehicle, pos)) return false;
    if (!frame.isPointVisible(pos.map)) return false;
    // The altitude is passed only with a heading, matching how draw places arrow and disc. The
    // override is not applied here.
    out = frame.viewport().mapToScreenClipped(pos.map, pos.headingValid ? &pos.altitude : nullptr);
    return true;
}

// Answers false with the outputs untouched when there is no position or it lies outside the
// visible map; the override is applied before that test.
bool PositionMarker::viewPosition(const graphics::MapViewportSeam& viewport, app::VehiclePosition& vehicle,
                                  os::Point3& out, std::int32_t& heading, bool& hasHeading) {
    Position pos;
    if (!currentPosition(vehicle, pos)) return false;
    std::int32_t x = pos.map.x, y = pos.map.y;
    applyOverride(x, y, viewport, vehicle);
    if (!viewport.visibleMapRect().containsPoint(Point{x, y})) return false;
    out.x = x;
    out.y = y;
    // Without a fix there is no altitude, and the caller's z keeps its value.
    if (pos.fromFix) out.z = pos.altitude;
    hasHeading = pos.headingValid;
    // The cast drops fractions of a degree. Without a heading the view's rotation plus 90 stands
    // in, and hasHeading tells the two apart.
    heading = static_cast<std::int32_t>(pos.headingValid ? pos.heading : viewport.rotation() + 90.0f);
    return true;
}

void PositionMarker::applyOverride(std::int32_t& x, std::int32_t& y,
                                   const graphics::MapViewportSeam& viewport, app::VehiclePosition& vehicle) {
    if (!viewport.overrideActive()) return;
    // In this mode the vehicle's own position is kept even while an override is active.
    if (vehicle.fixProcessorMode() == 1) return;
    const Point p = viewport.overridePoint();
    x = p.x;
    y = p.y;
}

}  // namespace render
