/*
 * Fills one option row with the connection choices and binds it to the InetPermission setting.
 */
#include "screens/settings/InternetPermission.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "device/radio/RadioInterface.h"
#include "settings/Settings.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

// Asks the radio once, at construction; the other constructor takes the answer as an argument, so
// both cases can be built on any device.
InternetPermissionBlock::InternetPermissionBlock(ui::Widget* parent)
    : InternetPermissionBlock(parent, device::RadioInterface::instance().isAvailable()) {}

InternetPermissionBlock::InternetPermissionBlock(ui::Widget* parent, bool radioAvailable)
    : VBox(parent, 0, kFillWidth) {
    item_ = new ui::OptionItem(nullptr, os::tr(u"Internet connection"), true);
    item_->addOption(os::tr(u"Allow"), kAllow, 0);
    item_->addOption(os::tr(u"Forbid"), kForbid, 0);
    item_->addOption(os::tr(u"Allow (except GPRS)"), kAllowExceptGprs, 0);
    // Added last, so the first three choices keep their places with or without it.
    if (radioAvailable) item_->addOption(os::tr(u"Allow GPRS (except roaming)"), kAllowGprsExceptRoaming, 0);
    // The binding works with the option values, which therefore must stay equal to the stored
    // numbers.
    item_->bindSetting(
        new ui::ValueSettingBinding<os::IntSetting>(settings::Settings::instance().InetPermission));
    addWidget(item_, 0);
}

}  // namespace screens
