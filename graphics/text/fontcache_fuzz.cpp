// Font files come with skins from outside: any file must be refused with the
// program's error, or give fonts whose glyphs can be read without a fault.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"

namespace {

// Reads every pixel byte, so that a block shorter than its rows shows.
std::uint32_t touch(const graphics::GlyphBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels) return 0;
    const std::size_t n = bitmap->rowBytes() * static_cast<std::size_t>(bitmap->rows);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bitmap->pixels[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    graphics::FontCache* cache = nullptr;
    try {
        cache =
            new graphics::FontCache(new os::CMemoryInputStream(data, n), new os::CMemoryInputStream(data, n));
    } catch (const os::FormatException&) {
        return 0;
    }
    volatile std::uint32_t sink = 0;
    for (std::uint8_t bold : {0, 1}) {
        for (std::uint8_t antialias : {1, 0}) {
            graphics::FontDescriptor descriptor;
            descriptor.pixelSize = 14u + 9u * bold;
            descriptor.bold = bold;
            descriptor.antialias = antialias;
            descriptor.outlineWidth = 1u + antialias;
            graphics::GlyphFont font(descriptor, *cache);
            for (char16_t c : {u'A', u'g', u' ', u'\u00AD', u'\u0141', u'\xE000'}) {
                graphics::Glyph* glyph = font.glyph(c, 0);
                sink = sink + touch(glyph->plain) + touch(glyph->outline);
            }
        }
    }
    delete cache;
    return 0;
}
