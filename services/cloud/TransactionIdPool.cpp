/*
 * Hands out transaction ids from two bit sets, one for ids in use and one for retired ids, both
 * guarded by one lock. The public methods take the lock and the Locked helpers expect it held.
 */
#include "services/cloud/TransactionIdPool.h"

#include "services/transport/NetMessages.h"

namespace services {

TransactionIdPool::TransactionIdPool() : inUse_(os::BitSet::create(kInitialSize)) {}

std::int32_t TransactionIdPool::allocate() {
    os::MutexLock hold(lock_);
    const std::uint32_t size = inUse_.size();
    for (std::uint32_t looked = 0; looked < size; ++looked) {
        // The position is not moved past an id handed out; the next call finds its bit set and
        // steps on.
        if (!inUse_.test(next_) && !retiredLocked(next_)) {
            inUse_.set(next_, true);
            return static_cast<std::int32_t>(next_);
        }
        next_ = next_ + 1 == size ? 0 : next_ + 1;
    }
    // After a full round with 32 ids, the position becomes 32, the set grows to 64 and 32 is
    // handed out.
    next_ = size;
    inUse_.resize(size * 2);
    inUse_.set(next_, true);
    return static_cast<std::int32_t>(next_);
}

void TransactionIdPool::release(std::int32_t id) {
    os::MutexLock hold(lock_);
    releaseLocked(id);
}

void TransactionIdPool::retire(std::int32_t id) {
    os::MutexLock hold(lock_);
    // Throws for an unknown or negative id before the retired set is touched, which also makes the
    // cast below sound.
    releaseLocked(id);
    const auto bit = static_cast<std::uint32_t>(id);
    if (retired_.size() <= bit) retired_.resize(bit + 1);
    retired_.set(bit, true);
}

void TransactionIdPool::retireAll() {
    os::MutexLock hold(lock_);
    // Taken over before the clear, which would otherwise lose the ids.
    retired_ = inUse_;
    inUse_.clear();
}

bool TransactionIdPool::inUse(std::int32_t id) {
    os::MutexLock hold(lock_);
    return inUseLocked(id);
}

bool TransactionIdPool::isRetired(std::int32_t id) {
    os::MutexLock hold(lock_);
    return id >= 0 && retiredLocked(static_cast<std::uint32_t>(id));
}

std::uint32_t TransactionIdPool::size() {
    os::MutexLock hold(lock_);
    return inUse_.size();
}

bool TransactionIdPool::inUseLocked(std::int32_t id) const {
    return id >= 0 && static_cast<std::uint32_t>(id) < inUse_.size() &&
           inUse_.test(static_cast<std::uint32_t>(id)) != 0;
}

bool TransactionIdPool::retiredLocked(std::uint32_t id) const {
    return id < retired_.size() && retired_.test(id) != 0;
}

void TransactionIdPool::releaseLocked(std::int32_t id) {
    if (!inUseLocked(id)) throw UnknownTransactionIdException(id);
    inUse_.set(static_cast<std::uint32_t>(id), false);
}

}  // namespace services
