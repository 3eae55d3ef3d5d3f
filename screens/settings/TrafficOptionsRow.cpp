/*
 * Builds a row with two check options bound to the jam settings, and listens to the routing
 * vehicle so that the first option comes and goes with it. The listener lives exactly as long as
 * the row.
 */
#include "screens/settings/TrafficOptionsRow.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace screens {

namespace {

constexpr std::int32_t kPedestrian = 0;
constexpr std::int32_t kBicycle = 1;

}  // namespace

TrafficOptionsRow::TrafficOptionsRow()
    : OptionRow(nullptr, os::String(), false), vehicleListener_([this] { showForVehicle(); }) {
    settings::Settings& s = settings::Settings::instance();
    addOption(os::tr(u"Use jams for automatic routing"), kUseJamsOption, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.UseJams));
    addOption(os::tr(u"Show jams on map"), kShowJamsOption, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.ShowJams));
    loadValues();
    showForVehicle();
    // Hooked up last, when both options exist and the first state has been set directly.
    s.RoutingVehicle.registry()->addListener(&vehicleListener_, s.RoutingVehicle);
}

TrafficOptionsRow::~TrafficOptionsRow() {
    os::IntSetting& vehicle = settings::Settings::instance().RoutingVehicle;
    vehicle.registry()->removeListener(&vehicleListener_, vehicle);
    vehicleListener_.reset();
}

void TrafficOptionsRow::showForVehicle() {
    const auto vehicle = static_cast<std::int32_t>(settings::Settings::instance().RoutingVehicle.get());
    ui::Widget* useJams = optionAt(kUseJamsOption);
    const bool hide = vehicle == kPedestrian || vehicle == kBicycle;
    // Leaves when nothing would change, so a switch between two motor vehicles costs no new
    // layout.
    if (useJams == nullptr || useJams->isHidden() == hide) return;
    useJams->setHidden(hide);
    relayoutUp();
}

}  // namespace screens
