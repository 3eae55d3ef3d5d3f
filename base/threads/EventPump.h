// The pump that runs queued work on the thread that calls it (for the window
// layer, the application thread), one item per step, taking the sources in
// order of priority.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/collections/List.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"

namespace os {

class EventPump;

// Anything a pump can run: each step offers the source one go.
class EventSource {
public:
    // Registers with the pump (none: a source that is run by hand).
    EventSource(EventPump* pump, std::int32_t priority);
    virtual ~EventSource();
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // Handles at most one pending item; false when there was none.
    virtual bool processOne() = 0;

    EventPump* pump() const { return pump_; }

protected:
    // Leaves the pump early: a source that is being torn down must not be
    // run any more while its members go.
    void leavePump();

private:
    EventPump* pump_;
};

class EventPump {
public:
    // The wait of pumpOnce by default: until woken.  Everything a pump
    // runs reaches it by a post, which wakes it (timers too: their thread
    // posts each expiry), so an idle pump has no reason to look again
    // before then.
    static constexpr std::uint32_t kWaitUntilWoken = WaitInfinite;

    EventPump();
    virtual ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Lower priorities are asked first; a source of equal priority after
    // those that were there before.  Adding a listed source moves it.
    void addSource(EventSource* source, std::int32_t priority);
    void removeSource(EventSource* source);

    // Ends the current or the next wait of pumpOnce.
    virtual void wake();

    // Waits until woken, at most waitMs (kWaitUntilWoken: without limit),
    // then lets the first source that has something run one item.  After a
    // step that ran something the next call does not wait.  True when an
    // item ran.
    bool pumpOnce(std::uint32_t waitMs = kWaitUntilWoken);

private:
    struct Entry {
        EventSource* source;
        std::int32_t priority;
    };

    Event wake_{false, false};
    // Up from a wake until the wait it ends has returned: the event is set,
    // or about to be, so further wakes need not signal it again.
    std::atomic<bool> wakePending_{false};
    std::atomic<bool> ranLast_{false};
    Mutex mutex_;
    List<Entry> sources_;
};

}  // namespace os
