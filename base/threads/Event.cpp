#include "base/threads/Event.h"

#include "platform/SystemEvent.h"

namespace os {

EventHandle createEvent(bool manualReset, bool initialState, const char16_t* name) {
    return platform::createEvent(manualReset, initialState, name);
}

std::uint32_t waitFor(EventHandle handle, std::uint32_t milliseconds) {
    return platform::waitForSingleObject(handle, milliseconds);
}

bool closeEvent(EventHandle handle) { return platform::closeHandle(handle); }

void sleep(std::uint32_t milliseconds) { platform::sleepMilliseconds(milliseconds); }

Event::Event(bool manualReset, bool initiallySet)
    : handle_(createEvent(manualReset, initiallySet)), ownsHandle_(true), manualReset_(manualReset) {}

Event::~Event() {
    MutexLock lock(mutex_);
    if (ownsHandle_) closeEvent(handle_);
}

void Event::create(EventHolder& holder, bool manualReset, bool initiallySet) {
    holder.reset(new Event(manualReset, initiallySet));
}

bool Event::set() {
    MutexLock lock(mutex_);
    return platform::setEvent(handle_);
}

bool Event::reset() {
    MutexLock lock(mutex_);
    const bool wasSet = isSet();
    platform::resetEvent(handle_);
    return wasSet;
}

bool Event::isSet() {
    MutexLock lock(mutex_);
    const bool signalled = waitFor(handle_, 0) == WaitObject0;
    // The successful test consumed an automatic-reset signal; put it back.
    if (signalled && !manualReset_) platform::setEvent(handle_);
    return signalled;
}

bool Event::wait(std::int32_t milliseconds) {
    const std::uint32_t timeout =
        milliseconds < 0 ? WaitInfinite : static_cast<std::uint32_t>(milliseconds);
    return waitFor(handle_, timeout) == WaitObject0;
}

}  // namespace os
