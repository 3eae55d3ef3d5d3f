// The services' event channel: code on any thread posts events, and the
// application thread hands each one to every listener registered when it
// arrives.  The notifier does not know its listeners' interfaces: each event
// knows which interface it addresses and which operation of it to call, so
// one channel class serves every service.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/List.h"
#include "base/system/Functor.h"
#include "base/threads/Mutex.h"

namespace services {

// One posted event.  The notifier owns it from the post on and deletes it
// after its delivery, or at once when nobody listens.
class AsyncEvent {
public:
    virtual ~AsyncEvent() = default;
    // Calls the listener's operation with the event's data.
    virtual void deliverTo(void* listener) = 0;
};

// An event for listeners of one interface.
template <class Listener>
class ListenerEvent : public AsyncEvent {
public:
    void deliverTo(void* listener) final { deliver(*static_cast<Listener*>(listener)); }

protected:
    virtual void deliver(Listener& listener) = 0;
};

class AsyncNotifier final : public os::Functor {
public:
    // Binds the notifier to an application message when an application
    // exists; without one, posted events wait for a later post's message.
    AsyncNotifier();
    // Events still queued are deleted undelivered.
    ~AsyncNotifier() override;
    AsyncNotifier(const AsyncNotifier&) = delete;
    AsyncNotifier& operator=(const AsyncNotifier&) = delete;

    // Application thread.  A listener is registered once; null is ignored.
    void addListener(void* listener);
    void removeListener(void* listener);

    // Any thread; takes the event over (null is ignored).
    void post(AsyncEvent* event);

    // The application message: delivers the oldest event.  A foreign id, a
    // non-zero parameter or an empty queue does nothing.
    void invoke(std::int32_t messageId, std::intptr_t parameter) override;

    std::int32_t messageId() const { return messageId_; }
    std::uint32_t queuedCount();

private:
    bool isRegistered(void* listener) const;

    std::int32_t messageId_ = 0;
    os::Mutex listenerLock_;
    std::vector<void*> listeners_;
    // Read by post without the lock: a post racing the first listener may
    // still drop its event, which the services accept.
    volatile bool hasListeners_ = false;
    os::Mutex queueLock_;
    os::List<AsyncEvent*> queue_;
};

}  // namespace services
