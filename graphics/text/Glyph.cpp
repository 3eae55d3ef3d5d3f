#include <new>

#include "base/collections/ChunkAllocator.h"
#include "base/memory/Memory.h"
#include "graphics/text/Font.h"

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

}  // namespace

void Glyph::release() {
    GlyphBitmap::destroy(plain);
    plain = nullptr;
    GlyphBitmap::destroy(outline);
    outline = nullptr;
    releaseTable(rotatedPlain);
    releaseTable(rotatedOutline);
}

}  // namespace graphics
