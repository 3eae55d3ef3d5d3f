/*
 * Turns a line of points and a style into painter calls. The entries at the end send thin and
 * dashed widths to segment loops, and other widths to the passes of a band. The point kinds share
 * those loops: a small projection functor turns each pair of points into 24.8 screen points, and
 * the loop draws what comes back. Plain map points that need a band are first projected into a
 * shared buffer and then drawn as flat points. Drawing a band changes the painter's mode and
 * leaves it at DrawModeOnce.
 */
#include "render/draw/MapPolyline.h"

#include "base/collections/Vector.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "render/draw/Skin.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using os::Point;
using os::Point3;

// One style, four forms.  Both band passes share the batch machinery; the
// painter's mode around them lets the outline of a later line stay under
// the fill of an earlier one.
template <class P>
struct PolylineForms {
    void (*thin)(const MapViewport&, graphics::Painter&, const P*, std::uint32_t, const PolylineStyle&);
    void (*dashed)(const MapViewport&, graphics::Painter&, const P*, std::uint32_t, const PolylineStyle&);
    // The last argument picks the pass: true for the outline, false for the fill.
    void (*band)(const MapViewport&, graphics::Painter&, const P*, std::uint32_t, const PolylineStyle&, bool);
    void (*textured)(const MapViewport&, graphics::Painter&, const P*, std::uint32_t, const PolylineStyle&,
                     bool);
};

// The width codes are tested before the texture, so a thin or dashed style ignores its texture.
// Those two forms return before any setMode and leave the painter's mode as they found it.
template <class P>
void dispatchPolylineStyle(const MapViewport& view, graphics::Painter& painter, const P* points,
                           std::uint32_t count, const PolylineStyle& style, const PolylineForms<P>& forms) {
    if (points == nullptr || count < 2) return;
    if (style.width == PolylineStyle::kThin) {
        forms.thin(view, painter, points, count, style);
        return;
    }
    if (style.width == PolylineStyle::kDashed) {
        forms.dashed(view, painter, points, count, style);
        return;
    }
    const auto band = style.texture != nullptr ? forms.textured : forms.band;
    // With an outline width of 0 or less the outline pass is skipped, and the fill is the only
    // pass.
    if (style.outlineWidth > 0) {
        painter.setMode(graphics::DrawModeUnderMask);
        band(view, painter, points, count, style, true);
    }
    painter.setMode(graphics::DrawModeMask);
    band(view, painter, points, count, style, false);
    // The mode found on entry is not restored, so a caller that needs another one must set it
    // again after a band.
    painter.setMode(graphics::DrawModeOnce);
}

// A thin line stands for its outlined band: five sevenths fill, two
// sevenths outline, opaque.
graphics::Color polylineThinColour(const PolylineStyle& style) {
    // Without an outline the style's own alpha is kept; a mixed colour is given 0xFF instead.
    if (style.outlineWidth <= 0) return style.color;
    graphics::Color out = 0xFF000000u;
    for (std::uint32_t shift = 0; shift < 24; shift += 8) {
        const std::uint32_t fill = (style.color >> shift) & 0xFFu;
        const std::uint32_t outline = (style.outlineColor >> shift) & 0xFFu;
        // The weights add up to 7, so equal channels stay as they are and no result passes 255. A
        // fill of 255 with an outline of 0 gives 1275 / 7, truncated to 182.
        out |= ((5 * fill + 2 * outline) / 7) << shift;
    }
    return out;
}

struct PolylineDash {
    // Set bits are the drawn steps: 7 has three of them, 63 has six.
    std::uint32_t bits;
    // Steps until the pattern repeats, gaps included: a period of 6 with three set bits leaves
    // three off.
    std::int32_t period;
};

// Three on and three off on a display of scale 1, six and six on denser
// ones.  Without a skin the display counts as scale 1.
PolylineDash polylineDash() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::uint8_t logPixel = skin ? skin->logPixel() : 1;
    return logPixel == 1 ? PolylineDash{7, 6} : PolylineDash{63, 12};
}

// Segment projections of the four point kinds: at most two 24.8 points.
struct FlatPolylineSegments {
    const MapViewport& view;
    // Returns the number of points written. The loops below draw a segment only when that is 2, so
    // one that is clipped away is skipped and the later ones still go out.
    std::uint32_t operator()(const Point* pair, Point* out) const {
        return view.projPointsToQ8ClippedPublic(pair, 2, out, 2, false);
    }
};

struct HeightPolylineSegments {
    const MapViewport& view;
    std::int32_t heightOffset;
    // Heights of map data wrap as 32-bit values do.
    std::int32_t raised(std::int32_t z) const {
        // Added as unsigned because signed overflow is undefined: a height of 2147483647 raised by
        // 1 becomes -2147483648.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(z) +
                                         static_cast<std::uint32_t>(heightOffset));
    }
    std::uint32_t operator()(const Point3* pair, Point* out) const {
        // The pair is lifted in a copy. An inner point belongs to two segments, so lifting it in
        // place would raise it twice.
        const Point3 lifted[2] = {{pair[0].x, pair[0].y, raised(pair[0].z)},
                                  {pair[1].x, pair[1].y, raised(pair[1].z)}};
        return view.projPoints3ToQ8ClippedPublic(lifted, 2, out, 2, false);
    }
};

// Takes map points before projection, where the flat kind takes points already projected; mixing
// up the two compiles, as both are Point.
struct UnprojectedPolylineSegments {
    const MapViewport& view;
    std::uint32_t operator()(const Point* pair, Point* out) const {
        return view.mapPointsToQ8ClippedPublic(pair, 2, out, 2, false);
    }
};

// Needs no view, as the points are screen pixels already. Going from 16.16 to 24.8 drops eight
// fraction bits, the same step as from 24.8 to whole pixels: one pixel goes from 65536 to 256.
struct ScreenPolylineSegments {
    std::uint32_t operator()(const Point* pair, Point* out) const {
        return MapViewport::q8PointsToPixelsCount(pair, 2, out);
    }
};

template <class P, class Project>
void drawThinSegments(graphics::Painter& painter, const P* points, std::uint32_t count,
                      const PolylineStyle& style, const Project& project) {
    const graphics::Color colour = polylineThinColour(style);
    // Comparing i + 1 with count keeps a count of 0 harmless, where count - 1 would wrap to a huge
    // number. The public thin and dashed members rely on this, as they do not check the count
    // themselves.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        Point screen[2];
        if (project(points + i, screen) == 2) painter.drawSegment(screen[0], screen[1], colour);
    }
}

template <class P, class Project>
void drawDashedSegments(graphics::Painter& painter, const P* points, std::uint32_t count,
                        const PolylineStyle& style, const Project& project) {
    const PolylineDash dash = polylineDash();
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        Point screen[2];
        if (project(points + i, screen) != 2) continue;
        // The solid line goes first, as the dashes lie over it and let it show in their gaps. It
        // has the plain outline colour, not the mix used for thin lines.
        if (style.outlineWidth > 0) painter.drawSegment(screen[0], screen[1], style.outlineColor);
        // One call a segment: every segment starts with the "on" part.
        painter.drawDashedPolyline(screen, 2, style.color, dash.bits, dash.period);
    }
}

// Plain map points projected for the bands, into a buffer that keeps its
// room from line to line (map drawing runs on the application thread only).
os::Vector<Point>& polylineProjectedScratch() {
    static os::Vector<Point> points;
    return points;
}

// The points projected for the view; null when the buffer cannot grow (the
// line is then not drawn).
const Point* projectPolylineForBands(const MapViewport& view, const Point* points, std::uint32_t count) {
    // The buffer is shared, so the returned pointer holds only until the next call: a line must be
    // drawn before another is projected.
    os::Vector<Point>& out = polylineProjectedScratch();
    if (!out.resizeNoInit(count)) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) out[i] = view.projectPoint(points[i]);
    return out.data();
}

}  // namespace

// --- Thin and dashed lines ------------------------------------------------------------------

void MapPolyline::drawThin(const MapViewport& view, graphics::Painter& painter, const Point* points,
                           std::uint32_t count, const PolylineStyle& style) {
    drawThinSegments(painter, points, count, style, FlatPolylineSegments{view});
}

// The style's height offset is handed to the functor here, so it is added to each point's own
// height before projection.
void MapPolyline::drawThin(const MapViewport& view, graphics::Painter& painter, const Point3* points,
                           std::uint32_t count, const PolylineStyle& style) {
    drawThinSegments(painter, points, count, style, HeightPolylineSegments{view, style.heightOffset});
}

void MapPolyline::drawThinUnprojected(const MapViewport& view, graphics::Painter& painter,
                                      const Point* points, std::uint32_t count, const PolylineStyle& style) {
    drawThinSegments(painter, points, count, style, UnprojectedPolylineSegments{view});
}

// The view is unused; it is in the signature so that the function fits the table of forms.
void MapPolyline::drawThinScreen(const MapViewport&, graphics::Painter& painter, const Point* points,
                                 std::uint32_t count, const PolylineStyle& style) {
    drawThinSegments(painter, points, count, style, ScreenPolylineSegments{});
}

void MapPolyline::drawDashed(const MapViewport& view, graphics::Painter& painter, const Point* points,
                             std::uint32_t count, const PolylineStyle& style) {
    drawDashedSegments(painter, points, count, style, FlatPolylineSegments{view});
}

void MapPolyline::drawDashed(const MapViewport& view, graphics::Painter& painter, const Point3* points,
                             std::uint32_t count, const PolylineStyle& style) {
    drawDashedSegments(painter, points, count, style, HeightPolylineSegments{view, style.heightOffset});
}

// Works straight from the map points, segment by segment, and does not touch the projection
// buffer.
void MapPolyline::drawDashedUnprojected(const MapViewport& view, graphics::Painter& painter,
                                        const Point* points, std::uint32_t count,
                                        const PolylineStyle& style) {
    drawDashedSegments(painter, points, count, style, UnprojectedPolylineSegments{view});
}

void MapPolyline::drawDashedScreen(const MapViewport&, graphics::Painter& painter, const Point* points,
                                   std::uint32_t count, const PolylineStyle& style) {
    drawDashedSegments(painter, points, count, style, ScreenPolylineSegments{});
}

// --- The entries ---------------------------------------------------------------------------------

void MapPolyline::drawFlat(const MapViewport& view, graphics::Painter& painter, const Point* points,
                           std::uint32_t count, const PolylineStyle& style) {
    // drawThin and the others are overloaded; the table's point type selects the Point versions
    // here and the Point3 versions in drawWithHeight.
    static constexpr PolylineForms<Point> kForms{&MapPolyline::drawThin, &MapPolyline::drawDashed,
                                                 &MapPolyline::drawBand, &MapPolyline::drawTexturedBand};
    dispatchPolylineStyle(view, painter, points, count, style, kForms);
}

void MapPolyline::drawWithHeight(const MapViewport& view, graphics::Painter& painter, const Point3* points,
                                 std::uint32_t count, const PolylineStyle& style) {
    static constexpr PolylineForms<Point3> kForms{&MapPolyline::drawThin, &MapPolyline::drawDashed,
                                                  &MapPolyline::drawBand, &MapPolyline::drawTexturedBand};
    dispatchPolylineStyle(view, painter, points, count, style, kForms);
}

void MapPolyline::drawUnprojected(const MapViewport& view, graphics::Painter& painter, const Point* points,
                                  std::uint32_t count, const PolylineStyle& style) {
    // The shared dispatch cannot serve this kind, as there is no band form for unprojected points.
    // The check has to come before the projection, which reads every point.
    if (points == nullptr || count < 2) return;
    if (style.width == PolylineStyle::kThin) {
        drawThinUnprojected(view, painter, points, count, style);
        return;
    }
    if (style.width == PolylineStyle::kDashed) {
        drawDashedUnprojected(view, painter, points, count, style);
        return;
    }
    // Bands are built in projected units: the points are projected once and
    // drawn as flat points.
    const Point* projected = projectPolylineForBands(view, points, count);
    // The width is neither thin nor dashed by now, so drawFlat goes on to the band passes and
    // chooses there between plain and textured.
    if (projected != nullptr) drawFlat(view, painter, projected, count, style);
}

void MapPolyline::drawScreen(const MapViewport& view, graphics::Painter& painter, const Point* points,
                             std::uint32_t count, const PolylineStyle& style) {
    // The screen forms have names of their own because their points are also of type Point, so
    // overloading could not tell them from flat points.
    static constexpr PolylineForms<Point> kForms{&MapPolyline::drawThinScreen, &MapPolyline::drawDashedScreen,
                                                 &MapPolyline::drawBandScreen,
                                                 &MapPolyline::drawTexturedBandScreen};
    dispatchPolylineStyle(view, painter, points, count, style, kForms);
}

}  // namespace render
