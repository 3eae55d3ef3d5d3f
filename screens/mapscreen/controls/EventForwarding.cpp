/*
 * Keeps a counted list of forwarders that copy events from other dispatchers onto the owner's
 * queue. add() and remove() look a pair up by source and type under the lock, and touch the source
 * just when the count starts or ends.
 */
#include "screens/mapscreen/controls/EventForwarding.h"

#include <memory>
#include <new>

namespace screens {

EventForwardingOwner::~EventForwardingOwner() {
    // Each source must still be alive here, as it is called to unregister before its forwarder is
    // deleted.
    for (ForwardingSubscription& subscription : subscriptions_) {
        subscription.source->unsubscribe(subscription.typeId, subscription.adapter);
        delete subscription.adapter;
    }
}

// Sources are matched by address. The callers hold lock_ across the search, since the index is
// valid only while the list stays unchanged.
std::int32_t EventForwardingOwner::find(const os::EventDispatcher& source, std::uint32_t typeId) const {
    for (std::uint32_t i = 0; i < subscriptions_.size(); ++i)
        if (subscriptions_[i].source == &source && subscriptions_[i].typeId == typeId)
            return static_cast<std::int32_t>(i);
    return -1;
}

bool EventForwardingOwner::add(os::EventDispatcher& source, std::uint32_t typeId, Maker make) {
    os::MutexLock hold(lock_);
    const std::int32_t index = find(source, typeId);
    if (index >= 0) {
        ++subscriptions_[static_cast<std::uint32_t>(index)].count;
        return true;
    }
    // The record's room first, then the forwarder: neither a record without
    // a forwarder nor a registered forwarder without a record can remain.
    if (!subscriptions_.reserveMore(1)) return false;
    std::unique_ptr<os::EventObserver> adapter;
    try {
        adapter.reset(make(this, &source));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // If the source refuses, the unique_ptr deletes the forwarder and no record is added.
    if (!adapter || !source.subscribe(typeId, adapter.get())) return false;
    subscriptions_.pushBack(ForwardingSubscription{&source, typeId, adapter.release(), 1});
    return true;
}

void EventForwardingOwner::remove(os::EventDispatcher& source, std::uint32_t typeId) {
    os::MutexLock hold(lock_);
    const std::int32_t index = find(source, typeId);
    if (index < 0) return;
    ForwardingSubscription& subscription = subscriptions_[static_cast<std::uint32_t>(index)];
    // With a count of 2, the first call leaves 1 and stops here; the second reaches 0 and goes on.
    if (--subscription.count > 0) return;
    source.unsubscribe(typeId, subscription.adapter);
    delete subscription.adapter;
    // Erased last, because the reference above points into the list.
    subscriptions_.eraseAt(static_cast<std::uint32_t>(index));
}

std::int32_t EventForwardingOwner::subscriptionCount(const os::EventDispatcher& source,
                                                     std::uint32_t typeId) {
    os::MutexLock hold(lock_);
    const std::int32_t index = find(source, typeId);
    return index >= 0 ? subscriptions_[static_cast<std::uint32_t>(index)].count : 0;
}

std::uint32_t EventForwardingOwner::recordCount() {
    os::MutexLock hold(lock_);
    return subscriptions_.size();
}

}  // namespace screens
