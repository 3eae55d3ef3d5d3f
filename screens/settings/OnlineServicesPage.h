// The "Online services" page: the switch of every service that uses the
// Internet on one scrolling page.  The traffic, weather and hotel data rows
// and the friends and cloud settings buttons belong to those services'
// screens, which put them into the row registry; a row nobody registered is
// left out.  The page's own rows only bind settings.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class GridLayout;
}  // namespace ui

namespace screens {

class InternetPermissionBlock;
class NewsNotificationsSwitch;

class UpdateSpeedcamsSwitch final : public ui::SwitchRow {
public:
    explicit UpdateSpeedcamsSwitch(ui::Widget* parent);
};

// "ShowOnlinePOI"; any write also clears "FirstPropertiesOpening", in the
// same batch.
class OnlinePoiBinding final : public ui::SettingBinding {
public:
    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
};

class OnlineServicesDlg final : public ui::SettingsPageDlg {
public:
    // The registry's places of the rows other services' screens lend.
    static constexpr std::int32_t kTrafficPlace = 2;
    static constexpr std::int32_t kWeatherPlace = 3;
    static constexpr std::int32_t kHotelPlace = 7;
    static constexpr std::int32_t kFriendsSwitchPlace = 9;
    static constexpr std::int32_t kFriendsSettingsPlace = 10;
    static constexpr std::int32_t kCloudSettingsPlace = 12;

    OnlineServicesDlg();

    InternetPermissionBlock* internetPermission() const { return internet_; }
    // Null for an empty place.
    ui::Widget* trafficRow() const { return traffic_; }
    ui::Widget* weatherRow() const { return weather_; }
    NewsNotificationsSwitch* newsSwitch() const { return news_; }
    // Road events, online POI and the hotel data, one per grid row.
    ui::GridLayout* servicesBlock() const { return block_; }
    ui::SwitchRow* eventsSwitch() const { return events_; }
    ui::SwitchRow* onlinePoiSwitch() const { return onlinePoi_; }
    ui::Widget* hotelRow() const { return hotel_; }
    ui::SwitchRow* updatesSwitch() const { return updates_; }
    // The friends screens' "Turn on Orvalis.Friends"; null for an empty
    // place.
    ui::Widget* friendsSwitch() const { return friends_; }
    ui::Widget* friendsSettings() const { return friendsSettings_; }
    ui::SwitchRow* cloudSwitch() const { return cloud_; }
    ui::Widget* cloudSettings() const { return cloudSettings_; }
    UpdateSpeedcamsSwitch* speedcamsSwitch() const { return speedcams_; }

private:
    InternetPermissionBlock* internet_ = nullptr;
    ui::Widget* traffic_ = nullptr;
    ui::Widget* weather_ = nullptr;
    NewsNotificationsSwitch* news_ = nullptr;
    ui::GridLayout* block_ = nullptr;
    ui::SwitchRow* events_ = nullptr;
    ui::SwitchRow* onlinePoi_ = nullptr;
    ui::Widget* hotel_ = nullptr;
    ui::SwitchRow* updates_ = nullptr;
    ui::Widget* friends_ = nullptr;
    ui::Widget* friendsSettings_ = nullptr;
    ui::SwitchRow* cloud_ = nullptr;
    ui::Widget* cloudSettings_ = nullptr;
    UpdateSpeedcamsSwitch* speedcams_ = nullptr;
};

// Builds the page and runs it modally on the running application.
void runOnlineServicesDlg();

}  // namespace screens
