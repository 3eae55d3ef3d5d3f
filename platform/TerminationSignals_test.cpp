#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// What the watcher handed over, and on which thread.
struct Taken {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> signals;
    std::vector<std::thread::id> threads;

    void add(int signal) {
        std::lock_guard<std::mutex> lock(mutex);
        signals.push_back(signal);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return signals.size() >= count; });
    }
};

// The signals stay blocked in this thread for the rest of the test program:
// a SIGTERM that slipped past the watcher would end it.
class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TerminationSignals::block()); }
};

TEST_F(TerminationSignalsTest, EachSignalReachesTheCallbackOnceOnTheWatcherThread) {
    Taken taken;
    {
        TerminationSignals watcher([&](int signal) { taken.add(signal); });
        ASSERT_TRUE(watcher.watching());

        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        ASSERT_TRUE(taken.waitFor(1));
        ASSERT_EQ(kill(getpid(), SIGINT), 0);
        ASSERT_TRUE(taken.waitFor(2));
        // Nothing more arrives for the two signals sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::lock_guard<std::mutex> lock(taken.mutex);
    EXPECT_EQ(taken.signals, (std::vector<int>{SIGTERM, SIGINT}));
    ASSERT_EQ(taken.threads.size(), 2u);
    EXPECT_NE(taken.threads[0], std::this_thread::get_id());
    EXPECT_EQ(taken.threads[0], taken.threads[1]);
}

TEST_F(TerminationSignalsTest, StoppingTheWatcherEndsItWithoutASignal) {
    // Started and stopped on a thread of its own, so that a stop that never
    // returns fails the test instead of hanging it.  What that thread uses
    // is shared, as it is left running then.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto stopped = std::make_shared<std::promise<bool>>();
    std::future<bool> done = stopped->get_future();
    std::thread owner([calls, stopped] {
        bool watching = false;
        {
            TerminationSignals watcher([calls](int) { ++*calls; });
            watching = watcher.watching();
        }
        stopped->set_value(watching);
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        owner.detach();
        FAIL() << "stopping a watcher that had no signal did not return within 60 s";
    }
    owner.join();
    EXPECT_TRUE(done.get());
    EXPECT_EQ(calls->load(), 0);

    // A signal sent with no watcher stays pending, and the next watcher
    // takes it.
    Taken taken;
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    TerminationSignals watcher([&](int signal) { taken.add(signal); });
    ASSERT_TRUE(taken.waitFor(1));
    std::lock_guard<std::mutex> lock(taken.mutex);
    EXPECT_EQ(taken.signals, std::vector<int>{SIGTERM});
}

}  // namespace
// A blocked signal still ends the process the default way when asked to,
// and an unblocked one takes its default action again.
TEST(TerminationSignalsEnd, TheDefaultActionEndsTheProcessDespiteTheBlock) {
    // A forked child would inherit what the watchers of earlier tests left on
    // SIGTERM; a fresh start of the test program has the default action.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                TerminationSignals::block();
                TerminationSignals::endBySignal(signal);
            },
            ::testing::KilledBySignal(signal), "");
    }
    EXPECT_EXIT(
        {
            TerminationSignals::block();
            TerminationSignals::unblock();
            raise(SIGTERM);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace platform
