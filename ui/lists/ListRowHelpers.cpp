/*
 * Row drawing is built from a few private pieces: measureLine and drawLine handle single lines,
 * leadingBox and trailingRest split a row for the reading direction, and stackTexts piles lines
 * up. The helpers that accept a null canvas run the same layout code for measuring and drawing, so
 * a height obtained first matches what is drawn later with the same rect, texts and skin. Fonts,
 * pictures and the logical pixel size are looked up on each call, so nothing here is kept between
 * calls except the colour lookup installed in SkinStyles.
 */
#include "ui/lists/ListRowHelpers.h"

#include <algorithm>

#include "base/text/Locale.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListAdapter.h"

namespace ui {

namespace {

using graphics::Font;
using graphics::TextLayoutBase;

bool rightToLeft() { return os::Locale::instance().isRightToLeft(); }

Font* skinFont(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(index) : nullptr;
}

graphics::TextSize measureLine(TextLayoutBase& layout, Font& font, const os::String& text) {
    graphics::TextSize size;
    // An empty text keeps the default TextSize and never reaches the layout, so callers can add
    // its size up like any other.
    if (text.isEmpty()) return size;
    layout.measureString(text, font, size, graphics::kTextSingleLine);
    return size;
}

void drawLine(graphics::Canvas& canvas, TextLayoutBase& layout, Font& font, const Rect& rect,
              const os::String& text, const TextColors& colours, std::uint32_t flags) {
    // A box without area is skipped too, for example when an icon or the values have used up the
    // whole width.
    if (text.isEmpty() || rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    layout.drawString(pen, rect, font, colours.text, colours.shadow, colours.outline, text,
                      flags | graphics::kTextSingleLine);
}

// The horizontal alignment of row texts: right in a right-to-left language.
std::uint32_t sideFlag() { return rightToLeft() ? std::uint32_t{graphics::kTextRight} : 0u; }

// The part of row that a box of width at the leading side takes, and the rest.
Rect leadingBox(const Rect& row, std::int32_t width) {
    // For a row from x 0 to 100 and width 20 this gives 0 to 20, or 80 to 100 when mirrored.
    // trailingRest must be called with the same width to get exactly the remainder.
    return rightToLeft() ? Rect(row.x1 - width, row.y0, row.x1, row.y1)
                         : Rect(row.x0, row.y0, row.x0 + width, row.y1);
}
Rect trailingRest(const Rect& row, std::int32_t width) {
    return rightToLeft() ? Rect(row.x0, row.y0, row.x1 - width, row.y1)
                         : Rect(row.x0 + width, row.y0, row.x1, row.y1);
}

void iconAndText(graphics::Canvas& canvas, const Rect& rect, graphics::Image* icon, const os::String& text,
                 TextLayoutBase& layout, Font& font, graphics::Color colour, std::int32_t gap) {
    // Stays 0 without an icon, so the text then starts at the row's edge and no gap is left.
    std::int32_t taken = 0;
    if (icon) {
        const graphics::Point size = icon->size();
        const Rect box = leadingBox(rect, size.x);
        // Centred by the height difference: a 24 high icon in a 40 high rect starts 8 below its
        // top. A taller icon gets a negative offset and sticks out equally above and below.
        canvas.drawImage(*icon, {box.x0, rect.y0 + (rect.height() - size.y) / 2}, 255, 1);
        taken = size.x + gap;
    }
    const Rect textBox = trailingRest(rect, taken);
    drawLine(canvas, layout, font, textBox, text, TextColors{colour, 0, 0},
             graphics::kTextMiddle | sideFlag());
}

// Takes a prefix length, not an index: it returns the last unit of the first count units, and 0
// for an empty prefix.
char16_t lastUnit(const os::String& text, std::uint32_t count) { return count ? *text.charAt(count - 1) : 0; }

}  // namespace

// Tries prefixes from the longest down and measures each one as a whole run, so the first that
// fits is the longest. With width 50 and dots 6 wide, a prefix may take up to 44. The dots alone
// are returned without a width check, so the result can be wider than a very small width.
os::String elideText(const os::String& text, Font& font, std::int32_t width) {
    const std::uint32_t length = text.length();
    if (length == 0 || font.measureRun(text.c_str(), static_cast<std::int32_t>(length)).width <= width)
        return text;
    const os::String dots(u"..");
    const std::int32_t dotsWidth = font.measureRun(dots.c_str(), 2).width;
    // Starts one unit short because the full text was already found too wide.
    for (std::uint32_t count = length - 1; count > 0; --count) {
        // A cut between the halves of a surrogate pair would leave half a character.
        if (lastUnit(text, count) >= 0xD800 && lastUnit(text, count) <= 0xDBFF) continue;
        if (font.measureRun(text.c_str(), static_cast<std::int32_t>(count)).width + dotsWidth <= width)
            return text.substr(0, count).concat(dots);
    }
    return dots;
}

void drawIconText(graphics::Canvas& canvas, const Rect& rect, graphics::Image* icon, const os::String& text,
                  TextLayoutBase& layout, Font& font, graphics::Color colour) {
    iconAndText(canvas, rect, icon, text, layout, font, colour, 0);
}

void drawIconTextSpec(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec& icon,
                      const os::String& text, TextLayoutBase& layout, Font& font, graphics::Color colour) {
    // Holds the cached image until the drawing below is done. It stays null for kind 0 or without
    // a cache, and then the text takes the whole rect.
    os::RefPtr<graphics::SharedImage> image;
    if (icon.kind != 0) {
        if (graphics::ImageCache* cache = Toolkit::imageCache()) image = cache->get(icon, 1);
    }
    iconAndText(canvas, rect, image.get(), text, layout, font, colour, 0);
}

Size measureIconText(graphics::Image* icon, const os::String& text, TextLayoutBase& layout, Font& font,
                     std::int32_t width) {
    const graphics::Point iconSize = icon ? icon->size() : graphics::Point{0, 0};
    // The width goes in as the limit for the layout: 200 with a 24 wide icon leaves 176. An icon
    // wider than the row gives 0 rather than a negative width.
    graphics::TextSize textSize{std::max(0, width - iconSize.x), 0};
    if (!text.isEmpty()) layout.measureString(text, font, textSize, 0);
    return Size{width, std::max(textSize.height, iconSize.y)};
}

void drawIconObject(graphics::Canvas& canvas, const Rect& rect, graphics::Image* icon, const os::String& text,
                    TextLayoutBase& layout, Font& font, graphics::Color colour) {
    // The gap is passed as 0 without an icon, matching iconAndText, which counts a gap only beside
    // an icon.
    iconAndText(canvas, rect, icon, text, layout, font, colour, icon ? font.spaceWidth() : 0);
}

// --- SkinStyles --------------------------------------------------------------------------------

namespace {

void fillBox(graphics::ImageSpec& box, graphics::Color colour, std::int32_t height) {
    // Any height of 0 or below falls back to the default font's height, so the box is never empty
    // because of the argument.
    if (height <= 0) height = skinFontHeight(kDefaultTextFont);
    const graphics::Point size{height, height};
    // Both ends of the gradient get the same colour, which makes the fill flat.
    box = graphics::ImageSpec::gradientBox(size, colour, colour, 0, 0, 1, 0);
}

}  // namespace

void SkinStyles::boxSpec(const os::String& colourName, graphics::ImageSpec& box, std::int32_t height) {
    graphics::Color colour = 0;
    // The second lookup runs only if the first fails. When both fail the colour is set back to 0,
    // so whatever a failed lookup may have written is dropped; without a lookup it is still 0 from
    // above.
    if (lookup_ && !lookup_(colourName, colour) && !lookup_(os::String(u"default"), colour)) colour = 0;
    fillBox(box, colour, height);
}

void SkinStyles::boxSpecForColor(std::int32_t index, graphics::ImageSpec& box, std::int32_t height) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Only 1 selects the second colour; 0, -1 and 5 all select the first.
    const std::int32_t which = index == 1 ? 1 : 0;
    fillBox(box, skin ? skin->colourSetLead(which) : 0, height);
}

// --- Rows --------------------------------------------------------------------------------------

std::int32_t drawValueRow(graphics::Canvas* canvas, const Rect& rect, const ValueRowTexts& texts,
                          TextLayoutBase& layout, const TextColors& labelColours,
                          const TextColors& valueColours) {
    Font* labelFont = skinFont(kRowLabelFont);
    Font* valueFont = skinFont(kRowValueFont);
    // Both fonts are required even when the row has only a label, and a missing one makes the row
    // 0 high.
    if (!labelFont || !valueFont) return 0;
    auto joined = [](const os::String& value, const os::String& unit) {
        // A unit without a value shows nothing: "5" and "km" give "5 km", while "" and "km" give
        // "".
        if (value.isEmpty() || unit.isEmpty()) return value;
        return value.concatChar(u' ').concat(unit);
    };
    const os::String first = joined(texts.value, texts.unit);
    const os::String second = joined(texts.value2, texts.unit2);
    const graphics::TextSize labelSize = measureLine(layout, *labelFont, texts.label);
    const graphics::TextSize firstSize = measureLine(layout, *valueFont, first);
    const graphics::TextSize secondSize = measureLine(layout, *valueFont, second);

    const graphics::Picture separator =
        second.isEmpty() ? graphics::Picture() : loadPicture(graphics::img::kNpVertSeparator);
    // Four logical pixels, and at least 4 even if the skin reports a size of 0.
    const std::int32_t gap = std::max(1, skinLogPixel()) * 4;
    // The separator has a gap on both sides: 2 wide with gap 4 takes 10. With values 40 and 30
    // wide, valuesWidth becomes 80.
    const std::int32_t separatorWidth = second.isEmpty() ? 0 : separator.naturalWidth + 2 * gap;
    const std::int32_t valuesWidth = firstSize.width + separatorWidth + secondSize.width;
    const std::int32_t valuesHeight = std::max(firstSize.height, secondSize.height);
    const bool anyValue = valuesWidth > 0;
    // A label 60 wide with gap 4 and values 80 wide needs 144, so a rect of 150 keeps one line and
    // one of 140 uses two. If the label or the values are missing there is nothing to set side by
    // side, and one line is used whatever the width.
    const bool oneLine =
        !anyValue || texts.label.isEmpty() || labelSize.width + gap + valuesWidth <= rect.width();

    Rect labelRect = rect;
    Rect valuesRect = rect;
    std::int32_t height;
    if (oneLine) {
        height = std::max(labelSize.height, valuesHeight);
        // Both parts get the height of the taller one, so centring each vertically lines them up.
        labelRect.y1 = valuesRect.y1 = rect.y0 + height;
        if (anyValue) {
            // Taken off the label's trailing side so that its box ends one gap before the values.
            const std::int32_t reserved = valuesWidth + gap;
            labelRect = rightToLeft() ? Rect(rect.x0 + reserved, rect.y0, rect.x1, labelRect.y1)
                                      : Rect(rect.x0, rect.y0, rect.x1 - reserved, labelRect.y1);
        }
    } else {
        // The values take a line of their own below the label, half a gap apart.
        labelRect.y1 = rect.y0 + labelSize.height;
        // With y0 0, gap 4, a label 20 high and values 16 high, the values run from 22 to 38 and
        // the row is 38 high.
        valuesRect.y0 = labelRect.y1 + gap / 2;
        valuesRect.y1 = valuesRect.y0 + valuesHeight;
        height = valuesRect.y1 - rect.y0;
    }
    // Measuring ends here, after the height is final and before anything touches the canvas.
    if (!canvas) return height;

    drawLine(*canvas, layout, *labelFont, labelRect, texts.label, labelColours,
             graphics::kTextMiddle | sideFlag());
    if (!anyValue) return height;
    // In reading order, ending at the trailing edge: the first value, the
    // separator, the second value.
    const bool rtl = rightToLeft();
    // A cursor that place() moves in reading order. With the rect from 0 to 150 and the widths
    // above, it starts at 70: first value 70 to 110, separator 114 to 116, second value 120 to
    // 150. Mirrored, it starts at 80 and moves left, and the second value ends at 0.
    std::int32_t x = rtl ? valuesRect.x0 + valuesWidth : valuesRect.x1 - valuesWidth;
    // Returns the box of the given width at the cursor and moves the cursor past it; the calls
    // that ignore the result only skip a gap.
    auto place = [&](std::int32_t width) {
        Rect box = rtl ? Rect(x - width, valuesRect.y0, x, valuesRect.y1)
                       : Rect(x, valuesRect.y0, x + width, valuesRect.y1);
        x = rtl ? x - width : x + width;
        return box;
    };
    const Rect firstRect = place(firstSize.width);
    // No side flag is needed, since the box is exactly as wide as the measured text.
    drawLine(*canvas, layout, *valueFont, firstRect, first, valueColours, graphics::kTextMiddle);
    if (second.isEmpty()) return height;
    place(gap);
    const Rect separatorRect = place(separator.naturalWidth);
    drawFrameBox(*canvas, separatorRect, graphics::img::kNpVertSeparator);
    place(gap);
    const Rect secondRect = place(secondSize.width);
    drawLine(*canvas, layout, *valueFont, secondRect, second, valueColours, graphics::kTextMiddle);
    return height;
}

namespace {

// Lines of texts in the list fonts from top, the empty ones left out; the
// height they take.
std::int32_t stackTexts(graphics::Canvas* canvas, const Rect& rect, const os::String* texts,
                        std::uint32_t count, TextLayoutBase& layout, const TextColors& colours) {
    // The font belongs to the position in texts, not to the line on screen: with an empty second
    // text, the third moves up a line but keeps kRowThirdFont.
    static constexpr std::int32_t kFonts[3] = {kRowLabelFont, kRowDetailFont, kRowThirdFont};
    std::int32_t y = rect.y0;
    // The bound of 3 keeps i inside kFonts whatever count is.
    for (std::uint32_t i = 0; i < count && i < 3; ++i) {
        if (texts[i].isEmpty()) continue;
        Font* font = skinFont(kFonts[i]);
        // A text whose font is missing takes no height either, so the lines below close up.
        if (!font) continue;
        const std::int32_t lineHeight = measureLine(layout, *font, texts[i]).height;
        // y advances with or without a canvas, which lets drawIconRow measure the block first and
        // then draw it at the same height.
        if (canvas)
            drawLine(*canvas, layout, *font, Rect(rect.x0, y, rect.x1, y + lineHeight), texts[i], colours,
                     sideFlag());
        y += lineHeight;
    }
    return y - rect.y0;
}

}  // namespace

std::int32_t drawTitledRow(graphics::Canvas* canvas, const Rect& rect, const os::String& title,
                           const os::String& text, TextLayoutBase& layout, const TextColors& colours) {
    const os::String texts[2] = {title, text};
    // The lines start at the top of rect and are not centred in it; rect's bottom plays no part.
    return stackTexts(canvas, rect, texts, 2, layout, colours);
}

std::int32_t drawSubtitledRow(graphics::Canvas* canvas, const Rect& rect, const os::String& title,
                              const os::String& subtitle, const os::String& text, TextLayoutBase& layout,
                              const TextColors& colours) {
    const os::String texts[3] = {title, subtitle, text};
    return stackTexts(canvas, rect, texts, 3, layout, colours);
}

void ListRow::drawIconRow(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec& icon,
                          const os::String (&texts)[3], TextLayoutBase& layout, const TextColors& colours) {
    std::int32_t iconWidth = 0;
    if (icon.kind != 0) {
        const graphics::Picture picture = loadPicture(icon);
        iconWidth = picture.naturalWidth;
        // The picture keeps its natural height and is centred in the row, so drawFrameBox gets a
        // box of the natural size rather than one stretched to the row.
        const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
        const Rect box = leadingBox(rect, iconWidth);
        drawFrameBox(canvas, Rect(box.x0, top, box.x1, top + picture.naturalHeight), icon);
        // Added only after the icon's box is taken, so the gap widens the distance to the text and
        // not the picture: 24 wide at logical pixel 1 gives a box of 24 and text from 28.
        iconWidth += std::max(1, skinLogPixel()) * 4;
    }
    const Rect textArea = trailingRest(rect, iconWidth);
    // The first pass only measures, because the top of the block depends on its total height: a
    // block 40 high in an area 60 high starts 10 down.
    const std::int32_t height = stackTexts(nullptr, textArea, texts, 3, layout, colours);
    const std::int32_t top = textArea.y0 + (textArea.height() - height) / 2;
    stackTexts(&canvas, Rect(textArea.x0, top, textArea.x1, top + height), texts, 3, layout, colours);
}

// Alignment comes from the style alone; unlike the row helpers above, this one does not mirror for
// right-to-left languages.
void drawStyledText(graphics::Canvas& canvas, const Rect& rect, const os::String& text,
                    const TextStyle& style, std::int32_t fontIndex, std::int32_t tabs,
                    TextLayoutBase* layout) {
    Font* font = skinFont(fontIndex);
    if (!font || text.isEmpty()) return;
    os::String shown = text;
    // The text is rebuilt only if there is a tab to replace; with tabs 0 or less, tabs go to the
    // layout as they are.
    if (tabs > 0 && text.find(u'\t') >= 0) {
        shown = os::String();
        for (std::uint32_t i = 0; i < text.length(); ++i) {
            const char16_t c = *text.charAt(i);
            if (c != u'\t') {
                shown.appendChar(c);
                continue;
            }
            // A fixed number of spaces, not a jump to a tab stop: with tabs 4, "a", tab, "b"
            // becomes "a", four spaces, "b", wherever the tab stands.
            for (std::int32_t n = 0; n < tabs; ++n) shown.appendChar(u' ');
        }
    }
    // Declared in the function's scope because drawer may refer to it until the drawing is done.
    TextLayoutBase plain;
    TextLayoutBase& drawer = layout ? *layout : plain;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    drawer.drawString(pen, rect, *font, style.colours.text, style.colours.shadow, style.colours.outline,
                      shown, style.alignment);
}

// Copies field by field, so a field added to ListRowData must be added here as well. Copying a
// record onto itself changes nothing.
void ListRowData::copy(const ListRowData& from) {
    if (&from == this) return;
    id = from.id;
    flag1 = from.flag1;
    flag2 = from.flag2;
    text = from.text;
    value = from.value;
}

}  // namespace ui
