#include "base/memory/MemoryPressure.h"

#include <thread>

namespace os {

namespace {

MemoryPressure* gRegistry = nullptr;

}  // namespace

MemoryPressure& MemoryPressure::instance() {
    static MemoryPressure registry;
    return registry;
}

void MemoryPressure::ensureInstance() {
    if (!gRegistry) gRegistry = &instance();
}

MemoryPressure::MemoryPressure() : cursor_(holders_.endPosition()) {}

MemoryPressure::~MemoryPressure() {
    MutexLock lock(mutex_);
    for (CacheBase* holder : holders_) delete holder;
    holders_.clear();
    cursor_ = holders_.endPosition();
}

MemoryPressure::Handle MemoryPressure::addHolder(CacheBase* holder) {
    MutexLock lock(mutex_);
    return holders_.insert(holders_.firstPosition(), holder);
}

void MemoryPressure::remove(Handle handle) {
    if (!handle) return;
    CacheBase* holder;
    {
        MutexLock lock(mutex_);
        if (releasing_.load(std::memory_order_acquire)) {
            // Only the walking thread holds the lock while the flag is set:
            // a release is removing a holder.  The walk still steps through
            // its node, and it may be the holder whose release is running.
            CacheBase*& slot = List<CacheBase*>::valueAt(handle);
            if (slot) removedDuringWalk_.emplace_back(handle, slot);
            slot = nullptr;
            return;
        }
        if (cursor_ == handle) cursor_ = handle->next;
        holder = holderOf(handle);
        holders_.remove(handle);
    }
    delete holder;
}

void MemoryPressure::holdOff(std::int32_t bits) {
    MutexLock lock(mutex_);
    holdOffMask_ |= bits;
}

void MemoryPressure::allow(std::int32_t bits) {
    MutexLock lock(mutex_);
    holdOffMask_ &= ~bits;
}

std::int32_t MemoryPressure::holdOffMask() {
    MutexLock lock(mutex_);
    return holdOffMask_;
}

std::int32_t MemoryPressure::releaseCount() {
    MutexLock lock(mutex_);
    return releaseCount_;
}

std::uint32_t MemoryPressure::holderCount() {
    MutexLock lock(mutex_);
    return holders_.count();
}

std::size_t MemoryPressure::walk(std::uint32_t bytes) {
    if (releasing_.load(std::memory_order_acquire)) {
        // Someone is releasing already: wait for that walk to end (at once
        // when it is this thread's own) and report nothing.
        MutexLock wait(mutex_);
        return 0;
    }
    MutexLock lock(mutex_);
    ++releaseCount_;
    releasing_.store(true, std::memory_order_release);
    struct ReleasingFlag {
        std::atomic<bool>& flag;
        ~ReleasingFlag() { flag.store(false, std::memory_order_release); }
    } releasingFlag{releasing_};

    std::size_t total = 0;
    std::uint32_t wanted = bytes;
    const Handle end = holders_.endPosition();
    const std::uint32_t count = holders_.count();
    const Handle start = cursor_ == end ? end->next : cursor_;
    Handle p = start;
    Handle stoppedAt = nullptr;
    for (int pass = 1; pass <= 2 && !stoppedAt; ++pass) {
        p = start;
        for (std::uint32_t i = 0; i < count; ++i, p = p->next) {
            if (p == end) p = p->next;
            CacheBase* holder = holderOf(p);
            if (!holder || holder->busyCount() > 0) continue;
            if (pass == 1 && (holder->classBits() & holdOffMask_) != 0) continue;
            // A holder whose owner holds its lock is at work on its cache,
            // even if it has not raised its busy count yet: waiting for it
            // here could wait for ever, because that owner may be about to
            // allocate and so to wait for this walk.
            if (!holder->mutex().tryLock()) continue;
            std::uint32_t released;
            {
                struct Unlock {
                    Mutex& mutex;
                    ~Unlock() { mutex.unlock(); }
                } unlock{holder->mutex()};
                CacheWork work(*holder);
                released = holder->release(wanted);
            }
            total += released;
            if (released > wanted) {
                stoppedAt = p;
                break;
            }
            wanted -= released;
        }
    }
    // Consecutive releases take the holders in turn.
    cursor_ = stoppedAt ? stoppedAt->next : p;
    for (const auto& [handle, removed] : removedDuringWalk_) {
        if (cursor_ == handle) cursor_ = handle->next;
        holders_.remove(handle);
        delete removed;
    }
    removedDuringWalk_.clear();
    return total;
}

std::size_t MemoryPressure::release(std::uint32_t bytes) {
    const std::size_t total = walk(bytes);
    // The walk woke the threads that waited for the registry's lock or a
    // holder's while it held them.  A caller that releases again at once
    // would take those locks back before the woken threads ran: on one core
    // they then waited a whole time slice for every lock they need, and a
    // map opening beside a releasing thread took 70 ms instead of 1.
    std::this_thread::yield();
    return total;
}

}  // namespace os
