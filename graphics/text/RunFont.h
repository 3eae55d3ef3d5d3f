// A font made of other fonts: each character takes the font of the style run
// that holds its position in the text.
#pragma once

#include "graphics/text/Font.h"

namespace graphics {

class StyleRunCursor {
public:
    void setRuns(const StyleRun* runs, std::uint32_t count);  // sorted by start; 0: none
    void setDefault(std::uintptr_t value) { default_ = value; }
    std::uintptr_t defaultValue() const { return default_; }
    std::uintptr_t find(std::int32_t index);  // the covering run's value, else the default
private:
    const StyleRun* first_ = nullptr;
    const StyleRun* last_ = nullptr;
    const StyleRun* current_ = nullptr;
    std::uintptr_t default_ = 0;
};

class RunFont final : public Font {
public:
    RunFont() = default;
    void setRuns(const os::Vector<StyleRun>& runs);  // not copied: keep it alive and unchanged
    void setDefaultFont(Font* font);
    Font* defaultFont() const { return default_; }
    void setIndexOffset(std::int32_t offset) { indexOffset_ = offset; }
    std::int32_t indexOffset() const { return indexOffset_; }
    const FontMetrics* metrics() override;
    const FontDescriptor* descriptor() override;
    Glyph* glyph(char16_t code, std::int32_t charIndex) override;

private:
    Font* metricsFont();
    Font* default_ = nullptr;
    Font* metricsFont_ = nullptr;
    const StyleRun* first_ = nullptr;
    const StyleRun* last_ = nullptr;
    StyleRunCursor cursor_;
    std::int32_t indexOffset_ = 0;
};

}  // namespace graphics
