// One sound file being played or measured: WAV (RIFF, PCM) or Ogg Speex.
// The reader recognises the format once, then either plays the file to the
// sound device or measures its duration; a measured reader is not played.
//
// Files come from voice packs, which come from outside: every size the file
// gives is checked against the bytes that are there, so a broken file is
// only not played.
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
    // A reader that only measures: play gives false.
    explicit SoundFileReader(os::InputStream& stream);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // Plays until the end or until stop is set; false for a file that was
    // not played (not recognised, a broken header, the device refused).
    bool play(os::Event& stop);
    // Milliseconds; -1 when the format is not recognised (or its rate is 0).
    std::int32_t durationMs();
    void close();

    // The steps of play, for the player and its tests.  detect recognises the
    // format and reads its header; false when the file cannot be played.
    bool detect();
    bool readWavHeader();
    bool readSpeexHeader();
    bool playWav(os::Event& stop);
    bool playSpeex(os::Event& stop);
    // Room for n more bytes in the device block being filled (the full block
    // is sent first); null when the device has no block to give.
    char* writePointer(std::uint32_t n);
    // Sends what the block holds.
    void flush();

    bool isOgg() const;
    bool isWav() const;
    bool headerRead() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The duration of a sound without a device (what the packs measure).
std::int32_t measureSound(os::InputStream& stream);

}  // namespace voice
