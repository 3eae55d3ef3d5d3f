// What the clock check of the fix processor found: the drift of the device
// clock from the satellites' time, the requests to set the device clock
// (the FixupClock setting at work) and how many of them took.  The
// dashboard's clock fields read it.
//
// The state belongs to the process, not to any one fix processor: the
// program has one (instance), and a processor writes into the one its
// environment names.  On this platform the device clock is never set (see
// platform/DeviceClock.h), so the requests are kept and the adjustment
// count stays where it is unless a clock that accepts is installed.
//
// The fix processor writes on the application thread; any thread reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/threads/Mutex.h"

namespace gps {

class GpsClockFixup {
public:
    GpsClockFixup() = default;
    GpsClockFixup(const GpsClockFixup&) = delete;
    GpsClockFixup& operator=(const GpsClockFixup&) = delete;

    // The program's one, alive until exit.
    static GpsClockFixup& instance();

    // Device clock minus the satellites' time, milliseconds; 0 right after
    // the clock was set.
    std::int32_t driftMs() const { return driftMs_.load(std::memory_order_relaxed); }
    void setDriftMs(std::int32_t ms) { driftMs_.store(ms, std::memory_order_relaxed); }

    // The device clock was asked to show utc.
    void recordRequest(const os::DateTime& utc);
    std::uint32_t requestCount() const;
    // The time of the newest request; cleared before the first.
    os::DateTime lastRequest() const;

    // The device clock took a request.
    void countAdjustment();
    // For display: read without the lock.
    std::uint32_t adjustmentCount() const { return adjustments_.load(std::memory_order_relaxed); }
    void resetAdjustments();

private:
    std::atomic<std::int32_t> driftMs_{0};
    // Guards the changes of the counts and the request time.
    mutable os::Mutex lock_;
    std::atomic<std::uint32_t> adjustments_{0};
    std::uint32_t requests_ = 0;
    os::DateTime lastRequest_;
};

}  // namespace gps
