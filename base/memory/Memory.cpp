/*
 * Turns a refused heap request into a series of retries: first after each release by the memory
 * holders, then for as long as the installed handler asks for more. Allocation and reallocation
 * share the two retry templates and pass their own attempt as a lambda. The handler, the thrower
 * thread and the pause function are process-wide atomics, so they can be swapped while another
 * thread is in the middle of a failure. A std::bad_alloc travels on to the caller of an
 * allocation, while other exceptions lead to the fatal path.
 */
#include "base/memory/Memory.h"

#include <atomic>
#include <new>
#include <thread>

#include "base/memory/Heap.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/MemoryStats.h"
#include "base/system/FatalError.h"
#include "base/threads/Event.h"

namespace os {

namespace {

std::atomic<OutOfMemoryHandler> gHandler{nullptr};
// The default id belongs to no running thread, so until a scope records one the throwing handler
// pauses on whichever thread calls it.
std::atomic<std::thread::id> gThrowerThread{};
std::atomic<Memory::PauseFunction> gPause{nullptr};

constexpr std::uint32_t kRetryPauseMs = 1000;
constexpr int kReleaseSteps = 5;

class BadAllocation final : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

OutOfMemoryInfo failureInfo(std::size_t size) { return {size, Memory::availableBytes()}; }

// Something other than an allocation failure went wrong inside the heap or a
// holder: tell the handler, then end the process.
[[noreturn]] void failFatally(std::size_t size) {
    // The handler's answer is ignored here, so asking for a retry changes nothing. A
    // std::bad_alloc it throws leaves this function before fatalError is reached.
    OutOfMemoryInfo info = failureInfo(size);
    Memory::callOutOfMemoryHandler(&info);
    fatalError(0);
}

// Release steps 1 to 5, each followed by another attempt.
template <class Attempt>
void* releaseAndRetry(std::size_t size, Attempt attempt) {
    void* p = nullptr;
    for (int step = 1; step <= kReleaseSteps && !p; ++step) {
        // The caller has already made a first attempt, so each round starts with a release. The
        // reported total is not checked: after 0 an attempt can still succeed, for instance
        // because another thread's release has just ended.
        MemoryPressure::instance().release(Memory::releaseAmount(size, step));
        p = attempt();
    }
    return p;
}

// Step 4: the handler decides; 0 ends the process.
template <class Attempt>
void* askHandler(std::size_t size, Attempt attempt) {
    void* p = nullptr;
    while (!p) {
        // Rebuilt every round, so the handler sees the free memory as it is now. The number of
        // rounds has no limit while the handler keeps returning non-zero.
        OutOfMemoryInfo info = failureInfo(size);
        if (!Memory::callOutOfMemoryHandler(&info)) fatalError(0);
        p = attempt();
    }
    return p;
}

}  // namespace

std::uint32_t Memory::releaseAmount(std::size_t size, int step) {
    if (step >= kReleaseSteps) return MemoryPressure::Everything;
    // Rounds up without adding to size, which could overflow: 1048576 bytes give 1 unit, 1048577
    // give 2. For those 2 units step 3 asks for 6291456 bytes.
    const std::size_t units = size / Granularity + (size % Granularity != 0);
    // Beyond 32 bits the request is larger than anything the holders could
    // be asked for in part: ask for everything.
    const std::uint64_t limit = MemoryPressure::Everything;
    // Dividing the limit avoids overflowing the product. In step 4 the bound is 4095 / 4 = 1023
    // units: 1023 still fits in 32 bits, while 1024 would make exactly 2^32. The step must be at
    // least 1.
    if (units > limit / Granularity / static_cast<std::uint64_t>(step)) return MemoryPressure::Everything;
    return static_cast<std::uint32_t>(units * Granularity * static_cast<std::uint64_t>(step));
}

void* Memory::allocate(std::size_t size, bool single) {
    if (size == 0) return nullptr;
    try {
        Heap& heap = Heap::current();
        void* p = heap.allocate(size);
        if (p || single) return p;
        p = releaseAndRetry(size, [size] { return Heap::current().allocate(size); });
        if (p) return p;
        // With single set, each round is one plain heap attempt; without it the retry would start
        // the releases and the handler again from within the handler loop.
        return askHandler(size, [size] { return Memory::allocate(size, true); });
    } catch (const std::bad_alloc&) {
        // This clause has to come before the catch-all, which would otherwise turn the handler's
        // std::bad_alloc into the end of the process.
        throw;
    } catch (...) {
        failFatally(size);
    }
}

void Memory::free(void* p) {
    if (!p) return;
    try {
        Heap::current().free(p);
    } catch (...) {
        failFatally(0);
    }
}

void* Memory::reallocate(void* p, std::size_t size, bool noHandler) {
    if (size == 0) {
        Memory::free(p);
        return nullptr;
    }
    try {
        void* q = Heap::current().reallocate(p, size);
        if (!q) q = releaseAndRetry(size, [p, size] { return Heap::current().reallocate(p, size); });
        if (q || noHandler) return q;
        // Unlike in allocate, each retry here goes through the release steps again, and only the
        // handler is left out. The same p is passed every time, which relies on a failed attempt
        // leaving the old block intact.
        return askHandler(size, [p, size] { return Memory::reallocate(p, size, true); });
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        failFatally(size);
    }
}

void Memory::compactHeap() { Heap::current().trim(0); }

OutOfMemoryHandler Memory::setOutOfMemoryHandler(OutOfMemoryHandler handler) {
    return gHandler.exchange(handler);
}

OutOfMemoryHandler Memory::installedOutOfMemoryHandler() { return gHandler.load(); }

int Memory::callOutOfMemoryHandler(OutOfMemoryInfo* info) {
    // One load into a local: the handler may be swapped for null by another thread between the
    // check and the call.
    OutOfMemoryHandler handler = gHandler.load();
    if (!handler) return 0;
    try {
        return handler(info) != 0 ? 1 : 0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        fatalError(0);
    }
}

int Memory::outOfMemoryHandler(OutOfMemoryInfo*) {
    if (std::this_thread::get_id() == gThrowerThread.load()) throw BadAllocation();
    if (PauseFunction pause = gPause.load())
        pause(kRetryPauseMs);
    else
        os::sleep(kRetryPauseMs);
    return 1;
}

Memory::PauseFunction Memory::setOutOfMemoryPause(PauseFunction pause) { return gPause.exchange(pause); }

std::size_t Memory::availableBytes() { return MemoryStats::availableBytes(); }

std::size_t Memory::usedBytes() { return MemoryStats::usedBytes(); }

bool Memory::isLow() {
    // Doubles keep the sum from wrapping. With 100 MB available and 300 MB used, the result turns
    // true at a highest footprint of 360 MB.
    const double highest = static_cast<double>(Heap::current().statistics().highestFootprint);
    const double available = static_cast<double>(availableBytes());
    const double used = static_cast<double>(usedBytes());
    return highest >= 0.9 * (available + used);
}

void* Memory::operatorNew(std::size_t size) { return allocate(size ? size : 1); }

void* Memory::operatorNewNothrow(std::size_t size) noexcept {
    try {
        // A single attempt, so the holders are not asked. The catch is still needed, as an
        // exception leaving a noexcept function would terminate the process.
        return allocate(size ? size : 1, true);
    } catch (...) {
        return nullptr;
    }
}

void Memory::operatorDelete(void* p) noexcept {
    if (p) Memory::free(p);
}

ThrowOnOutOfMemory::ThrowOnOutOfMemory() {
    // The id is stored before the handler is installed. In the other order a thread could enter
    // the handler while an earlier scope's id was still in place, and throw if that id was its
    // own.
    gThrowerThread.store(std::this_thread::get_id());
    previous_ = Memory::setOutOfMemoryHandler(&Memory::outOfMemoryHandler);
}

// Nested scopes must end in reverse order; otherwise an outer scope's older handler would be
// overwritten by a later restore.
ThrowOnOutOfMemory::~ThrowOnOutOfMemory() { Memory::setOutOfMemoryHandler(previous_); }

}  // namespace os
