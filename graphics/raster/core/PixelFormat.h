// The three pixel formats, the 32-bit colour of every public drawing call,
// the conversions between them and the per-pixel blends that every drawing
// loop shares.  All of it is exact integer arithmetic: results match bit for
// bit on every machine.
#pragma once

#include <cstdint>

namespace graphics {

// A surface's format code.  Any other code is not drawable: conversions give
// 0 and every per-format dispatcher does nothing for it.
enum PixelFormat : std::int32_t {
    PixelFormatNone = 0,
    Argb32 = 1,  // 0xAABBGGRR: the Color layout itself
    Rgb565 = 2,
    Rgb555 = 3,
};

// 0xAABBGGRR: red in the low byte, alpha in the top byte.  In memory its
// bytes are R, G, B, A, the byte order of an Argb32 pixel.
using Color = std::uint32_t;

namespace color {

constexpr std::uint32_t red(Color c) { return c & 0xFF; }
constexpr std::uint32_t green(Color c) { return (c >> 8) & 0xFF; }
constexpr std::uint32_t blue(Color c) { return (c >> 16) & 0xFF; }
constexpr std::uint32_t alpha(Color c) { return c >> 24; }
constexpr Color make(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

// Four clamped bytes: negative values become 0, values above 255 become 255.
constexpr std::uint32_t clampByte(std::int32_t v) {
    return v < 0 ? 0u : v > 255 ? 255u : static_cast<std::uint32_t>(v);
}
constexpr Color fromClamped(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a) {
    return clampByte(r) | (clampByte(g) << 8) | (clampByte(b) << 16) | (clampByte(a) << 24);
}

// Colour to native value: Argb32 unchanged; 16-bit formats drop the low bits
// of each channel and the alpha byte.
constexpr std::uint32_t toRgb565(Color c) {
    return ((c & 0xF8) << 8) | ((c >> 5) & 0x7E0) | ((c >> 19) & 0x1F);
}
constexpr std::uint32_t toRgb555(Color c) {
    return ((c & 0xF8) << 7) | ((c >> 6) & 0x3E0) | ((c >> 19) & 0x1F);
}
// Native 16-bit value to colour: fields widened with zero low bits (no bit
// replication), alpha 255.
constexpr Color fromRgb565(std::uint32_t v) {
    return 0xFF000000u | ((v & 0x1F) << 19) | ((v & 0x7E0) << 5) | ((v >> 8) & 0xF8);
}
constexpr Color fromRgb555(std::uint32_t v) {
    return 0xFF000000u | ((v & 0x1F) << 19) | ((v & 0x3E0) << 6) | ((v >> 7) & 0xF8);
}
constexpr std::uint32_t rgb565To555(std::uint32_t v) { return ((v >> 6) << 5) | (v & 0x1F); }
constexpr std::uint32_t rgb555To565(std::uint32_t v) { return ((v >> 5) << 6) | (v & 0x1F); }

// By format code; 0 for a format that is not drawable.
constexpr std::uint32_t toNative(std::int32_t format, Color c) {
    return format == Argb32 ? c : format == Rgb565 ? toRgb565(c) : format == Rgb555 ? toRgb555(c) : 0;
}
constexpr Color fromNative(std::int32_t format, std::uint32_t v) {
    return format == Argb32 ? v : format == Rgb565 ? fromRgb565(v) : format == Rgb555 ? fromRgb555(v) : 0;
}

}  // namespace color

// Per-pixel blends.  d points at the destination pixel; nothing here tests
// bounds or the clip.  They run once per pixel in every drawing loop, so they
// live here to be inlined into those loops.
namespace pixel {

namespace lanes {

// Red and blue share one multiply (mask 0x00FF00FF), green takes another; a
// lane product stays below 65536, so no channel carries into its neighbour.
// Each channel: floor(s a / 256).
inline std::uint32_t scale(std::uint32_t s, std::uint32_t a) {
    return ((((s & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu) | ((((s & 0x0000FF00u) * a) >> 8) & 0x0000FF00u);
}

// Each channel: floor((s a + d (256 - a)) / 256).  Alpha byte 0.
inline std::uint32_t mix(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    const std::uint32_t b = 256 - a;
    return ((((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * b) >> 8) & 0x00FF00FFu) |
           ((((s & 0x0000FF00u) * a + (d & 0x0000FF00u) * b) >> 8) & 0x0000FF00u);
}

// Each channel: c + floor(d (256 - alpha) / 256), at most 255.  Alpha byte 0.
// A lane sum is at most 510: its ninth bit marks the channels to saturate.
inline std::uint32_t addSaturated(std::uint32_t c, std::uint32_t d, std::uint32_t alpha) {
    const std::uint32_t k = 256 - alpha;
    std::uint32_t rb = ((((d & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu) + (c & 0x00FF00FFu);
    std::uint32_t g = ((((d & 0x0000FF00u) * k) >> 8) & 0x0000FF00u) + (c & 0x0000FF00u);
    rb |= ((rb >> 8) & 0x00010001u) * 0xFFu;
    g |= ((g >> 8) & 0x00000100u) * 0xFFu;
    return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

}  // namespace lanes

// Native value v with a separate alpha a (v's own alpha byte is not used).
// Onto alpha 0 the colour lands premultiplied with alpha a; onto alpha 255
// alpha stays 255; otherwise alpha = a + da - a da / 256, at most 255.
inline void blendPixel32(std::uint32_t* d, std::uint32_t v, std::uint32_t a) {
    const std::uint32_t dst = *d;
    const std::uint32_t da = dst >> 24;
    if (da == 0) {
        *d = lanes::scale(v, a) | (a << 24);
        return;
    }
    std::uint32_t alpha = 255;
    if (da != 255) {
        alpha = a + da - ((a * da) >> 8);
        if (alpha > 255) alpha = 255;
    }
    *d = lanes::mix(v, dst, a) | (alpha << 24);
}

namespace fields {

// Each field blended where it lies: ((v & m) a + (d & m) (256 - a)) >> 8,
// masked to the field again.  A destination already equal to v is left.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
inline void blend(std::uint16_t* d, std::uint32_t v, std::uint32_t a) {
    const std::uint32_t dst = *d;
    if (dst == (v & 0xFFFFu)) return;
    const std::uint32_t b = 256 - a;
    *d = static_cast<std::uint16_t>(((((v & R) * a + (dst & R) * b) >> 8) & R) |
                                    ((((v & G) * a + (dst & G) * b) >> 8) & G) |
                                    ((((v & B) * a + (dst & B) * b) >> 8) & B));
}

// Each field times k / 256, masked to the field again.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
inline std::uint32_t scale(std::uint32_t d, std::uint32_t k) {
    return ((((d & R) * k) >> 8) & R) | ((((d & G) * k) >> 8) & G) | ((((d & B) * k) >> 8) & B);
}

}  // namespace fields

// A destination already equal to v is left alone.
inline void blendPixel565(std::uint16_t* d, std::uint32_t v, std::uint32_t a) {
    fields::blend<0xF800u, 0x07E0u, 0x001Fu>(d, v, a);
}
inline void blendPixel555(std::uint16_t* d, std::uint32_t v, std::uint32_t a) {
    fields::blend<0x7C00u, 0x03E0u, 0x001Fu>(d, v, a);
}

// A Color blended with its own alpha; 16-bit destinations blend on 8-bit
// channels widened from their fields.
inline void blendSourceAlpha32(std::uint32_t* d, Color c) { blendPixel32(d, c, c >> 24); }
inline void blendSourceAlpha565(std::uint16_t* d, Color c) {
    *d = static_cast<std::uint16_t>(color::toRgb565(lanes::mix(c, color::fromRgb565(*d), c >> 24)));
}
inline void blendSourceAlpha555(std::uint16_t* d, Color c) {
    *d = static_cast<std::uint16_t>(color::toRgb555(lanes::mix(c, color::fromRgb555(*d), c >> 24)));
}

// A premultiplied Color composed over the pixel: alpha 255 replaces, 0 leaves;
// otherwise c + d (256 - alpha) / 256 per channel, at most 255.  Argb32 keeps
// its alpha byte in the blended case.
inline void addPremultiplied32(std::uint32_t* d, Color c) {
    const std::uint32_t alpha = c >> 24;
    if (alpha == 255) {
        *d = c;
    } else if (alpha != 0) {
        const std::uint32_t dst = *d;
        *d = lanes::addSaturated(c, dst, alpha) | (dst & 0xFF000000u);
    }
}
inline void addPremultiplied565(std::uint16_t* d, Color c) {
    const std::uint32_t alpha = c >> 24;
    if (alpha == 255) {
        *d = static_cast<std::uint16_t>(color::toRgb565(c));
    } else if (alpha != 0) {
        *d =
            static_cast<std::uint16_t>(color::toRgb565(lanes::addSaturated(c, color::fromRgb565(*d), alpha)));
    }
}
inline void addPremultiplied555(std::uint16_t* d, Color c) {
    const std::uint32_t alpha = c >> 24;
    if (alpha == 255) {
        *d = static_cast<std::uint16_t>(color::toRgb555(c));
    } else if (alpha != 0) {
        *d =
            static_cast<std::uint16_t>(color::toRgb555(lanes::addSaturated(c, color::fromRgb555(*d), alpha)));
    }
}

// Alpha 255 halves each channel; any other a scales by 255 - a / 2.
inline void darkenPixel32(std::uint32_t* d, std::uint32_t a) {
    const std::uint32_t dst = *d;
    if (a == 255)
        *d = ((dst >> 1) & 0x007F7F7Fu) | (dst & 0xFF000000u);
    else
        *d = lanes::scale(dst, 255 - (a >> 1)) | (dst & 0xFF000000u);
}
inline void darkenPixel565(std::uint16_t* d, std::uint32_t a) {
    const std::uint32_t dst = *d;
    const std::uint32_t r =
        a == 255 ? (dst >> 1) & 0x7BEFu : fields::scale<0xF800u, 0x07E0u, 0x001Fu>(dst, 255 - (a >> 1));
    *d = static_cast<std::uint16_t>(r);
}
inline void darkenPixel555(std::uint16_t* d, std::uint32_t a) {
    const std::uint32_t dst = *d;
    const std::uint32_t r =
        a == 255 ? (dst >> 1) & 0x3DEFu : fields::scale<0x7C00u, 0x03E0u, 0x001Fu>(dst, 255 - (a >> 1));
    *d = static_cast<std::uint16_t>(r);
}

}  // namespace pixel

}  // namespace graphics
