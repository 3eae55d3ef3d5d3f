// The "Traffic jams" page of the map's traffic menu: whether automatic
// routing uses the jams (offered only for vehicles that drive in traffic,
// not on foot or by bicycle) and whether the map shows them.  The page only
// writes UseJams and ShowJams; the application's listener of those settings
// starts and stops the traffic sources and has the route checked.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class LabeledRow;
}  // namespace ui

namespace screens {

// The page's two options, each bound to its flag.  Which options there are
// is settled when the list is made: a vehicle changed while the page is open
// leaves it as it is.
class TrafficOptionsList final : public ui::OptionRow {
public:
    explicit TrafficOptionsList(ui::Widget* parent);

    // The place of each option in the list; -1 for one the list does not offer.
    std::int32_t useJamsOption() const { return useJams_; }
    std::int32_t showJamsOption() const { return showJams_; }

private:
    std::int32_t useJams_ = -1;
    std::int32_t showJams_ = -1;
};

class TrafficSettingsDlg final : public ui::SettingsPageDlg {
public:
    TrafficSettingsDlg();

    // Builds the page, runs it modally on the running application and
    // returns once it is closed; nothing without an application.
    static void showPage();

    TrafficOptionsList* options() const { return options_; }
    // The captionless row that holds the options.
    ui::LabeledRow* row() const { return row_; }

private:
    TrafficOptionsList* options_ = nullptr;
    ui::LabeledRow* row_ = nullptr;
};

}  // namespace screens
