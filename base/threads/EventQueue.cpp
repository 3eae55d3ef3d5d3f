/*
 * Keeps posted events in one list under queueMutex_ and hands them, oldest first, to the queue's
 * own dispatcher. A posting method owns its event from the call on; it wakes the pump after
 * unlocking if it appended, and skips the wake if it merged with or gave way to a waiting event,
 * whose own post sees to that. The pump then calls processOne, which delivers one event per call.
 * A separate table under attachMutex_ counts the handlers that share each forwarder.
 */
#include "base/threads/EventQueue.h"

#include <memory>
#include <new>

namespace os {

EventQueue::EventQueue(EventPump* pump, std::int32_t priority) : EventSource(pump, priority) {}

EventQueue::~EventQueue() {
    // This class's members are destroyed before the base destructor runs, so the pump has to let
    // go of the queue here, while processOne can still use them.
    leavePump();
    MutexLock lock(queueMutex_);
    for (Record& record : queue_) delete record.event;
    queue_.clear();
}

void EventQueue::wakePump() {
    if (pump() != nullptr) pump()->wake();
}

// A failed push deletes the event and rethrows, so the posting method leaves without a wake and
// its caller must not delete the event again.
void EventQueue::appendLocked(EventBase* event, EventDispatcher* source) {
    try {
        queue_.pushBack(Record{event, source});
    } catch (...) {
        delete event;
        throw;
    }
    // Usually up already; a store only when it changes.
    if (!mayHaveQueued_.load(std::memory_order_relaxed)) mayHaveQueued_.store(true);
}

void EventQueue::post(EventBase* event, EventDispatcher* source) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        appendLocked(event, source);
    }
    wakePump();
}

bool EventQueue::processOne() {
    if (!mayHaveQueued_.load()) return false;
    Record record;
    {
        MutexLock lock(queueMutex_);
        if (queue_.isEmpty()) {
            // Lowered under the lock, so no append can slip in between the empty check and the
            // store; the next append sees false and raises it.
            mayHaveQueued_.store(false, std::memory_order_relaxed);
            return false;
        }
        // The record is copied and unlinked before the dispatch, so a handler may post to this
        // queue or search it and will not meet the event being delivered.
        record = queue_.front();
        queue_.remove(queue_.firstPosition());
    }
    std::unique_ptr<EventBase> event(record.event);
    dispatcher_.dispatch(*event);
    return true;
}

std::uint32_t EventQueue::queuedCount() {
    MutexLock lock(queueMutex_);
    return queue_.count();
}

// An event that is no TargetedEvent never matches, whatever its class id. Only the first target
// counts here; postAccumulating compares the second as well.
bool EventQueue::sameTarget(const EventBase* queued, const TargetedEvent& event) {
    const auto* targeted = dynamic_cast<const TargetedEvent*>(queued);
    return targeted != nullptr && targeted->target() == event.target();
}

void EventQueue::postReplacing(TargetedEvent* event, EventDispatcher* source, std::uint32_t relatedClass,
                               std::uint32_t otherRelatedClass) {
    if (event == nullptr) return;
    const std::uint32_t classId = event->classId();
    {
        MutexLock lock(queueMutex_);
        // With move(1), down(2) waiting, a new move(1) takes the first place, since down(2) has
        // another target. With move(1), down(1) waiting, the search stops at down(1) and the new
        // move goes to the end, so it is not delivered ahead of the press.
        for (auto p = queue_.lastPosition(); p != queue_.endPosition(); p = p->prev) {
            Record& record = Queue::valueAt(p);
            const std::uint32_t queuedClass = record.event->classId();
            if (queuedClass == classId && sameTarget(record.event, *event)) {
                delete record.event;
                record = Record{event, source};
                return;
            }
            if ((queuedClass == relatedClass || queuedClass == otherRelatedClass) &&
                sameTarget(record.event, *event))
                break;
        }
        appendLocked(event, source);
    }
    wakePump();
}

void EventQueue::postDroppingTrailing(EventBase* event, EventDispatcher* source, std::uint32_t firstClass,
                                      std::uint32_t secondClass) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        // Stops at the first event of another class: with S, A, S, S waiting and S to be dropped,
        // S, A is left before the append.
        while (!queue_.isEmpty()) {
            const std::uint32_t newest = queue_.back().event->classId();
            if (newest != firstClass && newest != secondClass) break;
            delete queue_.back().event;
            queue_.remove(queue_.lastPosition());
        }
        appendLocked(event, source);
    }
    wakePump();
}

void EventQueue::postAccumulating(TargetedEvent* event, EventDispatcher* source) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        if (!queue_.isEmpty()) {
            Record& newest = queue_.back();
            const auto* queued = dynamic_cast<const TargetedEvent*>(newest.event);
            if (queued != nullptr && queued->classId() == event->classId() &&
                queued->target() == event->target() && queued->secondTarget() == event->secondTarget()) {
                // Added as unsigned because signed overflow would be undefined. A waiting 2 and a
                // new 3 become one event of 5; a waiting 2 and a new -2 cancel out, and both are
                // deleted.
                const std::int32_t sum =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(queued->amount()) +
                                              static_cast<std::uint32_t>(event->amount()));
                if (sum == 0) {
                    delete newest.event;
                    queue_.remove(queue_.lastPosition());
                    delete event;
                    return;
                }
                // On null neither event has been deleted yet, so the waiting one stays as it is
                // and the new one is appended behind it.
                if (TargetedEvent* merged = event->withAmount(sum)) {
                    delete newest.event;
                    newest = Record{merged, source};
                    delete event;
                    return;
                }
            }
        }
        appendLocked(event, source);
    }
    wakePump();
}

// Goes by class alone, whatever the targets. If both classes are the same, the replacement wins
// because it is tested first.
void EventQueue::postReplacingFirst(EventBase* event, EventDispatcher* source, std::uint32_t replacedClass,
                                    std::uint32_t stopClass) {
    if (event == nullptr) return;
    {
        MutexLock lock(queueMutex_);
        for (auto p = queue_.lastPosition(); p != queue_.endPosition(); p = p->prev) {
            Record& record = Queue::valueAt(p);
            const std::uint32_t queuedClass = record.event->classId();
            if (queuedClass == replacedClass) {
                delete record.event;
                record = Record{event, source};
                return;
            }
            if (queuedClass == stopClass) break;
        }
        appendLocked(event, source);
    }
    wakePump();
}

void EventQueue::postMove(TargetedEvent* event, EventDispatcher* source, std::uint32_t downClass) {
    // Just one class ends the search, so it fills both related slots; postReplacing deals with a
    // null event.
    postReplacing(event, source, downClass, downClass);
}

void EventQueue::postSize(EventBase* event, EventDispatcher* source) {
    if (event == nullptr) return;
    postDroppingTrailing(event, source, event->classId(), event->classId());
}

void EventQueue::postUnlessQueued(TargetedEvent* event, EventDispatcher* source) {
    if (event == nullptr) return;
    const std::uint32_t classId = event->classId();
    {
        MutexLock lock(queueMutex_);
        for (const Record& record : queue_) {
            if (record.event->classId() == classId && sameTarget(record.event, *event)) {
                delete event;
                return;
            }
        }
        appendLocked(event, source);
    }
    wakePump();
}

bool EventQueue::removeQueued(std::uint32_t classId, std::uintptr_t target) {
    MutexLock lock(queueMutex_);
    for (auto p = queue_.firstPosition(); p != queue_.endPosition(); p = p->next) {
        EventBase* queued = Queue::valueAt(p).event;
        if (queued->classId() != classId) continue;
        const auto* targeted = dynamic_cast<const TargetedEvent*>(queued);
        if (targeted == nullptr || targeted->target() != target) continue;
        delete queued;
        queue_.remove(p);
        return true;
    }
    return false;
}

// The caller owns the result and has to delete it. Taking the last event leaves mayHaveQueued_ up;
// the next processOne finds the list empty and lowers it.
EventBase* EventQueue::takeQueued(std::uint32_t classId) {
    MutexLock lock(queueMutex_);
    for (auto p = queue_.firstPosition(); p != queue_.endPosition(); p = p->next) {
        EventBase* queued = Queue::valueAt(p).event;
        if (queued->classId() != classId) continue;
        queue_.remove(p);
        return queued;
    }
    return nullptr;
}

bool EventQueue::hasQueued(std::uint32_t firstClass, std::uint32_t secondClass) {
    MutexLock lock(queueMutex_);
    for (const Record& record : queue_) {
        const std::uint32_t queued = record.event->classId();
        if (queued == firstClass || queued == secondClass) return true;
    }
    return false;
}

void EventQueue::attachSource(EventDispatcher* source, std::uint32_t classId, ForwarderFactory make) {
    MutexLock lock(attachMutex_);
    for (Attachment& entry : attachments_) {
        if (entry.source == source && entry.classId == classId) {
            ++entry.count;
            return;
        }
    }
    // Stays owned here until the forwarder is both listed and subscribed, so a throw before that
    // deletes it. A failed subscribe first takes the new entry, which is the last one, off the
    // table.
    std::unique_ptr<EventObserver> forwarder(make(this, source));
    if (!attachments_.pushBack(Attachment{source, classId, forwarder.get(), 1})) throw std::bad_alloc();
    if (!source->subscribe(classId, forwarder.get())) {
        attachments_.eraseAt(attachments_.size() - 1);
        throw std::bad_alloc();
    }
    forwarder.release();
}

void EventQueue::detachSource(EventDispatcher* source, std::uint32_t classId) {
    MutexLock lock(attachMutex_);
    for (std::uint32_t i = 0; i < attachments_.size(); ++i) {
        Attachment& entry = attachments_[i];
        if (entry.classId != classId || entry.source != source) continue;
        // After two attaches the first detach lowers the count to 1 and returns; the second
        // reaches 0 and goes on. The source is unsubscribed before the delete, so that it is not
        // left with a pointer to a freed forwarder.
        if (--entry.count > 0) return;
        source->unsubscribe(classId, entry.forwarder);
        delete entry.forwarder;
        attachments_.eraseAt(i);
        return;
    }
}

std::int32_t EventQueue::attachCount(EventDispatcher* source, std::uint32_t classId) {
    MutexLock lock(attachMutex_);
    for (const Attachment& entry : attachments_)
        if (entry.source == source && entry.classId == classId) return entry.count;
    return 0;
}

std::uint32_t EventQueue::attachedSourceCount() {
    MutexLock lock(attachMutex_);
    return attachments_.size();
}

}  // namespace os
