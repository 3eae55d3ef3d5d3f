// Whole-pixel polygons filled by drawing mode: the outline is walked into the
// edge lists, optionally drawing an antialiased band along each edge as it
// goes, and a row pass of the mode fills the interior.
#include <cstdlib>

#include "graphics/raster/core/CoverageTables.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/polygons/ScanEdges.h"

namespace graphics {

namespace {

// Checked on 64-bit differences, since two int32 coordinates can lie further apart than int32
// holds. An edge longer than this in x or y adds no edge points and draws nothing.
constexpr std::int64_t kMaxEdgeDelta = 0x3FFFFFFF;

bool drawableTarget(const Surface* s) {
    return s && s->pixels && !s->palette && s->width > 0 && s->height > 0 &&
           (s->format == Argb32 || s->format == Rgb565 || s->format == Rgb555);
}

// The antialiased band of one edge: the Bresenham walk from -> to feeds the
// edge lists and, at every pixel, plots the pixel by its distance from the
// ideal edge and the two columns across the edge out to the table's limit.
template <class Px, auto Plot>
int bandEdge(Painter*, const Point* from, const Point* to, void* user) {
    // The painter and colour come from the EdgeWalkData that fillPolygonByMode passes through
    // fillPolygonSpans; the first parameter is ignored.
    auto* data = static_cast<EdgeWalkData*>(user);
    if (!data || !data->painter || !from || !to) return 0;
    Painter& p = *data->painter;
    const std::uint32_t color = data->color;
    const std::int64_t dx = static_cast<std::int64_t>(to->x) - from->x;
    const std::int64_t dy = static_cast<std::int64_t>(to->y) - from->y;
    if (dx < -kMaxEdgeDelta || dx > kMaxEdgeDelta || dy < -kMaxEdgeDelta || dy > kMaxEdgeDelta) return 0;

    std::int32_t x = from->x;
    std::int32_t y = from->y;
    os::LineStepper walk;
    // The stepper keeps the addresses of x and y and moves them itself, so both must stay these
    // same variables for the whole walk.
    walk.init(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), &x, &y);
    const bool xMajor = walk.major == &x;
    const std::int32_t major = walk.count;
    const auto minor = static_cast<std::int32_t>(xMajor ? std::llabs(dy) : std::llabs(dx));
    const std::int32_t majorSign = walk.majorStep;
    const std::int32_t minorSign = walk.minorStep;

    EdgeStepper edge;
    FixedPointTables::select(edge, p.thickEdges ? 2 : 1, p.lineMode);
    if (xMajor)
        edge.init(0, minorSign, major, minor);
    else
        edge.init(minorSign, 0, major, minor);
    // The distance steps and the across direction change sign together, so that a positive
    // distance stays on the same side as the across move. Flipping only one would mirror the
    // coverage. The edge (0,0) to (10,4) is flipped, (0,0) to (10,-4) is not.
    if (xMajor == (majorSign == minorSign)) {
        edge.along = -edge.along;
        edge.diagonal = -edge.diagonal;
        edge.acrossDx = -edge.acrossDx;
        edge.acrossDy = -edge.acrossDy;
    }
    const std::int32_t adx = edge.acrossDx;
    const std::int32_t ady = edge.acrossDy;

    // Runs count + 1 times, so both ends are included: (0,0) to (3,1) visits 4 pixels, and an edge
    // of no length visits one.
    for (;;) {
        p.addEdgePoint(x, y);
        Plot(p, x, y, color, edge.coverage(edge.distance));
        // First column, on the side of the across move, then the second.
        std::int32_t v = -edge.distance;
        std::int32_t qx = x, qy = y;
        for (;;) {
            // Moving across brings the pixel nearer to or further from the edge by a fixed amount,
            // so v starts at minus the distance here and at plus the distance on the other side.
            // The loop ends only because across is positive.
            v += edge.across;
            if (v >= edge.limit) break;
            qx = plotdetail::offset(qx, adx);
            qy = plotdetail::offset(qy, ady);
            Plot(p, qx, qy, color, edge.coverage(v));
        }
        v = edge.distance;
        qx = x;
        qy = y;
        for (;;) {
            v += edge.across;
            if (v >= edge.limit) break;
            qx = plotdetail::offset(qx, -adx);
            qy = plotdetail::offset(qy, -ady);
            Plot(p, qx, qy, color, edge.coverage(v));
        }
        // Tested after plotting and before stepping, so the last pixel is drawn and not passed.
        if (walk.count == 0) break;
        // The error's sign tells whether the coming step is straight or diagonal, so it must be
        // read before walk.step() changes it.
        edge.distance += walk.error < 0 ? edge.along : edge.diagonal;
        walk.step();
    }
    return 0;
}

// The band of the drawing mode for the pixel type; null for a mode without
// one.
template <class Px>
EdgeCallback bandFor(std::int32_t mode) {
    switch (mode) {
    case DrawModeNormal:
    case DrawModeUnmask:
        return &bandEdge<Px, plotAlpha<Px>>;
    case DrawModeOnce:
        return &bandEdge<Px, plotAlphaOnce<Px>>;
    case DrawModeMarkLine:
    case DrawModeUnderLine:
        return &bandEdge<Px, plotAlphaUnderMask<Px>>;
    default:
        return nullptr;
    }
}

// Choosing the instance once per polygon keeps format and mode tests out of the pixel loop. The
// result stays null for a mode without a band.
EdgeCallback bandCallback(std::int32_t format, std::int32_t mode) {
    EdgeCallback callback = nullptr;
    withPixelType(format, [&](auto px) { callback = bandFor<decltype(px)>(mode); });
    return callback;
}

// The 16-bit passes serve both Rgb565 and Rgb555, as the colour in t is already native.
void runPass(Painter& p, SpanPass pass, bool wide, std::int32_t firstRow, std::int32_t lastRow,
             const SpanTarget& t) {
    switch (pass) {
    case SpanPass::Solid:
        wide ? p.fillRowsSolid32(firstRow, lastRow, t) : p.fillRowsSolid16(firstRow, lastRow, t);
        break;
    case SpanPass::Marking:
        wide ? p.fillRowsMarking32(firstRow, lastRow, t) : p.fillRowsMarking16(firstRow, lastRow, t);
        break;
    case SpanPass::Unmasking:
        wide ? p.fillRowsUnmasking32(firstRow, lastRow, t) : p.fillRowsUnmasking16(firstRow, lastRow, t);
        break;
    case SpanPass::UnderMask:
        wide ? p.fillRowsUnderMask32(firstRow, lastRow, t) : p.fillRowsUnderMask16(firstRow, lastRow, t);
        break;
    }
}

}  // namespace

// Holds pointers to the painter's own clip and masks, not copies: a mask cleared afterwards is
// seen cleared by the pass, and the result must not outlive the painter.
SpanTarget Painter::spanTarget(std::uint32_t native) {
    return SpanTarget{target, &clip, native, &mask1, &mask2};
}

// Both surfaces are checked because the band draws into the painter's target and the row pass into
// t.target. A result of 1 means that the passes ran, not that a pixel changed.
std::int32_t Painter::fillPolygonByMode(const Point* points, std::uint32_t count, const SpanTarget& t,
                                        bool antialiasedEdges, SpanPass pass) {
    if (!drawableTarget(target) || !drawableTarget(t.target)) return 0;
    const Point* pts = points;
    std::uint32_t n = count;
    Rect bounds;
    const std::int32_t top = polygonBounds(pts, n, bounds);
    if (top < 0) return 0;
    EdgeCallback callback = antialiasedEdges ? bandCallback(target->format, mode) : nullptr;
    // Without a band the edges are still walked, so the polygon is filled with hard edges.
    if (!callback) callback = &Painter::walkEdge;
    EdgeWalkData data{this, t.color};
    // This fills the edge lists that the row pass reads, so it has to come first. In a solid fill
    // the pass then covers the outline and the inner half of the band, leaving only the outer half
    // blended.
    fillPolygonSpans(pts, n, static_cast<std::uint32_t>(top), callback, &data);
    runPass(*this, pass, t.target->format == Argb32, bounds.y0, bounds.y1, t);
    return 1;
}

std::int32_t Painter::fillPolygonPlain(const Point* points, std::uint32_t count, const SpanTarget& t) {
    return fillPolygonByMode(points, count, t, false, SpanPass::Solid);
}

namespace {

// The routine of the mode for a pixel polygon: 0 for the modes that fill
// nothing.
std::int32_t fillPixelPolygonInMode(Painter& p, const Point* points, std::uint32_t count,
                                    std::uint32_t native) {
    // Set before the mode is looked at, so it changes even when nothing is filled.
    p.fillColor = native;
    const SpanTarget t = p.spanTarget(native);
    const bool aa = p.antialiasParam != 0;
    switch (p.mode) {
    case DrawModeNormal:
        return p.fillPolygonByMode(points, count, t, aa, SpanPass::Solid);
    case DrawModeOnce:
        // In this mode the band uses mask2 to blend a pixel only once, so marks left by an earlier
        // polygon would leave gaps in it. mask1 is kept, which protects the earlier polygons.
        p.mask2.clear();
        return p.fillPolygonByMode(points, count, t, aa, SpanPass::Marking);
    case DrawModeUnmask:
        return p.fillPolygonByMode(points, count, t, aa, SpanPass::Unmasking);
    default:
        return 0;
    }
}

}  // namespace

std::int32_t Painter::fillPixelPolygon(const Point* points, std::uint32_t count, Color c) {
    // isValid() comes first, before target is read.
    if (!isValid() || target->palette) return 0;
    const std::uint32_t native = nativeColor(c);
    switch (target->format) {
    case Argb32:
        return fillPixelPolygonArgb32(points, count, native);
    case Rgb565:
        return fillPixelPolygonRgb565(points, count, native);
    case Rgb555:
        return fillPixelPolygonRgb555(points, count, native);
    default:
        return 0;
    }
}

std::int32_t Painter::fillPixelPolygonArgb32(const Point* points, std::uint32_t count, std::uint32_t native) {
    if (target->format != Argb32) return 0;
    return fillPixelPolygonInMode(*this, points, count, native);
}

std::int32_t Painter::fillPixelPolygonRgb565(const Point* points, std::uint32_t count, std::uint32_t native) {
    if (target->format != Rgb565) return 0;
    return fillPixelPolygonInMode(*this, points, count, native);
}

// Both 16-bit formats have the same pixel size, so only this format test keeps an Rgb555 colour
// off an Rgb565 surface.
std::int32_t Painter::fillPixelPolygonRgb555(const Point* points, std::uint32_t count, std::uint32_t native) {
    if (target->format != Rgb555) return 0;
    return fillPixelPolygonInMode(*this, points, count, native);
}

// Takes the native colour already in fillColor and ignores the antialiasing setting.
// DrawModeUnmask fills nothing here, unlike in fillPixelPolygon.
std::int32_t Painter::fillBorderedPenPolygon(const Point* points, std::uint32_t count) {
    const SpanTarget t = spanTarget(fillColor);
    switch (mode) {
    case DrawModeNormal:
        return fillPolygonPlain(points, count, t);
    case DrawModeOnce:
        mask2.clear();
        return fillPolygonByMode(points, count, t, false, SpanPass::Marking);
    default:
        return 0;
    }
}

}  // namespace graphics
