// The font every text goes through: metrics, descriptor and the glyph of
// a character, with the measuring built on them.  Glyphs and their bitmaps
// are owned by the font that made them; bitmap nodes come from one pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/text/TextTypes.h"

namespace os {
class ChunkAllocator;
}

namespace graphics {

struct FontDescriptor {
    std::uint32_t pixelSize = 0;
    std::uint8_t bold = 0;
    std::uint8_t antialias = 1;  // 0: 1-bit glyphs
    std::uint32_t outlineWidth = 1;
};

struct FontMetrics {  // pixels, y down; eight int16 in this order
    std::int16_t lineHeight = 0;
    std::int16_t xHeight = 0;            // height of "s"
    std::int16_t accentCapHeight = 0;    // height of U+0164
    std::int16_t descender = 0;          // negative below the baseline
    std::int16_t accentGap = 0;          // lineHeight - accentCapHeight
    std::int16_t capHeight = 0;          // height of "W"
    std::int16_t underlinePosition = 0;  // baseline down to the top of the underline
    std::int16_t underlineThickness = 0;
};

struct GlyphBitmap {
    static constexpr std::uint32_t kNodeBytes = 48;
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::uint8_t* pixels = nullptr;  // rows back to back; null when there is no ink
    std::int32_t left = 0;           // from the pen x
    std::int32_t top = 0;            // from the baseline, negative above
    std::uint8_t mono = 0;           // 1-bit rows of ceil(width / 8) bytes, MSB leftmost
    std::size_t rowBytes() const {
        return mono ? (static_cast<std::size_t>(width) + 7) / 8 : static_cast<std::size_t>(width);
    }
    // A node of pool() with every field 0 but mono.
    static GlyphBitmap* create(bool mono);
    // Frees the pixels and returns the node to the pool; null is ignored.
    static void destroy(GlyphBitmap* bitmap);
    // A pixel block that destroy frees (null for 0 bytes).
    static std::uint8_t* allocatePixels(std::size_t bytes);
    // The process-wide pool of 48-byte nodes, made on first use.  Used from
    // the application thread only.
    static os::ChunkAllocator& pool();
};
static_assert(sizeof(GlyphBitmap) <= GlyphBitmap::kNodeBytes);

struct Glyph {
    static constexpr std::int32_t kRotationSteps = 22;  // 8 degrees each
    std::uint16_t code = 0;
    GlyphBitmap* plain = nullptr;
    GlyphBitmap* outline = nullptr;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t advance = 0;
    // Tables of kRotationSteps entries from os::Memory::allocate, zeroed when
    // made; null until the first turned copy of that kind.
    GlyphBitmap** rotatedPlain = nullptr;
    GlyphBitmap** rotatedOutline = nullptr;
    // Turned by step * 8 degrees, made on first use and kept; always 8-bit.
    GlyphBitmap* rotated(std::int32_t step, bool outlinePass);
    // Every bitmap and both tables, not the record; the pointers become null.
    void release();
};

class Font {
public:
    virtual ~Font();
    virtual const FontMetrics* metrics() = 0;
    virtual const FontDescriptor* descriptor() = 0;
    // Never null.  charIndex: the character's position in the text being drawn (RunFont).
    virtual Glyph* glyph(char16_t code, std::int32_t charIndex) = 0;

    // Measurement.  Every character goes through shapeChar within the context given.
    TextSize measureWord(const char16_t* contextStart, const char16_t* contextLast,
                         const char16_t* rangeStart, std::int32_t count, std::int32_t* widths = nullptr,
                         bool ascentOnly = false, std::int32_t* ascent = nullptr,
                         std::int32_t* descent = nullptr);
    TextSize measureRun(const char16_t* text, std::int32_t count = -1);
    const char16_t* fitText(const char16_t* text, std::int32_t maxWidth, std::int32_t count = -1);
    TextSize measureText(const char16_t* text, std::int32_t count, bool oneLine);
    bool hasSize();
    std::int32_t spaceWidth();
    std::int32_t lineHeight() { return metrics()->lineHeight; }

    os::Vector<Point> origins;  // scratch of drawTextAlongLine (16.16 points)

protected:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

bool isSpaceChar(char16_t code);       // U+0020, U+00A0
bool isZeroMetricChar(char16_t code);  // 0..29, U+00AD

}  // namespace graphics
