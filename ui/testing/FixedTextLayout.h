// A text layout with fixed metrics and no fonts, so that widget tests know
// text sizes exactly: every UTF-16 unit is 8 pixels wide and every line 10
// pixels tall, whatever font is passed.  Draws are recorded, not drawn.
//
// Measuring wraps only when it is given a width (size.width above 0 on the
// call) and neither the single-line flag (0x20) nor the no-wrap flag
// (0x2000) is set: a paragraph of n units then takes ceil(n / (width / 8))
// lines (at least one unit a line).  Paragraphs end at '\n'; an empty one
// is still a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/text/TextLayout.h"

namespace ui::testing {

class FixedTextLayout : public graphics::TextLayoutBase {
public:
    static constexpr std::int32_t kUnitWidth = 8;
    static constexpr std::int32_t kLineHeight = 10;

    struct Draw {
        graphics::Rect rect{0, 0, 0, 0};
        std::u16string text;
        graphics::Color textColour = 0;
        graphics::Color shadowColour = 0;
        graphics::Color outlineColour = 0;
        std::uint32_t flags = 0;
    };

    // The size of text as measure gives it, for a wrap width (0: none).
    static graphics::TextSize sizeOf(const std::u16string& text, std::int32_t wrapWidth = 0);

    void measure(const graphics::TextRange& text, graphics::Font& font, graphics::TextSize& size,
                 std::uint32_t flags) override;
    void measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                       std::uint32_t flags) override;
    void drawIn(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                const graphics::TextRange& text, std::uint32_t flags) override;
    void drawOnCanvas(graphics::Canvas& canvas, const graphics::Rect& rect, graphics::Font& font,
                      graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                      const graphics::TextRange& text, std::uint32_t flags) override;
    void drawString(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                    graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                    const os::String& text, std::uint32_t flags) override;

    std::vector<Draw> draws;
    std::int32_t measures = 0;

private:
    void record(const graphics::Rect& rect, std::u16string text, graphics::Color textColour,
                graphics::Color shadowColour, graphics::Color outlineColour, std::uint32_t flags);
};

}  // namespace ui::testing
