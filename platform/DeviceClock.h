// The device's clock and time zone as the fix processing keeps them in step
// with the satellites.  On this platform GPS time never sets the host clock:
// setting it needs privileges, and it would let any receiver move the time
// of the whole machine.  The stand-ins record what was asked and change
// nothing; the clock answers that the request failed, so its callers keep
// the difference to the satellites' time themselves.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/TimeZoneProvider.h"

namespace platform {

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Sets the system time to utc; false when the clock was not set.
    virtual bool set(const SystemTime& utc) = 0;

    // The program's clock: the stand-in below.
    static DeviceClock& system();
};

// Records each request and refuses it.  Any thread.
class HostClockStandIn final : public DeviceClock {
public:
    bool set(const SystemTime& utc) override;
    std::uint32_t requestCount() const;
    // The time of the newest request; all zero before the first.
    SystemTime lastRequest() const;

private:
    mutable std::mutex lock_;
    std::uint32_t requests_ = 0;
    SystemTime last_;
};

class TimeZoneService {
public:
    virtual ~TimeZoneService() = default;
    // Sets the device's zone from a position (degrees) at the time of the
    // fix that placed it there (UTC).
    virtual void setFromPosition(float latitude, float longitude, const SystemTime& fixTime) = 0;

    // The program's service: the zone stays the system's own, which the
    // user chooses (tzdata); a position never changes it.
    static TimeZoneService& system();
};

}  // namespace platform
