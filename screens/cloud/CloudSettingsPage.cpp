/*
 * Binds the cloud service flag and the three kinds' flags to rows, and runs those rows as a modal
 * page. A change goes from a row through its binding straight into the settings, so the page has
 * no separate saving step. A tap on the button only posts a functor; when that runs, it fetches
 * the control and opens the page. Once the modal run has returned, the control, if there is one,
 * is asked to re-read the flags.
 */
#include "screens/cloud/CloudSettingsPage.h"

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The skin font of the online services page's buttons.
constexpr std::int32_t kButtonFont = 10;

settings::Settings& cloudSettings() { return settings::Settings::instance(); }

// Makes a new binding at each call; the result goes straight to bindSetting or addBinding, and no
// pointer to it is kept here.
ui::SettingBinding* flagBinding(os::BoolSetting& setting) {
    return new ui::ValueSettingBinding<os::BoolSetting>(setting);
}

// The page opens after the tap that asked for it has been handled, not in
// the middle of its event.
class OpenCloudPage final : public os::Functor {
public:
    // Takes the function and not the button, so the posted call does not depend on the button
    // still existing when it runs.
    explicit OpenCloudPage(CloudControlSource control) : control_(control) {}
    // Both arguments are ignored. A null function and a function answering null end alike: the
    // page runs and no engine is told.
    void invoke(std::int32_t, std::intptr_t) override {
        CloudSettingsPage::show(control_ != nullptr ? control_() : nullptr);
    }

private:
    CloudControlSource control_;
};

class CloudSettingsButton final : public ui::OverlayButton {
public:
    CloudSettingsButton(ui::Widget* parent, CloudControlSource control)
        : OverlayButton(parent, os::tr(u"Orvalis.Cloud Settings"), img::kSmDialogButton,
                        &img::kSmDialogButtonP, img::kPmCloudSettings, &img::kPmCloudSettingsP, kButtonFont),
          control_(control) {
        setFlags(kFillWidth);
    }

    void onClick(ui::UIEvent& event) override {
        // The base handles the click first, so the event still carries its command to the page
        // even though this class acts on the tap too.
        OverlayButton::onClick(event);
        // A disabled button still passes through the base handling above but opens nothing.
        if (isDisabled()) return;
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->postToHandler(new OpenCloudPage(control_));
    }

private:
    CloudControlSource control_;
};

}  // namespace

CloudServiceSwitch::CloudServiceSwitch(ui::Widget* parent)
    : SwitchRow(parent, os::tr(u"Turn on Orvalis.Cloud")) {
    bindSetting(flagBinding(cloudSettings().CloudServiceEnabled));
}

CloudSyncOptionsList::CloudSyncOptionsList(ui::Widget* parent) : OptionRow(parent, os::String(), false) {
    settings::Settings& s = cloudSettings();
    // The option numbers 0, 1 and 2 equal the positions in which the options are added, and the
    // tests use them as indexes for optionAt. A kind inserted between two others needs the numbers
    // after it moved up. addBinding gets no option number, so each binding must directly follow
    // its option.
    addOption(os::tr(u"Waypoints"), kWaypointsOption, 0);
    addBinding(flagBinding(s.CloudSyncWaypoints));
    addOption(os::tr(u"History/Favorites"), kFindHistoryOption, 0);
    addBinding(flagBinding(s.CloudSyncFindHistory));
    addOption(os::tr(u"Settings"), kSettingsOption, 0);
    addBinding(flagBinding(s.CloudSyncSettings));
    // Loaded last, when all three bindings are in place to be read.
    loadValues();
}

// Rows appear in the order they are added, the switch first. orderFocus() comes last because it
// can only number rows that are already there.
CloudSettingsPage::CloudSettingsPage() : SettingsPageDlg({u"Orvalis.Cloud", nullptr}) {
    service_ = new CloudServiceSwitch(nullptr);
    addRow(service_);
    options_ = new CloudSyncOptionsList(nullptr);
    addRow(options_);
    orderFocus();
}

// Blocks until the page closes. The engine is then asked whether or not anything was changed, and
// its answer is not used.
void CloudSettingsPage::show(services::CloudSyncControl* control) {
    ui::runSettingsPage<CloudSettingsPage>();
    // A kind switched on while the page was open is sent now.
    if (control != nullptr) control->refreshEnabled();
}

ui::ImageButton* makeCloudSettingsButton(ui::Widget& column, CloudControlSource control) {
    return new CloudSettingsButton(&column, control);
}

}  // namespace screens
