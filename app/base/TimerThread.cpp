#include "app/base/TimerThread.h"

#include "base/system/Clock.h"

namespace app {

TimerThread::TimerThread(os::TickSource* ticks, Waiter* waiter) : ticks_(ticks), waiter_(waiter) {
    lastTick_ = ticks_ != nullptr ? ticks_->ticks() : os::getTickCount();
    clock_ = lastTick_;
    start(0.0f);
}

TimerThread::~TimerThread() { stop(); }

void TimerThread::stop() {
    os::MutexLock lock(stateLock());
    if (isRunActive()) {
        stopEvent().set();
        wake_.set();
        finishedEvent().wait(-1);
    }
}

std::uint32_t TimerThread::add(std::uint32_t interval, os::Functor* target) {
    if (interval < kMinimumInterval) interval = kMinimumInterval;
    os::MutexLock lock(lock_);
    for (bool taken = true; taken;) {
        ++lastId_;
        taken = false;
        for (const Entry& entry : timers_) {
            if (entry.id == lastId_) {
                taken = true;
                break;
            }
        }
    }
    timers_.pushBack(Entry{lastId_, interval, target, now()});
    // The thread may be waiting longer than the new timer's first interval.
    if (interval < nextWait_) wake_.set();
    return lastId_;
}

void TimerThread::remove(std::uint32_t id) {
    os::MutexLock lock(lock_);
    for (auto p = timers_.firstPosition(); p != timers_.endPosition(); p = p->next) {
        if (os::List<Entry>::valueAt(p).id == id) {
            timers_.remove(p);
            return;
        }
    }
}

std::uint64_t TimerThread::now() {
    // Readings are taken under the lock, so each is at least the previous
    // one and the difference, modulo 2^32, is the time that has passed.
    const std::uint32_t tick = ticks_ != nullptr ? ticks_->ticks() : os::getTickCount();
    clock_ += static_cast<std::uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return clock_;
}

void TimerThread::run() {
    while (!isStopRequested()) {
        const std::uint32_t wait = runPass();
        if (waiter_ != nullptr)
            waiter_->wait(wake_, wait);
        else if (wait != 0)
            os::waitFor(wake_.handle(), wait);
    }
}

std::uint32_t TimerThread::runPass() {
    os::MutexLock lock(lock_);
    const std::uint64_t current = now();
    const auto remaining = [current](const Entry& entry) -> std::uint64_t {
        const std::uint64_t due = entry.dueBase + entry.interval;
        return due > current ? due - current : 0;
    };
    nextWait_ = os::WaitInfinite;
    for (Entry& entry : timers_) {
        std::uint64_t left = remaining(entry);
        if (left == 0) {
            // Counted from the due time, not from now, so that the period
            // does not drift; a timer far behind is raised again on the next
            // pass, once per pass, until it has caught up.
            TimerEvent event(entry.id, entry.target);
            events_.dispatch(event);
            entry.dueBase += entry.interval;
            left = remaining(entry);
        }
        if (static_cast<std::uint32_t>(left) < nextWait_) nextWait_ = static_cast<std::uint32_t>(left);
    }
    return nextWait_;
}

}  // namespace app
