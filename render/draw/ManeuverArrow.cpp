// The maneuver arrow: a band along the turn with a head twice its width at
// the end, each piece filled at once (no batch), in the outline colour and
// then in the fill colour.  The footprints: the same shapes without colour,
// gathered in the painter's polygon batch and then either darkening the
// pixels under them or merged into the 4-bit coverage layer that marks what
// the raised rows hide.
#include "render/draw/ManeuverArrow.h"

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "render/draw/BandPoints.h"
#include "render/draw/JoinShapes.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Where the arrow's pieces go: filled in a colour, or covered into the
// coverage layer.
struct ArrowSink {
    graphics::Painter& painter;
    graphics::FillStyle fill;
    // When set, put covers the piece at once and does not read fill, which is why drawCoveragePass
    // can hand in an empty style.
    bool cover = false;

    void put(const os::Point* points, std::uint32_t count) const {
        if (cover)
            painter.shadowPolygon(points, count, true);
        else
            painter.fillPolygonStyled(points, static_cast<std::int32_t>(count), fill);
    }
};

std::int32_t arrowUnits(const bandpoints::HeightPoints& kind, std::int64_t pixels) {
    return kind.units(bandpoints::clampToInt(pixels));
}

// The arrow's join at v: the quad's outer end corner moves onto the next
// piece's corner when the gap is small, else a bevel closes it.
void arrowJoin(const bandpoints::HeightPoints& kind, const ArrowSink& sink, const os::Point3& v,
               const bandpoints::SegmentEnds<os::Point3>& e, const os::Point& o2, std::int32_t radius,
               os::Point q[5]) {
    // For a positive turn the outer side is the minus side, whose end corner is q[0]; otherwise it
    // is the plus side with q[3]. The corner order given to untwistQuad is mirrored to match.
    const bool turn = e.turn > 0;
    if (turn)
        os::geom::untwistQuad(q[3], q[2], q[1], q[0]);
    else
        os::geom::untwistQuad(q[0], q[1], q[2], q[3]);
    const os::Point3 corner = turn ? bandpoints::minus(v, o2) : bandpoints::plus(v, o2);
    // A corner that fails the depth test is not projected; the quad goes out alone, without a
    // join.
    if (kind.beyondDepth(corner)) {
        sink.put(q, 4);
        return;
    }
    const os::Point cornerScreen = kind.screen(corner);
    // The gap is measured between unprojected points, in the same units as radius. With radius 10
    // a gap of 2 gives 100 > 20 * 4 and is closed by moving the corner, while a gap of 3 gives 100
    // < 20 * 9 and takes the bevel.
    const os::Point gap = bandpoints::between(turn ? e.minusEnd : e.plusEnd, corner);
    if (joinKind(gap, radius) < 0) {
        q[turn ? 0 : 3] = cornerScreen;
        sink.put(q, 4);
        return;
    }
    // As the fifth point it falls between q[3] and q[0], the two end corners, so one polygon
    // covers piece and bevel for either turn direction.
    q[4] = cornerScreen;
    sink.put(q, 5);
}

void arrowPass(const MapViewport& view, const ArrowSink& sink, const os::Point3* points, std::uint32_t count,
               const PolylineStyle& style, bool outline, bool wrapStart) {
    if (!points || count < 2) return;
    const bandpoints::HeightPoints kind{view};
    const std::int32_t outlineUnits = kind.units(style.outlineWidth);
    // At one unit per pixel, width 20 and outline 4 give 20 + 4 / 2 = 22 for the outline pass and
    // 20 - 2 * 4 = 12 for the fill.
    const std::int32_t w = outline ? bandpoints::wrapAdd(kind.units(style.width), outlineUnits / 2)
                                   : arrowUnits(kind, static_cast<std::int64_t>(style.width) -
                                                          2 * static_cast<std::int64_t>(style.outlineWidth));
    const std::int32_t headAllowance =
        outline ? 0 : bandpoints::clampToInt(3 * static_cast<std::int64_t>(outlineUnits) / 2);
    const std::int32_t radius = w / 2;

    os::Point3 first = kind.read(points, 0, style);
    os::Point d1 = bandpoints::between(first, kind.read(points, 1, style));
    os::Point o1 = bandpoints::offsetAcross(d1, w, true);
    // The shift comes before l and r are derived, so both start corners move together; it runs
    // along the segment, so d1 and o1 stay valid. The coverage pass switches it off through
    // wrapStart.
    if (outline && wrapStart && style.startCap == PolylineStyle::kCapWrapped) {
        // The outline wraps 1.5 outline widths around the start.
        os::Point back;
        os::geom::perpendicular(back, bandpoints::clampToInt(3 * static_cast<std::int64_t>(outlineUnits) / 2),
                                o1);
        first = bandpoints::plus(first, back);
    }
    os::Point3 l = bandpoints::plus(first, o1);
    os::Point3 r = bandpoints::minus(first, o1);
    // Piece starts are pulled back by half a step, so a piece overlaps the one before it instead
    // of merely touching it.
    const std::int32_t halfStep = bandpoints::overlapStep(kind) / 2;
    os::Point q[10];

    // Handles the interior points, with l and r carrying the start corners from one round to the
    // next. For two points it does not run, and the code after it draws the single piece.
    for (std::uint32_t k = 1; k + 1 < count; ++k) {
        const os::Point3 v = kind.read(points, k, style);
        const os::Point d2 = bandpoints::between(v, kind.read(points, k + 1, style));
        const os::Point o2 = bandpoints::offsetAcross(d2, w, true);
        const bandpoints::SegmentEnds<os::Point3> e = bandpoints::segmentEnds(l, r, v, d1, o1, d2, o2, false);
        os::Point back;
        os::geom::perpendicular(back, halfStep, o1);
        if (bandpoints::pieceQuad(kind, bandpoints::plus(l, back), bandpoints::plus(r, back), e.plusEnd,
                                  e.minusEnd, q)) {
            if (e.turn != 0)
                arrowJoin(kind, sink, v, e, o2, radius, q);
            else
                sink.put(q, 4);
        }
        // Also runs when pieceQuad rejected the piece, so the band resumes at v rather than
        // stretching from an older point.
        bandpoints::nextStarts(e, v, o2, false, l, r);
        d1 = d2;
        o1 = o2;
    }

    // The last piece reaches half a step into the head, whose base lies
    // 8/5 of its half width (with the fill pass's allowance) before the tip.
    const os::Point3 last = kind.read(points, count - 1, style);
    // With w 12 and an outline of 4, headAllowance is 6: the base lies 8 * 18 / 5 = 28 units
    // before the last point and the tip 8 * 6 / 5 = 9, leaving a head about 8/5 of w long. The
    // outline pass has no allowance, so its tip is the last point.
    os::Point toBase;
    os::geom::withLength(toBase,
                         bandpoints::clampToInt(8 * (static_cast<std::int64_t>(w) + headAllowance) / 5), d1);
    os::Point toTip;
    os::geom::withLength(toTip, bandpoints::clampToInt(8 * static_cast<std::int64_t>(headAllowance) / 5), d1);
    const os::Point3 base = bandpoints::minus(last, toBase);
    const os::Point3 tip = bandpoints::minus(last, toTip);
    os::Point back;
    os::geom::perpendicular(back, halfStep, o1);
    // Subtracting back pushes the end forward past the base, whereas adding it pulls the start
    // backward.
    if (bandpoints::pieceQuad(kind, bandpoints::plus(l, back), bandpoints::plus(r, back),
                              bandpoints::minus(bandpoints::plus(base, o1), back),
                              bandpoints::minus(bandpoints::minus(base, o1), back), q))
        sink.put(q, 4);
    const os::Point wide = bandpoints::offsetAcross(d1, w, false);
    // Runs round the head from the neck on the plus side over wing, tip and wing to the neck on
    // the minus side. The wings are offset by the full w, twice the band's half width.
    const os::Point3 head[5] = {bandpoints::plus(base, o1), bandpoints::plus(base, wide), tip,
                                bandpoints::minus(base, wide), bandpoints::minus(base, o1)};
    const std::uint32_t n = view.projPoints3ToQ8ClippedPublic(head, 5, q, 10, true);
    // Clipping can leave fewer than three points, which enclose no area.
    if (n > 2) sink.put(q, n);
}

// A footprint's point: its height plus the offset, or on the ground when the
// style has no offset.
os::Point3 footPoint(const os::Point3* points, std::uint32_t i, const PolylineStyle& style) {
    const os::Point3& p = points[i];
    return os::Point3{p.x, p.y, style.heightOffset != 0 ? bandpoints::wrapAdd(p.z, style.heightOffset) : 0};
}

void footAdd(graphics::Painter& painter, const os::Point* points, std::uint32_t count) {
    painter.rasterizerAdd(points, static_cast<std::uint16_t>(count));
}

}  // namespace

void ManeuverArrow::draw(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                         std::uint32_t count, const PolylineStyle& style) {
    if (style.width < 1) return;
    // The outline goes first so the narrower fill paints over its middle and leaves the rim
    // showing.
    if (style.outlineWidth > 0) drawPass(view, painter, points, count, style, true);
    drawPass(view, painter, points, count, style, false);
}

void ManeuverArrow::drawPass(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                             std::uint32_t count, const PolylineStyle& style, bool outline) {
    const ArrowSink sink{painter,
                         graphics::FillStyle{graphics::FillSolid, outline ? style.outlineColor : style.color,
                                             nullptr},
                         false};
    arrowPass(view, sink, points, count, style, outline, true);
}

void ManeuverArrow::drawCoveragePass(const MapViewport& view, graphics::Painter& painter,
                                     const os::Point3* points, std::uint32_t count,
                                     const PolylineStyle& style, bool outline) {
    const ArrowSink sink{painter, graphics::FillStyle{}, true};
    arrowPass(view, sink, points, count, style, outline, false);
}

void ManeuverArrow::drawInRow(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                              std::uint32_t count, const PolylineStyle& style, bool ground) {
    // The coverage form emits its pieces directly and opens no batch; the other form must open one
    // before add and settle it with shadowPending afterwards.
    if (ground) {
        drawCoveragePass(view, painter, points, count, style, false);
        return;
    }
    painter.beginPolygonBatch();
    PolylineFootprint::add(view, painter, points, count, style, false);
    painter.shadowPending(false);
}

void PolylineFootprint::drawInRow(const MapViewport& view, graphics::Painter& painter,
                                  const os::Point3* points, std::uint32_t count, const PolylineStyle& style) {
    painter.beginPolygonBatch();
    add(view, painter, points, count, style, true);
    // True merges the gathered shape into the coverage mask, where the arrow's call with false
    // darkens the pixels.
    painter.shadowPending(true);
}

void PolylineFootprint::add(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                            std::uint32_t count, const PolylineStyle& style, bool elevated) {
    // These two are marker values in the width field, not measures, so they are caught before the
    // width is converted to units. Here elevated doubles as addThin's choice of target.
    if (style.width == PolylineStyle::kThin || style.width == PolylineStyle::kDashed) {
        addThin(view, painter, points, count, elevated);
        return;
    }
    if (!points || count < 2) return;
    const bandpoints::HeightPoints kind{view};
    const std::int32_t w = kind.units(style.width);
    // Nothing to cover; the shortened ends below also divide by the width.
    if (w == 0) return;
    const bool oneSided = style.oneSided != 0;
    // Grounded is judged on the stored height, before heightOffset: a point at z 0 still counts as
    // grounded when the offset lifts its footprint.
    const bool firstGrounded = points[0].z == 0;
    const bool lastGrounded = points[count - 1].z == 0;
    const std::int32_t shorten = kind.units(10);

    os::Point3 first = footPoint(points, 0, style);
    os::Point d1 = bandpoints::between(first, footPoint(points, 1, style));
    os::Point o1 = bandpoints::offsetAcross(d1, w, !oneSided);
    if (elevated && firstGrounded) {
        // Turns the offset a quarter turn to point along the line and rescales it from w to
        // shorten. For a line along +x with w 40 and shorten 10, o is (0, 40) and the start moves
        // by (10, 0).
        const os::Point o = bandpoints::offsetAcross(d1, w, false);
        first = bandpoints::plus(first, os::Point{os::mulDiv(o.y, shorten, w),
                                                  bandpoints::wrapSub(0, os::mulDiv(o.x, shorten, w))});
    } else if (elevated) {
        addRoundCap(view, painter, first, o1);
    }
    // A one-sided band has the line itself as its plus edge and lies a full w to the minus side; a
    // two-sided one is split evenly about the line.
    os::Point3 l = oneSided ? first : bandpoints::plus(first, o1);
    os::Point3 r = bandpoints::minus(first, o1);
    os::Point q[10];

    for (std::uint32_t k = 1; k + 1 < count; ++k) {
        const os::Point3 v = footPoint(points, k, style);
        const os::Point d2 = bandpoints::between(v, footPoint(points, k + 1, style));
        const os::Point o2 = bandpoints::offsetAcross(d2, w, !oneSided);
        const bandpoints::SegmentEnds<os::Point3> e =
            bandpoints::segmentEnds(l, r, v, d1, o1, d2, o2, oneSided);
        if (bandpoints::pieceQuad(kind, l, r, e.plusEnd, e.minusEnd, q)) {
            footAdd(painter, q, 4);
            if (!oneSided && e.turn != 0) {
                // The outer gap: the triangle of the quad's end corners and
                // the next piece's outer corner.
                const os::Point corner =
                    kind.screen(e.turn > 0 ? bandpoints::minus(v, o2) : bandpoints::plus(v, o2));
                // If the next corner coincides with one of the end corners, the triangle would
                // have no area.
                if (!(corner == q[0]) && !(corner == q[3])) {
                    const os::Point triangle[3] = {q[0], q[3], corner};
                    footAdd(painter, triangle, 3);
                }
            }
        }
        bandpoints::nextStarts(e, v, o2, oneSided, l, r);
        d1 = d2;
        o1 = o2;
    }

    os::Point3 last = footPoint(points, count - 1, style);
    // The head ends at the last point, with no outline allowance. This branch returns early, so an
    // arrow-headed line gets neither the shortened end nor the round end cap.
    if (style.endCap == PolylineStyle::kCapArrowHead) {
        os::Point toBase;
        os::geom::withLength(toBase, bandpoints::clampToInt(8 * static_cast<std::int64_t>(w) / 5), d1);
        const os::Point3 base = bandpoints::minus(last, toBase);
        if (bandpoints::pieceQuad(kind, l, r, oneSided ? base : bandpoints::plus(base, o1),
                                  bandpoints::minus(base, o1), q))
            footAdd(painter, q, 4);
        const os::Point wide = bandpoints::offsetAcross(d1, w, false);
        const os::Point3 head[5] = {bandpoints::plus(base, o1), bandpoints::plus(base, wide), last,
                                    bandpoints::minus(base, wide), bandpoints::minus(base, o1)};
        const std::uint32_t n = view.projPoints3ToQ8ClippedPublic(head, 5, q, 10, true);
        if (n > 2) footAdd(painter, q, n);
        return;
    }
    if (elevated && lastGrounded) {
        const os::Point o = bandpoints::offsetAcross(d1, w, false);
        last = os::Point3{bandpoints::wrapSub(last.x, os::mulDiv(o.y, shorten, w)),
                          bandpoints::wrapAdd(last.y, os::mulDiv(o.x, shorten, w)), 0};
    }
    if (bandpoints::pieceQuad(kind, l, r, oneSided ? last : bandpoints::plus(last, o1),
                              bandpoints::minus(last, o1), q))
        footAdd(painter, q, 4);
    // The cap bulges to the side reached by a quarter turn of v, which for o1 lies behind the
    // start; negating it turns the bulge beyond the end.
    if (elevated && !lastGrounded) addRoundCap(view, painter, last, bandpoints::negated(o1));
}

void PolylineFootprint::addThin(const MapViewport& view, graphics::Painter& painter, const os::Point3* points,
                                std::uint32_t count, bool toMask) {
    if (!points) return;
    // Segments are projected one at a time, so one that is clipped away leaves the others drawn.
    // The points' own heights are used, without heightOffset. Writing i + 1 < count also keeps a
    // count of 0 from wrapping.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        os::Point ends[2];
        if (view.projPoints3ToQ8ClippedPublic(points + i, 2, ends, 2, false) != 2) continue;
        if (toMask)
            painter.shadeLine(ends[0], ends[1]);
        else
            painter.shadowLine(ends[0], ends[1]);
    }
}

void PolylineFootprint::addRoundCap(const MapViewport& view, graphics::Painter& painter, const os::Point3& at,
                                    const os::Point& v) {
    const std::int64_t vx = v.x;
    const std::int64_t vy = v.y;
    const std::int32_t outX = bandpoints::clampToInt(-7 * vy / 10);
    const std::int32_t outY = bandpoints::clampToInt(7 * vx / 10);
    const std::int32_t inX = bandpoints::clampToInt(vx - vx / 4);
    const std::int32_t inY = bandpoints::clampToInt(vy - vy / 4);
    // Approximates the half circle with five points. For v = (100, 0), out is (0, 70) and in is
    // (75, 0), giving (-100, 0), (-75, 70), (0, 100), (75, 70) and (100, 0) around the point; the
    // diagonal corners lie about 103 away, close to the radius.
    const os::Point3 cap[5] = {
        bandpoints::minus(at, v),
        bandpoints::plus(at, os::Point{bandpoints::wrapSub(outX, inX), bandpoints::wrapSub(outY, inY)}),
        bandpoints::plus(at, os::Point{bandpoints::wrapSub(0, v.y), v.x}),
        bandpoints::plus(at, os::Point{bandpoints::wrapAdd(outX, inX), bandpoints::wrapAdd(outY, inY)}),
        bandpoints::plus(at, v),
    };
    os::Point screen[5];
    const std::uint32_t n = view.projectedPoints3ToQ8Public(cap, 5, screen);
    footAdd(painter, screen, n);
}

}  // namespace render
