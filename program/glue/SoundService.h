// The sound output as the application holds it: the module every sound goes
// through, the volume, and the steps of start-up and shut-down that concern
// them.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"

namespace app {
class SoundModuleSeam;
}  // namespace app

namespace voice {
class SoundModule;
class SoundOutput;
class SoundVolume;
}  // namespace voice

namespace program {

class SoundService final : public app::Service {
public:
    // How long quitting waits for "onQuit" to be said.
    static constexpr std::int32_t kQuitSoundWaitMs = 10000;

    SoundService();
    ~SoundService() override;

    voice::SoundOutput& output() { return *output_; }
    voice::SoundModule& module();
    // The module as the areas below play on it.
    app::SoundModuleSeam& seam();
    voice::SoundVolume& volume();

    // Start and quit: "onLaunch" queued; "onQuit" said before the program
    // goes, waiting for it at most kQuitSoundWaitMs, then the device closed.
    void playLaunchSound();
    void playQuitSound();
    // value 0 "ACPowerOff", 1 "BatteryDischarged".
    void playPowerSound(std::int32_t value);
    // The speed gauge's warning: the plain tone, or the limit spoken.
    void playSpeedWarning(bool plainTone, std::int32_t limit);
    // Stops every sound and the player and closes the device.
    void shutdown();

private:
    std::unique_ptr<voice::SoundOutput> output_;
};

}  // namespace program
