#include "base/memory/Heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace os {

namespace {

// malloc with byte counters.  Large blocks are served by glibc from their own
// mappings (above its mmap threshold), which is what the device heap did
// through its large-block hooks.
class DefaultHeap final : public Heap {
public:
    constexpr DefaultHeap() = default;

    void* allocate(std::size_t size) override {
        void* p = std::malloc(size);
        if (p) added(malloc_usable_size(p));
        return p;
    }

    void free(void* p) override {
        if (!p) return;
        allocated_.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
        std::free(p);
    }

    void* reallocate(void* p, std::size_t size) override {
        const std::size_t before = p ? malloc_usable_size(p) : 0;
        void* q = std::realloc(p, size);
        if (!q) return nullptr;
        allocated_.fetch_sub(before, std::memory_order_relaxed);
        added(malloc_usable_size(q));
        return q;
    }

    void trim(std::size_t pad) override { malloc_trim(pad); }

    HeapStatistics statistics() const override {
        HeapStatistics s;
        s.allocatedBytes = allocated_.load(std::memory_order_relaxed);
        s.highestFootprint = highest_.load(std::memory_order_relaxed);
        const struct mallinfo2 info = mallinfo2();
        s.freeBytes = info.fordblks;
        return s;
    }

private:
    void added(std::size_t bytes) {
        const std::size_t now = allocated_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        std::size_t highest = highest_.load(std::memory_order_relaxed);
        while (now > highest && !highest_.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
        }
    }

    std::atomic<std::size_t> allocated_{0};
    std::atomic<std::size_t> highest_{0};
};

// Constant-initialised and never destroyed, so memory can be freed from any
// static destructor.
constinit DefaultHeap gDefaultHeap;
constinit std::atomic<Heap*> gCurrentHeap{&gDefaultHeap};

}  // namespace

Heap& Heap::current() { return *gCurrentHeap.load(std::memory_order_acquire); }

Heap& Heap::defaultHeap() { return gDefaultHeap; }

Heap* Heap::install(Heap* heap) {
    return gCurrentHeap.exchange(heap ? heap : &gDefaultHeap, std::memory_order_acq_rel);
}

}  // namespace os
