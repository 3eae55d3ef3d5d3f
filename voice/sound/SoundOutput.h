// The application's sound side: it owns the sound module and the volume,
// and keeps the device's volume, the mute state, the output stream and the
// audio route in step with their settings.  A phone call that starts
// silences every prompt.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/PtrArray.h"
#include "device/radio/RadioInterface.h"

namespace os {
class SoundDevice;
}

namespace voice {

class CallState;
class SoundModule;

// How screens and buttons change the volume and the mute state.  All on the
// application thread.
class SoundVolume {
public:
    static constexpr std::int32_t kStep = 1310;

    explicit SoundVolume(os::SoundDevice& device) : device_(device) {}
    virtual ~SoundVolume() = default;

    // Inverts "SoundMute".
    void toggleMute();
    // Writes "LastSoundVolume" (0 to 65535).
    void setVolume(std::int32_t level);
    // "LastSoundVolume"; 0xFFFF when it cannot be read.
    std::uint16_t volume();
    void applyToDevice(std::int32_t level);
    void loadDeviceProfile();
    void restoreDeviceProfile();
    // With "SoundDontChange" off: the device's volume into "LastSoundVolume".
    void syncFromDevice();
    void volumeUp();
    void volumeDown();
    // The device's volume on the program's scale, 0 to 65535.
    std::int32_t deviceVolume();

private:
    os::SoundDevice& device_;
};

class SoundOutput : private device::RadioListener {
public:
    // Audio routes ("AudioOutput").
    static constexpr std::int32_t kSpeaker = 0;
    static constexpr std::int32_t kFmTransmitter = 1;
    static constexpr std::int32_t kBluetooth = 2;

    // device null: the process's sound device; calls null: the radio's call
    // state; radio null: the process's radio interface.
    explicit SoundOutput(os::SoundDevice* device = nullptr, CallState* calls = nullptr,
                         device::RadioInterface* radio = nullptr);
    ~SoundOutput() override;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    SoundVolume& volume() { return *volume_; }
    SoundModule& module() { return *module_; }
    // The audio route now set.
    std::int32_t audioRoute() const;

    // A radio event (kind 3: the line status changed).
    void onRadioEvent(std::int32_t code);
    // Stops every sound and the player, closes the device, lets the
    // observers go.  Once; the destructor calls it when nobody did.
    void shutdown();

    struct Observers;

private:
    void onRadioChanged(std::int32_t kind) override { onRadioEvent(kind); }

    os::SoundDevice& device_;
    device::RadioInterface* radio_;
    std::unique_ptr<SoundVolume> volume_;
    std::unique_ptr<SoundModule> module_;
    std::unique_ptr<Observers> observers_;
    bool shutDown_ = false;
};

}  // namespace voice
