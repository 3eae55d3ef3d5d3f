// A media player module for tests: it records what it is told, "plays" what
// it opens until the test ends the file, and answers the tags and the
// position the test sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "device/media/MusicPlayer.h"

namespace device::testing {

class FakeMediaPlayer final : public MediaPlayerModule {
public:
    void open(const os::String& path) override;
    void togglePause() override;
    void stop() override;
    std::int32_t state() override { return state_; }
    void tags(MediaTags& out) override { out = tagsOfFile; }
    void seek(std::uint32_t seconds) override;
    std::uint32_t position() override { return positionSeconds; }
    void setVolume(std::uint8_t volume) override { volumes.push_back(volume); }
    void setMute(bool mute) override { log.push_back(mute ? "mute" : "unmute"); }
    void close() override { ++closes; }

    void endOfFile() { state_ = kStopped; }
    // The file name of a path, in UTF-8.
    static std::string name(const os::String& path) { return os::testing::toUtf8(os::Path(path).fileName()); }

    std::vector<std::string> log;
    std::vector<int> volumes;
    MediaTags tagsOfFile;
    std::uint32_t positionSeconds = 0;
    int closes = 0;
    std::int32_t state_ = kStopped;
};

}  // namespace device::testing
