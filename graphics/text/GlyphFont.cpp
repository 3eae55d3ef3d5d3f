#include "graphics/text/GlyphFont.h"

#include <atomic>
#include <cstring>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include "graphics/text/FontCache.h"

namespace graphics {

namespace {

constexpr std::uint8_t kNoSlot = 0xFF;

// Row r of a FreeType bitmap counted from the top; a negative pitch stores
// the rows bottom up.
const std::uint8_t* sourceRow(const FT_Bitmap& bitmap, std::uint32_t r) {
    const std::uint32_t stride = static_cast<std::uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    const std::uint32_t index = bitmap.pitch < 0 ? bitmap.rows - 1 - r : r;
    return bitmap.buffer + static_cast<std::size_t>(index) * stride;
}

// Copies rows of the kind the target wants when the source already has it.
void copyRows(const FT_Bitmap& bitmap, GlyphBitmap& target) {
    const std::size_t rowBytes = target.rowBytes();
    for (std::uint32_t r = 0; r < bitmap.rows; ++r)
        std::memcpy(target.pixels + r * rowBytes, sourceRow(bitmap, r), rowBytes);
}

// Other pixel modes (a face's embedded grey or colour bitmaps, or grey
// bitmaps in a 1-bit font) go through FreeType's 8-bit conversion first.
void convertRows(FT_Library library, const FT_Bitmap& bitmap, GlyphBitmap& target) {
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    if (FT_Bitmap_Convert(library, &bitmap, &grey, 1) != 0 || grey.rows != bitmap.rows ||
        grey.width != bitmap.width || !grey.buffer) {
        FT_Bitmap_Done(library, &grey);
        std::memset(target.pixels, 0, target.rowBytes() * static_cast<std::size_t>(target.rows));
        return;
    }
    // The conversion keeps the source's levels (0..1 for 1-bit rows).
    const std::uint32_t top = grey.num_grays > 1 ? grey.num_grays - 1u : 1u;
    const std::size_t rowBytes = target.rowBytes();
    for (std::uint32_t r = 0; r < grey.rows; ++r) {
        const std::uint8_t* in = sourceRow(grey, r);
        std::uint8_t* out = target.pixels + r * rowBytes;
        std::memset(out, 0, rowBytes);
        for (std::uint32_t x = 0; x < grey.width; ++x) {
            const std::uint32_t level = in[x] >= top ? 255u : in[x] * 255u / top;
            if (target.mono) {
                if (level >= 128) out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            } else {
                out[x] = static_cast<std::uint8_t>(level);
            }
        }
    }
    FT_Bitmap_Done(library, &grey);
}

// The slot's bitmap into target, rows back to back, in the target's own
// depth; no pixel block for an empty bitmap.
void copyBitmap(FT_Library library, const FT_Bitmap& bitmap, GlyphBitmap& target) {
    target.width = static_cast<std::int32_t>(bitmap.width);
    target.rows = static_cast<std::int32_t>(bitmap.rows);
    const std::size_t bytes = target.rowBytes() * static_cast<std::size_t>(bitmap.rows);
    if (bytes == 0 || !bitmap.buffer) {
        target.width = target.rows = 0;
        return;
    }
    target.pixels = GlyphBitmap::allocatePixels(bytes);
    const bool sameKind = target.mono ? bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                      : bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256;
    if (sameKind)
        copyRows(bitmap, target);
    else
        convertRows(library, bitmap, target);
}

void deleteGlyph(Glyph* glyph) {
    glyph->release();
    delete glyph;
}

}  // namespace

namespace {
std::atomic<std::int32_t> gLiveFonts{0};
}  // namespace

std::int32_t GlyphFont::liveCount() { return gLiveFonts.load(); }

GlyphFont::GlyphFont(const FontDescriptor& descriptor, FontCache& cache)
    : cache_(&cache), descriptor_(descriptor) {
    std::memset(quick_, kNoSlot, sizeof quick_);
    face_ = descriptor_.bold ? cache.boldFace() : cache.regularFace();

    // Errors are not reported: a face that refuses this size keeps its
    // previous metrics, and its glyphs render as they can.
    FT_Set_Pixel_Sizes(face_, 0, descriptor_.pixelSize);
    const FT_Size_Metrics& size = face_->size->metrics;
    metrics_.lineHeight = static_cast<std::int16_t>(size.height >> 6);
    metrics_.descender = static_cast<std::int16_t>(size.descender >> 6);

    std::int32_t underline =
        static_cast<std::int16_t>(-(FT_MulFix(face_->underline_position, size.y_scale) >> 6));
    metrics_.underlinePosition = static_cast<std::int16_t>(underline == 0 ? 1 : underline);
    const float thickness =
        static_cast<float>(FT_MulFix(face_->underline_thickness, size.y_scale)) * 0.015625f + 0.5f;
    // Kept inside 32 bits before the truncation; a sane face is far below.
    const std::int32_t wide = thickness >= 2147483520.0f    ? 0x7FFFFF80
                              : thickness <= -2147483520.0f ? -0x7FFFFF80
                                                            : static_cast<std::int32_t>(thickness);
    const auto stored = static_cast<std::int16_t>(wide);
    metrics_.underlineThickness = stored == 0 ? std::int16_t{1} : stored;

    // These go into the glyph cache at once: every text needs them.
    metrics_.xHeight = static_cast<std::int16_t>(glyph(u's', 0)->height);
    metrics_.accentCapHeight = static_cast<std::int16_t>(glyph(u'\u0164', 0)->height);
    metrics_.accentGap = static_cast<std::int16_t>(metrics_.lineHeight - metrics_.accentCapHeight);
    metrics_.capHeight = static_cast<std::int16_t>(glyph(u'W', 0)->height);
    ++gLiveFonts;
}

GlyphFont::~GlyphFont() {
    --gLiveFonts;
    for (std::uint32_t i = 0; i < glyphs_.count(); ++i) deleteGlyph(glyphs_[i]);
}

std::int32_t GlyphFont::search(char16_t code) const {
    const std::uint32_t n = glyphs_.count();
    if (n == 0) return -1;
    if (glyphs_[0]->code == code) return 0;
    if (glyphs_[n - 1]->code == code) return static_cast<std::int32_t>(n - 1);
    if (code < glyphs_[0]->code || code > glyphs_[n - 1]->code) return -1;
    // The answer lies strictly between low and high.
    std::uint32_t low = 0;
    std::uint32_t high = n - 1;
    while (high - low > 1) {
        const std::uint32_t mid = low + (high - low) / 2;
        const char16_t at = glyphs_[mid]->code;
        if (at == code) return static_cast<std::int32_t>(mid);
        if (at < code)
            low = mid;
        else
            high = mid;
    }
    return -1;
}

Glyph* GlyphFont::glyph(char16_t code, std::int32_t /*charIndex*/) {
    // U+E000 marks the edges of highlighted text and takes a space's width.
    if (code == 30 || code == 31 || code == 0xE000) code = 32;

    const std::uint8_t slot = static_cast<std::uint8_t>(code & 0xFF);
    if (quick_[slot] != kNoSlot) {
        Glyph* hit = glyphs_[quick_[slot]];
        if (hit->code == code) return hit;
    }

    std::int32_t found = search(code);
    if (found < 0) {
        Glyph* made = renderGlyph(code);
        // Inserted at its sorted place: the same array as appending and
        // sorting, without a sort per new glyph.
        std::uint32_t place = 0;
        std::uint32_t upper = glyphs_.count();
        while (place < upper) {
            const std::uint32_t mid = place + (upper - place) / 2;
            if (glyphs_[mid]->code < code)
                place = mid + 1;
            else
                upper = mid;
        }
        if (!glyphs_.insertAt(place, made)) {
            deleteGlyph(made);
            throw std::bad_alloc();
        }
        std::memset(quick_, kNoSlot, sizeof quick_);
        found = static_cast<std::int32_t>(place);
    }
    // Position 255 is stored too, where it reads as no entry.
    if (found <= 255) quick_[slot] = static_cast<std::uint8_t>(found);
    return glyphs_[static_cast<std::uint32_t>(found)];
}

Glyph* GlyphFont::renderGlyph(char16_t code) {
    auto* made = new Glyph{};
    made->code = code;
    const bool mono = descriptor_.antialias == 0;
    made->plain = GlyphBitmap::create(mono);
    made->outline = GlyphBitmap::create(mono);

    // The faces are shared by every font of the cache: set this size again.
    FT_Set_Pixel_Sizes(face_, 0, descriptor_.pixelSize);
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    FT_Error error = FT_Load_Glyph(face_, index, mono ? FT_LOAD_MONOCHROME : FT_LOAD_DEFAULT);
    FT_GlyphSlot slot = face_->glyph;
    if (error == 0) error = FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
    // A damaged face can fail here (a missing character is index 0, not a
    // failure); the slot then holds nothing worth copying, so the glyph
    // stays empty with zero metrics rather than showing stale ink.
    if (error != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP) return made;

    FT_Library library = cache_->library();
    copyBitmap(library, slot->bitmap, *made->plain);
    made->plain->left = slot->bitmap_left;
    made->plain->top = -slot->bitmap_top;

    if (!isZeroMetricChar(code)) {
        made->height = static_cast<std::int32_t>(slot->metrics.height >> 6);
        made->width = static_cast<std::int32_t>(slot->metrics.width >> 6);
        made->advance = static_cast<std::int32_t>(slot->advance.x >> 6);
    }

    const FT_Pos strength = descriptor_.outlineWidth > 1 ? 256 : 128;
    if (FT_GlyphSlot_Own_Bitmap(slot) == 0 &&
        FT_Bitmap_Embolden(library, &slot->bitmap, strength, strength) == 0)
        copyBitmap(library, slot->bitmap, *made->outline);
    const auto shift = static_cast<std::int32_t>(descriptor_.outlineWidth);
    made->outline->left = made->plain->left - shift;
    made->outline->top = made->plain->top - shift;
    return made;
}

}  // namespace graphics
