/*
 * Tests the thread classes on real threads, with hooks that count what ran and events that mark
 * how far a run has come, so that checks can wait for a signal. Thread creation, the application
 * and the clock are replaced where a test needs a failure, a posted message or an exact step time.
 * Every thread class declared here stops its run in its own destructor, since its overriding hooks
 * and members are gone by the time ~Thread runs. Some tests rely on process-wide state, such as
 * the creation function and the recorded main thread.
 */
#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/Memory.h"
#include "base/streams/CrashReport.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/RecordingHolders.h"
#include "base/testing/TempFolder.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

using testing::FakeApplication;

// A worker whose run waits for the stop request (or ends at once) and whose
// hooks leave traces the test can read after the object is gone.
struct Trace {
    std::atomic<int> inits{0};
    std::atomic<int> runs{0};
    std::atomic<int> exits{0};
    std::atomic<int> stopsSeen{0};
    std::atomic<std::uint64_t> threadId{0};
};

class Worker : public Thread {
public:
    // ThrowsInInit throws before run() is reached; its case in run() is there to complete the
    // switch.
    enum class Body { UntilStopped, Returns, ThrowsCrash, ThrowsException, ThrowsInInit };

    explicit Worker(Trace& trace, Body body = Body::UntilStopped, bool initResult = true,
                    Event* stop = nullptr)
        : Thread(stop), trace_(trace), body_(body), initResult_(initResult) {}
    // run() uses this object's members, so the run must end before they go.
    ~Worker() override { stop(); }

    bool crashRethrow = true;
    // Set inside run(); waiting for it guarantees that the run is under way and, for UntilStopped,
    // that its record stays until a stop.
    Event running{true, false};

protected:
    bool onInit() override {
        ++trace_.inits;
        if (body_ == Body::ThrowsInInit) throw IOException(u"init failed");
        return initResult_;
    }
    void run() override {
        ++trace_.runs;
        trace_.threadId = currentThreadId();
        running.set();
        switch (body_) {
        case Body::UntilStopped:
            while (!isStopRequested()) stopEvent().wait(-1);
            ++trace_.stopsSeen;
            break;
        case Body::Returns:
        case Body::ThrowsInInit:
            break;
        case Body::ThrowsCrash: {
            // A made-up hardware exception; ACrashIsHandedToTheApplicationThread looks for these
            // same values in the posted report.
            ExceptionRecord record;
            record.code = 0xC0000005u;
            record.address = 0x1234;
            record.parameterCount = 2;
            record.parameters[0] = 1;
            record.parameters[1] = 0x10;
            throw ESEH(0x42, record, 7, nullptr);
        }
        case Body::ThrowsException:
            throw IOException(u"broken pipe");
        }
    }
    void onExit() override { ++trace_.exits; }
    bool reportCrash(const ESEH&) override { return crashRethrow; }

private:
    Trace& trace_;
    Body body_;
    bool initResult_;
};

TEST(Thread, PriorityMapsToTheSystemLevels) {
    struct Case {
        float priority;
        int level;
    };
    // Each level follows from floor((p + 1) * 3 + 0.5): 0.2 gives 4.1, index 4, level 2; -0.2
    // gives 2.9, index 2, level 4. Values outside -1 to 1 are clamped to the ends.
    const Case cases[] = {{0.0f, 3},
                          {-1.0f, 7},
                          {1.0f, 0},
                          {0.5f, 1},
                          {-0.5f, 4},
                          {0.2f, 2},
                          {-0.2f, 4},
                          {0.1f, 3},
                          {-0.1f, 3},
                          {-0.9f, 7},
                          {2.5f, 0},
                          {-7.0f, 7},
                          // Just below a boundary: single precision would round up a level.
                          {0.49999997f, 2},
                          {0.16666666f, 3},
                          {0.83333325f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ThreadBase::priorityLevel(c.priority), c.level) << c.priority;
    }

    // The level is set on the thread before it runs.
    Trace trace;
    Worker worker(trace);
    ASSERT_TRUE(worker.start(0.5f));
    // handle() is null once a run has ended, so the level is read while the worker is known to be
    // running.
    worker.running.wait(-1);
    EXPECT_EQ(threadPriority(worker.handle()), 1);
    worker.stop();
}

TEST(Thread, RunsOnItsOwnThreadAndStopsOnRequest) {
    Trace trace;
    {
        Worker worker(trace);
        EXPECT_TRUE(worker.waitFor(0)) << "never started";
        ASSERT_TRUE(worker.startAndWait());
        worker.running.wait(-1);
        EXPECT_NE(trace.threadId.load(), currentThreadId());
        EXPECT_FALSE(worker.waitFor(0));
        EXPECT_FALSE(worker.isFinished());
        worker.stop();
        EXPECT_TRUE(worker.waitFor(0));
        // The record is cleared before the finished event is set, so it is gone as soon as stop()
        // returns.
        EXPECT_FALSE(worker.hasRecord());
    }
    EXPECT_EQ(trace.inits, 1);
    EXPECT_EQ(trace.runs, 1);
    EXPECT_EQ(trace.stopsSeen, 1);
    EXPECT_EQ(trace.exits, 1);
}

TEST(Thread, StartingARunningThreadStopsTheRunFirst) {
    Trace trace;
    Worker worker(trace);
    ASSERT_TRUE(worker.start());
    worker.running.wait(-1);
    // The event stays set until it is reset, so without this the second wait below could pass on
    // the first run's signal.
    worker.running.reset();
    ASSERT_TRUE(worker.start());
    // The first run saw its stop request and ended before the second began.
    EXPECT_EQ(trace.stopsSeen, 1);
    EXPECT_EQ(trace.exits, 1);
    worker.running.wait(-1);
    EXPECT_EQ(trace.runs, 2);
    // start() has reset the stop event that was set to end the first run.
    EXPECT_FALSE(worker.isStopRequested());
    worker.stop();
    EXPECT_EQ(trace.exits, 2);
}

TEST(Thread, AFailedInitSkipsTheRunAndStillRunsExit) {
    Trace trace;
    Worker worker(trace, Worker::Body::Returns, false);
    // onInit returns false, so threadMain calls onExit and then sets the started event; the exit
    // count can be checked without another wait.
    EXPECT_FALSE(worker.startAndWait());
    EXPECT_EQ(trace.exits, 1) << "onExit runs before the starter is released";
    EXPECT_TRUE(worker.waitFor(-1));
    EXPECT_EQ(trace.runs, 0);
}

TEST(Thread, AnExceptionInInitReleasesTheStarter) {
    Trace trace;
    Worker worker(trace, Worker::Body::ThrowsInInit);
    // The throw skips the rest of threadMain, onExit included; procedure() catches it and
    // markFinished() sets the started event, with onInitResult_ still false from start().
    EXPECT_FALSE(worker.startAndWait());
    EXPECT_TRUE(worker.waitFor(-1));
    EXPECT_EQ(trace.runs, 0);
}

TEST(Thread, DestroyingARunningThreadStopsItFirst) {
    Trace trace;
    auto* worker = new Worker(trace);
    ASSERT_TRUE(worker->start());
    worker->running.wait(-1);
    // The delete returns only after the run has ended, so the count is final when it is read.
    delete worker;
    EXPECT_EQ(trace.stopsSeen, 1);
}

TEST(Thread, ASharedStopEventStopsEveryThreadThatUsesIt) {
    Event stop(true, false);
    Trace a;
    Trace b;
    Worker first(a, Worker::Body::UntilStopped, true, &stop);
    Worker second(b, Worker::Body::UntilStopped, true, &stop);
    ASSERT_TRUE(first.start());
    first.running.wait(-1);
    ASSERT_TRUE(second.start());
    second.running.wait(-1);
    // Set after both runs are under way: start() resets the stop event, so a signal given before
    // the second start would be lost.
    stop.set();
    EXPECT_TRUE(first.waitFor(-1));
    EXPECT_TRUE(second.waitFor(-1));
    EXPECT_EQ(a.stopsSeen + b.stopsSeen, 2);
}

TEST(Thread, ACrashIsHandedToTheApplicationThread) {
    for (const bool rethrow : {true, false}) {
        FakeApplication application;
        Trace trace;
        Worker worker(trace, Worker::Body::ThrowsCrash);
        worker.crashRethrow = rethrow;
        ASSERT_TRUE(worker.start());
        EXPECT_TRUE(worker.waitFor(-1));
        EXPECT_EQ(trace.exits, 0) << "the exception passed onExit by";
        // waitFor returns after markFinished(), which follows the post, so the message has already
        // arrived; it must be the sole one.
        ASSERT_EQ(application.postedIds(), std::vector<std::int32_t>{-29});
        auto report = application.takeThreadCrash();
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->exception, nullptr);
        EXPECT_EQ(report->rethrow, rethrow);
        // The exception that was thrown ended with the worker's handler; its values must have
        // survived in the report's copy.
        EXPECT_EQ(report->exception->code(), 0xC0000005u);
        EXPECT_EQ(report->exception->address(), 0x1234u);
        EXPECT_EQ(report->exception->information()[1], 0x10u);
        EXPECT_EQ(report->exception->userValue(), 7u);
        EXPECT_EQ(std::u16string(report->exception->message()), u"SEH");
    }
}

TEST(Thread, OtherExceptionsAndCrashesWithoutApplicationEndTheRunQuietly) {
    {
        FakeApplication application;
        Trace trace;
        Worker worker(trace, Worker::Body::ThrowsException);
        ASSERT_TRUE(worker.start());
        EXPECT_TRUE(worker.waitFor(-1));
        EXPECT_TRUE(application.posted().empty());
        // The thread can run again afterwards.
        ASSERT_TRUE(worker.start());
        EXPECT_TRUE(worker.waitFor(-1));
        EXPECT_EQ(trace.runs, 2);
    }
    // The fake application went out of scope with the block above, so the crash below finds nobody
    // to post to and reportCrash is not asked.
    ASSERT_EQ(ApplicationBaseSeam::instance(), nullptr);
    Trace trace;
    Worker worker(trace, Worker::Body::ThrowsCrash);
    ASSERT_TRUE(worker.start());
    EXPECT_TRUE(worker.waitFor(-1));
    EXPECT_EQ(trace.runs, 1);
}

// Creation that fails with the given errors before passing requests on.
std::atomic<int> gFailuresLeft{0};
std::atomic<std::uint32_t> gFailureError{0};
std::atomic<int> gCreateCalls{0};

ThreadHandle failingCreate(std::size_t stackSize, ThreadProcedure procedure, void* parameter,
                           std::uint32_t flags, std::uint32_t* identifier, std::uint32_t* error) {
    ++gCreateCalls;
    EXPECT_GE(stackSize, 256u * 1024u);
    // CreateSuspended (0x4) together with StackSizeIsReservation (0x10000).
    EXPECT_EQ(flags, 0x10004u);
    // fetch_sub yields the value before the decrement: with one failure set, the first call sees 1
    // and fails, the second sees 0 and creates the thread.
    if (gFailuresLeft.fetch_sub(1) > 0) {
        *error = gFailureError;
        return nullptr;
    }
    return systemCreateThread(stackSize, procedure, parameter, flags, identifier, error);
}

class FailingCreation {
public:
    FailingCreation(int failures, std::uint32_t error) {
        gFailuresLeft = failures;
        gFailureError = error;
        gCreateCalls = 0;
        // Installed after the counters are set, so no creation sees old ones; the destructor puts
        // the previous function back however the scope is left.
        previous_ = setCreateThreadFunction(failingCreate);
    }
    ~FailingCreation() { setCreateThreadFunction(previous_); }

private:
    CreateThreadFunction previous_;
};

TEST(Thread, CreationOutOfMemoryIsRetriedOnceAfterEmptyingTheCaches) {
    struct Case {
        int failures;
        std::uint32_t error;
        bool started;
        int createCalls;
        bool cachesEmptied;
        bool reported;
    };
    // One failure is cured by the retry; two use up both attempts and are reported; an error other
    // than memory shortage is final on the first call and leaves the caches alone.
    const Case cases[] = {
        {1, ErrorNotEnoughMemory, true, 2, true, false},
        {2, ErrorNotEnoughMemory, false, 2, true, true},
        {1, ErrorInvalidParameter, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        FakeApplication application;
        testing::RecordingHolders holders;
        holders.add(0);
        Trace trace;
        Worker worker(trace, Worker::Body::Returns);
        {
            FailingCreation failing(c.failures, c.error);
            EXPECT_EQ(worker.start(), c.started);
            EXPECT_EQ(gCreateCalls, c.createCalls);
        }
        // True at once when the start failed, so this serves both outcomes.
        EXPECT_TRUE(worker.waitFor(-1));
        EXPECT_EQ(trace.runs, c.started ? 1 : 0);
        EXPECT_FALSE(worker.hasRecord());
        if (c.cachesEmptied) {
            // The registry's walk may ask a holder in both of its passes.
            ASSERT_FALSE(holders.calls().empty());
            for (const testing::ReleaseCall& call : holders.calls())
                EXPECT_EQ(call.bytes, MemoryPressure::Everything);
        } else {
            EXPECT_TRUE(holders.calls().empty());
        }
        auto report = application.takeOutOfMemory();
        EXPECT_EQ(report != nullptr, c.reported);
        if (report) {
            EXPECT_EQ(report->requestedBytes, static_cast<std::int32_t>(ThreadBase::StackSize));
            EXPECT_GT(report->availableBytes, 0u);
        }
    }
}

class Faulting : public Thread {
public:
    ~Faulting() override { stop(); }

protected:
    void run() override {
        // Address 16 lies in the lowest page, which Linux keeps unmapped for ordinary processes,
        // so the write raises SIGSEGV; volatile keeps the store from being optimised away.
        volatile int* invalid = reinterpret_cast<int*>(16);
        *invalid = 1;
    }
};

TEST(Thread, AHardwareFaultOnAWorkerIsWrittenDownAndEndsTheProcess) {
    // Threads are detached: one that an earlier test stopped may still be on
    // its way out, and a child forked beside it may not start threads (the
    // thread sanitizer refuses).  A fresh process has only its own; it runs
    // this test again from the start, and is told the folder to write into.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kFolderVariable = "ORVALIS_THREAD_FAULT_FOLDER";
    // Filled only in the first process. The child finds the folder in the environment, so it makes
    // none of its own and the parent can look for the log where the child wrote it.
    std::optional<testing::TempFolder> temp;
    std::string folder;
    if (const char* given = std::getenv(kFolderVariable)) {
        folder = given;
    } else {
        temp.emplace("thread-fault");
        folder = temp->path();
    }
    // Has to be in the environment before EXPECT_EXIT starts the child, which inherits it.
    const testing::ScopedEnv passOn(kFolderVariable, folder.c_str());
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder.c_str());
            installFaultHandlers();
            FakeApplication application;
            Faulting worker;
            worker.start();
            worker.waitFor(-1);
            std::exit(0);  // not reached: the fault ends the process
        },
        ::testing::KilledBySignal(SIGSEGV), "Internal error.\nInstruction at");
    // Reached in the parent once the child has died; the file is the one the child wrote.
    EXPECT_TRUE(std::filesystem::exists(folder + "/ov_error_log.txt"));
}

TEST(Thread, TheFirstThreadToAskIsTheMainThread) {
    // The recorded identifier is process-wide and not cleared, so this is true only if no other
    // thread in this process asked earlier.
    const bool first = Thread::isMainThread();
    EXPECT_TRUE(first);
    EXPECT_EQ(Thread::mainThreadId(), currentThreadId());
    bool onWorker = true;
    std::thread([&] { onWorker = Thread::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_TRUE(Thread::isMainThread());
}

// A loop thread whose steps take a set time on a manual clock and whose
// waits are only recorded.
class ScriptedLoop : public LoopThread {
public:
    ScriptedLoop(ManualTickSource& clock, std::vector<std::uint32_t> stepTimes)
        : clock_(clock), stepTimes_(std::move(stepTimes)) {}
    ~ScriptedLoop() override { stop(); }

    // Written by the loop's thread without a lock, so the test reads it only after waitFor(-1) has
    // returned.
    std::vector<std::int32_t> waits;
    std::vector<std::int32_t> intervalChanges;  // interval for step i+1, set in step i

protected:
    void step() override {
        clock_.advance(stepTimes_[steps_]);
        // Called from within step(), where the loop does not hold the interval lock, so the change
        // applies to the wait right after this step.
        if (steps_ < intervalChanges.size()) setInterval(intervalChanges[steps_]);
        // The last scripted step sets the stop event itself, so the loop makes as many steps as
        // there are step times and the index stays in range.
        if (++steps_ == stepTimes_.size()) stopEvent().set();
    }
    void waitForWake(std::int32_t milliseconds) override { waits.push_back(milliseconds); }

private:
    ManualTickSource& clock_;
    std::vector<std::uint32_t> stepTimes_;
    std::size_t steps_ = 0;
};

TEST(LoopThread, WaitsTheIntervalLessTheStepTime) {
    // From 0xFFFFFFF0 a 32-bit counter wraps after 16 ticks, inside the first step of 30, which
    // must still count as 30.
    ManualTickSource clock(0xFFFFFFF0u);  // the steps run across the counter's wrap
    ScopedTickSource installed(clock);
    ScriptedLoop loop(clock, {30, 150, 100, 0, 99, 5});
    loop.intervalChanges = {100, 100, 100, 100, -1, 100};
    ASSERT_TRUE(loop.start());
    ASSERT_TRUE(loop.waitFor(-1));
    // Step by step: 100 - 30 = 70; 100 - 150 is negative and becomes 0; 100 - 100 = 0; 100 - 0 =
    // 100; -1 waits without limit whatever the step took; 100 - 5 = 95.
    EXPECT_EQ(loop.waits, (std::vector<std::int32_t>{70, 0, 0, 100, -1, 95}));
}

TEST(LoopThread, RunsOneStepEvenWhenTheStopIsAlreadySet) {
    ManualTickSource clock;
    ScopedTickSource installed(clock);
    ScriptedLoop loop(clock, {1});
    ASSERT_TRUE(loop.start());
    ASSERT_TRUE(loop.waitFor(-1));
    // The stop is set inside the only step, yet one wait is recorded, because the loop looks at
    // the request after waiting.
    EXPECT_EQ(loop.waits.size(), 1u);
    EXPECT_EQ(loop.interval(), 100) << "the interval after construction";
}

class CountingLoop : public LoopThread {
public:
    ~CountingLoop() override { stop(); }

    std::atomic<int> steps{0};
    // A wait uses up the signal, so the next wait needs a further step.
    Event stepped{false, false};
    // Set as the loop begins a wait, with the interval lock held.
    Event waiting{false, false};

protected:
    void step() override {
        ++steps;
        stepped.set();
    }
    // Signals first and then waits for real; run() already holds the interval lock here, which the
    // setInterval test relies on.
    void waitForWake(std::int32_t milliseconds) override {
        waiting.set();
        LoopThread::waitForWake(milliseconds);
    }
};

TEST(LoopThread, WithoutIntervalItStepsWhenWokenAndStopsAtOnce) {
    CountingLoop loop;
    loop.setInterval(-1);
    ASSERT_TRUE(loop.start());
    loop.stepped.wait(-1);
    // With no interval the loop cannot take a second step until it is woken, so the count is
    // exactly 1.
    EXPECT_EQ(loop.steps, 1);
    // A wake given before the loop reaches its wait is kept by the event, so the second step comes
    // either way.
    loop.wake();
    loop.stepped.wait(-1);
    EXPECT_GE(loop.steps, 2);
    loop.stop();  // ends the endless wait
    EXPECT_TRUE(loop.waitFor(0));
}

TEST(LoopThread, SetIntervalWaitsForTheCurrentWaitToEnd) {
    CountingLoop loop;
    loop.setInterval(-1);
    ASSERT_TRUE(loop.start());
    // Inside its endless wait (a step alone does not say so: the loop may not
    // have taken the interval lock yet).
    loop.waiting.wait(-1);
    std::atomic<bool> returned{false};
    // Blocks on the interval lock, which the loop holds for as long as it waits.
    std::thread setter([&] {
        loop.setInterval(-1);
        returned = true;
    });
    // Not a measurement: setInterval cannot return while the loop waits
    // without limit, however long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    // Stopping ends the wait for good (a mere wake could let the loop take
    // the lock again before the setter gets it).
    loop.stop();
    // The run has ended and released the interval lock, so the setter gets through.
    setter.join();
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace os
