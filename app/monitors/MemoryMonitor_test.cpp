/*
 * Drives a MemoryMonitor with a manual clock and made-up figures, and checks when it looks and how
 * much it asks to be released. Events raised on the dispatcher start and stop its timer, advancing
 * the clock makes the timer tick, and the fake records each amount asked for. The last test
 * instead runs the real figures against the process-wide pressure registry.
 */
#include "app/monitors/MemoryMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/testing/MonitorTimers.h"
#include "base/memory/MemoryPressure.h"
#include "base/threads/EventDispatcher.h"

namespace app {
namespace {

constexpr std::uint32_t kAll = os::MemoryPressure::Everything;

class FakeFigures final : public MemoryFigures {
public:
    std::size_t freeBytes() override { return free; }
    std::size_t usedBytes() override { return used; }
    void release(std::uint32_t bytes) override { released.push_back(bytes); }

    // free + used = 1000 bytes.
    void setPercent(std::size_t percent) {
        // 5 percent gives 50 free and 950 used; above 100 the unsigned subtraction below would
        // wrap.
        free = percent * 10;
        used = 1000 - free;
    }

    std::size_t free = 1000;
    std::size_t used = 0;
    std::vector<std::uint32_t> released;
};

class MemoryMonitorTest : public ::testing::Test {
protected:
    os::ManualTickSource clock{50000};
    os::ScopedTickSource useClock{clock};
    testing::ClockTimers timers{clock};
    os::EventDispatcher events;
    FakeFigures figures;
    // Declared last, so it is destroyed first: its destructor still needs the dispatcher and the
    // timers.
    MemoryMonitor monitor{events, timers, figures};

    void raise(os::EventBase&& event) { events.dispatch(event); }
};

TEST_F(MemoryMonitorTest, TicksEveryThreeSecondsFromReadyUntilQuitting) {
    figures.setPercent(50);
    timers.advance(10000);
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(monitor.lastPercent(), 100u) << "no look before the application is ready";

    raise(ApplicationReadyEvent());
    raise(ApplicationReadyEvent());
    ASSERT_EQ(timers.running.size(), 1u) << "a second ready event starts no second timer";
    EXPECT_EQ(timers.running.begin()->second.interval, MemoryMonitor::kIntervalMs);

    timers.advance(2999);
    EXPECT_EQ(monitor.lastPercent(), 100u);
    timers.advance(1);
    EXPECT_EQ(monitor.lastPercent(), 50u);

    raise(ApplicationQuittingEvent());
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_TRUE(timers.running.empty());
    // At 5 percent a tick would ask for everything, so an empty list shows that none came.
    figures.setPercent(5);
    timers.advance(30000);
    EXPECT_TRUE(figures.released.empty());
    EXPECT_EQ(monitor.lastPercent(), 50u);
}

TEST_F(MemoryMonitorTest, ExitStopsTheTimerAndTheMonitorLeavesTheDispatcher) {
    raise(ApplicationReadyEvent());
    raise(ApplicationExitEvent());
    EXPECT_TRUE(timers.running.empty());

    // Once gone it must have left its dispatcher and killed its timer.
    os::EventDispatcher other;
    // The exit event stopped the fixture's monitor, and a dispatcher of its own keeps the ready
    // event below from restarting it, so the timer counted is this monitor's.
    auto gone = std::make_unique<MemoryMonitor>(other, timers, figures);
    ApplicationReadyEvent ready;
    other.dispatch(ready);
    EXPECT_EQ(timers.running.size(), 1u);
    gone.reset();
    EXPECT_TRUE(timers.running.empty()) << "the monitor kills its timer when deleted";
    EXPECT_EQ(other.observerCount(ApplicationReadyEvent::staticClassId()), 0);
}

// The rows form one sequence, each judged against the percentage left by the row before, so moving
// one can change what its neighbours release. From 35 to 15 percent, for instance, gives 850 / 2 =
// 425, while 15 after 15 gives nothing.
TEST_F(MemoryMonitorTest, ReleasesOncePerDownwardCrossingAndAlwaysAtOnePercent) {
    struct Tick {
        std::size_t free;
        std::size_t used;
        std::vector<std::uint32_t> released;
        std::uint32_t percent;
    } const ticks[] = {
        {500, 500, {}, 50},    {350, 650, {}, 35},
        {150, 850, {425}, 15},  // past 30 and 20 at once: the 20 % rule, half the used
        {150, 850, {}, 15},     // staying low releases nothing more
        {250, 750, {}, 25},     // going up re-arms 20 %
        {150, 850, {425}, 15}, {350, 650, {}, 35},
        {299, 701, {140}, 29},  // 29.9 truncates to 29: a fifth of the used
        {50, 950, {kAll}, 5},   // below 10 %: everything
        {10, 990, {kAll}, 1},   // at 1 %: everything, and no crossing on top
        {10, 990, {kAll}, 1},   // ... at every tick
        {0, 1000, {kAll}, 0},  {500, 500, {}, 50},
        {20, 980, {kAll}, 2},  // from 50 % to 2 %: one release of everything
        {0, 0, {}, 100},       // no figures at all: nothing to release
        {90, 910, {kAll}, 9},
    };
    raise(ApplicationReadyEvent());
    int row = 0;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(::testing::Message() << "tick " << row++);
        figures.free = tick.free;
        figures.used = tick.used;
        figures.released.clear();
        timers.advance(MemoryMonitor::kIntervalMs);
        EXPECT_EQ(figures.released, tick.released);
        EXPECT_EQ(monitor.lastPercent(), tick.percent);
    }
}

TEST_F(MemoryMonitorTest, AShareBeyondThirtyTwoBitsAsksForEverything) {
    raise(ApplicationReadyEvent());
    figures.free = 0x100000000ull;  // 4 GiB free of 24 GiB
    figures.used = 0x100000000ull * 5;
    // 10 GiB does not fit in 32 bits; a plain cast would keep only the low part and ask for 2 GiB.
    timers.advance(MemoryMonitor::kIntervalMs);  // 16 %: half of 20 GiB
    EXPECT_EQ(figures.released, std::vector<std::uint32_t>{kAll});
}

TEST(SystemMemoryFigures, ReleaseReachesTheRegisteredHolders) {
    std::vector<std::uint32_t> asked;
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    const auto handle = registry.add(
        [&asked](std::uint32_t bytes) {
            asked.push_back(bytes);
            return 0u;
        },
        0);
    SystemMemoryFigures figures;
    figures.release(12345);
    // Removed before the checks: a failed ASSERT leaves the test at once, and the registry would
    // keep a holder that refers to the dead asked list.
    registry.remove(handle);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 12345u);
    // Real figures vary from run to run, so only their sum is checked, and only for being above
    // zero.
    EXPECT_GT(figures.freeBytes() + figures.usedBytes(), 0u);
}

}  // namespace
}  // namespace app
