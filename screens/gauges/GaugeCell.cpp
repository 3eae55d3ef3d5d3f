/*
 * Ties the press state of a widget to the drawing of a gauge panel. Press and release flip one
 * flag and mark the cell dirty; the look and the caption font are worked out from the cell's
 * current settings when it paints, and both go with the field to GaugePanel::draw. The menu
 * builder stands apart from painting: it reads the cell's field to decide whether reset is offered
 * and changes nothing in the cell.
 */
#include "screens/gauges/GaugeCell.h"

#include "base/system/ApplicationSeam.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugePanel.h"
#include "screens/gauges/GaugeRegistry.h"
#include "ui/core/UIEvent.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

void drawGaugeField(graphics::Canvas& canvas, const GaugeKind* field, std::int32_t layout, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                    std::int32_t look, std::int32_t labelFont, std::uint8_t flag1, std::uint8_t flag2,
                    const std::int32_t (&words)[4]) {
    // The panel takes units before width and height, unlike this function; the sizes are plain
    // integers, so a swapped pair would still compile.
    GaugePanel::draw(canvas, layout, x, y, units, width, height, field, look, labelFont, flag1 != 0, flag2,
                     words[0], words[1], words[2], words[3]);
}

GaugeCell::GaugeCell(ui::Widget* parent) : ui::Widget(parent, kWidgetKind) {}

GaugeCell::~GaugeCell() = default;

void GaugeCell::onPress(ui::UIEvent& event) {
    pressed_ = 1;
    markDirty();
    event.handled = 1;
}

void GaugeCell::onRelease(ui::UIEvent& event) {
    pressed_ = 0;
    markDirty();
    event.handled = 1;
}

std::int32_t GaugeCell::currentLook() const {
    // Pressed, style 8 gives 9 and style 3 gives 10; released, the style comes back untouched
    // because it is never overwritten.
    if (!pressed_) return style;
    return style == kWeatherLastLook ? kPressedWeatherLastLook : kPressedLook;
}

std::int32_t GaugeCell::labelFont() const {
    return layoutKind == kNarrowLayout ? labelHeightNarrow : labelHeightWide;
}

void GaugeCell::setField(GaugeKind* field) {
    // The cell keeps the bare pointer and never deletes it, so the field must outlive the cell or
    // be replaced with null first.
    field_ = field;
    markDirty();
}

void GaugeCell::paint(graphics::Canvas& canvas) {
    if (field_ == nullptr) return;
    drawGaugeField(canvas, field_, layoutKind, x_, y_, width_, height_, os::ApplicationSeam::units(),
                   currentLook(), labelFont(), painterFlag1, painterFlag2, lookWords);
}

void addGaugeMenuItems(const GaugeCell* cell, ui::MenuDlg& menu) {
    ui::MenuGrid* grid = menu.menu();
    if (grid == nullptr) return;
    // The icon of an entry is its normal image.
    const auto add = [grid](const char16_t* text, const graphics::ImageSpec& image,
                            const graphics::ImageSpec& pressed, std::uint16_t command) {
        // The normal image is passed again as the disabled one, after the pressed one.
        grid->addItem(os::tr(text), image, pressed, image, command, false);
    };
    add(u"Select gauge", img::kSmSelectGauge, img::kSmSelectGaugeP, kSelectGaugeCommand);
    // The order matters: a null cell or an empty one stops the test before resettable() is
    // reached.
    const bool resettable = cell != nullptr && cell->field() != nullptr && cell->field()->resettable();
    if (resettable) {
        add(u"Reset gauge", img::kSmResetGauge, img::kSmResetGaugeP, kResetGaugeCommand);
    } else {
        // The disabled entry keeps its place and command, so the menu has the same four positions
        // either way.
        grid->addItem(os::tr(u"Reset gauge"), img::kSmResetGaugeD, img::kSmResetGaugeD, img::kSmResetGaugeD,
                      kResetGaugeCommand, true);
    }
    add(u"Reset all gauges", img::kSmResetGauges, img::kSmResetGaugesP, kResetAllGaugesCommand);
    add(u"Default gauges", img::kSmRevertGaugesDefault, img::kSmRevertGaugesDefaultP, kDefaultGaugesCommand);
}

}  // namespace screens
