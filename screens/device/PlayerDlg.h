// The music player's page: the folder to play, the current file's title, a
// position bar with the elapsed and total time, the transport buttons and the
// volume.  It shows the player's state, refreshes once a second while shown
// and hands every user action to the MusicPlayer.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"
#include "device/media/MusicPlayer.h"
#include "screens/dialogs/SettingRows.h"
#include "ui/controls/ValueSelector.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class GridLayout;
class ImageButton;
class SettingTrackBar;
class TextLabel;
}  // namespace ui

namespace screens {

class PlayerDlg;

// The path field of PlayerFolderPath; a tap asks the page to browse
// (FileButton::kValueChangeCommand).
class MusicFolderField final : public FileButton {
public:
    MusicFolderField();
};

// The position bar: 0 to kBarRange over the file's length, the elapsed and
// the total time under it.
class PlayerPositionBar final : public ui::ValueSelector {
public:
    static constexpr std::int32_t kBarRange = 10000;
    explicit PlayerPositionBar(PlayerDlg& page);
    void onValueChanged() override;

private:
    PlayerDlg& page_;
};

class PlayerDlg final : public ui::OkCancelDlg {
public:
    static constexpr std::uint32_t kRefreshMs = 1000;

    // The player is not owned.  audioSettings opens the audio output
    // settings page modally; without it the button opens nothing.
    PlayerDlg(device::MusicPlayer& player, std::function<void()> audioSettings = nullptr);
    ~PlayerDlg() override;

    void create() override;
    void killTimers() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    void refresh();
    void onSeek();

    ui::ImageButton* playButton() const { return play_; }
    ui::ImageButton* pauseButton() const { return pause_; }
    ui::ImageButton* stopButton() const { return stop_; }
    ui::ImageButton* nextButton() const { return next_; }
    ui::ImageButton* previousButton() const { return previous_; }
    ui::ImageButton* audioSettingsButton() const { return audio_; }
    ui::TextLabel* title() const { return title_; }
    MusicFolderField* folderField() const { return folder_; }
    PlayerPositionBar* positionBar() const { return position_; }
    ui::SettingTrackBar* volumeSlider() const { return volume_; }
    std::int32_t refreshTimerId() const { return refreshTimerId_; }

private:
    struct RefreshPart final : os::Functor {
        explicit RefreshPart(PlayerDlg& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.refresh(); }
        PlayerDlg& owner;
    };

    void onPlayerStarted(device::PlayerStartedEvent&);
    void onPlayerStopped(device::PlayerStoppedEvent&);
    void showPlaying(bool playing);
    void resetPosition();
    void browse();

    device::MusicPlayer& player_;
    std::function<void()> audioSettings_;
    ui::ImageButton* play_ = nullptr;
    ui::ImageButton* pause_ = nullptr;
    ui::ImageButton* stop_ = nullptr;
    ui::ImageButton* next_ = nullptr;
    ui::ImageButton* previous_ = nullptr;
    ui::ImageButton* audio_ = nullptr;
    ui::TextLabel* title_ = nullptr;
    MusicFolderField* folder_ = nullptr;
    PlayerPositionBar* position_ = nullptr;
    ui::GridLayout* buttonRow_ = nullptr;
    ui::SettingTrackBar* volume_ = nullptr;
    RefreshPart refreshPart_{*this};
    std::int32_t refreshTimerId_ = -1;
    os::EventConnections subscriptions_{this};
};

// "m:ss" of a number of seconds.
os::String playerTimeText(std::uint32_t seconds);

}  // namespace screens
