// What the power monitor reaches of the device: its idle timer and
// time-outs, the lock screen, the power supply and the backlight.  The
// product's form reads what Linux can tell: the battery from the kernel's
// power-supply folder; the idle time-outs are unknown, and there is no idle
// timer, lock screen or backlight device to drive.  Tests drive the monitor
// through a fake.
#pragma once

#include <cstdint>
#include <string>

#include "platform/PowerStatus.h"

namespace device {

// The three bytes of the device's battery record that the monitor uses.
struct BatteryRecord {
    // 0 off line, 1 on external power, 255 unknown.
    std::uint8_t acLineStatus = 255;
    // Bits: 0x08 charging, 0x80 no battery; 255 unknown.
    std::uint8_t batteryFlag = 255;
    // Percent, 255 unknown.
    std::uint8_t batteryLifePercent = 255;
};

class DevicePower {
public:
    // An idle time-out that the device does not report.
    static constexpr std::uint32_t kNoTimeout = 0xFFFFFFFFu;

    virtual ~DevicePower() = default;

    // The idle time-outs in seconds on battery, on external power and
    // before wake-up; each is kNoTimeout when the device does not say.
    virtual void readIdleTimeouts(std::uint32_t (&seconds)[3]) = 0;
    // The lock screen's period in minutes; false when it is not set.
    virtual bool readLockScreenPeriod(std::uint32_t& minutes) = 0;
    virtual void resetIdleTimer() = 0;
    // A key press that the user neither sees nor hears, which also holds off
    // the lock screen.
    virtual void sendSilentKey() = 0;

    // False when the battery record cannot be read.
    virtual bool readBattery(BatteryRecord& record) = 0;

    // Opens the backlight device for the caller to keep; false when it
    // cannot be opened.
    virtual bool openBacklight() = 0;
    virtual void closeBacklight() = 0;
    // Sends the one-byte control request to the opened device.
    virtual bool sendBacklightControl(std::uint8_t value) = 0;
    // Holds the backlight's full-power requirement; false when the request
    // was refused (nothing is then held).
    virtual bool requestBacklightPower() = 0;
    virtual void releaseBacklightPower() = 0;
};

// The product's device power on Linux.
class LinuxDevicePower final : public DevicePower {
public:
    explicit LinuxDevicePower(std::string supplyRoot = platform::kPowerSupplyRoot)
        : supplyRoot_(std::move(supplyRoot)) {}

    void readIdleTimeouts(std::uint32_t (&seconds)[3]) override;
    bool readLockScreenPeriod(std::uint32_t& minutes) override;
    void resetIdleTimer() override {}
    void sendSilentKey() override {}
    bool readBattery(BatteryRecord& record) override;
    bool openBacklight() override { return false; }
    void closeBacklight() override {}
    bool sendBacklightControl(std::uint8_t) override { return false; }
    bool requestBacklightPower() override { return false; }
    void releaseBacklightPower() override {}

    // The kernel's reading in the device's battery record: a supply without
    // a battery (or whose level is unknown) says "no battery".
    static BatteryRecord recordFrom(const platform::PowerStatus& status);

    // The process-wide instance.
    static LinuxDevicePower& system();

private:
    std::string supplyRoot_;
};

}  // namespace device
