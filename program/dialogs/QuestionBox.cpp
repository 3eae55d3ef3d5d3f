/*
 * Asks a Yes or No question, on the terminal if that gives an answer and otherwise as a modal box.
 * Both ways end in accept() or reject() on the same dialog, and runQuestion() reads the result
 * from its answer member.
 */
#include "program/dialogs/QuestionBox.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace program {

namespace img = graphics::img;

QuestionBoxDlg::QuestionBoxDlg(const os::String& text, const char16_t* context)
    : ui::MessageBoxDlg(text, kKind) {
    grid_ = new ui::GridLayout(contentWidget(), 0, 0, 0);
    yesButton = new ui::CompoundButton(nullptr, os::tr(u"Yes", context), &img::kSmPopupMenuButtonLeft,
                                       &img::kSmPopupMenuButtonLeftP, img::kPmOkPopup, &img::kPmOkPopupP,
                                       kButtonFont);
    yesButton->setFlags(ui::Widget::kFillWidth);
    grid_->addWidget(yesButton, 0, 0);
    noButton = new ui::CompoundButton(nullptr, os::tr(u"No", context), &img::kSmPopupMenuButtonRight,
                                      &img::kSmPopupMenuButtonRightP, img::kPmCloseMenuPopup,
                                      &img::kPmCloseMenuPopupP, kButtonFont);
    noButton->setFlags(ui::Widget::kFillWidth);
    // Column 1 of row 0, to the right of Yes.
    grid_->addWidget(noButton, 1, 0);
    setFocusOrder(yesButton, 0);
    setFocusOrder(noButton, 1);
    // Leaving the program is the step that needs the deliberate tap.
    setFocus(noButton);
}

void QuestionBoxDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::MessageBoxDlg::onWidgetCommand(widget, command);
    // The null test keeps a command without a widget from matching a button pointer that is still
    // null.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == yesButton) {
        accept();
    } else if (widget == noButton) {
        reject();
    }
}

// The question must be fully built, since the terminal is given the captions of its buttons,
// already translated. The box itself runs only when askOnTerminal() returns -1.
bool runQuestion(QuestionBoxDlg& question) {
    // Without a display the terminal answers, when a person is at it.
    const std::int32_t typed =
        askOnTerminal(question.text(), question.yesButton->button()->text(),
                      question.noButton->button()->text(), question.answeringSetting());
    if (typed >= 0) {
        // The box never ran, so the typed answer is applied as a click would be: 1 accepts, 0
        // rejects.
        if (typed == 1)
            question.accept();
        else
            question.reject();
        return question.answer == ui::StdDlg::kAccepted;
    }
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Nothing can show the question, so the caller gets No and must not go ahead.
    if (application == nullptr) return false;
    // A question asked while the splash is up would run unseen (Escape
    // during the start-up): the application's own way steps it aside.
    application->hideSplash();
    application->runModal(&question);
    // Anything but an explicit accept counts as No, however the box was closed.
    return question.answer == ui::StdDlg::kAccepted;
}

bool askYesNo(const os::String& text) {
    // Uses the default context for the captions and has no answering setting, so a waiting line on
    // the terminal suggests none.
    QuestionBoxDlg question(text);
    return runQuestion(question);
}

}  // namespace program
