// Shading and outlining of axis-aligned rectangles: frames, darkening, the
// vertical gradient (optionally with noise) and the filled rectangle with a
// one-pixel border.  The image cache builds its generated backgrounds and
// frames with these; the canvas forwards its darken, gradient and frame
// slots here.  Each clips its rectangle first and works on the clipped part.
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Ramps.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

void Painter::drawFrame(const Rect& r, Color c, std::int32_t thickness) {
    if (!isValid()) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    // A negative thickness is no frame at all.
    if (thickness < 0) return;
    if (thickness == 0) {
        target->drawFrame(box, c);
        return;
    }
    if (box.x1 - box.x0 <= thickness || box.y1 - box.y0 <= thickness) {
        fillRect(box, c);
        return;
    }
    const std::uint32_t value = nativeColor(c);
    for (std::int32_t i = 0; i < thickness; ++i) {
        drawHRun(box.x0, box.x1 - 1, box.y0 + i, value);
        drawHRun(box.x0, box.x1 - 1, box.y1 - thickness + i, value);
    }
    for (std::int32_t y = box.y0 + thickness; y < box.y1 - thickness; ++y) {
        drawHRun(box.x0, box.x0 + thickness - 1, y, value);
        drawHRun(box.x1 - thickness, box.x1 - 1, y, value);
    }
}

void Painter::darkenRect(const Rect& r) {
    if (!isValid()) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    for (std::int32_t y = box.y0; y < box.y1; ++y) target->halveRow(box.x0, box.x1, y);
}

void Painter::fillGradientVertical(const Rect& r, Color top, Color bottom, std::uint32_t noise,
                                   std::int32_t rampStart, std::int32_t rampLength) {
    if (top == bottom) {
        fillRect(r, top);
        return;
    }
    if (!isValid()) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    const std::uint32_t rows = static_cast<std::uint32_t>(box.y1 - box.y0);
    os::Vector<Color> ramp;
    if (!ramp.resize(rows)) return;
    gradientRow(ramp.begin(), rows, top, bottom, rampStart, rampLength);
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        const Color base = ramp[static_cast<std::uint32_t>(y - box.y0)];
        if (noise == 0) {
            target->fillRow(box.x0, box.x1, y, nativeColor(base));
            continue;
        }
        for (std::int32_t x = box.x0; x < box.x1; ++x)
            target->storePixel(x, y, nativeColor(NoiseTable::next(*this, base, noise)));
    }
}

void Painter::fillRectOutlined(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color fill,
                               Color border) {
    fillRect(Rect{x0, y0, x1, y1}, fill);
    // The border runs along the outermost pixels; x1 and y1 are exclusive.
    // In 32-bit two's complement, as every other coordinate of the painter.
    const auto less1 = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - 1u);
    };
    const std::int32_t right = less1(x1);
    const std::int32_t bottom = less1(y1);
    const Point outline[5] = {Point{x0, y0}, Point{right, y0}, Point{right, bottom}, Point{x0, bottom},
                              Point{x0, y0}};
    drawPolylineWidth(outline, 5, border, 1);
}

}  // namespace graphics
