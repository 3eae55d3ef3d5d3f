/*
 * Queues events posted from any thread and dispatches them one at a time when dispatchOne is
 * called. The post methods differ in how a new event is merged with those already queued: by
 * replacing one, dropping the newest ones or adding up amounts. Each owns the event passed in, and
 * wakes the owner after appending. The queue and the owner pointer have separate locks; the wake
 * happens after the queue lock is released, so the two are not held together here.
 */
#include "base/threads/QueuedEventDispatcher.h"

#include <memory>

#include "base/system/ApplicationBase.h"

namespace os {

QueuedEventDispatcher::QueuedEventDispatcher(WindowHostBase* owner) : owner_(owner) {}

// Cuts off the owner first, then deletes the events that were not dispatched.
QueuedEventDispatcher::~QueuedEventDispatcher() {
    detach();
    MutexLock lock(queueMutex_);
    for (Record& record : queue_) delete record.event;
    queue_.clear();
}

void QueuedEventDispatcher::detach() {
    // Waits for a wake in progress on another thread; once detach returns, posters no longer reach
    // the owner.
    MutexLock lock(ownerMutex_);
    owner_ = nullptr;
}

void QueuedEventDispatcher::wakeOwner() {
    MutexLock lock(ownerMutex_);
    if (owner_ != nullptr) owner_->wake();
}

// The caller must hold the queue lock. If the queue cannot grow, the event is deleted here, since
// the poster has already given it up.
void QueuedEventDispatcher::appendLocked(EventBase* event, std::intptr_t value) {
    try {
        queue_.pushBack(Record{event, value});
    } catch (...) {
        delete event;
        throw;
    }
}

void QueuedEventDispatcher::post(EventBase* event, std::intptr_t value) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        appendLocked(event, value);
    }
    wakeOwner();
}

bool QueuedEventDispatcher::dispatchOne() {
    Record record;
    {
        MutexLock lock(queueMutex_);
        if (queue_.isEmpty()) return false;
        record = queue_.front();
        queue_.remove(queue_.firstPosition());
    }
    // The record has left the queue and the lock is released, so a handler may post again and
    // other threads are not held up. The event is deleted even if the dispatch throws.
    std::unique_ptr<EventBase> event(record.event);
    dispatcher_.dispatch(*event);
    return true;
}

std::uint32_t QueuedEventDispatcher::queuedCount() {
    MutexLock lock(queueMutex_);
    return queue_.count();
}

// False for a queued event that has no target at all.
bool QueuedEventDispatcher::sameTarget(const EventBase* queued, const TargetedEvent& event) {
    const auto* targeted = dynamic_cast<const TargetedEvent*>(queued);
    return targeted != nullptr && targeted->target() == event.target();
}

// Searches from the newest record back for one of the same class and target and puts the new event
// in its place. A related event for the same target ends the search: with "move T, related T"
// queued, a new "move T" goes to the end, so it still comes after the related one.
void QueuedEventDispatcher::postReplacing(TargetedEvent* event, std::intptr_t value,
                                          std::uint32_t relatedClass,
                                          std::uint32_t otherRelatedClass) {
    if (event == nullptr) return;
    const std::uint32_t classId = event->classId();
    {
        MutexLock lock(queueMutex_);
        for (auto p = queue_.lastPosition(); p != queue_.endPosition(); p = p->prev) {
            Record& record = Queue::valueAt(p);
            const std::uint32_t queuedClass = record.event->classId();
            if (queuedClass == classId && sameTarget(record.event, *event)) {
                delete record.event;
                record = Record{event, value};
                // Needs no wake: the record count is unchanged, and the post that queued the
                // replaced event does the waking.
                return;
            }
            if ((queuedClass == relatedClass || queuedClass == otherRelatedClass) &&
                sameTarget(record.event, *event))
                break;
        }
        appendLocked(event, value);
    }
    wakeOwner();
}

void QueuedEventDispatcher::postDroppingTrailing(EventBase* event, std::intptr_t value,
                                                 std::uint32_t firstClass,
                                                 std::uint32_t secondClass) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        // Removes just the unbroken run at the end: with classes 7, 1, 2, 1 queued and 1 and 2 to
        // drop, 7 stays and the new event follows it. Targets are not compared.
        while (!queue_.isEmpty()) {
            const std::uint32_t newest = queue_.back().event->classId();
            if (newest != firstClass && newest != secondClass) break;
            delete queue_.back().event;
            queue_.remove(queue_.lastPosition());
        }
        appendLocked(event, value);
    }
    wakeOwner();
}

void QueuedEventDispatcher::postAccumulating(TargetedEvent* event, std::intptr_t value) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        // Looks at the newest record alone, so an event of another kind in between keeps the
        // amounts apart and the order intact.
        if (!queue_.isEmpty()) {
            Record& newest = queue_.back();
            const auto* queued = dynamic_cast<const TargetedEvent*>(newest.event);
            if (queued != nullptr && queued->classId() == event->classId() &&
                queued->target() == event->target() &&
                queued->secondTarget() == event->secondTarget()) {
                // Adds as unsigned, because signed overflow would be undefined; a sum out of range
                // wraps.
                const std::int32_t sum = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(queued->amount()) +
                    static_cast<std::uint32_t>(event->amount()));
                // Opposite amounts cancel out: 3 queued and -3 posted leave neither. The wake sent
                // for the removed record may then find an empty queue, for which dispatchOne
                // returns false.
                if (sum == 0) {
                    delete newest.event;
                    queue_.remove(queue_.lastPosition());
                    delete event;
                    return;
                }
                // The merged event is made from the new one and takes the new value: 3 queued and
                // 2 posted become one event of 5. On null both stay, and the new event is appended
                // unchanged.
                if (TargetedEvent* merged = event->withAmount(sum)) {
                    delete newest.event;
                    newest = Record{merged, value};
                    delete event;
                    return;
                }
            }
        }
        appendLocked(event, value);
    }
    wakeOwner();
}

void QueuedEventDispatcher::postReplacingFirst(EventBase* event, std::intptr_t value,
                                               std::uint32_t replacedClass,
                                               std::uint32_t stopClass) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        // Goes by class alone, whatever the target. The newest event of the replaced class gives
        // up its place, unless one of the stop class was queued after it; then the new event is
        // appended behind that one.
        for (auto p = queue_.lastPosition(); p != queue_.endPosition(); p = p->prev) {
            Record& record = Queue::valueAt(p);
            const std::uint32_t queuedClass = record.event->classId();
            if (queuedClass == replacedClass) {
                delete record.event;
                record = Record{event, value};
                return;
            }
            if (queuedClass == stopClass) break;
        }
        appendLocked(event, value);
    }
    wakeOwner();
}

}  // namespace os
