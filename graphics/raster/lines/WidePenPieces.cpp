// The pieces a wide pen places around its segment bodies: end caps (or, for
// narrow pens, a dot), join polygons, the corner pixel of narrow antialiased
// pens and, for a pen with a border, the border along the outer edges of caps
// and joins.  Each is a template over the pixel type; the painter's methods
// pick the instance of the target's format, and the stroke picks it once for
// all its pieces.
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PenGeometry.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/PenStamp.h"
#include "graphics/raster/lines/ThinLine.h"
#include "graphics/raster/lines/WidePen.h"
#include "graphics/raster/polygons/ScanEdges.h"

namespace graphics {

namespace {

std::int32_t sign(std::int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Caps and joins in fillColor by the drawing mode: plain in mode 0, under
// mask1 in modes 1 and 6, marking in mode 5.
std::int32_t fillPenPolygonOf(Painter& p, const Point* points, std::int32_t count) {
    if (count <= 0) return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    const SpanTarget t = p.spanTarget(p.fillColor);
    // The fill smooths its edges by antialiasParam, while the cap shape, the dot row and the
    // border edges go by antialias.
    const bool aa = p.antialiasParam != 0;
    switch (p.mode) {
    case DrawModeNormal:
        return aa ? p.fillPolygonByMode(points, n, t, true, SpanPass::Solid)
                  : p.fillPolygonPlain(points, n, t);
    case DrawModeOnce:
    case DrawModeUnderLine:
        return p.fillPolygonByMode(points, n, t, aa, SpanPass::UnderMask);
    case DrawModeMarkLine:
        return p.fillPolygonByMode(points, n, t, aa, SpanPass::Marking);
    default:
        return 0;
    }
}

// The dot pixel one beyond the end point, with antialiasing a row of five
// across the segment.
template <auto Opaque, auto Blend>
void plotPenDot(Painter& p, const Point& at, const Point& v, std::uint32_t value) {
    // The axes are swapped because v lies across the segment: dot (0, 1) at (10, 10) gives the
    // pixel (9, 10), one before the start of a segment running right. The sums are taken in 64
    // bits and narrowed only after the range test.
    const std::int64_t cx = std::int64_t{at.x} - v.y;
    const std::int64_t cy = std::int64_t{at.y} - v.x;
    const auto px = [](std::int64_t c) { return static_cast<std::int32_t>(c); };
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return;
    Opaque(p, px(cx), px(cy), value);
    if (!p.antialias) return;
    // Steps of one and two pixels along v to both sides, weaker with distance: around (9, 10) with
    // v (0, 1) these are (9, 9) and (9, 11) at 127, then (9, 8) and (9, 12) at 64.
    for (std::int64_t k : {1, 2}) {
        const std::uint32_t alpha = k == 1 ? 127 : 64;
        for (std::int64_t s : {-k, k}) {
            const std::int64_t x = cx + s * v.x;
            const std::int64_t y = cy + s * v.y;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
            Blend(p, px(x), px(y), value, alpha);
        }
    }
}

template <class Px>
void drawPenDotOf(Painter& p, const Point& at, const Point& v) {
    if (p.mode == DrawModeNormal) {
        plotPenDot<&plotStore<Px>, &plotAlpha<Px>>(p, at, v, p.borderWidth != 0 ? p.borderColor : p.penColor);
    } else if (p.mode == DrawModeOnce) {
        if (p.borderWidth != 0)
            plotPenDot<&plotUnderMask<Px>, &plotAlphaUnderMask<Px>>(p, at, v, p.penColor);
        else
            plotPenDot<&plotUnderMask<Px>, &plotAlphaOnce<Px>>(p, at, v, p.penColor);
    }
}

template <class Px>
void drawBorderEdgeOf(Painter& p, const Point& from, const Point& to) {
    if (p.mode != DrawModeNormal && p.mode != DrawModeOnce) return;
    // The edge is drawn as a line whose pen is the border, so penWidth takes the border's width
    // and borderWidth is 0 until the end. Both are the painter's own fields: a return added before
    // the restore would leave the rest of the stroke with the wrong pen.
    const std::int32_t savedPen = p.penWidth;
    const std::int32_t savedBorder = p.borderWidth;
    // With antialiasing the line pen is one narrower: a border of 4 becomes 3, and a border of 2
    // becomes 1, which goes to the column line below instead of a stamp. Zero and negative borders
    // are taken over unchanged.
    p.penWidth = p.antialias && savedBorder > 0 ? savedBorder - 1 : savedBorder;
    p.borderWidth = 0;
    const bool once = p.mode == DrawModeOnce;
    if (p.penWidth != 0 && p.penWidth != 1) {
        Point pen;
        penVector(p.penWidth,
                  Point{static_cast<std::int32_t>(std::int64_t{to.x} - from.x),
                        static_cast<std::int32_t>(std::int64_t{to.y} - from.y)},
                  pen);
        // A stamp that cannot be sized leaves the edge undrawn.
        if (p.buildStamp(pen)) {
            if (once)
                aaStampedLine<&plotAlphaReclaim<Px>, &plotReclaim<Px>>(p, from, to, p.borderColor);
            else
                aaStampedLine<&plotAlpha<Px>, &plotStore<Px>>(p, from, to, p.borderColor);
        }
    } else if (once) {
        aaColumnLine<&plotAlphaReclaim<Px>>(p, from, to, p.borderColor);
    } else {
        aaColumnLine<&plotAlpha<Px>>(p, from, to, p.borderColor);
    }
    p.penWidth = savedPen;
    p.borderWidth = savedBorder;
}

template <class Px>
void drawPenBorderEdgesOf(Painter& p, const Point* points, std::uint32_t count, bool side) {
    // Walks an open chain, so count points give count - 1 edges and the last point is never tied
    // back to the first. Writing i + 1 < count also keeps a count of 0 from wrapping round.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        if (points[i] == points[i + 1]) continue;
        if (p.antialias)
            drawBorderEdgeOf<Px>(p, points[i], points[i + 1]);
        else
            drawSideBorderOf<Px>(p, points[i], points[i + 1], side);
    }
}

template <class Px>
void drawPenCapOf(Painter& p, const Point& at, std::int32_t nx, std::int32_t ny, bool isStart) {
    const widepen::CapShape cap = widepen::capShape(at, nx, ny, isStart, p.antialias != 0);
    if (cap.isDot) {
        drawPenDotOf<Px>(p, at, cap.dot);
        return;
    }
    if (p.borderWidth <= 0) {
        fillPenPolygonOf(p, cap.polygon, 4);
        return;
    }
    // The fill comes first and the border goes over it. The chain of four points has three edges;
    // the one left out, from the last point to the first, lies across the segment's end, where the
    // cap meets the body.
    p.fillBorderedPenPolygon(cap.polygon, 4);
    drawPenBorderEdgesOf<Px>(p, cap.polygon, 4, isStart);
}

template <class Px>
void drawPenJoinOf(Painter& p, const Point* points, std::int32_t count, bool side, bool replacesOverlap) {
    if (count <= 0) return;
    if (p.borderWidth <= 0) {
        fillPenPolygonOf(p, points, count);
        return;
    }
    p.fillBorderedPenPolygon(points, static_cast<std::uint32_t>(count));
    if (p.antialias && p.mode == DrawModeOnce && count >= 2) {
        // Where the join meets a segment body, free the body's ends in mask1
        // so that the border edges can blend over what this join drew.
        const std::int32_t k = static_cast<std::int32_t>((std::int64_t{p.borderWidth} + 3) / 2);
        const Point* q = points;
        const std::int32_t n = count;
        // The two ends of the chain are handled alike, each looking inwards from its end point.
        // The last argument tells whether the second and third points coincide, and the count test
        // keeps that lookup inside the array when there are only two points.
        if (!(q[0] == q[1])) p.unmaskSegmentEnds(q[0], q[1], k, replacesOverlap, n >= 3 && q[1] == q[2]);
        if (!(q[n - 1] == q[n - 2]))
            p.unmaskSegmentEnds(q[n - 1], q[n - 2], k, replacesOverlap, n >= 3 && q[n - 2] == q[n - 3]);
    }
    // An overlap join starts and ends with the inner corner, so both are left out: of 7 points the
    // middle 5 carry 4 border edges. The count test keeps count - 2 from going negative before the
    // cast.
    if (replacesOverlap) {
        if (count >= 2) drawPenBorderEdgesOf<Px>(p, points + 1, static_cast<std::uint32_t>(count - 2), side);
    } else {
        // A wedge ends with the vertex itself, which lies inside the stroke; without it only the
        // outer edge gets a border, 3 edges for 5 points.
        drawPenBorderEdgesOf<Px>(p, points, static_cast<std::uint32_t>(count - 1), side);
    }
}

template <class Px>
void plotCornerPixelOf(Painter& p, const Point& at, const Point& vector, bool side) {
    // The pixel lies one step from the vertex on the outer side of the turn: at (40, 0) with
    // vector (-3, 0) and side false, s is -1 and the pixel is (41, 0).
    const std::int32_t s = side ? 1 : -1;
    const std::int64_t x64 = std::int64_t{at.x} + s * sign(vector.x);
    const std::int64_t y64 = std::int64_t{at.y} + s * sign(vector.y);
    if (x64 < INT32_MIN || x64 > INT32_MAX || y64 < INT32_MIN || y64 > INT32_MAX) return;
    const std::int32_t x = static_cast<std::int32_t>(x64);
    const std::int32_t y = static_cast<std::int32_t>(y64);
    const bool bordered = p.borderWidth != 0;
    switch (p.mode) {
    case DrawModeNormal:
        plotAlpha<Px>(p, x, y, bordered ? p.borderColor : p.penColor, 127);
        break;
    case DrawModeOnce:
        if (bordered)
            plotAlphaUnderMask<Px>(p, x, y, p.borderColor, 127);
        else
            plotAlphaOnce<Px>(p, x, y, p.penColor, 127);
        break;
    case DrawModeMarkLine:
    case DrawModeUnderLine:
        plotAlphaUnderMask<Px>(p, x, y, p.penColor, 127);
        break;
    default:
        break;
    }
}

// The pieces of one stroke in the format Px.
template <class Px>
class PainterPieces final : public widepen::Pieces {
public:
    explicit PainterPieces(Painter& p) : p_(p) {}
    void thinLine(const Point& from, const Point& to) override { p_.drawThinLine(from, to); }
    void segment(const Point& from, const Point& to, const Point& pen) override {
        p_.drawWideSegment(from, to, pen);
    }
    void cap(const Point& at, const Point& pen, bool isStart) override {
        drawPenCapOf<Px>(p_, at, pen.x, pen.y, isStart);
    }
    void join(const Point* points, std::int32_t count, bool side, bool replaces) override {
        drawPenJoinOf<Px>(p_, points, count, side, replaces);
    }
    void corner(const Point& at, const Point& vector, bool side) override {
        plotCornerPixelOf<Px>(p_, at, vector, side);
    }

private:
    Painter& p_;
};

template <class F>
void forFormat(Painter& p, F&& f) {
    // A painter that cannot draw is turned away before its format is asked for. The callbacks use
    // their argument only for its type, through decltype.
    if (!drawable(p)) return;
    withPixelType(p.format(), f);
}

}  // namespace

void Painter::strokePolyline(const Point* points, std::uint32_t count, std::int32_t width, bool closed,
                             std::int32_t border) {
    if (count == 0 || points == nullptr || !drawable(*this)) return;
    const std::int32_t bw = std::clamp(border, -widepen::kMaxWidth, widepen::kMaxWidth);
    const widepen::StrokeSetup s = widepen::makeSetup(*this, width, bw, closed);
    // The pieces read these fields back from the painter, so they must be set before the walk
    // starts. Only thickEdges is reset afterwards; fillColor, borderWidth and penWidth keep the
    // values of this stroke.
    fillColor = penColor;
    borderWidth = bw;
    thickEdges = 1;
    penWidth = s.inner;
    // An antialiased pen of width 1 has an inner width of 0 and is drawn as thin lines, so mask2
    // is not cleared for it.
    if (s.antialias && mode == DrawModeOnce && bw == 0 && s.inner > 0) mask2.clear();
    withPixelType(format(), [&](auto px) {
        PainterPieces<decltype(px)> pieces(*this);
        widepen::stroke(s, points, count, closed, pieces);
    });
    thickEdges = 0;
}

// Called on its own, a piece uses penWidth, borderWidth and fillColor as they stand in the
// painter; nothing here sets them up as a stroke does.
void Painter::drawPenCap(const Point& at, std::int32_t nx, std::int32_t ny, bool isStart) {
    forFormat(*this, [&](auto px) { drawPenCapOf<decltype(px)>(*this, at, nx, ny, isStart); });
}

void Painter::drawPenDot(const Point& at, const Point& v) {
    forFormat(*this, [&](auto px) { drawPenDotOf<decltype(px)>(*this, at, v); });
}

void Painter::drawPenJoin(const Point* points, std::int32_t count, bool side, bool replacesOverlap) {
    if (points == nullptr) return;
    forFormat(*this,
              [&](auto px) { drawPenJoinOf<decltype(px)>(*this, points, count, side, replacesOverlap); });
}

std::int32_t Painter::fillPenPolygon(const Point* points, std::int32_t count) {
    if (points == nullptr || !drawable(*this)) return 0;
    return fillPenPolygonOf(*this, points, count);
}

void Painter::drawPenBorderEdges(const Point* points, std::uint32_t count, bool side) {
    if (points == nullptr) return;
    forFormat(*this, [&](auto px) { drawPenBorderEdgesOf<decltype(px)>(*this, points, count, side); });
}

void Painter::drawBorderEdge(const Point& from, const Point& to) {
    forFormat(*this, [&](auto px) { drawBorderEdgeOf<decltype(px)>(*this, from, to); });
}

void Painter::plotCornerPixel(const Point& at, const Point& vector, bool side) {
    forFormat(*this, [&](auto px) { plotCornerPixelOf<decltype(px)>(*this, at, vector, side); });
}

}  // namespace graphics
