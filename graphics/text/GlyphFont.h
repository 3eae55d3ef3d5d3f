// The font over a FreeType face: renders each character once, keeps its plain
// and outline coverage and caches them for the life of the font.
#pragma once

#include "base/collections/PtrArray.h"
#include "graphics/text/Font.h"

struct FT_FaceRec_;

namespace graphics {
class FontCache;

class GlyphFont final : public Font {
public:
    GlyphFont(const FontDescriptor& descriptor, FontCache& cache);
    ~GlyphFont() override;
    const FontMetrics* metrics() override { return &metrics_; }
    const FontDescriptor* descriptor() override { return &descriptor_; }
    Glyph* glyph(char16_t code, std::int32_t charIndex) override;  // charIndex ignored
    FontCache& cache() const { return *cache_; }
    std::uint32_t glyphCount() const { return glyphs_.count(); }              // tests
    std::uint8_t quickSlot(std::uint8_t slot) const { return quick_[slot]; }  // 0xFF = none
    // Glyph fonts made and not yet destroyed, in the whole process: what a
    // teardown leaves behind, or destroys twice, shows here.
    static std::int32_t liveCount();

private:
    Glyph* renderGlyph(char16_t code);
    std::int32_t search(char16_t code) const;  // bisection: first, last, then halves; -1
    FontMetrics metrics_{};
    FontCache* cache_;
    FontDescriptor descriptor_;
    FT_FaceRec_* face_ = nullptr;
    os::PtrArray<Glyph> glyphs_{false};  // sorted by code, not owning (released by hand)
    std::uint8_t quick_[256];
};
}  // namespace graphics
