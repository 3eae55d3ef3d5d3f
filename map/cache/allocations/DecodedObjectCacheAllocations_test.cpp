// Drawing a frame again over cached rows allocates nothing: the lookups, the
// reads and the updates of the rows, and a level visit with an unmoved view,
// only touch storage the cache already holds.  This test program counts every
// allocation of the process, through the global operators (replaced here, in
// this program only) and through the heap beneath os::Memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/memory/Heap.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/testing/PlainRenderContext.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::uint64_t> allocations{0};

void* allocateCounted(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = allocateCounted(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    void* p = allocateCounted(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateCounted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateCounted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace map {
namespace {

class CountingHeap final : public os::Heap {
public:
    explicit CountingHeap(os::Heap& under) : under_(under) {}
    void* allocate(std::size_t size) override {
        note();
        return under_.allocate(size);
    }
    void free(void* p) override { under_.free(p); }
    void* reallocate(void* p, std::size_t size) override {
        note();
        return under_.reallocate(p, size);
    }
    void trim(std::size_t pad) override { under_.trim(pad); }
    os::HeapStatistics statistics() const override { return under_.statistics(); }

private:
    static void note() {
        if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    }
    os::Heap& under_;
};

class ClipContext final : public testing::PlainRenderContext {
public:
    os::Rect clipRect() const override { return view.visible; }
};

TEST(DecodedObjectCacheAllocationsTest, ASecondFrameOverCachedRowsAllocatesNothing) {
    CountingHeap heap(os::Heap::defaultHeap());
    os::Heap* previous = os::Heap::install(&heap);

    DecodedObjectCache cache;
    ClipContext frame;
    frame.view.visible = os::Rect{0, 0, 1000, 1000};
    std::uint64_t counted = 0;
    {
        ASSERT_TRUE(cache.init());
        cache.beginLevel(frame, 3);
        // The first frame decodes: leaves and group objects with blocks.
        for (std::uint32_t i = 0; i < 300; ++i) {
            os::Point* points = nullptr;
            ASSERT_TRUE(cache.addRow(i * 64, 6, points));
            cache.fillRow(1, 2, false, false, 40,
                          os::Rect{static_cast<std::int32_t>(i), 0, static_cast<std::int32_t>(i) + 1, 1}, -1);
            CachedObjectFields object;
            object.pointCount = 4;
            object.height = 2;
            std::int32_t row =
                cache.insertForDraw(DecodedObjectCache::groupObjectKey(i * 64, 1, true), object, true);
            ASSERT_NE(row, DecodedObjectCache::kNoRow);
            std::uint16_t* block = cache.allocBlock(row, 8);
            ASSERT_NE(block, nullptr);
            block[0] = 1;
            block[2] = 4;
            object.box = os::Rect{static_cast<std::int32_t>(i), 0, static_cast<std::int32_t>(i) + 1, 1};
            cache.updateRowForDraw(row, object);
        }

        // Second frame: the same view, everything found in the cache.
        counting = true;
        cache.beginLevel(frame, 3);
        std::uint32_t found = 0;
        for (std::uint32_t i = 0; i < 300; ++i) {
            CachedLeaf leaf;
            found += cache.find(i * 64, leaf) ? 1 : 0;
            CachedObjectFields object;
            std::int32_t row = cache.findForDraw(DecodedObjectCache::groupObjectKey(i * 64, 1, true), object);
            found += row != DecodedObjectCache::kNoRow ? 1 : 0;
            cache.updateRowForDraw(row, object);
            CachedObjectFields label;
            found += cache.find(DecodedObjectCache::groupObjectKey(i * 64, 1, true), label) == row ? 1 : 0;
            cache.updateRow(row, label);
        }
        counting = false;
        counted = allocations.exchange(0);
        EXPECT_EQ(found, 900u);
    }
    os::Heap::install(previous);
    EXPECT_EQ(counted, 0u);
}

}  // namespace
}  // namespace map
