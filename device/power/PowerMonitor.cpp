/*
 * Keeps the device from reaching an idle time-out and answers questions on the battery and the
 * backlight. Setters store atomic flags on the caller's thread; each pass of the loop reads them
 * in nextInterval, nudges the device if one asks for it, and sets the wait that follows. The
 * battery record is judged once and the verdict kept, while a known level is read anew for each
 * question. One mutex-guarded slot owns the process-wide monitor.
 */
#include "device/power/PowerMonitor.h"

#include <algorithm>
#include <mutex>

namespace device {

namespace {

// 255 has every bit set, so it must be ruled out before a flag bit is tested; otherwise unknown
// would read as charging and as no battery.
constexpr std::uint8_t kUnknownByte = 255;
constexpr std::uint8_t kNoBattery = 0x80;
constexpr std::uint8_t kCharging = 0x08;

struct ProcessMonitor {
    std::mutex lock;
    std::unique_ptr<PowerMonitor> monitor;
};

ProcessMonitor& processMonitor() {
    static ProcessMonitor slot;
    return slot;
}

bool isCharging(const BatteryRecord& record) {
    return record.acLineStatus == 1 ||
           (record.batteryFlag != kUnknownByte && (record.batteryFlag & kCharging));
}

}  // namespace

// --- The thread ------------------------------------------------------------------

PowerMonitorThread::PowerMonitorThread(DevicePower& device, std::int32_t defaultInterval)
    : device_(device), defaultInterval_(defaultInterval) {
    setInterval(defaultInterval);
    backlightOpen_ = device_.openBacklight();
}

PowerMonitorThread::~PowerMonitorThread() {
    // The loop ends first, while the flags and device_ that a pass uses are still alive.
    LoopThread::stop();
    if (backlightOpen_) device_.closeBacklight();
}

void PowerMonitorThread::setKeepBacklightOn(bool on) {
    keepBacklightOn_.store(on);
    applyBacklight();
}

void PowerMonitorThread::applyBacklight() {
    if (keepBacklightOn_.load()) {
        // A refused request holds nothing, so the next application asks again.
        if (!backlightHeld_) backlightHeld_ = device_.requestBacklightPower();
    } else {
        releaseBacklight();
    }
}

void PowerMonitorThread::releaseBacklight() {
    if (!backlightHeld_) return;
    device_.releaseBacklightPower();
    backlightHeld_ = false;
}

void PowerMonitorThread::setHoldAwake(bool on) {
    holdAwake_.store(on);
    if (on) device_.resetIdleTimer();
}

std::int32_t PowerMonitorThread::nextInterval() {
    const bool phoneLock = disablePhoneLock_.load();
    if (!holdAwake_.load() && !keepPowerOn_.load() && !phoneLock) return defaultInterval_;

    std::uint32_t timeouts[3] = {DevicePower::kNoTimeout, DevicePower::kNoTimeout, DevicePower::kNoTimeout};
    device_.readIdleTimeouts(timeouts);
    // An unreported time-out is the largest uint32 and loses to any other: 60, 300 and none give
    // 60, and so a wait of 30000 ms.
    std::uint32_t shortest = std::min({timeouts[0], timeouts[1], timeouts[2]});
    if (phoneLock) {
        // A lock screen that says nothing locks after a minute.
        std::uint32_t minutes = 1;
        // Set again, because a failing call may have written to minutes.
        if (!device_.readLockScreenPeriod(minutes)) minutes = 1;
        shortest = std::min(shortest, minutes * 60u);
    }

    if (phoneLock)
        device_.sendSilentKey();
    else
        device_.resetIdleTimer();

    // A single 0 wins the minimum: 0, 300 and 600 give the default interval, not half of 300.
    if (shortest == 0 || shortest == DevicePower::kNoTimeout) return defaultInterval_;
    // Halved on whole seconds; the largest time-out (0xFFFFFFFE s) still fits
    // the wait once it is bounded to what an int32 can hold.
    const std::uint64_t wait = std::uint64_t(shortest / 2) * 1000u;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(wait, 0x7FFFFFFF));
}

bool PowerMonitorThread::isBatteryLevelKnown() {
    std::int32_t known = batteryKnown_.load();
    if (known != kUndecided) return known == kKnown;

    BatteryRecord record;
    if (!device_.readBattery(record)) {
        known = kUnknown;
    } else {
        known = kKnown;
        if (record.batteryFlag != kUnknownByte && (record.batteryFlag & kNoBattery)) known = kUnknown;
        // Charging excuses an unknown flag byte or level: line status 0, flags 0x08 and level 255
        // are known, and getBatteryStatus then gives -1.
        if (!isCharging(record)) {
            if (record.batteryFlag == kUnknownByte) known = kUnknown;
            if (record.batteryLifePercent == kUnknownByte) known = kUnknown;
        }
        // Level 0 is taken as unknown even while charging.
        if (record.batteryLifePercent == 0) known = kUnknown;
    }
    batteryKnown_.store(known);
    return known == kKnown;
}

bool PowerMonitorThread::getBatteryStatus(std::int32_t& level, bool& charging) {
    if (!isBatteryLevelKnown()) return false;
    BatteryRecord record;
    // A failure here leaves level and charging as the caller set them, although the level counts
    // as known.
    if (!device_.readBattery(record)) return false;
    level = record.batteryLifePercent == kUnknownByte ? -1 : record.batteryLifePercent;
    charging = isCharging(record);
    return true;
}

bool PowerMonitorThread::sendBacklightControl(std::uint8_t value) {
    return backlightOpen_ && device_.sendBacklightControl(value);
}

// --- The monitor -----------------------------------------------------------------

PowerMonitor::PowerMonitor(DevicePower& device)
    : thread_(std::make_unique<PowerMonitorThread>(device, PowerMonitorThread::kDefaultIntervalMs)) {}

PowerMonitor::~PowerMonitor() {
    // The thread's destructor closes the device but does not let the requirement go.
    thread_->releaseBacklight();
    thread_.reset();
}

PowerMonitor& PowerMonitor::instance() {
    ProcessMonitor& slot = processMonitor();
    std::lock_guard<std::mutex> hold(slot.lock);
    if (!slot.monitor) slot.monitor = std::make_unique<PowerMonitor>(LinuxDevicePower::system());
    return *slot.monitor;
}

void PowerMonitor::destroy() {
    ProcessMonitor& slot = processMonitor();
    // Outlives the lock below, so the monitor is destroyed, and its thread stopped, without
    // holding up callers of instance().
    std::unique_ptr<PowerMonitor> gone;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        gone = std::move(slot.monitor);
    }
}

void PowerMonitor::start() { thread_->start(0.0f); }

void PowerMonitor::stop() { thread_->stop(); }

bool PowerMonitor::backlightDevicePresent(DevicePower& device) {
    if (!device.openBacklight()) return false;
    device.closeBacklight();
    return true;
}

bool PowerMonitor::backlightDevicePresent() { return backlightDevicePresent(LinuxDevicePower::system()); }

}  // namespace device
