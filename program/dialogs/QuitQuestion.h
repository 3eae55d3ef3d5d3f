// The question before a quit the user asked for: Yes or No, with the choice
// not to be asked again.
#pragma once

#include <cstdint>

#include "program/dialogs/QuestionBox.h"

namespace ui {
class CheckButton;
}  // namespace ui

namespace program {

class QuitQuestionDlg final : public QuestionBoxDlg {
public:
    QuitQuestionDlg();

    // A Yes with the box ticked sets QuitPromptDontAsk.  A No leaves it:
    // the next quit would otherwise end without the question the user has
    // just said No to.
    void accept() override;
    // QuitPromptDontAsk quits without the question.
    std::string answeringSetting() const override;

    ui::CheckButton* dontAskBox = nullptr;
};

// Runs the question modally; 1 for Yes, 0 for No (and without an
// application to run it).
std::int32_t askQuit();

}  // namespace program
