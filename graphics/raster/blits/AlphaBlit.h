// Transparent copies of a rectangle of one painter's surface onto another's:
// the core under Painter::blitAlpha, through which bitmaps are composited.
#pragma once

#include <cstdint>

namespace graphics {

class Painter;

// Flags word: bits 24-31 use the source's own (premultiplied) alpha, bits
// 16-23 the constant opacity, bits 0-7 must be zero.
constexpr std::uint32_t kBlitPerPixelAlpha = 1u << 24;
constexpr std::uint32_t blitFlags(std::uint8_t opacity, bool perPixelAlpha) {
    return (perPixelAlpha ? kBlitPerPixelAlpha : 0u) | (static_cast<std::uint32_t>(opacity) << 16);
}

// Draws the width x height window of source at (srcX, srcY) onto dest at
// (x, y).  The destination rectangle is clipped by dest's clip, the source
// window by source's surface (source's own clip plays no part).
//   opacity 255, no per-pixel flag: plain copy with format conversion;
//   opacity 1-254, no flag: constant blend of an opaque source;
//   opacity 255 with the flag: the source's alpha at full strength;
//   opacity 0-254 with the flag: the source's alpha scaled by the opacity;
//   opacity 0 without the flag, or the flag with a 16-bit source: nothing.
// False when it declines (flags bits 0-7 set, or source and dest the same
// painter); true otherwise, also when nothing was drawn.
bool blitAlphaRect(const Painter& source, Painter& dest, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t srcX, std::int32_t srcY, std::uint32_t flags);

}  // namespace graphics
