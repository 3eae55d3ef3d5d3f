// Application timers as the window layer's parts use them: the target is
// invoked with the timer id on the application thread at each expiry.
#pragma once

#include <cstdint>

namespace os {
class Functor;
}

namespace app {

class TimerService {
public:
    virtual ~TimerService() = default;
    // The new timer's id; -1 when no timer can run.
    virtual std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) = 0;
    // Removes the timer and an expiry of it that waits in a queue, so the
    // target is not invoked again.
    virtual void killTimer(std::int32_t id) = 0;
};

}  // namespace app
