// Watches how much memory is left and asks the cached memory holders to give
// some back before the heap runs dry.  It ticks every three seconds from the
// moment the application is ready until it quits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/modules/Module.h"
#include "base/system/Functor.h"
#include "base/threads/EventHandlers.h"

namespace os {
class EventDispatcher;
}

namespace app {

class TimerService;
struct ApplicationReadyEvent;
struct ApplicationQuittingEvent;
struct ApplicationExitEvent;

// The memory figures the monitor goes by and the registry it asks.
class MemoryFigures {
public:
    virtual ~MemoryFigures() = default;
    // What the allocator can still hand out.
    virtual std::size_t freeBytes() = 0;
    // What is handed out now.
    virtual std::size_t usedBytes() = 0;
    // Asks the memory holders for bytes (os::MemoryPressure::Everything: all
    // they hold).
    virtual void release(std::uint32_t bytes) = 0;
};

// The base library's figures (os::Memory) and its holder registry
// (os::MemoryPressure).
class SystemMemoryFigures final : public MemoryFigures {
public:
    std::size_t freeBytes() override;
    std::size_t usedBytes() override;
    void release(std::uint32_t bytes) override;
};

class MemoryMonitor final : public ModuleOf<MemoryMonitor>, private os::Functor {
public:
    static constexpr std::uint32_t kIntervalMs = 3000;

    // Subscribes to the application's milestones on events; the timer
    // starts with the first ApplicationReadyEvent.  Everything given must
    // outlive the monitor.
    MemoryMonitor(os::EventDispatcher& events, TimerService& timers, MemoryFigures& figures);
    ~MemoryMonitor() override;
    MemoryMonitor(const MemoryMonitor&) = delete;
    MemoryMonitor& operator=(const MemoryMonitor&) = delete;

    // One look at the figures; the timer calls it.
    void onTimer();

    bool isRunning() const { return timerId_ != -1; }
    // The free share of the last look, in whole percent (100 before the
    // first).
    std::uint32_t lastPercent() const { return lastPercent_; }

private:
    void invoke(std::int32_t timerId, std::intptr_t) override;
    void onReady(ApplicationReadyEvent&);
    void onQuitting(ApplicationQuittingEvent&);
    void onExit(ApplicationExitEvent&);
    void stop();

    TimerService& timers_;
    MemoryFigures& figures_;
    std::int32_t timerId_ = -1;
    std::uint32_t lastPercent_ = 100;
    os::EventConnections connections_{this};
};

}  // namespace app
