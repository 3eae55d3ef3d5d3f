// Turning a glyph's coverage mask for text drawn at an angle.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

// An 8-bit coverage mask (0 empty, 255 full), row after row with no gap,
// whose top-left pixel lies at origin from the pen position.  Outside its
// size every pixel reads as kBorder.
struct GlyphMask {
    static constexpr std::uint8_t kBorder = 0;

    const std::uint8_t* bytes = nullptr;
    Point size;    // {width, height}
    Point origin;  // of the top-left pixel, from the pen

    // The byte at (x, y), or kBorder outside the mask.
    std::uint8_t pixelAt(std::int32_t x, std::int32_t y) const;
    // The coverage at (x, y), blended from the four pixels around it; kBorder
    // beyond the pixels next to the mask.
    std::uint8_t sampleBilinear(float x, float y) const;

    // The bounds of rect's four corners turned about pivot, each to whole
    // pixels, grown by 2 on every side for the blur of the sampling.
    static Rect rotatedBounds(float sine, float cosine, const Rect& rect, const Point& pivot);
    // The mask turned about the pen, counter-clockwise on the screen by the
    // angle of sine and cosine, cut to its ink: a block from
    // GlyphBitmap::allocatePixels with its size and origin.  Null, with size
    // and origin {0, 0}, when nothing is set.
    static std::uint8_t* rotate(const GlyphMask& source, float sine, float cosine, Point& outSize,
                                Point& outOrigin);
    // A new block (GlyphBitmap::allocatePixels) of only the rows and columns
    // from the first to the last set pixel; size shrinks to them and origin
    // moves by the rows and columns cut off.  Null, size and origin as they
    // were, when nothing is set.
    static std::uint8_t* crop(const std::uint8_t* bytes, Point& size, Point& origin);
};

}  // namespace graphics
