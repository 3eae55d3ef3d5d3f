// Application timers driven by the test's own clock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/host/TimerService.h"
#include "base/system/Clock.h"
#include "base/system/Functor.h"

namespace app::testing {

// Timers that expire as the manual clock is moved on: each running timer
// fires at every multiple of its interval since it started, in time order.
class ClockTimers final : public TimerService {
public:
    explicit ClockTimers(os::ManualTickSource& clock) : clock_(clock) {}

    std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) override {
        running[++lastId_] = {intervalMs, clock_.ticks() + intervalMs, target};
        return lastId_;
    }
    void killTimer(std::int32_t id) override {
        killed.push_back(id);
        running.erase(id);
    }

    void advance(std::uint32_t milliseconds) {
        const std::uint32_t end = clock_.ticks() + milliseconds;
        for (;;) {
            auto next = running.end();
            for (auto it = running.begin(); it != running.end(); ++it)
                if (it->second.due <= end && (next == running.end() || it->second.due < next->second.due))
                    next = it;
            if (next == running.end()) break;
            const std::int32_t id = next->first;
            clock_.set(next->second.due);
            next->second.due += next->second.interval;
            next->second.target->invoke(id, 0);
        }
        clock_.set(end);
    }

    struct Timer {
        std::uint32_t interval;
        std::uint32_t due;
        os::Functor* target;
    };
    std::map<std::int32_t, Timer> running;
    std::vector<std::int32_t> killed;

private:
    os::ManualTickSource& clock_;
    std::int32_t lastId_ = 0;
};

}  // namespace app::testing
