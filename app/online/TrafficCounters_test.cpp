/*
 * Tests the counters alone and together with a settings registry in a temporary folder. The first
 * group covers the arithmetic, the reset of single counters and the locking, with threads that add
 * at the same time or hold the direction locks. The second group builds counters on two settings
 * and ends their scope to trigger the save, then checks what the settings hold. One test reopens
 * the folder through a new registry to follow the totals into another session.
 */
#include "app/online/TrafficCounters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/TempDeviceRoot.h"

namespace app {

// Reaches the direction locks, so a test can hold them while the counters
// are used from another thread.
class TrafficCountersProbe {
public:
    // The locks are private members, and the class's friend declaration for this probe is what
    // makes them reachable here.
    static os::Mutex& receivedLock(TrafficCounters& c) { return c.receivedLock_; }
    static os::Mutex& sentLock(TrafficCounters& c) { return c.sentLock_; }
};

namespace {

using TC = TrafficCounters;
// 2^32, the first value that does not fit in 32 bits.
constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

std::uint64_t counterOf(const TrafficCounters& c, int index) { return c.value(index); }

TEST(TrafficCounters, AddCountsEachDirectionIntoSessionAndTotal) {
    TrafficCounters counters;
    counters.add(2048, 0);
    counters.add(0, 100);
    counters.add(5, 7);
    EXPECT_EQ(counterOf(counters, TC::kSessionReceived), 2053u);
    EXPECT_EQ(counterOf(counters, TC::kSessionSent), 107u);
    EXPECT_EQ(counterOf(counters, TC::kTotalReceived), 2053u);
    EXPECT_EQ(counterOf(counters, TC::kTotalSent), 107u);
    EXPECT_EQ(counters.received(), 2053u);
    EXPECT_EQ(counters.sent(), 107u);
    EXPECT_EQ(counters.value(-1), 0u);
    EXPECT_EQ(counters.value(4), 0u);
}

TEST(TrafficCounters, CountsPast32BitsExactlyAndWrapsAt64) {
    TrafficCounters counters;
    counters.add(k4G - 1, 0);
    counters.add(2, 0);
    counters.add(0, 3 * k4G);
    // (2^32 - 1) + 2 = 2^32 + 1; a 32-bit counter would show 1 here.
    EXPECT_EQ(counters.value(TC::kSessionReceived), k4G + 1);
    EXPECT_EQ(counters.value(TC::kTotalReceived), k4G + 1);
    EXPECT_EQ(counters.value(TC::kSessionSent), 3 * k4G);

    TrafficCounters wrapping;
    wrapping.add(UINT64_MAX, 0);
    wrapping.add(5, 0);
    // Unsigned arithmetic wraps: 2^64 - 1 plus 5 is 2^64 + 4, which leaves 4.
    EXPECT_EQ(wrapping.value(TC::kTotalReceived), 4u);
}

TEST(TrafficCounters, ResetClearsOnlyTheCounterNamed) {
    struct Case {
        int reset;
        std::uint64_t expected[4];
    };
    // The expected values are in index order: session received, session sent, total received,
    // total sent. Index 7 names no counter, so that reset must change nothing.
    const Case cases[] = {
        {TC::kSessionReceived, {0, 20, 101, 202}},
        {TC::kSessionSent, {10, 0, 101, 202}},
        {TC::kTotalReceived, {10, 20, 0, 202}},
        {TC::kTotalSent, {10, 20, 101, 0}},
        {7, {10, 20, 101, 202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reset);
        TrafficCounters counters;
        // These bytes remain in the totals after the session resets, so the totals become 91 + 10
        // = 101 and 182 + 20 = 202. Four different values reveal a reset that hits the wrong
        // counter.
        counters.add(91, 182);
        // Session and total apart: sessions 10 and 20, totals 101 and 202.
        counters.reset(TC::kSessionReceived);
        counters.reset(TC::kSessionSent);
        counters.add(10, 20);
        counters.reset(c.reset);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(counters.value(i), c.expected[i]) << "counter " << i;
    }
}

TEST(TrafficCounters, AddOfNothingTakesNoLock) {
    TrafficCounters counters;
    counters.add(3, 4);
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    std::thread holder([&] {
        // Both direction locks are taken before held is set, so once the main thread sees held,
        // neither lock is free. They stay taken until this thread returns.
        os::MutexLock r(TrafficCountersProbe::receivedLock(counters));
        os::MutexLock s(TrafficCountersProbe::sentLock(counters));
        std::unique_lock<std::mutex> lock(m);
        held = true;
        cv.notify_all();
        // The wait gives up m while it sleeps, which lets the main thread lock m to read held and
        // later to set release.
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers the case where the holder notified before this wait began.
        cv.wait(lock, [&] { return held; });
    }
    // With both locks held elsewhere, add(0, 0) returns only if it never
    // asks for them; the wait is a deadlock guard, not a measurement.
    std::future<void> done = std::async(std::launch::async, [&] { counters.add(0, 0); });
    // The outcome is only stored here. The holder must be released first, because an add() stuck
    // on a lock could not finish until then.
    const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // Joining the holder frees both direction locks, so the wait on the future below ends even
    // when add() had blocked.
    holder.join();
    done.wait();
    EXPECT_TRUE(returned) << "add(0, 0) waited for a direction lock";
    // The even indexes are the received counters and the odd ones the sent counters, still at the
    // 3 and 4 added at the start.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counters.value(i), i % 2 == 0 ? 3u : 4u);
}

TEST(TrafficCounters, ConcurrentAddsInBothDirectionsLoseNothing) {
    TrafficCounters counters;
    constexpr int kRounds = 20000;
    std::thread receiver([&] {
        for (int i = 0; i < kRounds; ++i) counters.add(3, 0);
    });
    std::thread sender([&] {
        for (int i = 0; i < kRounds; ++i) counters.add(0, 5);
    });
    // The main thread adds in both directions, so it competes with the receiver for one lock and
    // with the sender for the other.
    for (int i = 0; i < kRounds; ++i) counters.add(1, 1);
    receiver.join();
    sender.join();
    // Each round brings 3 + 1 = 4 received bytes and 5 + 1 = 6 sent bytes, so the counters end at
    // 80000 and 120000. A lost update would leave less.
    EXPECT_EQ(counters.value(TC::kSessionReceived), 4u * kRounds);
    EXPECT_EQ(counters.value(TC::kTotalReceived), 4u * kRounds);
    EXPECT_EQ(counters.value(TC::kSessionSent), 6u * kRounds);
    EXPECT_EQ(counters.value(TC::kTotalSent), 6u * kRounds);
}

// The members are declared in order of dependence: the settings refer to the registry, so they are
// constructed after it and destroyed before it.
class TrafficTotalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("cfg");
        registry_.open(kFolder, 8);
    }

    static inline const os::Path kFolder{u"\\cfg"};
    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    os::UInt64Setting inbound_{registry_, u"InetTrafficInbound", 0};
    os::UInt64Setting outbound_{registry_, u"InetTrafficOutbound", 0};
};

TEST_F(TrafficTotalsTest, TotalsLoadAtStartAndAreSavedOnlyAtTheEnd) {
    inbound_.set(5 * k4G);
    outbound_.set(1000);
    {
        // The inner scope stands for one session, and its closing brace runs the destructor that
        // saves the totals.
        TrafficCounters counters(inbound_, outbound_);
        EXPECT_EQ(counters.value(TC::kSessionReceived), 0u);
        EXPECT_EQ(counters.value(TC::kSessionSent), 0u);
        EXPECT_EQ(counters.value(TC::kTotalReceived), 5 * k4G);
        EXPECT_EQ(counters.value(TC::kTotalSent), 1000u);
        counters.add(24, 0);
        counters.add(0, 24);
        // The additions have reached the counters but not the settings, which still hold the
        // starting values.
        EXPECT_EQ(inbound_.get(), 5 * k4G) << "written before shut-down";
        EXPECT_EQ(outbound_.get(), 1000u);
    }
    EXPECT_EQ(inbound_.get(), 5 * k4G + 24);
    // 1000 loaded plus 24 sent.
    EXPECT_EQ(outbound_.get(), 1024u);

    // The next session goes on from there, through the settings file.
    registry_.close();
    // A second registry and new setting objects are used, so the totals do not come from the
    // objects of the first session.
    os::SettingsRegistry reopened;
    reopened.open(kFolder, 8);
    os::UInt64Setting inbound(reopened, u"InetTrafficInbound", 0);
    os::UInt64Setting outbound(reopened, u"InetTrafficOutbound", 0);
    TrafficCounters next(inbound, outbound);
    EXPECT_EQ(next.value(TC::kTotalReceived), 5 * k4G + 24);
    EXPECT_EQ(next.value(TC::kTotalSent), 1024u);
    // The session counters are not loaded and start from 0 beside the restored totals.
    EXPECT_EQ(next.value(TC::kSessionReceived), 0u);
}

TEST_F(TrafficTotalsTest, ResetTotalsAreSavedWithWhatCameAfter) {
    inbound_.set(700);
    outbound_.set(800);
    {
        TrafficCounters counters(inbound_, outbound_);
        counters.add(10, 20);
        counters.reset(TC::kTotalReceived);
        counters.reset(TC::kTotalSent);
        counters.add(3, 4);
    }
    // The received total goes 700, 710, 0, 3 and the sent one 800, 820, 0, 4. The save replaces
    // the old setting and does not add to it, or 703 and 804 would appear here.
    EXPECT_EQ(inbound_.get(), 3u);
    EXPECT_EQ(outbound_.get(), 4u);
}

}  // namespace
}  // namespace app
