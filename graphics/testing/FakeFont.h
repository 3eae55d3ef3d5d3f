// A font with fixed, chosen metrics for layout and drawing tests.  It keeps
// the glyph font's contract: codes 30, 31 and U+E000 give the space glyph,
// codes 0..29 and U+00AD have no advance and no ink, space and U+00A0 advance
// without ink.  Every other code is a solid block of ink one pixel in from
// each side of its advance, capital height tall (deeper for g j p q y).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/text/Font.h"

namespace graphics {

namespace testing {

class FakeFont final : public Font {
public:
    struct Shape {
        std::int32_t advance = 10;
        std::int32_t lineHeight = 12;
        std::int32_t xHeight = 5;
        std::int32_t accentCapHeight = 9;
        std::int32_t descender = -3;
        std::int32_t capHeight = 7;
        std::int32_t descent = 2;  // ink below the baseline of g j p q y
        std::int32_t underlinePosition = 1;
        std::int32_t underlineThickness = 1;
        std::uint32_t pixelSize = 10;
        std::uint8_t bold = 0;
        std::uint8_t antialias = 1;
        std::uint32_t outlineWidth = 1;
    };

    FakeFont();
    explicit FakeFont(const Shape& shape);
    ~FakeFont() override;

    const FontMetrics* metrics() override { return &metrics_; }
    const FontDescriptor* descriptor() override { return &descriptor_; }
    Glyph* glyph(char16_t code, std::int32_t charIndex) override;

    // Takes effect for a code whose glyph was not asked for yet.
    void setAdvance(char16_t code, std::int32_t advance);
    // While on, every glyph() call is kept as {code asked for, charIndex}.
    void setRecording(bool on) { recording_ = on; }
    const std::vector<std::pair<char16_t, std::int32_t>>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    Glyph* make(char16_t code);
    void record(char16_t code, std::int32_t charIndex);

    Shape shape_;
    FontMetrics metrics_{};
    FontDescriptor descriptor_{};
    // Glyphs by code, in pages of 256 made on first use.  Plain arrays: the
    // hostile-text tests ask for millions of glyphs, and in this unoptimised
    // test code a hash map's lookup took most of their time.
    Glyph** glyphPages_[256] = {};
    std::unordered_map<char16_t, std::int32_t> advances_;
    bool recording_ = false;
    std::vector<std::pair<char16_t, std::int32_t>> calls_;
};

}  // namespace testing

}  // namespace graphics
