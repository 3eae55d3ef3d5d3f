/*
 * Keeps one counted list of observers per event class and calls them synchronously under a
 * recursive lock. Subscribing, unsubscribing and dispatching all reach a list through bucketFor().
 * Since observers may change the list while it is being walked, a dispatch registers itself as a
 * walker; until the last walker leaves, removed entries are only blanked, and sweep() then unlinks
 * them.
 */
#include "base/threads/EventDispatcher.h"

#include "base/memory/MemoryPressure.h"

namespace os {

EventDispatcher::EventDispatcher() {
    // Buckets are made when first subscribed to; the array covers every class
    // numbered so far.
    buckets_.resize(eventClassCount());
}

EventDispatcher::~EventDispatcher() {
    MutexLock lock(mutex_);
    for (Bucket* bucket : buckets_) delete bucket;
    buckets_.clearAndFree();
}

// The caller holds mutex_. The array grows to the larger of the class count and classId + 1, so
// with 5 classes counted, id 7 gives 8 slots. Buckets are held by pointer, so growth during a
// dispatch does not move the one being walked.
EventDispatcher::Bucket* EventDispatcher::bucketFor(std::uint32_t classId, bool create) {
    if (classId >= buckets_.size()) {
        if (!create) return nullptr;
        std::uint32_t size = eventClassCount();
        if (size <= classId) size = classId + 1;
        if (!buckets_.resize(size)) return nullptr;
    }
    Bucket*& bucket = buckets_[classId];
    if (bucket == nullptr && create) bucket = new Bucket;
    return bucket;
}

bool EventDispatcher::subscribe(std::uint32_t classId, EventObserver* observer) {
    if (observer == nullptr) return false;
    MutexLock lock(mutex_);
    Bucket* bucket = bucketFor(classId, true);
    if (bucket == nullptr) return false;
    for (Subscription& subscription : bucket->subscriptions) {
        if (subscription.observer == observer) {
            ++subscription.count;
            return true;
        }
    }
    bucket->subscriptions.pushBack(Subscription{observer, 1});
    ++bucket->count;
    return true;
}

void EventDispatcher::unsubscribe(std::uint32_t classId, EventObserver* observer) {
    if (observer == nullptr) return;
    MutexLock lock(mutex_);
    Bucket* bucket = bucketFor(classId, false);
    if (bucket == nullptr) return;
    List<Subscription>& list = bucket->subscriptions;
    for (auto p = list.firstPosition(); p != list.endPosition(); p = p->next) {
        Subscription& subscription = List<Subscription>::valueAt(p);
        if (subscription.observer != observer) continue;
        if (--subscription.count > 0) return;
        // This counts distinct observers, so it drops at once even when the list entry has to stay
        // for a while. An observer that subscribes again meanwhile gets a new entry at the end.
        --bucket->count;
        if (bucket->walkers > 0) {
            subscription.observer = nullptr;
            bucket->hasRemoved = true;
        } else {
            list.remove(p);
        }
        return;
    }
}

void EventDispatcher::sweep(Bucket& bucket) {
    List<Subscription>& list = bucket.subscriptions;
    for (auto p = list.firstPosition(); p != list.endPosition();) {
        auto next = p->next;
        // The link to the next entry was read beforehand, because p is gone after the removal.
        if (List<Subscription>::valueAt(p).observer == nullptr) list.remove(p);
        p = next;
    }
    bucket.hasRemoved = false;
}

void EventDispatcher::dispatch(EventBase& event) {
    MutexLock lock(mutex_);
    Bucket* bucket = bucketFor(event.classId(), false);
    if (bucket == nullptr || bucket->subscriptions.isEmpty()) return;
    // Subscriptions added by the observers wait for the next dispatch.
    List<Subscription>& list = bucket->subscriptions;
    const ListLink* last = list.lastPosition();
    // A destructor does the leaving, so the walker count is also restored when an observer throws.
    // It runs before the lock is released, which keeps the sweep under the mutex.
    struct Walk {
        Bucket& bucket;
        ~Walk() {
            if (--bucket.walkers == 0 && bucket.hasRemoved) sweep(bucket);
        }
    } walk{*bucket};
    ++bucket->walkers;
    // No end test is needed: the list is not empty, and last stays linked while walkers is above
    // 0, even if its observer is removed.
    for (auto p = list.firstPosition();; p = p->next) {
        EventObserver* observer = List<Subscription>::valueAt(p).observer;
        if (observer != nullptr) observer->onEvent(event);
        if (p == last) break;
    }
}

std::uint32_t EventDispatcher::bucketCount() {
    MutexLock lock(mutex_);
    return buckets_.size();
}

std::int32_t EventDispatcher::observerCount(std::uint32_t classId) {
    MutexLock lock(mutex_);
    Bucket* bucket = bucketFor(classId, false);
    return bucket != nullptr ? bucket->count : 0;
}

void ReleaseGuardedEventDispatcher::dispatch(EventBase& event) {
    // Registry lock first, then the dispatcher's: the registry's lock always
    // comes before any other lock held with it, so the two never cross.
    MutexLock registry(MemoryPressure::instance().mutex());
    // The qualified name matters, since a plain dispatch() would call this override again.
    EventDispatcher::dispatch(event);
}

}  // namespace os
