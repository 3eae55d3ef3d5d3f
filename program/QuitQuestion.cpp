#include "program/QuitQuestion.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "program/QuestionBox.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace program {

namespace {

// The translations of a message box's texts are filed under its name.
constexpr const char16_t* kContext = u"QuitPromptMsgBox";

}  // namespace

QuitQuestionDlg::QuitQuestionDlg() : ui::MessageBoxDlg(os::tr(u"Exit application?", kContext), kKind) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, 0);
    addYesNoButtons(*grid, kContext, kButtonFont, yesButton, noButton);
    dontAskBox = new ui::CheckButton(nullptr, os::tr(u"Don't ask again", kContext), 0, kButtonFont);
    grid->addWidget(dontAskBox, 0, 1, 2, 1);

    setFocusOrder(yesButton, 0);
    setFocusOrder(noButton, 1);
    setFocusOrder(dontAskBox, 2);
    setFocus(yesButton);
}

void QuitQuestionDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::MessageBoxDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == yesButton) {
        accept();
    } else if (widget == noButton) {
        reject();
    }
}

void QuitQuestionDlg::accept() {
    if (dontAskBox != nullptr && dontAskBox->isChecked()) settings::Settings::instance().QuitPromptDontAsk.set(true);
    ui::MessageBoxDlg::accept();
}

std::int32_t askQuit() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return 0;
    // A question asked while the splash is up would run unseen (Escape
    // during the start-up): the application's own way steps it aside.
    application->hideSplash();
    QuitQuestionDlg question;
    application->runModal(&question);
    return question.answer == ui::StdDlg::kAccepted ? 1 : 0;
}

}  // namespace program
