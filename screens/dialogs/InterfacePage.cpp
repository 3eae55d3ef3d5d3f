#include "screens/dialogs/InterfacePage.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/settings/MapButtonsDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

InterfacePageDlg::InterfacePageDlg() : OkCancelDlg(os::TrText{u"Interface", nullptr}, true, false, true) {
    contentWidget()->setFlags(ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(contentWidget(), false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    auto* rows = new ui::ScrollContent(scroll, true);
    mapButtons_ = ui::createButton(rows, os::tr(u"Map buttons"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                   img::kNpMapButtons, &img::kNpMapButtonsP, kButtonFont);
    mapButtons_->setFlags(ui::Widget::kFillWidth);
}

void InterfacePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    OkCancelDlg::onWidgetCommand(widget, command);
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr && widget == mapButtons_)
        MapButtonsDlg::show();
}

void showInterfacePage() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    InterfacePageDlg page;
    application->runModal(&page);
}

}  // namespace screens
