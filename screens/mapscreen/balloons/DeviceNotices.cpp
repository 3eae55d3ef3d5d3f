/*
 * Puts the purchase, update, installation and battery notices on the map's buttons as popups or
 * hints. The updater's completed purchase steers the update button: while one is pending, the
 * updates notice gives way to the purchase balloon, and so does the menu a click would open.
 * Pressing a button of that balloon reports the purchase notice as handled.
 */
#include "screens/mapscreen/balloons/DeviceNotices.h"

#include "app/core/Application.h"
#include "app/monitors/BatteryMonitor.h"
#include "base/text/Translate.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/balloons/NoticeObserver.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"

namespace screens {

namespace {

UpdateScreens& updater() { return UpdateScreens::current(); }

bool isOnWindowStack(const ui::BaseDlg* window) {
    app::Application* app = app::Application::instance();
    return app != nullptr && window != nullptr && app->windowStack().contains(window);
}

}  // namespace

// --- Purchase ------------------------------------------------------------------------------------

PurchaseBalloon::PurchaseBalloon(ui::Widget* parent)
    : NotificationBalloon(parent, os::String(),
                          os::tr(u"CONGRATULATIONS! Your purchase has been completed successfully."),
                          os::tr(u"Load"), os::tr(u"Hold over"), graphics::ImageSpec::noImage(),
                          NoticeFont::kBold, NoticeFont::kFont) {
    addButtons();
}

// Any widget other than the left button counts as holding over. Both choices report the notice as
// handled, and after close() no member of the balloon is used, only the local reference and a free
// function.
void PurchaseBalloon::onPressed(ui::Widget* pressed) {
    UpdateScreens& updates = updater();
    if (pressed == leftButton_)
        updates.loadPurchasedMaps();
    else
        close();
    updates.purchaseNoticeHandled();
    notices::relayoutButtons();
}

void showPurchaseCompleted(NoticeAnchor& updateButton) {
    // A null window, a missing application or a window off the stack ends the call before the
    // updater is asked.
    if (!isOnWindowStack(updateButton.window()) || !updater().hasCompletedPurchase()) return;
    auto* balloon = new PurchaseBalloon(nullptr);
    // The balloon is made without a parent, so it gets the button's window explicitly before it is
    // shown.
    balloon->setWindow(updateButton.window());
    updateButton.showPopup(balloon, 0);
}

// --- Notice label --------------------------------------------------------------------------------

NoticeLabel::NoticeLabel(const os::String& text, NoticeObserver* observer)
    : ui::TextLabel(nullptr, text, notices::lineHeight(NoticeFont::kFont), kAlignLeft, NoticeFont::kFont, 0,
                    true),
      observer_(observer) {
    // Both flags must be set before layout(), which sizes the label by them; the observer hears of
    // the notice only afterwards.
    autoHeight = 1;
    autoWidth = 1;
    layout();
    if (observer_ != nullptr) observer_->noticeShown();
}

NoticeLabel::~NoticeLabel() {
    // Pairs with noticeShown() in the constructor, so a non-null observer must outlive the label.
    if (observer_ != nullptr) observer_->noticeGone();
}

// --- Updates -------------------------------------------------------------------------------------

void showUpdatesAvailable(NoticeAnchor& updateButton) {
    // If the button's window is off the stack, a completed purchase shows nothing here, not even
    // the hint.
    if (updater().hasCompletedPurchase())
        showPurchaseCompleted(updateButton);
    else
        updateButton.showHint(os::tr(u"Updates available"), 0);
}

void showInstallationComplete(NoticeAnchor& updateButton, NoticeObserver* observer) {
    updateButton.showPopup(new NoticeLabel(os::tr(u"Map installation complete"), observer), 0);
}

void onUpdateButtonClick(NoticeAnchor& updateButton, std::int32_t state, MapMenuHost* host) {
    // This case comes first: without a default atlas, an available update gives only the hint,
    // even when a purchase is completed.
    if (state == MapServices::kUpdateAvailable && !MapServices::current().hasDefaultAtlas()) {
        updateButton.showHint(os::tr(u"Updates available. Go to the \"My orvalis\" menu for details."), 0);
        return;
    }
    if (updater().hasCompletedPurchase()) {
        showPurchaseCompleted(updateButton);
        return;
    }
    MapButtonMenus::showUpdatesMenu(host, state);
}

// --- Battery -------------------------------------------------------------------------------------

os::String batteryNoticeText(bool charging, std::int32_t level) {
    // Charging wins over the level: charging at 80 gives "Battery: Charging", 80 on its own
    // "Battery: 80%", and a negative level an empty text.
    if (charging) return os::String::format(u"%ls: %ls", os::tr(u"Battery"), os::tr(u"Charging"));
    if (level >= 0) return os::String::format(u"%ls: %d%%", os::tr(u"Battery"), level);
    return os::String();
}

void showBatteryInfo(NoticeAnchor& batteryButton, const app::BatteryMonitor* battery) {
    // A null monitor becomes not charging at level -1, so the popup still opens, with an empty
    // text.
    showBatteryInfo(batteryButton, battery != nullptr && battery->onExternalPower(),
                    battery != nullptr ? battery->level() : -1);
}

void showBatteryInfo(NoticeAnchor& batteryButton, bool charging, std::int32_t level) {
    const std::int32_t unit = notices::logPixel();
    auto* box = new ui::PaddingBox(nullptr, 4 * unit);
    auto* grid = new ui::GridLayout(box, 0, 2 * unit, 0);
    auto* label =
        new ui::TextLabel(nullptr, batteryNoticeText(charging, level), notices::lineHeight(NoticeFont::kFont),
                          ui::Widget::kAlignLeft, NoticeFont::kFont, notices::bodyTextColour(), true);
    label->autoHeight = 1;
    label->autoWidth = 1;
    // Sizes are settled from the inside out: the label, then the grid holding it, then the box,
    // which takes the grid's size.
    label->layout();
    grid->addWidget(label, 0, 0);
    grid->layout();
    box->setSize(grid->size());
    batteryButton.showPopup(box, 0);
}

}  // namespace screens
