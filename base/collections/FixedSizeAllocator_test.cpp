#include "base/collections/FixedSizeAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/collections/ChunkAllocator.h"
#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

TEST(FixedSizeAllocator, ChunksDoubleFromThirtyTwoUpToTheMaximum) {
    FixedSizeAllocator allocator(12, 4096);
    // A chunk opens where the total grows, by the chunk's capacity, and its
    // slots lie back to back.  The addresses alone cannot mark where a chunk
    // begins: the heap may place a new chunk right after the one before.
    std::vector<std::uint32_t> capacities;
    std::vector<std::uint32_t> served;
    unsigned char* previous = nullptr;
    for (int i = 0; i < 32 + 64 + 128 + 256 + 512 + 1024 + 2048 + 4096 + 4096 + 1; ++i) {
        const std::uint32_t before = allocator.total();
        auto* p = static_cast<unsigned char*>(allocator.allocate());
        ASSERT_NE(p, nullptr);
        if (allocator.total() != before) {
            capacities.push_back(allocator.total() - before);
            served.push_back(0);
        } else {
            ASSERT_FALSE(served.empty()) << "the first slot opened no chunk";
            ASSERT_EQ(p, previous + 12) << "slot " << i;
        }
        ++served.back();
        previous = p;
    }
    const std::vector<std::uint32_t> full{32, 64, 128, 256, 512, 1024, 2048, 4096, 4096};
    std::vector<std::uint32_t> expected = full;
    expected.push_back(4096);
    EXPECT_EQ(capacities, expected);
    // Every chunk but the last was filled before the next one opened.
    served.pop_back();
    EXPECT_EQ(served, full);
    EXPECT_EQ(allocator.chunkCapacity(), 4096u);

    allocator.freeAll();
    EXPECT_EQ(allocator.total(), 0u);
    auto* first = static_cast<unsigned char*>(allocator.allocate());
    for (int i = 1; i < 32; ++i) EXPECT_EQ(allocator.allocate(), first + 12 * i);
    EXPECT_EQ(allocator.total(), 32u);
    allocator.allocate();
    EXPECT_EQ(allocator.total(), 96u);
}

TEST(FixedSizeAllocator, RefusedChunkLeavesTheAllocatorAsItWas) {
    FixedSizeAllocator allocator(16, 4096);
    for (int i = 0; i < 32; ++i) allocator.allocate();
    {
        testing::RefusingHeap heap;
        heap.refuseAbove(sizeof(void*) * 4);  // the header passes, the data block not
        ThrowOnOutOfMemory throwing;
        EXPECT_THROW(allocator.allocate(), std::bad_alloc);
    }
    EXPECT_EQ(allocator.total(), 32u);
    EXPECT_EQ(allocator.chunkCapacity(), 32u);
    // The next request opens the 64-element chunk; every slot lies inside it.
    auto* first = static_cast<unsigned char*>(allocator.allocate());
    for (int i = 1; i < 64; ++i) {
        auto* p = static_cast<unsigned char*>(allocator.allocate());
        ASSERT_EQ(p, first + 16 * i);
        std::memset(p, 0xAB, 16);
    }
    EXPECT_EQ(allocator.total(), 96u);
}

TEST(FixedSizeAllocator, SmallMaximumCapsTheFirstChunk) {
    FixedSizeAllocator allocator(8, 20);
    allocator.allocate();
    EXPECT_EQ(allocator.total(), 20u);
}

TEST(FixedSizeAllocator, ChunkCapacitiesDoubleFromThirtyTwoAndStopAtAnyMaximum) {
    struct Case {
        std::uint32_t elementSize;
        std::uint32_t maximum;
        std::vector<std::uint32_t> chunks;
    };
    const Case cases[] = {
        {12, 4096, {32, 64, 128, 256, 512, 1024, 2048, 4096, 4096}},
        {8, 64, {32, 64, 64, 64}},
        {4, 100, {32, 64, 100, 100}},
        {16, 32, {32, 32, 32}},
        {1, 16, {16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        FixedSizeAllocator allocator(c.elementSize, c.maximum);
        // Twice: freeAll starts the doubling again.
        for (int round = 0; round < 2; ++round) {
            std::vector<std::uint32_t> chunks;
            std::uint32_t served = 0;
            for (std::uint32_t want : c.chunks) served += want;
            for (std::uint32_t i = 0; i < served; ++i) {
                const std::uint32_t before = allocator.total();
                ASSERT_NE(allocator.allocate(), nullptr);
                if (allocator.total() != before) chunks.push_back(allocator.total() - before);
            }
            EXPECT_EQ(chunks, c.chunks);
            EXPECT_LE(allocator.chunkCapacity(), c.maximum);
            allocator.freeAll();
            EXPECT_EQ(allocator.total(), 0u);
        }
    }
}

TEST(FixedSizeAllocator, TypedFormConstructsAndDestroysItsElements) {
    {
        TypedFixedSizeAllocator<std::string> allocator(sizeof(std::string), 64);
        for (int i = 0; i < 100; ++i) {
            auto* s = static_cast<std::string*>(allocator.allocate());
            EXPECT_TRUE(s->empty());
            // Heap-sized text: a missing destructor shows up as a leak.
            s->assign(64, char('a' + i % 26));
        }
        allocator.freeAll();
        auto* fresh = static_cast<std::string*>(allocator.allocate());
        EXPECT_TRUE(fresh->empty());
        fresh->assign(100, 'z');
    }
    // Another element size: plain slots, no construction.
    TypedFixedSizeAllocator<std::string> raw(sizeof(std::string) + 8, 64);
    EXPECT_NE(raw.allocate(), nullptr);
}

TEST(ChunkAllocator, BuiltInPageServesTheFirstItems) {
    ChunkAllocator allocator(20);
    const auto* self = reinterpret_cast<const unsigned char*>(&allocator);
    for (int i = 0; i < 203; ++i) {
        auto* p = static_cast<unsigned char*>(allocator.allocate());
        EXPECT_TRUE(p >= self && p < self + sizeof allocator) << "item " << i;
    }
    EXPECT_EQ(allocator.bytesOwned(), ChunkAllocator::PageBytes);
    auto* outside = static_cast<unsigned char*>(allocator.allocate());
    EXPECT_FALSE(outside >= self && outside < self + sizeof allocator);
    EXPECT_EQ(allocator.bytesOwned(), 2 * ChunkAllocator::PageBytes);
    EXPECT_EQ(allocator.bytesHandedOut(), 204u * 20);

    EXPECT_EQ(allocator.reset(), ChunkAllocator::PageBytes);
    EXPECT_EQ(allocator.bytesOwned(), ChunkAllocator::PageBytes);
    EXPECT_EQ(allocator.bytesHandedOut(), 0u);
    auto* again = static_cast<unsigned char*>(allocator.allocate());
    EXPECT_TRUE(again >= self && again < self + sizeof allocator);
}

TEST(ChunkAllocator, ReturnedItemsAreReusedLastInFirstOut) {
    ChunkAllocator allocator(16);
    void* a = allocator.allocate();
    void* b = allocator.allocate();
    allocator.free(a);
    allocator.free(b);
    EXPECT_EQ(allocator.allocate(), b);
    EXPECT_EQ(allocator.allocate(), a);
    EXPECT_EQ(allocator.bytesHandedOut(), 4u * 16);
}

TEST(ChunkAllocator, ManyPagesAreAllFreed) {
    ChunkAllocator allocator(100);
    for (int i = 0; i < 1000; ++i) static_cast<char*>(allocator.allocate())[99] = 1;
    const std::size_t pages = (1000 + 39) / 40;  // 40 items of 100 bytes per page
    EXPECT_EQ(allocator.bytesOwned(), pages * ChunkAllocator::PageBytes);
    EXPECT_EQ(allocator.reset(), (pages - 1) * ChunkAllocator::PageBytes);
}

}  // namespace
}  // namespace os
