// Counts every allocation of a test program: the global operators new and
// delete, replaced here, and the heap beneath os::Memory, for the tests that
// show a steady state allocates nothing.  The replacement makes this a header
// for exactly one source file of a test program of its own (its area's
// OWN_PROCESS folder); nothing else includes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/memory/Heap.h"

namespace os::testing {

namespace counted {
inline std::atomic<bool> counting{false};
inline std::atomic<std::uint64_t> allocations{0};

inline void note() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void* allocate(std::size_t size) {
    note();
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace counted

// Puts a counting heap in front of the default heap while it lives.
class CountingHeapScope final : public Heap {
public:
    CountingHeapScope() : under_(Heap::defaultHeap()), previous_(Heap::install(this)) {}
    ~CountingHeapScope() { Heap::install(previous_); }
    CountingHeapScope(const CountingHeapScope&) = delete;
    CountingHeapScope& operator=(const CountingHeapScope&) = delete;

    void* allocate(std::size_t size) override {
        counted::note();
        return under_.allocate(size);
    }
    void free(void* p) override { under_.free(p); }
    void* reallocate(void* p, std::size_t size) override {
        counted::note();
        return under_.reallocate(p, size);
    }
    void trim(std::size_t pad) override { under_.trim(pad); }
    HeapStatistics statistics() const override { return under_.statistics(); }

private:
    Heap& under_;
    Heap* previous_;
};

// Counts the allocations of the process from its construction to its end.
class CountingScope {
public:
    CountingScope() {
        counted::allocations = 0;
        counted::counting = true;
    }
    ~CountingScope() { counted::counting = false; }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    std::uint64_t count() const { return counted::allocations.load(); }
};

}  // namespace os::testing

void* operator new(std::size_t size) {
    void* p = os::testing::counted::allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    void* p = os::testing::counted::allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return os::testing::counted::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return os::testing::counted::allocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
