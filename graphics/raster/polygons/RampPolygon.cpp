// Colour-ramp polygons: a 24.8 polygon of at most 32 vertices whose colour
// comes from a ramp.  Four corner vertices get the ramp coordinates (0, 0),
// (65535, 0), (65535, 65535) and (0, 65535), the vertices between corners
// are spread evenly between them, and the rasterizer carries the numbers
// down the edges to the ramp rows.
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PolygonRasterizer.h"
#include "graphics/raster/polygons/FillTarget.h"
#include "graphics/raster/polygons/RampSpans.h"

namespace graphics {

namespace {

std::int32_t fillRamp(Painter& p, const Point* points, std::int32_t count, RampSpan& span,
                      const std::int32_t corners[4], std::uint16_t edgeFlags) {
    // The coordinate table is a fixed array: longer polygons are refused.
    if (!points || !corners || count <= 0 || count > kMaxRampVertices) return 0;
    if (!filltarget::drawable(*p.target)) return 0;
    PolygonRasterizer* r = p.ensureRasterizer();
    if (!r) return 0;
    Rect bounds;
    Rect::boundsOfPoints(bounds, points, static_cast<std::uint32_t>(count));
    if (!bounds.overlapsPixels(p.clipFixed)) return 0;

    std::int32_t values[2 * kMaxRampVertices] = {};
    rampCoordinates(corners, count, values);

    // A pending batch is drawn in its own style; other leftovers dropped.
    filltarget::emptyRasterizer(p);
    r->setSize(p.target->width, p.target->height);
    bool setMask;
    if (p.mode == DrawModeNormal || p.mode == DrawModeOnce)
        setMask = false;
    else if (p.mode == DrawModeMask)
        setMask = true;
    else
        return 1;

    span.painter = &p;
    span.interpolator = SpanInterpolator{};
    if (!r->setClip(p.rasterClip)) return 1;
    r->addContour(points, static_cast<std::uint16_t>(count), values, edgeFlags);
    r->prepare();
    renderRampRows(*r, span, setMask);
    return 1;
}

}  // namespace

std::int32_t Painter::fillPolygonRamp(const Point* points, std::int32_t count, const ColorRamp* ramp,
                                      const std::int32_t corners[4], std::uint16_t edgeFlags) {
    if (!ramp) return 0;
    RampSpan span;
    span.ramp = ramp;
    return fillRamp(*this, points, count, span, corners, edgeFlags);
}

std::int32_t Painter::fillPolygonRamp2(const Point* points, std::int32_t count, const ColorRamp2* ramp,
                                       const std::int32_t corners[4], std::uint16_t edgeFlags) {
    if (!ramp) return 0;
    RampSpan span;
    span.ramp2 = ramp;
    return fillRamp(*this, points, count, span, corners, edgeFlags);
}

}  // namespace graphics
