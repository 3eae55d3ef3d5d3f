// Event objects with the semantics of the device's kernel events (manual or
// automatic reset, timed wait, named events shared by all who create the same
// name), kept in a handle table so that a stale or foreign handle fails
// instead of touching freed memory.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

struct EventObject;

using Handle = std::int32_t;  // 0 is no handle

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 258;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;

// With a name (null or empty for none) that an open event already has, the
// new handle refers to that event and the reset kind and state given here
// are ignored.  Returns 0 only when the handle table is exhausted.
Handle createEvent(bool manualReset, bool initialState, const char16_t* name);

// Both return false for an unknown handle.
bool setEvent(Handle handle);
bool resetEvent(Handle handle);

// kWaitObject0 when signalled within the time (an automatic-reset event is
// then reset), kWaitTimeout when not, kWaitFailed for an unknown handle.
// kInfinite waits without limit.
std::uint32_t waitForSingleObject(Handle handle, std::uint32_t milliseconds);

// The event lives on while other handles or running waits refer to it.
bool closeHandle(Handle handle);

// The event behind an open handle, for an owner that keeps it and signals
// or waits often: the operations below skip the handle table.  Null for an
// unknown handle.  The object lives as long as the pointer, even after the
// handle is closed.
std::shared_ptr<EventObject> eventObject(Handle handle);
void setEvent(EventObject& event);
// Returns whether the event was set.
bool resetEvent(EventObject& event);
std::uint32_t waitFor(EventObject& event, std::uint32_t milliseconds);
// Reads the state without consuming an automatic-reset signal.
bool isSignalled(EventObject& event);

void sleepMilliseconds(std::uint32_t milliseconds);

}  // namespace platform
