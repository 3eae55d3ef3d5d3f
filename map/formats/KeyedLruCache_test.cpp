/*
 * Checks a keyed cache that drops its least recently used entries, then the variant that also
 * keeps a cost budget, then the one that owns vectors of children. The tests watch the cache
 * through two hooks: PinningCache overrides canEvict to refuse or record entries, and
 * DriftingCache overrides it to leave the cost uncounted. Child counts its live instances in one
 * static counter shared by the tests, so each test that uses it has to end with every vector freed
 * for the next one to start from 0. The budgeted tests rely on an entry costing 16.
 */
#include "map/formats/KeyedLruCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <set>
#include <vector>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"

namespace map {

namespace {

// Refuses the pinned keys and records, in order, the low words it let go.
class PinningCache : public KeyedLruCache<int> {
public:
    PinningCache(std::uint32_t buckets, std::uint32_t capacity) : KeyedLruCache<int>(buckets, capacity) {}

    bool canEvict(const os::PairKey& key, const int&) override {
        // Returns before recording, so dropped lists only the entries that were really let go.
        // Only the low word is compared, so a pinned value covers every key that shares it.
        if (pinned.count(key.k0)) return false;
        dropped.push_back(key.k0);
        return true;
    }

    std::set<std::uint32_t> pinned;
    std::vector<std::uint32_t> dropped;
};

TEST(KeyedLruCache, EvictsTheLeastRecentlyUsedAndALookupProtects) {
    PinningCache cache(16, 3);
    for (std::uint32_t k = 1; k <= 3; ++k) cache.insert(cacheKey(k), static_cast<int>(k * 10));
    // The order from newest to oldest goes from 3, 2, 1 to 1, 3, 2, so the insert of 4 has to drop
    // 2 and not 1.
    ASSERT_NE(cache.lookup(cacheKey(1)), nullptr);
    cache.insert(cacheKey(4), 40);
    EXPECT_EQ(cache.dropped, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(cache.count(), 3u);

    // evictOne goes from the back: 3 is now the least recently used, then 1.
    ASSERT_TRUE(cache.evictOne());
    ASSERT_TRUE(cache.evictOne());
    EXPECT_EQ(cache.dropped, (std::vector<std::uint32_t>{2, 3, 1}));
    ASSERT_NE(cache.lookup(cacheKey(4)), nullptr);
    EXPECT_EQ(*cache.lookup(cacheKey(4)), 40);
}

TEST(KeyedLruCache, ACapacityOfZeroMeansTheBucketCount) {
    PinningCache cache(20, 0);
    EXPECT_EQ(cache.capacity(), 20);
    // Keys 0 to 20 are 21 inserts against a limit of 20, so exactly one entry goes, and it is the
    // first one stored.
    for (std::uint32_t k = 0; k < 21; ++k) cache.insert(cacheKey(k), 0);
    EXPECT_EQ(cache.count(), 20u);
    EXPECT_EQ(cache.dropped, (std::vector<std::uint32_t>{0}));

    PinningCache unlimited(16, 0x80000000u);
    EXPECT_EQ(unlimited.capacity(), 0x7FFFFFFF);
    for (std::uint32_t k = 0; k < 40; ++k) unlimited.insert(cacheKey(k), 0);
    EXPECT_EQ(unlimited.count(), 40u);

    // A huge bucket count with capacity 0: the limit is clamped rather than
    // turned negative, and the index starts small and grows as needed.
    for (const std::uint32_t buckets : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(buckets);
        PinningCache huge(buckets, 0);
        EXPECT_EQ(huge.capacity(), 0x7FFFFFFF);
        for (std::uint32_t k = 0; k < 3000; ++k)
            ASSERT_NE(huge.insert(cacheKey(k), static_cast<int>(k)), nullptr);
        EXPECT_EQ(huge.count(), 3000u);
        EXPECT_TRUE(huge.dropped.empty());
        EXPECT_EQ(*huge.lookup(cacheKey(0)), 0);
        EXPECT_EQ(*huge.lookup(cacheKey(2999)), 2999);
        // 3000 entries fit in 8 MiB, while an index laid out at once for 0x80000000 buckets would
        // go far past it.
        EXPECT_LT(huge.memorySize(), std::size_t{8} << 20);
    }
}

TEST(KeyedLruCache, TheHighWordIsPartOfTheKey) {
    PinningCache cache(16, 0);
    cache.insert(cacheKey(5), 1);
    // The low word is 5 as in the key before, and only the high word, 1 instead of 0, tells the
    // two apart.
    cache.insert(cacheKey(0x1'0000'0005ull), 2);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(*cache.lookup(cacheKey(5)), 1);
    EXPECT_EQ(*cache.lookup(cacheKey(0x1'0000'0005ull)), 2);
    // Same XOR of the words, so the same bucket: still two keys.
    cache.insert(cacheKey(0x1'0000'0004ull), 3);
    EXPECT_EQ(*cache.lookup(cacheKey(0x1'0000'0004ull)), 3);
    // 4 XOR 1 is 5 too, the same as 0 XOR 5 and 1 XOR 4. The key was never stored, so a match on
    // the hash alone would wrongly find an entry.
    EXPECT_EQ(cache.lookup(cacheKey(0x4'0000'0001ull)), nullptr);
}

TEST(KeyedLruCache, RefusedEntriesStay) {
    PinningCache cache(16, 0);
    for (std::uint32_t k = 1; k <= 4; ++k) cache.insert(cacheKey(k), 0);
    cache.pinned = {1, 3};

    // Key 3 is held but pinned and key 9 is absent; remove answers false for both, so its result
    // does not tell them apart.
    EXPECT_FALSE(cache.remove(cacheKey(3)));
    EXPECT_FALSE(cache.remove(cacheKey(9)));
    EXPECT_TRUE(cache.remove(cacheKey(2)));

    // 0 bytes releases nothing; any other request drops every entry that
    // agrees, however small the request.
    EXPECT_EQ(cache.release(0), 0u);
    EXPECT_EQ(cache.count(), 3u);
    // Of the three entries left, 1, 3 and 4, only 4 is not pinned, so the count goes to 2.
    cache.release(1);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_NE(cache.lookup(cacheKey(1)), nullptr);
    EXPECT_NE(cache.lookup(cacheKey(3)), nullptr);
    EXPECT_FALSE(cache.evictOne());

    // A full cache whose entries all refuse still takes the new one.
    PinningCache full(16, 2);
    full.pinned = {1, 2};
    full.insert(cacheKey(1), 0);
    full.insert(cacheKey(2), 0);
    ASSERT_NE(full.insert(cacheKey(3), 7), nullptr);
    // The limit of 2 is exceeded by one: refusal by the old entries wins over the capacity.
    EXPECT_EQ(full.count(), 3u);
}

TEST(BudgetedKeyedLruCache, GoingOverTheBudgetFlushesEveryEntry) {
    BudgetedKeyedLruCache<int> cache(128, 32, 0, false);
    // Eight entries at 16 each make 128, which equals the budget and is not yet over it.
    for (std::uint32_t k = 1; k <= 8; ++k) cache.insert(cacheKey(k), 0);
    EXPECT_EQ(cache.count(), 8u);
    EXPECT_EQ(cache.used(), 128u);

    // The ninth would make 144, over 128. All eight older entries go, not just the oldest, and the
    // new one alone leaves 16 in use.
    cache.insert(cacheKey(9), 9);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.used(), 16u);
    EXPECT_EQ(*cache.lookup(cacheKey(9)), 9);

    // Storing under a present key replaces the entry, at no extra cost.
    cache.insert(cacheKey(9), 10);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.used(), 16u);
    EXPECT_EQ(*cache.lookup(cacheKey(9)), 10);

    EXPECT_TRUE(cache.remove(cacheKey(9)));
    EXPECT_EQ(cache.used(), 0u);
    cache.insert(cacheKey(1), 0);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.used(), 0u);
}

// Lets entries go without counting their cost down, so the cost in use
// drifts from the entries held unless the cache recounts.
class DriftingCache : public BudgetedKeyedLruCache<int> {
public:
    // A budget of 48 holds three entries of 16, so the fourth insert triggers the release.
    explicit DriftingCache(bool recount) : BudgetedKeyedLruCache<int>(48, 16, 0, recount) {}
    bool canEvict(const os::PairKey&, const int&) override { return true; }
};

TEST(BudgetedKeyedLruCache, RecountSetsTheCostFromTheEntriesBeforeReleasing) {
    struct Case {
        bool recount;
        std::uint32_t usedAfterFourth;
    };
    // Without a recount the 48 charged for the released entries stays and the fourth adds 16,
    // giving 64. With it the cost matches the one entry held, 16.
    for (const Case& c : {Case{true, 16}, Case{false, 64}}) {
        SCOPED_TRACE(c.recount);
        DriftingCache cache(c.recount);
        for (std::uint32_t k = 1; k <= 4; ++k) cache.insert(cacheKey(k), 0);
        EXPECT_EQ(cache.count(), 1u);
        EXPECT_EQ(cache.used(), c.usedAfterFourth);
    }
}

TEST(BudgetedKeyedLruCache, ARecountingCacheCountsTheEntryItStoresAfterReleasing) {
    BudgetedKeyedLruCache<int> cache(32, 16, 0, true);
    std::uint32_t most = 0;
    for (std::uint32_t k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(cache.insert(cacheKey(k), static_cast<int>(k)), nullptr);
        // Remembers the highest count, so that the check after the loop proves the cache does fill
        // up to 32 / 16 = 2 entries. A cache that kept only one would pass the checks inside the
        // loop.
        most = std::max(most, cache.count());
        EXPECT_LE(cache.count(), 2u);
        EXPECT_EQ(cache.used(), 16u * cache.count());
    }
    EXPECT_EQ(most, 2u);
}

// Counts live instances so a test sees every vector freed.
struct Child {
    static inline int live = 0;
    Child() { ++live; }
    // Copies must count as well, because the destructor counts down for every instance however it
    // was made.
    Child(const Child&) { ++live; }
    ~Child() { --live; }
};

std::vector<Child>* children(std::size_t n) { return new std::vector<Child>(n); }

TEST(ContentChildCache, HoldsEightVectorsAndFlushesOnTheNinth) {
    {
        ContentChildCache<Child> cache;
        EXPECT_EQ(cache.budget(), 128u);
        EXPECT_EQ(cache.capacity(), 32);
        // Eight vectors of two children give 16 live ones, and 8 times 16 uses up the budget of
        // 128 exactly.
        for (std::uint32_t k = 0; k < 8; ++k) cache.insert(cacheKey(k * 40), children(2));
        EXPECT_EQ(Child::live, 16);

        cache.insert(cacheKey(1000), children(3));
        EXPECT_EQ(cache.count(), 1u);
        EXPECT_EQ(Child::live, 3);
        ASSERT_NE(cache.lookup(cacheKey(1000)), nullptr);
        EXPECT_EQ((*cache.lookup(cacheKey(1000)))->size(), 3u);
        EXPECT_EQ(cache.lookup(cacheKey(0)), nullptr);

        cache.insert(cacheKey(2000), children(1));
        // Three children under key 1000 and one under key 2000. Leaving the block destroys the
        // cache, which must free both vectors.
        EXPECT_EQ(Child::live, 4);
    }
    EXPECT_EQ(Child::live, 0);
}

TEST(ContentChildCache, FreesWhatItLetsGo) {
    ContentChildCache<Child> cache;
    cache.insert(cacheKey(1), children(2));
    cache.insert(cacheKey(2), children(4));

    EXPECT_TRUE(cache.remove(cacheKey(1)));
    EXPECT_EQ(Child::live, 4);

    // A new vector under a present key frees the old one; the same vector
    // stays.
    cache.insert(cacheKey(2), children(5));
    EXPECT_EQ(Child::live, 5);
    std::vector<Child>* same = *cache.lookup(cacheKey(2));
    // The cache must notice that it already holds this pointer: freeing the old vector first would
    // leave the entry pointing at freed memory.
    cache.insert(cacheKey(2), same);
    EXPECT_EQ(Child::live, 5);
    EXPECT_EQ(*cache.lookup(cacheKey(2)), same);
    EXPECT_EQ(cache.used(), 16u);

    cache.insert(cacheKey(3), children(1));
    // Key 2 was used before key 3 was stored, so its five children go and the single child of key
    // 3 remains.
    EXPECT_TRUE(cache.evictOne());
    EXPECT_EQ(Child::live, 1);

    cache.clear();
    EXPECT_EQ(Child::live, 0);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.used(), 0u);
}

TEST(ContentChildCache, AVectorItCannotStoreIsFreedAndCostsNothing) {
    ContentChildCache<Child> cache;
    cache.insert(cacheKey(1), children(2));
    {
        // Both guards live only in this block, so the insert after it can allocate again.
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_THROW(cache.insert(cacheKey(2), children(3)), std::bad_alloc);
    }
    EXPECT_EQ(Child::live, 2);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.used(), 16u);
    ASSERT_NE(cache.insert(cacheKey(2), children(1)), nullptr);
    // Two entries at 16 each: the insert that threw left no charge behind.
    EXPECT_EQ(cache.used(), 32u);
}

}  // namespace

}  // namespace map
