/*
 * Assembles the page in its constructor, strictly from top to bottom, since the order of the calls
 * is the order of the rows on screen. The flag switches read and write settings through bindings,
 * with OnlinePoiBinding standing in where one write has to touch two settings. Lent rows come from
 * SettingsRowRegistry, whose factories put their widgets into the parent they are given, so they
 * must be registered before the page is built. A final pass over the row pointers numbers the
 * keyboard focus.
 */
#include "screens/settings/OnlineServicesPage.h"

#include <vector>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "screens/settings/InternetPermission.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SwitchRows.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"

namespace screens {

namespace {

settings::Settings& onlineSettings() { return settings::Settings::instance(); }

// Makes a row without a parent, which the caller then places with blockRow() or addRow(). The
// binding is built on the caller's setting, so that setting has to outlive the row; the callers
// pass members of the settings singleton.
ui::SwitchRow* flagSwitch(const char16_t* caption, os::BoolSetting& setting) {
    auto* row = new ui::SwitchRow(nullptr, os::tr(caption));
    row->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(setting));
    return row;
}

// The rows of the services block sit in the alternative row frame.
ui::Widget* blockRow(ui::Widget* row) { return ui::makeOptionFrame(nullptr, os::String(), row, false); }

}  // namespace

UpdateSpeedcamsSwitch::UpdateSpeedcamsSwitch(ui::Widget* parent)
    : SwitchRow(parent, os::tr(u"Update SPEEDCAM")) {
    bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(onlineSettings().UpdateSpeedcams));
}

std::int32_t OnlinePoiBinding::get() { return onlineSettings().ShowOnlinePOI.get() ? 1 : 0; }

// Runs for writes made through the bound row. Code that sets ShowOnlinePOI directly does not pass
// here and leaves FirstPropertiesOpening as it is.
void OnlinePoiBinding::set(std::int32_t value) {
    settings::Settings& s = onlineSettings();
    s.ShowOnlinePOI.set(value != 0);
    // The object details open on their first page again once the user has
    // decided about online data.
    s.FirstPropertiesOpening.set(false);
}

// Listens to ShowOnlinePOI alone, because get() depends on nothing else. removeListener() has to
// name the same setting to undo this.
void OnlinePoiBinding::addListener(os::SettingListener* listener) {
    os::BoolSetting& setting = onlineSettings().ShowOnlinePOI;
    setting.registry()->addListener(listener, setting);
}

void OnlinePoiBinding::removeListener(os::SettingListener* listener) {
    os::BoolSetting& setting = onlineSettings().ShowOnlinePOI;
    setting.registry()->removeListener(listener, setting);
}

OnlineServicesDlg::OnlineServicesDlg() : SettingsPageDlg({u"Online services", nullptr}) {
    settings::Settings& s = onlineSettings();
    const SettingsRowRegistry& rows = SettingsRowRegistry::instance();
    ui::Widget& column = *content();
    constexpr SettingsRowPage kPage = SettingsRowPage::kOnlineServices;

    internet_ = new InternetPermissionBlock(nullptr);
    addRow(internet_);
    // The factory adds its widget to the column itself, so there is no addRow() here, and moving
    // the call moves the row.
    traffic_ = rows.make(kPage, kTrafficPlace, column);
    weather_ = rows.make(kPage, kWeatherPlace, column);
    news_ = new NewsNotificationsSwitch(nullptr);
    addRow(news_);

    block_ = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);
    std::uint32_t blockRows = 0;
    events_ = flagSwitch(u"Enable events displaying", s.EnableEvents);
    block_->addWidget(blockRow(events_), 0, blockRows++);
    onlinePoi_ =
        new ui::SwitchRow(nullptr, os::tr(u"Enable downloading up to date POI information via the Internet"));
    onlinePoi_->bindSetting(new OnlinePoiBinding());
    block_->addWidget(blockRow(onlinePoi_), 0, blockRows++);
    // The hotel data row is built on the block; whatever its factory put
    // there takes the block's next grid row.
    const std::uint32_t before = block_->childCount();
    hotel_ = rows.make(kPage, kHotelPlace, *block_);
    // The new children are collected before any is placed, so the index walk cannot be disturbed
    // by what addWidget() does to the child list. With a lent row, before is 2 and child 2 goes to
    // grid row 2; with an empty place nothing is collected and the block keeps two rows.
    std::vector<ui::Widget*> added;
    for (std::uint32_t i = before; i < block_->childCount(); ++i) added.push_back(block_->childAt(i));
    for (ui::Widget* widget : added) block_->addWidget(widget, 0, blockRows++);
    addRow(block_);

    updates_ = flagSwitch(u"Enable auto updates", s.EnableOrvalisUpdates);
    addRow(updates_);
    friends_ = rows.make(kPage, kFriendsSwitchPlace, column);
    friendsSettings_ = rows.make(kPage, kFriendsSettingsPlace, column);
    cloud_ = flagSwitch(u"Turn on Orvalis.Cloud", s.CloudServiceEnabled);
    addRow(cloud_);
    cloudSettings_ = rows.make(kPage, kCloudSettingsPlace, column);
    speedcams_ = new UpdateSpeedcamsSwitch(nullptr);
    addRow(speedcams_);

    // The lent rows may sit in frames or holders of their own, so the order
    // follows the rows rather than the column.
    std::int32_t position = 0;
    ui::Widget& top = *root();
    // Each call returns the next free focus position, and a null row from an empty place uses
    // none. The permission item takes one position per choice: with three choices and nothing
    // lent, news gets 3, speedcams 8, and the buttons follow from 9.
    for (ui::Widget* row :
         {static_cast<ui::Widget*>(internet_->item()), traffic_, weather_, static_cast<ui::Widget*>(news_),
          static_cast<ui::Widget*>(events_), static_cast<ui::Widget*>(onlinePoi_), hotel_,
          static_cast<ui::Widget*>(updates_), friends_, friendsSettings_, static_cast<ui::Widget*>(cloud_),
          cloudSettings_, static_cast<ui::Widget*>(speedcams_)})
        position = ui::orderRowFocus(top, row, position);
    addButtonsToFocusOrder(position);
}

void runOnlineServicesDlg() { ui::runSettingsPage<OnlineServicesDlg>(); }

}  // namespace screens
