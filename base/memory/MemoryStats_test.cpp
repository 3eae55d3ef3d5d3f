#include "base/memory/MemoryStats.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/memory/Heap.h"
#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

using testing::RefusingHeap;

TEST(MemoryStats, AvailableIsTheSmallerSystemFigurePlusTheHeapsFreeBytes) {
    struct Case {
        std::uint64_t physical, virtualSpace;
        std::size_t heapFree;
        std::size_t available;
    };
    const Case cases[] = {
        {5000000, 30000000, 200000, 5200000},
        {30000000, 5000000, 200000, 5200000},
        {7000000, 7000000, 0, 7000000},
        // Beyond 4 GB the full-width figure keeps every byte.
        {std::uint64_t(6) << 30, std::uint64_t(1) << 46, 1, (std::size_t(6) << 30) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.physical);
        EXPECT_EQ(MemoryStats::availableFrom(c.physical, c.virtualSpace, c.heapFree), c.available);
    }
}

TEST(MemoryStats, TheFiguresComeFromTheCurrentHeapAndWrapAtThirtyTwoBits) {
    RefusingHeap heap;
    HeapStatistics s;
    s.allocatedBytes = (std::size_t(5) << 32) + 123456;
    heap.setStatistics(s);
    EXPECT_EQ(MemoryStats::usedBytes(), s.allocatedBytes);
    EXPECT_EQ(MemoryStats::used(), 123456u);
    EXPECT_EQ(Memory::usedBytes(), s.allocatedBytes);

    // The system's free memory moves between calls: only the heap's share
    // can be pinned, and it must be counted in.
    s.freeBytes = std::size_t(1) << 40;
    heap.setStatistics(s);
    EXPECT_GE(MemoryStats::availableBytes(), s.freeBytes);
    EXPECT_GE(Memory::availableBytes(), s.freeBytes);
}

}  // namespace
}  // namespace os
