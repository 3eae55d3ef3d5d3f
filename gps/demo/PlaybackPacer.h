// How the simulated sources wait between two reports: on their stop event,
// so that stopping them ends a wait at once.  Tests put in a pacer that
// only notes the waits.
#pragma once

#include <cstdint>

namespace os {
class Event;
}

namespace gps {

class PlaybackPacer {
public:
    virtual ~PlaybackPacer() = default;
    // Waits the milliseconds or until stop is set; true when it was set.
    virtual bool waitOrStop(os::Event& stop, std::uint32_t milliseconds) = 0;

    // The pacer that really waits.
    static PlaybackPacer& realTime();
};

}  // namespace gps
