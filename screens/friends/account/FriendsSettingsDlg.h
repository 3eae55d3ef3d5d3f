// The "Orvalis.Friends" page: every setting of the friends service the user
// can change.  Each row writes its own setting at once; the friends service,
// the account session and the map's friend layer follow the settings
// themselves, so the page tells the service directly only of a new position
// interval.  The page follows the service's state and the manual position
// switch to enable its buttons.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>

#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "services/friends/service/FriendsService.h"
#include "ui/controls/SliderRow.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace services {
class AccountSession;
}  // namespace services

namespace ui {
class ImageButton;
class SettingsBlock;
}  // namespace ui

namespace screens {

class FriendsUi;

// Runs the map's position picker starting at the point; true with the point
// chosen when the user confirmed, the point as it was when cancelled.
using MapPositionPicker = std::function<bool(os::Point& point)>;

// The position interval in seconds by track bar position.
class UpdateIntervalRow final : public ui::SliderRow {
public:
    static constexpr std::int32_t kSteps[] = {1, 2, 3, 5, 10, 15, 20, 30, 45, 60};
    static constexpr std::int32_t kStepCount = static_cast<std::int32_t>(std::size(kSteps));
    // Where a stored interval that is no step shows, and what a position
    // past the steps writes.
    static constexpr std::int32_t kUnknownPosition = 4;
    static constexpr std::int32_t kFallbackSeconds = 10;

    static std::int32_t positionOf(std::int64_t seconds);
    static std::int32_t secondsAt(std::int32_t position);

    // service is told each new interval after it was stored.
    explicit UpdateIntervalRow(services::FriendsService& service);
    // "Update position (10 sec)".
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

class FriendsSettingsDlg final : public ui::SettingsPageDlg,
                                 public services::FriendsServiceListener,
                                 private os::SettingListener {
public:
    // friends (with its service) and account outlive the page; an empty
    // picker cancels every pick.
    FriendsSettingsDlg(FriendsUi& friends, services::AccountSession& account, MapPositionPicker picker);
    ~FriendsSettingsDlg() override;

    // Builds the page, runs it modally on the running application and
    // destroys it; the map's own position picker without a picker given.
    static void run(FriendsUi& friends, services::AccountSession& account);
    static void run(FriendsUi& friends, services::AccountSession& account, MapPositionPicker picker);

    // The stored point (halved back) into point.  Unless force, a point
    // already stored answers true at once; otherwise the picker starts at
    // it, and a confirmed point is stored doubled.  False, with nothing
    // stored, when the user cancelled.
    bool pickFakePosition(os::Point& point, bool force);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The service's state: Profile and Devices while it is authorized.
    void onStateChanged(std::int32_t state) override;

    ui::SwitchRow* serviceSwitch() const { return service_; }
    ui::ImageButton* profileButton() const { return profile_; }
    ui::ImageButton* devicesButton() const { return devices_; }
    ui::ImageButton* forgetPasswordButton() const { return forget_; }
    ui::SwitchRow* hideOwnDevicesSwitch() const { return hideOwn_; }
    ui::OptionItem* offlineUsersList() const { return offline_; }
    UpdateIntervalRow* intervalRow() const { return interval_; }
    ui::OptionItem* newFriendsPrivacyList() const { return privacy_; }
    ui::OptionItem* positionSourceList() const { return positionSource_; }
    ui::ImageButton* positionButton() const { return position_; }

private:
    void settingsChanged(const os::List<os::Setting*>& changed) override;
    void updateState(std::int32_t state);
    void updatePositionButton();
    void forgetPassword();

    FriendsUi& friends_;
    services::FriendsService& friendsService_;
    services::AccountSession& account_;
    MapPositionPicker picker_;

    ui::SwitchRow* service_ = nullptr;
    ui::ImageButton* profile_ = nullptr;
    ui::ImageButton* devices_ = nullptr;
    ui::ImageButton* forget_ = nullptr;
    ui::SwitchRow* hideOwn_ = nullptr;
    ui::OptionItem* offline_ = nullptr;
    ui::SettingsBlock* intervalBlock_ = nullptr;
    UpdateIntervalRow* interval_ = nullptr;
    ui::OptionItem* privacy_ = nullptr;
    ui::SettingsBlock* positionBlock_ = nullptr;
    ui::OptionItem* positionSource_ = nullptr;
    ui::ImageButton* position_ = nullptr;
};

// The online services page's "Orvalis.Friends Settings" button on column: a
// tap runs open (which opens the page) once the tap's event is over.
ui::ImageButton* makeFriendsSettingsButton(ui::Widget& column, std::function<void()> open);

}  // namespace screens
