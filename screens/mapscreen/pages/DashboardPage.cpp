#include "screens/mapscreen/pages/DashboardPage.h"

#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"

namespace screens {

namespace {

constexpr os::TrText kCaption{u"Dashboard", nullptr};

}  // namespace

DashboardPage::DashboardPage(std::int32_t pageCommand) : PageDlg(kDashboardPage, kCaption, kPageFlags) {
    selectPageCommand(pageCommand, lastPageCommand_);
}

DashboardPage::~DashboardPage() {
    // The gauges go with their area.
    gauges_.clear();
    delete gaugeArea_;
}

void DashboardPage::create() {
    bigGauges_ = settings::Settings::instance().BigGauges.get() ? 1 : 0;
    if (gaugeArea_ == nullptr) {
        gaugeArea_ = new ui::Widget(contentWidget(), ui::Widget::kFillBoth);
        setButtonBar(false, false);
        leftButton_ = addLeftButton(1, os::String());
        rightButton_ = addRightButton(1, os::String());
    }
    arrangeGauges();
    PageDlg::create();
}

void DashboardPage::killTimers() {
    PageDlg::killTimers();
    ui::Toolkit::killTimer(timerId_);
}

bool DashboardPage::zoomKey(std::int32_t step) {
    if (step != 0 && step != 1) return false;
    setBigGauges(step == 0);
    return true;
}

void DashboardPage::setBigGauges(bool big) {
    bigGauges_ = big ? 1 : 0;
    settings::Settings::instance().BigGauges.set(big);
    arrangeGauges();
    ui::DialogServices::requestUpdate();
}

void DashboardPage::arrangeGauges() {
    // The big and the small arrangement differ only in the gauges they
    // place; with none yet, the area is laid out as it is.
    ++arrangements_;
    if (gaugeArea_ != nullptr) gaugeArea_->layout();
}

void DashboardPage::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    PageDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        closeBack();
    } else if (widget == rightButton_) {
        closed = true;
        result = -1;
    }
}

}  // namespace screens
