#include "platform/ThreadTimes.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

// Burns processor time until the thread's own clock has moved by at least
// the given amount, so the test never depends on the wall clock.
std::uint64_t spinFor100ns(std::uint64_t amount) {
    const std::uint64_t start = threadCpuTime100ns();
    volatile std::uint64_t sink = 0;
    while (threadCpuTime100ns() - start < amount) sink = sink + 1;
    return threadCpuTime100ns() - start;
}

TEST(ThreadTimes, GrowsWithTheCallingThreadsWorkOnly) {
    const std::uint64_t before = threadCpuTime100ns();
    EXPECT_GE(spinFor100ns(20000), 20000u);  // 2 ms of work
    EXPECT_GE(threadCpuTime100ns(), before + 20000);

    // Another thread's work does not count towards this one's time: this
    // thread only waits while the other burns 20 ms.
    const std::uint64_t mineBefore = threadCpuTime100ns();
    std::uint64_t otherUsed = 0;
    std::thread other([&otherUsed] { otherUsed = spinFor100ns(200000); });
    other.join();
    EXPECT_GE(otherUsed, 200000u);
    EXPECT_LT(threadCpuTime100ns() - mineBefore, 200000u);
}

}  // namespace
}  // namespace platform
