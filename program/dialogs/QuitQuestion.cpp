#include "program/dialogs/QuitQuestion.h"

#include "base/text/Translate.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/layouts/GridLayout.h"

namespace program {

namespace {

// The translations of a message box's texts are filed under its name.
constexpr const char16_t* kContext = u"QuitPromptMsgBox";

}  // namespace

QuitQuestionDlg::QuitQuestionDlg() : QuestionBoxDlg(os::tr(u"Exit application?", kContext), kContext) {
    dontAskBox = new ui::CheckButton(nullptr, os::tr(u"Don't ask again", kContext), 0, kButtonFont);
    grid_->addWidget(dontAskBox, 0, 1, 2, 1);
    setFocusOrder(dontAskBox, 2);
    // The user asked to quit: Yes is the expected answer.
    setFocus(yesButton);
}

void QuitQuestionDlg::accept() {
    if (dontAskBox != nullptr && dontAskBox->isChecked())
        settings::Settings::instance().QuitPromptDontAsk.set(true);
    QuestionBoxDlg::accept();
}

std::string QuitQuestionDlg::answeringSetting() const { return settingLine("QuitPromptDontAsk", "1"); }

std::int32_t askQuit() {
    QuitQuestionDlg question;
    return runQuestion(question) ? 1 : 0;
}

}  // namespace program
