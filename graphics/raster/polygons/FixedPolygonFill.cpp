// Polygons and contour lists in 24.8 filled through the painter's coverage
// rasterizer, with the row policy of the drawing mode; rectangles, frames and
// one-pixel outlines in the same coordinates.
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/lines/AaPolyline.h"
#include "graphics/raster/lines/CoverageRows.h"
#include "graphics/raster/polygons/FillTarget.h"

namespace graphics {

namespace {

// Both pointers are borrowed from the caller. A null counts is what marks a single polygon, so a
// contour list must come with a non-null one.
struct Shape {
    const Point* points;
    std::int32_t count;           // for a polygon
    const std::uint16_t* counts;  // for a contour list, else null
};

void addShape(PolygonRasterizer& r, const Shape& shape) {
    if (shape.counts)
        r.addContours(shape.points, shape.counts);
    else
        r.addPolygon(shape.points, shape.count);
}

// Returns 0 only for a target that cannot be drawn; a fill that stores no pixel still gives 1.
std::int32_t fillShape(Painter& p, const Shape& shape, Color c) {
    if (!filltarget::drawable(*p.target)) return 0;
    if (!p.ensureRasterizer()) return 1;

    const bool contours = shape.counts != nullptr;
    RowPolicy policy;
    switch (p.mode) {
    case DrawModeNormal:
        policy = RowPolicy::Plain;
        break;
    // A single polygon leaves the masks alone; a contour list records
    // its pixels so that a later pass can leave them.
    case DrawModeOnce:
        policy = contours ? RowPolicy::Mark : RowPolicy::Plain;
        break;
    case DrawModeUnmask:
        policy = RowPolicy::Unmask;
        break;
    case DrawModeUnderMask:
        policy = RowPolicy::UnderMask;
        break;
    // A mode that fills nothing touches nothing: a pending batch stays
    // pending and the masks stay as they are.
    default:
        return 1;
    }
    // The batch is flushed only once the mode is known to fill, and before mask2 is cleared, so
    // the pending drawing never meets a mask emptied for this shape.
    PolygonRasterizer* r = filltarget::emptyRasterizer(p);
    if (contours && p.mode == DrawModeOnce) p.mask2.clear();

    r->setSize(p.target->width, p.target->height);
    const RowPaint paint{&p, p.nativeColor(c)};
    if (!r->setClip(p.rasterClip)) return 1;
    addShape(*r, shape);
    r->prepare();
    if (p.antialiasParam != 0)
        renderCoverageRowsAA(*r, paint, policy);
    else
        renderCoverageRowsThreshold(*r, paint, policy);
    return 1;
}

// Needed for a negative frame width, where x0 + w can drop below the 32-bit range: INT32_MIN - 256
// becomes INT32_MIN.
std::int32_t saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// The observer is told before the target is checked, and a negative count reaches it as 0.
std::int32_t Painter::fillPolygon(const Point* points, std::int32_t count, Color c) {
    observe(
        PainterCall{PainterCall::FillPolygon, points, count > 0 ? static_cast<std::uint32_t>(count) : 0u, c});
    return fillShape(*this, Shape{points, count, nullptr}, c);
}

// A null counts must stop here, since fillShape would take it for a polygon. The mode, the batch
// and the masks are not touched.
std::int32_t Painter::fillContours(const Point* points, const std::uint16_t* counts, Color c) {
    if (!counts) return filltarget::drawable(*target) ? 1 : 0;
    return fillShape(*this, Shape{points, 0, counts}, c);
}

std::int32_t Painter::fillRectFixed(const Rect& r, Color c) {
    const Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    return fillPolygon(corners, 4, c);
}

std::int32_t Painter::fillRectFrame(const Rect& r, std::int32_t width, Color c) {
    if (!filltarget::drawable(*target)) return 0;
    if (width == 0) return 1;
    // Width is in whole pixels, the rectangle in 1/256 pixel; 64 bits hold the product for every
    // width.
    const std::int64_t w = static_cast<std::int64_t>(width) * 256;
    const std::int64_t rw = static_cast<std::int64_t>(r.x1) - r.x0;
    const std::int64_t rh = static_cast<std::int64_t>(r.y1) - r.y0;
    // The test is strict: 4 pixels are 1024, so width 1 (512) leaves a hole and width 2 (1024)
    // does not. An inverted side counts as 0, while a negative width always passes and puts the
    // second contour outside an upright rectangle.
    if (2 * w < (rw > 0 ? rw : 0) && 2 * w < (rh > 0 ? rh : 0)) {
        const std::int32_t ix0 = saturate(r.x0 + w);
        const std::int32_t iy0 = saturate(r.y0 + w);
        const std::int32_t ix1 = saturate(r.x1 - w);
        const std::int32_t iy1 = saturate(r.y1 - w);
        // As a contour list, a frame marks the masks in DrawModeOnce; the whole rectangle below
        // goes through fillPolygon and does not.
        const Point points[8] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1},
                                 {ix0, iy0},   {ix0, iy1},   {ix1, iy1},   {ix1, iy0}};
        const std::uint16_t counts[3] = {4, 4, 0};
        return fillContours(points, counts, c);
    }
    return fillRectFixed(r, c);
}

// Neither the mode nor a pending batch is looked at.
void Painter::drawLineFixed(const Point& from, const Point& to, Color c) {
    if (!filltarget::drawable(*target)) return;
    const Point points[2] = {from, to};
    drawPolylineAA(RowPaint{this, nativeColor(c)}, points, 2, clipFixed, false, AaPolicy::Plain);
}

void Painter::drawSegment(const Point& from, const Point& to, Color c) {
    const Point points[2] = {from, to};
    PainterCall call;
    // The call points at the local array, so an observer can use the points only until observe
    // returns.
    call.kind = PainterCall::Segment;
    call.points = points;
    call.count = 2;
    call.colour = c;
    observe(call);
    drawLineFixed(from, to, c);
}

std::int32_t Painter::drawContourOutlines(const Point* points, const std::uint16_t* counts, Color c) {
    if (!filltarget::drawable(*target)) return 0;
    if (!points || !counts) return 1;
    const RowPaint paint{this, nativeColor(c)};
    // The list must end in a zero count; each count also says how far to step to the next
    // contour's first point.
    for (; *counts != 0; ++counts) {
        drawPolylineAA(paint, points, *counts, clipFixed, true, AaPolicy::Plain);
        points += *counts;
    }
    return 1;
}

}  // namespace graphics
