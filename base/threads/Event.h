// Synchronisation event (manual or automatic reset) and the thin wrappers
// over the system's events, waits and sleep.
#pragma once

#include <cstdint>
#include <memory>

#include "base/threads/Mutex.h"

namespace platform {
struct EventObject;
}

namespace os {

using EventHandle = std::int32_t;  // 0 is no event

constexpr std::uint32_t WaitInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t WaitObject0 = 0;
constexpr std::uint32_t WaitTimeout = 258;
constexpr std::uint32_t WaitFailed = 0xFFFFFFFFu;

// A name (null for none) that an open event already carries gives another
// handle to that same event.
EventHandle createEvent(bool manualReset, bool initialState, const char16_t* name = nullptr);
// WaitObject0, WaitTimeout or WaitFailed; WaitInfinite waits without limit.
std::uint32_t waitFor(EventHandle handle, std::uint32_t milliseconds);
bool closeEvent(EventHandle handle);
void sleep(std::uint32_t milliseconds);

class Event;
using EventHolder = std::unique_ptr<Event>;

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Replaces what the holder held with a new event.
    static void create(EventHolder& holder, bool manualReset, bool initiallySet);

    bool set();
    // Returns whether the event was set before.
    bool reset();
    // Testing never changes the state, not even of an automatic-reset event.
    bool isSet();
    // True when signalled within the time; -1 waits without limit.  Waiting
    // does not hold the event's mutex, so set() from another thread gets in.
    bool wait(std::int32_t milliseconds = -1);

    bool isManualReset() const { return manualReset_; }
    EventHandle handle() const { return handle_; }

private:
    EventHandle handle_;
    // The object behind the handle, kept so that signalling and waiting,
    // which the event pump does for every event, skip the handle table.
    std::shared_ptr<platform::EventObject> object_;
    bool ownsHandle_;
    bool manualReset_;
};

}  // namespace os
