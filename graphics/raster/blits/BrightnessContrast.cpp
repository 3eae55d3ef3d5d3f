// Brightness and contrast: the two percentages become one factor and offsets
// once, and every channel then costs a multiply, a shift, an add and a clamp
// at its own field width.
#include <algorithm>
#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// The offsets are added after the multiplication, one for each channel width: 8, 6 and 5 bits. A
// factor of 128 leaves a value unscaled.
struct BrightnessContrast {
    std::uint8_t factor;  // 1/128 units
    std::int16_t offset;
    std::int16_t offset6;
    std::int16_t offset5;
};

// Percentages from 0 to 100 give factors 64 to 192 and shifts -127 to 127, which fit the narrow
// types. The 128 - factor term keeps middle grey fixed as contrast changes: at brightness 50 and
// contrast 100 the factor is 192 and the offset -64, so 128 becomes 192 - 64 = 128.
BrightnessContrast makeParameters(std::int32_t brightness, std::int32_t contrast) {
    BrightnessContrast p;
    p.factor = static_cast<std::uint8_t>(64 + (static_cast<std::int64_t>(contrast) * 128) / 100);
    const auto shift = static_cast<std::int8_t>((static_cast<std::int64_t>(brightness) * 254) / 100 - 127);
    p.offset = static_cast<std::int16_t>(shift + 128 - p.factor);
    // The offset is scaled to the narrower fields: -64 becomes -16 for six bits and -8 for five.
    p.offset6 = static_cast<std::int16_t>(p.offset >> 2);
    p.offset5 = static_cast<std::int16_t>(p.offset >> 3);
    return p;
}

// With factor 192 and offset -64, 200 gives 300 - 64 = 236, 250 gives 311 and is capped at 255,
// and 20 gives -34 and becomes 0.
std::uint32_t adjust(std::uint32_t v, std::uint32_t factor, std::int32_t offset, std::int32_t top) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int32_t>(offset + static_cast<std::int32_t>((factor * v) >> 7), 0, top));
}

// Alpha passes through unchanged.
void adjustRow32(std::uint32_t* p, std::int32_t n, const BrightnessContrast& bc) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        p[i] = adjust(v & 0xFF, bc.factor, bc.offset, 255) |
               (adjust((v >> 8) & 0xFF, bc.factor, bc.offset, 255) << 8) |
               (adjust((v >> 16) & 0xFF, bc.factor, bc.offset, 255) << 16) | (v & 0xFF000000u);
    }
}

// Green has six bits and so needs its own offset and limit.
void adjustRow565(std::uint16_t* p, std::int32_t n, const BrightnessContrast& bc) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        p[i] = static_cast<std::uint16_t>((adjust(v >> 11, bc.factor, bc.offset5, 31) << 11) |
                                          (adjust((v >> 5) & 0x3F, bc.factor, bc.offset6, 63) << 5) |
                                          adjust(v & 0x1F, bc.factor, bc.offset5, 31));
    }
}

// Bit 15 belongs to no field and comes out as zero.
void adjustRow555(std::uint16_t* p, std::int32_t n, const BrightnessContrast& bc) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        p[i] = static_cast<std::uint16_t>((adjust((v >> 10) & 0x1F, bc.factor, bc.offset5, 31) << 10) |
                                          (adjust((v >> 5) & 0x1F, bc.factor, bc.offset5, 31) << 5) |
                                          adjust(v & 0x1F, bc.factor, bc.offset5, 31));
    }
}

}  // namespace

void Painter::adjustBrightnessContrast(std::int32_t brightness, std::int32_t contrast) {
    // At 50 and 50 the factor is 128 and the offset 0, which would rewrite each pixel with its own
    // value.
    if (brightness == 50 && contrast == 50) return;
    Surface& s = *target;
    if (!drawable(*this)) return;
    const BrightnessContrast bc = makeParameters(brightness, contrast);
    // The clip is cut to the surface again, so the row pointers and counts below stay within it.
    const std::int32_t x0 = std::max(clip.x0, 0);
    const std::int32_t y0 = std::max(clip.y0, 0);
    const std::int32_t x1 = std::min(clip.x1, s.width);
    const std::int32_t y1 = std::min(clip.y1, s.height);
    if (x1 <= x0 || y1 <= y0) return;
    for (std::int32_t y = y0; y < y1; ++y) {
        switch (s.format) {
        case Argb32:
            adjustRow32(s.pixel32(x0, y), x1 - x0, bc);
            break;
        case Rgb565:
            adjustRow565(s.pixel16(x0, y), x1 - x0, bc);
            break;
        case Rgb555:
            adjustRow555(s.pixel16(x0, y), x1 - x0, bc);
            break;
        default:
            return;
        }
    }
}

}  // namespace graphics
