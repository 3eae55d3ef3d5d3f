// The Sound page and its audio block: mute, keeping the system volume, the
// volume slider, the audio output (speaker, FM transmitter, Bluetooth) and
// the sound stream.  The block is the page's whole content; the System page
// shows the same block as one of its sections.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/controls/SliderRow.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class GridLayout;
}  // namespace ui

namespace screens {

class VoiceScreenServices;

// The slider's 0 to 50 over "LastSoundVolume"'s 0 to 65535.
class VolumeBinding final : public ui::SettingBinding {
public:
    static constexpr std::int32_t kSteps = 50;

    explicit VolumeBinding(VoiceScreenServices& services) : services_(services) {}
    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    VoiceScreenServices& services_;
};

// "SoundStream"; a stored -1 reads as the device's default stream.
class SoundStreamBinding final : public ui::SettingBinding {
public:
    explicit SoundStreamBinding(VoiceScreenServices& services) : services_(services) {}
    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    VoiceScreenServices& services_;
};

// "Turn off sound" (option 0) and "Keep volume" (option 1).
class SoundOptionsRow final : public ui::OptionRow {
public:
    static constexpr std::int32_t kMuteOption = 0;
    static constexpr std::int32_t kKeepVolumeOption = 1;
    SoundOptionsRow();
};

class VolumeRow final : public ui::SliderRow {
public:
    explicit VolumeRow(ui::Widget* parent);
};

// "Speaker", and the FM transmitter and Bluetooth where the device has them;
// the values stay 0, 1 and 2 whatever is offered.
class AudioOutputRow final : public ui::ChoiceRow {
public:
    AudioOutputRow();
};

// One choice per output stream of the sound device.
class SoundStreamRow final : public ui::ChoiceRow {
public:
    explicit SoundStreamRow(VoiceScreenServices& services);
};

class AudioBlock final : public ui::SettingsBlock {
public:
    AudioBlock(ui::Widget* parent, VoiceScreenServices& services);

    // Shows "Turn off sound" as stored, and the slider unless the volume is kept.
    void refresh() override;
    std::int32_t orderFocus(ui::Widget& root, std::int32_t position) override;

    SoundOptionsRow* optionsRow() const { return options_; }
    VolumeRow* volumeRow() const { return volume_; }
    // Null when the device offers one output only.
    AudioOutputRow* audioOutputRow() const { return output_; }
    // Null unless the device has more than one stream.
    SoundStreamRow* soundStreamRow() const { return stream_; }

private:
    SoundOptionsRow* options_ = nullptr;
    VolumeRow* volume_ = nullptr;
    AudioOutputRow* output_ = nullptr;
    SoundStreamRow* stream_ = nullptr;
};

class SoundPageDlg final : public ui::SettingsPageDlg {
public:
    explicit SoundPageDlg(VoiceScreenServices& services);

    AudioBlock* block() const { return block_; }

private:
    AudioBlock* block_ = nullptr;
};

// Builds the Sound page and runs it modally on the running application.
void openSoundPage(VoiceScreenServices& services);

}  // namespace screens
