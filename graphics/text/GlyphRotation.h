// Turning a glyph's coverage mask for text drawn at an angle.
#pragma once

#include <cstdint>

namespace graphics {
// Turns an 8-bit coverage mask about the pen (bilinear, 2-pixel margin, then cropped to its
// ink).  Returns a block from GlyphBitmap::allocatePixels, or null (outputs 0) when nothing is set.
std::uint8_t* rotateGlyphMask(const std::uint8_t* source, std::int32_t width, std::int32_t rows,
                              std::int32_t left, std::int32_t top, float sine, float cosine,
                              std::int32_t& outWidth, std::int32_t& outRows, std::int32_t& outLeft,
                              std::int32_t& outTop);
// The coverage at (x, y) of a width x rows mask, blended from the four pixels around it; 0
// beyond the pixels next to the mask.
std::uint8_t sampleGlyphMask(const std::uint8_t* mask, std::int32_t width, std::int32_t rows, float x,
                             float y);
}  // namespace graphics
