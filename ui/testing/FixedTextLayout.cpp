#include "ui/testing/FixedTextLayout.h"

#include <algorithm>
#include <utility>

#include "base/text/String.h"

namespace ui::testing {

namespace {

std::u16string unitsOf(const graphics::TextRange& text) {
    if (text.isEmpty() || text.end < text.begin) return {};
    return std::u16string(text.begin, text.end);
}

}  // namespace

graphics::TextSize FixedTextLayout::sizeOf(const std::u16string& text, std::int32_t wrapWidth) {
    if (text.empty()) return {};
    const std::int64_t perLine = wrapWidth > 0 ? std::max(1, wrapWidth / kUnitWidth) : 0;
    std::int64_t lines = 0;
    std::int64_t widest = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        const std::int64_t n = static_cast<std::int64_t>(end - start);
        if (perLine > 0) {
            lines += std::max<std::int64_t>(1, (n + perLine - 1) / perLine);
            widest = std::max(widest, std::min(n, perLine));
        } else {
            lines += 1;
            widest = std::max(widest, n);
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return {static_cast<std::int32_t>(widest * kUnitWidth), static_cast<std::int32_t>(lines * kLineHeight)};
}

void FixedTextLayout::measure(const graphics::TextRange& text, graphics::Font&, graphics::TextSize& size,
                              std::uint32_t flags) {
    ++measures;
    const bool wraps = (flags & (graphics::kTextSingleLine | graphics::kTextStrikeThrough)) == 0;
    size = sizeOf(unitsOf(text), wraps ? size.width : 0);
}

void FixedTextLayout::measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                                    std::uint32_t flags) {
    measure(graphics::TextRange(text), font, size, flags);
}

void FixedTextLayout::drawIn(graphics::TextPen&, const graphics::Rect& rect, graphics::Font&,
                             graphics::Color textColour, graphics::Color shadowColour,
                             graphics::Color outlineColour, const graphics::TextRange& text,
                             std::uint32_t flags) {
    record(rect, unitsOf(text), textColour, shadowColour, outlineColour, flags);
}

void FixedTextLayout::drawOnCanvas(graphics::Canvas&, const graphics::Rect& rect, graphics::Font&,
                                   graphics::Color textColour, graphics::Color shadowColour,
                                   graphics::Color outlineColour, const graphics::TextRange& text,
                                   std::uint32_t flags) {
    record(rect, unitsOf(text), textColour, shadowColour, outlineColour, flags);
}

void FixedTextLayout::drawString(graphics::TextPen&, const graphics::Rect& rect, graphics::Font&,
                                 graphics::Color textColour, graphics::Color shadowColour,
                                 graphics::Color outlineColour, const os::String& text, std::uint32_t flags) {
    record(rect, unitsOf(graphics::TextRange(text)), textColour, shadowColour, outlineColour, flags);
}

void FixedTextLayout::record(const graphics::Rect& rect, std::u16string text, graphics::Color textColour,
                             graphics::Color shadowColour, graphics::Color outlineColour,
                             std::uint32_t flags) {
    draws.push_back({rect, std::move(text), textColour, shadowColour, outlineColour, flags});
}

}  // namespace ui::testing
