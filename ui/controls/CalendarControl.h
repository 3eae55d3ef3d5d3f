// The month calendar of the date picker: arrows that step the month and the
// year around their labels, and below them a Monday-first grid of the days of
// the month under a row of weekday names.  A tap on a day selects it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

class ClickableImage;

// A clickable text label drawn over a colour box.
class CalendarLabel : public TextLabel {
public:
    CalendarLabel(Widget* parent, const os::String& text, std::int32_t height, std::int32_t layoutFlags,
                  std::int32_t fontIndex, graphics::Color colour, bool singleLine, graphics::Color boxColor1,
                  graphics::Color boxColor2, graphics::Color borderColor, std::uint8_t rounded);

    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    void setBoxColors(graphics::Color color1, graphics::Color color2, graphics::Color border);

    graphics::Color boxColor1 = 0;
    graphics::Color boxColor2 = 0;
    graphics::Color borderColor = 0;
    std::uint8_t rounded = 0;
};

// The day grid: one header row of weekday names, then a row for each week the
// month touches.
class CalendarDays : public Widget {
public:
    static constexpr std::uint8_t kNoDay = 255;
    static constexpr graphics::Color kSelectedCellColour = 0xFF808080;

    CalendarDays(Widget* parent, std::int32_t day, std::int32_t month, std::int32_t year);
    ~CalendarDays() override;

    void layout() override;
    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // Recounts the month's shape and the cell sizes after the date or the size changed.
    void recompute();
    // The day shown in that cell (row 0 is the first week), or kNoDay.
    std::uint8_t dayAt(std::int32_t column, std::int32_t row) const;
    // The cell's rectangle on screen; (-1, -1, -1, -1) outside the month's rows.
    Rect cellRect(std::int32_t column, std::int32_t row) const;

    std::int32_t month;
    std::int32_t year;
    std::uint8_t selectedDay;
    std::uint8_t firstWeekday = 0;
    std::uint8_t daysInMonth = 0;
    std::uint8_t weekRows = 0;
    std::int32_t columnWidth = 0;
    std::int32_t rowHeight = 0;
    os::Vector<os::String> dayNames;
};

class CalendarControl : public Widget {
public:
    static constexpr std::int32_t kFirstYear = 1903;
    static constexpr std::int32_t kLastYear = 2036;

    explicit CalendarControl(Widget* parent);
    ~CalendarControl() override;

    // Always three quarters of the screen's width and half its height.
    void setSize(const Size& size) override;
    void layout() override;
    void handleEvent(UIEvent& event) override;

    // A month outside 1..12 changes nothing.
    void setMonth(std::int32_t month);
    // The label shows any year; the days follow only years within 1903..2036.
    void setYear(std::int32_t year);

    CalendarLabel* monthLabel = nullptr;
    ClickableImage* prevMonth = nullptr;
    ClickableImage* nextMonth = nullptr;
    CalendarLabel* yearLabel = nullptr;
    ClickableImage* prevYear = nullptr;
    ClickableImage* nextYear = nullptr;
    CalendarDays* days = nullptr;
    os::Vector<os::String> monthNames;
};

}  // namespace ui
