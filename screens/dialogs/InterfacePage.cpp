/*
 * Builds a settings page with a single full-width button and answers a click on it by opening the
 * map buttons dialog from the page's own command handler.
 */
#include "screens/dialogs/InterfacePage.h"

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/settings/MapButtonsDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"

namespace screens {

namespace img = graphics::img;

InterfacePageDlg::InterfacePageDlg() : SettingsPageDlg(os::TrText{u"Interface", nullptr}) {
    mapButtons_ =
        ui::createButton(content(), os::tr(u"Map buttons"), img::kSmDialogButton, &img::kSmDialogButtonP,
                         img::kNpMapButtons, &img::kNpMapButtonsP, kButtonFont);
    mapButtons_->setFlags(ui::Widget::kFillWidth);
}

void InterfacePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SettingsPageDlg::onWidgetCommand(widget, command);
    // The base class has already seen the command. Comparing the sender keeps clicks of other
    // widgets with the same command id from opening the dialog.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr && widget == mapButtons_)
        MapButtonsDlg::show();
}

void showInterfacePage() { ui::runSettingsPage<InterfacePageDlg>(); }

}  // namespace screens
