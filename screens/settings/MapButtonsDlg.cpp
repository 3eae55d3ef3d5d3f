#include "screens/settings/MapButtonsDlg.h"

#include "app/base/ApplicationBase.h"
#include "app/mapbuttons/MapButtons.h"
#include "app/window/Window.h"
#include "screens/settings/MapButtonListAdapter.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

MapButtonsDlg::MapButtonsDlg()
    : ui::StdDlg({u"Map buttons", nullptr}, true, true, false, false),
      adapter_(std::make_unique<MapButtonListAdapter>()) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::SimpleListView(nullptr, adapter_.get());
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocus(leftButton_);
}

MapButtonsDlg::~MapButtonsDlg() {
    // The view listens to the adapter, which dies before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

void MapButtonsDlg::show(app::ApplicationBase* application) {
    if (application == nullptr) application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    MapButtonsDlg dlg;
    application->runModal(&dlg);
}

void MapButtonsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    if (command.id == ui::ListView::kActivateCommand) {
        // The list's one command whose value is the row, not the sender.
        adapter_->toggleRow(static_cast<std::int32_t>(command.value));
        adapter_->postChanged();
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget != leftButton_ && widget != rightButton_) return;
    // Whichever button it was, the choices are kept.
    applyChoices();
    if (widget == leftButton_) {
        back();
    } else {
        // The windows beneath close in turn until the map screen refuses.
        answer = kToMap;
        closed = true;
        result = app::Window::kCloseAll;
    }
}

void MapButtonsDlg::applyChoices() {
    for (std::int32_t id = 0; id < app::kMapButtonGroupCount; ++id) adapter_->selection(id)->apply();
}

}  // namespace screens
