// A device power that reports what the test set and counts what the monitor
// did to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "device/power/DevicePower.h"

namespace device::testing {

// The answers are plain fields that the test fills in, and the calls that act leave a count or,
// for backlight controls, the value itself. The two atomic counters can be read while another
// thread raises them; the other fields are plain, so a test with threads must order its own access
// to them.
class FakeDevicePower final : public DevicePower {
public:
    void readIdleTimeouts(std::uint32_t (&seconds)[3]) override {
        for (int i = 0; i < 3; ++i) seconds[i] = timeouts[i];
    }
    // On false, minutes keeps whatever the caller had in it.
    bool readLockScreenPeriod(std::uint32_t& minutes) override {
        if (!hasLockPeriod) return false;
        minutes = lockPeriodMinutes;
        return true;
    }
    void resetIdleTimer() override { ++idleResets; }
    void sendSilentKey() override { ++silentKeys; }
    bool readBattery(BatteryRecord& record) override {
        // Counted before the check, so failed reads count too; openBacklight() counts only the
        // openings that succeed.
        ++batteryReads;
        if (!batteryReadable) return false;
        record = battery;
        return true;
    }
    bool openBacklight() override {
        if (!backlightPresent) return false;
        ++backlightOpens;
        return true;
    }
    void closeBacklight() override { ++backlightCloses; }
    bool sendBacklightControl(std::uint8_t value) override {
        controls.push_back(value);
        return true;
    }
    bool requestBacklightPower() override {
        ++powerRequests;
        if (!grantBacklightPower) return false;
        ++powerHeld;
        return true;
    }
    // powerHeld is a balance, not a total: two granted requests and one release leave 1, and a
    // release without a grant takes it below zero.
    void releaseBacklightPower() override { --powerHeld; }

    std::uint32_t timeouts[3] = {kNoTimeout, kNoTimeout, kNoTimeout};
    bool hasLockPeriod = false;
    std::uint32_t lockPeriodMinutes = 1;
    bool batteryReadable = true;
    BatteryRecord battery;
    bool backlightPresent = true;
    bool grantBacklightPower = true;

    std::atomic<int> idleResets{0};
    std::atomic<int> silentKeys{0};
    int batteryReads = 0;
    int backlightOpens = 0;
    int backlightCloses = 0;
    int powerRequests = 0;
    int powerHeld = 0;
    std::vector<std::uint8_t> controls;
};

}  // namespace device::testing
