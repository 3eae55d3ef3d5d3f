/*
 * Builds a Yes/No message box and runs it modally. A click reaches onWidgetCommand, which accepts
 * or rejects the dialog, and askYesNo reads the outcome from its answer once the modal run
 * returns.
 */
#include "program/QuestionBox.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace program {

namespace img = graphics::img;

namespace {

constexpr const char16_t* kContext = u"QuestionMsgBox";

}  // namespace

// Hands the new buttons back through yes and no, because the dialogs later tell a click's source
// by comparing these pointers.
void addYesNoButtons(ui::GridLayout& grid, const char16_t* context, std::int32_t font, ui::CompoundButton*& yes,
                     ui::CompoundButton*& no) {
    yes = new ui::CompoundButton(nullptr, os::tr(u"Yes", context), &img::kSmPopupMenuButtonLeft,
                                 &img::kSmPopupMenuButtonLeftP, img::kPmOkPopup, &img::kPmOkPopupP, font);
    yes->setFlags(ui::Widget::kFillWidth);
    grid.addWidget(yes, 0, 0);
    // The first grid number is the column: Yes sits at 0, No at 1, both in row 0.
    no = new ui::CompoundButton(nullptr, os::tr(u"No", context), &img::kSmPopupMenuButtonRight,
                                &img::kSmPopupMenuButtonRightP, img::kPmCloseMenuPopup, &img::kPmCloseMenuPopupP,
                                font);
    no->setFlags(ui::Widget::kFillWidth);
    grid.addWidget(no, 1, 0);
}

QuestionBoxDlg::QuestionBoxDlg(const os::String& text) : ui::MessageBoxDlg(text, kKind) {
    addYesNoButtons(*new ui::GridLayout(contentWidget(), 0, 0, 0), kContext, kButtonFont, yesButton, noButton);
    setFocusOrder(yesButton, 0);
    setFocusOrder(noButton, 1);
    // Leaving the program is the step that needs the deliberate tap.
    setFocus(noButton);
}

void QuestionBoxDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base class sees each command first, including those the filter below drops.
    ui::MessageBoxDlg::onWidgetCommand(widget, command);
    // The null test also matters for the comparisons below: a button pointer that is still null
    // would otherwise match a null widget.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == yesButton) {
        accept();
    } else if (widget == noButton) {
        reject();
    }
}

bool askYesNo(const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    application->hideSplash();
    QuestionBoxDlg question(text);
    application->runModal(&question);
    // Anything but an accepted answer counts as No.
    return question.answer == ui::StdDlg::kAccepted;
}

}  // namespace program
