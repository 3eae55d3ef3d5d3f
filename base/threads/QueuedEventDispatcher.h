// Events queued from any thread and dispatched one at a time on the thread
// that pumps the window host's messages.  The window layer merges some of
// its input events while they wait (see the coalescing posts).
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"

namespace os {

class WindowHostBase;

// An event that names what it is about (two target words) and, for events
// that add up (a wheel turned several notches), an amount.
class TargetedEvent : public EventBase {
public:
    explicit TargetedEvent(std::uintptr_t target = 0, std::uintptr_t secondTarget = 0,
                           std::int32_t amount = 0)
        : target_(target), secondTarget_(secondTarget), amount_(amount) {}

    std::uintptr_t target() const { return target_; }
    std::uintptr_t secondTarget() const { return secondTarget_; }
    std::int32_t amount() const { return amount_; }

    // A new event of the same class and targets with another amount; null
    // (the default) for events that do not add up.
    virtual TargetedEvent* withAmount(std::int32_t) const { return nullptr; }

private:
    std::uintptr_t target_;
    std::uintptr_t secondTarget_;
    std::int32_t amount_;
};

class QueuedEventDispatcher {
public:
    // The owner is woken after each append; null for none.
    explicit QueuedEventDispatcher(WindowHostBase* owner);
    // Deletes the events still queued without dispatching them.
    virtual ~QueuedEventDispatcher();
    QueuedEventDispatcher(const QueuedEventDispatcher&) = delete;
    QueuedEventDispatcher& operator=(const QueuedEventDispatcher&) = delete;

    // Queues the event (the queue owns it from now on; null is ignored) and
    // wakes the owner.
    void post(EventBase* event, std::intptr_t value = 0);

    // Dispatches the oldest queued event and deletes it; false when the queue
    // was empty.
    virtual bool dispatchOne();

    // Each coalescing post appends like post() when it merges nothing.
    //
    // A queued event of the same class and target, searched from the newest
    // back, is replaced in place; a queued event of one of the related
    // classes for that target, met first, ends the search.
    void postReplacing(TargetedEvent* event, std::intptr_t value, std::uint32_t relatedClass,
                       std::uint32_t otherRelatedClass);
    // While the newest queued event is of one of the two classes it is
    // deleted; then the event is appended.
    void postDroppingTrailing(EventBase* event, std::intptr_t value, std::uint32_t firstClass,
                              std::uint32_t secondClass);
    // When the newest queued event has the same class and both targets, the
    // amounts are added: a non-zero sum replaces it by one event with the
    // sum, a zero sum removes it.
    void postAccumulating(TargetedEvent* event, std::intptr_t value);
    // The newest queued event of replacedClass, searched back, is replaced;
    // an event of stopClass met first ends the search.
    void postReplacingFirst(EventBase* event, std::intptr_t value, std::uint32_t replacedClass,
                            std::uint32_t stopClass);

    EventDispatcher& dispatcher() { return dispatcher_; }
    std::uint32_t queuedCount();
    // Leaves the owner: no more wakes.
    void detach();

private:
    struct Record {
        EventBase* event;
        std::intptr_t value;
    };
    using Queue = List<Record>;

    // Appends under the lock (the caller holds it), deleting the event if
    // even that fails.
    void appendLocked(EventBase* event, std::intptr_t value);
    void wakeOwner();
    static bool sameTarget(const EventBase* queued, const TargetedEvent& event);

    WindowHostBase* owner_;
    Mutex ownerMutex_;
    Mutex queueMutex_;
    Queue queue_;
    EventDispatcher dispatcher_;
};

}  // namespace os
