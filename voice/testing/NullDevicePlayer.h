// Plays sound files through the sound device into a null output on the
// manual clock: the reader plays on a thread of its own while the test moves
// the clock, so nothing waits for real time.
#pragma once

#include <cstdint>

#include "base/system/WaveOut.h"
#include "platform/Audio.h"
#include "voice/testing/SoundFixtures.h"

namespace voice::testing {

struct PlayedSound {
    bool played = false;
    // What this play sent to the output.
    Bytes bytes;
    std::uint32_t writes = 0;
    platform::WaveFormat format;
};

class NullDevicePlayer {
public:
    NullDevicePlayer() : device_(&output_) {}

    // Plays the file, then drains the device as the player does at the end
    // of a run.  stopAfterWrites > 0: sets the stop event once that many
    // blocks were written.
    PlayedSound play(const Bytes& file, std::uint32_t stopAfterWrites = 0);

    platform::NullWaveOutput& output() { return output_; }
    os::SoundDevice& device() { return device_; }

private:
    platform::NullWaveOutput output_;
    os::SoundDevice device_;
};

}  // namespace voice::testing
