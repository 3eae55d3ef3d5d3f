/*
 * Moves state_ between stopped, playing and paused, and logs each call as a line of text that a
 * test can compare.
 */
#include "device/testing/FakeMediaPlayer.h"

#include <string>

namespace device::testing {

void FakeMediaPlayer::open(const os::String& path) {
    log.push_back("open " + name(path));
    state_ = kPlaying;
}

// A toggle while stopped is logged but changes nothing.
void FakeMediaPlayer::togglePause() {
    log.push_back("toggle");
    if (state_ == kPlaying)
        state_ = kPaused;
    else if (state_ == kPaused)
        state_ = kPlaying;
}

void FakeMediaPlayer::stop() {
    log.push_back("stop");
    state_ = kStopped;
}

void FakeMediaPlayer::seek(std::uint32_t seconds) { log.push_back("seek " + std::to_string(seconds)); }

}  // namespace device::testing
