// Drawing helpers that the list rows of every screen share: a text cut to a
// width, an icon beside a text, rows of a label with values, of a title with
// one or two lines below it, of an icon with up to three texts, text in a
// style record, and the colour boxes rows show for skin colours.
//
// Texts are laid out by the layout passed in (tests pass one with fixed
// metrics); fonts come from the loaded skin, and a helper whose font the
// skin does not have draws nothing.  Right-to-left interface languages
// mirror the rows: icons on the right, texts aligned right.  Application
// thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"
#include "ui/layouts/TextLabel.h"

namespace graphics {
class Canvas;
class Font;
class Image;
class TextLayoutBase;
}  // namespace graphics

namespace ui {

// The skin fonts of the row helpers.
inline constexpr std::int32_t kRowValueFont = 8;     // "SmallBoldFont"
inline constexpr std::int32_t kRowLabelFont = 57;    // "ListItemLabelFont"
inline constexpr std::int32_t kRowDetailFont = 58;   // "ListItemDescriptionFont"
inline constexpr std::int32_t kRowThirdFont = 59;    // "ListItemDistanceFont"
inline constexpr std::int32_t kDefaultTextFont = 4;  // "Font"

// text, or its longest prefix that fits width with ".." appended when text is
// wider than width; ".." alone when not even one unit fits.
os::String elideText(const os::String& text, graphics::Font& font, std::int32_t width);

// The icon (when not null) at the left of rect, centred vertically, and the
// text in the rest of rect, centred vertically.
void drawIconText(graphics::Canvas& canvas, const Rect& rect, graphics::Image* icon, const os::String& text,
                  graphics::TextLayoutBase& layout, graphics::Font& font, graphics::Color colour);
// drawIconText with the icon taken from the image cache; kind 0 draws no icon.
void drawIconTextSpec(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec& icon,
                      const os::String& text, graphics::TextLayoutBase& layout, graphics::Font& font,
                      graphics::Color colour);
// The size drawIconText fills: width as given, height the larger of the
// text's (laid out in the width the icon leaves) and the icon's.
Size measureIconText(graphics::Image* icon, const os::String& text, graphics::TextLayoutBase& layout,
                     graphics::Font& font, std::int32_t width);
// drawIconText with the font's space width between the icon and the text.
void drawIconObject(graphics::Canvas& canvas, const Rect& rect, graphics::Image* icon, const os::String& text,
                    graphics::TextLayoutBase& layout, graphics::Font& font, graphics::Color colour);

// Colour boxes of rows: a square (height x height) filled with one colour.
class SkinStyles {
public:
    // Finds a skin colour by its name; false when the skin has none of that name.
    using ColourLookup = bool (*)(const os::String& name, graphics::Color& colour);

    // Installed by the skin; without one every name is unknown.
    static void setColourLookup(ColourLookup lookup) { lookup_ = lookup; }
    static ColourLookup colourLookup() { return lookup_; }
    // The skin has a colour of that name.
    static bool knowsColour(const os::String& name) {
        graphics::Color colour = 0;
        return lookup_ != nullptr && lookup_(name, colour);
    }
    // The box of a named colour; an unknown name takes the colour "default"
    // (transparent when that is unknown too).  Height 0: the height of the
    // skin's default font.
    static void boxSpec(const os::String& colourName, graphics::ImageSpec& box, std::int32_t height);
    // The box of one of the skin's two built-in colours; an index outside 0..1
    // takes the first.
    static void boxSpecForColor(std::int32_t index, graphics::ImageSpec& box, std::int32_t height);

private:
    static inline ColourLookup lookup_ = nullptr;
};

// The texts of a value row: "value unit", and an optional second pair
// shown after a separator.
struct ValueRowTexts {
    os::String label;
    os::String value;
    os::String unit;
    os::String value2;
    os::String unit2;
};

// A label at the left and the values at the right of rect; when label and
// values do not fit side by side the values go on a second line below the
// label.  Null canvas: measure only.  The height the row takes.
std::int32_t drawValueRow(graphics::Canvas* canvas, const Rect& rect, const ValueRowTexts& texts,
                          graphics::TextLayoutBase& layout, const TextColors& labelColours,
                          const TextColors& valueColours);
// A title line with a text line below it.  Null canvas: measure only.  The
// height taken.
std::int32_t drawTitledRow(graphics::Canvas* canvas, const Rect& rect, const os::String& title,
                           const os::String& text, graphics::TextLayoutBase& layout,
                           const TextColors& colours);
// A title line with two text lines below it; an empty text takes no line.
std::int32_t drawSubtitledRow(graphics::Canvas* canvas, const Rect& rect, const os::String& title,
                              const os::String& subtitle, const os::String& text,
                              graphics::TextLayoutBase& layout, const TextColors& colours);

class ListRow {
public:
    // The icon at the natural size of its picture at the left of rect,
    // centred vertically, and the non-empty texts stacked in the list fonts
    // to its right, the block centred vertically.
    static void drawIconRow(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec& icon,
                            const os::String (&texts)[3], graphics::TextLayoutBase& layout,
                            const TextColors& colours);
};

// Colours and alignment (the text flags kTextCenter, kTextRight, kTextMiddle,
// kTextBottom) of drawStyledText.
struct TextStyle {
    TextColors colours;
    std::uint32_t alignment = 0;
};

// text in rect in the skin font fontIndex.  tabs > 0: each tab becomes that
// many spaces.  Null layout: a plain one-run layout.
void drawStyledText(graphics::Canvas& canvas, const Rect& rect, const os::String& text,
                    const TextStyle& style, std::int32_t fontIndex, std::int32_t tabs,
                    graphics::TextLayoutBase* layout = nullptr);

// A list row's record.
struct ListRowData {
    std::int32_t id = 0;
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
    os::String text;
    std::int32_t value = 0;

    void copy(const ListRowData& from);
};

}  // namespace ui
