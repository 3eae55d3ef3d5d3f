#include "base/collections/BudgetedBlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/collections/FixedSizeAllocator.h"
#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

std::vector<std::uint32_t> contents(BudgetedBlockCache<std::uint32_t>& cache, std::uint32_t key) {
    auto* entry = cache.lookup(key);
    if (entry == nullptr) return {};
    return std::vector<std::uint32_t>(entry->block, entry->block + entry->count);
}

// Which of the keys are cached (the lookups make them the most recent).
std::vector<std::uint32_t> present(BudgetedBlockCache<std::uint32_t>& cache,
                                   std::vector<std::uint32_t> keys) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t k : keys)
        if (cache.lookup(k) != nullptr) found.push_back(k);
    return found;
}

TEST(BudgetedBlockCache, EvictsLeastRecentlyUsedArraysToFitTheBudget) {
    BudgetedBlockCache<std::uint32_t> cache(16, 32);
    const std::uint32_t a[] = {1, 2, 3};
    const std::uint32_t b[] = {4, 5, 6, 7, 8};
    ASSERT_NE(cache.insert(10, a, 3), nullptr);
    // 12 + 20 = 32 bytes: the budget is filled exactly, nothing goes.
    ASSERT_NE(cache.insert(11, b, 5), nullptr);
    EXPECT_EQ(cache.usedBytes(), 32u);
    EXPECT_EQ(cache.count(), 2u);

    // A hit protects 10: the next insertion takes 11.
    EXPECT_EQ(contents(cache, 10), (std::vector<std::uint32_t>{1, 2, 3}));
    const std::uint32_t c[] = {9};
    ASSERT_NE(cache.insert(12, c, 1), nullptr);
    EXPECT_EQ(cache.lookup(11), nullptr);
    EXPECT_EQ(cache.usedBytes(), 16u);
    EXPECT_EQ(contents(cache, 12), (std::vector<std::uint32_t>{9}));

    // Larger than the whole budget: everything goes and nothing is stored.
    std::vector<std::uint32_t> big(9, 7);
    EXPECT_EQ(cache.insert(13, big.data(), 9), nullptr);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(present(cache, {10, 12, 13}), std::vector<std::uint32_t>{});
}

template <std::size_t N>
struct Element {
    std::uint8_t bytes[N];
};

// The same budget rules for every element size: a budget of ten elements.
template <class T>
void checkBudgetEdges() {
    SCOPED_TRACE(sizeof(T));
    constexpr std::uint32_t size = sizeof(T);
    std::vector<T> source(11);
    for (std::size_t i = 0; i < source.size(); ++i) std::memset(&source[i], int(i + 1), size);
    BudgetedBlockCache<T> cache(16, 10 * size);
    struct Step {
        const char* name;
        std::uint32_t key;
        std::uint32_t count;
        bool stored;
        std::vector<std::uint32_t> cached;  // of keys 1 to 6
        std::uint32_t usedElements;
    };
    const Step steps[] = {
        {"six", 1, 6, true, {1}, 6},
        {"four more fill it exactly", 2, 4, true, {1, 2}, 10},
        {"one more evicts the oldest", 3, 1, true, {2, 3}, 5},
        {"the whole budget evicts all the others", 4, 10, true, {4}, 10},
        {"nothing is also an entry", 5, 0, true, {4, 5}, 10},
        {"more than the budget empties the cache", 6, 11, false, {}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        T* copy = cache.insert(step.key, source.data(), step.count);
        EXPECT_EQ(copy != nullptr, step.stored);
        if (copy != nullptr && step.count != 0) {
            EXPECT_EQ(std::memcmp(copy, source.data(), step.count * size), 0);
        }
        std::vector<std::uint32_t> cached;
        // Looked up oldest first, so that the lookups keep the order.
        for (std::uint32_t k = 1; k <= 6; ++k)
            if (cache.lookup(k) != nullptr) cached.push_back(k);
        EXPECT_EQ(cached, step.cached);
        EXPECT_EQ(cache.usedBytes(), step.usedElements * size);
    }
}

TEST(BudgetedBlockCache, AnInsertEvictsOnlyWhileTheBudgetWouldBeExceeded) {
    checkBudgetEdges<std::uint8_t>();
    checkBudgetEdges<std::uint32_t>();
    checkBudgetEdges<Element<8>>();
    checkBudgetEdges<Element<12>>();
    checkBudgetEdges<Element<16>>();
}

TEST(BudgetedBlockCache, LookupsDecideWhichEntryGoesNext) {
    // Three arrays of one word fill the budget; each further one evicts the
    // least recently used.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> lookups;
        std::uint32_t removed;  // 0: none
        std::vector<std::uint32_t> evictionOrder;
    };
    const Case cases[] = {
        {"insertion order", {}, 0, {1, 2, 3}},
        {"the first looked up", {1}, 0, {2, 3, 1}},
        {"two looked up", {2, 1}, 0, {3, 2, 1}},
        {"the newest looked up changes nothing", {3}, 0, {1, 2, 3}},
        {"a miss changes nothing", {9}, 0, {1, 2, 3}},
        {"a removal makes room", {}, 2, {1, 3}},
    };
    const std::uint32_t word = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looking a key up reorders the cache, so each count of newcomers
        // gets a cache of its own and is looked at only at the end.
        for (std::size_t newcomers = 0; newcomers <= c.evictionOrder.size(); ++newcomers) {
            SCOPED_TRACE(newcomers);
            BudgetedBlockCache<std::uint32_t> cache(16, 12);
            for (std::uint32_t k = 1; k <= 3; ++k) cache.insert(k, &word, 1);
            for (std::uint32_t k : c.lookups) cache.lookup(k);
            if (c.removed != 0) {
                EXPECT_TRUE(cache.remove(c.removed));
            }
            EXPECT_FALSE(cache.remove(9));
            const std::uint32_t room = c.removed != 0 ? 1 : 0;
            for (std::uint32_t n = 0; n < newcomers + room; ++n) cache.insert(100 + n, &word, 1);
            std::vector<std::uint32_t> left;
            for (std::uint32_t k = 1; k <= 3; ++k)
                if (k != c.removed && cache.lookup(k) != nullptr) left.push_back(k);
            std::vector<std::uint32_t> expected(c.evictionOrder.begin() + newcomers, c.evictionOrder.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(left, expected);
        }
    }
}

TEST(BudgetedBlockCache, SizesThatWrap32BitsAreRefusedWithoutAnAllocation) {
    // Counts whose byte size is 2^32 or more would wrap to a few bytes and
    // copy far past the caller's array.
    const std::uint8_t source[32] = {};
    struct Twelve {
        std::uint8_t b[12];
    };
    struct Sixteen {
        std::uint8_t b[16];
    };
    BudgetedBlockCache<std::uint32_t> four(16, 1024);
    BudgetedBlockCache<Twelve> twelve(16, 1024);
    BudgetedBlockCache<Sixteen> sixteen(16, 1024);
    testing::RefusingHeap heap;
    const std::uint32_t before = heap.requests();
    EXPECT_EQ(four.insert(1, reinterpret_cast<const std::uint32_t*>(source), 0x40000002u), nullptr);
    EXPECT_EQ(twelve.insert(1, reinterpret_cast<const Twelve*>(source), 0x15555556u), nullptr);
    EXPECT_EQ(sixteen.insert(1, reinterpret_cast<const Sixteen*>(source), 0x10000001u), nullptr);
    EXPECT_EQ(heap.requests(), before);
    EXPECT_EQ(four.usedBytes() + twelve.usedBytes() + sixteen.usedBytes(), 0u);
}

TEST(BudgetedBlockCache, CopiesFromItsOwnEntriesAndReplacesAPresentKey) {
    BudgetedBlockCache<std::uint32_t> cache(16, 24);
    const std::uint32_t a[] = {1, 2, 3, 4};
    const std::uint32_t b[] = {5, 6};
    cache.insert(1, a, 4);
    cache.insert(2, b, 2);
    // The source is entry 1's array, which must go to make room: the copy
    // is taken first (the sanitizer reports a read of the freed array).
    const auto* entry = cache.lookup(1);
    cache.lookup(2);
    ASSERT_NE(cache.insert(3, entry->block, 4), nullptr);
    EXPECT_EQ(cache.lookup(1), nullptr);
    EXPECT_EQ(contents(cache, 3), (std::vector<std::uint32_t>{1, 2, 3, 4}));

    // Storing under a present key replaces its array and its bytes (a
    // second node would keep the old array and count it twice).
    const std::uint32_t c[] = {7};
    ASSERT_NE(cache.insert(3, c, 1), nullptr);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.usedBytes(), 12u);
    EXPECT_EQ(contents(cache, 3), std::vector<std::uint32_t>{7});
    // Re-storing an entry from its own array keeps the values.
    const auto* own = cache.lookup(2);
    ASSERT_NE(cache.insert(2, own->block, own->count), nullptr);
    EXPECT_EQ(contents(cache, 2), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(cache.usedBytes(), 12u);

    // An empty array is cached too.
    EXPECT_NE(cache.insert(4, c, 0), nullptr);
    ASSERT_NE(cache.lookup(4), nullptr);
    EXPECT_EQ(cache.lookup(4)->count, 0u);
}

TEST(BudgetedBlockCache, EntryLimitEvictsBeforeTheBudgetIsFull) {
    BudgetedBlockCache<std::uint8_t> cache(16, 1000, 2);
    const std::uint8_t bytes[] = {1, 2, 3};
    cache.insert(1, bytes, 3);
    cache.insert(2, bytes, 3);
    cache.lookup(1);
    cache.insert(3, bytes, 3);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.lookup(2), nullptr);
    EXPECT_NE(cache.lookup(1), nullptr);
    EXPECT_EQ(cache.usedBytes(), 6u);
}

TEST(BudgetedBlockCache, ReleaseReportsTheArraysAndEmptiesTheCache) {
    BudgetedBlockCache<std::uint32_t> cache(16, 4096);
    std::vector<std::uint32_t> values(100, 3);
    for (std::uint32_t k = 0; k < 8; ++k) cache.insert(k, values.data(), 100);
    const std::size_t usage = cache.memoryUsage();
    EXPECT_GT(usage, 3200u);

    EXPECT_EQ(cache.releaseMemory(0), 0u);
    EXPECT_EQ(cache.count(), 8u);
    EXPECT_EQ(cache.memoryUsage(), usage);

    // The 3,200 bytes of arrays count among the bytes freed.
    EXPECT_GE(cache.releaseMemory(1), 3200u);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_LT(cache.memoryUsage(), usage - 3200);

    cache.insert(1, values.data(), 10);
    cache.freeEntries();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_NE(cache.insert(1, values.data(), 10), nullptr);
}

TEST(BudgetedBlockCache, FreeingEveryEntryAsksTheHeapForNothing) {
    // Destructors free the entries; under a heap that refuses everything
    // they must not need a single allocation.
    std::vector<std::uint32_t> values(100, 7);
    auto cache = std::make_unique<BudgetedBlockCache<std::uint32_t>>(16, 1u << 20);
    for (std::uint32_t k = 0; k < 200; ++k) ASSERT_NE(cache->insert(k, values.data(), 100), nullptr);
    testing::RefusingHeap heap;
    heap.refuseAll(true);
    const std::uint32_t before = heap.requests();
    cache->freeEntries();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(cache->usedBytes(), 0u);
    cache.reset();
    EXPECT_EQ(heap.requests(), before);
    EXPECT_EQ(heap.refusals(), 0u);
}

TEST(BudgetedBlockCache, WarmCacheAllocatesOnlyTheNewArray) {
    BudgetedBlockCache<std::uint32_t> cache(16, 64);
    const std::uint32_t values[] = {1, 2, 3, 4};
    for (std::uint32_t k = 0; k < 40; ++k) cache.insert(k, values, 4);
    testing::RefusingHeap heap;
    const std::uint32_t before = heap.requests();
    for (std::uint32_t k = 36; k < 40; ++k) ASSERT_NE(cache.lookup(k), nullptr);
    EXPECT_EQ(heap.requests(), before);
    // Evicting one entry frees its nodes and its array for the new one.
    const std::uint32_t other[] = {5, 6, 7, 8};
    ASSERT_NE(cache.insert(100, other, 4), nullptr);
    EXPECT_EQ(heap.requests(), before);
    EXPECT_EQ(contents(cache, 100), (std::vector<std::uint32_t>{5, 6, 7, 8}));
    // An array of another size is taken from the heap.
    ASSERT_NE(cache.insert(101, values, 2), nullptr);
    EXPECT_EQ(heap.requests(), before + 1);
    EXPECT_EQ(contents(cache, 101), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(cache.count(), 4u);
}

TEST(RecordCache, HoldsAtMostItsLimitAndEvictsTheLeastRecentlyUsed) {
    RecordCache cache(4096, 4096);
    CachedRecord r{};
    for (std::uint32_t k = 0; k < 4096; ++k) {
        std::memcpy(r.bytes, &k, 4);
        ASSERT_NE(cache.insert(k, r), nullptr);
    }
    ASSERT_NE(cache.lookup(0), nullptr);
    std::uint32_t k = 5000;
    std::memcpy(r.bytes, &k, 4);
    CachedRecord* stored = cache.insert(k, r);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(cache.count(), 4096u);
    EXPECT_EQ(cache.lookup(1), nullptr);
    EXPECT_NE(cache.lookup(0), nullptr);
    EXPECT_EQ(std::memcmp(cache.lookup(5000)->bytes, &k, 4), 0);

    // A present key has its record replaced in place of a second entry.
    r.bytes[15] = 9;
    cache.insert(5000, r);
    EXPECT_EQ(cache.count(), 4096u);
    EXPECT_EQ(cache.lookup(5000)->bytes[15], 9);

    const std::size_t usage = cache.memoryUsage();
    EXPECT_EQ(cache.releaseMemory(0), 0u);
    EXPECT_EQ(cache.memoryUsage(), usage);
    EXPECT_GT(cache.releaseMemory(1), 0u);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(PresetFixedSizeAllocator, FreshNodesHoldTheEmptyValue) {
    struct Case {
        std::uint32_t size;
        PresetFixedSizeAllocator::Preset preset;
    } cases[] = {{12, PresetFixedSizeAllocator::Preset::ByteFF},
                 {16, PresetFixedSizeAllocator::Preset::ByteFF},
                 {12, PresetFixedSizeAllocator::Preset::ZeroWord},
                 {16, PresetFixedSizeAllocator::Preset::ZeroWord}};
    for (const Case& c : cases) {
        PresetFixedSizeAllocator allocator(c.size, 4096, c.preset);
        // Slots scribbled over and given back: the heap may hand the same
        // memory out again.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 40; ++i) {
                auto* p = static_cast<std::uint8_t*>(allocator.allocate());
                ASSERT_NE(p, nullptr);
                if (c.preset == PresetFixedSizeAllocator::Preset::ByteFF) {
                    EXPECT_EQ(p[4], 0xFF) << c.size;
                } else {
                    std::uint32_t word;
                    std::memcpy(&word, p + 4, 4);
                    EXPECT_EQ(word, 0u) << c.size;
                }
                std::memset(p, 0xAB, c.size);
            }
            allocator.freeAll();
        }
        EXPECT_EQ(allocator.total(), 0u);
    }
}

}  // namespace
}  // namespace os
