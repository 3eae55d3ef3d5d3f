// The Alerts page: the speed above the limit at which the speedometer shows
// overspeed, when and how speed-limit warnings sound, how speed-camera and
// road-hazard warnings sound, which warning types are warned of at all (in
// a dialog of its own), and whether traffic lanes are shown.  The warnings
// engine reads what the page writes; the page only writes settings.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/SliderRow.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"
#include "warnings/types/SpeedcamTypes.h"

namespace os {
class BoolSetting;
}  // namespace os

namespace ui {
class BackgroundBox;
class ImageButton;
}  // namespace ui

namespace screens {

// What the types dialog shows of each warning type: its name, the setting
// that switches its warnings, and its list icon.
struct WarningTypeCatalog {
    os::String (*displayName)(std::int32_t type);
    os::BoolSetting* (*setting)(std::int32_t type);
    graphics::ImageSpec (*listIcon)(std::int32_t type);
};

// The program's warning types.
inline WarningTypeCatalog speedcamTypeCatalog() {
    return {&warnings::SpeedcamTypes::displayName, &warnings::SpeedcamTypes::setting,
            &warnings::SpeedcamTypes::listIcon};
}

// "SpeedometerVisualOverspeed" is kept in km/h; the slider counts in the
// user's speed unit.  Values of 0 or less pass unconverted.
class SpeedPenaltyBinding final : public ui::SettingBinding {
public:
    // distanceUnit as os::UnitPreferences has it: 0 metric, 1 nautical, 2 statute.
    static std::int32_t shownFor(std::int32_t kmh, std::int32_t distanceUnit);
    static std::int32_t storedFor(std::int32_t position, std::int32_t distanceUnit);

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
};

// A switch that is on while the flag it owns is off: "Enable sound alert"
// over a mute setting.
class InvertingBinding final : public ui::SettingBinding {
public:
    explicit InvertingBinding(ui::SettingBinding* inner);
    ~InvertingBinding() override;

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
    bool isLocked(std::int32_t value) override;
    void explainLocked() override;

private:
    std::unique_ptr<ui::SettingBinding> inner_;
};

class SpeedPenaltySlider final : public ui::SliderRow {
public:
    static constexpr std::int32_t kMaximum = 30;

    SpeedPenaltySlider();
    // "Speed penalty (+10 mph)".
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
    const os::String& unitText() const { return unit_; }

private:
    os::String unit_;
};

// "Notify always" or "Notify on overspeed".
class SpeedLimitNotifyRow final : public ui::OptionItem {
public:
    SpeedLimitNotifyRow();
};

// "Voice alert" or "Signal alert".
class AlertSoundTypeRow final : public ui::OptionItem {
public:
    template <class SettingType>
    explicit AlertSoundTypeRow(SettingType& setting) : OptionItem(nullptr, os::String(), false) {
        addOptions();
        wrapAndBind(new ui::ValueSettingBinding<SettingType>(setting));
    }

private:
    void addOptions();
};

// The rows of one kind of warning: its "Enable sound alert" switch over the
// mute setting, and the sound type, which is hidden while the sound is off.
class AlertSoundBlock : public ui::SettingsBlock {
public:
    ui::SwitchRow* soundSwitch() const { return switch_; }
    AlertSoundTypeRow* soundTypeRow() const { return soundType_; }

    // Hides the sound type while the switch stands off.
    void refresh() override;
    // The same before the grid is laid out.
    void layout() override;

protected:
    explicit AlertSoundBlock(ui::Widget* parent);
    // The switch and the sound type from row first on; the block then
    // listens to both settings.
    template <class SoundTypeSetting>
    void addSoundRows(std::uint32_t first, os::BoolSetting& mute, SoundTypeSetting& soundType) {
        soundType_ = new AlertSoundTypeRow(soundType);
        placeSoundRows(first, mute, *soundType_);
        listenTo(soundType);
    }

private:
    void placeSoundRows(std::uint32_t first, os::BoolSetting& mute, AlertSoundTypeRow& soundType);

    ui::SwitchRow* switch_ = nullptr;
    AlertSoundTypeRow* soundType_ = nullptr;
};

// "Speed limits": when to warn, whether and how it sounds.
class SpeedLimitAlertBlock final : public AlertSoundBlock {
public:
    SpeedLimitAlertBlock();
    SpeedLimitNotifyRow* notifyRow() const { return notify_; }

private:
    SpeedLimitNotifyRow* notify_ = nullptr;
};

// "SPEEDCAM": whether and how the camera and hazard warnings sound.
class SpeedcamAlertBlock final : public AlertSoundBlock {
public:
    SpeedcamAlertBlock();
};

class ShowLanesRow final : public ui::SwitchRow {
public:
    ShowLanesRow();
};

// One switch per warning type 0 to 41, each beside the type's icon.  The
// switches write as they change, so Back and Map both keep the changes.
class SpeedcamTypesDlg final : public ui::StdDlg {
public:
    static constexpr std::int32_t kButtonKind = 1;
    static constexpr std::int32_t kRowCount = 42;

    explicit SpeedcamTypesDlg(const WarningTypeCatalog& types);

    // Back closes with answer 0; Map closes this dialog and those beneath it.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    std::int32_t rowCount() const { return static_cast<std::int32_t>(switches_.size()); }
    ui::SwitchRow* switchAt(std::int32_t type) const { return switches_[static_cast<std::size_t>(type)]; }
    ui::BackgroundBox* iconAt(std::int32_t type) const { return icons_[static_cast<std::size_t>(type)]; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    std::vector<ui::SwitchRow*> switches_;
    std::vector<ui::BackgroundBox*> icons_;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

class AlertsPageDlg final : public ui::SettingsPageDlg {
public:
    // The skin font of the types button's caption.
    static constexpr std::int32_t kButtonFont = 10;
    // The skin fonts of the rows' frames.
    static constexpr std::int32_t kSectionFont = 75;
    static constexpr std::int32_t kPlainFont = 76;

    explicit AlertsPageDlg(const WarningTypeCatalog& types);

    // Back and Map as every page has them; the types button runs the types
    // dialog over the page.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    SpeedPenaltySlider* speedPenaltySlider() const { return penalty_; }
    SpeedLimitAlertBlock* speedLimitBlock() const { return speedLimits_; }
    SpeedcamAlertBlock* speedcamBlock() const { return speedcams_; }
    ui::ImageButton* speedcamTypesButton() const { return speedcamTypesButton_; }
    const graphics::ImageSpec& speedcamTypesIcon() const { return speedcamTypesIcon_; }
    ShowLanesRow* showLanesRow() const { return showLanes_; }

private:
    WarningTypeCatalog types_;
    SpeedPenaltySlider* penalty_ = nullptr;
    SpeedLimitAlertBlock* speedLimits_ = nullptr;
    SpeedcamAlertBlock* speedcams_ = nullptr;
    ui::ImageButton* speedcamTypesButton_ = nullptr;
    graphics::ImageSpec speedcamTypesIcon_;
    ShowLanesRow* showLanes_ = nullptr;
};

// Builds the Alerts page and runs it modally on the running application
// (the settings menu's "Alerts"); runAlertsPage(speedcamTypeCatalog()).
void runAlertsPage(const WarningTypeCatalog& types);

}  // namespace screens
