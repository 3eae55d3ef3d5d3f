#include "base/system/Clock.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(Clock, TheInstalledSourceDecidesTheTimeUntilItIsRemoved) {
    ManualTickSource clock(1234);
    {
        ScopedTickSource installed(clock);
        EXPECT_EQ(getTickCount(), 1234u);
        clock.advance(10);
        EXPECT_EQ(getTickCount(), 1244u);
        ManualTickSource inner(7);
        {
            ScopedTickSource nested(inner);
            EXPECT_EQ(getTickCount(), 7u);
        }
        EXPECT_EQ(getTickCount(), 1244u);
    }
    EXPECT_EQ(setTickSource(nullptr), nullptr) << "the system clock is back";
}

TEST(TickCount, CoarseCounterFollowsTheSourceAndNeverRunsAheadOfTheFineOne) {
    {
        ManualTickSource clock(0xFFFFFFF0u);
        ScopedTickSource installed(clock);
        EXPECT_EQ(getCoarseTickCount(), 0xFFFFFFF0u);
        clock.advance(0x20);
        EXPECT_EQ(getCoarseTickCount(), 0x10u);
    }
    // On the system clock, bracketed by two fine reads (so that a pause of
    // the thread between reads cannot fail it): the coarse count is never
    // ahead of the fine one read after it, and behind the one read before it
    // by no more than a late kernel tick: well under a second, which still
    // tells a different clock or unit apart.  How late the tick may come is
    // not bounded on a loaded machine (25 ms has been seen on one where the
    // resolution is 4 ms), so the bound is a sanity bound, not the
    // resolution.
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t before = getTickCount();
        const std::uint32_t coarse = getCoarseTickCount();
        const std::uint32_t after = getTickCount();
        ASSERT_GE(static_cast<std::int32_t>(after - coarse), 0) << "read " << i;
        ASSERT_GE(static_cast<std::int32_t>(coarse - before), -500) << "read " << i;
    }
}

TEST(Stopwatch, StartStopElapsedAndReset) {
    ManualTickSource clock(0xFFFFFF00u);  // measurements cross the counter's wrap
    ScopedTickSource installed(clock);

    Stopwatch idle;
    clock.advance(50);
    EXPECT_FALSE(idle.isRunning());
    EXPECT_EQ(idle.elapsed(), 0u);
    EXPECT_EQ(idle.stop(), 0u);

    Stopwatch watch(true);
    EXPECT_TRUE(watch.isRunning());
    clock.advance(300);
    EXPECT_EQ(watch.elapsed(), 300u);
    EXPECT_EQ(watch.stop(), 300u);
    clock.advance(1000);
    EXPECT_EQ(watch.elapsed(), 300u) << "stopped: from start to stop";
    EXPECT_EQ(watch.stop(), 0u);

    watch.start();
    clock.advance(25);
    EXPECT_EQ(watch.reset(), 25u);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 0u);
    EXPECT_EQ(watch.reset(), 0u);
}

TEST(ScopedTimer, StoresTheScopesTimeReplacingTheTarget) {
    ManualTickSource clock(100);
    ScopedTickSource installed(clock);
    std::int32_t took = 99999;
    {
        ScopedTimer timer(took);
        clock.advance(42);
    }
    EXPECT_EQ(took, 42);
    { ScopedTimer timer(took); }
    EXPECT_EQ(took, 0);
}

}  // namespace
}  // namespace os
