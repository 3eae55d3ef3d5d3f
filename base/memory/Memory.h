// The one allocation layer of the program.  When the heap refuses a request
// the registered memory holders are asked to give memory back in growing
// amounts before an out-of-memory handler decides what happens.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// What an out-of-memory handler is told.  Byte counts are full width: on a
// 64-bit system requests and free memory may pass 4 GB.
struct OutOfMemoryInfo {
    std::size_t requestedBytes;  // 0 when the failure happened while freeing
    std::size_t availableBytes;  // Memory::availableBytes() at the failure
};

// Non-zero asks for another attempt.
using OutOfMemoryHandler = int (*)(OutOfMemoryInfo* info);

class Memory {
public:
    // The heap's granularity: release amounts are whole multiples of it.
    static constexpr std::size_t Granularity = 1048576;

    // Null for size 0.  With single set: one heap attempt, null on failure,
    // no holders and no handler.  Otherwise never null for a non-zero size:
    // memory, std::bad_alloc from the handler, or the end of the process.
    static void* allocate(std::size_t size, bool single = false);
    // Null is ignored.
    static void free(void* p);
    // Size 0 frees p and returns null.  With noHandler set the result may be
    // null (after the holders were asked); the caller then keeps p.
    static void* reallocate(void* p, std::size_t size, bool noHandler);

    // The amount that release step 1..5 asks the holders for when a request
    // of size bytes fails: step times the request padded to whole megabytes,
    // every bit set for step 5 (and when the product does not fit).
    static std::uint32_t releaseAmount(std::size_t size, int step);

    // Gives free heap memory back to the system.
    static void compactHeap();

    // Installs the handler and returns the previous one (null allowed).
    static OutOfMemoryHandler setOutOfMemoryHandler(OutOfMemoryHandler handler);
    // The handler installed now, null while there is none.
    static OutOfMemoryHandler installedOutOfMemoryHandler();
    // 0 without a handler, else 1 when the handler asks for a retry and 0
    // when not.  std::bad_alloc from the handler goes on; anything else it
    // throws ends the process.
    static int callOutOfMemoryHandler(OutOfMemoryInfo* info);
    // The throwing handler: std::bad_alloc on the thrower thread (see
    // ThrowOnOutOfMemory); elsewhere a pause of 1000 ms and a retry.
    static int outOfMemoryHandler(OutOfMemoryInfo* info);

    // The pause of outOfMemoryHandler; tests shorten it.  Returns the
    // previous function; null puts the real sleep back.
    using PauseFunction = void (*)(std::uint32_t milliseconds);
    static PauseFunction setOutOfMemoryPause(PauseFunction pause);

    // Free physical or address space, whichever is smaller, plus what is free
    // inside the heap.
    static std::size_t availableBytes();
    static std::size_t usedBytes();
    // The heap's highest footprint has reached 90 % of available + used.
    static bool isLow();

    // The bodies of the global operators, for the one executable that
    // replaces them (see GlobalOperators.h).  A size of 0 is served as 1
    // byte, because operator new must give a distinct non-null pointer.
    static void* operatorNew(std::size_t size);
    static void* operatorNewNothrow(std::size_t size) noexcept;
    static void operatorDelete(void* p) noexcept;
};

// Scoped installer of the throwing handler: records the calling thread as the
// thrower thread and puts the previous handler back when it ends.  Running
// out of memory on that thread then throws std::bad_alloc, while other
// threads wait for it to give its memory back.
class ThrowOnOutOfMemory {
public:
    ThrowOnOutOfMemory();
    ~ThrowOnOutOfMemory();
    ThrowOnOutOfMemory(const ThrowOnOutOfMemory&) = delete;
    ThrowOnOutOfMemory& operator=(const ThrowOnOutOfMemory&) = delete;

private:
    OutOfMemoryHandler previous_;
};

}  // namespace os
