// The device's power supply as the kernel reports it under
// /sys/class/power_supply: whether external power is connected and how full
// the battery is.  A machine without a battery (or without that folder)
// reports the level as unknown.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct PowerStatus {
    // False when no battery reports a capacity.
    bool levelKnown = false;
    // Percent 0..100, -1 when unknown.
    std::int32_t level = -1;
    // A mains or USB supply reports itself online.
    bool onExternalPower = false;
};

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// Reads every supply below root.  The first battery in name order that
// reports a capacity gives the level.  Never fails: what cannot be read
// counts as absent.
PowerStatus readPowerStatus(const std::string& root = kPowerSupplyRoot);

}  // namespace platform
