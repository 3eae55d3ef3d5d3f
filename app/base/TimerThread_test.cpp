// The timer thread on a clock that moves only when the test says so, with
// each wait after a pass held until the test lets it end.
#include "app/base/TimerThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/system/Clock.h"
#include "base/system/Functor.h"

namespace app {

struct TimerThreadTestAccess {
    static void setLastId(TimerThread& thread, std::uint32_t id) {
        os::MutexLock lock(thread.lock_);
        thread.lastId_ = id;
    }
};

namespace {

// Parks the thread in every wait until the test releases it.  While the
// thread is parked nothing consumes the wake event, so the test can see
// whether it was set; releasing consumes it, as the real wait would.
// Detached, it waits for the wake event only (the fake clock never runs a
// wait out), which is what stopping the thread needs.
class SteppedWaiter final : public TimerThread::Waiter {
public:
    void wait(os::Event& wake, std::uint32_t milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!detached_) {
            wake_ = &wake;
            asked_ = milliseconds;
            parked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !parked_ || detached_; });
            if (!detached_) return;
        }
        lock.unlock();
        if (milliseconds != 0) wake.wait(-1);
    }

    // Blocks until the thread is parked after its next pass; the wait that
    // pass asked for.
    std::uint32_t awaitPark() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return parked_; });
        return asked_;
    }

    bool wakeIsSet() {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_->isSet();
    }

    void release() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_->reset();
        parked_ = false;
        changed_.notify_all();
    }

    void detach() {
        std::unique_lock<std::mutex> lock(mutex_);
        detached_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    os::Event* wake_ = nullptr;
    std::uint32_t asked_ = 0;
    bool parked_ = false;
    bool detached_ = false;
};

// Timer targets run on the application thread, never on the timer thread.
class Target final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override { ADD_FAILURE() << "target run on the timer thread"; }
};

// The ids of the timers raised since the last take.  Each event must carry
// the target its timer was added with, where the test told which.
class Raised final : public os::EventObserver {
public:
    void onEvent(os::EventBase& event) override {
        auto& timer = static_cast<TimerEvent&>(event);
        std::unique_lock<std::mutex> lock(mutex_);
        ids_.push_back(timer.timerId());
        const auto expected = targets_.find(timer.timerId());
        if (expected != targets_.end()) {
            EXPECT_EQ(timer.timerTarget(), expected->second) << "timer " << timer.timerId();
        }
        ++total_;
        changed_.notify_all();
    }

    void expectTarget(std::uint32_t id, os::Functor* target) {
        std::unique_lock<std::mutex> lock(mutex_);
        targets_[id] = target;
    }

    std::vector<std::uint32_t> take() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<std::uint32_t> ids;
        ids.swap(ids_);
        return ids;
    }

    void awaitTotal(std::uint32_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return total_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint32_t, os::Functor*> targets_;
    std::vector<std::uint32_t> ids_;
    std::uint32_t total_ = 0;
};

using Ids = std::vector<std::uint32_t>;

constexpr std::uint32_t kStart = 5000;

class TimerThreadTest : public ::testing::Test {
protected:
    TimerThreadTest() : thread_(std::make_unique<TimerThread>(&clock_, &waiter_)) {
        thread_->events().subscribe(TimerEvent::staticClassId(), &raised_);
        // With no timer the first pass asks to wait without limit.
        EXPECT_EQ(waiter_.awaitPark(), os::WaitInfinite);
    }

    ~TimerThreadTest() override {
        waiter_.detach();
        thread_.reset();
    }

    // Moves the clock on, lets the parked thread run one pass and returns
    // the wait that pass asked for.
    std::uint32_t pass(std::uint32_t milliseconds = 0) {
        clock_.advance(milliseconds);
        waiter_.release();
        return waiter_.awaitPark();
    }

    // Each timer gets a target of its own.
    std::uint32_t add(std::uint32_t interval) {
        Target* target = &targets_[nextTarget_++ % kTargets];
        const std::uint32_t id = thread_->add(interval, target);
        raised_.expectTarget(id, target);
        return id;
    }

    static constexpr std::size_t kTargets = 16;
    os::ManualTickSource clock_{kStart};
    SteppedWaiter waiter_;
    Target targets_[kTargets];
    std::size_t nextTarget_ = 0;
    Raised raised_;
    std::unique_ptr<TimerThread> thread_;
};

TEST_F(TimerThreadTest, PeriodIsCountedFromTheDueTimeNotFromTheRaise) {
    ASSERT_EQ(add(100), 1u);
    EXPECT_EQ(pass(), 100u);
    EXPECT_TRUE(raised_.take().empty());

    // Every pass comes late by a varying amount below the period; the next
    // due time stays on the grid kStart + k * 100 all the same.
    std::uint32_t wait = 100;
    for (std::uint32_t k = 1; k <= 300; ++k) {
        const std::uint32_t late = (k * 37) % 100;
        wait = pass(wait + late);
        ASSERT_EQ(raised_.take(), Ids{1}) << "period " << k;
        ASSERT_EQ(clock_.ticks() + wait, kStart + (k + 1) * 100) << "period " << k;
    }
    // Early wakes raise nothing and only shorten the wait.
    EXPECT_EQ(pass(wait - 1), 1u);
    EXPECT_TRUE(raised_.take().empty());
}

TEST_F(TimerThreadTest, StalledTimerIsRaisedOncePerPassUntilCaughtUp) {
    add(100);
    add(250);
    add(10000);
    ASSERT_EQ(pass(), 100u);

    // Blocked for five periods of the first timer and two of the second.
    EXPECT_EQ(pass(520), 0u);
    EXPECT_EQ(raised_.take(), (Ids{1, 2}));
    EXPECT_EQ(pass(), 0u);
    EXPECT_EQ(raised_.take(), (Ids{1, 2}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pass(), 0u);
        EXPECT_EQ(raised_.take(), Ids{1});
    }
    EXPECT_EQ(pass(), 80u);  // caught up: due at 600, the second at 750
    EXPECT_EQ(raised_.take(), Ids{1});

    // Then the normal period again.
    EXPECT_EQ(pass(80), 100u);
    EXPECT_EQ(raised_.take(), Ids{1});
    EXPECT_EQ(pass(100), 50u);
    EXPECT_EQ(raised_.take(), Ids{1});
    EXPECT_EQ(pass(50), 50u);
    EXPECT_EQ(raised_.take(), Ids{2});
}

TEST_F(TimerThreadTest, ShortIntervalsBecomeTheMinimum) {
    const struct {
        std::uint32_t asked, used;
    } cases[] = {{0, 10}, {5, 10}, {9, 10}, {10, 10}, {11, 11}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::uint32_t id = add(c.asked);
        EXPECT_EQ(pass(), c.used);
        EXPECT_EQ(pass(c.used), c.used);
        EXPECT_EQ(raised_.take(), Ids{id});
        thread_->remove(id);
        EXPECT_EQ(pass(), os::WaitInfinite);
    }
}

TEST_F(TimerThreadTest, IdsCountUpAndSkipThoseInUseAfterTheWrap) {
    EXPECT_EQ(add(100), 1u);
    EXPECT_EQ(add(100), 2u);  // same millisecond: consecutive
    EXPECT_EQ(add(100), 3u);
    thread_->remove(1);
    EXPECT_EQ(add(100), 4u);  // a freed id is not handed out again at once

    TimerThreadTestAccess::setLastId(*thread_, 0xFFFFFFFEu);
    EXPECT_EQ(add(100), 0xFFFFFFFFu);
    EXPECT_EQ(add(100), 0u);
    EXPECT_EQ(add(100), 1u);  // free again
    EXPECT_EQ(add(100), 5u);  // 2, 3 and 4 still exist
}

TEST_F(TimerThreadTest, AddWakesOnlyForAShorterIntervalAndRemoveNever) {
    add(100);
    ASSERT_EQ(pass(), 100u);
    add(100);
    add(150);
    EXPECT_FALSE(waiter_.wakeIsSet());
    const std::uint32_t shortOne = add(99);
    EXPECT_TRUE(waiter_.wakeIsSet());
    EXPECT_EQ(pass(), 99u);

    thread_->remove(shortOne);
    thread_->remove(77);  // unknown
    EXPECT_FALSE(waiter_.wakeIsSet());
    EXPECT_EQ(pass(99), 1u);
    EXPECT_TRUE(raised_.take().empty());
    EXPECT_EQ(pass(1), 50u);
    EXPECT_EQ(raised_.take(), (Ids{1, 2}));
}

TEST_F(TimerThreadTest, RemovingTheOnlyTimerEndsItsRaises) {
    const std::uint32_t id = add(100);
    ASSERT_EQ(pass(), 100u);
    ASSERT_EQ(pass(100), 100u);
    ASSERT_EQ(raised_.take(), Ids{id});

    thread_->remove(id);
    EXPECT_FALSE(waiter_.wakeIsSet());
    // The thread sleeps to the time it had computed, then without limit.
    EXPECT_EQ(pass(100), os::WaitInfinite);
    EXPECT_TRUE(raised_.take().empty());
    EXPECT_EQ(pass(100000), os::WaitInfinite);
    EXPECT_TRUE(raised_.take().empty());
}

TEST_F(TimerThreadTest, TickCountWrapsUnderRunningTimers) {
    // 150 ms before the tick count wraps.
    clock_.set(0xFFFFFFFFu - 149);
    const std::uint32_t steady = add(100);
    const std::uint32_t stalled = add(40);
    ASSERT_EQ(pass(), 40u);
    ASSERT_EQ(pass(40), 40u);
    ASSERT_EQ(raised_.take(), Ids{stalled});

    // Held over the wrap, to 200 ms after the start: two periods behind
    // and four.
    EXPECT_EQ(pass(160), 0u);
    EXPECT_EQ(clock_.ticks(), 50u);
    EXPECT_EQ(raised_.take(), (Ids{steady, stalled}));
    EXPECT_EQ(pass(), 0u);
    EXPECT_EQ(raised_.take(), (Ids{steady, stalled}));
    EXPECT_EQ(pass(), 0u);
    EXPECT_EQ(raised_.take(), Ids{stalled});
    EXPECT_EQ(pass(), 40u);
    EXPECT_EQ(raised_.take(), Ids{stalled});

    // And on the same grid after it.
    Ids steadyRaises;
    std::uint32_t wait = 40;
    while (clock_.ticks() < 700) {
        wait = pass(wait);
        ASSERT_NE(wait, 0u);
        for (std::uint32_t id : raised_.take())
            if (id == steady) steadyRaises.push_back(clock_.ticks());
    }
    EXPECT_EQ(steadyRaises, (Ids{150, 250, 350, 450, 550, 650}));
}

TEST_F(TimerThreadTest, DestroyedWithTimersPending) {
    for (int i = 0; i < 5; ++i) add(100 + i);
    for (int i = 0; i < 3; ++i) add(0x7FFFFFFF);
    ASSERT_EQ(pass(), 100u);
    // The fixture detaches the waiter and destroys the thread: it must stop
    // from its wait, free its entries (the leak check sees them) and leave
    // the targets alone.
}

// The same thread with the system clock and a real wait.  Nothing here
// depends on how long anything takes.
TEST(TimerThreadOnTheSystemClock, RaisesAndStopsWhenDestroyed) {
    Target hourly, often;
    Raised raised;
    {
        TimerThread thread;
        thread.events().subscribe(TimerEvent::staticClassId(), &raised);
        thread.add(3600000, &hourly);  // never due here
        const std::uint32_t id = thread.add(10, &often);
        raised.expectTarget(id, &often);
        raised.awaitTotal(3);
        thread.remove(id);
        // Destroyed in a wait for the remaining hour.
    }
    for (std::uint32_t id : raised.take()) EXPECT_EQ(id, 2u);
}

}  // namespace

}  // namespace app
