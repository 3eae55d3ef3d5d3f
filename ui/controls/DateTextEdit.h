// A read-only looking field that shows a date and lets the user pick
// another on the date picker when tapped.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/controls/TextFields.h"

namespace ui {

class DateTextEdit : public TextEdit {
public:
    // text is the message the picker shows above its calendar.
    DateTextEdit(Widget* parent, const os::String& text, std::int32_t day, std::int32_t month,
                 std::int32_t year, bool checkNotFuture, std::int32_t fontIndex,
                 const graphics::ImageSpec* background);

    // Runs the picker modally; an accepted date replaces the field's and
    // reports kChangedCommand.
    void onClick(UIEvent& event) override;

    // Stores the date and shows it in the interface language's short form.
    void setDate(std::int32_t day, std::int32_t month, std::int32_t year);

    const os::String& pickerText() const { return pickerText_; }
    std::uint8_t day() const { return day_; }
    std::uint8_t month() const { return month_; }
    std::int32_t year() const { return year_; }
    bool checksNotFuture() const { return checkNotFuture_ != 0; }

private:
    os::String pickerText_;
    std::uint8_t day_ = 0;
    std::uint8_t month_ = 0;
    std::int32_t year_ = 0;
    std::uint8_t checkNotFuture_;
};

}  // namespace ui
