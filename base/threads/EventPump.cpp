#include "base/threads/EventPump.h"

#include <algorithm>
#include <cstdint>

namespace os {

EventSource::EventSource(EventPump* pump, std::int32_t priority) : pump_(pump) {
    if (pump_ != nullptr) pump_->addSource(this, priority);
}

EventSource::~EventSource() { leavePump(); }

void EventSource::leavePump() {
    if (pump_ == nullptr) return;
    pump_->removeSource(this);
    pump_ = nullptr;
}

EventPump::EventPump() = default;
EventPump::~EventPump() = default;

void EventPump::addSource(EventSource* source, std::int32_t priority) {
    MutexLock lock(mutex_);
    for (auto p = sources_.firstPosition(); p != sources_.endPosition(); p = p->next) {
        if (List<Entry>::valueAt(p).source == source) {
            sources_.remove(p);
            break;
        }
    }
    auto p = sources_.firstPosition();
    while (p != sources_.endPosition() && List<Entry>::valueAt(p).priority <= priority) p = p->next;
    sources_.insert(p, Entry{source, priority});
}

void EventPump::removeSource(EventSource* source) {
    MutexLock lock(mutex_);
    for (auto p = sources_.firstPosition(); p != sources_.endPosition(); p = p->next) {
        if (List<Entry>::valueAt(p).source == source) {
            sources_.remove(p);
            return;
        }
    }
}

void EventPump::wake() {
    // Most posts find a wake pending: a load then is all they pay.  A poster
    // held up between raising the flag and setting the event delays the
    // others' events by that hold-up; none is lost, since that poster does
    // set the event, and the walk after the wait sees every queued event.
    if (wakePending_.load() || wakePending_.exchange(true)) return;
    wake_.set();
}

bool EventPump::pumpOnce(std::uint32_t waitMs) {
    // After a step that ran something the wake event counts as set: more
    // may be waiting, so the next step looks without waiting (and without
    // paying for a signal nobody needs).
    //
    // Only the pumping thread touches the flag, so a load and a store do:
    // an exchange would put a locked instruction on every step.
    if (!ranLast_.load(std::memory_order_relaxed)) {
        // Lowered before the sources are asked, so that whatever is posted
        // from here on wakes the next wait; what was posted under the
        // pending wake is seen by the walk below.
        const std::int32_t wait = waitMs == kWaitUntilWoken
                                      ? -1
                                      : static_cast<std::int32_t>(std::min<std::uint32_t>(waitMs, INT32_MAX));
        if (wake_.wait(wait)) wakePending_.store(false);
    }
    // Up while the walk runs: an item may pump in turn (a modal run), and
    // that step must look without waiting, since the wake this walk took is
    // spent and more may wait behind the item.  The walk's result takes its
    // place once it is over.
    ranLast_.store(true, std::memory_order_relaxed);
    bool ran = false;
    {
        // Held while the source runs its item, so that no source is added or
        // removed under the walk; the lock is re-entrant, so an item may.
        MutexLock lock(mutex_);
        for (auto p = sources_.firstPosition(); p != sources_.endPosition(); p = p->next) {
            if (List<Entry>::valueAt(p).source->processOne()) {
                ran = true;
                break;
            }
        }
    }
    ranLast_.store(ran, std::memory_order_relaxed);
    return ran;
}

}  // namespace os
