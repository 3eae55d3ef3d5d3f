// Worker threads.  Every worker of the program derives from Thread (or from
// its periodic form LoopThread) and puts its work into run() (or step()).
//
// A derived class whose run() uses its own members stops the thread in its
// own destructor: by the time ~Thread runs, the derived part is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "base/threads/SystemThread.h"

namespace os {

class ESEH;
struct ThreadRecord;

class ThreadBase {
public:
    // The stack every worker gets.  Bodies keep buffers of several KiB on the
    // stack, and the sanitizers enlarge frames, so it is generous.
    static constexpr std::size_t StackSize = 512 * 1024;

    ThreadBase() = default;
    virtual ~ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // Creates the system thread for priority -1.0 (lowest) to 1.0 (highest);
    // false when a run is still active or the thread could not be created.
    virtual bool start(float priority);
    // The body of the new thread.
    virtual void threadMain() = 0;
    // Told of a hardware exception that ended the run; true hands it to the
    // application thread to be thrown there, false only reports it.
    virtual bool reportCrash(const ESEH& exception);
    // Called on the thread when its run has ended.
    virtual void markFinished() {}

    // The system priority level (0 time-critical .. 7 idle) for priority.
    static int priorityLevel(float priority);

    // Whether a run is active (its system thread exists).
    bool hasRecord() const { return record_.load(std::memory_order_acquire) != nullptr; }
    // The system thread of the active run, for inspection; null when none.
    ThreadHandle handle() const;

private:
    friend struct ThreadRecord;
    static std::uint32_t procedure(void* parameter);
    bool createSystemThread(ThreadRecord* record, float priority);

    std::atomic<ThreadRecord*> record_{nullptr};
};

class Thread : public ThreadBase {
public:
    // With a stop event the thread shares it (several threads stopped by one
    // signal); without one it makes its own.
    explicit Thread(Event* stopEvent = nullptr);
    // Stops the run and returns only after it has finished.
    ~Thread() override;

    // Stops a previous run (waiting for it), then starts a new one; true
    // when the thread is running.
    bool start(float priority = 0.0f) override;
    // Starts and waits until onInit has run; its result, or false when the
    // thread could not be started.
    bool startAndWait(float priority = 0.0f);
    // Asks an active run to stop and waits until it has finished (so never
    // from the thread's own run).
    virtual void stop();
    // Whether a stop was asked for; for use inside run().
    bool isStopRequested() { return stopEvent_->isSet(); }
    // True at once when no run is active; else whether the run ended within
    // the time (-1: without limit).
    bool waitFor(std::int32_t milliseconds);

    void threadMain() override;
    void markFinished() override;

    // Set just after the finished event (so a moment after stop returns).
    bool isFinished() const { return finished_.load(std::memory_order_acquire); }

    // The first thread that asks becomes the main thread; the application
    // asks first thing on its own thread.  Whether the caller is that thread.
    static bool isMainThread();
    // The recorded main thread, 0 before the first isMainThread.
    static std::uint64_t mainThreadId();

protected:
    // The work of the thread.
    virtual void run() = 0;
    // Runs first on the new thread; false ends the run without run().
    virtual bool onInit() { return true; }
    // Runs after run() (or after a failed onInit).
    virtual void onExit() {}

    // Whether the last start succeeded and its run has not finished yet.
    bool isRunActive();

    Event& stopEvent() { return *stopEvent_; }
    Event& finishedEvent() { return finishedEvent_; }
    Mutex& stateLock() { return stateLock_; }

private:
    Event* stopEvent_;
    Event started_{false, false};
    Event finishedEvent_{true, false};
    Mutex stateLock_;
    std::atomic<bool> onInitResult_{false};
    bool ownsStopEvent_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> startResult_{false};
};

// A thread that runs step() again and again, at most once per interval.
class LoopThread : public Thread {
public:
    explicit LoopThread(Event* stopEvent = nullptr);
    ~LoopThread() override;

    // -1 waits until woken.  Returns only after the current wait has ended.
    void setInterval(std::int32_t milliseconds);
    std::int32_t interval();
    // Ends the current wait at once, so the next step runs now.
    void wake() { wake_.set(); }

    void stop() override;

protected:
    void run() override;
    // One pass of the periodic work.
    virtual void step() = 0;
    // The wait between steps (-1 without limit); tests replace it to see
    // the waits without waiting.
    virtual void waitForWake(std::int32_t milliseconds) { wake_.wait(milliseconds); }

private:
    Event wake_{false, false};
    Mutex intervalLock_;
    std::int32_t interval_ = 100;
};

}  // namespace os
