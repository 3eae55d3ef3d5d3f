#include "screens/friends/account/FriendsSwitchRow.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

ui::SwitchRow* createFriendsSwitchRow(ui::Widget* parent) {
    auto* row = new ui::SwitchRow(parent, os::tr(u"Turn on Orvalis.Friends"));
    row->bindSetting(
        new ui::SettingObserver<os::BoolSetting>(settings::Settings::instance().FriendsServiceEnabled));
    return row;
}

ui::Widget* makeFriendsSwitchRow(ui::Widget& column) {
    ui::SwitchRow* row = createFriendsSwitchRow(nullptr);
    ui::makeSectionFrame(&column, row);
    return row;
}

}  // namespace screens
