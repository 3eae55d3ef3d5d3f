/*
 * Builds on/off rows from a translated caption and one boolean of the settings singleton. Each
 * constructor passes its setting through flag() to bindSetting(), and the rows add no state or
 * logic of their own.
 */
#include "screens/settings/SwitchRows.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

// Takes the settings object's own member by reference; a copy would leave the row bound to a value
// nobody else reads.
ui::SettingBinding* flag(os::BoolSetting& setting) {
    return new ui::ValueSettingBinding<os::BoolSetting>(setting);
}

settings::Settings& current() { return settings::Settings::instance(); }

}  // namespace

ShowScrollBarSwitch::ShowScrollBarSwitch(ui::Widget* parent) : SwitchRow(parent, os::tr(u"Show scroll bar")) {
    bindSetting(flag(current().ShowScrollBar));
}

NewsNotificationsSwitch::NewsNotificationsSwitch(ui::Widget* parent)
    : SwitchRow(parent, os::tr(u"Show Orvalis.News notifications")) {
    bindSetting(flag(current().ShowOrvalisNewsNotifications));
}

TripsRecordSwitch::TripsRecordSwitch(ui::Widget* parent) : SwitchRow(parent, os::tr(u"Trips record")) {
    bindSetting(flag(current().RecordTrip));
}

CurrentTripSwitch::CurrentTripSwitch(ui::Widget* parent) : SwitchRow(parent, os::tr(u"Show current trip")) {
    bindSetting(flag(current().ShowCurrentTrip));
}

}  // namespace screens
