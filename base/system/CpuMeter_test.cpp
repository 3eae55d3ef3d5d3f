#include "base/system/CpuMeter.h"

#include <gtest/gtest.h>

#include "base/system/Clock.h"
#include "platform/ThreadTimes.h"

namespace os {
namespace {

// The fake thread's processor time, in 100-nanosecond units.
std::uint64_t gMeterThreadTime = 0;
std::uint64_t meterThreadTime() { return gMeterThreadTime; }

constexpr std::uint64_t kPerMs = 10000;  // 100-ns units in a millisecond

class CpuMeterTest : public ::testing::Test {
protected:
    void SetUp() override { gMeterThreadTime = 0; }

    ManualTickSource ticks_{0};
    ScopedTickSource installed_{ticks_};
};

TEST_F(CpuMeterTest, FirstReadingMeasuresFromZero) {
    // 5 s of processor time when the tick count stands at 10 s: half busy.
    gMeterThreadTime = 5000 * kPerMs;
    ticks_.set(10000);
    CpuMeter meter(&meterThreadTime);
    EXPECT_EQ(meter.usagePercent(), 50);
}

TEST_F(CpuMeterTest, LoadOverAnIntervalIsCompressedAndCapped) {
    struct Case {
        std::uint64_t cpuMicroseconds;
        std::uint32_t elapsedMs;
        int percent;
    };
    const Case cases[] = {
        // Per mille 5, 10, 20, 29, 30, 500, 1000 and 1500 over one second.
        {5000, 1000, 0},
        {10000, 1000, 0},
        {20000, 1000, 1},
        {29000, 1000, 2},
        {30000, 1000, 3},
        {500000, 1000, 50},
        {1000000, 1000, 100},
        {1500000, 1000, 100},
        // 300 ms of a second, and the per mille truncated: 999 µs/ms.
        {300000, 1000, 30},
        {999000, 1000, 99},
        // The same share over other intervals.
        {2000, 100, 1},
        {60000, 200, 30},
        // No millisecond passed: divided by 1 instead of 0.
        {25, 0, 2},
        {1000, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cpuMicroseconds << " us in " << c.elapsedMs << " ms");
        gMeterThreadTime = 123 * kPerMs;
        ticks_.set(70000);
        CpuMeter meter(&meterThreadTime);
        meter.usagePercent();
        gMeterThreadTime += c.cpuMicroseconds * 10;
        ticks_.advance(c.elapsedMs);
        EXPECT_EQ(meter.usagePercent(), c.percent);
    }
}

TEST_F(CpuMeterTest, EachReadingStartsTheNextInterval) {
    ticks_.set(1000);
    gMeterThreadTime = 0;
    CpuMeter meter(&meterThreadTime);
    EXPECT_EQ(meter.usagePercent(), 0);
    gMeterThreadTime += 300 * kPerMs;
    ticks_.advance(1000);
    EXPECT_EQ(meter.usagePercent(), 30);
    // An idle second after a busy one reads 0, not the average of both.
    ticks_.advance(1000);
    EXPECT_EQ(meter.usagePercent(), 0);
}

TEST_F(CpuMeterTest, IntervalAcrossTheTickWrapIsMeasuredModulo) {
    ticks_.set(0xFFFFFF00u);
    gMeterThreadTime = 0;
    CpuMeter meter(&meterThreadTime);
    meter.usagePercent();
    ticks_.advance(512);  // wraps to 0x100
    gMeterThreadTime += 256 * kPerMs;
    EXPECT_EQ(meter.usagePercent(), 50);
}

TEST(CpuMeter, ReadsTheCallingThreadsTime) {
    // On the real clocks: 50 ms of work on this thread shows as load unless
    // the wall clock ran more than 100 times as long, and 0 % is what a meter
    // reading the wrong thread (or no thread) would show.
    CpuMeter meter;
    meter.usagePercent();
    const std::uint64_t start = platform::threadCpuTime100ns();
    volatile std::uint64_t sink = 0;
    while (platform::threadCpuTime100ns() - start < 50 * kPerMs) sink = sink + 1;
    EXPECT_GT(meter.usagePercent(), 0);
}

}  // namespace
}  // namespace os
