// Events queued from any thread and dispatched one at a time on the thread
// that pumps the queue.  Sources hand their events over through forwarders
// (see EventHandlers.h): however many queued handlers of one queue listen to
// one source for one event class, the source calls one forwarder and each
// event is copied into the queue once.  The window layer merges some of its
// input events while they wait (the coalescing posts).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventPump.h"
#include "base/threads/Mutex.h"

namespace os {

// An event that names what it is about (two target words: a pointer id, a
// timer id...) and, for events that add up (a wheel turned several notches),
// an amount.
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

class EventQueue : public EventSource {
public:
    // Registers with the pump at the priority; without a pump the queue is
    // run by hand (processOne) and wakes nobody.
    explicit EventQueue(EventPump* pump, std::int32_t priority = 0);
    // Leaves the pump and deletes the events still queued, undelivered.  The
    // queued handlers of the queue must be gone by now: the forwarders they
    // installed at their sources are not detached here.
    ~EventQueue() override;

    // Queues the event (the queue owns it from now on; null is ignored) and
    // wakes the pump.  The source is the dispatcher it was raised on, if any.
    void post(EventBase* event, EventDispatcher* source = nullptr);

    // Dispatches the oldest queued event to the queue's own dispatcher
    // (outside the queue lock, so raising threads can go on posting) and
    // deletes it; false when the queue was empty.
    bool processOne() override;

    // The post policies of the window layer's input events.  Each ends, when
    // it merges nothing, in an append as by post().
    //
    // A pointer move replaces the newest queued move of its class and
    // pointer, in place; a press of that pointer (downClass) met first ends
    // the search.
    void postMove(TargetedEvent* event, EventDispatcher* source, std::uint32_t downClass);
    // Queued events of the new one's class at the tail go first.
    void postSize(EventBase* event, EventDispatcher* source);
    // Nothing is queued when an event of the class with the same target
    // already waits (a timer that is due again before it ran).
    void postUnlessQueued(TargetedEvent* event, EventDispatcher* source);

    // The general coalescing posts the policies are made of.
    //
    // A queued event of the same class and target, searched from the newest
    // back, is replaced in place; a queued event of one of the related
    // classes for that target, met first, ends the search.
    void postReplacing(TargetedEvent* event, EventDispatcher* source, std::uint32_t relatedClass,
                       std::uint32_t otherRelatedClass);
    // While the newest queued event is of one of the two classes it is
    // deleted; then the event is appended.
    void postDroppingTrailing(EventBase* event, EventDispatcher* source, std::uint32_t firstClass,
                              std::uint32_t secondClass);
    // When the newest queued event has the same class and both targets, the
    // amounts are added: a non-zero sum replaces it by one event with the
    // sum, a zero sum removes it.
    void postAccumulating(TargetedEvent* event, EventDispatcher* source);
    // The newest queued event of replacedClass, searched back, is replaced;
    // an event of stopClass met first ends the search.
    void postReplacingFirst(EventBase* event, EventDispatcher* source, std::uint32_t replacedClass,
                            std::uint32_t stopClass);

    // Deletes the oldest queued event of the class with that target; false
    // when none waits.
    bool removeQueued(std::uint32_t classId, std::uintptr_t target);
    // Takes the oldest queued event of the class out of the queue and hands
    // it to the caller, undelivered; null when none waits.
    EventBase* takeQueued(std::uint32_t classId);
    // Whether an event of one of the classes waits.
    bool hasQueued(std::uint32_t firstClass, std::uint32_t secondClass);

    EventDispatcher& dispatcher() { return dispatcher_; }
    std::uint32_t queuedCount();

    // The table of sources behind the queued handlers (EventHandlers.h
    // drives it for each event class).  Attaching a source again for a class
    // only counts; the first attach subscribes the forwarder that make()
    // builds, the last detach unsubscribes and deletes it.  An unknown
    // detach is ignored.
    using ForwarderFactory = EventObserver* (*)(EventQueue* queue, EventDispatcher* source);
    void attachSource(EventDispatcher* source, std::uint32_t classId, ForwarderFactory make);
    void detachSource(EventDispatcher* source, std::uint32_t classId);
    // Queued handlers that rely on the (source, class) entry; 0 without one.
    std::int32_t attachCount(EventDispatcher* source, std::uint32_t classId);
    std::uint32_t attachedSourceCount();

private:
    struct Record {
        EventBase* event;
        EventDispatcher* source;
    };
    using Queue = List<Record>;
    struct Attachment {
        EventDispatcher* source;
        std::uint32_t classId;
        EventObserver* forwarder;
        std::int32_t count;
    };

    // Appends under the lock (the caller holds it), deleting the event if
    // even that fails.
    void appendLocked(EventBase* event, EventDispatcher* source);
    void wakePump();
    static bool sameTarget(const EventBase* queued, const TargetedEvent& event);

    Mutex queueMutex_;
    Queue queue_;
    // False only while the queue is known to be empty, so that the pump,
    // which asks every queue at each step, passes empty ones without their
    // lock.  Raised by each append; lowered only by a processOne that found
    // the queue empty under the lock, so it may stay up after removals.
    // Sequentially consistent with the pump's wake flag: a post that found a
    // wake still pending must be seen by the step that wake leads to.
    std::atomic<bool> mayHaveQueued_{false};
    EventDispatcher dispatcher_;
    Mutex attachMutex_;
    Vector<Attachment> attachments_;
};

}  // namespace os
