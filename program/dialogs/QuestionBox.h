// A question answered Yes or No, run modally over whatever is on top: the
// toolkit asks through it before it does something on the user's behalf
// that leaves the program (a link opened in the browser), and the quit
// question builds on it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/MessageBoxDlg.h"

namespace ui {
class CompoundButton;
class GridLayout;
}  // namespace ui

namespace program {

class QuestionBoxDlg : public ui::MessageBoxDlg {
public:
    static constexpr std::int32_t kKind = 1;
    static constexpr std::int32_t kButtonFont = 53;  // "PopupMenuButtonFont"

    // The Yes and No captions are translated under context, the box's name.
    explicit QuestionBoxDlg(const os::String& text, const char16_t* context = u"QuestionMsgBox");

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The setting that answers the question ahead of time ("Name = value in
    // <file>"), for a run that cannot show it; empty when none does.
    virtual std::string answeringSetting() const { return {}; }

    ui::CompoundButton* yesButton = nullptr;
    ui::CompoundButton* noButton = nullptr;

protected:
    // Yes and No side by side in its first row.
    ui::GridLayout* grid_ = nullptr;
};

// Runs the question; true for Yes.  No application to run it is a No.
// Without a display the terminal asks it (HeadlessQuestions.h).
bool runQuestion(QuestionBoxDlg& question);
bool askYesNo(const os::String& text);

}  // namespace program
