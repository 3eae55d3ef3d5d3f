/*
 * Keeps a date and its displayed text in step: the base field starts empty, and setDate fills it
 * both at construction and after a pick. A click runs the picker on the stored date and waits for
 * it to close; unless the answer is accepted, the date stays and no command is posted.
 */
#include "ui/controls/DateTextEdit.h"

#include "app/base/ApplicationBase.h"
#include "base/datetime/DateFormat.h"
#include "base/datetime/DateTime.h"
#include "base/text/Locale.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {

DateTextEdit::DateTextEdit(Widget* parent, const os::String& text, std::int32_t day, std::int32_t month,
                           std::int32_t year, bool checkNotFuture, std::int32_t fontIndex,
                           const graphics::ImageSpec* background)
    : TextEdit(parent, os::String(), kSizeLines, 1, false, fontIndex, true, background),
      pickerText_(text),
      checkNotFuture_(checkNotFuture ? 1 : 0) {
    setDate(day, month, year);
}

void DateTextEdit::onClick(UIEvent& event) {
    // Set before the early return, so the click counts as handled even without an application to
    // run the picker.
    event.handled = 1;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    DatePickerDlg picker(pickerText_, day_, month_, year_, checkNotFuture_ != 0);
    application->runModal(&picker);
    if (picker.answer != StdDlg::kAccepted) return;
    setDate(picker.day(), picker.month(), picker.year());
    // Posted after setDate, so whoever receives it reads the new date.
    event.postCommand(new Command(kChangedCommand, this));
}

void DateTextEdit::setDate(std::int32_t day, std::int32_t month, std::int32_t year) {
    day_ = static_cast<std::uint8_t>(day);
    month_ = static_cast<std::uint8_t>(month);
    year_ = year;
    const os::DateTime date = os::DateTime::fromFields(year, month, day, 0, 0, 0, 0, false);
    setText(os::Locale::instance().formatDate(date, os::DateFormat::ShortDate));
    markDirty();
}

}  // namespace ui
