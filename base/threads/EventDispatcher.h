// The program's synchronous event bus.  Every event class has a small class
// id (see StaticInit.h); observers subscribe to a class id, and dispatching
// an event calls every observer of its class, in order of first
// subscription, on the dispatching thread.
//
// The event base is EventBase: Event is the synchronisation event of
// base/threads/Event.h.
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/system/StaticInit.h"
#include "base/threads/Mutex.h"

namespace os {

class EventBase {
public:
    virtual ~EventBase() = default;
    virtual std::uint32_t classId() const = 0;
};

// Gives the event class Derived its class id:
//   class RouteChanged : public os::TypedEvent<RouteChanged> { ... };
template <class Derived, class Base = EventBase>
class TypedEvent : public Base {
public:
    using Base::Base;
    static std::uint32_t staticClassId() { return EventClassId<Derived>::value(); }
    std::uint32_t classId() const override { return staticClassId(); }
};

class EventObserver {
public:
    virtual ~EventObserver() = default;
    virtual void onEvent(EventBase& event) = 0;
};

class EventDispatcher {
public:
    // One bucket per event class numbered so far.
    EventDispatcher();
    // The observers are not told.
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Subscriptions are counted: subscribing twice gives one call per
    // dispatch until unsubscribed twice.  False when memory ran out (nothing
    // changed then).
    bool subscribe(std::uint32_t classId, EventObserver* observer);
    // An observer that is not subscribed is ignored.
    void unsubscribe(std::uint32_t classId, EventObserver* observer);

    // Calls the observers of the event's class with the lock held.  The lock
    // is recursive: an observer may dispatch further events, and subscribe or
    // unsubscribe any observer; one unsubscribed meanwhile is not called.
    virtual void dispatch(EventBase& event);

    std::uint32_t bucketCount();
    // Observers subscribed to the class (each counted once).
    std::int32_t observerCount(std::uint32_t classId);

protected:
    Mutex& mutex() { return mutex_; }

private:
    struct Subscription {
        EventObserver* observer;  // null: unsubscribed during a dispatch
        std::int32_t count;
    };
    struct Bucket {
        std::int32_t count = 0;
        // Dispatches running over this bucket; while there are any, removed
        // subscriptions stay in the list (with no observer) so that every walk
        // stays valid, and go when the last dispatch ends.
        std::int32_t walkers = 0;
        bool hasRemoved = false;
        List<Subscription> subscriptions;
    };

    Bucket* bucketFor(std::uint32_t classId, bool create);
    static void sweep(Bucket& bucket);

    Vector<Bucket*> buckets_;
    Mutex mutex_;
};

// A dispatcher that holds the memory-holder registry's lock around each
// dispatch, so that no memory release runs while its observers handle an
// event.
class ReleaseGuardedEventDispatcher : public EventDispatcher {
public:
    void dispatch(EventBase& event) override;
};

}  // namespace os
