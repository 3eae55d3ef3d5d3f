// The profiles screen's reset of every setting: the "Reset settings"
// confirmation with its "Clear personal data" box, the three-step job that
// returns the settings to their defaults, and the command that runs both,
// deletes the personal data when asked and then takes the user through the
// first-start steps again (language, GPS detection, the maps).
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/dialogs/StdDlg.h"

namespace app {
class GpsControllerSeam;
}
namespace app::profile {
class ProfileHost;
class ProfileStep;
}  // namespace app::profile
namespace settings {
class Settings;
}
namespace tracks {
class WaypointStore;
}
namespace ui {
class CheckButton;
class ImageButton;
class TextLabel;
}  // namespace ui

namespace screens {

class ResetSettingsDlg : public ui::StdDlg {
public:
    static constexpr std::int32_t kButtonKind = 2;
    static constexpr std::int32_t kWarningFont = 6;
    static constexpr std::int32_t kQuestionFont = 4;
    static constexpr std::int32_t kWarningColour = 5;  // "ErrorsColor"
    static constexpr std::int32_t kTextColour = 2;     // "TextColor"

    ResetSettingsDlg();

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Coming to the top again: the labels take the colours of the skin in
    // use, so a day/night or skin change made meanwhile is followed.
    void resume() override;

    bool clearPersonalData() const;

    ui::TextLabel* warningLabel() const { return warning_; }
    ui::TextLabel* questionLabel() const { return question_; }
    ui::ImageButton* okButton() const { return okButton_; }
    ui::ImageButton* cancelButton() const { return cancelButton_; }
    ui::CheckButton* clearBox() const { return clearBox_; }

private:
    void takeColours();

    ui::TextLabel* warning_ = nullptr;
    ui::TextLabel* question_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    ui::ImageButton* cancelButton_ = nullptr;
    ui::CheckButton* clearBox_ = nullptr;
};

// Runs the confirmation modally; true for "Ok", with the box's state in
// clearPersonalData either way.
bool runResetSettingsDlg(bool& clearPersonalData);

// Three steps of three phases: run calls the first phase of every step, then
// the second of every step, then the third.  A phase that throws is dropped
// by itself; the other phases and steps still run.  Null steps are skipped.
class SettingsResetJob {
public:
    static constexpr std::size_t kStepCount = 3;
    using Steps = std::array<std::unique_ptr<app::profile::ProfileStep>, kStepCount>;

    explicit SettingsResetJob(Steps steps);
    ~SettingsResetJob();
    SettingsResetJob(const SettingsResetJob&) = delete;
    SettingsResetJob& operator=(const SettingsResetJob&) = delete;

    void run();

    // The reset of the profiles screen: the user's GPS switch-off withdrawn,
    // the route cleared, then every setting back to its default with the
    // current profile's name kept.
    static Steps resetSteps(settings::Settings& settings, app::profile::ProfileHost& host);

private:
    Steps steps_;
};

// What the reset asks of the running program.
class SettingsResetHost {
public:
    virtual ~SettingsResetHost() = default;

    // The confirmation: true for "Ok", with the "Clear personal data" box.
    virtual bool confirm(bool& clearPersonalData) { return runResetSettingsDlg(clearPersonalData); }
    // The GPS switch-off, the route and the map reopening.
    virtual app::profile::ProfileHost& profileHost() = 0;
    // Null while none is built.
    virtual app::GpsControllerSeam* gpsController() = 0;
    // The waypoints in use; null while none are loaded.
    virtual tracks::WaypointStore* waypoints() = 0;
    // The chat service drops every conversation and counts its unread
    // messages again.
    virtual void dropChats() = 0;
    // The Language page; true when it ended with a language chosen.
    virtual bool chooseLanguage() = 0;
    virtual void quit() = 0;
    // The online services count as not started in this run.
    virtual void forgetOnlineStart() = 0;
    // The GPS detection dialog.
    virtual void detectGps() = 0;
};

// 0 when the user cancelled (nothing changed), 1 otherwise, also when the
// Language page was cancelled and the program is quitting.
std::int32_t resetSettingsCommand(settings::Settings& settings, SettingsResetHost& host);

}  // namespace screens
