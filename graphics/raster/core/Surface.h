// The reference-counted block of pixels that every raster operation works on:
// the screen's frame, decoded images, off-screen layers and glyph images.
// Besides the type, the raw pixel operations that the painter calls once it
// has clipped their rectangles: none of them checks bounds.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Surface;
}

namespace os {

// The count is the surface's first word; at zero its pixel buffers are freed
// (Surface::freeBuffers), then the object.
template <>
struct RefCounting<graphics::Surface> {
    static std::int32_t& count(graphics::Surface* p);
    static void destroy(graphics::Surface* p);
};

}  // namespace os

namespace graphics {

class Surface {
public:
    // Count 1, no pixels, no palette.
    explicit Surface(std::int32_t format);
    // Then allocate(size, stride), throwing when memory runs out.
    Surface(std::int32_t format, const Point& size, std::int32_t stride = -1);
    // A deep copy of the pixels and the palette, with the source's stride.
    // With noThrow, a block that cannot be allocated leaves the copy with
    // its size and no pixels.
    Surface(const Surface& source, bool noThrow);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    // Bytes a row for a requested stride (-1: the natural one): with a
    // palette the width rounded up to 4; 16-bit formats 2 x the width
    // rounded up to even; every other format 4 x the width.
    static std::int32_t strideFor(std::int32_t width, std::int32_t format, std::int32_t stride,
                                  bool hasPalette);

    // Sizes and allocates a new block (the old one is not freed).  With
    // noThrow a failed allocation leaves pixels null.
    void allocate(std::int32_t width, std::int32_t height, std::int32_t stride, bool noThrow);
    // New size; the block is replaced only when it is too small.  Contents
    // are not kept.
    void reshape(std::int32_t width, std::int32_t height, std::int32_t stride);
    // With keep, the overlapping rows and columns are copied to a new block.
    void resize(const Point& size, std::int32_t stride, bool keep);
    // Exchanges every field but the reference counts.
    static void swap(Surface& a, Surface& b);
    // Turns the surface into the one-byte palette form for good.
    void setPalette(const std::uint32_t* entries256);
    void freeBuffers();

    bool hasPixels() const { return pixels != nullptr; }
    std::uint32_t nativeColor(Color c) const { return color::toNative(format, c); }
    std::uint8_t* row(std::int32_t y) {
        return reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::intptr_t>(y) * stride;
    }
    const std::uint8_t* row(std::int32_t y) const {
        return reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::intptr_t>(y) * stride;
    }
    std::uint32_t* pixel32(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint32_t*>(row(y)) + x;
    }
    std::uint16_t* pixel16(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint16_t*>(row(y)) + x;
    }

    // --- Raw pixel operations: rectangles already clipped to the surfaces --
    void fillRect(const Rect& r, Color c);
    // Row y0 by stores, then a block copy of it into every further row.
    void fillRectNative(const Rect& r, std::uint32_t value);
    // Blends the colour with its own alpha over every pixel; Argb32 replaces
    // the destination alpha with the colour's.
    void fillRectAlpha(const Rect& r, Color c);
    // Pixels x0 <= x < x1 of row y; nothing for a format not drawable.
    void fillRow(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    void fillRow32(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    void fillRow16(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    // Rows y0 <= y < y1 of column x.
    void fillColumn(std::int32_t y0, std::int32_t y1, std::int32_t x, std::uint32_t value);
    void storePixel(std::int32_t x, std::int32_t y, std::uint32_t value);
    void setPixelColor(std::int32_t x, std::int32_t y, Color c);
    void darkenAt(std::int32_t x, std::int32_t y, std::uint32_t alpha);
    void halvePixel(std::int32_t x, std::int32_t y);
    // Halves every channel of pixels x0 <= x < x1 of row y.
    void halveRow(std::int32_t x0, std::int32_t x1, std::int32_t y);
    // Alpha 0 writes nothing, 255 stores, anything else blends.
    void blendPixelAt(std::int32_t x, std::int32_t y, std::uint32_t value, std::uint32_t alpha);
    // A one-pixel outline; x0 < x1 and y0 < y1.
    void drawFrame(const Rect& r, Color c);
    // True when an Argb32 pixel of r equals value.
    bool findValue(const Rect& r, std::uint32_t value) const;

    // Copies dest rectangle r from source at p, converting the format; all
    // nine pairs of the three formats.
    static void copyRect(const Surface& source, Surface& dest, const Rect& r, const Point& p);
    // The whole source over the whole destination (equal sizes): source
    // pixels equal to the key are skipped, the others blended with opacity.
    static void blendKeyed(const Surface& source, Surface& dest, Color key, std::uint32_t opacity);

    // Fields in this order; the count changes with plain arithmetic.
    std::int32_t refCount = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t* pixels = nullptr;
    std::uint32_t capacity = 0;  // bytes of the block at its last allocation
    std::int32_t format = 0;
    std::int32_t stride = 0;           // bytes from one row to the next
    std::int32_t bytesPerPixel = 0;    // 4, 2, or 0 for a format not drawable
    std::uint32_t* palette = nullptr;  // 256 entries in the surface's format
};

}  // namespace graphics
