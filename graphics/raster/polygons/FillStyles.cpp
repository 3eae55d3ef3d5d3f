// Fill styles (solid, none, tiled pattern) and the polygon batch: polygons of
// one style value gather in the painter's rasterizer and are rasterized in one
// pass, so an edge two of them share cancels and leaves no seam.
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/raster/polygons/FillTarget.h"
#include "graphics/raster/polygons/PatternFill.h"

namespace graphics {

namespace {

std::int32_t saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

void addShape(PolygonRasterizer& r, const Point* points, std::int32_t count, const std::uint16_t* counts) {
    if (counts)
        r.addContours(points, counts);
    else
        r.addPolygon(points, count);
}

std::int32_t fillPattern(Painter& p, const Point* points, std::int32_t count, const std::uint16_t* counts,
                         const FillStyle& style) {
    if (!filltarget::drawable(*p.target) || !style.source) return 0;
    PolygonRasterizer* r = filltarget::emptyRasterizer(p);
    if (!r) return 1;
    RowPaint paint{&p, 0};
    if (!PatternFill::prepare(paint, p, style)) return 1;
    r->setSize(p.target->width, p.target->height);
    if (!r->setClip(p.rasterClip)) return 1;
    addShape(*r, points, count, counts);
    r->prepare();
    if (p.antialiasParam != 0)
        renderCoverageRowsAA(*r, paint, RowPolicy::Pattern);
    else
        renderCoverageRowsThreshold(*r, paint, RowPolicy::Pattern);
    return 1;
}

void batchAdd(Painter& p, const Point* points, std::int32_t count, const std::uint16_t* counts,
              const FillStyle& style) {
    PolygonRasterizer* r = p.rasterizer;
    // Batches never make or size the rasterizer: before a fill has sized it
    // there is no edge store to add to.
    if (!r || !r->hasStore()) return;
    if (style.kind == FillNone) return;
    FillStyle& pending = p.fillStyle;
    if (pending.kind != FillNone) {
        // Only the value decides: a style of the same colour joins whatever
        // its kind, and is drawn in the pending style.
        if (style.value == pending.value) {
            addShape(*r, points, count, counts);
            return;
        }
        p.drawBatch();
    }
    // A new batch starts from an empty store: pieces another call left there
    // would otherwise be drawn in this batch's style.
    r->reset();
    pending.kind = style.kind;
    pending.value = style.value;
    pending.source = style.source;
    r->setClip(p.rasterClip);
    addShape(*r, points, count, counts);
}

}  // namespace

bool PatternFill::prepare(RowPaint& paint, Painter& painter, const FillStyle& style) {
    paint = RowPaint{&painter, painter.nativeColor(style.value)};
    const Painter* source = style.source;
    if (!source || !source->target) return false;
    const Surface& s = *source->target;
    Painter*& scratch = painter.subPainter;
    const bool reuse = scratch && scratch->target->format == painter.target->format &&
                       scratch->target->width == s.width && scratch->target->height == s.height &&
                       scratch->isValid();
    if (source == scratch) return reuse;  // already where the rows read it
    if (!reuse) {
        delete scratch;
        scratch = nullptr;
        if (s.width <= 0 || s.height <= 0) return false;
        try {
            scratch = new Painter(painter.target->format, s.width, s.height, -1);
        } catch (...) {
            scratch = nullptr;
        }
        if (!scratch) return false;
        if (!scratch->isValid()) {
            delete scratch;
            scratch = nullptr;
            return false;
        }
    }
    scratch->resetClip();
    // Copied on every fill: the source image may have changed since.
    return Painter::blitRect(*source, *scratch, 0, 0, s.width, s.height, 0, 0) != 0;
}

std::int32_t Painter::fillPatternPolygon(const Point* points, std::int32_t count, const FillStyle& style) {
    return fillPattern(*this, points, count, nullptr, style);
}

std::int32_t Painter::fillPatternContours(const Point* points, const std::uint16_t* counts,
                                          const FillStyle& style) {
    if (!counts) return filltarget::drawable(*target) && style.source ? 1 : 0;
    return fillPattern(*this, points, 0, counts, style);
}

std::int32_t Painter::fillPolygonStyled(const Point* points, std::int32_t count, const FillStyle& style) {
    switch (style.kind) {
    case FillSolid:
        return fillPolygon(points, count, style.value);
    case FillPattern:
        return style.source ? fillPatternPolygon(points, count, style) : 0;
    default:
        return 0;
    }
}

std::int32_t Painter::fillContoursStyled(const Point* points, const std::uint16_t* counts,
                                         const FillStyle& style) {
    switch (style.kind) {
    case FillSolid:
        return fillContours(points, counts, style.value);
    case FillPattern:
        return style.source ? fillPatternContours(points, counts, style) : 0;
    default:
        return 0;
    }
}

void Painter::fillRectStyled(const Rect& r, const FillStyle& style) {
    if (style.kind == FillNone) return;
    if (style.kind == FillSolid) {
        fillRect(r, style.value);
        return;
    }
    const std::int32_t x0 = saturate(static_cast<std::int64_t>(r.x0) * 256);
    const std::int32_t y0 = saturate(static_cast<std::int64_t>(r.y0) * 256);
    const std::int32_t x1 = saturate(static_cast<std::int64_t>(r.x1) * 256 - 1);
    const std::int32_t y1 = saturate(static_cast<std::int64_t>(r.y1) * 256 - 1);
    const Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    fillPolygonStyled(corners, 4, style);
}

void Painter::batchPolygon(const Point* points, std::int32_t count, const FillStyle& style) {
    batchAdd(*this, points, count, nullptr, style);
}

void Painter::batchPath(const Point* points, std::int32_t count, const FillStyle& style) {
    batchAdd(*this, points, count, nullptr, style);
}

void Painter::batchContours(const Point* points, const std::uint16_t* counts, const FillStyle& style) {
    if (!counts) return;
    batchAdd(*this, points, 0, counts, style);
}

void Painter::drawBatch() {
    PolygonRasterizer* r = rasterizer;
    if (!r) return;
    if (filltarget::drawable(*target)) {
        RowPaint paint{this, 0};
        RowPolicy policy;
        switch (fillStyle.kind) {
        case FillSolid:
            // Batches are antialiased whatever antialiasParam says.
            if (rowPolicyForMode(mode, policy)) {
                paint.color = nativeColor(fillStyle.value);
                r->prepare();
                renderCoverageRowsAA(*r, paint, policy);
            }
            break;
        case FillPattern:
            if (fillStyle.source && PatternFill::prepare(paint, *this, fillStyle)) {
                r->prepare();
                renderCoverageRowsAA(*r, paint, RowPolicy::Pattern);
            }
            break;
        default:
            break;
        }
    }
    // A batch that was not drawn (a mode or kind that draws nothing) is
    // dropped here: left in the store, the next fill would draw it in its
    // own colour.
    r->reset();
}

void Painter::flushBatch() {
    if (!rasterizer || fillStyle.kind == FillNone) return;
    drawBatch();
    fillStyle = FillStyle{FillNone, 0, nullptr};
}

void Painter::beginPolygonBatch() {
    PainterCall call;
    call.kind = PainterCall::BatchBegin;
    observe(call);
    flushBatch();
    PolygonRasterizer* r = ensureRasterizer();
    if (!r) return;
    r->setSize(target->width, target->height);
    r->setClip(rasterClip);
}

void Painter::batchFillPolygon(const Point* points, std::int32_t count, const FillStyle& style) {
    PainterCall call;
    call.kind = PainterCall::BatchPolygon;
    call.points = points;
    call.count = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    call.colour = style.value;
    call.a = style.kind;
    observe(call);
    // The edge-flag rasterizer costs the same per edge whatever the shape:
    // convex polygons need no path of their own.
    batchAdd(*this, points, count, nullptr, style);
}

void Painter::endPolygonBatch() {
    PainterCall call;
    call.kind = PainterCall::BatchEnd;
    observe(call);
    flushBatch();
}

}  // namespace graphics
