/*
 * Passes event, wait and sleep calls on to the platform layer, as free functions on handles and as
 * the Event class. An Event opens its handle once and looks up the object behind it; setting,
 * resetting, testing and waiting then go to that object, and the class needs the handle again only
 * to close it. Without an object those four return false.
 */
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
    : handle_(createEvent(manualReset, initiallySet)),
      object_(platform::eventObject(handle_)),
      ownsHandle_(true),
      manualReset_(manualReset) {}

Event::~Event() {
    if (ownsHandle_) closeEvent(handle_);
}

void Event::create(EventHolder& holder, bool manualReset, bool initiallySet) {
    // The new event exists before reset() deletes the old one, so pointers to the old one dangle
    // from here on.
    holder.reset(new Event(manualReset, initiallySet));
}

bool Event::set() {
    if (!object_) return false;
    // A waiter woken by the signal may destroy this Event before setEvent
    // has finished notifying; the copy keeps the event object alive until
    // then.
    const std::shared_ptr<platform::EventObject> object = object_;
    platform::setEvent(*object);
    return true;
}

bool Event::reset() {
    if (!object_) return false;
    return platform::resetEvent(*object_);
}

bool Event::isSet() { return object_ && platform::isSignalled(*object_); }

bool Event::wait(std::int32_t milliseconds) {
    if (!object_) return false;
    // Any negative value waits without limit, not only -1. A timeout and a failed wait both come
    // back as false.
    const std::uint32_t timeout = milliseconds < 0 ? WaitInfinite : static_cast<std::uint32_t>(milliseconds);
    return platform::waitFor(*object_, timeout) == WaitObject0;
}

}  // namespace os
