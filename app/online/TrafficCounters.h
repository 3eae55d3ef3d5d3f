// The application's counts of the bytes its connections received and sent,
// for this session and over all sessions.  Connections add to them from their
// worker threads while the gauges read and reset them on the application
// thread, so each direction has its own lock: a receive never waits for a
// send.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "base/threads/Mutex.h"

namespace os {
class UInt64Setting;
}

namespace app {

class TrafficCounters : public Service {
public:
    // The counters by index, in the order the gauges address them.
    enum Counter : int {
        kSessionReceived = 0,
        kSessionSent = 1,
        kTotalReceived = 2,
        kTotalSent = 3,
    };

    // Totals start at 0 and are kept nowhere.
    TrafficCounters();
    // Totals start from the two settings and go back into them only when the
    // counters are destroyed: a session that never shuts down loses its bytes
    // from the totals.  The settings must outlive the counters.
    TrafficCounters(os::UInt64Setting& inbound, os::UInt64Setting& outbound);
    ~TrafficCounters() override;
    TrafficCounters(const TrafficCounters&) = delete;
    TrafficCounters& operator=(const TrafficCounters&) = delete;

    // Adds to the session counter and the total of each direction that moved
    // bytes, wrapping at 2^64; a direction with 0 bytes is not touched.
    void add(std::uint64_t received, std::uint64_t sent);
    // 0 for an index that is none.
    std::uint64_t value(int index) const;
    // That one counter to 0; its session or total partner keeps its value.
    void reset(int index);

    std::uint64_t received() const { return value(kSessionReceived); }
    std::uint64_t sent() const { return value(kSessionSent); }

private:
    friend class TrafficCountersProbe;

    os::Mutex& lockFor(int index) const { return index % 2 == 0 ? receivedLock_ : sentLock_; }

    mutable os::Mutex receivedLock_;
    mutable os::Mutex sentLock_;
    std::uint64_t counters_[4] = {};
    os::UInt64Setting* inbound_ = nullptr;
    os::UInt64Setting* outbound_ = nullptr;
};

}  // namespace app
