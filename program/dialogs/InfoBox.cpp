/*
 * Shows a message with a single button: the constructor puts the button into the base box, a click
 * on it accepts, and showInfoBox() runs the box on the current application.
 */
#include "program/dialogs/InfoBox.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace program {

namespace img = graphics::img;

InfoBoxDlg::InfoBoxDlg(const os::String& text) : ui::MessageBoxDlg(text, kKind) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, 0);
    okButton =
        new ui::CompoundButton(nullptr, os::tr(u"OK", u"InfoMsgBox"), &img::kSmPopupMenuButton,
                               &img::kSmPopupMenuButtonP, img::kPmOkPopup, &img::kPmOkPopupP, kButtonFont);
    okButton->setFlags(ui::Widget::kFillWidth);
    grid->addWidget(okButton, 0, 0);
    setFocusOrder(okButton, 0);
    setFocus(okButton);
}

void InfoBoxDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base class sees each command first, before the box may be accepted.
    ui::MessageBoxDlg::onWidgetCommand(widget, command);
    // The null test matters because okButton is null until the constructor sets it, and a command
    // without a widget would then match it.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr && widget == okButton) accept();
}

void showInfoBox(const os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // A box shown while the splash is up would run unseen.
    application->hideSplash();
    // The box lives on the stack, so runModal() must be done with it on return.
    InfoBoxDlg box(text);
    application->runModal(&box);
}

}  // namespace program
