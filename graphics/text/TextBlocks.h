// Composite text blocks: a main text with an icon, a secondary and a third
// text, and a value drawn with its unit.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/TextTypes.h"

namespace graphics {
class Canvas;
class Font;
class Image;
class RichTextLayout;
class TextLayout;
struct TextPen;

// drawTextWithColours reads a zero outline or shadow as no such effect, so these defaults ask for
// plain text; with both set it draws the shadow and leaves the outline out.
struct TextColours {
    Color text = 0;
    Color outline = 0;
    Color shadow = 0;
};
struct BlockColours {
    TextColours main, secondary, third;
};
// The fonts and layouts are bare pointers that the struct does not release, so they must stay
// alive for as long as it is in use. The main and secondary texts can each carry a layout; the
// third has just a range and a font.
struct TextBlockTexts {
    TextRange mainText;
    Font* mainFont = nullptr;
    TextLayout* mainLayout = nullptr;
    TextRange secondaryText;
    Font* secondaryFont = nullptr;
    TextLayout* secondaryLayout = nullptr;
    TextRange thirdText;
    Font* thirdFont = nullptr;
    BlockColours colours;
    std::int32_t gapCount = 0;  // times the skin's LogPixel
};

// The box is a mutable reference, unlike in the value and unit functions below, which return a
// Rect; a caller that still needs its own rectangle afterwards should pass a copy.
void drawExWithImage(Canvas& canvas, Rect& box, Image* image, std::uint8_t alpha, const TextBlockTexts& texts,
                     bool measureOnly, std::int32_t margin);
void drawExWithImageInCell(Canvas& canvas, Rect& box, Image* image, std::int32_t cellWidth,
                           std::int32_t cellHeight, std::uint8_t alpha, const TextBlockTexts& texts,
                           bool measureOnly, std::int32_t margin);
void drawExWithPoiIcon(Canvas& canvas, Rect& box, std::int32_t iconSet, std::int32_t iconIndex,
                       std::int32_t iconArg1, std::int32_t iconArg2, const TextBlockTexts& texts,
                       bool measureOnly, std::int32_t margin);
void drawExWithSkinIcon(Canvas& canvas, Rect& box, std::uint16_t iconId, const TextBlockTexts& texts,
                        bool measureOnly, std::int32_t margin);
// Takes the secondary and third texts as markup strings, and has no measuring switch, unlike the
// icon forms above.
void drawExMarkup(Canvas& canvas, Rect& box, const TextSize& iconBox, const TextRange& mainText,
                  Font* mainFont, TextLayout* mainLayout, const os::String& secondaryMarkup,
                  Font* secondaryFont, RichTextLayout* richLayout, const os::String& thirdMarkup,
                  Font* thirdFont, const BlockColours& colours, std::int32_t gapCount);

// Value/unit flags: kTextCenter (1) centre the pair, kTextRight (2) right; else left.
Rect drawValueWithUnit(TextPen& pen, const Rect& box, const os::String& value, const os::String& unit,
                       Font& valueFont, Font& unitFont, Color colour, Color shadowColour, Color outlineColour,
                       std::uint32_t flags, bool stackedUnit, bool measureOnly);
// Values and units come as two separate lists, and there is no stacked form here, unlike in
// drawValueWithUnit.
Rect drawValueUnitPairs(TextPen& pen, const Rect& box, const os::Vector<os::String>& values,
                        const os::Vector<os::String>& units, Font& valueFont, Font& unitFont, Color colour,
                        Color shadowColour, Color outlineColour, std::uint32_t flags, bool measureOnly);
}  // namespace graphics
