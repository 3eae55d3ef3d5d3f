#include "graphics/raster/core/ColorShade.h"

#include <algorithm>

namespace graphics::color {

namespace {

constexpr std::int32_t kSixty = 60 << 16;
// Each level down keeps 76/1024 less of the value.
constexpr std::int64_t kShadeStep = 76;
constexpr std::int64_t kShadeOne = 1024;

// (from - to) sixty degrees over the spread, truncated toward zero.
std::int32_t hueOffset(std::int32_t from, std::int32_t to, std::int32_t spread) {
    return (from - to) * kSixty / spread;
}

}  // namespace

Hsv toHsv(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::int32_t top = std::max({r, g, b});
    const std::int32_t bottom = std::min({r, g, b});
    const std::int32_t spread = top - bottom;
    Hsv out;
    out.value = static_cast<std::uint8_t>(top);

    std::int32_t hue = 0;
    if (spread != 0) {
        if (top == r) {
            // Blue above green lies just short of a full turn, not below 0.
            if (g != b) hue = hueOffset(g, b, spread) + (g < b ? 360 << 16 : 0);
        } else if (top == g) {
            hue = (b == r ? 0 : hueOffset(b, r, spread)) + (120 << 16);
        } else {
            hue = (r == g ? 0 : hueOffset(r, g, spread)) + (240 << 16);
        }
    }
    out.hue = static_cast<std::uint32_t>(hue);

    if (top != 0) {
        // A zero channel is full saturation exactly; otherwise the quotient
        // stays below 0x10000 because the smallest channel is above 0.
        out.saturation = bottom == 0 ? 0xFFFF : static_cast<std::uint16_t>((spread << 16) / top);
    }
    return out;
}

bool fromHsv(const Hsv& hsv, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    const std::uint32_t sector = hsv.hue / kSixty;
    if (sector > 5) return false;
    const std::uint32_t f = (hsv.hue / 60) & 0xFFFF;
    const std::uint32_t s = hsv.saturation;
    const std::uint32_t v = hsv.value;
    const auto p = static_cast<std::uint8_t>(((0xFFFF - s) * v) >> 16);
    const auto q = static_cast<std::uint8_t>(((0xFFFF - ((s * f) >> 16)) * v) >> 16);
    const auto t = static_cast<std::uint8_t>(((0xFFFF - ((s * (0xFFFF - f)) >> 16)) * v) >> 16);
    const auto full = static_cast<std::uint8_t>(v);
    switch (sector) {
    case 0:
        r = full, g = t, b = p;
        break;
    case 1:
        r = q, g = full, b = p;
        break;
    case 2:
        r = p, g = full, b = t;
        break;
    case 3:
        r = p, g = q, b = full;
        break;
    case 4:
        r = t, g = p, b = full;
        break;
    default:
        r = full, g = p, b = q;
        break;
    }
    return true;
}

Color shade(Color c, std::int32_t level) {
    if (level >= 0) return c;
    Hsv hsv = toHsv(static_cast<std::uint8_t>(red(c)), static_cast<std::uint8_t>(green(c)),
                    static_cast<std::uint8_t>(blue(c)));
    // Far enough down the factor would turn negative and wrap to a bright
    // value; the shade stops at black instead.
    const std::int64_t factor = std::max<std::int64_t>(0, level * kShadeStep + kShadeOne);
    hsv.value = static_cast<std::uint8_t>(factor * hsv.value / kShadeOne);
    std::uint8_t r = 0, g = 0, b = 0;
    fromHsv(hsv, r, g, b);
    return make(r, g, b, 255);
}

}  // namespace graphics::color
