/*
 * Lays out a block of up to three texts beside an icon box: a main text at the top, a secondary
 * text at the bottom and a third in the bottom right corner. With measureOnly set, the bottom of
 * the box is moved to the height the block needs and nothing is painted; otherwise the lower texts
 * are drawn first and the main text gets the height the secondary leaves. The drawExWith functions
 * paint an image or icon and pass its size plus spacing on as the icon box. The layouts belong to
 * the caller and hold the box last set on them, so a box is set before a layout measures or draws.
 */
#include <algorithm>

#include "base/text/Locale.h"
#include "base/text/String.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"

namespace graphics {

namespace {

// The main layout's inset box sits at the start of the lines (the icon); the secondary
// layout's at the end of its last lines (the corner text).
constexpr std::int32_t kIconBoxMode = 5;
constexpr std::int32_t kCornerBoxMode = 10;
// The corner text is centred vertically in its rectangle and never clipped.
constexpr std::uint32_t kCornerFlags = kTextMiddle | kTextNoClip;
// The literal 2 passed with this string below is its length without the terminating zero, so the
// two have to change together.
constexpr char16_t kEllipsis[] = u"..";

// Without a current skin the unit is 0 and the block is laid out without gaps.
std::int32_t spacingUnit() {
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    return skin ? skin->logPixel() : 0;
}

bool isRightToLeft() { return os::Locale::instance().isRightToLeft(); }

// The parts of a block that are there to lay out.
struct BlockParts {
    bool secondary;
    bool third;
};

// The flags also tell that the pointers may be dereferenced: a text counts only if its font is
// there, and the secondary one needs a layout as well because it wraps.
BlockParts partsOf(const TextBlockTexts& texts) {
    return {!texts.secondaryText.isEmpty() && texts.secondaryFont != nullptr &&
                texts.secondaryLayout != nullptr,
            !texts.thirdText.isEmpty() && texts.thirdFont != nullptr};
}

// A missing third text measures 0 x 0, so the sums and maxima built on it need no case of their
// own.
TextSize thirdSize(const TextBlockTexts& texts, const BlockParts& parts) {
    if (!parts.third) return {};
    return texts.thirdFont->measureText(texts.thirdText.begin, texts.thirdText.length(), true);
}

// The secondary text flows around the corner text: its last lines end a box width earlier.
void setCornerBox(TextLayout& layout, const TextSize& third, std::int32_t gap, bool hasThird) {
    // The empty box matters: the layout may still hold the one from an earlier block. A 40 x 12
    // corner text with a gap of 2 reserves 42 x 14.
    layout.setBox(hasThird ? TextSize{third.width + gap, third.height + gap} : TextSize{}, kCornerBoxMode);
}

std::int32_t measuredHeight(TextLayout& layout, const TextRange& text, Font& font, std::int32_t width,
                            std::int32_t height) {
    // Goes in as the room available and comes back as the space the text takes.
    TextSize size{width, height};
    layout.measure(text, font, size, 0);
    return size.height;
}

// Has to follow the same stacking as drawBlock, or measured rows no longer match the drawn ones.
void measureBlock(Rect& box, const TextSize& iconBox, const TextBlockTexts& texts, const BlockParts& parts,
                  std::int32_t gap) {
    const std::int32_t width = box.x1 - box.x0;
    const std::int32_t height = box.y1 - box.y0;
    Font& mainFont = *texts.mainFont;
    const std::int32_t lineHeight = mainFont.lineHeight();

    texts.mainLayout->setBox(iconBox, kIconBoxMode);
    std::int32_t mainHeight = measuredHeight(*texts.mainLayout, texts.mainText, mainFont, width, height);
    // A tall icon pushes a wrapped main text down when lower texts follow (see the drawing).
    if (lineHeight < iconBox.height && iconBox.height < mainHeight && (parts.secondary || parts.third)) {
        // With 12 px lines, a 20 px icon and four lines of main text, 48 becomes 56.
        mainHeight += iconBox.height - lineHeight;
    }
    const std::int32_t upper = std::max(iconBox.height, mainHeight);

    const TextSize third = thirdSize(texts, parts);
    std::int32_t lower = 0;
    std::int32_t rest = third.height;
    if (parts.secondary) {
        setCornerBox(*texts.secondaryLayout, third, gap, parts.third);
        const std::int32_t secondary =
            measuredHeight(*texts.secondaryLayout, texts.secondaryText, *texts.secondaryFont, width, height);
        // The secondary and corner texts share one strip, so the taller one counts; rest is then
        // cleared to keep the corner text from being added twice.
        lower = std::max(third.height, secondary) + gap;
        rest = 0;
    }
    // Without a secondary text, the corner text first uses the space left under the main text by a
    // tall icon: main 12, icon 40 and corner 12 give max(12 - 40 + 12, 0) = 0, so the height stays
    // 40. Without the icon the term is 12 and the height 24.
    box.y1 = box.y0 + std::max(rest - upper + mainHeight, 0) + lower + upper;
}

void drawBlock(Canvas& canvas, const Rect& box, const TextSize& iconBox, const TextBlockTexts& texts,
               const BlockParts& parts, std::int32_t gap) {
    const std::int32_t width = box.x1 - box.x0;
    Font& mainFont = *texts.mainFont;
    const std::int32_t lineHeight = mainFont.lineHeight();
    const BlockColours& colours = texts.colours;

    const TextSize third = thirdSize(texts, parts);
    if (parts.third) {
        drawTextWithColoursConverted(*texts.thirdFont, canvas, texts.thirdText.begin,
                                     texts.thirdText.length(),
                                     Rect(box.x1 - third.width, box.y1 - third.height, box.x1, box.y1),
                                     kCornerFlags, colours.third.text, colours.third.shadow,
                                     colours.third.outline);
    }

    std::int32_t mainBottom = box.y1;
    if (parts.secondary) {
        TextLayout& layout = *texts.secondaryLayout;
        Font& font = *texts.secondaryFont;
        setCornerBox(layout, third, gap, parts.third);
        const std::int32_t secondary =
            measuredHeight(layout, texts.secondaryText, font, width, box.y1 - box.y0);
        std::int32_t y = box.y1 - std::max(third.height, secondary);
        // The strip has to stay below the icon plus a gap and below the first main line, whichever
        // reaches lower.
        const std::int32_t lowest = box.y0 + std::max(iconBox.height + gap, lineHeight);
        TextRange shown = texts.secondaryText;
        // Declared outside the branch because shown may point into it until the text has been
        // drawn.
        os::String cut;
        bool visible = true;
        if (y < lowest) {
            // No room under the main line: one line of it, shortened, or nothing.
            y = lowest;
            visible = y + font.lineHeight() <= box.y1;
            if (visible) {
                // Leaves room for the dots, the corner text and the gap: at 200 px with 10 px
                // characters, a gap of 2 and no corner text, 200 - 20 - 0 - 2 = 178 px hold 17
                // characters.
                const std::int32_t room = width - font.measureRun(kEllipsis, 2).width - third.width - gap;
                const char16_t* fit = font.fitText(shown.begin, room, shown.length());
                cut.assign(shown.begin, static_cast<std::uint32_t>(fit - shown.begin));
                cut.appendChars(kEllipsis, 2);
                shown = TextRange(cut);
            }
        }
        if (visible) {
            layout.drawOnCanvas(canvas, Rect(box.x0, y, box.x1, box.y1), font, colours.secondary.text,
                                colours.secondary.shadow, colours.secondary.outline, shown, 0);
        }
        // The main text ends where the strip starts, even if the secondary text was left out for
        // lack of room.
        mainBottom = y;
    }

    TextLayout& layout = *texts.mainLayout;
    const std::uint32_t direction = isRightToLeft() ? std::uint32_t{kTextRight} : 0u;
    layout.setBox(iconBox, kIconBoxMode);
    Rect rect(box.x0, box.y0, box.x1, mainBottom);
    std::uint32_t flags = direction | kTextMiddle;
    const std::int32_t mainHeight =
        measuredHeight(layout, texts.mainText, mainFont, width, mainBottom - box.y0);
    if (mainHeight > iconBox.height && (parts.secondary || parts.third)) {
        // Taller than the icon with texts below: from the top, and under a tall icon the
        // lines begin below it but for the one line beside its foot.
        flags = direction;
        if (iconBox.height > lineHeight) {
            // A 40 px icon and 12 px lines move the top down by 28. The one-line box set next
            // replaces the full icon box, which would also indent lines that are already below the
            // icon.
            rect.y0 += iconBox.height - lineHeight;
            layout.setBox(TextSize{iconBox.width, lineHeight}, kIconBoxMode);
        }
    }
    layout.drawOnCanvas(canvas, rect, mainFont, colours.main.text, colours.main.shadow, colours.main.outline,
                        texts.mainText, flags);
}

}  // namespace

void TextLayout::drawEx(Canvas& canvas, Rect& box, const TextSize& iconBox, const TextBlockTexts& texts,
                        bool measureOnly) {
    // The box stays untouched here, so a row being measured keeps the height it came with.
    if (texts.mainFont == nullptr || texts.mainLayout == nullptr) return;
    const BlockParts parts = partsOf(texts);
    const std::int32_t gap = spacingUnit() * texts.gapCount;
    if (measureOnly) {
        measureBlock(box, iconBox, texts, parts, gap);
    } else {
        drawBlock(canvas, box, iconBox, texts, parts, gap);
    }
}

void drawExWithImage(Canvas& canvas, Rect& box, Image* image, std::uint8_t alpha, const TextBlockTexts& texts,
                     bool measureOnly, std::int32_t margin) {
    TextSize iconBox;
    if (image != nullptr) {
        const Point size = image->size();
        if (!measureOnly) canvas.drawImage(*image, Point{box.x0, box.y0}, alpha, 1);
        iconBox = {size.x + margin, size.y + margin};
    }
    TextLayout::drawEx(canvas, box, iconBox, texts, measureOnly);
}

// The cell keeps its place without an image, but then without the margin: a 30 x 24 cell with a
// margin of 4 reserves 34 x 28 with an image and 30 x 24 without.
void drawExWithImageInCell(Canvas& canvas, Rect& box, Image* image, std::int32_t cellWidth,
                           std::int32_t cellHeight, std::uint8_t alpha, const TextBlockTexts& texts,
                           bool measureOnly, std::int32_t margin) {
    TextSize iconBox{cellWidth, cellHeight};
    if (image != nullptr) {
        if (!measureOnly) {
            const Point size = image->size();
            // A 20 x 16 image in a 30 x 24 cell is shifted by 5 and 4; one larger than the cell
            // sticks out on both sides.
            canvas.drawImage(*image,
                             Point{box.x0 + (cellWidth - size.x) / 2, box.y0 + (cellHeight - size.y) / 2},
                             alpha, 1);
        }
        iconBox = {cellWidth + margin, cellHeight + margin};
    }
    TextLayout::drawEx(canvas, box, iconBox, texts, measureOnly);
}

void drawExWithPoiIcon(Canvas& canvas, Rect& box, std::int32_t iconSet, std::int32_t iconIndex,
                       std::int32_t iconArg1, std::int32_t iconArg2, const TextBlockTexts& texts,
                       bool measureOnly, std::int32_t margin) {
    TextSize iconBox;
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    if (skin && texts.mainFont != nullptr) {
        const Point size = skin->poiIconSize();
        // One space of the main font separates icon and text, so the margin counts just towards
        // the measured height.
        const std::int32_t besideIcon = size.x + texts.mainFont->spaceWidth();
        if (measureOnly) {
            iconBox = {besideIcon, size.y + margin};
        } else {
            // Alone beside a one-line main text, the icon sits in the middle of the row.
            std::int32_t y = box.y0;
            const bool oneLine =
                texts.mainFont->measureText(texts.mainText.begin, texts.mainText.length(), true).width <=
                box.x1 - box.x0 - besideIcon;
            // In a 40 px box a 16 px icon moves down by 12. A third text does not prevent this,
            // unlike in drawExWithSkinIcon.
            if (!partsOf(texts).secondary && oneLine) y += (box.y1 - box.y0 - size.y) / 2;
            // If the icon is not drawn, the icon box stays empty and the texts take the full
            // width.
            if (skin->drawPoiIcon(canvas, iconSet, iconIndex, iconArg1, iconArg2, box.x0, y, size.x,
                                  size.y)) {
                iconBox = {besideIcon, size.y};
            }
        }
    }
    TextLayout::drawEx(canvas, box, iconBox, texts, measureOnly);
}

void drawExWithSkinIcon(Canvas& canvas, Rect& box, std::uint16_t iconId, const TextBlockTexts& texts,
                        bool measureOnly, std::int32_t margin) {
    TextSize iconBox;
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    if (skin) {
        const Point size = skin->smallIconSize();
        // Measuring cannot tell whether the icon will be drawn, so it counts as drawn.
        bool drawn = measureOnly;
        if (!measureOnly) {
            const BlockParts parts = partsOf(texts);
            std::int32_t y = box.y0;
            if (!parts.secondary && !parts.third) y += (box.y1 - box.y0 - size.y) / 2;
            drawn = skin->drawImageById(canvas, box.x0, y, iconId);
        }
        if (drawn) iconBox = {size.x + margin, size.y + margin};
    }
    TextLayout::drawEx(canvas, box, iconBox, texts, measureOnly);
}

}  // namespace graphics
