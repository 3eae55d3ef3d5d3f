// A dashboard cell: one field drawn as a gauge panel whose look changes
// while the cell is pressed.  The owning page sets the field, lays the cell
// out and reads the press; the gauge menu of the page is built with
// addGaugeMenuItems for the pressed cell.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/core/Widget.h"

namespace graphics {
class Canvas;
}
namespace os {
class UnitPreferences;
}
namespace ui {
class MenuDlg;
}

namespace screens {

class GaugeKind;

// The field painter of the cells: draws the field as the gauge panel of the
// look, with the caption in the skin font labelFont (nothing while the
// installed registry's gauges are not drawable).  flag1 says whether the
// caption goes on top, flag2 is the least caption width at the left, and the
// words are the value's left, top, right and bottom insets.
void drawGaugeField(graphics::Canvas& canvas, const GaugeKind* field, std::int32_t layout, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                    std::int32_t look, std::int32_t labelFont, std::uint8_t flag1, std::uint8_t flag2,
                    const std::int32_t (&words)[4]);

class GaugeCell : public ui::Widget {
public:
    // The widget kind cells are made with: they fill the area they get.
    static constexpr std::int32_t kWidgetKind = 48;
    // The look of a pressed cell: the selected weather cell for the last
    // weather cell, else the selected cell.
    static constexpr std::int32_t kWeatherLastLook = 8;
    static constexpr std::int32_t kPressedWeatherLastLook = 9;
    static constexpr std::int32_t kPressedLook = 10;
    // The caption fonts: "GaugeTitleSmallFont" for the narrow layout (1),
    // "GaugeTitleBigFont" for the others.
    static constexpr std::int32_t kNarrowLayout = 1;
    static constexpr std::int32_t kLabelFontNarrow = 61;
    static constexpr std::int32_t kLabelFontWide = 62;

    // No field, not pressed, look 1, layout 1.
    explicit GaugeCell(ui::Widget* parent);
    ~GaugeCell() override;

    // A press and a release change the look; both are handled here.
    void onPress(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    // Nothing while the cell has no field.
    void paint(graphics::Canvas& canvas) override;

    // The look the cell draws with now.
    std::int32_t currentLook() const;
    // The caption font of the layout.
    std::int32_t labelFont() const;

    GaugeKind* field() const { return field_; }
    // Null: the cell shows nothing.
    void setField(GaugeKind* field);
    bool pressed() const { return pressed_ != 0; }

    // Passed to the field painter; they mean nothing to the cell itself.
    std::uint8_t painterFlag1 = 1;
    std::uint8_t painterFlag2 = 0;
    // The panel kind while not pressed.
    std::int32_t style = 1;
    std::int32_t labelHeightWide = kLabelFontWide;
    std::int32_t labelHeightNarrow = kLabelFontNarrow;
    std::int32_t lookWords[4] = {0, 0, 0, 0};
    // The cell size mode: 1 the small fonts.
    std::int32_t layoutKind = kNarrowLayout;

private:
    GaugeKind* field_ = nullptr;
    std::uint8_t pressed_ = 0;
};

// The gauge menu's commands.
constexpr std::uint16_t kSelectGaugeCommand = 1;
constexpr std::uint16_t kResetGaugeCommand = 2;
constexpr std::uint16_t kResetAllGaugesCommand = 3;
constexpr std::uint16_t kDefaultGaugesCommand = 4;

// Appends the gauge menu's four entries to the menu: select, reset (greyed
// out unless the cell shows a field that can be reset), reset all, and back
// to the default fields.  cell may be null.
void addGaugeMenuItems(const GaugeCell* cell, ui::MenuDlg& menu);

}  // namespace screens
