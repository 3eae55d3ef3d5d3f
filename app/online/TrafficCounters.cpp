/*
 * Keeps four byte counters, a session and a total one for each direction, and carries the totals
 * between sessions through two settings. The totals are read on construction and written back on
 * destruction, while the counting in between touches memory only.
 */
#include "app/online/TrafficCounters.h"

#include "base/settingsfile/Setting.h"
#include "base/system/Exception.h"

namespace app {

TrafficCounters::TrafficCounters() = default;

TrafficCounters::TrafficCounters(os::UInt64Setting& inbound, os::UInt64Setting& outbound)
    : inbound_(&inbound), outbound_(&outbound) {
    try {
        counters_[kTotalReceived] = inbound.get();
        counters_[kTotalSent] = outbound.get();
    } catch (const os::IOException&) {
        // Both are cleared, so when the second read throws, the first total does not survive
        // alone.
        counters_[kTotalReceived] = 0;
        counters_[kTotalSent] = 0;
    }
}

TrafficCounters::~TrafficCounters() {
    // Both pointers are set together or not at all, so testing one is enough.
    if (inbound_ == nullptr) return;
    // Shut-down goes on whatever the settings do; the totals of this session
    // are then lost.
    try {
        inbound_->set(value(kTotalReceived));
        outbound_->set(value(kTotalSent));
    } catch (...) {
    }
}

void TrafficCounters::add(std::uint64_t received, std::uint64_t sent) {
    if (received != 0) {
        // The receive lock is released before the send lock is taken, so add() holds one at a
        // time.
        os::MutexLock hold(receivedLock_);
        counters_[kSessionReceived] += received;
        counters_[kTotalReceived] += received;
    }
    if (sent != 0) {
        os::MutexLock hold(sentLock_);
        counters_[kSessionSent] += sent;
        counters_[kTotalSent] += sent;
    }
}

std::uint64_t TrafficCounters::value(int index) const {
    if (index < kSessionReceived || index > kTotalSent) return 0;
    os::MutexLock hold(lockFor(index));
    return counters_[index];
}

void TrafficCounters::reset(int index) {
    if (index < kSessionReceived || index > kTotalSent) return;
    os::MutexLock hold(lockFor(index));
    counters_[index] = 0;
}

}  // namespace app
