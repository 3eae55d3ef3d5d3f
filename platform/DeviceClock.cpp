/*
 * Provides the process-wide clock and zone service, both of which leave the host untouched; the
 * clock counts requests and keeps the newest one under a mutex.
 */
#include "platform/DeviceClock.h"

namespace platform {

namespace {

class SystemZoneStandIn final : public TimeZoneService {
public:
    void setFromPosition(float, float, const SystemTime&) override {}
};

}  // namespace

DeviceClock& DeviceClock::system() {
    // Made on first use; the language makes this initialisation safe when several threads arrive
    // together.
    static HostClockStandIn clock;
    return clock;
}

bool HostClockStandIn::set(const SystemTime& utc) {
    std::lock_guard<std::mutex> hold(lock_);
    // Count and time change under one lock.
    ++requests_;
    last_ = utc;
    return false;
}

std::uint32_t HostClockStandIn::requestCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

SystemTime HostClockStandIn::lastRequest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return last_;
}

TimeZoneService& TimeZoneService::system() {
    static SystemZoneStandIn zone;
    return zone;
}

}  // namespace platform
