// The "Orvalis.Cloud" page: the switch of the cloud synchronisation and the
// kinds of data it keeps in step.  Its rows only write settings; the cloud
// engine follows them, and is asked once the page has closed to send a kind
// switched on meanwhile.  The row "Orvalis.Cloud Settings" of the online
// services page opens it.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace services {
class CloudSyncControl;
}  // namespace services

namespace ui {
class ImageButton;
}  // namespace ui

namespace screens {

// "Turn on Orvalis.Cloud" over "CloudServiceEnabled".
class CloudServiceSwitch final : public ui::SwitchRow {
public:
    explicit CloudServiceSwitch(ui::Widget* parent);
};

// The kinds synchronised, each over its own flag.
class CloudSyncOptionsList final : public ui::OptionRow {
public:
    static constexpr std::int32_t kWaypointsOption = 0;
    static constexpr std::int32_t kFindHistoryOption = 1;
    static constexpr std::int32_t kSettingsOption = 2;

    explicit CloudSyncOptionsList(ui::Widget* parent);
};

class CloudSettingsPage final : public ui::SettingsPageDlg {
public:
    CloudSettingsPage();

    // Runs the page modally on the running application, then has the engine
    // re-read the kinds' switches (control may be null: nothing to tell).
    static void show(services::CloudSyncControl* control);

    CloudServiceSwitch* serviceSwitch() const { return service_; }
    CloudSyncOptionsList* optionsList() const { return options_; }

private:
    CloudServiceSwitch* service_ = nullptr;
    CloudSyncOptionsList* options_ = nullptr;
};

// The online services page's "Orvalis.Cloud Settings" button on column: a
// tap opens the page once the tap's event is over.  The control is read
// when the page opens; the function may answer null.
using CloudControlSource = services::CloudSyncControl* (*)();
ui::ImageButton* makeCloudSettingsButton(ui::Widget& column, CloudControlSource control);

}  // namespace screens
