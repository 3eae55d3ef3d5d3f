// Textured bands: the skin's road image laid along a band.  Every piece is
// filled with the whole image stretched across the band and along the
// piece, joins are rounded with one or three arc points so that the image
// runs on around the corner, and the caps carry it too.  The geometry of
// segments, offsets and inner corners is that of the filled band; what
// differs is here: long pieces are cut, points closer than half the width
// are passed over, and in the fill pass each piece starts a little behind
// its start so that neighbours overlap instead of leaving a hairline.
#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"
#include "render/draw/BandPoints.h"
#include "render/draw/JoinShapes.h"
#include "render/draw/MapPolyline.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

// Entry k names the polygon point that takes image corner k. On a piece's quad {minus end, minus
// start, plus start, plus end} corners 0 and 3 land on the minus side and 1 and 2 on the plus
// side. The cap and wedge tables below keep the same sides, so the image is not mirrored from one
// polygon to the next.
constexpr std::int32_t kTexQuadCorners[4] = {1, 2, 3, 0};

graphics::FillStyle texOutlineFill(const PolylineStyle& style) {
    return graphics::FillStyle{graphics::FillSolid, style.outlineColor, nullptr};
}

// The one place where the two passes part. The outline pass adds a flat polygon to the batch
// texBand has opened and ignores corners and edgeMask. In the fill pass bit n of edgeMask stands
// for the edge from point n to point n + 1.
void texPaint(graphics::Painter& painter, const os::Point* points, std::int32_t count,
              const PolylineStyle& style, const std::int32_t corners[4], std::uint16_t edgeMask,
              bool outline) {
    if (outline)
        painter.batchPolygon(points, count, texOutlineFill(style));
    else
        painter.fillTexturedPolygon(points, count, style.texture, corners, edgeMask);
}

// The base of a cap: at the end of the fill pass half an overlap step back
// along the line, over the last piece.
template <class Kind>
typename Kind::Pt texCapBase(const Kind& kind, const typename Kind::Pt& at, const os::Point& v, bool end,
                             bool outline) {
    // A start cap needs no shift, because in the fill pass the first piece itself reaches back
    // over it. The outline pass moves nothing.
    if (!end || outline) return at;
    os::Point back;
    os::geom::perpendicular(back, bandpoints::overlapStep(kind) / 2, v);
    return bandpoints::minus(at, back);
}

// Approximates a half circle with five points: the two base ends, the tip at full radius and two
// points between them at 3/4 of v across and 7/10 outwards. With v = (0, 3) pixels these lie at
// (-2.1, -2.25) and (-2.1, 2.25) from the point, about 3.08 away. The outward direction is v
// turned by a quarter, (-v.y, v.x), so the sign of v decides which way the cap points.
template <class Kind>
void texRoundCap(const Kind& kind, graphics::Painter& painter, const PolylineStyle& style,
                 const typename Kind::Pt& at, const os::Point& v, bool end, bool outline) {
    using Pt = typename Kind::Pt;
    const Pt base = texCapBase(kind, at, v, end, outline);
    // Widened before the multiplication, since 7 * v.y can exceed 32 bits for a large offset.
    const std::int64_t vx = v.x;
    const std::int64_t vy = v.y;
    const std::int32_t across = bandpoints::clampToInt(3 * vx / 4);
    const std::int32_t acrossY = bandpoints::clampToInt(3 * vy / 4);
    const std::int32_t outX = bandpoints::clampToInt(-7 * vy / 10);
    const std::int32_t outY = bandpoints::clampToInt(7 * vx / 10);
    // Only the two base ends use base. The arc stays around the true point, so moving the base
    // back lengthens the overlap and leaves the tip where it is.
    const Pt cap[5] = {
        bandpoints::minus(base, v),
        bandpoints::plus(at,
                         os::Point{bandpoints::wrapSub(outX, across), bandpoints::wrapSub(outY, acrossY)}),
        bandpoints::plus(at, os::Point{bandpoints::wrapSub(0, v.y), v.x}),
        bandpoints::plus(at,
                         os::Point{bandpoints::wrapAdd(outX, across), bandpoints::wrapAdd(outY, acrossY)}),
        bandpoints::plus(base, v),
    };
    os::Point screen[5];
    const std::uint32_t n = kind.screenList(cap, 5, screen);
    // The tip, point 2, gets no image corner. Mask 15 marks the four arc edges and leaves out the
    // fifth, the base edge that lies against the band.
    static constexpr std::int32_t kStart[4] = {1, 3, 4, 0};
    static constexpr std::int32_t kEnd[4] = {4, 0, 1, 3};
    texPaint(painter, screen, static_cast<std::int32_t>(n), style, end ? kEnd : kStart, 15, outline);
}

// Extends the band by two pixels beyond the point, with e perpendicular to v and pointing
// outwards. Mask 5 marks the two sides that continue the band's long edges, not the outer end or
// the base.
template <class Kind>
void texSquareCap(const Kind& kind, graphics::Painter& painter, const PolylineStyle& style,
                  const typename Kind::Pt& at, const os::Point& v, bool end, bool outline) {
    using Pt = typename Kind::Pt;
    const Pt base = texCapBase(kind, at, v, end, outline);
    os::Point e;
    os::geom::perpendicular(e, kind.units(2), v);
    const Pt cap[4] = {bandpoints::minus(base, v), bandpoints::plus(bandpoints::minus(at, v), e),
                       bandpoints::plus(bandpoints::plus(at, v), e), bandpoints::plus(base, v)};
    os::Point screen[4];
    const std::uint32_t n = kind.screenList(cap, 4, screen);
    static constexpr std::int32_t kStart[4] = {1, 2, 3, 0};
    static constexpr std::int32_t kEnd[4] = {3, 0, 1, 2};
    texPaint(painter, screen, static_cast<std::int32_t>(n), style, end ? kEnd : kStart, 5, outline);
}

template <class Kind>
void texCap(const Kind& kind, graphics::Painter& painter, const PolylineStyle& style,
            const typename Kind::Pt& at, const os::Point& v, std::uint8_t cap, bool end, bool outline) {
    if (cap == PolylineStyle::kCapRound)
        texRoundCap(kind, painter, style, at, v, end, outline);
    else
        texSquareCap(kind, painter, style, at, v, end, outline);
}

// The point m along the way from v to next, whose length is given; a height
// goes the same share of its way.
os::Point texCut(const os::Point& v, const os::Point& next, std::int32_t m, std::int32_t length) {
    const os::Point d = bandpoints::between(v, next);
    return bandpoints::plus(v, os::Point{os::mulDiv(d.x, m, length), os::mulDiv(d.y, m, length)});
}
os::Point3 texCut(const os::Point3& v, const os::Point3& next, std::int32_t m, std::int32_t length) {
    const os::Point at = texCut(bandpoints::xy(v), bandpoints::xy(next), m, length);
    return os::Point3{at.x, at.y,
                      bandpoints::wrapAdd(v.z, os::mulDiv(bandpoints::wrapSub(next.z, v.z), m, length))};
}

// Values of one pass.
struct TexPass {
    std::int32_t width = 0;  // W, the band's width in the points' units
    std::int32_t step = 0;   // s, the overlap step
    std::int32_t skip = 0;   // h: closer points are passed over
    // Zero means that segments are not cut, which is how screen points behave.
    std::int32_t longest = 0;
    std::int32_t radius = 0;  // of the round joins
    bool outline = false;
};

template <class Kind>
TexPass texPassOf(const Kind& kind, const PolylineStyle& style, bool outline) {
    TexPass p;
    // The outline pass covers the full width and the fill leaves a border on each side: width 8
    // with outline 1 gives 8 and 6 pixels. The subtraction is done in 64 bits and clamped
    // afterwards, so extreme style values cannot overflow it.
    const std::int64_t pixels =
        outline ? style.width
                : static_cast<std::int64_t>(style.width) - 2 * static_cast<std::int64_t>(style.outlineWidth);
    p.width = kind.units(bandpoints::clampToInt(pixels));
    p.step = bandpoints::overlapStep(kind);
    // Taken from the full width in both passes, not from p.width, so that outline and fill pass
    // over the same points and their corners stay together.
    p.skip = kind.units(style.width) / 2;
    p.longest = kind.longestPiece();
    p.radius = p.width / 2;
    p.outline = outline;
    return p;
}

// The join at the vertex v of a piece already projected into q[0..3], with
// the ends e, the next offset o2 and the pass's radius.
template <class Kind>
void texJoin(const Kind& kind, graphics::Painter& painter, const PolylineStyle& style, const TexPass& pass,
             const typename Kind::Pt& v, const bandpoints::SegmentEnds<typename Kind::Pt>& e,
             const os::Point& o2, os::Point q[8]) {
    using Pt = typename Kind::Pt;
    const bool turn = e.turn > 0;
    // The inner end is passed first and the outer end last, whichever side the turn is on.
    if (turn)
        os::geom::untwistQuad(q[3], q[2], q[1], q[0]);
    else
        os::geom::untwistQuad(q[0], q[1], q[2], q[3]);
    const Pt corner = turn ? bandpoints::minus(v, o2) : bandpoints::plus(v, o2);
    // Without a usable corner point there is no wedge, but the piece itself is still painted.
    if (kind.beyondDepth(corner)) {
        MapPolyline::paintTexturedQuad(painter, q, style, pass.outline);
        return;
    }
    const Pt& outerEnd = turn ? e.minusEnd : e.plusEnd;
    const os::Point cornerScreen = kind.screen(corner);
    const os::Point gap = bandpoints::between(outerEnd, corner);
    // The gap between the two outer corners picks the shape. With radius 10 a turn of 8 degrees
    // leaves about 1.4, below 10 / sqrt(20), and just moves the corner; 27 degrees leaves 4.6 and
    // gives a bevel; 45 degrees leaves 7.7 and gives one arc point; 135 degrees leaves 18.5 and
    // gives three.
    const std::int32_t kind0 = joinKind(gap, pass.radius);
    if (kind0 < 0) {
        // The piece's outer end moves onto the point where the next piece's outer edge starts,
        // which closes the small gap without another polygon.
        q[turn ? 0 : 3] = cornerScreen;
        MapPolyline::paintTexturedQuad(painter, q, style, pass.outline);
        return;
    }
    q[4] = cornerScreen;
    std::uint32_t count = 5;
    // Levels above 11 keep count at 5 and so get a plain bevel however wide the gap is.
    if (!MapViewport::isLevelAbove11(kind.view.level) && kind0 != 0) {
        const os::Point center = bandpoints::xy(v);
        if (kind0 == 1) {
            os::Point m;
            roundJoinPoint(m, center, center, bandpoints::xy(outerEnd), bandpoints::xy(corner), pass.radius);
            q[5] = kind.screen(bandpoints::placed(m, v));
            count = 6;
        } else {
            os::Point arc[3];
            roundJoinPoints(center, center, bandpoints::xy(outerEnd), bandpoints::xy(corner), arc,
                            pass.radius);
            // The arc runs from the outer end to the corner, so q[6] is the middle point that both
            // wedges share.
            for (int k = 0; k < 3; ++k) q[5 + k] = kind.screen(bandpoints::placed(arc[k], v));
            count = 8;
        }
    }
    MapPolyline::paintTexturedJoin(painter, q, count, style, turn, pass.outline);
}

// Walks the line one piece behind the point it reads, because a piece's end depends on the
// direction of the next segment. At the top of the loop l and r are the plus and minus starts of
// the piece ending at v, d1 and o1 are its direction and offset, and i is the index of the last
// point consumed. The last piece and the end cap follow after the loop.
template <class Kind>
void texBand(const Kind& kind, graphics::Painter& painter, const typename Kind::Pt* points,
             std::uint32_t count, const PolylineStyle& styleIn, bool outline) {
    using Pt = typename Kind::Pt;
    // Returns before the batch is opened; past this line there is no early exit, so each begin is
    // matched by an end.
    if (!points || count < 2) return;
    const PolylineStyle style = styleIn;
    const TexPass pass = texPassOf(kind, style, outline);
    if (outline) painter.beginPolygonBatch();

    const Pt first = kind.read(points, 0, style);
    const Pt second = kind.read(points, 1, style);
    os::Point d1 = bandpoints::between(first, second);
    os::Point o1 = bandpoints::offsetAcross(d1, pass.width, true);
    Pt l = bandpoints::plus(first, o1);
    Pt r = bandpoints::minus(first, o1);
    texCap(kind, painter, style, first, o1, style.startCap, false, outline);

    const std::int64_t m = pass.longest;
    auto tooLong = [m](const os::Point& d) {
        return m != 0 && (bandpoints::magnitude(d.x) > m || bandpoints::magnitude(d.y) > m);
    };
    Pt v = second;
    std::uint32_t i = 1;
    // A first segment that is too long must go through the cutting in the loop, so the walk starts
    // at the first point instead of the second. The first round then ends its piece where it
    // began: it has no length, and in the fill pass only the step back gives it about a pixel.
    if (tooLong(d1)) {
        v = first;
        i = 0;
    }
    os::Point q[8];
    // A cut leaves i unchanged, so the remainder to the same point is measured again in the next
    // round. With a limit of 16384 pixels a segment of 27850 becomes one piece of 16384 and a
    // remainder of about 11466, which the code after the loop paints.
    while (i + 1 < count) {
        Pt next = kind.read(points, i + 1, style);
        os::Point d2 = bandpoints::between(v, next);
        bool cut = false;
        if (tooLong(d2)) {
            // A long segment becomes a chain of collinear pieces of length m
            // (a cut that rounds to nothing would never get there).
            const std::int64_t len =
                os::isqrt64(static_cast<std::uint64_t>(static_cast<std::int64_t>(d2.x) * d2.x) +
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(d2.y) * d2.y));
            // Two legs of -2^31 have squares that add up to 2^63, too much for a signed 64-bit
            // sum, hence the unsigned addition. The root can still exceed 32 bits and is clamped.
            const Pt piece = texCut(v, next, pass.longest, bandpoints::clampToInt(len));
            cut = !(bandpoints::xy(piece) == bandpoints::xy(v));
            if (cut) {
                next = piece;
                d2 = bandpoints::between(v, next);
            }
        }
        if (!cut) {
            // A point closer than half the width is passed over, unless it
            // is one of the last three.
            const bool close = i + 4 < count && bandpoints::magnitude(d2.x) <= pass.skip &&
                               bandpoints::magnitude(d2.y) <= pass.skip;
            // Must come before the continue, or a close point would be read again for ever. Since
            // v stays where it is, the next point is measured from the last kept one, so a row of
            // close points is not swallowed once it has moved far enough. With 7 points, indices 4
            // to 6 are kept at any distance.
            ++i;
            if (close) continue;
        }

        const os::Point o2 = bandpoints::offsetAcross(d2, pass.width, true);
        // Works from the unshifted starts l and r; the step back below goes into the copies ls and
        // rs, so it affects neither the corners nor the next piece.
        const bandpoints::SegmentEnds<Pt> e = bandpoints::segmentEnds(l, r, v, d1, o1, d2, o2, false);
        Pt ls = l;
        Pt rs = r;
        if (!outline) {
            os::Point back;
            // o1 turned by a quarter points against the direction of travel: a piece heading east
            // from x = 10 starts at x = 9 when half the step is one pixel.
            os::geom::perpendicular(back, pass.step / 2, o1);
            ls = bandpoints::plus(l, back);
            rs = bandpoints::plus(r, back);
        }
        // A piece that yields no quad is left out, but the walk goes on and the state below is
        // still advanced.
        if (bandpoints::pieceQuad(kind, ls, rs, e.plusEnd, e.minusEnd, q)) {
            if (e.turn != 0)
                texJoin(kind, painter, style, pass, v, e, o2, q);
            else
                MapPolyline::paintTexturedQuad(painter, q, style, outline);
        }
        // A piece that overlaps its neighbour must not share a batch fill
        // with it.
        if (outline && !e.miter) {
            // For a slight turn followed by a straight continuation, the first batch holds the
            // start cap and two pieces, and the second the last piece and the end cap.
            painter.endPolygonBatch();
            painter.beginPolygonBatch();
        }
        // Needs the old v, the shared vertex, so it has to run before v moves on to next.
        bandpoints::nextStarts(e, v, o2, false, l, r);
        d1 = d2;
        o1 = o2;
        v = next;
    }

    // The last point is never passed over, so the loop leaves v on it and o1 belongs to the
    // segment that ends here. This piece has no join and, unlike those in the loop, no step back
    // at its start.
    const Pt last = kind.read(points, count - 1, style);
    if (bandpoints::pieceQuad(kind, l, r, bandpoints::plus(last, o1), bandpoints::minus(last, o1), q))
        MapPolyline::paintTexturedQuad(painter, q, style, outline);
    // The negated offset turns the cap's outward direction forwards; with o1 itself it would fold
    // back over the band.
    texCap(kind, painter, style, last, bandpoints::negated(o1), style.endCap, true, outline);
    if (outline) painter.endPolygonBatch();
}

}  // namespace

// Mask 5 marks the edges 0-1 and 2-3, the long sides of the band. The short ends meet neighbouring
// pieces or caps and are left out.
void MapPolyline::paintTexturedQuad(graphics::Painter& painter, const os::Point quad[4],
                                    const PolylineStyle& style, bool outline) {
    texPaint(painter, quad, 4, style, kTexQuadCorners, 5, outline);
}

// Expects p[0..3] as the piece, p[4] as the next piece's outer start and p[5] onwards as arc
// points from the outer end. Counts 5, 6 and 8 add a bevel, a one-point arc and a three-point arc;
// any other count paints the piece alone.
void MapPolyline::paintTexturedJoin(graphics::Painter& painter, const os::Point* p, std::uint32_t count,
                                    const PolylineStyle& style, bool turn, bool outline) {
    paintTexturedQuad(painter, p, style, outline);
    // Every wedge repeats its last point, which gives the texture its fourth
    // corner: the inner point keeps one side of the image, the outer arc the
    // other, so the image runs on around the corner.
    static constexpr std::int32_t kBevelTurn[4] = {1, 2, 3, 0};
    static constexpr std::int32_t kBevel[4] = {3, 0, 1, 2};
    static constexpr std::int32_t kArcTurn[4] = {2, 3, 4, 0};
    static constexpr std::int32_t kArc[4] = {4, 0, 2, 3};
    if (count == 5) {
        // The outer rim comes first, so mask 1 marks just that edge. The edges running to the
        // inner point lie against the two pieces.
        const os::Point wedge[4] = {turn ? p[0] : p[3], p[4], turn ? p[3] : p[0], turn ? p[3] : p[0]};
        texPaint(painter, wedge, 4, style, turn ? kBevelTurn : kBevel, 1, outline);
    } else if (count == 6) {
        const os::Point& outer = turn ? p[0] : p[3];
        const os::Point& inner = turn ? p[3] : p[0];
        const os::Point wedge[5] = {outer, p[5], p[4], inner, inner};
        texPaint(painter, wedge, 5, style, turn ? kArcTurn : kArc, 3, outline);
    } else if (count == 8) {
        // Two wedges meet along the line from the inner point to p[6]: a reaches from the outer
        // end to the middle of the arc, b from there to the corner. Each lists its three rim
        // points first, so mask 3 marks the two rim edges and not the shared one.
        if (turn) {
            const os::Point a[5] = {p[6], p[5], p[0], p[3], p[3]};
            const os::Point b[5] = {p[4], p[7], p[6], p[3], p[3]};
            texPaint(painter, a, 5, style, kArcTurn, 3, outline);
            texPaint(painter, b, 5, style, kArcTurn, 3, outline);
        } else {
            const os::Point a[5] = {p[3], p[5], p[6], p[0], p[0]};
            const os::Point b[5] = {p[6], p[7], p[4], p[0], p[0]};
            texPaint(painter, a, 5, style, kArc, 3, outline);
            texPaint(painter, b, 5, style, kArc, 3, outline);
        }
    }
}

// v is the offset from the line to the band's edge. For the end of a line it must be passed
// negated, as texBand does, because end chooses only the image corners and the base shift, not the
// direction.
void MapPolyline::textureRoundCap(const MapViewport& view, graphics::Painter& painter,
                                  const PolylineStyle& style, const os::Point& at, const os::Point& v,
                                  bool end, bool outline) {
    texRoundCap(bandpoints::FlatPoints{view}, painter, style, at, v, end, outline);
}

void MapPolyline::textureRoundCap(const MapViewport& view, graphics::Painter& painter,
                                  const PolylineStyle& style, const os::Point3& at, const os::Point& v,
                                  bool end, bool outline) {
    texRoundCap(bandpoints::HeightPoints{view}, painter, style, at, v, end, outline);
}

// Has its own name because screen points share the type os::Point with flat map points, so an
// overload could not tell them apart.
void MapPolyline::textureRoundCapScreen(const MapViewport& view, graphics::Painter& painter,
                                        const PolylineStyle& style, const os::Point& at, const os::Point& v,
                                        bool end, bool outline) {
    texRoundCap(bandpoints::ScreenPoints{view}, painter, style, at, v, end, outline);
}

void MapPolyline::textureSquareCap(const MapViewport& view, graphics::Painter& painter,
                                   const PolylineStyle& style, const os::Point& at, const os::Point& v,
                                   bool end, bool outline) {
    texSquareCap(bandpoints::FlatPoints{view}, painter, style, at, v, end, outline);
}

void MapPolyline::textureSquareCap(const MapViewport& view, graphics::Painter& painter,
                                   const PolylineStyle& style, const os::Point3& at, const os::Point& v,
                                   bool end, bool outline) {
    texSquareCap(bandpoints::HeightPoints{view}, painter, style, at, v, end, outline);
}

void MapPolyline::textureSquareCapScreen(const MapViewport& view, graphics::Painter& painter,
                                         const PolylineStyle& style, const os::Point& at, const os::Point& v,
                                         bool end, bool outline) {
    texSquareCap(bandpoints::ScreenPoints{view}, painter, style, at, v, end, outline);
}

void MapPolyline::drawTexturedBand(const MapViewport& view, graphics::Painter& painter,
                                   const os::Point* points, std::uint32_t count, const PolylineStyle& style,
                                   bool outline) {
    texBand(bandpoints::FlatPoints{view}, painter, points, count, style, outline);
}

void MapPolyline::drawTexturedBand(const MapViewport& view, graphics::Painter& painter,
                                   const os::Point3* points, std::uint32_t count, const PolylineStyle& style,
                                   bool outline) {
    texBand(bandpoints::HeightPoints{view}, painter, points, count, style, outline);
}

// Takes 16.16 screen coordinates and does not cut long segments.
void MapPolyline::drawTexturedBandScreen(const MapViewport& view, graphics::Painter& painter,
                                         const os::Point* points, std::uint32_t count,
                                         const PolylineStyle& style, bool outline) {
    texBand(bandpoints::ScreenPoints{view}, painter, points, count, style, outline);
}

// Draws one pass per call: a band with a border takes a call with fill false and then one with
// fill true. An outline width of zero or less makes the outline call do nothing. The painter's
// mode is not set here.
void MapPolyline::drawTexturedBandPasses(const MapViewport& view, graphics::Painter& painter,
                                         const os::Point3* points, std::uint32_t count,
                                         const PolylineStyle& style, bool fill) {
    if (fill)
        drawTexturedBand(view, painter, points, count, style, false);
    else if (style.outlineWidth > 0)
        drawTexturedBand(view, painter, points, count, style, true);
}

}  // namespace render
