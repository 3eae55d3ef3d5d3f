#include "base/memory/Memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/MemoryPressure.h"
#include "base/testing/RecordingHolders.h"
#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

using testing::RecordingHolders;
using testing::RefusingHeap;
using testing::ReleaseCall;

constexpr std::uint32_t MB = 1048576;

// Handler that counts its calls, remembers what it was told and answers with
// a set value; a test may also let it end the refusals.
struct HandlerProbe {
    static inline std::atomic<int> calls{0};
    static inline OutOfMemoryInfo lastInfo{};
    static inline int answer = 0;
    static inline RefusingHeap* heapToRelent = nullptr;

    static int handler(OutOfMemoryInfo* info) {
        ++calls;
        lastInfo = *info;
        if (heapToRelent) heapToRelent->refuseAll(false);
        return answer;
    }
};

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MemoryPressure::instance().holderCount(), 0u)
            << "these tests expect to own the memory registry";
        HandlerProbe::calls = 0;
        HandlerProbe::lastInfo = {};
        HandlerProbe::answer = 0;
        HandlerProbe::heapToRelent = nullptr;
        previousHandler_ = Memory::setOutOfMemoryHandler(&HandlerProbe::handler);
        releasesBefore_ = MemoryPressure::instance().releaseCount();
    }
    void TearDown() override { Memory::setOutOfMemoryHandler(previousHandler_); }

    int releasesSinceSetUp() const { return MemoryPressure::instance().releaseCount() - releasesBefore_; }

    OutOfMemoryHandler previousHandler_ = nullptr;
    int releasesBefore_ = 0;
};

TEST(MemoryReleaseAmount, PadsEachStepToWholeMegabytes) {
    struct Case {
        std::size_t size;
        int step;
        std::uint32_t amount;
    };
    const Case cases[] = {
        {100, 1, 1 * MB},
        {100, 2, 2 * MB},
        {100, 3, 3 * MB},
        {100, 4, 4 * MB},
        {100, 5, 0xFFFFFFFFu},
        {MB, 1, MB},
        {MB, 4, 4 * MB},
        {MB + 1, 1, 2 * MB},
        {MB + 1, 3, 6 * MB},
        {1000 * MB, 4, 4000 * MB},
        {1000 * MB, 5, 0xFFFFFFFFu},
        // Amounts that do not fit 32 bits ask for everything.
        {1100 * MB, 4, 0xFFFFFFFFu},
        {std::size_t(1) << 40, 1, 0xFFFFFFFFu},
        {~std::size_t(0), 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Memory::releaseAmount(c.size, c.step), c.amount) << "size " << c.size << " step " << c.step;
}

TEST_F(MemoryTest, ZeroSizeAndNullNeverReachTheHeap) {
    RefusingHeap heap;
    EXPECT_EQ(Memory::allocate(0), nullptr);
    EXPECT_EQ(Memory::allocate(0, true), nullptr);
    Memory::free(nullptr);
    EXPECT_EQ(heap.requests(), 0u);
    EXPECT_EQ(releasesSinceSetUp(), 0);
}

TEST_F(MemoryTest, FailureAfterTwoStepsAsksForOneThenTwoMegabytes) {
    RecordingHolders holders;
    holders.add(0);
    RefusingHeap heap;
    heap.refuseNext(2);  // the first attempt and the retry after step 1

    void* p = Memory::allocate(100);
    ASSERT_NE(p, nullptr);
    // A holder that gives nothing is asked again in the walk's second pass.
    EXPECT_EQ(holders.calls(),
              (std::vector<ReleaseCall>{{0, 1 * MB}, {0, 1 * MB}, {0, 2 * MB}, {0, 2 * MB}}));
    EXPECT_EQ(releasesSinceSetUp(), 2);
    EXPECT_EQ(HandlerProbe::calls, 0);
    Memory::free(p);
}

TEST_F(MemoryTest, AfterFiveFruitlessStepsTheHandlerDecidesAndRetriesPlainly) {
    RefusingHeap heap;
    // First attempt, five retries, and the plain attempt after the first
    // handler call fail; the one after the second call succeeds.
    heap.refuseNext(7);
    HandlerProbe::answer = 1;

    void* p = Memory::allocate(3000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(releasesSinceSetUp(), 5);  // the handler's retries ask no holders
    EXPECT_EQ(HandlerProbe::calls, 2);
    EXPECT_EQ(HandlerProbe::lastInfo.requestedBytes, 3000u);
    EXPECT_GT(HandlerProbe::lastInfo.availableBytes, 0u);
    EXPECT_EQ(heap.requests(), 8u);
    Memory::free(p);
}

TEST_F(MemoryTest, AllFiveStepsAskTheHoldersInGrowingAmounts) {
    RecordingHolders holders;
    holders.add(0);
    RefusingHeap heap;
    heap.refuseAll(true);
    HandlerProbe::answer = 1;
    HandlerProbe::heapToRelent = &heap;

    void* p = Memory::allocate(2 * MB + 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(holders.calls(), (std::vector<ReleaseCall>{{0, 3 * MB},
                                                         {0, 3 * MB},
                                                         {0, 6 * MB},
                                                         {0, 6 * MB},
                                                         {0, 9 * MB},
                                                         {0, 9 * MB},
                                                         {0, 12 * MB},
                                                         {0, 12 * MB},
                                                         {0, 0xFFFFFFFFu},
                                                         {0, 0xFFFFFFFFu}}));
    EXPECT_EQ(HandlerProbe::calls, 1);
    Memory::free(p);
}

TEST_F(MemoryTest, SingleAttemptLeavesTheCachesAlone) {
    RecordingHolders holders;
    holders.add(0, 100 * MB);
    RefusingHeap heap;
    heap.refuseAll(true);

    EXPECT_EQ(Memory::allocate(64, true), nullptr);
    EXPECT_EQ(Memory::operatorNewNothrow(64), nullptr);
    EXPECT_TRUE(holders.calls().empty());
    EXPECT_EQ(releasesSinceSetUp(), 0);
    EXPECT_EQ(HandlerProbe::calls, 0);
}

TEST_F(MemoryTest, ReallocateWithoutHandlerStillEmptiesTheCachesAndKeepsTheBlock) {
    auto* block = static_cast<char*>(Memory::allocate(16));
    std::memcpy(block, "kept intact", 12);
    RecordingHolders holders;
    holders.add(0);
    {
        RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_EQ(Memory::reallocate(block, 5000, true), nullptr);
    }
    EXPECT_EQ(holders.calls(), (std::vector<ReleaseCall>{{0, 1 * MB},
                                                         {0, 1 * MB},
                                                         {0, 2 * MB},
                                                         {0, 2 * MB},
                                                         {0, 3 * MB},
                                                         {0, 3 * MB},
                                                         {0, 4 * MB},
                                                         {0, 4 * MB},
                                                         {0, 0xFFFFFFFFu},
                                                         {0, 0xFFFFFFFFu}}));
    EXPECT_EQ(HandlerProbe::calls, 0);
    EXPECT_STREQ(block, "kept intact");
    Memory::free(block);
}

TEST_F(MemoryTest, ReallocateWithHandlerRetriesThroughTheReleaseStepsAgain) {
    auto* block = static_cast<char*>(Memory::allocate(8));
    std::memcpy(block, "abcdefg", 8);
    RefusingHeap heap;
    // The first reallocate fails six times; the handler's plain attempt (a
    // reallocate without handler) fails once more and succeeds after its own
    // first release step.
    heap.refuseNext(7);
    HandlerProbe::answer = 1;

    auto* grown = static_cast<char*>(Memory::reallocate(block, 4096, false));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "abcdefg");
    EXPECT_EQ(HandlerProbe::calls, 1);
    EXPECT_EQ(releasesSinceSetUp(), 6);
    EXPECT_EQ(Memory::reallocate(grown, 0, false), nullptr);  // frees
}

TEST_F(MemoryTest, ReallocateOfNullAllocates) {
    void* p = Memory::reallocate(nullptr, 32, true);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 32);
    Memory::free(p);
}

TEST_F(MemoryTest, ExhaustionEndsTheProcessWithCodeThree) {
    struct Case {
        const char* name;
        OutOfMemoryHandler handler;
    };
    const Case cases[] = {
        {"no handler", nullptr},
        {"handler refusing a retry",
         [](OutOfMemoryInfo* info) {
             std::fprintf(stderr, "told %zu\n", info->requestedBytes);
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                RefusingHeap heap;
                heap.refuseAll(true);
                Memory::setOutOfMemoryHandler(c.handler);
                Memory::allocate(777);
            },
            ::testing::ExitedWithCode(3), c.handler ? "told 777" : "");
    }
}

TEST_F(MemoryTest, ForeignExceptionFromAHolderTellsTheHandlerAndEndsTheProcess) {
    EXPECT_EXIT(
        {
            RecordingHolders holders;
            holders.add(0);
            holders.setAction(0, [](std::uint32_t) -> std::uint32_t {
                throw std::runtime_error("holder broke");
            });
            Memory::setOutOfMemoryHandler([](OutOfMemoryInfo* info) {
                std::fprintf(stderr, "told %zu\n", info->requestedBytes);
                return 1;
            });
            RefusingHeap heap;
            heap.refuseAll(true);
            Memory::allocate(4321);
        },
        ::testing::ExitedWithCode(3), "told 4321");
}

TEST_F(MemoryTest, BadAllocFromAHolderPassesThrough) {
    RecordingHolders holders;
    holders.add(0);
    holders.setAction(0, [](std::uint32_t) -> std::uint32_t { throw std::bad_alloc(); });
    RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_THROW(Memory::allocate(10), std::bad_alloc);
    EXPECT_EQ(HandlerProbe::calls, 0);
    // The walk was left cleanly: the next release works.
    holders.setAction(0, [](std::uint32_t) -> std::uint32_t { return 5; });
    EXPECT_EQ(MemoryPressure::instance().release(1), 5u);
}

std::atomic<int> gPauses{0};
std::atomic<std::uint32_t> gPauseLength{0};
RefusingHeap* gHeapForPause = nullptr;

TEST_F(MemoryTest, ThrowOnOutOfMemoryThrowsOnItsThreadAndRetriesElsewhere) {
    RefusingHeap heap;
    Memory::PauseFunction previousPause = Memory::setOutOfMemoryPause([](std::uint32_t ms) {
        gPauseLength = ms;
        // The thrower gave its memory back meanwhile.
        if (++gPauses == 2) gHeapForPause->refuseAll(false);
    });
    gHeapForPause = &heap;
    gPauses = 0;
    {
        ThrowOnOutOfMemory throwing;
        heap.refuseAll(true);
        try {
            Memory::allocate(100);
            ADD_FAILURE() << "no exception on the thrower thread";
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
        EXPECT_EQ(gPauses, 0);

        void* fromOtherThread = nullptr;
        std::thread other([&] { fromOtherThread = Memory::allocate(100); });
        other.join();
        EXPECT_NE(fromOtherThread, nullptr);
        EXPECT_EQ(gPauses, 2);
        EXPECT_EQ(gPauseLength, 1000u);
        Memory::free(fromOtherThread);
    }
    // The previous handler is back.
    EXPECT_EQ(Memory::setOutOfMemoryHandler(&HandlerProbe::handler), &HandlerProbe::handler);
    Memory::setOutOfMemoryPause(previousPause);
}

TEST_F(MemoryTest, CallOutOfMemoryHandlerNormalisesTheAnswer) {
    OutOfMemoryInfo info{1, 2};
    Memory::setOutOfMemoryHandler(nullptr);
    EXPECT_EQ(Memory::callOutOfMemoryHandler(&info), 0);
    Memory::setOutOfMemoryHandler([](OutOfMemoryInfo*) { return 42; });
    EXPECT_EQ(Memory::callOutOfMemoryHandler(&info), 1);
    Memory::setOutOfMemoryHandler([](OutOfMemoryInfo*) { return 0; });
    EXPECT_EQ(Memory::callOutOfMemoryHandler(&info), 0);
    Memory::setOutOfMemoryHandler([](OutOfMemoryInfo*) -> int { throw std::bad_alloc(); });
    EXPECT_THROW(Memory::callOutOfMemoryHandler(&info), std::bad_alloc);
    EXPECT_EXIT(
        {
            Memory::setOutOfMemoryHandler([](OutOfMemoryInfo*) -> int { throw std::runtime_error("x"); });
            Memory::callOutOfMemoryHandler(&info);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(MemoryTest, OperatorNewFormsServeZeroBytesAndDeleteIgnoresNull) {
    void* p = Memory::operatorNew(0);
    void* q = Memory::operatorNew(0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, q);
    Memory::operatorDelete(p);
    Memory::operatorDelete(q);
    Memory::operatorDelete(nullptr);
}

TEST(MemoryStatistics, UsedBytesFollowTheDefaultHeap) {
    const std::size_t before = Memory::usedBytes();
    void* p = Memory::allocate(3 * MB);
    const std::size_t usable = malloc_usable_size(p);
    EXPECT_EQ(Memory::usedBytes(), before + usable);
    EXPECT_GE(Heap::defaultHeap().statistics().highestFootprint, before + usable);
    p = Memory::reallocate(p, 5 * MB, false);
    EXPECT_EQ(Memory::usedBytes(), before + malloc_usable_size(p));
    Memory::free(p);
    EXPECT_EQ(Memory::usedBytes(), before);
    EXPECT_GT(Memory::availableBytes(), 0u);
}

TEST(MemoryStatistics, CompactHeapTrimsTheHeap) {
    RefusingHeap heap;
    Memory::compactHeap();
    EXPECT_EQ(heap.trims(), 1u);
}

TEST(MemoryStatistics, LowWhenTheFootprintReachesNinetyPercent) {
    RefusingHeap heap;
    HeapStatistics s;
    s.allocatedBytes = 512 * std::size_t(MB);
    s.freeBytes = 0;
    // The system's free memory moves a little between calls; stay well clear
    // of the line on either side.
    const double total = double(Memory::availableBytes()) + double(s.allocatedBytes);
    s.highestFootprint = std::size_t(0.95 * total);
    heap.setStatistics(s);
    EXPECT_TRUE(Memory::isLow());
    s.highestFootprint = std::size_t(0.85 * total);
    heap.setStatistics(s);
    EXPECT_FALSE(Memory::isLow());
}

}  // namespace
}  // namespace os
