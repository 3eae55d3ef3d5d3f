// A painter over a one-byte palette surface, for the checks that drawing and
// copies leave such surfaces alone.  The surface keeps its format code while
// it holds one byte a pixel, so a routine that trusted the code would write
// 2 or 4 bytes a pixel; the copy made here has a block of just the one-byte
// rows, so such a write also runs past the block.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace testing {

constexpr std::uint8_t kPaletteFill = 0x5A;

inline Painter palettePainter(std::int32_t format, std::int32_t width, std::int32_t height) {
    Painter model(format, width, height);
    const std::vector<std::uint32_t> entries(256, 0xFF808080u);
    model.target->setPalette(entries.data());
    Painter tight(model);  // a deep copy sized for the one-byte rows
    std::memset(tight.target->pixels, kPaletteFill,
                static_cast<std::size_t>(tight.target->stride) *
                    static_cast<std::size_t>(tight.target->height));
    return tight;
}

// Every byte of the one-byte rows still holds kPaletteFill.
inline bool paletteUntouched(const Painter& p) {
    const Surface& s = *p.target;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.pixels);
    const std::size_t n = static_cast<std::size_t>(s.stride) * static_cast<std::size_t>(s.height);
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != kPaletteFill) return false;
    return true;
}

}  // namespace testing

}  // namespace graphics
