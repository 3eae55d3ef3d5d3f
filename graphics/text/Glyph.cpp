/*
 * Creates and frees glyph bitmaps and keeps turned copies of them. The bitmap nodes come from one
 * shared pool and their pixel blocks from os::Memory, and destroy gives each back to its source.
 * Glyph::rotated builds a copy the first time its step is asked for and keeps it in a table until
 * release, which has to run before the glyph itself is deleted.
 */
#include <cstring>
#include <new>

#include "base/collections/ChunkAllocator.h"
#include "base/memory/Memory.h"
#include "base/system/IntMath.h"
#include "graphics/text/Font.h"
#include "graphics/text/GlyphRotation.h"

namespace graphics {

os::ChunkAllocator& GlyphBitmap::pool() {
    // Built on first use and torn down at exit; fonts are gone by then.
    static os::ChunkAllocator nodes(kNodeBytes);
    return nodes;
}

GlyphBitmap* GlyphBitmap::create(bool mono) {
    auto* bitmap = new (pool().allocate()) GlyphBitmap{};
    bitmap->mono = mono ? 1 : 0;
    return bitmap;
}

void GlyphBitmap::destroy(GlyphBitmap* bitmap) {
    if (!bitmap) return;
    // The pixel pointer lives in the node, so the block goes first; the destructor is called by
    // hand because the node was placed in pool memory.
    os::Memory::free(bitmap->pixels);
    bitmap->~GlyphBitmap();
    pool().free(bitmap);
}

std::uint8_t* GlyphBitmap::allocatePixels(std::size_t bytes) {
    return static_cast<std::uint8_t*>(os::Memory::allocate(bytes));
}

namespace {

void releaseTable(GlyphBitmap**& table) {
    if (!table) return;
    for (std::int32_t i = 0; i < Glyph::kRotationSteps; ++i) GlyphBitmap::destroy(table[i]);
    os::Memory::free(table);
    table = nullptr;
}

GlyphBitmap** makeTable() {
    const std::size_t bytes = sizeof(GlyphBitmap*) * Glyph::kRotationSteps;
    auto* table = static_cast<GlyphBitmap**>(os::Memory::allocate(bytes));
    // A null entry marks a step not built yet.
    std::memset(table, 0, bytes);
    return table;
}

// The turn reads one coverage byte per pixel; 1-bit rows are widened to
// 0 / 255 first so that nothing past a row is read.
std::uint8_t* coverageBytes(const GlyphBitmap& source) {
    const std::size_t width = static_cast<std::size_t>(source.width);
    const std::size_t rows = static_cast<std::size_t>(source.rows);
    auto* bytes = static_cast<std::uint8_t*>(os::Memory::allocate(width * rows));
    const std::size_t rowBytes = source.rowBytes();
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* bits = source.pixels + y * rowBytes;
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        for (std::size_t x = 0; x < width; ++x)
            bytes[y * width + x] = ((bits[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
    }
    return bytes;
}

GlyphBitmap* turnedCopy(const GlyphBitmap* source, std::int32_t step) {
    // One coverage byte per pixel, even for a 1-bit source. An empty source gives an empty bitmap,
    // not null, so rotated keeps it and does not try again.
    GlyphBitmap* turned = GlyphBitmap::create(false);
    if (source == nullptr || source->pixels == nullptr || source->width <= 0 || source->rows <= 0)
        return turned;
    // A step is 8 degrees: step 3 is 24 degrees, about 0.419 radians.
    const float radians = static_cast<float>(step * 8) * 0.017453292f;
    const float sine = os::fastSin(radians);
    const float cosine = os::fastCos(radians);
    std::uint8_t* widened = source->mono ? coverageBytes(*source) : nullptr;
    const std::uint8_t* coverage = widened ? widened : source->pixels;
    const GlyphMask mask{coverage, {source->width, source->rows}, {source->left, source->top}};
    Point size, origin;
    turned->pixels = GlyphMask::rotate(mask, sine, cosine, size, origin);
    turned->width = size.x;
    turned->rows = size.y;
    turned->left = origin.x;
    turned->top = origin.y;
    // The mask may point into this block, so it is freed only after the turn.
    os::Memory::free(widened);
    return turned;
}

}  // namespace

// Null comes back only for a step out of range; the glyph keeps ownership of the result.
GlyphBitmap* Glyph::rotated(std::int32_t step, bool outlinePass) {
    if (step < 0 || step >= kRotationSteps) return nullptr;
    GlyphBitmap**& table = outlinePass ? rotatedOutline : rotatedPlain;
    if (!table) table = makeTable();
    if (!table[step]) table[step] = turnedCopy(outlinePass ? outline : plain, step);
    return table[step];
}

// Cleared pointers let a second call find nothing to free.
void Glyph::release() {
    GlyphBitmap::destroy(plain);
    plain = nullptr;
    GlyphBitmap::destroy(outline);
    outline = nullptr;
    releaseTable(rotatedPlain);
    releaseTable(rotatedOutline);
}

}  // namespace graphics
