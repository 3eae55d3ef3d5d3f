/*
 * Draws a gauge's value and unit into a cell, on one line or on two, after measuring both texts.
 * The layout in drawValue speaks only to the GaugeText interface, so measuring and painting can be
 * replaced together; draw passes in the implementation that uses the skin's fonts. That
 * implementation looks up the current skin at each call. Positions are given by a text's bottom
 * line throughout, and drawPlaced turns rectangles and placement flags into such positions.
 */
#include "screens/gauges/GaugeField.h"

#include <algorithm>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"

namespace screens {

namespace {

// Holds no font or skin of its own, so a change of skin takes effect at the next call. Without a
// skin or font, measuring gives a default Size and drawing does nothing.
class SkinGaugeText final : public GaugeText {
public:
    Size measure(std::int32_t font, const os::String& text) override {
        graphics::Font* f = fontOf(font);
        if (f == nullptr || text.isEmpty()) return {};
        const graphics::TextSize size = f->measureRun(text.c_str(), static_cast<std::int32_t>(text.length()));
        return {size.width, size.height};
    }
    // 0 stands for no font or no metrics, so callers need no separate check.
    std::int32_t fontHeight(std::int32_t font) override {
        graphics::Font* f = fontOf(font);
        return f != nullptr && f->metrics() != nullptr ? f->metrics()->lineHeight : 0;
    }
    std::int32_t pixelUnit() override {
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        return skin ? skin->logPixel() : 0;
    }
    void drawAtBaseline(graphics::Canvas& canvas, std::int32_t font, const os::String& text, std::int32_t x,
                        std::int32_t y, graphics::Color colour) override {
        graphics::Font* f = fontOf(font);
        if (f == nullptr || text.isEmpty()) return;
        graphics::drawTextAtConverted(*f, canvas, text.c_str(), static_cast<std::int32_t>(text.length()), x,
                                      y, graphics::kTextBottom, colour, 0, false, false);
    }
    // The font's own line decides the placement, descenders included.
    void drawPlaced(graphics::Canvas& canvas, std::int32_t font, const os::String& text,
                    const graphics::Rect& rect, std::uint32_t placement, graphics::Color colour,
                    graphics::Color shadow) override {
        graphics::Font* f = fontOf(font);
        if (f == nullptr || text.isEmpty()) return;
        graphics::TextLayout layout(1);
        layout.drawOnCanvas(canvas, rect, *f, colour, shadow, 0, graphics::TextRange(text),
                            placement | graphics::kTextSingleLine);
    }

private:
    static graphics::Font* fontOf(std::int32_t font) {
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        return skin ? skin->font(font) : nullptr;
    }
};

}  // namespace

GaugeText::~GaugeText() = default;

// Right is tested before centre and bottom before middle, so the first wins if both flags are set.
// With neither flag the text goes to the left or the top.
void GaugeText::drawPlaced(graphics::Canvas& canvas, std::int32_t font, const os::String& text,
                           const graphics::Rect& rect, std::uint32_t placement, graphics::Color colour,
                           graphics::Color shadow) {
    if (text.isEmpty()) return;
    const Size size = measure(font, text);
    std::int32_t x = rect.x0;
    if (placement & graphics::kTextRight)
        x = rect.x1 - size.width;
    else if (placement & graphics::kTextCenter)
        x = rect.x0 + (rect.width() - size.width) / 2;
    // Texts go by their bottom line.
    std::int32_t y = rect.y0 + size.height;
    if (placement & graphics::kTextBottom)
        y = rect.y1;
    else if (placement & graphics::kTextMiddle)
        y = rect.y0 + (rect.height() + size.height) / 2;
    // The shadow lies one pixel right and down and is drawn first, so that the text covers it.
    drawAtBaseline(canvas, font, text, x + 1, y + 1, shadow);
    drawAtBaseline(canvas, font, text, x, y, colour);
}

GaugeText& GaugeText::skin() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static SkinGaugeText text;
    return text;
}

GaugeField::GaugeField() = default;

GaugeField::~GaugeField() = default;

void GaugeField::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                      std::int32_t /*extraSize*/) {
    drawValue(GaugeText::skin(), canvas, mode, x, y, width, height, units);
}

// Both lists are emptied, so a caller that reuses its vectors finds no parts from another field.
void GaugeField::valueParts(os::Vector<os::String>& names, os::Vector<os::String>& values,
                            const os::UnitPreferences& /*units*/) {
    names.clearAndFree();
    values.clearAndFree();
}

void GaugeField::captionOverride(os::String& text) { text = os::String(); }

void GaugeField::drawValue(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height,
                           const os::UnitPreferences& units) {
    os::String value;
    os::String unit;
    valueText(value, unit, units);
    // An empty value becomes a dash before anything is measured, so the layout below has a text to
    // place.
    if (value.isEmpty()) value = os::String(u"-");

    const bool small = mode == kSmallMode;
    std::int32_t unitFont = unitsSmallFont;
    // The big unit font is taken only when its line fits the cell's height; small mode never uses
    // it.
    if (!small && text.fontHeight(unitsBigFont) <= height) unitFont = unitsBigFont;

    GaugeText::Size unitSize;
    std::int32_t gap = 0;
    // Without a unit the gap stays 0 and unitSize keeps its default, so the formulas below serve a
    // value standing alone as well.
    if (!unit.isEmpty()) {
        unitSize = text.measure(unitFont, unit);
        gap = text.pixelUnit() * (small ? 2 : 4);
    }
    const std::int32_t valueFont = small ? dataSmallFont : dataBigFont;
    const GaugeText::Size valueSize = text.measure(valueFont, value);

    // One line may fill the cell exactly, while stacking needs room to spare. The same gap
    // separates the texts sideways here and vertically when stacked.
    const bool fitsSideBySide = valueSize.width + gap + unitSize.width <= width && valueSize.height <= height;
    const bool fitsStacked = valueSize.height + gap + unitSize.height < height &&
                             std::max(valueSize.width, unitSize.width) < width;

    // One line is also the fallback when neither layout fits. In a cell 100 by 80, a value 90 by
    // 40, a gap of 8 and a unit 30 by 20 need a width of 128, so they are stacked: 68 is below 80
    // and 90 below 100.
    if (fitsSideBySide || !fitsStacked) {
        // Centred by the height of a zero rather than of the value itself, so the line stays put
        // when the value's text changes.
        const std::int32_t zeroHeight = text.measure(valueFont, os::String(u"0")).height;
        const std::int32_t baseline = y + (height + zeroHeight) / 2;
        // Texts too wide for the cell start at its left edge and run over to the right: 128 in a
        // width of 100 would give -14, which max lifts back to x.
        const std::int32_t x0 = std::max(x, x + (width - valueSize.width - gap - unitSize.width) / 2);
        text.drawAtBaseline(canvas, valueFont, value, x0 + 1, baseline + 1, shadowColour);
        text.drawAtBaseline(canvas, valueFont, value, x0, baseline, textColour);
        if (unit.isEmpty()) return;
        const std::int32_t ux = x0 + valueSize.width + gap;
        // A unit that would start at the cell's edge or beyond is left out
        // rather than drawn over the neighbour.
        if (ux >= x + width) return;
        text.drawAtBaseline(canvas, unitFont, unit, ux + 1, baseline + 1, shadowColour);
        text.drawAtBaseline(canvas, unitFont, unit, ux, baseline, textColour);
        return;
    }

    // Centres the block of value, gap and unit and gives the value's bottom line. With y 0, height
    // 80, value 40, gap 8 and unit 20 it is (40 + 80 - 8 - 20) / 2 = 46; the unit's bottom is then
    // 74, leaving 6 above and below.
    const std::int32_t baseline = y + (valueSize.height + height - gap - unitSize.height) / 2;
    // Needs no clamp as on one line, since stacking is chosen only when both texts are narrower
    // than the cell.
    const std::int32_t x0 = x + (width - valueSize.width) / 2;
    text.drawAtBaseline(canvas, valueFont, value, x0 + 1, baseline + 1, shadowColour);
    text.drawAtBaseline(canvas, valueFont, value, x0, baseline, textColour);
    if (unit.isEmpty()) return;
    const std::int32_t ux = x + (width - unitSize.width) / 2;
    const std::int32_t uy = baseline + gap + unitSize.height;
    text.drawAtBaseline(canvas, unitFont, unit, ux + 1, uy + 1, shadowColour);
    text.drawAtBaseline(canvas, unitFont, unit, ux, uy, textColour);
}

void GaugeField::drawAltitudeArrow(graphics::Canvas& canvas, const graphics::Point& at, bool up) {
    drawGaugeImage(canvas, up ? graphics::img::kAltitudeArrowUp : graphics::img::kAltitudeArrowDown, at);
}

}  // namespace screens
