#include "gps/demo/PlaybackPacer.h"

#include <cstdint>

#include "base/threads/Event.h"

namespace gps {

namespace {

class RealTimePacer final : public PlaybackPacer {
public:
    bool waitOrStop(os::Event& stop, std::uint32_t milliseconds) override {
        // Event waits take a signed count; longer gaps wait in pieces.
        constexpr std::uint32_t kLongestWait = 0x7FFFFFFF;
        while (milliseconds > kLongestWait) {
            if (stop.wait(static_cast<std::int32_t>(kLongestWait))) return true;
            milliseconds -= kLongestWait;
        }
        return stop.wait(static_cast<std::int32_t>(milliseconds));
    }
};

}  // namespace

PlaybackPacer& PlaybackPacer::realTime() {
    static RealTimePacer pacer;
    return pacer;
}

}  // namespace gps
