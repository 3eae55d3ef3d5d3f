/*
 * Paints a padded colour box, keeps events from passing through two overlay widgets, draws values
 * with their units and counts the holders of a picture record. Both drawing functions get their
 * two skin fonts from one helper, test them, and hand the layout to the text functions of the
 * graphics library. Without a skin or one of the fonts they return a default rectangle and draw
 * nothing. The record is freed through whichever holder lets go last.
 */
#include "screens/mapscreen/controls/SmallWidgets.h"

#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextDraw.h"
#include "ui/core/UIEvent.h"

namespace screens {

// --- ColorBox ------------------------------------------------------------------------------------

ColorBox::ColorBox(ui::Widget* parent, std::int32_t horizontal, std::int32_t vertical, bool fillWhole,
                   graphics::Color color)
    : ui::PaddingBox(parent, horizontal, vertical), color_(color), fillWhole_(fillWhole ? 1 : 0) {}

// The mark is the whole effect: the box has no action of its own behind a click.
void ColorBox::onClick(ui::UIEvent& event) { event.handled = 1; }

void ColorBox::onPress(ui::UIEvent& event) { event.handled = 1; }

void ColorBox::onRelease(ui::UIEvent& event) { event.handled = 1; }

void ColorBox::paint(graphics::Canvas& canvas) {
    ui::Rect area = bounds();
    // The margins come off each side: a box from 10 to 50 across with 4 on the left and right is
    // filled from 14 to 46.
    if (fillWhole_ == 0)
        area = ui::Rect(area.x0 + left(), area.y0 + top(), area.x1 - right(), area.y1 - bottom());
    // Margins can use up a small widget: 6 wide with 4 on both sides puts the left edge at 4 and
    // the right at 2, so the area is tested first.
    if (!area.isEmpty()) canvas.fillRect(area, color_);
}

// --- TapAbsorbingWidget --------------------------------------------------------------------------

void TapAbsorbingWidget::onClick(ui::UIEvent& event) { event.handled = 1; }

void TapAbsorbingWidget::onPress(ui::UIEvent& event) { event.handled = 1; }

void TapAbsorbingWidget::onRelease(ui::UIEvent& event) { event.handled = 1; }

void TapAbsorbingWidget::onType9(ui::UIEvent& event) { event.handled = 1; }

// Flings are taken while drags are left alone, as the class overrides no drag handler.
void TapAbsorbingWidget::onFling(ui::UIEvent& event) { event.handled = 1; }

// --- Values with units ---------------------------------------------------------------------------

namespace {

// Two raw font pointers together with a counted reference to the skin they came from, so that the
// skin stays held while the fonts are in use.
struct ValueFonts {
    graphics::Font* value = nullptr;
    graphics::Font* unit = nullptr;
    os::RefPtr<graphics::SkinServices> skin;
};

ValueFonts fontsOf(std::int32_t valueFont, std::int32_t unitFont) {
    ValueFonts fonts;
    fonts.skin = graphics::SkinServices::current();
    // With no current skin both pointers stay null, which the callers test before they dereference
    // them.
    if (!fonts.skin) return fonts;
    fonts.value = fonts.skin->font(valueFont);
    fonts.unit = fonts.skin->font(unitFont);
    return fonts;
}

}  // namespace

graphics::Rect drawValueUnit(graphics::Canvas& canvas, const graphics::Rect& rect, const os::String& value,
                             const os::String& unit, std::int32_t valueFont, std::int32_t unitFont,
                             graphics::Color colour, graphics::Color shadowColour,
                             graphics::Color outlineColour, std::uint32_t flags, bool measureOnly) {
    const ValueFonts fonts = fontsOf(valueFont, unitFont);
    if (fonts.value == nullptr || fonts.unit == nullptr) return graphics::Rect();
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    return graphics::drawValueWithUnit(pen, rect, value, unit, *fonts.value, *fonts.unit, colour,
                                       shadowColour, outlineColour, flags, false, measureOnly);
}

graphics::Rect drawValueUnit(graphics::Canvas& canvas, const graphics::Rect& rect,
                             const os::Vector<os::String>& values, const os::Vector<os::String>& units,
                             std::int32_t valueFont, std::int32_t unitFont, graphics::Color colour,
                             graphics::Color shadowColour, graphics::Color outlineColour, std::uint32_t flags,
                             bool measureOnly) {
    const ValueFonts fonts = fontsOf(valueFont, unitFont);
    // Each value needs its unit: two values with one unit end here, before a pen is made.
    if (fonts.value == nullptr || fonts.unit == nullptr || values.size() != units.size())
        return graphics::Rect();
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    return graphics::drawValueUnitPairs(pen, rect, values, units, *fonts.value, *fonts.unit, colour,
                                        shadowColour, outlineColour, flags, measureOnly);
}

// --- Records -------------------------------------------------------------------------------------

void ImageHandleRef::release(ImageHandleRef*& holder) {
    ImageHandleRef* record = holder;
    holder = nullptr;
    if (record == nullptr) return;
    // The test sees the count from before the decrement: 2 becomes 1 and the record stays, 1
    // becomes 0 and it is deleted.
    if (record->references-- == 1) delete record;
}

}  // namespace screens
