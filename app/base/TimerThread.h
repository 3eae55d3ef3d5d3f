// The thread behind the application's timers.  It only measures time: when a
// timer is due it raises a TimerEvent on its own dispatcher.  The window
// host subscribes a queued handler there, so the timer's target runs later,
// on the application thread; nothing of the target's work runs here.
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/threads/Event.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventQueue.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"

namespace os {
class Functor;
class TickSource;
}  // namespace os

namespace app {

// One expiry of a timer.  The timer id is also the event's target word, by
// which the host's queue merges the expiries of one timer that are still
// waiting there.
class TimerEvent : public os::TypedEvent<TimerEvent, os::TargetedEvent> {
public:
    TimerEvent(std::uint32_t timerId, os::Functor* target) : TypedEvent(timerId), timerTarget_(target) {}

    std::uint32_t timerId() const { return static_cast<std::uint32_t>(target()); }
    os::Functor* timerTarget() const { return timerTarget_; }

    // A timer that is due again before its last expiry ran fires once.
    static void postTo(os::EventQueue& queue, TimerEvent* copy, os::EventDispatcher* source) {
        queue.postUnlessQueued(copy, source);
    }

private:
    os::Functor* timerTarget_;
};

class TimerThread final : public os::Thread {
public:
    static constexpr std::uint32_t kMinimumInterval = 10;

    // How the thread waits after each pass over the timers.  Tests put in
    // one that they step by hand.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        // Returns when wake is set or the milliseconds have passed
        // (os::WaitInfinite: no limit); with 0, at once.
        virtual void wait(os::Event& wake, std::uint32_t milliseconds) = 0;
    };

    // Starts the thread at once, at normal priority.  Time comes from ticks
    // (null: os::getTickCount), waits go through waiter (null: a plain wait
    // on the wake event); both must outlive the thread.
    explicit TimerThread(os::TickSource* ticks = nullptr, Waiter* waiter = nullptr);
    // Stops the thread.  Timers still set are forgotten; their targets are
    // not touched.
    ~TimerThread() override;

    // A new timer, first due one interval from now and then every interval
    // (at least kMinimumInterval ms) after the previous due time.  Returns
    // its id: ids count up from 1, skipping ids of timers that still exist.
    // Callable from any thread, but not from a subscriber of events().
    std::uint32_t add(std::uint32_t interval, os::Functor* target);
    // Removes the timer; an unknown id is ignored.  Expiries raised already
    // are not recalled.  Same callers as add.
    void remove(std::uint32_t id);

    // Where the expiries are raised, on this thread and under the timers'
    // lock: subscribers must only queue them.
    os::EventDispatcher& events() { return events_; }

    void stop() override;

protected:
    void run() override;

private:
    friend struct TimerThreadTestAccess;

    struct Entry {
        std::uint32_t id;
        std::uint32_t interval;
        os::Functor* target;
        std::uint64_t dueBase;  // the entry is due at dueBase + interval
    };

    // The tick count extended to 64 bits, counting its wraps.  Under lock_.
    std::uint64_t now();
    // Raises what is due and returns the wait until the next due time.
    std::uint32_t runPass();

    os::EventDispatcher events_;
    std::uint32_t lastId_ = 0;
    os::List<Entry> timers_;
    os::Mutex lock_;
    os::Event wake_{false, false};
    std::uint32_t nextWait_ = os::WaitInfinite;

    os::TickSource* ticks_;
    Waiter* waiter_;
    std::uint32_t lastTick_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace app
