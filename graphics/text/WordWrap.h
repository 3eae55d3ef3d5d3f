// Word wrapping without a line cache, the wrapped layout that keeps its lines
// for a string, and the layout that breaks words at soft hyphens.
#pragma once

#include "graphics/text/TextLayout.h"

namespace graphics {
// False when it stopped early (a word's first character does not fit) without writing rect.
bool wrapText(TextPen& pen, Font& font, Rect& rect, const char16_t* begin, const char16_t* end,
              std::uint32_t flags, Color textColour, Color shadowColour, Color outlineColour, bool growWidth,
              os::Vector<TextRange>* lines);

class CachedTextLayout : public TextLayoutBase {
public:
    void rebuild(const os::String& text, Font& font, std::int32_t width, std::uint32_t flags);
    void drawString(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                    Color outlineColour, const os::String& text, std::uint32_t flags) override;
    os::String text;
    std::int32_t width = 0;
    std::uint32_t flags = 0;
    Font* font = nullptr;
    os::Vector<TextRange> lines;
    std::uint32_t rebuilds = 0;  // tests
};

class HyphenatingTextLayout : public TextLayout {
public:
    explicit HyphenatingTextLayout(std::int32_t maxLines = 0) : TextLayout(maxLines) {}
    void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                       Color outlineColour, const TextRange& text, bool measureOnly,
                       std::uint32_t flags) override;
    virtual void drawHyphenLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                                Color textColour, Color shadowColour, Color outlineColour,
                                const char16_t* begin, const char16_t* end, std::uint32_t flags, bool hyphen);
    // The character classes of the break search.
    virtual bool isBreakBefore(char16_t ch);
    virtual bool isTrailingPunct(char16_t ch);
    virtual bool isWhitespace(char16_t ch);
};
}  // namespace graphics
