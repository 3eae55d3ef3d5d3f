/*
 * Keeps one state together with the tick count at which it was set, and derives the rest from that
 * pair. The timer calls invoke, which compares the state's age with the limits and either asks the
 * listener for an update or changes the state. The screens' level and text come from the state and
 * a session age passed in by the caller.
 */
#include "services/traffic/JamStatus.h"

#include "app/host/TimerService.h"
#include "app/modules/TrafficSource.h"
#include "base/system/Clock.h"
#include "base/text/Translate.h"

namespace services::traffic {

JamStatus::JamStatus(app::TimerService& timers, JamStatusListener& listener)
    : timers_(timers), listener_(listener), stateTime_(os::getTickCount()) {
    timerId_ = timers_.startTimer(kTickMs, this);
}

JamStatus::~JamStatus() {
    if (timerId_ != -1) timers_.killTimer(timerId_);
}

// State and time are copied together under the lock, and the listener is called after its release,
// so requestUpdate may set a new state. The unsigned difference stays right when the tick count
// wraps around.
void JamStatus::invoke(std::int32_t, std::intptr_t) {
    std::int32_t state;
    std::uint32_t since;
    {
        os::MutexLock held(lock_);
        state = state_;
        since = os::getTickCount() - stateTime_;
    }
    switch (state) {
    case kIdle:
        // The request does not reset the time, so it is repeated on each tick until the state
        // changes.
        if (since > kRequestAfterMs) listener_.requestUpdate();
        break;
    case kRequested:
        if (since > kGiveUpAfterMs) setState(kIdle);
        break;
    case kWaitingToSend:
        listener_.requestUpdate();
        break;
    default:
        break;
    }
}

// Setting the same state again restarts its time and notifies too. The listener runs with the lock
// held, so it must not wait for a thread that uses this status.
void JamStatus::setState(std::int32_t state) {
    os::MutexLock held(lock_);
    state_ = state;
    stateTime_ = os::getTickCount();
    listener_.statusChanged();
}

std::int32_t JamStatus::state() {
    os::MutexLock held(lock_);
    return state_;
}

std::uint32_t JamStatus::stateTime() {
    os::MutexLock held(lock_);
    return stateTime_;
}

// Both limits, ten and thirty minutes, are inclusive: 600000 is still up to date, 600001 is out of
// date. kNeverUpdated is the largest age and so ends up invalid.
std::int32_t JamStatus::levelOf(std::int32_t state, std::uint32_t age) {
    switch (state) {
    case kFailed:
    case kIdle:
        if (age <= 600000) return app::TrafficSource::kUpToDate;
        if (age <= 1800000) return app::TrafficSource::kOutOfDate;
        return app::TrafficSource::kInvalid;
    case kRequested:
    case kWaitingToSend:
        return app::TrafficSource::kUpdating;
    default:
        return app::TrafficSource::kNotLoaded;
    }
}

std::int32_t JamStatus::level(std::uint32_t age) { return levelOf(state(), age); }

// The case numbers have to agree with the app::TrafficSource constants that levelOf returns.
os::String JamStatus::textOfLevel(std::int32_t level) {
    switch (level) {
    case 0:
    case 2:
        return os::tr(u"Traffic jams information is not loaded.");
    case 1:
        return os::tr(u"Traffic jams information is invalid.");
    case 3:
        return os::tr(u"Traffic jams information is out of date.");
    case 4:
        return os::tr(u"Updating traffic jams.");
    case 5:
        return os::tr(u"Traffic jams information is up to date.");
    default:
        return os::String();
    }
}

os::String JamStatus::text(std::uint32_t age) { return textOfLevel(level(age)); }

}  // namespace services::traffic
