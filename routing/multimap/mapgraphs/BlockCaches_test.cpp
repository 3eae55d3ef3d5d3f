#include "routing/multimap/mapgraphs/BlockCaches.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace routing::multimap {
namespace {

using Words3 = std::array<std::uint32_t, 3>;
using Words22 = std::array<std::uint32_t, 22>;
using Words6 = std::array<std::uint32_t, 6>;
using Words10 = std::array<std::uint32_t, 10>;

// Which of keys are cached, probed without reordering the cache.
template <class Cache>
std::vector<std::uint32_t> cachedKeys(Cache& cache) {
    std::vector<std::uint32_t> keys;
    cache.forEach([&](std::uint32_t key, const auto&) { keys.push_back(key); });
    return keys;
}

// A counted object that reports its death.
class TrackedObject : public os::RefObject {
public:
    explicit TrackedObject(int& deaths) : deaths_(deaths) {}
    ~TrackedObject() override { ++deaths_; }

private:
    int& deaths_;
};

TEST(RoutingBlockCache, AtItsLimitDropsExactlyTheLeastRecentlyUsedEntry) {
    RecordBlockCache<Words3, 16> cache(16, 3);
    for (std::uint32_t k = 1; k <= 3; ++k) ASSERT_NE(cache.insert(k, Words3{k, k, k}), nullptr);
    // A hit makes 1 the most recently used: 2 is now the oldest.
    ASSERT_NE(cache.lookup(1), nullptr);
    const Words3* stored = cache.insert(4, Words3{4, 5, 6});
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ((*stored)[2], 6u);
    EXPECT_EQ(cachedKeys(cache), (std::vector<std::uint32_t>{4, 1, 3}));

    // The looked-up entry is the last evictOne drops.
    ASSERT_NE(cache.lookup(3), nullptr);
    ASSERT_TRUE(cache.evictOne());
    EXPECT_EQ(cachedKeys(cache), (std::vector<std::uint32_t>{3, 4}));
    ASSERT_TRUE(cache.evictOne());
    ASSERT_TRUE(cache.evictOne());
    EXPECT_FALSE(cache.evictOne());
    EXPECT_EQ(cache.count(), 0u);
}

TEST(RoutingBlockCache, AZeroLimitStandsForTheBucketCount) {
    RecordBlockCache<Words3, 16> cache(32, 0);
    for (std::uint32_t k = 0; k < 40; ++k) ASSERT_NE(cache.insert(k, Words3{k, 0, 0}), nullptr);
    EXPECT_EQ(cache.count(), 32u);
    EXPECT_EQ(cache.lookup(7), nullptr);
    EXPECT_NE(cache.lookup(8), nullptr);
}

TEST(RoutingBlockCache, ReleaseOfOneByteDropsEveryEntryAndZeroDropsNone) {
    RecordBlockCache<Words3, 16> cache(64, 0);
    for (std::uint32_t k = 0; k < 50; ++k) ASSERT_NE(cache.insert(k, Words3{k, 0, 0}), nullptr);
    EXPECT_EQ(cache.release(0), 0u);
    EXPECT_EQ(cache.count(), 50u);
    // One byte is freed by the first entry already; the walk goes on.
    EXPECT_GT(cache.release(1), 0u);
    EXPECT_EQ(cache.count(), 0u);
    for (std::uint32_t k = 0; k < 50; ++k) EXPECT_EQ(cache.lookup(k), nullptr) << k;
    // Still usable afterwards.
    ASSERT_NE(cache.insert(9, Words3{9, 9, 9}), nullptr);
    EXPECT_EQ((*cache.lookup(9))[0], 9u);
}

TEST(RoutingBlockCache, EstimatesEachEntryAtItsRecordSize) {
    // Same keys and buckets: the indexes weigh the same, so the estimates
    // differ by the record sizes alone.
    RecordBlockCache<Words22, 92> edges(64, 0);
    RecordBlockCache<Words6, 28> classes(64, 0);
    RecordBlockCache<Words10, 44> nodes(64, 0);
    int deaths = 0;
    ReferenceCache<TrackedObject> references(64, 0);
    const std::size_t emptyEdges = edges.memoryEstimate();
    const std::size_t emptyReferences = references.memoryEstimate();
    EXPECT_EQ(emptyEdges, classes.memoryEstimate());
    EXPECT_EQ(emptyEdges, nodes.memoryEstimate());
    EXPECT_EQ(emptyEdges, emptyReferences);
    constexpr std::uint32_t kCount = 10;
    for (std::uint32_t k = 0; k < kCount; ++k) {
        edges.insert(k, Words22{});
        classes.insert(k, Words6{});
        nodes.insert(k, Words10{});
        os::RefPtr<TrackedObject> object = os::RefPtr<TrackedObject>::adopt(new TrackedObject(deaths));
        references.insertReference(k, object.get());
    }
    const std::size_t index = edges.memoryEstimate() - kCount * 92;
    EXPECT_GE(index, emptyEdges);
    EXPECT_EQ(classes.memoryEstimate(), index + kCount * 28);
    EXPECT_EQ(nodes.memoryEstimate(), index + kCount * 44);
    EXPECT_EQ(references.memoryEstimate(), index + kCount * 8);
}

TEST(RoutingBlockCache, AReferenceIsHeldWhileCachedAndReleasedOnceWhenDropped) {
    int deaths = 0;
    ReferenceCache<TrackedObject> cache(16, 2);
    auto make = [&] { return os::RefPtr<TrackedObject>::adopt(new TrackedObject(deaths)); };

    os::RefPtr<TrackedObject> kept = make();
    ASSERT_EQ(cache.insertReference(1, kept.get()), kept.get());
    EXPECT_EQ(kept->refCount(), 2);
    EXPECT_EQ(cache.lookupReference(1), kept.get());
    EXPECT_EQ(cache.lookupReference(2), nullptr);

    // Objects only the cache holds die with their entries: by eviction at
    // the limit, by replacement under the same key, by removal.
    cache.insertReference(2, make().get());
    EXPECT_EQ(deaths, 0);
    ASSERT_NE(cache.lookupReference(1), nullptr);
    cache.insertReference(3, make().get());  // evicts 2
    EXPECT_EQ(deaths, 1);
    cache.insertReference(3, make().get());  // replaces 3
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(cache.remove(3));
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(kept->refCount(), 2);

    // Clearing releases each reference once.
    cache.insertReference(4, make().get());
    cache.clear();
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(RoutingBlockCache, ReleasingAReferenceCacheLetsGoOfEveryReference) {
    int deaths = 0;
    {
        ReferenceCache<TrackedObject> cache(16, 0);
        for (std::uint32_t k = 0; k < 5; ++k)
            cache.insertReference(k, os::RefPtr<TrackedObject>::adopt(new TrackedObject(deaths)).get());
        EXPECT_GT(cache.release(1), 0u);
        EXPECT_EQ(deaths, 5);
        cache.insertReference(7, os::RefPtr<TrackedObject>::adopt(new TrackedObject(deaths)).get());
    }
    // The destructor releases what is left.
    EXPECT_EQ(deaths, 6);
}

struct Unit16 {
    std::uint32_t words[4];
};

TEST(RoutingUnitArrayCache, CountsSixteenBytesPerUnitAgainstItsBudget) {
    UnitArrayCache<Unit16> cache(16, 64);
    const Unit16 two[2] = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};
    const Unit16 one[1] = {{{9, 9, 9, 9}}};
    ASSERT_NE(cache.insert(1, two, 2), nullptr);
    ASSERT_NE(cache.insert(2, two, 2), nullptr);
    EXPECT_EQ(cache.usedBytes(), 64u);
    // No entry limit: only the budget makes room, oldest first.
    ASSERT_NE(cache.lookup(1), nullptr);
    ASSERT_NE(cache.insert(3, one, 1), nullptr);
    EXPECT_EQ(cache.lookup(2), nullptr);
    EXPECT_EQ(cache.usedBytes(), 48u);
    const auto* found = cache.lookup(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->count, 2u);
    EXPECT_EQ(found->block[1].words[0], 5u);

    // Zero units fit into a full cache without evicting anything.
    ASSERT_NE(cache.insert(4, one, 1), nullptr);
    EXPECT_EQ(cache.usedBytes(), 64u);
    ASSERT_NE(cache.insert(5, one, 0), nullptr);
    EXPECT_EQ(cache.count(), 4u);
    EXPECT_EQ(cache.lookup(5)->count, 0u);

    // More than the whole budget: nothing can make room.
    const Unit16 five[5] = {};
    EXPECT_EQ(cache.insert(6, five, 5), nullptr);
    EXPECT_EQ(cache.lookup(6), nullptr);

    EXPECT_GE(cache.memoryEstimate(), cache.usedBytes());
    ASSERT_NE(cache.insert(7, two, 2), nullptr);
    EXPECT_GT(cache.release(1), 0u);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    ASSERT_NE(cache.insert(8, two, 2), nullptr);
    cache.clear();
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_EQ(cache.lookup(8), nullptr);
}

}  // namespace
}  // namespace routing::multimap
