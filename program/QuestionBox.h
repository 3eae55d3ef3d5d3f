// A question answered Yes or No, run modally over whatever is on top: the
// toolkit asks through it before it does something on the user's behalf
// that leaves the program (a link opened in the browser).
#pragma once

#include <cstdint>

#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {
class CompoundButton;
class GridLayout;
}  // namespace ui

namespace program {

class QuestionBoxDlg final : public ui::MessageBoxDlg {
public:
    static constexpr std::int32_t kKind = 1;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"

    explicit QuestionBoxDlg(const os::String& text);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    ui::CompoundButton* yesButton = nullptr;
    ui::CompoundButton* noButton = nullptr;
};

// The Yes and No buttons of a question side by side in the first row of
// grid, their captions translated under context.
void addYesNoButtons(ui::GridLayout& grid, const char16_t* context, std::int32_t font, ui::CompoundButton*& yes,
                     ui::CompoundButton*& no);

// Runs the question; true for Yes.  No application to run it is a No.
bool askYesNo(const os::String& text);

}  // namespace program
