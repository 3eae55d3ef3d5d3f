// The three pixel formats, the 32-bit colour of every public drawing call,
// the conversions between them and the per-pixel blends that every drawing
// loop shares.  All of it is exact integer arithmetic: results match bit for
// bit on every machine.
#pragma once

#include <cstdint>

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
Color fromClamped(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a);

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
// bounds or the clip.
namespace pixel {

// Native value v with a separate alpha a (v's own alpha byte is not used).
// Onto alpha 0 the colour lands premultiplied with alpha a; onto alpha 255
// alpha stays 255; otherwise alpha = a + da - a da / 256, at most 255.
void blendPixel32(std::uint32_t* d, std::uint32_t v, std::uint32_t a);
// A destination already equal to v is left alone.
void blendPixel565(std::uint16_t* d, std::uint32_t v, std::uint32_t a);
void blendPixel555(std::uint16_t* d, std::uint32_t v, std::uint32_t a);

// A Color blended with its own alpha; 16-bit destinations blend on 8-bit
// channels widened from their fields.
void blendSourceAlpha32(std::uint32_t* d, Color c);
void blendSourceAlpha565(std::uint16_t* d, Color c);
void blendSourceAlpha555(std::uint16_t* d, Color c);

// A premultiplied Color composed over the pixel: alpha 255 replaces, 0 leaves;
// otherwise c + d (256 - alpha) / 256 per channel, at most 255.  Argb32 keeps
// its alpha byte in the blended case.
void addPremultiplied32(std::uint32_t* d, Color c);
void addPremultiplied565(std::uint16_t* d, Color c);
void addPremultiplied555(std::uint16_t* d, Color c);

// Alpha 255 halves each channel; any other a scales by 255 - a / 2.
void darkenPixel32(std::uint32_t* d, std::uint32_t a);
void darkenPixel565(std::uint16_t* d, std::uint32_t a);
void darkenPixel555(std::uint16_t* d, std::uint32_t a);

}  // namespace pixel
