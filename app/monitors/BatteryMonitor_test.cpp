#include "app/monitors/BatteryMonitor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/testing/MonitorTimers.h"

namespace app {
namespace {

constexpr std::int32_t kOff = BatteryMonitor::kPowerOffSound;
constexpr std::int32_t kLow = BatteryMonitor::kDischargedSound;

class FakePower final : public PowerReading {
public:
    platform::PowerStatus read() override { return status; }
    platform::PowerStatus status;
};

platform::PowerStatus plugged(std::int32_t level) { return {true, level, true}; }
platform::PowerStatus battery(std::int32_t level) { return {true, level, false}; }
platform::PowerStatus unknown() { return {false, -1, false}; }

// The supply as it is from the step's start, then the clock moves on by
// the step's time; the sounds heard during the step.
struct Step {
    platform::PowerStatus status;
    std::uint32_t advanceMs;
    std::vector<std::int32_t> sounds;
};

struct Scenario {
    std::string name;
    platform::PowerStatus atStart;
    std::vector<Step> steps;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class BatteryMonitorTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(BatteryMonitorTest, PlaysThePowerSoundsAtTheRightPolls) {
    os::ManualTickSource clock(1000);
    os::ScopedTickSource useClock(clock);
    testing::ClockTimers timers(clock);
    FakePower power;
    power.status = GetParam().atStart;
    std::vector<std::int32_t> heard;
    BatteryMonitor monitor(timers, power, [&heard](std::int32_t sound) { heard.push_back(sound); });
    monitor.start();

    int row = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << row++);
        heard.clear();
        power.status = step.status;
        timers.advance(step.advanceMs);
        EXPECT_EQ(heard, step.sounds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BatteryMonitorTest,
    ::testing::Values(
        // Unplugged: the poll 2 s later notices, the sound comes 3 s after that.
        Scenario{"Unplugged",
                 plugged(80),
                 {{battery(80), 2000, {}},
                  {battery(80), 2999, {}},
                  {battery(80), 1, {kOff}},
                  {battery(80), 20000, {}}}},
        // The plug comes back before the 3 s are over: no sound.
        Scenario{"PowerBackInTime",
                 plugged(80),
                 {{battery(80), 2000, {}}, {plugged(80), 2000, {}}, {plugged(80), 20000, {}}}},
        // Noticed at 2 s, plugged in again at 4.5 s between the polls at 4 s
        // and 6 s: the wait ends at 5 s with a fresh look, no sound.
        Scenario{"PowerBackBetweenPolls",
                 plugged(80),
                 {{battery(80), 2000, {}},
                  {battery(80), 2500, {}},
                  {plugged(80), 1000, {}},
                  {plugged(80), 20000, {}}}},
        // Each unplugging waits its own 3 s.
        Scenario{"UnpluggedTwice",
                 plugged(80),
                 {{battery(80), 5000, {kOff}}, {plugged(80), 2000, {}}, {battery(80), 5000, {kOff}}}},
        // Falling below 30 % sounds once; staying low or lower is quiet, an
        // unknown level is never low, and a recharge re-arms it.
        Scenario{"Discharged",
                 battery(31),
                 {{battery(30), 2000, {}},
                  {battery(29), 2000, {kLow}},
                  {battery(29), 2000, {}},
                  {battery(5), 2000, {}},
                  {unknown(), 2000, {}},
                  {battery(50), 2000, {}},
                  {battery(20), 2000, {kLow}}}},
        // Low already when the monitor is built: nothing to announce.
        Scenario{"LowFromTheStart", battery(20), {{battery(20), 10000, {}}}},
        // Charging while low: nothing; unplugged while still low: only the
        // power-off sound, the battery was low before.
        Scenario{"ChargingWhileLow", battery(20), {{plugged(22), 2000, {}}, {battery(22), 5000, {kOff}}}},
        // A machine that cannot tell the level: never a sound.
        Scenario{"Unknown", unknown(), {{unknown(), 10000, {}}, {battery(-1), 10000, {}}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(BatteryMonitor, StopKillsBothTimersAndForeignTimersAreKilled) {
    os::ManualTickSource clock(1000);
    os::ScopedTickSource useClock(clock);
    testing::ClockTimers timers(clock);
    FakePower power;
    power.status = plugged(60);
    std::vector<std::int32_t> heard;
    BatteryMonitor monitor(timers, power, [&heard](std::int32_t sound) { heard.push_back(sound); });
    monitor.start();
    EXPECT_TRUE(monitor.onExternalPower());
    EXPECT_EQ(monitor.level(), 60);
    ASSERT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.begin()->second.interval, BatteryMonitor::kPollMs);

    power.status = battery(60);
    timers.advance(2000);
    ASSERT_EQ(timers.running.size(), 2u) << "the power-loss wait runs beside the poll";
    EXPECT_EQ(timers.running.rbegin()->second.interval, BatteryMonitor::kPowerLossMs);

    monitor.onTimer(999);
    EXPECT_EQ(timers.killed.back(), 999);

    monitor.stop();
    EXPECT_TRUE(timers.running.empty());
    timers.advance(10000);
    EXPECT_TRUE(heard.empty());

    power.status = unknown();
    monitor.poll();
    EXPECT_FALSE(monitor.onExternalPower());
    EXPECT_EQ(monitor.level(), -1);
    EXPECT_FALSE(monitor.isLow());
}

// The gauge's step follows the last poll: full on external power whatever
// the level, else the band of the level; an impossible level is empty.
TEST(BatteryMonitor, TheGaugeStepFollowsThePowerAndTheLevelBands) {
    struct Case {
        platform::PowerStatus status;
        std::int32_t step;
    };
    const Case cases[] = {
        {plugged(0), 5},  {plugged(101), 5}, {plugged(50), 5},  {battery(12), 0}, {battery(13), 1},
        {battery(36), 1}, {battery(37), 2},  {battery(62), 2},  {battery(63), 3}, {battery(86), 3},
        {battery(87), 4}, {battery(100), 4}, {battery(101), 0}, {battery(0), 0},  {unknown(), 0},
    };
    os::ManualTickSource clock(1000);
    os::ScopedTickSource useClock(clock);
    testing::ClockTimers timers(clock);
    FakePower power;
    BatteryMonitor monitor(timers, power, [](std::int32_t) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "external " << c.status.onExternalPower << " level " << c.status.level);
        power.status = c.status;
        monitor.poll();
        EXPECT_EQ(monitor.iconLevel(), c.step);
    }
}

}  // namespace
}  // namespace app
