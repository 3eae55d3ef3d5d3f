// Forwarding of another object's events onto an owner's own queue: a module
// that listens to a source dispatcher but wants the events on its own thread
// subscribes through its owner, and each event the source raises is copied
// into the owner's queue with the source as the dispatcher it came from.
// Subscriptions are counted per source and event type: the forwarder lives
// from the first subscribe to the matching last unsubscribe.
//
// Subscribe and unsubscribe take the owner's lock; the forwarder runs on the
// source's delivery thread and only queues a copy.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/EventQueue.h"
#include "base/threads/Mutex.h"

namespace screens {

// The four kinds of event forwarded; what each means is the business of the
// modules that raise them.  Kinds 1 and 3 carry one value.
template <int Kind>
class ForwardedValueEvent final : public os::TypedEvent<ForwardedValueEvent<Kind>> {
public:
    explicit ForwardedValueEvent(std::int32_t eventValue = 0) : value(eventValue) {}
    std::int32_t value;
};

template <int Kind>
class ForwardedSignalEvent final : public os::TypedEvent<ForwardedSignalEvent<Kind>> {};

using ForwardedEvent1 = ForwardedValueEvent<1>;
using ForwardedEvent2 = ForwardedSignalEvent<2>;
using ForwardedEvent3 = ForwardedValueEvent<3>;
using ForwardedEvent4 = ForwardedSignalEvent<4>;

// One source and event type forwarded, with the subscribe calls not yet
// matched by an unsubscribe.
struct ForwardingSubscription {
    os::EventDispatcher* source;
    std::uint32_t typeId;
    os::EventObserver* adapter;  // owned
    std::int32_t count;
};

class EventForwardingOwner : public os::EventQueue {
public:
    explicit EventForwardingOwner(os::EventPump* pump = nullptr, std::int32_t priority = 0)
        : os::EventQueue(pump, priority) {}
    // Drops the forwarders still registered, so that no source calls one
    // that is gone.
    ~EventForwardingOwner() override;

    // The first subscribe of a pair registers a forwarder with the source;
    // later ones count.  False, with nothing changed, when memory ran out.
    template <class T>
    bool subscribe(os::EventDispatcher& source) {
        return add(source, T::staticClassId(), &os::EventForwarder<T>::make);
    }
    // The last unsubscribe of a pair unregisters and deletes its forwarder.
    // A pair that was never subscribed is ignored.
    template <class T>
    void unsubscribe(os::EventDispatcher& source) {
        remove(source, T::staticClassId());
    }

    // The subscribe calls counted for the pair; 0 without a record.
    std::int32_t subscriptionCount(const os::EventDispatcher& source, std::uint32_t typeId);
    std::uint32_t recordCount();

private:
    using Maker = os::EventObserver* (*)(os::EventQueue* queue, os::EventDispatcher* source);
    bool add(os::EventDispatcher& source, std::uint32_t typeId, Maker make);
    void remove(os::EventDispatcher& source, std::uint32_t typeId);
    // The record's index, or -1.
    std::int32_t find(const os::EventDispatcher& source, std::uint32_t typeId) const;

    os::Mutex lock_;
    os::Vector<ForwardingSubscription> subscriptions_;
};

}  // namespace screens
