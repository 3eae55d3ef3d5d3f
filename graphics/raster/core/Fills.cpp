// Opaque and translucent rectangle fills, clipped spans and runs, and the
// single-pixel write of the public interface.
#include <cstdint>

#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// Pixels laid out by the format.  A palette surface holds one byte a pixel
// whatever its format, so the 32- and 16-bit writers must stay off it.
bool writable(const Surface& s, std::int32_t bytesPerPixel) {
    return s.pixels != nullptr && s.palette == nullptr && s.bytesPerPixel == bytesPerPixel;
}

// Any pixel size will do where the surface picks the writer itself; a size of 0 gives no layout to
// write by.
bool writable(const Surface& s) {
    return s.pixels != nullptr && s.palette == nullptr && s.bytesPerPixel != 0;
}

}  // namespace

void Painter::fillRect(const Rect& r, Color c) {
    if (!isValid() || !writable(*target)) return;
    // clipRect narrows its argument in place, so it works on a copy. The emptiness test has to
    // follow it to catch rectangles that miss the clip.
    Rect q = r;
    clipRect(q);
    if (q.isEmpty()) return;
    target->fillRect(q, c);
}

void Painter::fillRectArgb(const Rect& r, Color c) {
    const std::uint32_t a = color::alpha(c);
    // Alpha 255 takes the plain fill, which makes its own checks; only 1 to 254 reach
    // fillRectAlpha.
    if (a == 0) return;
    if (a == 255) {
        fillRect(r, c);
        return;
    }
    if (!isValid() || !writable(*target)) return;
    Rect q = r;
    clipRect(q);
    if (q.isEmpty()) return;
    target->fillRectAlpha(q, c);
}

void Painter::hline32(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    if (y < clip.y0 || y >= clip.y1) return;
    // Orders the ends and clamps them to clip.x0 .. clip.x1 - 1, both inclusive. With a clip from
    // 2 to 12, the ends 10 and 5 become 5 and 10, and fillRow32, whose end is exclusive, gets 5
    // and 11. Clamping first also keeps x1 + 1 from overflowing when INT_MAX comes in.
    if (!clipSpan(x0, x1, clip.x0, clip.x1)) return;
    if (!writable(*target, 4)) return;
    if (x0 == x1)
        *target->pixel32(x0, y) = value;
    else
        target->fillRow32(x0, x1 + 1, y, value);
}

// Only the low 16 bits of value are stored: 0x12345 becomes 0x2345.
void Painter::hline16(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    if (y < clip.y0 || y >= clip.y1) return;
    if (!clipSpan(x0, x1, clip.x0, clip.x1)) return;
    if (!writable(*target, 2)) return;
    if (x0 == x1)
        *target->pixel16(x0, y) = static_cast<std::uint16_t>(value);
    else
        target->fillRow16(x0, x1 + 1, y, value);
}

void Painter::setPixel(std::int32_t x, std::int32_t y, Color c) {
    if (!isValid() || !writable(*target)) return;
    if (!clip.containsPixel(x, y)) return;
    target->setPixelColor(x, y, c);
}

// value is already in the surface's own pixel form; unlike setPixel, nothing is converted here.
void Painter::drawHRun(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value) {
    if (y < clip.y0 || y >= clip.y1) return;
    if (!clipSpan(x0, x1, clip.x0, clip.x1)) return;
    if (!writable(*target)) return;
    if (x0 == x1)
        target->storePixel(x0, y, value);
    else
        target->fillRow(x0, x1 + 1, y, value);
}

void Painter::drawVRun(std::int32_t y0, std::int32_t y1, std::int32_t x, std::uint32_t value) {
    if (x < clip.x0 || x >= clip.x1) return;
    // The column was tested on its own above, so here the rows are the span to order and clamp.
    if (!clipSpan(y0, y1, clip.y0, clip.y1)) return;
    if (!writable(*target)) return;
    if (y0 == y1)
        target->storePixel(x, y0, value);
    else
        target->fillColumn(y0, y1 + 1, x, value);
}

}  // namespace graphics
