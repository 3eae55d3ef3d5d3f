#include "graphics/text/RunFont.h"

#include <cstdint>

namespace graphics {

void StyleRunCursor::setRuns(const StyleRun* runs, std::uint32_t count) {
    if (runs == nullptr || count == 0) {
        first_ = last_ = current_ = nullptr;
        return;
    }
    first_ = runs;
    last_ = runs + (count - 1);
    current_ = first_;
}

std::uintptr_t StyleRunCursor::find(std::int32_t index) {
    if (first_ == nullptr) return default_;
    // Drawing asks for neighbouring characters, so the cursor only walks a
    // few runs from where it stood last time, in either direction.
    while (current_->end <= index && current_ != last_) ++current_;
    while (current_->start > index && current_ != first_) --current_;
    if (current_->start <= index && index < current_->end) return current_->value;
    return default_;
}

void RunFont::setRuns(const os::Vector<StyleRun>& runs) {
    if (runs.size() == 0) {
        first_ = last_ = nullptr;
    } else {
        first_ = runs.data();
        last_ = runs.data() + (runs.size() - 1);
    }
    cursor_.setRuns(first_, runs.size());
    indexOffset_ = 0;
    metricsFont_ = nullptr;
}

void RunFont::setDefaultFont(Font* font) {
    default_ = font;
    cursor_.setDefault(reinterpret_cast<std::uintptr_t>(font));
    metricsFont_ = nullptr;
}

Font* RunFont::metricsFont() {
    if (metricsFont_ != nullptr) return metricsFont_;
    // The tallest capitals decide where the baseline goes, so that no run
    // reaches above the line.
    Font* chosen = default_;
    if (first_ != nullptr) {
        for (const StyleRun* run = first_; run <= last_; ++run) {
            auto* font = reinterpret_cast<Font*>(run->value);
            if (font == nullptr) continue;
            if (chosen == nullptr || font->metrics()->capHeight > chosen->metrics()->capHeight) {
                chosen = font;
            }
        }
    }
    metricsFont_ = chosen;
    return chosen;
}

const FontMetrics* RunFont::metrics() {
    static const FontMetrics kNone{};
    Font* font = metricsFont();
    return font != nullptr ? font->metrics() : &kNone;
}

const FontDescriptor* RunFont::descriptor() {
    static const FontDescriptor kNone{0, 0, 0, 0};
    Font* font = metricsFont();
    return font != nullptr ? font->descriptor() : &kNone;
}

Glyph* RunFont::glyph(char16_t code, std::int32_t charIndex) {
    // Runs hold 16-bit positions: a character further on (or a lookup
    // without a position) lies outside every run.
    const std::int64_t index = static_cast<std::int64_t>(charIndex) + indexOffset_;
    Font* font = default_;
    if (index >= 0 && index <= 0xFFFF) {
        font = reinterpret_cast<Font*>(cursor_.find(static_cast<std::int32_t>(index)));
        if (font == nullptr) font = default_;
    }
    if (font == nullptr) {
        // Nothing to draw with: an empty glyph measures and draws nothing.
        static Glyph none{};
        return &none;
    }
    return font->glyph(code, -1);
}

}  // namespace graphics
