// Lines and polylines of a width, the outlined polygon and the skin's pen
// styles.  Colours are converted once to the target's native values; the
// stroke itself draws nothing on a target it cannot draw (palette surfaces,
// other formats).
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/DashedLine.h"

namespace graphics {

// Loads colours into the painter's pen fields and then strokes, since strokePolyline takes no
// colour argument. The fields must therefore be set before the call, and they keep the new values
// afterwards. The outlined polygon runs a fill first and strokes only if that drew something,
// while dashed pens bypass the stroke and carry their colour as an argument.
void Painter::drawPolylineWidth(const Point* points, std::uint32_t count, Color c, std::int32_t width) {
    observe(PainterCall{PainterCall::Polyline, points, count, c, 0, width});
    penColor = nativeColor(c);
    strokePolyline(points, count, width, false, 0);
}

// The width includes the border on both sides: width 9 with a border of 2 leaves an inner pen of
// 5.
void Painter::drawPolylineBordered(const Point* points, std::uint32_t count, Color c, Color border,
                                   std::int32_t width, std::int32_t borderWidth) {
    observe(PainterCall{PainterCall::OutlinedPolyline, points, count, c, border, width, borderWidth});
    penColor = nativeColor(c);
    borderColor = nativeColor(border);
    strokePolyline(points, count, width, false, borderWidth);
}

void Painter::drawLineWidth(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c,
                            std::int32_t width) {
    const Point points[2] = {Point{x0, y0}, Point{x1, y1}};
    // Goes through the polyline call, so an observer sees a Polyline of two points.
    drawPolylineWidth(points, 2, c, width);
}

std::int32_t Painter::fillPixelPolygonOutlined(const Point* points, std::int32_t count, Color fill,
                                               Color outline) {
    // A negative count must be refused before the cast below, which would turn -4 into a huge
    // unsigned number.
    if (points == nullptr || count <= 0 || !isValid() || target->palette) return 0;
    const std::uint8_t keptParam = antialiasParam;
    antialiasParam = 0;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    std::int32_t r = 0;
    switch (format()) {
    case Argb32:
        r = fillPixelPolygonArgb32(points, n, nativeColor(fill));
        break;
    case Rgb565:
        r = fillPixelPolygonRgb565(points, n, nativeColor(fill));
        break;
    case Rgb555:
        r = fillPixelPolygonRgb555(points, n, nativeColor(fill));
        break;
    default:
        break;
    }
    // Put back before the outline, so that the stroke runs under the caller's setting and only the
    // fill is affected.
    antialiasParam = keptParam;
    // A zero result, also left by formats without a case above, skips the outline and leaves
    // penColor untouched.
    if (r != 0) {
        penColor = nativeColor(outline);
        strokePolyline(points, n, 1, true, 0);
    }
    return r;
}

void Painter::drawPolylinePen(const Point* points, std::uint32_t count, const StrokePen* pen) {
    if (pen == nullptr || points == nullptr || count < 2) return;
    switch (pen->style) {
    case 0:
        penColor = nativeColor(pen->color);
        // Widths below 1 are raised, so 0 and -4 both stroke one pixel wide.
        strokePolyline(points, count, std::max(pen->width, 1), false, 0);
        break;
    case 1:
    case 2: {
        // Long dashes: six on, six off; short dashes: three on, three off.
        const std::uint32_t pattern = pen->style == 1 ? 63 : 7;
        // The pattern's period, twice its run of set bits: 63 has six, so a horizontal line from
        // column 0 covers 0 to 5, then 12 to 17. The pen's width plays no part in these styles.
        const std::int32_t length = pen->style == 1 ? 12 : 6;
        if (!isValid() || target->palette) return;
        withPixelType(format(), [&](auto px) {
            patternPolylineByMode<decltype(px)>(*this, points, count, pen->color, pattern, length);
        });
        break;
    }
    default:
        break;
    }
}

}  // namespace graphics
