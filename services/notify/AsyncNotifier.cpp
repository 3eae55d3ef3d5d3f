/*
 * Carries events from the posting threads to the listeners, one event for one application message.
 * post puts the event into queue_ and asks the application for a message; the application answers
 * by calling invoke, which takes the oldest event out and passes it round. The queue and the
 * listener list have a lock of their own. A handler runs with listenerLock_ held and may call
 * addListener or removeListener, so os::Mutex must let its owner lock it again.
 */
#include "services/notify/AsyncNotifier.h"

#include <algorithm>
#include <memory>

#include "base/system/ApplicationBaseSeam.h"

namespace services {

AsyncNotifier::AsyncNotifier() {
    // Without an application messageId_ stays 0, which post, invoke and the destructor read as not
    // bound.
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        messageId_ = application->registerMessage(this);
}

AsyncNotifier::~AsyncNotifier() {
    if (messageId_ != 0) {
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->unregisterMessage(messageId_);
    }
    os::MutexLock lock(queueLock_);
    for (AsyncEvent* event : queue_) delete event;
    queue_.clear();
    queue_.releaseFreeNodes();
}

void AsyncNotifier::addListener(void* listener) {
    if (listener == nullptr) return;
    os::MutexLock lock(listenerLock_);
    if (!isRegistered(listener)) listeners_.push_back(listener);
    hasListeners_ = true;
}

void AsyncNotifier::removeListener(void* listener) {
    os::MutexLock lock(listenerLock_);
    auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (at != listeners_.end()) listeners_.erase(at);
    hasListeners_ = !listeners_.empty();
}

void AsyncNotifier::post(AsyncEvent* event) {
    if (event == nullptr) return;
    if (!hasListeners_) {
        delete event;
        return;
    }
    {
        os::MutexLock lock(queueLock_);
        // The event belongs to the notifier from the call on, so a failed insertion has to delete
        // it before passing the exception on.
        try {
            queue_.pushBack(event);
        } catch (...) {
            delete event;
            throw;
        }
    }
    if (messageId_ == 0) return;
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(messageId_, 0);
}

void AsyncNotifier::invoke(std::int32_t messageId, std::intptr_t parameter) {
    // An unbound notifier has id 0 and would otherwise accept a message with id 0.
    if (messageId != messageId_ || messageId_ == 0 || parameter != 0) return;
    AsyncEvent* taken;
    {
        os::MutexLock lock(queueLock_);
        if (queue_.isEmpty()) return;
        taken = queue_.front();
        // Taken out before the delivery, so a handler may post again without meeting this event or
        // a held queue lock.
        queue_.remove(queue_.firstPosition());
    }
    std::unique_ptr<AsyncEvent> event(taken);
    os::MutexLock lock(listenerLock_);
    // The listeners of the moment the event arrived: one added by a handler
    // waits for the next event, and one a handler removed is not called,
    // since its owner may be gone by then.
    const std::vector<void*> snapshot = listeners_;
    for (void* listener : snapshot) {
        if (isRegistered(listener)) event->deliverTo(listener);
    }
}

std::uint32_t AsyncNotifier::queuedCount() {
    os::MutexLock lock(queueLock_);
    return queue_.count();
}

bool AsyncNotifier::isRegistered(void* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

}  // namespace services
