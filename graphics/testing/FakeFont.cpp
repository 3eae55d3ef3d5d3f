/*
 * Builds glyphs on demand for a font whose metrics come from a Shape. glyph() folds a few special
 * codes to the space, looks the code up in a two-level table and calls make() on a miss. make()
 * reads shape_, advances_ and descriptor_ once per code, so a later change to the advance leaves a
 * finished glyph as it was. Glyphs and pages stay in the table until the destructor frees them, so
 * a returned pointer is good for the font's lifetime.
 */
#include "graphics/testing/FakeFont.h"

#include <algorithm>
#include <cstring>

namespace graphics {

namespace testing {

namespace {

bool hasDescent(char16_t code) {
    return code == u'g' || code == u'j' || code == u'p' || code == u'q' || code == u'y';
}

// A width x rows block with every pixel set, 8-bit or 1-bit rows.
GlyphBitmap* solidBitmap(bool mono, std::int32_t width, std::int32_t rows, std::int32_t left,
                         std::int32_t top) {
    GlyphBitmap* bitmap = GlyphBitmap::create(mono);
    bitmap->width = width;
    bitmap->rows = rows;
    bitmap->left = left;
    bitmap->top = top;
    const std::size_t rowBytes = bitmap->rowBytes();
    // An empty block returns before the allocation, with its size and offsets already set.
    if (rowBytes == 0 || rows <= 0) return bitmap;
    bitmap->pixels = GlyphBitmap::allocatePixels(rowBytes * static_cast<std::size_t>(rows));
    for (std::int32_t y = 0; y < rows; ++y) {
        std::uint8_t* row = bitmap->pixels + rowBytes * static_cast<std::size_t>(y);
        std::memset(row, 0xFF, rowBytes);
        if (mono && width % 8 != 0) {
            // Clears the bits past the width, the leftmost pixel being the top bit. Width 10
            // leaves 2 pixels in the last byte: 0xFF << 6, cut to a byte, is 0xC0. A width
            // divisible by 8 must not get here, as a shift by 8 would blank the whole byte.
            row[rowBytes - 1] = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
        }
    }
    return bitmap;
}

}  // namespace

FakeFont::FakeFont() : FakeFont(Shape{}) {}

FakeFont::FakeFont(const Shape& shape) : shape_(shape) {
    metrics_.lineHeight = static_cast<std::int16_t>(shape.lineHeight);
    metrics_.xHeight = static_cast<std::int16_t>(shape.xHeight);
    metrics_.accentCapHeight = static_cast<std::int16_t>(shape.accentCapHeight);
    metrics_.descender = static_cast<std::int16_t>(shape.descender);
    metrics_.accentGap = static_cast<std::int16_t>(shape.lineHeight - shape.accentCapHeight);
    metrics_.capHeight = static_cast<std::int16_t>(shape.capHeight);
    metrics_.underlinePosition = static_cast<std::int16_t>(shape.underlinePosition);
    metrics_.underlineThickness = static_cast<std::int16_t>(shape.underlineThickness);
    descriptor_.pixelSize = shape.pixelSize;
    descriptor_.bold = shape.bold;
    descriptor_.antialias = shape.antialias;
    descriptor_.outlineWidth = shape.outlineWidth;
}

FakeFont::~FakeFont() {
    // Pages and slots nobody asked for are still null and are skipped.
    for (Glyph** page : glyphPages_) {
        if (!page) continue;
        for (std::size_t i = 0; i < 256; ++i) {
            if (!page[i]) continue;
            page[i]->release();
            delete page[i];
        }
        delete[] page;
    }
}

void FakeFont::setAdvance(char16_t code, std::int32_t advance) { advances_[code] = advance; }

// The hostile-text tests ask for millions of glyphs.  Nothing here takes the
// address of a parameter or local (the call record does that in a function
// of its own): under AddressSanitizer, without optimisation, such a variable
// gives the function a guarded stack frame, which cost more than the lookup.
Glyph* FakeFont::glyph(char16_t code, std::int32_t charIndex) {
    // Recorded before the folding below, so calls() shows the code the caller passed, not the
    // space.
    if (recording_) record(code, charIndex);
    if (code == 30 || code == 31 || code == 0xE000) code = u' ';
    // The high byte picks the page and the low byte the slot: U+0141 is slot 0x41 of page 1.
    Glyph**& page = glyphPages_[code >> 8];
    // The trailing () zeroes the page; the slot test below and the destructor both rely on null
    // for a glyph not made.
    if (!page) page = new Glyph*[256]();
    Glyph*& slot = page[code & 0xFF];
    if (!slot) slot = make(code);
    return slot;
}

void FakeFont::record(char16_t code, std::int32_t charIndex) { calls_.emplace_back(code, charIndex); }

Glyph* FakeFont::make(char16_t code) {
    auto* glyph = new Glyph{};
    glyph->code = code;
    const bool mono = descriptor_.antialias == 0;
    // Tested before the advance lookup, so setAdvance() has no effect on these codes.
    if (isZeroMetricChar(code)) {
        glyph->plain = GlyphBitmap::create(mono);
        glyph->outline = GlyphBitmap::create(mono);
        return glyph;
    }
    auto advance = advances_.find(code);
    glyph->advance = advance != advances_.end() ? advance->second : shape_.advance;
    if (isSpaceChar(code)) {
        glyph->plain = GlyphBitmap::create(mono);
        glyph->outline = GlyphBitmap::create(mono);
        return glyph;
    }
    // Advance 10 gives 8 pixels of ink; an advance of 3 or less still gives one.
    const std::int32_t width = std::max(glyph->advance - 2, 1);
    const std::int32_t rows = shape_.capHeight + (hasDescent(code) ? shape_.descent : 0);
    const std::int32_t grow = static_cast<std::int32_t>(shape_.outlineWidth);
    glyph->width = width;
    glyph->height = rows;
    // The top is negative because the block starts above the baseline. By default 'g' has 7 + 2 =
    // 9 rows from -7, so two lie below it.
    glyph->plain = solidBitmap(mono, width, rows, 1, -shape_.capHeight);
    // The outline grows by the same amount on all four sides: with grow 1 an 8 x 7 block at (1,
    // -7) becomes 10 x 9 at (0, -8).
    glyph->outline = solidBitmap(mono, width + 2 * grow, rows + 2 * grow, 1 - grow, -shape_.capHeight - grow);
    return glyph;
}

}  // namespace testing

}  // namespace graphics
