// The on/off rows several settings pages share, each bound to its flag as it
// is built: the scroll bar (Interface page), the news notifications (online
// services page), trip recording and the current trip on the map
// (Navigation page).
//
// Application thread only.
#pragma once

#include "ui/settings/PageRows.h"

namespace screens {

class ShowScrollBarSwitch final : public ui::SwitchRow {
public:
    explicit ShowScrollBarSwitch(ui::Widget* parent);
};

class NewsNotificationsSwitch final : public ui::SwitchRow {
public:
    explicit NewsNotificationsSwitch(ui::Widget* parent);
};

class TripsRecordSwitch final : public ui::SwitchRow {
public:
    explicit TripsRecordSwitch(ui::Widget* parent);
};

class CurrentTripSwitch final : public ui::SwitchRow {
public:
    explicit CurrentTripSwitch(ui::Widget* parent);
};

}  // namespace screens
