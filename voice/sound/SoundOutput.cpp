/*
 * Volume and mute changes are written to the settings, and observers registered with the settings
 * registry carry them on to the sound device and the sound module. Volume also flows back from the
 * device into LastSoundVolume, when syncFromDevice runs or a step is taken. SoundOutput builds the
 * volume and the module before the observers that refer to them, and shutdown lets the observers
 * go while both still exist. A line status event during an active call bypasses the settings and
 * stops the module directly.
 */
#include "voice/sound/SoundOutput.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/system/WaveOut.h"
#include "settings/Settings.h"
#include "voice/sound/SoundModule.h"

namespace voice {

namespace {

settings::Settings& cfg() { return settings::Settings::instance(); }

os::SettingsRegistry& registryOf() { return cfg().registry(); }

}  // namespace

// --- Volume ----------------------------------------------------------------------

void SoundVolume::toggleMute() { cfg().SoundMute.set(!cfg().SoundMute.get()); }

void SoundVolume::setVolume(std::int32_t level) {
    // Clamps both ends, -5 becoming 0 and 70000 becoming 65535, so that the 16-bit cast in
    // volume() cannot wrap a level stored here.
    cfg().LastSoundVolume.set(level < 0 ? 0 : (level > 0xFFFF ? 0xFFFF : level));
}

std::uint16_t SoundVolume::volume() {
    try {
        return static_cast<std::uint16_t>(cfg().LastSoundVolume.get());
    } catch (const os::IOException&) {
        // An unreadable setting counts as full volume, so callers need no error path of their own.
        return 0xFFFF;
    }
}

void SoundVolume::applyToDevice(std::int32_t level) { device_.setVolume(level); }

void SoundVolume::loadDeviceProfile() { device_.loadProfile(); }

void SoundVolume::restoreDeviceProfile() { device_.saveProfile(); }

std::int32_t SoundVolume::deviceVolume() { return static_cast<std::int32_t>(device_.getVolume()); }

void SoundVolume::syncFromDevice() {
    if (cfg().SoundDontChange.get()) return;
    setVolume(deviceVolume());
}

// Steps from what the device reports, not from the setting, and writes only the setting;
// VolumeObserver passes the new level on to the device. A reading of 64516 is above 65535 - 1310 =
// 64225 and gives 65535, while 40000 gives 41310.
void SoundVolume::volumeUp() {
    const std::int32_t v = deviceVolume();
    setVolume(v > 0xFFFF - kStep ? 0xFFFF : v + kStep);
}

void SoundVolume::volumeDown() {
    const std::int32_t v = deviceVolume();
    setVolume(v < kStep ? 0 : v - kStep);
}

// --- Observers -------------------------------------------------------------------

namespace {

class OutputObserver : public os::SettingListener {
public:
    // Uses the registry, which must therefore still exist when an observer is destroyed.
    ~OutputObserver() override { registryOf().removeListenerFromAll(this); }

protected:
    void listen(os::Setting& setting) { registryOf().addListener(this, setting); }
};

// The device lists no output streams here, so no stream is ever switched;
// a change still takes the device's volume over.
class SoundStreamObserver final : public OutputObserver {
public:
    explicit SoundStreamObserver(SoundVolume& volume) : volume_(volume) {
        listen(cfg().SoundStream);
        selectStream();
    }
    void settingsChanged(const os::List<os::Setting*>&) override {
        selectStream();
        volume_.syncFromDevice();
    }

private:
    std::int32_t selectStream() { return -1; }
    SoundVolume& volume_;
};

class SoundMuteObserver final : public OutputObserver {
public:
    explicit SoundMuteObserver(SoundModule& module) : module_(module) { listen(cfg().SoundMute); }
    void settingsChanged(const os::List<os::Setting*>&) override {
        // Stops sounds of every kind and waits for one that is playing; turning the mute off
        // brings nothing back.
        if (cfg().SoundMute.get()) module_.stop(-1);
    }

private:
    SoundModule& module_;
};

class VolumeObserver final : public OutputObserver {
public:
    VolumeObserver(SoundVolume& volume, SoundModule& module) : volume_(volume), module_(module) {
        listen(cfg().SoundDontChange);
        listen(cfg().LastSoundVolume);
        // Gives the first change notice a level to compare with.
        last_ = volume_.volume();
        volume_.loadDeviceProfile();
        if (!cfg().SoundDontChange.get()) volume_.applyToDevice(volume_.volume());
    }
    void settingsChanged(const os::List<os::Setting*>& changed) override {
        for (const os::Setting* setting : changed) {
            if (setting == &cfg().SoundDontChange) {
                if (cfg().SoundDontChange.get())
                    volume_.restoreDeviceProfile();
                else
                    volume_.syncFromDevice();
            } else if (setting == &cfg().LastSoundVolume) {
                const std::uint32_t now = volume_.volume();
                // Only a rise ends the mute: from 10000, a change to 2500 keeps it and a following
                // 40000 lifts it. The call inverts the mute, hence the check that it is on.
                if (cfg().SoundMute.get() && now > last_) module_.toggleMute();
                last_ = now;
                volume_.applyToDevice(static_cast<std::int32_t>(now));
            }
        }
    }

private:
    SoundVolume& volume_;
    SoundModule& module_;
    std::uint32_t last_ = 0;
};

// Neither an FM transmitter nor a Bluetooth audio device exists here: the
// route is only remembered.
class AudioOutputObserver final : public OutputObserver {
public:
    AudioOutputObserver() {
        listen(cfg().AudioOutput);
        switchTo(cfg().AudioOutput.get());
    }
    void settingsChanged(const os::List<os::Setting*>&) override { switchTo(cfg().AudioOutput.get()); }
    std::int32_t route() const { return route_; }

private:
    void switchTo(std::int32_t value) {
        if (value == route_) return;
        route_ = value;
    }
    std::int32_t route_ = SoundOutput::kSpeaker;
};

}  // namespace

struct SoundOutput::Observers {
    std::unique_ptr<SoundStreamObserver> stream;
    std::unique_ptr<SoundMuteObserver> mute;
    std::unique_ptr<VolumeObserver> volume;
    std::unique_ptr<AudioOutputObserver> audio;
};

SoundOutput::SoundOutput(os::SoundDevice* device, CallState* calls, device::RadioInterface* radio)
    : device_(device != nullptr ? *device : os::SoundDevice::instance()),
      radio_(radio != nullptr ? radio : &device::RadioInterface::instance()),
      volume_(std::make_unique<SoundVolume>(device_)),
      module_(std::make_unique<SoundModule>(device_, calls)),
      observers_(std::make_unique<Observers>()) {
    observers_->stream = std::make_unique<SoundStreamObserver>(*volume_);
    observers_->mute = std::make_unique<SoundMuteObserver>(*module_);
    observers_->volume = std::make_unique<VolumeObserver>(*volume_, *module_);
    observers_->audio = std::make_unique<AudioOutputObserver>();
    // Comes last because a radio event uses the module.
    radio_->addListener(this);
}

SoundOutput::~SoundOutput() { shutdown(); }

std::int32_t SoundOutput::audioRoute() const {
    // After shutdown the observers are gone, and the speaker is reported whatever the setting
    // says.
    return observers_ && observers_->audio ? observers_->audio->route() : kSpeaker;
}

void SoundOutput::onRadioEvent(std::int32_t code) {
    if (code != device::RadioListener::kLineStatus) return;
    if (!module_->calls().isCallActive()) return;
    // Stopping comes before closing, so that a playing sound is given up before its device goes.
    module_->stop(-1);
    device_.close();
}

void SoundOutput::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // With the listener gone first, no radio event can reach the module during the steps below.
    // The device closes only after the player has been stopped.
    radio_->removeListener(this);
    module_->stop(-1);
    module_->stopPlayer();
    device_.close();
    observers_.reset();
}

}  // namespace voice
