#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "base/threads/RWLock.h"
#include "platform/SystemEvent.h"

namespace os {
namespace {

TEST(Mutex, IsRecursiveAndFreeAfterMatchingUnlocks) {
    Mutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    // Still held once: another thread cannot get in yet.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        MutexLock lock(mutex);
        entered = true;
    });
    sleep(20);
    EXPECT_FALSE(entered);
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(Mutex, GuardsCounterAcrossThreads) {
    Mutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                MutexLock outer(mutex);
                MutexLock inner(mutex);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

// A holder that keeps the lock past any spin puts the others to sleep; each
// release must wake one of them, and a try from outside never gets in while
// the lock is held, however deep.
TEST(Mutex, SleepersAreWokenOneByOneAndATryNeverEntersAHeldLock) {
    Mutex mutex;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    mutex.lock();
    mutex.lock();
    std::thread tryer([&] { EXPECT_FALSE(mutex.tryLock()); });
    tryer.join();
    std::vector<std::thread> waiters;
    for (int t = 0; t < 4; ++t)
        waiters.emplace_back([&] {
            MutexLock lock(mutex);
            const int now = ++inside;
            most = std::max(most.load(), now);
            sleep(5);
            --inside;
            ++done;
        });
    sleep(30);
    EXPECT_EQ(done, 0);
    mutex.unlock();
    mutex.unlock();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(done, 4);
    EXPECT_EQ(most, 1);
    std::thread later([&] {
        ASSERT_TRUE(mutex.tryLock());
        EXPECT_TRUE(mutex.tryLock());
        mutex.unlock();
        mutex.unlock();
    });
    later.join();
}

TEST(Mutex, DestroyingTwiceOrNeverCreatedDoesNothing) {
    Mutex mutex;
    EXPECT_TRUE(mutex.isCreated());
    mutex.destroy();
    EXPECT_FALSE(mutex.isCreated());
    mutex.destroy();
    mutex.create();
    MutexLock lock(mutex);
}

TEST(Event, TestingNeverChangesTheState) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual reset" : "automatic reset");
        Event event(manual, true);
        EXPECT_TRUE(event.isSet());
        EXPECT_TRUE(event.isSet());
        EXPECT_TRUE(event.wait(0));
        // A successful wait consumes an automatic-reset signal only.
        EXPECT_EQ(event.isSet(), manual);
        EXPECT_EQ(event.wait(0), manual);
    }
}

TEST(Event, ResetReportsThePreviousState) {
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual reset" : "automatic reset");
        Event event(manual, false);
        EXPECT_FALSE(event.reset());
        EXPECT_TRUE(event.set());
        EXPECT_TRUE(event.reset());
        EXPECT_FALSE(event.isSet());
        EXPECT_FALSE(event.wait(0));
    }
}

TEST(Event, InfiniteWaitReturnsWhenAnotherThreadSets) {
    EventHolder holder;
    Event::create(holder, false, false);
    std::thread setter([&] {
        sleep(10);
        holder->set();
    });
    EXPECT_TRUE(holder->wait(-1));
    setter.join();
    EXPECT_FALSE(holder->isSet());  // the wait took the automatic signal
    EXPECT_FALSE(holder->wait(5));  // times out
}

TEST(Event, AutomaticResetReleasesOneWaiterPerSet) {
    Event event(false, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++released;
        });
    for (int i = 1; i <= 3; ++i) {
        event.set();
        while (released < i) sleep(1);
        EXPECT_EQ(released, i);
    }
    for (auto& w : waiters) w.join();
    EXPECT_EQ(released, 3);
    EXPECT_FALSE(event.isSet());
}

TEST(SystemEvent, NamedEventsAreSharedAndClosedHandlesFail) {
    const EventHandle a = createEvent(true, false, u"orvalis-test-event");
    const EventHandle b = createEvent(false, true, u"orvalis-test-event");  // kind and state ignored
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(waitFor(b, 0), WaitTimeout);

    std::uint32_t woken = WaitFailed;
    std::thread waiter([&] { woken = waitFor(a, WaitInfinite); });
    platform::setEvent(b);
    waiter.join();
    EXPECT_EQ(woken, WaitObject0);
    EXPECT_EQ(waitFor(a, 0), WaitObject0);  // manual reset: still set

    EXPECT_TRUE(closeEvent(a));
    EXPECT_EQ(waitFor(a, 0), WaitFailed);
    EXPECT_FALSE(closeEvent(a));
    EXPECT_EQ(waitFor(b, 0), WaitObject0);  // the event lives on through b
    EXPECT_TRUE(closeEvent(b));

    // The name is free again: a new event in the state asked for.
    const EventHandle c = createEvent(true, false, u"orvalis-test-event");
    EXPECT_EQ(waitFor(c, 0), WaitTimeout);
    EXPECT_TRUE(closeEvent(c));
}

TEST(RWLock, ReadersShareTheLock) {
    RWLockHolder lock;
    RWLock::create(lock);
    ReadLock first(*lock);
    bool secondGotIn = false;
    std::thread other([&] {
        ReadLock second(*lock);
        secondGotIn = true;
    });
    other.join();  // would hang if readers excluded each other
    EXPECT_TRUE(secondGotIn);
}

TEST(RWLock, WriterWaitsForTheReaderInside) {
    RWLock lock;
    std::atomic<bool> writing{false};
    std::thread writer;
    {
        ReadLock reading(lock);
        writer = std::thread([&] {
            WriteLock write(lock);
            writing = true;
        });
        sleep(20);
        EXPECT_FALSE(writing);
    }
    writer.join();
    EXPECT_TRUE(writing);
}

// Writers are preferred: once a writer waits for the readers inside, a reader
// that arrives later queues behind it instead of joining the readers.
TEST(RWLock, WaitingWriterHoldsBackNewReaders) {
    RWLock lock;
    std::atomic<bool> writerStarting{false};
    std::atomic<bool> writerDone{false};
    std::atomic<bool> laterReaderIn{false};
    bool laterReaderCameAfterTheWriter = false;
    std::thread writer;
    std::thread laterReader;
    {
        ReadLock first(lock);
        writer = std::thread([&] {
            writerStarting = true;
            WriteLock write(lock);
            writerDone = true;  // still inside the write
        });
        while (!writerStarting) sleep(1);
        sleep(50);  // the writer takes its section and waits for `first`
        laterReader = std::thread([&] {
            ReadLock second(lock);
            laterReaderCameAfterTheWriter = writerDone;
            laterReaderIn = true;
        });
        sleep(20);
        EXPECT_FALSE(laterReaderIn) << "a new reader passed the waiting writer";
    }
    writer.join();
    laterReader.join();
    EXPECT_TRUE(laterReaderIn);
    EXPECT_TRUE(laterReaderCameAfterTheWriter);
}

// A writer may take the lock again from inside its write (the window's
// creation moves the window, and the move makes the back buffer under the
// same lock); readers stay out until the outer write ends.
TEST(RWLock, WriterReentersItsOwnWriteAndReadersWaitForTheOuterEnd) {
    RWLock lock;
    std::atomic<bool> reading{false};
    std::thread reader;
    lock.lockWrite();
    lock.lockWrite();  // would wait for ever on a lock that is not re-entrant
    reader = std::thread([&] {
        ReadLock read(lock);
        reading = true;
    });
    lock.unlockWrite();
    sleep(20);
    EXPECT_FALSE(reading) << "a reader got in while the outer write was held";
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(reading);
}

TEST(RWLock, WritersExcludeEveryoneAndReadersOverlapOnlyEachOther) {
    RWLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<bool> violated{false};
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if ((t + i) % 3 == 0) {
                    WriteLock write(lock);
                    if (++writers != 1 || readers != 0) violated = true;
                    ++shared;
                    --writers;
                } else {
                    ReadLock read(lock);
                    ++readers;
                    if (writers != 0) violated = true;
                    --readers;
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(violated);
    EXPECT_EQ(shared, 600);
}

}  // namespace
}  // namespace os
