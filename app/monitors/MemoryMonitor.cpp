#include "app/monitors/MemoryMonitor.h"

#include <algorithm>

#include "app/events/ApplicationEvents.h"
#include "app/host/TimerService.h"
#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"

namespace app {

namespace {

// A share of the used bytes as a release amount; a share beyond 32 bits
// asks for everything, which is what such an amount means anyway.
std::uint32_t releaseAmount(std::size_t bytes) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(bytes, os::MemoryPressure::Everything));
}

}  // namespace

std::size_t SystemMemoryFigures::freeBytes() { return os::Memory::availableBytes(); }
std::size_t SystemMemoryFigures::usedBytes() { return os::Memory::usedBytes(); }
void SystemMemoryFigures::release(std::uint32_t bytes) { os::MemoryPressure::instance().release(bytes); }

MemoryMonitor::MemoryMonitor(os::EventDispatcher& events, TimerService& timers, MemoryFigures& figures)
    : timers_(timers), figures_(figures) {
    connections_.add(events, &MemoryMonitor::onReady);
    connections_.add(events, &MemoryMonitor::onQuitting);
    connections_.add(events, &MemoryMonitor::onExit);
}

MemoryMonitor::~MemoryMonitor() {
    connections_.clear();
    stop();
}

void MemoryMonitor::onReady(ApplicationReadyEvent&) {
    // A second ready event must not leave a first timer running unowned.
    if (timerId_ == -1) timerId_ = timers_.startTimer(kIntervalMs, this);
}

void MemoryMonitor::onQuitting(ApplicationQuittingEvent&) { stop(); }
void MemoryMonitor::onExit(ApplicationExitEvent&) { stop(); }

void MemoryMonitor::stop() {
    if (timerId_ == -1) return;
    timers_.killTimer(timerId_);
    timerId_ = -1;
}

void MemoryMonitor::invoke(std::int32_t timerId, std::intptr_t) {
    if (timerId == timerId_) onTimer();
}

void MemoryMonitor::onTimer() {
    const std::size_t free = figures_.freeBytes();
    const std::size_t used = figures_.usedBytes();
    // With no figures at all there is nothing to judge; counting that as
    // plenty keeps the crossings armed instead of dividing by zero.
    const std::uint32_t percent =
        free + used == 0
            ? 100u
            : static_cast<std::uint32_t>(static_cast<double>(free) * 100.0 /
                                         (static_cast<double>(free) + static_cast<double>(used)));

    if (percent <= 1) figures_.release(os::MemoryPressure::Everything);

    // Only the deepest threshold crossed since the last look counts.
    if (percent < 10 && lastPercent_ >= 10)
        figures_.release(os::MemoryPressure::Everything);
    else if (percent < 20 && lastPercent_ >= 20)
        figures_.release(releaseAmount(used / 2));
    else if (percent < 30 && lastPercent_ >= 30)
        figures_.release(releaseAmount(used / 5));

    lastPercent_ = percent;
}

}  // namespace app
