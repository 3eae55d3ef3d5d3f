/*
 * Exercises LruCache through its public calls, mostly with a subclass whose eviction hook vetoes
 * chosen keys and logs the ones it lets go. That log lets the tests check which entry was dropped
 * and in what order, besides the counts and lookups. A lookup is itself a use that moves the entry
 * to the front, so the order of calls inside a test decides what is evicted next. The later cases
 * cover giving memory back, text keys, and a cache registered with the process-wide memory
 * registry.
 */
#include "base/memory/LruCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/collections/StringHashMap.h"
#include "base/memory/MemoryPressure.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace os {

namespace {

// Refuses to drop pinned keys and records, in order, the keys it let go.
class PinningCache : public os::LruCache<std::uint32_t, int> {
public:
    PinningCache(std::uint32_t hint, std::int32_t capacity)
        : os::LruCache<std::uint32_t, int>(hint, capacity) {}

    // The key is logged at the moment of consent, not after the removal. Comparisons with the
    // whole log therefore also require the cache to ask with consent just once for each entry it
    // drops.
    bool canEvict(const std::uint32_t& key, const int&) override {
        if (pinned.count(key)) return false;
        dropped.push_back(key);
        return true;
    }

    std::set<std::uint32_t> pinned;
    std::vector<std::uint32_t> dropped;
};

TEST(LruCache, DropsTheLeastRecentlyUsedEntry) {
    PinningCache cache(0, 2);
    cache.insert('A', 1);
    cache.insert('B', 2);
    // This lookup makes A the most recent entry, leaving B at the old end when C needs room.
    // Without it A would be dropped.
    ASSERT_NE(cache.lookup('A'), nullptr);
    cache.insert('C', 3);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.dropped, std::vector<std::uint32_t>{'B'});
    EXPECT_EQ(cache.lookup('B'), nullptr);
    ASSERT_NE(cache.lookup('A'), nullptr);
    EXPECT_EQ(*cache.lookup('A'), 1);
    EXPECT_EQ(*cache.lookup('C'), 3);

    // Lookups reorder; inserts put the new entry in front.
    PinningCache order(0, 4);
    // From most to least recent, the fill gives 4 3 2 1 and the two lookups make it 1 2 4 3.
    // Inserting 5 gives 5 1 2 4, inserting 6 gives 6 5 1 2, and looking up 5 gives 5 6 1 2. Then 7
    // pushes out 2 and 8 pushes out 1.
    for (std::uint32_t k = 1; k <= 4; ++k) order.insert(k, static_cast<int>(k * 10));
    order.lookup(2);
    order.lookup(1);
    order.insert(5, 50);  // drops 3
    order.insert(6, 60);  // drops 4
    order.lookup(5);
    order.insert(7, 70);  // drops 2
    order.insert(8, 80);  // drops 1
    EXPECT_EQ(order.dropped, (std::vector<std::uint32_t>{3, 4, 2, 1}));
    for (std::uint32_t k : {5u, 6u, 7u, 8u}) {
        ASSERT_NE(order.lookup(k), nullptr) << k;
        EXPECT_EQ(*order.lookup(k), static_cast<int>(k * 10));
    }
}

TEST(LruCache, The201stEntryDropsOne) {
    PinningCache cache(0, 200);
    EXPECT_EQ(cache.capacity(), 200);
    for (std::uint32_t k = 0; k < 200; ++k) ASSERT_NE(cache.insert(k, static_cast<int>(k)), nullptr);
    EXPECT_EQ(cache.count(), 200u);
    EXPECT_TRUE(cache.dropped.empty());
    cache.insert(200, 200);
    EXPECT_EQ(cache.count(), 200u);
    // The braces build a vector with one element, the key 0; parentheses would build an empty one.
    EXPECT_EQ(cache.dropped, std::vector<std::uint32_t>{0});
    EXPECT_EQ(cache.lookup(0), nullptr);
    EXPECT_NE(cache.lookup(1), nullptr);
    EXPECT_NE(cache.lookup(200), nullptr);

    // The capacity hint stands in for a missing largest count.
    PinningCache hinted(3, 0);
    EXPECT_EQ(hinted.capacity(), 3);
}

TEST(LruCache, RefusedEntriesStay) {
    PinningCache cache(0, 3);
    cache.pinned = {1};
    cache.insert(1, 10);
    cache.insert(2, 20);
    cache.insert(3, 30);
    cache.insert(4, 40);  // 1 is the oldest but pinned: 2 goes
    EXPECT_EQ(cache.dropped, std::vector<std::uint32_t>{2});
    EXPECT_NE(cache.lookup(1), nullptr);

    // A false result has two causes: key 1 is present but vetoed, key 99 is absent. Explicit
    // removal thus asks the same hook as eviction does.
    EXPECT_FALSE(cache.remove(1));
    EXPECT_NE(cache.lookup(1), nullptr);
    EXPECT_FALSE(cache.remove(99));
    EXPECT_TRUE(cache.remove(3));
    EXPECT_EQ(cache.lookup(3), nullptr);
    EXPECT_EQ(cache.count(), 2u);

    // With nothing droppable a full cache grows past its capacity.
    PinningCache full(0, 2);
    full.pinned = {1, 2};
    full.insert(1, 1);
    full.insert(2, 2);
    EXPECT_FALSE(full.evictOne());
    // Key 3 is the only droppable one, yet it must survive its own insertion, so the count reaches
    // 3 with a capacity of 2. The evictOne below then takes it although it is the most recent
    // entry, because 1 and 2 are refused.
    ASSERT_NE(full.insert(3, 3), nullptr);
    EXPECT_EQ(full.count(), 3u);
    EXPECT_TRUE(full.evictOne());
    EXPECT_EQ(full.dropped, std::vector<std::uint32_t>{3});
}

TEST(LruCache, ForEachWalksFromTheMostRecentWithoutReordering) {
    PinningCache cache(0, 4);
    for (std::uint32_t key : {1u, 2u, 3u}) cache.insert(key, static_cast<int>(key) * 10);
    cache.lookup(1);
    std::vector<std::pair<std::uint32_t, int>> seen;
    const auto collect = [&seen](const std::uint32_t& key, const int& value) {
        seen.emplace_back(key, value);
    };
    cache.forEach(collect);
    const std::vector<std::pair<std::uint32_t, int>> expected{{1, 10}, {3, 30}, {2, 20}};
    EXPECT_EQ(seen, expected);
    // A second walk must give the same sequence; if visiting counted as use, the first walk would
    // have changed the order.
    seen.clear();
    cache.forEach(collect);
    EXPECT_EQ(seen, expected);
}

TEST(LruCache, InsertingAPresentKeyReplacesItsValue) {
    PinningCache cache(0, 2);
    cache.insert(1, 10);
    cache.insert(2, 20);
    // The cache is full here, but replacing a value needs no room. Key 2 must stay until 3
    // arrives, and the replaced entry must not show up in the log.
    int* stored = cache.insert(1, 11);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, 11);
    EXPECT_EQ(cache.count(), 2u);
    cache.insert(3, 30);  // 1 moved to the front: 2 goes
    EXPECT_EQ(cache.dropped, std::vector<std::uint32_t>{2});
    EXPECT_EQ(*cache.lookup(1), 11);
    // The key map and the list still agree: both remaining keys can go.
    EXPECT_TRUE(cache.remove(1));
    EXPECT_TRUE(cache.remove(3));
    EXPECT_EQ(cache.count(), 0u);
}

TEST(LruCache, ReleaseAmounts) {
    PinningCache cache(0, 1000);
    // 500 entries stay below the capacity of 1000, so whatever is logged later comes from release
    // and not from these inserts.
    for (std::uint32_t k = 0; k < 500; ++k) cache.insert(k, static_cast<int>(k));
    const std::size_t full = cache.memorySize();

    EXPECT_EQ(cache.release(0), 0u);
    EXPECT_EQ(cache.count(), 500u);
    EXPECT_TRUE(cache.dropped.empty());
    EXPECT_EQ(cache.memorySize(), full);

    // Any other amount drops everything droppable, whatever the amount, and
    // frees the nodes.  The key map shrinks only when that was less than
    // asked.
    const std::uint32_t freedNodes = cache.release(1);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.dropped.size(), 500u);
    EXPECT_EQ(cache.dropped.front(), 0u);  // from the least recently used end
    const std::size_t nodesGone = cache.memorySize();
    EXPECT_EQ(freedNodes, full - nodesGone);
    EXPECT_GT(nodesGone, 1024u);  // the key map is still as big

    // No entries are left, so the nodes yield nothing towards the 4096 bytes and the key map has
    // to shrink. The repeated call below returns 0 because the table is already at its smallest.
    const std::uint32_t freedMap = cache.release(4096);
    const std::size_t empty = cache.memorySize();
    EXPECT_LT(empty, 256u);  // a 16-bucket table
    EXPECT_EQ(freedMap, nodesGone - empty);
    EXPECT_EQ(cache.release(4096), 0u);

    // The cache works on after it shrank.
    for (std::uint32_t k = 0; k < 100; ++k) cache.insert(k, static_cast<int>(k + 1));
    // The values are now k + 1, so 43 proves a fresh entry; one left over from the first fill
    // would give 42.
    EXPECT_EQ(*cache.lookup(42), 43);
}

TEST(LruCache, ReleaseKeepsRefusedEntries) {
    PinningCache cache(0, 1000);
    for (std::uint32_t k = 0; k < 300; ++k) cache.insert(k, static_cast<int>(k));
    cache.pinned = {7, 150, 299};
    const std::size_t full = cache.memorySize();
    // The freed bytes stay below this amount, so the key map shrinks while it still holds three
    // entries. The lookups below check that the survivors, including the newest key 299, are still
    // found afterwards.
    const std::uint32_t freed = cache.release(0xFFFFFFFFu);
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_LT(cache.memorySize(), full);
    for (std::uint32_t k : {7u, 150u, 299u}) {
        ASSERT_NE(cache.lookup(k), nullptr) << k;
        EXPECT_EQ(*cache.lookup(k), static_cast<int>(k));
    }
    EXPECT_EQ(cache.lookup(8), nullptr);
    cache.pinned.clear();
    EXPECT_TRUE(cache.remove(150));
    EXPECT_EQ(cache.count(), 2u);
}

TEST(LruCache, ClearDropsEverything) {
    PinningCache cache(0, 10);
    cache.pinned = {1};
    for (std::uint32_t k = 1; k <= 5; ++k) cache.insert(k, 0);
    // Unlike release, clear overrides the veto, so pinned key 1 goes too. It also gives up the
    // bucket table, hence a size of 0, and the insert below must build a new one.
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.memorySize(), 0u);
    EXPECT_EQ(cache.lookup(1), nullptr);
    cache.insert(1, 5);
    EXPECT_EQ(*cache.lookup(1), 5);
}

TEST(LruCache, TextKeysAndValues) {
    os::LruCache<os::String, os::String> cache(16, 8);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const os::String key = os::String::fromUInt(i);
        cache.insert(key, os::String(u"value ") + key);
        // Early lookups can hit and reorder, but later ones ask for keys long evicted: at i = 999
        // the key is 499. Such misses must leave the order alone, so exactly 992 to 999 remain.
        if (i % 3 == 0) cache.lookup(os::String::fromUInt(i / 2));
    }
    EXPECT_EQ(cache.count(), 8u);
    for (std::uint32_t i = 992; i < 1000; ++i) {
        const os::String* value = cache.lookup(os::String::fromUInt(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_TRUE(*value == os::String(u"value ") + os::String::fromUInt(i));
    }
    EXPECT_GT(cache.release(1), 0u);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(LruCache, EmptiedByTheMemoryHolders) {
    using Cache = os::LruCache<std::uint32_t, int>;
    Cache cache(0, 100);
    for (std::uint32_t k = 0; k < 50; ++k) cache.insert(k, 1);
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    // The registry's holder keeps just a pointer to the cache, so the registration has to end
    // before the cache goes out of scope.
    os::MemoryPressure::Handle handle = registry.add(&cache, &Cache::release, 0);
    EXPECT_GT(registry.release(os::MemoryPressure::Everything), 0u);
    {
        // Holding the holder's mutex and busy count keeps a release from running during the
        // insert. The inner block ends this before remove deletes the holder, since the destructor
        // still has to unlock that holder's mutex.
        os::CacheWork work(*os::MemoryPressure::holderOf(handle));
        EXPECT_EQ(cache.count(), 0u);
        cache.insert(1, 2);
    }
    registry.remove(handle);
    EXPECT_EQ(*cache.lookup(1), 2);
}

}  // namespace

}  // namespace os
