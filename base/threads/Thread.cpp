/*
 * Carries a run from start to end through a heap record that the starter makes and the new thread
 * frees. start() creates the system thread suspended, fills in the record and resumes it;
 * procedure() then calls threadMain(), lets the program's exceptions end the run, and announces
 * that end through markFinished(). Thread adds onInit, run and onExit with events for stop,
 * started and finished, and LoopThread repeats step() with a wait between. stateLock_ is held
 * while stop() waits for the finished event, so a run must not need that lock to end.
 */
#include "base/threads/Thread.h"

#include <cmath>
#include <memory>

#include "base/memory/Memory.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/CrashReport.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"

namespace os {

// One run of a thread.  Made by the starter, freed by the thread itself when
// its run ends, so the thread object may go away as soon as it is finished.
struct ThreadRecord {
    explicit ThreadRecord(ThreadBase* thread) : owner(thread) {}

    std::atomic<std::uint32_t> identifier{0};
    // Held by the starter until the thread is resumed, and taken by the thread before it closes
    // the handle.
    Mutex mutex;
    ThreadHandle handle = nullptr;
    ThreadBase* owner;
};

namespace {

std::atomic<std::uint64_t> gMainThread{0};

constexpr int kPriorityLevels[7] = {7, 5, 4, 3, 2, 1, 0};

constexpr std::uint32_t kCreationFlags = CreateSuspended | StackSizeIsReservation;

}  // namespace

// --- ThreadBase ---------------------------------------------------------------

int ThreadBase::priorityLevel(float priority) {
    if (std::isnan(priority)) priority = 0.0f;
    if (priority < -1.0f) priority = -1.0f;
    if (priority > 1.0f) priority = 1.0f;
    // In double, as the level table was laid out: near the boundaries (1/6,
    // 1/2, 5/6) single precision would round onto the next level.
    const int index = static_cast<int>(std::floor((double(priority) + 1.0) * 3.0 + 0.5));
    // Priority 0.5 gives 1.5 * 3 + 0.5 = 5, so index 5 and level 1; the clamped ends give 0 and 6,
    // which keeps the index inside the table.
    return kPriorityLevels[index];
}

ThreadHandle ThreadBase::handle() const {
    ThreadRecord* record = record_.load(std::memory_order_acquire);
    return record != nullptr ? record->handle : nullptr;
}

bool ThreadBase::reportCrash(const ESEH&) { return true; }

bool ThreadBase::start(float priority) {
    if (record_.load(std::memory_order_acquire) != nullptr) return false;
    auto* record = new ThreadRecord(this);
    // Stored before the thread exists, because the run clears it at its end and a short run may be
    // over before createSystemThread returns.
    record_.store(record, std::memory_order_release);
    if (!createSystemThread(record, priority)) {
        record_.store(nullptr, std::memory_order_release);
        delete record;
        return false;
    }
    return true;
}

bool ThreadBase::createSystemThread(ThreadRecord* record, float priority) {
    // A run that ends at once blocks on this lock in procedure(), so the record cannot be freed
    // while it is still being filled in.
    MutexLock lock(record->mutex);
    std::uint32_t identifier = 0;
    std::uint32_t error = 0;
    ThreadHandle handle = createThread(StackSize, procedure, record, kCreationFlags, &identifier, &error);
    if (handle == nullptr) {
        if (error != ErrorNotEnoughMemory) return false;
        // Out of memory: empty every cache, give the heap back and try once more.
        MemoryPressure::instance().release(MemoryPressure::Everything);
        Memory::compactHeap();
        handle = createThread(StackSize, procedure, record, kCreationFlags, &identifier, &error);
        if (handle == nullptr) {
            ApplicationBaseSeam* application = ApplicationBaseSeam::instance();
            if (error == ErrorNotEnoughMemory && application != nullptr) {
                auto* report =
                    new OutOfMemoryReport{static_cast<std::int32_t>(StackSize), Memory::availableBytes()};
                application->postMessage(ApplicationBaseSeam::CommandOutOfMemory,
                                         reinterpret_cast<std::intptr_t>(report));
            }
            return false;
        }
    }
    record->handle = handle;
    record->identifier.store(identifier, std::memory_order_release);
    setThreadPriority(handle, priorityLevel(priority));
    if (resumeThread(handle) == -1) {
        // A thread closed without being resumed does not run procedure(), so start() still owns
        // the record and deletes it.
        closeThread(handle);
        record->handle = nullptr;
        record->identifier.store(0, std::memory_order_release);
        return false;
    }
    return true;
}

std::uint32_t ThreadBase::procedure(void* parameter) {
    auto* record = static_cast<ThreadRecord*>(parameter);
    ThreadBase* owner = record->owner;
    // So that even a stack overflow of the worker gets its crash text.
    prepareThreadForFaults();
    std::uint32_t result = 0;
    try {
        owner->threadMain();
    } catch (const ESEH& exception) {
        result = static_cast<std::uint32_t>(-1);
        if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance()) {
            const bool rethrow = owner->reportCrash(exception);
            auto* report = new ThreadCrashReport(new ESEH(exception), rethrow);
            application->postMessage(ApplicationBaseSeam::CommandThreadCrash,
                                     reinterpret_cast<std::intptr_t>(report));
        }
    } catch (const Exception&) {
        // Any other of the program's exceptions ends the run quietly.
        result = static_cast<std::uint32_t>(-1);
    }
    // Cleared before markFinished(): a caller woken by the finished event may call start() at
    // once, which refuses while a record is set.
    owner->record_.store(nullptr, std::memory_order_release);
    owner->markFinished();
    {
        // From here on only the record is touched, since the owner may already be destroyed.
        MutexLock lock(record->mutex);
        closeThread(record->handle);
        record->handle = nullptr;
        record->identifier.store(0, std::memory_order_release);
    }
    delete record;
    releaseThreadFaultStack();
    return result;
}

// --- Thread -------------------------------------------------------------------

Thread::Thread(Event* stopEvent)
    : stopEvent_(stopEvent != nullptr ? stopEvent : new Event(true, false)),
      ownsStopEvent_(stopEvent == nullptr) {}

Thread::~Thread() {
    Thread::stop();
    if (startResult_.load(std::memory_order_acquire)) {
        while (!finished_.load(std::memory_order_acquire)) os::sleep(1);
    }
    if (ownsStopEvent_) delete stopEvent_;
}

bool Thread::isRunActive() { return startResult_.load(std::memory_order_acquire) && !finishedEvent_.isSet(); }

bool Thread::start(float priority) {
    MutexLock lock(stateLock_);
    // stop() takes the same lock again, so the Mutex has to let one thread lock it twice. The
    // events are reset only after the old run has ended, or its signals would leak into the new
    // one.
    stop();
    stopEvent_->reset();
    started_.reset();
    finishedEvent_.reset();
    finished_.store(false, std::memory_order_release);
    onInitResult_.store(false, std::memory_order_release);
    const bool result = ThreadBase::start(priority);
    // The run may already be over here; isRunActive() then sees the finished event set and still
    // answers false.
    startResult_.store(result, std::memory_order_release);
    return result;
}

bool Thread::startAndWait(float priority) {
    if (!start(priority)) return false;
    started_.wait(-1);
    return onInitResult_.load(std::memory_order_acquire);
}

void Thread::stop() {
    MutexLock lock(stateLock_);
    if (isRunActive()) {
        stopEvent_->set();
        finishedEvent_.wait(-1);
    }
}

bool Thread::waitFor(std::int32_t milliseconds) {
    if (!startResult_.load(std::memory_order_acquire)) return true;
    return finishedEvent_.wait(milliseconds);
}

// A successful onInit releases startAndWait before run(), which may last indefinitely; after a
// failed one the starter is held until onExit has finished.
void Thread::threadMain() {
    const bool initialised = onInit();
    onInitResult_.store(initialised, std::memory_order_release);
    if (initialised) {
        started_.set();
        run();
        onExit();
    } else {
        onExit();
        started_.set();
    }
}

void Thread::markFinished() {
    // A run that ended by an exception before it was started would leave
    // startAndWait waiting for ever; it now sees onInit's result, false.
    started_.set();
    finished_.store(true, std::memory_order_release);
    // Last: a waiter woken by it may destroy this object at once.
    finishedEvent_.set();
}

bool Thread::isMainThread() {
    const std::uint64_t self = currentThreadId();
    std::uint64_t recorded = 0;
    // Zero means not claimed yet; the exchange lets one thread win, and on failure loads the
    // recorded identifier for the comparison below.
    if (gMainThread.compare_exchange_strong(recorded, self, std::memory_order_acq_rel)) return true;
    return recorded == self;
}

std::uint64_t Thread::mainThreadId() { return gMainThread.load(std::memory_order_acquire); }

// --- LoopThread ---------------------------------------------------------------

LoopThread::LoopThread(Event* stopEvent) : Thread(stopEvent) {}

// Stopped here because ~Thread would call Thread::stop, which does not set wake_, and by then
// wake_ and intervalLock_ are gone.
LoopThread::~LoopThread() { LoopThread::stop(); }

void LoopThread::setInterval(std::int32_t milliseconds) {
    MutexLock lock(intervalLock_);
    interval_ = milliseconds;
}

std::int32_t LoopThread::interval() {
    MutexLock lock(intervalLock_);
    return interval_;
}

void LoopThread::stop() {
    MutexLock lock(stateLock());
    if (isRunActive()) {
        // The request goes first, so that the loop, once woken, finds it set and leaves.
        stopEvent().set();
        wake_.set();
        finishedEvent().wait(-1);
    }
}

void LoopThread::run() {
    do {
        Stopwatch watch(true);
        step();
        // Held through the wait, so setInterval returns only after it ended.
        MutexLock lock(intervalLock_);
        std::int32_t wait = -1;
        if (interval_ != -1) {
            // An interval of 100 after a step of 30 waits 70, after one of 150 waits 0. The lock
            // is free during step(), so a step may call setInterval itself and the new value
            // counts for the wait that follows.
            const std::int64_t left =
                static_cast<std::int64_t>(interval_) - static_cast<std::int64_t>(watch.elapsed());
            wait = left > 0 ? static_cast<std::int32_t>(left) : 0;
        }
        waitForWake(wait);
    } while (!isStopRequested());
}

}  // namespace os
