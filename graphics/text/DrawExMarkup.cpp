// A list row whose secondary and third texts carry markup.
#include "base/text/Locale.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/RichText.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"

namespace graphics {

namespace {

// A missing font or an empty text gives 0 x 0, which drops that part out of the sums below.
TextSize oneLine(Font* font, const TextRange& text) {
    if (font == nullptr || text.isEmpty()) return {};
    return font->measureText(text.begin, text.length(), true);
}

// A std::uint32_t copy, so that both arms of the conditionals below have one type.
constexpr std::uint32_t kTextRightFlag = kTextRight;

std::int32_t atLeastZero(std::int32_t v) { return v > 0 ? v : 0; }

// Puts the layout back on the document it had when the call began, on every
// way out: the parsed documents die with the call.
class DocumentRestorer {
public:
    explicit DocumentRestorer(RichTextLayout* layout)
        : layout_(layout),
          document_(layout ? layout->document() : nullptr),
          textBase_(layout ? layout->textBase() : nullptr),
          fontTable_(layout ? layout->fontTable() : nullptr) {}
    // Has to run while the parsed documents still exist, so the restorer lives in a block inside
    // their scope.
    ~DocumentRestorer() {
        if (layout_) layout_->setDocument(document_, textBase_, fontTable_);
    }
    // A copy would put the saved document back a second time, at some later point.
    DocumentRestorer(const DocumentRestorer&) = delete;
    DocumentRestorer& operator=(const DocumentRestorer&) = delete;

private:
    RichTextLayout* layout_;
    const RichTextDocument* document_;
    const char16_t* textBase_;
    const RichFontTable* fontTable_;
};

}  // namespace

// Sets the two lower texts beside the main text if the widths allow it, else stacks them under it,
// and drops both when the height is too small. It draws without a measuring mode: the box is not
// resized to what the texts need.
void drawExMarkup(Canvas& canvas, Rect& box, const TextSize& iconBox, const TextRange& mainText,
                  Font* mainFont, TextLayout* mainLayout, const os::String& secondaryMarkup,
                  Font* secondaryFont, RichTextLayout* richLayout, const os::String& thirdMarkup,
                  Font* thirdFont, const BlockColours& colours, std::int32_t gapCount) {
    std::int32_t gap = 0;
    if (os::RefPtr<SkinServices> skin = SkinServices::current()) gap = skin->logPixel() * gapCount;

    RichTextDocument secondary;
    RichTextDocument third;
    const bool hasSecondary = !secondaryMarkup.isEmpty();
    const bool hasThird = !thirdMarkup.isEmpty();
    if (hasSecondary) parseMarkup(secondaryMarkup, secondary);
    if (hasThird) parseMarkup(thirdMarkup, third);
    // The ranges point into the parsed documents, whose text must not change from here on.
    // Measuring the parsed text keeps the tags out of the widths.
    const TextRange secondaryText(secondary.text);
    const TextRange thirdText(third.text);

    const TextSize s3 = oneLine(thirdFont, thirdText);
    const TextSize s2 = oneLine(secondaryFont, secondaryText);
    const TextSize s1 = oneLine(mainFont, mainText);
    const std::int32_t w3 = s3.width, h3 = s3.height;
    const std::int32_t w2 = s2.width, h2 = s2.height;
    const std::int32_t w1 = s1.width, h1 = s1.height;

    const std::int32_t boxWidth = box.x1 - box.x0;
    const std::int32_t boxHeight = box.y1 - box.y0;
    // Shares the free height out around the lower texts when they stand beside the main one: (40 -
    // 12 - 12) / 3 = 5 px below the third text and 5 between the two.
    const std::int32_t spacing = (atLeastZero(boxHeight) - h3 - h2) / 3;
    // The wider lower text decides: 40 + 30 + 2 = 72 goes beside in 300 px, while 90 + 60 + 2 =
    // 152 is stacked in 100 px.
    const bool beside = (w3 > w2 ? w3 : w2) + w1 + gap < boxWidth;
    const std::int32_t needed = beside ? (h1 > h2 + h3 ? h1 : h2 + h3) : h1 + h2 + h3;
    // Beside each other, 12 px lines need 24 + 2 = 26, which has to be less than the box height:
    // 27 px show the lower texts, 26 px do not.
    const bool lowerFits = gap + needed < boxHeight;

    const bool rtl = os::Locale::instance().isRightToLeft();
    bool secondaryDrawn = false;
    if (lowerFits && richLayout != nullptr) {
        DocumentRestorer restore(richLayout);
        if (hasThird && thirdFont != nullptr) {
            const Rect r = beside ? Rect(box.x1 - w3, box.y1 - h3 - spacing, box.x1, box.y1)
                                  : Rect(box.x0, box.y1 - h3 - gap, box.x1, box.y1);
            // One layout serves both texts, so its document is switched before each draw;
            // document, base pointer and range have to belong together.
            richLayout->setDocument(&third, third.text.c_str(), nullptr);
            richLayout->drawOnCanvas(canvas, r, *thirdFont, colours.third.text, colours.third.shadow,
                                     colours.third.outline, thirdText, beside ? kTextRightFlag : 0u);
        }
        if (hasSecondary && secondaryFont != nullptr) {
            const Rect r = beside ? Rect(box.x1 - w2, box.y1 - 2 * spacing - h3 - h2, box.x1, box.y1)
                                  : Rect(box.x0, box.y1 - h3 - gap - h2 - gap, box.x1, box.y1);
            richLayout->setDocument(&secondary, secondary.text.c_str(), nullptr);
            richLayout->drawOnCanvas(canvas, r, *secondaryFont, colours.secondary.text,
                                     colours.secondary.shadow, colours.secondary.outline, secondaryText,
                                     beside ? kTextRightFlag : 0u);
            secondaryDrawn = true;
        }
    }

    // The lower texts are already drawn by now, so they show even without a main text.
    if (mainLayout == nullptr || mainFont == nullptr || mainText.isEmpty()) return;
    mainLayout->setBox(iconBox, 5);
    const std::uint32_t alignFlags = kTextMiddle | (rtl ? kTextRightFlag : 0u);
    Rect rect = mainLayout->alignRect(box, *mainFont, mainText, alignFlags);
    TextSize laidOut{boxWidth, boxHeight};
    mainLayout->measure(mainText, *mainFont, laidOut, alignFlags);
    if (!beside && lowerFits) {
        // Right above the lower texts: the rectangle keeps the text's height,
        // so that no line of it is lost below the moved top.
        std::int32_t b = box.y1 - h3 - gap;
        // In a 90 px box with 12 px lines and a gap of 2, b goes from 76 to 62, so two main lines
        // fill 38 to 62.
        if (secondaryDrawn) b -= h2 + gap;
        rect.y0 = b - laidOut.height;
        rect.y1 = b;
    }
    // Overrides the placing above: a text taller than the icon starts at the top of the box or,
    // beside a tall icon, one line above its foot. Without an icon this holds for any text that
    // has a height.
    if (laidOut.height > iconBox.height && (hasSecondary || hasThird)) {
        rect = box;
        const std::int32_t lineHeight = mainFont->lineHeight();
        if (iconBox.height > lineHeight) {
            rect.y0 += iconBox.height - lineHeight;
            mainLayout->setBox(TextSize{iconBox.width, lineHeight}, 5);
        }
    }
    // No middle flag here: the rectangle already holds the vertical position, and centring again
    // would move a text that is meant to start at the top.
    mainLayout->drawOnCanvas(canvas, rect, *mainFont, colours.main.text, colours.main.shadow,
                             colours.main.outline, mainText, rtl ? kTextRightFlag : 0u);
}

}  // namespace graphics
