// One sound file being played or measured: WAV (RIFF, PCM) or Ogg Speex.
// The reader recognises the format once, then either plays the file to the
// sound device or measures its duration; a measured reader is not played.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace os {
class Event;
class InputStream;
class SoundDevice;
}  // namespace os

namespace voice {

class SoundFileReader {
public:
    // stream is not owned and must outlive the reader; device is where play
    // writes.
    SoundFileReader(os::InputStream& stream, os::SoundDevice& device);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // Plays until the end or until stop is set; false for a file that was
    // not played (not recognised, a broken header, the device refused).
    bool play(os::Event& stop);
    // Milliseconds; -1 when the format is not recognised (or its rate is 0).
    std::int32_t durationMs();
    void close();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The duration of a sound without a device (what the packs measure).
std::int32_t measureSound(os::InputStream& stream);

}  // namespace voice
