/*
 * Runs each thread as a detached POSIX thread that shares a reference-counted record with its
 * handle. The new thread publishes its identifier, then waits on the record's condition until
 * resumeThread lets it run or closeThread abandons it, and drops its reference at the end. The
 * creator waits for the identifier before it hands out the record as the handle. A handle must not
 * be used after closeThread, which gives up the reference that kept it valid.
 */
#include "base/threads/SystemThread.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/Audio.h"

namespace os {

struct SystemThread {
    ThreadProcedure procedure = nullptr;
    void* parameter = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t identifier = 0;
    bool identified = false;
    bool resumed = false;
    // Set by closeThread on a thread that was not resumed; it ends the wait in threadEntry without
    // a run.
    bool abandoned = false;
    std::atomic<int> priority{ThreadPriorityNormal};
    // The handle and the running thread each hold one reference.
    std::atomic<int> references{2};
};

namespace {

std::atomic<CreateThreadFunction> gCreate{nullptr};

// Whichever side lets go last frees the record; acquire-release ordering makes the other side's
// writes visible before the delete.
void dropReference(SystemThread* thread) {
    if (thread->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete thread;
}

void* threadEntry(void* argument) {
    auto* thread = static_cast<SystemThread*>(argument);
    bool run;
    {
        std::unique_lock<std::mutex> lock(thread->mutex);
        thread->identifier = static_cast<std::uint32_t>(::syscall(SYS_gettid));
        thread->identified = true;
        thread->changed.notify_all();
        // The predicate covers a resume that came before the wait began, which is how a thread
        // created without CreateSuspended passes straight through.
        thread->changed.wait(lock, [thread] { return thread->resumed || thread->abandoned; });
        run = thread->resumed;
    }
    if (run) thread->procedure(thread->parameter);
    // The audio library keeps per-thread state of threads it did not make
    // until told to let it go.
    platform::releaseThreadAudioState();
    dropReference(thread);
    return nullptr;
}

std::uint32_t systemError(int code) {
    switch (code) {
    case EAGAIN:
    case ENOMEM:
        return ErrorNotEnoughMemory;
    case EPERM:
        return 5;
    default:
        return ErrorInvalidParameter;
    }
}

}  // namespace

ThreadHandle systemCreateThread(std::size_t stackSize, ThreadProcedure procedure, void* parameter,
                                std::uint32_t flags, std::uint32_t* identifier, std::uint32_t* error) {
    if (error != nullptr) *error = 0;
    if (procedure == nullptr) {
        if (error != nullptr) *error = ErrorInvalidParameter;
        return nullptr;
    }
    auto* thread = new SystemThread;
    thread->procedure = procedure;
    thread->parameter = parameter;
    thread->resumed = (flags & CreateSuspended) == 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    // Raised to the system minimum, then rounded up to whole pages: with 4096-byte pages and a
    // minimum of 16384, a request for 20000 becomes 24095 / 4096 = 5 pages, 20480 bytes.
    std::size_t size = stackSize < minimum ? minimum : stackSize;
    size = (size + page - 1) / page * page;
    int result = pthread_attr_setstacksize(&attributes, size);
    pthread_t id;
    if (result == 0) result = pthread_create(&id, &attributes, threadEntry, thread);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // No thread exists to hold the second reference, so the record is deleted outright.
        delete thread;
        if (error != nullptr) *error = systemError(result);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->changed.wait(lock, [thread] { return thread->identified; });
    if (identifier != nullptr) *identifier = thread->identifier;
    return thread;
}

ThreadHandle createThread(std::size_t stackSize, ThreadProcedure procedure, void* parameter,
                          std::uint32_t flags, std::uint32_t* identifier, std::uint32_t* error) {
    CreateThreadFunction create = gCreate.load(std::memory_order_acquire);
    if (create == nullptr) create = systemCreateThread;
    return create(stackSize, procedure, parameter, flags, identifier, error);
}

// The exchange returns what was installed before, null for the system creation, so a caller can
// put it back later.
CreateThreadFunction setCreateThreadFunction(CreateThreadFunction function) {
    return gCreate.exchange(function, std::memory_order_acq_rel);
}

bool setThreadPriority(ThreadHandle handle, int priority) {
    if (handle == nullptr || priority < 0 || priority > 7) return false;
    handle->priority.store(priority, std::memory_order_release);
    return true;
}

int threadPriority(ThreadHandle handle) {
    return handle == nullptr ? -1 : handle->priority.load(std::memory_order_acquire);
}

std::int32_t resumeThread(ThreadHandle handle) {
    if (handle == nullptr) return -1;
    std::lock_guard<std::mutex> lock(handle->mutex);
    // A second resume finds the flag set, returns 0 and changes nothing.
    const std::int32_t previous = handle->resumed ? 0 : 1;
    handle->resumed = true;
    handle->changed.notify_all();
    return previous;
}

bool closeThread(ThreadHandle handle) {
    if (handle == nullptr) return false;
    {
        // The lock must be released before dropReference, which may delete the mutex with the
        // record.
        std::lock_guard<std::mutex> lock(handle->mutex);
        if (!handle->resumed) {
            handle->abandoned = true;
            handle->changed.notify_all();
        }
    }
    dropReference(handle);
    return true;
}

std::uint64_t currentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

}  // namespace os
