/*
 * Integer lighting arithmetic for shaded facets: facetCosine builds a normal and hands it to
 * cosineAt, which divides by length. The result uses the scale on which 256 is full light, and
 * darken takes a light value on that scale. PainterMode is separate and holds a reference, so its
 * painter must outlive it.
 */
#include "graphics/pictures/MarkerGeometry.h"

#include <algorithm>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// Differences of 24.8 screen coordinates stay well inside 32 bits; the wrap
// keeps a hostile value from being undefined.
std::int32_t diff(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::int32_t Geometry::length(const Point& v) {
    const std::int64_t x = v.x, y = v.y;
    // Each square can reach 2^62, so the sum can reach 2^63, which fits only unsigned.
    const std::uint64_t squares = static_cast<std::uint64_t>(x * x) + static_cast<std::uint64_t>(y * y);
    return static_cast<std::int32_t>(os::isqrt64(squares));
}

std::int32_t Geometry::cosineAt(const Point& a, const Point& b, const Point& c) {
    const Point u{diff(b.x, a.x), diff(b.y, a.y)};
    const Point w{diff(b.x, c.x), diff(b.y, c.y)};
    // Leaving here keeps both later divisors nonzero.
    if ((u.x == 0 && u.y == 0) || (w.x == 0 && w.y == 0)) return 256;
    const std::int64_t dot = std::int64_t{u.x} * w.x + std::int64_t{u.y} * w.y;
    const std::int32_t d = static_cast<std::int32_t>(dot / 256);
    if (d < 0) return 0;
    // Each step scales the 32-bit value by 256 in 64 bits before dividing.
    std::int32_t t = static_cast<std::int32_t>(std::int64_t{d} * 256 / length(u));
    // For u = (768, 0) and w = (768, 768), d is 2304, then t goes 768, 181: the cosine of 45
    // degrees.
    t = static_cast<std::int32_t>(std::int64_t{t} * 256 / length(w));
    return t;
}

std::int32_t Geometry::facetCosine(const Point& l, const Point& b, const Point& c, const Point& d) {
    const Point n{diff(d.y, c.y), diff(c.x, d.x)};
    // Twice the vector from b to the edge's middle, which avoids halving; only the sign of s
    // matters.
    const std::int64_t toMiddleX = std::int64_t{c.x} + d.x - 2 * std::int64_t{b.x};
    const std::int64_t toMiddleY = std::int64_t{c.y} + d.y - 2 * std::int64_t{b.y};
    const std::int64_t s = (toMiddleX * n.x + toMiddleY * n.y) / 256;
    // If c equals d, n is zero, e falls on b and cosineAt returns 256.
    const Point e = s > 0 ? Point{b.x + n.x, b.y + n.y} : Point{b.x - n.x, b.y - n.y};
    return cosineAt(l, b, e);
}

Color Colour::darken(Color colour, std::int32_t g) {
    const std::uint32_t f =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{g} + 92, 0, 256));
    // With g = 36, f is 128, so a channel of 200 becomes 100.
    const std::uint32_t r = ((colour & 0xFFu) * f) >> 8;
    const std::uint32_t gr = (((colour >> 8) & 0xFFu) * f) >> 8;
    const std::uint32_t bl = (((colour >> 16) & 0xFFu) * f) >> 8;
    return (colour & 0xFF000000u) | (bl << 16) | (gr << 8) | r;
}

PainterMode::PainterMode(Painter& painter) : painter_(painter), mode_(painter.mode) {}

// Can run twice: the destructor sets the mode again, undoing changes made after an early call.
void PainterMode::apply() { painter_.setMode(mode_); }

}  // namespace graphics
