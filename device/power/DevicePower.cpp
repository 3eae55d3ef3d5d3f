/*
 * Turns what the kernel tells of the power supply into the battery record that the monitor reads,
 * and reports the idle time-outs and the lock screen period as unknown.
 */
#include "device/power/DevicePower.h"

#include <algorithm>

namespace device {

void LinuxDevicePower::readIdleTimeouts(std::uint32_t (&seconds)[3]) {
    // The desktop's screen saver and suspend settings are its own; the
    // program neither reads nor holds them off.
    std::fill(std::begin(seconds), std::end(seconds), kNoTimeout);
}

bool LinuxDevicePower::readLockScreenPeriod(std::uint32_t&) { return false; }

bool LinuxDevicePower::readBattery(BatteryRecord& record) {
    record = recordFrom(platform::readPowerStatus(supplyRoot_));
    return true;
}

BatteryRecord LinuxDevicePower::recordFrom(const platform::PowerStatus& status) {
    BatteryRecord record;
    record.acLineStatus = status.onExternalPower ? 1 : 0;
    // A negative level joins the unknown ones here, since the cast below would wrap it to a
    // plausible byte.
    if (!status.levelKnown || status.level < 0) {
        record.batteryFlag = 0x80;
        record.batteryLifePercent = 255;
        return record;
    }
    record.batteryFlag = status.onExternalPower ? 0x08 : 0x00;
    // Capped at 100, so a reading of 104 gives 100.
    record.batteryLifePercent = static_cast<std::uint8_t>(std::min<std::int32_t>(status.level, 100));
    return record;
}

LinuxDevicePower& LinuxDevicePower::system() {
    static LinuxDevicePower power;
    return power;
}

}  // namespace device
