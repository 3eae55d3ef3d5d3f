/*
 * Polls the power reading on a timer and plays a sound when the battery becomes low or external
 * power stays away. Both timers arrive through onTimer, and a timer id of -1 means that timer is
 * not running. The state left by one poll is what the next compares against, so sounds follow
 * changes, not levels.
 */
#include "app/monitors/BatteryMonitor.h"

#include <utility>

#include "app/host/TimerService.h"

namespace app {

namespace {

// An unknown level, -1, does not count as low.
bool isLowLevel(std::int32_t level) { return level >= 0 && level < BatteryMonitor::kLowLevel; }

}  // namespace

BatteryMonitor::BatteryMonitor(TimerService& timers, PowerReading& power,
                               std::function<void(std::int32_t)> playPowerSound)
    : timers_(timers), power_(power), playPowerSound_(std::move(playPowerSound)) {
    const platform::PowerStatus status = power_.read();
    // A battery already low at construction is remembered as such, so the first poll does not
    // announce it.
    if (status.levelKnown && !status.onExternalPower) low_ = isLowLevel(status.level);
    // Known before the first poll, so the battery button can be offered
    // from the start.
    if (status.levelKnown) level_ = status.level;
}

BatteryMonitor::~BatteryMonitor() { stop(); }

void BatteryMonitor::start() {
    poll();
    // A repeated start polls again but keeps the one timer.
    if (pollTimerId_ == -1) pollTimerId_ = timers_.startTimer(kPollMs, this);
}

void BatteryMonitor::stop() {
    if (pollTimerId_ != -1) timers_.killTimer(pollTimerId_);
    pollTimerId_ = -1;
    killPowerLossTimer();
}

void BatteryMonitor::killPowerLossTimer() {
    if (powerLossTimerId_ != -1) timers_.killTimer(powerLossTimerId_);
    powerLossTimerId_ = -1;
}

void BatteryMonitor::poll() {
    const platform::PowerStatus status = power_.read();
    if (!status.levelKnown) {
        onExternalPower_ = false;
        level_ = -1;
        return;
    }
    level_ = status.level;
    if (status.onExternalPower != onExternalPower_) {
        onExternalPower_ = status.onExternalPower;
        if (!onExternalPower_) {
            // Unplugged: wait a moment before saying so, the plug may only
            // have been jiggled.
            killPowerLossTimer();
            powerLossTimerId_ = timers_.startTimer(kPowerLossMs, this);
        }
    }
    // Returning here leaves low_ as it was: a battery low before charging and still low when
    // unplugged is not announced again.
    if (onExternalPower_) {
        killPowerLossTimer();
        return;
    }
    const bool low = isLowLevel(level_);
    const bool becameLow = low && !low_;
    low_ = low;
    if (becameLow && playPowerSound_) playPowerSound_(kDischargedSound);
}

void BatteryMonitor::onPowerLossTimer() {
    // Clears the id first, so the timer fires once per unplugging.
    killPowerLossTimer();
    // The last poll may be up to two seconds old: the plug may be back.
    poll();
    if (!onExternalPower_ && playPowerSound_) playPowerSound_(kPowerOffSound);
}

void BatteryMonitor::onTimer(std::int32_t id) {
    if (id != -1 && id == pollTimerId_) {
        poll();
    } else if (id != -1 && id == powerLossTimerId_) {
        onPowerLossTimer();
    } else {
        // Stops a timer that matches neither id, so it cannot keep firing.
        timers_.killTimer(id);
    }
}

std::int32_t BatteryMonitor::iconLevelFor(bool onExternalPower, std::int32_t level) {
    if (onExternalPower) return 5;
    // Out-of-range levels, such as -1 for unknown, share icon 0 with a nearly empty battery; 50
    // passes the tests for 13 and 37 and gives 2.
    if (level < 13 || level > 100) return 0;
    if (level < 37) return 1;
    if (level < 63) return 2;
    if (level < 87) return 3;
    return 4;
}

}  // namespace app
