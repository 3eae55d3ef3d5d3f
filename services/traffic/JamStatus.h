// The jams client's status: what it is doing with the server, the level and
// text the screens show for it, and the one-second tick that re-requests
// after a minute of idleness, gives up an answer after three minutes and
// keeps asking while a request waits to be sent.
#pragma once

#include <cstdint>

#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace app {
class TimerService;
}

namespace services::traffic {

// What the status asks of its owner.
class JamStatusListener {
public:
    virtual ~JamStatusListener() = default;
    virtual void requestUpdate() = 0;
    // Any state change (the map is drawn again).
    virtual void statusChanged() = 0;
};

class JamStatus final : public os::Functor {
public:
    static constexpr std::int32_t kStopped = 0;
    static constexpr std::int32_t kFailed = 1;
    static constexpr std::int32_t kIdle = 2;
    static constexpr std::int32_t kRequested = 3;
    static constexpr std::int32_t kWaitingToSend = 4;

    static constexpr std::uint32_t kTickMs = 1000;
    static constexpr std::uint32_t kRequestAfterMs = 60000;
    static constexpr std::uint32_t kGiveUpAfterMs = 180000;
    static constexpr std::uint32_t kNeverUpdated = 0xFFFFFFFFu;

    // Starts its timer at once (state 0); neither argument is owned.
    JamStatus(app::TimerService& timers, JamStatusListener& listener);
    // Kills the timer.
    ~JamStatus() override;
    JamStatus(const JamStatus&) = delete;
    JamStatus& operator=(const JamStatus&) = delete;

    // The tick.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    // Sets the state and its time, then tells the listener.
    void setState(std::int32_t state);
    std::int32_t state();
    // The tick count at which the state was set.
    std::uint32_t stateTime();

    // The status level (TrafficSource::statusLevel) for the session age in
    // milliseconds.
    std::int32_t level(std::uint32_t age);
    // The text of that level; empty for a level without one.
    os::String text(std::uint32_t age);
    static std::int32_t levelOf(std::int32_t state, std::uint32_t age);
    static os::String textOfLevel(std::int32_t level);

private:
    app::TimerService& timers_;
    JamStatusListener& listener_;
    std::int32_t state_ = kStopped;
    std::int32_t timerId_ = -1;
    std::uint32_t stateTime_ = 0;
    os::Mutex lock_;
};

}  // namespace services::traffic
