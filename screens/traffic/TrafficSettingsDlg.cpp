#include "screens/traffic/TrafficSettingsDlg.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "ui/controls/LabeledRow.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

// Vehicles that keep out of the traffic the jams describe.
constexpr std::int32_t kPedestrian = 0;
constexpr std::int32_t kBicycle = 1;

}  // namespace

TrafficOptionsList::TrafficOptionsList(ui::Widget* parent) : OptionRow(parent, os::String(), false) {
    settings::Settings& s = settings::Settings::instance();
    const auto vehicle = static_cast<std::int32_t>(s.RoutingVehicle.get());
    std::int32_t next = 0;
    if (vehicle != kPedestrian && vehicle != kBicycle) {
        useJams_ = next++;
        addOption(os::tr(u"Use jams for automatic routing"), useJams_, 0);
        addBinding(new ui::SettingObserver<os::BoolSetting>(s.UseJams));
    }
    showJams_ = next;
    addOption(os::tr(u"Show jams on map"), showJams_, 0);
    addBinding(new ui::SettingObserver<os::BoolSetting>(s.ShowJams));
    loadValues();
}

TrafficSettingsDlg::TrafficSettingsDlg() : SettingsPageDlg(os::TrText{u"Traffic jams", nullptr}) {
    options_ = new TrafficOptionsList(nullptr);
    // The options need no heading under the page's own caption: a section
    // frame would show an empty header band above them.
    row_ = ui::LabeledRow::LabeledRowWithImages(content(), os::String(), options_,
                                                graphics::img::kNpGroupBoxBodyWithoutHeader, nullptr,
                                                ui::kSettingsFrameFont);
    row_->setFlags(ui::Widget::kFillWidth);
    orderFocus();
}

void TrafficSettingsDlg::showPage() { ui::runSettingsPage<TrafficSettingsDlg>(); }

}  // namespace screens
