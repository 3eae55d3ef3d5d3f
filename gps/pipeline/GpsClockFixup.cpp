/*
 * Changes the counts and the request time under one lock, so a reader of the time cannot meet it
 * half written.
 */
#include "gps/pipeline/GpsClockFixup.h"

namespace gps {

GpsClockFixup& GpsClockFixup::instance() {
    static GpsClockFixup fixup;
    return fixup;
}

void GpsClockFixup::recordRequest(const os::DateTime& utc) {
    os::MutexLock hold(lock_);
    ++requests_;
    lastRequest_ = utc;
}

std::uint32_t GpsClockFixup::requestCount() const {
    os::MutexLock hold(lock_);
    return requests_;
}

os::DateTime GpsClockFixup::lastRequest() const {
    os::MutexLock hold(lock_);
    return lastRequest_;
}

void GpsClockFixup::countAdjustment() {
    os::MutexLock hold(lock_);
    // Writers hold lock_, so a load and a store lose no count; the atomic is there for
    // adjustmentCount, which reads without the lock.
    adjustments_.store(adjustments_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void GpsClockFixup::resetAdjustments() {
    os::MutexLock hold(lock_);
    adjustments_.store(0, std::memory_order_relaxed);
}

}  // namespace gps
