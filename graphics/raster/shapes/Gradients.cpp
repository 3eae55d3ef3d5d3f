// Rectangle shadings: a fill with noise, the horizontal, linear and radial
// gradients.  Each clips its rectangle first and works on the clipped
// part, rows top to bottom, each row left to right, so that the painter's
// noise sequence runs in that order.
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Ramps.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/polygons/RadialGradient.h"

namespace graphics {

void Painter::fillRectNoise(const Rect& r, Color c, std::uint32_t noise) {
    if (noise == 0) {
        fillRect(r, c);
        return;
    }
    if (!drawableWithFormat(*this)) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    for (std::int32_t y = box.y0; y < box.y1; ++y)
        for (std::int32_t x = box.x0; x < box.x1; ++x)
            target->storePixel(x, y, nativeColor(NoiseTable::next(*this, c, noise)));
}

void Painter::fillGradientHorizontal(const Rect& r, Color left, Color right, std::uint32_t noise,
                                     std::int32_t rampStart, std::int32_t rampLength) {
    if (left == right) {
        fillRect(r, left);
        return;
    }
    if (!drawableWithFormat(*this)) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    // The ramp spans the clipped width, like the vertical one its height.
    const auto columns = static_cast<std::uint32_t>(box.x1 - box.x0);
    os::Vector<Color> ramp;
    if (!ramp.resize(columns)) return;
    gradientRow(ramp.begin(), columns, left, right, rampStart, rampLength);
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const Color base = ramp[static_cast<std::uint32_t>(x - box.x0)];
            const Color c = noise == 0 ? base : NoiseTable::next(*this, base, noise);
            target->storePixel(x, y, nativeColor(c));
        }
    }
}

void Painter::fillGradientRadial(const Rect& r, const Point& center, const Point& rim, Color inner,
                                 Color outer, std::uint32_t noise) {
    if (inner == outer) {
        fillRect(r, inner);
        return;
    }
    if (!drawableWithFormat(*this)) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    RadialGradient g;
    g.cx = center.x;
    g.cy = center.y;
    g.count = radial::distance(static_cast<std::int64_t>(center.x) - rim.x,
                               static_cast<std::int64_t>(center.y) - rim.y);
    g.noise = noise;
    // A rim on the centre leaves no ramp to read: the inner colour fills.
    Color only = inner;
    os::Vector<Color> table;
    if (g.count == 0) {
        g.table = &only;
        g.count = 1;
        g.size = 1;
    } else if (!radial::buildTable(g, table, inner, outer, box)) {
        return;
    }
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const Color base = g.colorAt(x, y);
            const Color c = noise == 0 ? base : NoiseTable::next(*this, base, noise);
            target->storePixel(x, y, nativeColor(c));
        }
    }
}

namespace {

// Each byte, alpha included, as the row ramps blend: weight in 1/1024.
Color blendBytes(Color from, Color to, std::uint32_t weight) {
    Color out = 0;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        const std::uint32_t a = (from >> shift) & 0xFFu;
        const std::uint32_t b = (to >> shift) & 0xFFu;
        out |= (((1024u - weight) * a + weight * b) >> 10) << shift;
    }
    return out;
}

}  // namespace

void Painter::fillLinearGradient(const Rect& r, const Point& start, const Point& end, Color from, Color to,
                                 std::uint32_t noise) {
    // In double precision: a projection of 32-bit coordinates may pass 64 bits.
    const double dx = static_cast<double>(end.x) - start.x;
    const double dy = static_cast<double>(end.y) - start.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (from == to || lengthSquared == 0.0) {
        fillRect(r, from);
        return;
    }
    if (!drawableWithFormat(*this)) return;
    Rect box = r;
    clipRect(box);
    if (box.isEmpty()) return;
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        const double rowPart = (static_cast<double>(y) - start.y) * dy;
        for (std::int32_t x = box.x0; x < box.x1; ++x) {
            const double along = (static_cast<double>(x) - start.x) * dx + rowPart;
            std::uint32_t weight = 0;
            if (along >= lengthSquared) {
                weight = 1024;
            } else if (along > 0.0) {
                weight = static_cast<std::uint32_t>(along * 1024.0 / lengthSquared);
            }
            const Color base = blendBytes(from, to, weight);
            const Color c = noise == 0 ? base : NoiseTable::next(*this, base, noise);
            target->storePixel(x, y, nativeColor(c));
        }
    }
}

}  // namespace graphics
