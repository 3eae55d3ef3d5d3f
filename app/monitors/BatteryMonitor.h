// Watches the battery: a sound when the device has left external power for
// three seconds, and one when the battery runs low.  It polls every two
// seconds from the second start-up stage until shut-down.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/Services.h"
#include "base/system/Functor.h"
#include "platform/PowerStatus.h"

namespace app {

class TimerService;

// Where the monitor reads the power supply.
class PowerReading {
public:
    virtual ~PowerReading() = default;
    virtual platform::PowerStatus read() = 0;
};

// The kernel's power supply folder (platform::readPowerStatus).
class SystemPowerReading final : public PowerReading {
public:
    explicit SystemPowerReading(std::string root = platform::kPowerSupplyRoot) : root_(std::move(root)) {}
    platform::PowerStatus read() override { return platform::readPowerStatus(root_); }

private:
    std::string root_;
};

class BatteryMonitor final : public Service, private os::Functor {
public:
    static constexpr std::uint32_t kPollMs = 2000;
    static constexpr std::uint32_t kPowerLossMs = 3000;
    // Below this level a battery is low.
    static constexpr std::int32_t kLowLevel = 30;
    // Values of the power sounds ("ACPowerOff", "BatteryDischarged").
    static constexpr std::int32_t kPowerOffSound = 0;
    static constexpr std::int32_t kDischargedSound = 1;

    // playPowerSound gets kPowerOffSound or kDischargedSound (the
    // application's playPowerSound).  Reads the supply once, so that a
    // battery that is low already at start does not sound.  timers and
    // power must outlive the monitor.
    BatteryMonitor(TimerService& timers, PowerReading& power,
                   std::function<void(std::int32_t)> playPowerSound);
    ~BatteryMonitor() override;
    BatteryMonitor(const BatteryMonitor&) = delete;
    BatteryMonitor& operator=(const BatteryMonitor&) = delete;

    // Polls once and then every kPollMs (second start-up stage).
    void start();
    // Kills both timers (shut-down).
    void stop();

    void poll();
    // Ends the wait with a fresh reading: the sound only when the device is
    // still off external power.
    void onPowerLossTimer();
    // The timers' target: the poll timer polls, the power-loss timer ends
    // the wait, any other id is killed.
    void onTimer(std::int32_t id);

    bool onExternalPower() const { return onExternalPower_; }
    bool isLow() const { return low_; }
    // Percent, -1 when unknown.
    std::int32_t level() const { return level_; }
    // The picture step of the battery gauge, 0 to 5: 5 on external power,
    // otherwise by level (a level that cannot be, unknown or above 100,
    // shows the empty step).
    std::int32_t iconLevel() const { return iconLevelFor(onExternalPower_, level_); }
    static std::int32_t iconLevelFor(bool onExternalPower, std::int32_t level);

private:
    void invoke(std::int32_t id, std::intptr_t) override { onTimer(id); }
    void killPowerLossTimer();

    TimerService& timers_;
    PowerReading& power_;
    std::function<void(std::int32_t)> playPowerSound_;
    bool onExternalPower_ = false;
    bool low_ = false;
    std::int32_t level_ = -1;
    std::int32_t pollTimerId_ = -1;
    std::int32_t powerLossTimerId_ = -1;
};

}  // namespace app
