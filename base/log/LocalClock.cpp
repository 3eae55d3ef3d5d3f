#include "base/log/LocalClock.h"

#include <atomic>

#include "base/datetime/DateTime.h"

namespace os {

namespace {

std::atomic<LocalClock*> gClock{nullptr};

}  // namespace

DateTime localNow() {
    LocalClock* clock = gClock.load(std::memory_order_acquire);
    return clock ? clock->now() : DateTime(false);
}

LocalClock* setLocalClock(LocalClock* clock) { return gClock.exchange(clock, std::memory_order_acq_rel); }

}  // namespace os
