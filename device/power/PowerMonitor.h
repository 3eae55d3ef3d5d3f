// Keeps the device awake and its screen lit while the program runs, as the
// settings KeepPowerOn, KeepBackLightOn and DisablePhoneLock ask, and tells
// the status indicators how far the battery is charged.
//
// One process-wide monitor (instance/destroy) owns a periodic worker that
// nudges the device's idle timer and then sleeps half the shortest idle
// time-out, so that the device never reaches it.  The flags are written by
// the application thread and read by the worker at its next pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/threads/Thread.h"
#include "device/power/DevicePower.h"

namespace device {

class PowerMonitorThread : public os::LoopThread {
public:
    static constexpr std::int32_t kDefaultIntervalMs = 10000;

    // device must outlive the thread.  Opens the backlight device.
    PowerMonitorThread(DevicePower& device, std::int32_t defaultInterval);
    // Stops the loop and closes the backlight device.
    ~PowerMonitorThread() override;

    void setKeepPowerOn(bool on) { keepPowerOn_.store(on); }
    void setDisablePhoneLock(bool on) { disablePhoneLock_.store(on); }
    // Applies the requirement at once on the caller's thread.
    void setKeepBacklightOn(bool on);
    // True also resets the idle timer at once.
    void setHoldAwake(bool on);

    // One pass's work: keeps the device awake when a flag asks for it and
    // returns the wait until the next pass, in milliseconds.
    std::int32_t nextInterval();

    bool isBatteryLevelKnown();
    // False when the level is not known or the record cannot be read.
    bool getBatteryStatus(std::int32_t& level, bool& charging);

    bool backlightOpen() const { return backlightOpen_; }
    bool sendBacklightControl(std::uint8_t value);
    bool holdsBacklightRequirement() const { return backlightHeld_; }
    // Lets the requirement go, if one is held.
    void releaseBacklight();

protected:
    void step() override { setInterval(nextInterval()); }

private:
    // The decision on the battery, made on the first question.
    enum BatteryKnown : std::int32_t { kUndecided = 0, kUnknown = 1, kKnown = 2 };
    void applyBacklight();

    DevicePower& device_;
    std::atomic<bool> keepPowerOn_{false};
    std::atomic<bool> keepBacklightOn_{false};
    std::atomic<bool> disablePhoneLock_{false};
    std::atomic<bool> holdAwake_{false};
    const std::int32_t defaultInterval_;
    bool backlightHeld_ = false;
    bool backlightOpen_ = false;
    std::atomic<std::int32_t> batteryKnown_{kUndecided};
};

class PowerMonitor {
public:
    // A monitor on device whose thread is not started yet; device must
    // outlive it.  The program uses the process-wide one (instance).
    explicit PowerMonitor(DevicePower& device);
    ~PowerMonitor();
    PowerMonitor(const PowerMonitor&) = delete;
    PowerMonitor& operator=(const PowerMonitor&) = delete;

    // The process-wide monitor on the system's device power, made on first
    // use (not started).
    static PowerMonitor& instance();
    // Lets the backlight requirement go, stops the thread and forgets the
    // process-wide monitor; the next instance() makes a new one.
    static void destroy();

    // Starts the thread at the default priority.
    void start();
    // Stops the loop and waits until the thread has ended.
    void stop();

    // Take effect at the next pass of the loop.
    void setKeepPowerOn(bool on) { thread_->setKeepPowerOn(on); }
    void setDisablePhoneLock(bool on) { thread_->setDisablePhoneLock(on); }
    // Applied at once.
    void setKeepBacklightOn(bool on) { thread_->setKeepBacklightOn(on); }
    // Set before a long operation and cleared after it.
    void setHoldAwake(bool on) { thread_->setHoldAwake(on); }

    bool isBatteryLevelKnown() { return thread_->isBatteryLevelKnown(); }
    // level is the percentage, -1 when the device says it does not know.
    bool getBatteryStatus(std::int32_t& level, bool& charging) {
        return thread_->getBatteryStatus(level, charging);
    }

    // Whether the backlight device can be opened (the settings page offers
    // the backlight option only then).
    static bool backlightDevicePresent(DevicePower& device);
    static bool backlightDevicePresent();
    // The one-byte control request to the backlight device; false when it
    // is absent or refuses.
    bool sendBacklightControl(std::uint8_t value) { return thread_->sendBacklightControl(value); }

    PowerMonitorThread& thread() { return *thread_; }

private:
    std::unique_ptr<PowerMonitorThread> thread_;
};

}  // namespace device
