// A frame in steady state allocates nothing: every buffer the context and
// the polyline pool fill keeps its capacity from one frame to the next.
// This test program counts every allocation of the process, through the
// global operators (replaced here, in this program only) and through the
// heap beneath os::Memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/memory/Heap.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/ViewFixtures.h"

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

namespace render {

namespace {

// The default heap with a count of what is asked of it while counting.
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

// A draw state that only counts the frames it sees.
class FrameCountingState final : public MapDrawState {
public:
    void clearBatches() override {}
    void beginFrame(MapRenderContext&) override { ++frames; }
    void detachContext() override {}
    std::uint32_t currentKey() const override { return 0; }
    void selectKey(std::uint32_t) override {}
    bool hasActiveScene() const override { return false; }
    void setupScene() override {}
    std::int32_t drawBatches(std::int32_t) override { return 0; }
    void endFrame(std::int32_t) override {}
    std::uint32_t flags() const override { return 0; }
    std::int32_t frames = 0;
};

class CountingScope {
public:
    CountingScope() {
        allocations = 0;
        counting = true;
    }
    ~CountingScope() { counting = false; }
};

TEST(MapRenderContextAllocations, AnEmptyFrameAfterTheFirstAllocatesNothing) {
    CountingHeap heap(os::Heap::defaultHeap());
    os::Heap* previous = os::Heap::install(&heap);
    {
        testing::FixedUnits units;
        graphics::Bitmap page(480, 272);
        const FrameScreen screen{480, 272, 0};
        FrameCountingState state;
        MapRenderContext ctx(screen, nullptr, &units, nullptr, false);
        const MapViewport view = testing::calibratedView();

        const auto frame = [&] {
            ctx.begin(&page, screenRectOf(screen), view, nullptr, screen, &state, true, true);
            ctx.beginDraw();
            ctx.endFrame();
        };
        frame();
        std::uint64_t counted = 0;
        {
            CountingScope scope;
            frame();
            frame();
            counted = allocations.load();
        }
        EXPECT_EQ(counted, 0u);
        EXPECT_EQ(state.frames, 3);

        // The counter sees what a frame would allocate.
        {
            CountingScope scope;
            os::Vector<os::Point> grown;
            grown.resize(10);
            counted = allocations.load();
        }
        EXPECT_GT(counted, 0u);
    }
    os::Heap::install(previous);
}

}  // namespace

}  // namespace render
