// Radial gradient ellipses: the ellipse's spans come from a circle walk or
// the ellipse stepper, and every pixel looks its colour up by its distance
// from the middle point.
#include "graphics/raster/polygons/RadialGradient.h"

#include <algorithm>
#include <cstdint>

#include "base/geometry/LineStepper.h"
#include "base/system/IntMath.h"
#include "graphics/raster/core/EllipseStepper.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Ramps.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

using u128 = unsigned __int128;

// Limit for width and height in fillEllipseSpans; anything larger draws nothing.
constexpr std::int32_t kLargestExtent = 1 << 20;

// Squared distance, capped at UINT64_MAX. Two differences of 32-bit coordinates can give a sum
// above 64 bits, hence the 128-bit arithmetic; negating after the conversion also keeps the most
// negative value from overflowing.
std::uint64_t squareSum(std::int64_t dx, std::int64_t dy) {
    const u128 adx = static_cast<u128>(dx < 0 ? -static_cast<u128>(dx) : static_cast<u128>(dx));
    const u128 ady = static_cast<u128>(dy < 0 ? -static_cast<u128>(dy) : static_cast<u128>(dy));
    const u128 sum = adx * adx + ady * ady;
    return sum > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(sum);
}

// Corrects the result of isqrt64 until r * r <= n < (r + 1) * (r + 1), so 24 gives 4 and 25 gives
// 5. The products are 128 bits wide because (r + 1) squared reaches 2^64 for the largest n.
std::int64_t floorRoot(std::uint64_t n) {
    std::uint64_t r = os::isqrt64(n);
    while (static_cast<u128>(r) * r > n) --r;
    while (static_cast<u128>(r + 1) * (r + 1) <= n) ++r;
    return static_cast<std::int64_t>(r);
}

std::int32_t wrap(std::int32_t base, std::int32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(offset));
}

}  // namespace

std::int64_t radial::distance(std::int64_t dx, std::int64_t dy) { return floorRoot(squareSum(dx, dy)); }

// Mixes each 8-bit channel in 1024ths. For i 1 of count 4, w is 256, and a channel going from 0 to
// 200 becomes 256 * 200 >> 10 = 50. Past the two early returns count is at least 3, so the
// division is never by zero.
Color radial::rampEntry(std::int64_t i, std::int64_t count, Color from, Color to) {
    // The last entry wins over the first, as in the two-colour ramp: a
    // one-entry table holds the outer colour.
    if (i >= count - 1) return to;
    if (i <= 0) return from;
    const auto w =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * 1024 / static_cast<std::uint64_t>(count));
    Color c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t a = (from >> shift) & 0xFF;
        const std::uint32_t b = (to >> shift) & 0xFF;
        c |= ((((1024 - w) * a + w * b) >> 10) & 0xFF) << shift;
    }
    return c;
}

// Fills only the part of the ramp that the box can reach. The box must not be empty, or the clamps
// get reversed bounds. g.table points into table, which must therefore outlive g and not be
// resized; on failure g keeps its old table fields.
bool radial::buildTable(RadialGradient& g, os::Vector<Color>& table, Color from, Color to, const Rect& box) {
    // The box's pixels lie between the distance of its nearest pixel to the
    // centre and that of its farthest, which is one of its corners.
    const std::int64_t nearX = std::clamp<std::int64_t>(g.cx, box.x0, box.x1 - 1LL);
    const std::int64_t nearY = std::clamp<std::int64_t>(g.cy, box.y0, box.y1 - 1LL);
    std::int64_t reach = 0;
    for (const std::int64_t x : {static_cast<std::int64_t>(box.x0), static_cast<std::int64_t>(box.x1) - 1})
        for (const std::int64_t y :
             {static_cast<std::int64_t>(box.y0), static_cast<std::int64_t>(box.y1) - 1})
            reach = std::max(reach, distance(g.cx - x, g.cy - y));
    // From count - 1 outward all pixels share the outer colour, so the table stops there. With
    // centre (0, 0), count 5 and a one-row box of x 3 to 5, first is 3, last is 4 and size is 2. A
    // box wholly beyond the rim gets one entry.
    const std::int64_t last = std::max<std::int64_t>(std::min(reach, g.count - 1), 0);
    const std::int64_t first = std::min(distance(g.cx - nearX, g.cy - nearY), last);
    const std::int64_t size = last - first + 1;
    if (!table.resize(static_cast<std::uint32_t>(size))) return false;
    for (std::int64_t i = 0; i < size; ++i)
        table[static_cast<std::uint32_t>(i)] = rampEntry(first + i, g.count, from, to);
    g.table = table.begin();
    g.first = first;
    g.size = size;
    return true;
}

// Comparing squares first spares the root for pixels at or beyond count. The final clamp keeps the
// lookup inside the table even for a pixel outside the box it was built for, provided size is at
// least 1.
Color RadialGradient::colorAt(std::int32_t x, std::int32_t y) const {
    const std::uint64_t d2 = squareSum(static_cast<std::int64_t>(cy) - y, static_cast<std::int64_t>(cx) - x);
    std::int64_t index = count - 1;
    if (static_cast<u128>(d2) < static_cast<u128>(count) * static_cast<u128>(count))
        index = std::min(floorRoot(d2), count - 1);
    return table[std::clamp<std::int64_t>(index - first, 0, size - 1)];
}

// spanContext must be null or point to a RadialGradient, since the cast cannot check it. x1 is
// inclusive, while clip.y1 is exclusive.
void Painter::radialSpan(std::int32_t x0, std::int32_t x1, std::int32_t y) {
    const auto* g = static_cast<const RadialGradient*>(spanContext);
    if (g == nullptr || g->size <= 0 || !drawableWithFormat(*this)) return;
    if (y < clip.y0 || y >= clip.y1) return;
    if (!clipSpan(x0, x1, clip.x0, clip.x1)) return;
    for (std::int32_t x = x0; x <= x1; ++x) {
        Color c = g->colorAt(x, y);
        // Noise goes on before the conversion to the native format, and only for pixels left after
        // clipping.
        if (g->noise != 0) c = NoiseTable::next(*this, c, g->noise);
        target->storePixel(x, y, nativeColor(c));
    }
}

// Width and height are distances from first to last pixel. Width 7 gives r 3 and the two middle
// columns x + 3 and x + 4, so a row with j equal to r runs from x to x + 7.
void Painter::fillEllipseSpans(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0 || width > kLargestExtent || height > kLargestExtent) return;
    if (width == height) {
        const std::int32_t r = width / 2;
        const std::int32_t odd = width % 2;
        const std::int32_t left = wrap(x, r);
        const std::int32_t right = wrap(left, odd);
        const std::int32_t top = wrap(y, r);
        const std::int32_t bottom = wrap(top, odd);
        std::int32_t i = -1;
        std::int32_t j = r;
        os::CircleStepper walk{&i, &j, -r, -1, -2 * r};
        std::int32_t previousTop = y;
        while (walk.step()) {
            // While j stays the same, the row at distance j is still widening. It is painted only
            // once j has moved on, by then as row j + 1 with half width i - 1. previousTop starts
            // at y, the row for j equal to r, so nothing is painted too early.
            if (wrap(top, -j) != previousTop) {
                radialSpan(wrap(left, 1 - i), wrap(right, i - 1), wrap(top, -j - 1));
                radialSpan(wrap(left, 1 - i), wrap(right, i - 1), wrap(bottom, j + 1));
            }
            if (j != i) {
                radialSpan(wrap(left, -j), wrap(right, j), wrap(top, -i));
                // With an even width top equals bottom, and at i 0 both spans would be the same
                // row.
                if (wrap(bottom, i) != wrap(top, -i))
                    radialSpan(wrap(left, -j), wrap(right, j), wrap(bottom, i));
            }
            previousTop = wrap(top, -j);
        }
        // The last widening row is still pending when the walk ends.
        radialSpan(wrap(left, 1 - i), wrap(right, i - 1), wrap(top, -j - 1));
        radialSpan(wrap(left, 1 - i), wrap(right, i - 1), wrap(bottom, j + 1));
        return;
    }
    std::int32_t l = 0, r = 0, t = 0, b = 0;
    EllipseStepper s;
    s.outLeft = &l;
    s.outRight = &r;
    s.outTop = &t;
    s.outBottom = &b;
    s.init(x, y, width, height);
    while (s.stepRow()) {
        radialSpan(l, r, t);
        radialSpan(l, r, b);
    }
    // The row left in l, r, t and b when stepRow stops is painted before the first stepRegion2
    // call, hence the do loop.
    do {
        radialSpan(l, r, t);
        radialSpan(l, r, b);
    } while (s.stepRegion2());
}

std::int32_t Painter::fillEllipseRadial(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                        const Point& middle, const Point& rim, Color color0, Color color1,
                                        std::uint32_t noise) {
    // Without two colours or a radius there is no ramp. This also ensures that count is at least 1
    // further down.
    if (color0 == color1 || (middle.x == rim.x && middle.y == rim.y))
        return fillEllipse(x0, y0, x1, y1, color0);
    if (!drawableWithFormat(*this)) return 0;
    std::int32_t w = 0, h = 0;
    if (!orderBox(x0, y0, x1, y1, w, h)) return 0;
    if (w <= 1 || h <= 1) {
        fillGradientRadial(Rect{x0, y0, x1, y1}, middle, rim, color0, color1, noise);
        return 1;
    }
    RadialGradient g;
    g.cx = middle.x;
    g.cy = middle.y;
    // Middle (10, 10) and rim (13, 14) give count 5, so color1 is reached from distance 4 on.
    g.count = radial::distance(static_cast<std::int64_t>(middle.x) - rim.x,
                               static_cast<std::int64_t>(middle.y) - rim.y);
    g.noise = noise;
    Rect visible{x0, y0, x1, y1};
    clipRect(visible);
    if (visible.isEmpty()) return 0;
    os::Vector<Color> table;  // freed on every way out
    if (!radial::buildTable(g, table, color0, color1, visible)) return 0;
    // The record lives on this frame: the context is put back on every way out.
    struct ContextGuard {
        Painter& p;
        void* saved;
        ~ContextGuard() { p.spanContext = saved; }
    } guard{*this, spanContext};
    // Must follow the guard, which has to save the old pointer first.
    spanContext = &g;
    borderWidth = 0;
    fillEllipseSpans(x0, y0, w, h);
    return 1;
}

}  // namespace graphics
