// What the screens and the data owners see of the cloud synchronisation.
// Application thread.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace services {

class CloudSyncControl {
public:
    // Data kinds; a number above kSettings means all of them.
    static constexpr std::int32_t kWaypoints = 0;
    static constexpr std::int32_t kFindHistory = 1;
    static constexpr std::int32_t kSettings = 2;
    static constexpr std::int32_t kAllKinds = 7;

    // Status codes: 0 turned off, 1 synchronised, 2 in progress, 3 error.
    static constexpr std::int32_t kStatusOff = 0;
    static constexpr std::int32_t kStatusSynchronized = 1;
    static constexpr std::int32_t kStatusInProgress = 2;
    static constexpr std::int32_t kStatusError = 3;

    virtual ~CloudSyncControl() = default;
    // Marks the kind changed; false when turned off or nothing was marked.
    virtual bool requestSync(std::int32_t kind) = 0;
    // Synchronises everything at once, back-off or not.
    virtual void syncNow() = 0;
    // The status text into the string; returns the status code.
    virtual std::int32_t statusText(os::String& text) = 0;
    // Re-reads the kinds' switches; a kind switched on is sent at once.
    virtual bool refreshEnabled() = 0;
    virtual std::int32_t turnOn() = 0;
    virtual bool turnOff() = 0;
};

}  // namespace services
