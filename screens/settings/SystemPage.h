// The System page: the GPS source, the clock, keeping the power and the
// backlight on, the sound, the quit prompt, the download folder and the
// display's brightness and contrast.  The GPS source block and the audio
// block belong to the GPS and sound screens, which put them into the row
// registry; a block nobody registered is left out.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/text/String.h"
#include "ui/controls/SliderRow.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace screens {

// "Correct system clock using GPS time" and "Update time zone automatically".
class ClockOptionsRow final : public ui::OptionRow {
public:
    ClockOptionsRow();
};

// "Keep power on ..." and, where the backlight device is there, "Keep
// screen backlight on ...": keeping the backlight on always keeps the power
// on, so a change of one may write the other.
class PowerOptionsRow final : public ui::OptionRow {
public:
    explicit PowerOptionsRow(bool backlightPresent);

    void onSettingChanged() override;

    std::int32_t powerOption() const { return power_; }
    // -1 without the backlight device.
    std::int32_t backlightOption() const { return backlight_; }

private:
    std::int32_t power_ = -1;
    std::int32_t backlight_ = -1;
    // What the row last heard, to tell which of the two has changed.
    bool powerOn_ = false;
    bool backlightOn_ = false;
};

class QuitPromptRow final : public ui::OptionRow {
public:
    QuitPromptRow();
};

// "DownloadFolder" as the index of a candidate folder; -1 when the stored
// folder is none of them.  Refused while a download runs.
class DownloadFolderBinding final : public ui::SettingBinding {
public:
    // Not owned; outlives the binding.
    explicit DownloadFolderBinding(const os::Vector<os::Path>& candidates) : candidates_(candidates) {}

    std::int32_t get() override;
    void set(std::int32_t index) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
    bool isLocked(std::int32_t value) override;
    void explainLocked() override;

private:
    const os::Vector<os::Path>& candidates_;
};

// One choice per folder that can take downloads, with its free space as it
// was when the page opened.
class DownloadFolderRow final : public ui::ChoiceRow {
public:
    DownloadFolderRow();
    ~DownloadFolderRow() override;

    const os::Vector<os::Path>& candidates() const { return candidates_; }

private:
    os::Vector<os::Path> candidates_;
};

class BrightnessRow final : public ui::SliderRow {
public:
    static constexpr std::int32_t kMinimum = 20;
    static constexpr std::int32_t kMaximum = 80;
    BrightnessRow();
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

class ContrastRow final : public ui::SliderRow {
public:
    ContrastRow();
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

// The two display sliders; a change of either, from here or elsewhere,
// goes to the GL scene's contrast and brightness.
class DisplayBlock final : public ui::SettingsBlock {
public:
    DisplayBlock();

    // Hands both values to the GL scene; the block is built without.
    void refresh() override;

    BrightnessRow* brightnessRow() const { return brightness_; }
    ContrastRow* contrastRow() const { return contrast_; }

private:
    BrightnessRow* brightness_ = nullptr;
    ContrastRow* contrast_ = nullptr;
};

class SystemPageDlg final : public ui::SettingsPageDlg {
public:
    // backlightPresent: whether the backlight device can be opened, which
    // offers its option on the power row.
    explicit SystemPageDlg(bool backlightPresent);
    SystemPageDlg();

    // Null when its place in the row registry is empty.
    ui::Widget* gpsBlock() const { return gps_; }
    ClockOptionsRow* clockRow() const { return clock_; }
    PowerOptionsRow* powerRow() const { return power_; }
    ui::Widget* audioBlock() const { return audio_; }
    QuitPromptRow* quitPromptRow() const { return quit_; }
    DownloadFolderRow* downloadFolderRow() const { return folder_; }
    DisplayBlock* displayBlock() const { return display_; }

    // A check or a choice may show or hide rows: the body is laid out again.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

private:
    ui::Widget* gps_ = nullptr;
    ClockOptionsRow* clock_ = nullptr;
    PowerOptionsRow* power_ = nullptr;
    ui::Widget* audio_ = nullptr;
    QuitPromptRow* quit_ = nullptr;
    DownloadFolderRow* folder_ = nullptr;
    DisplayBlock* display_ = nullptr;
};

// Builds the page and runs it modally on the running application.
void showSystemPage();

}  // namespace screens
