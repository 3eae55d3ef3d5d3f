#include "base/memory/ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

using testing::RefusingHeap;

// Fills an object with a pattern of its own, so overlapping objects or a
// free list written into a live object show up as a changed pattern.
void stamp(void* object, std::uint32_t size, std::uint8_t tag) { std::memset(object, tag, size); }

bool stampIntact(const void* object, std::uint32_t size, std::uint8_t tag) {
    const auto* bytes = static_cast<const std::uint8_t*>(object);
    return std::all_of(bytes, bytes + size, [tag](std::uint8_t b) { return b == tag; });
}

// Opens a new block (the current one must be full or absent) and hands out
// every object it holds.
std::vector<void*> fillNewBlock(ObjectPool& pool, std::size_t size) {
    const std::uint32_t blocks = pool.blockCount();
    std::vector<void*> objects{pool.alloc(size, false)};
    EXPECT_EQ(pool.blockCount(), blocks + 1);
    const std::uint32_t perBlock = pool.currentCapacity() / pool.objectSize();
    while (objects.size() < perBlock) objects.push_back(pool.alloc(size, false));
    EXPECT_EQ(pool.blockCount(), blocks + 1);
    for (void* object : objects) stamp(object, pool.objectSize(), 0x33);
    return objects;
}

TEST(ObjectPoolTest, ObjectSizeIsTheRequestAtLeastEightBytes) {
    struct Case {
        std::size_t request;
        std::uint32_t objectSize;
        std::uint32_t firstCapacity;
    };
    for (const Case& c : {Case{1, 8, 128}, Case{4, 8, 128}, Case{8, 8, 128}, Case{12, 12, 192},
                          Case{60, 60, 960}, Case{300, 300, 4084}}) {
        SCOPED_TRACE(c.request);
        ObjectPool pool;
        EXPECT_EQ(pool.currentCapacity(), 0u);
        ASSERT_NE(pool.alloc(c.request, false), nullptr);
        EXPECT_EQ(pool.objectSize(), c.objectSize);
        EXPECT_EQ(pool.currentCapacity(), c.firstCapacity);
        EXPECT_EQ(pool.blockCount(), 1u);
        EXPECT_EQ(pool.liveCount(), 1u);
    }
}

TEST(ObjectPoolTest, BlocksDoubleUpToTheCapAndHoldDistinctObjects) {
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> capacities;
    };
    const Case cases[] = {
        {60, {960, 1920, 3840, 4084, 4084}},
        {8, {128, 256, 512, 1024, 2048, 4084, 4084}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ObjectPool pool;
        std::vector<void*> objects;
        std::vector<std::uint32_t> capacities;
        std::vector<std::uint32_t> objectsPerBlock;
        while (capacities.size() < c.capacities.size()) {
            const std::uint32_t blocks = pool.blockCount();
            void* object = pool.alloc(c.size, false);
            ASSERT_NE(object, nullptr);
            if (pool.blockCount() != blocks) {
                capacities.push_back(pool.currentCapacity());
                objectsPerBlock.push_back(0);
            }
            ++objectsPerBlock.back();
            stamp(object, pool.objectSize(), static_cast<std::uint8_t>(objects.size()));
            objects.push_back(object);
        }
        EXPECT_EQ(capacities, c.capacities);
        // Every full block held as many objects as fit: 68 of 60 bytes in 4084.
        for (std::size_t i = 0; i + 1 < capacities.size(); ++i) {
            EXPECT_EQ(objectsPerBlock[i], capacities[i] / pool.objectSize()) << "block " << i;
        }
        EXPECT_EQ(pool.liveCount(), objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ASSERT_TRUE(stampIntact(objects[i], pool.objectSize(), static_cast<std::uint8_t>(i)))
                << "object " << i;
        }
    }
}

TEST(ObjectPoolTest, GivenBackObjectsAreHandedOutAgainLastFirst) {
    ObjectPool pool;
    void* a = pool.alloc(24, false);
    void* b = pool.alloc(24, false);
    void* c = pool.alloc(24, false);
    pool.giveBack(a);
    pool.giveBack(c);
    EXPECT_EQ(pool.liveCount(), 1u);
    EXPECT_EQ(pool.alloc(24, false), c);
    EXPECT_EQ(pool.alloc(24, false), a);
    // Free list empty again: the next one is bumped from the block.
    void* d = pool.alloc(24, false);
    EXPECT_EQ(static_cast<char*>(d), static_cast<char*>(c) + 24);
    EXPECT_EQ(pool.liveCount(), 4u);
    EXPECT_EQ(pool.blockCount(), 1u);
    (void)b;
}

// Sizes below two pointers have no room for the cached block word; both
// ways of finding an object's block must give the same result.
class ObjectPoolReleaseTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ObjectPoolReleaseTest, BlockWhoseObjectsAllCameBackIsFreedWithItsFreeEntries) {
    const std::size_t size = GetParam();
    ObjectPool pool;
    std::vector<void*> first = fillNewBlock(pool, size);   // block 1, full
    std::vector<void*> second = fillNewBlock(pool, size);  // block 2, full
    void* keep = pool.alloc(size, false);                  // block 3, current
    ASSERT_EQ(pool.blockCount(), 3u);
    const std::uint32_t objectSize = pool.objectSize();

    // The free list mixes both older blocks, block 2's objects leading and
    // between block 1's, so unlinking must handle leading and inner entries.
    for (std::size_t i = 0; i < second.size(); ++i) {
        pool.giveBack(second[i]);
        if (i < first.size() && i % 2 == 0) pool.giveBack(first[i]);
    }
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 2u);

    // Everything that comes back now must lie in the blocks still there:
    // writing over it would touch freed memory otherwise (AddressSanitizer).
    std::set<void*> stillLive(first.begin(), first.end());
    for (std::size_t i = 0; i < first.size(); i += 2) stillLive.erase(first[i]);
    stillLive.insert(keep);
    std::set<void*> handedOut;
    const std::uint32_t blocksBefore = pool.blockCount();
    while (pool.blockCount() == blocksBefore) {
        void* object = pool.alloc(size, false);
        stamp(object, objectSize, 0xA5);
        EXPECT_EQ(stillLive.count(object), 0u);
        EXPECT_TRUE(handedOut.insert(object).second) << "handed out twice";
    }
    // Block 1's given-back halves came back, then block 3's room, then a new block.
    std::size_t fromFirst = 0;
    for (std::size_t i = 0; i < first.size(); i += 2) fromFirst += handedOut.count(first[i]);
    EXPECT_EQ(fromFirst, (first.size() + 1) / 2);
    for (void* object : second) EXPECT_EQ(handedOut.count(object), 0u);
}

TEST_P(ObjectPoolReleaseTest, FreedCurrentBlockMakesTheOlderOneCurrentAndFull) {
    const std::size_t size = GetParam();
    ObjectPool pool;
    std::vector<void*> first = fillNewBlock(pool, size);
    const std::uint32_t firstCapacity = pool.currentCapacity();
    ASSERT_EQ(pool.blockCount(), 1u);
    void* a = pool.alloc(size, false);
    void* b = pool.alloc(size, false);
    ASSERT_EQ(pool.blockCount(), 2u);
    pool.giveBack(b);
    pool.giveBack(a);
    // A block with room left is no reason to keep it: nothing of it is in use.
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 1u);
    EXPECT_EQ(pool.currentCapacity(), firstCapacity);
    EXPECT_EQ(pool.liveCount(), first.size());

    // The free list is empty and the old block counts as full, so a new
    // block twice its size is made.
    void* next = pool.alloc(size, false);
    stamp(next, pool.objectSize(), 0x5A);
    EXPECT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(pool.currentCapacity(), std::min(2 * firstCapacity, 4084u));
    EXPECT_EQ(std::count(first.begin(), first.end(), next), 0);

    // The old block is kept while one of its objects is in use, even when
    // the rest came back, and goes with the last one.
    for (std::size_t i = 1; i < first.size(); ++i) pool.giveBack(first[i]);
    pool.giveBack(next);
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 1u);
    pool.giveBack(first[0]);
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.currentCapacity(), 0u);
    EXPECT_EQ(pool.liveCount(), 0u);

    // Empty again: the first block is 16 objects as at the start.
    void* fresh = pool.alloc(size, false);
    stamp(fresh, pool.objectSize(), 0x11);
    EXPECT_EQ(pool.currentCapacity(), std::min<std::uint32_t>(16 * pool.objectSize(), 4084u));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObjectPoolReleaseTest, ::testing::Values(4, 12, 16, 60));

TEST(ObjectPoolTest, ReleaseKeepsBlocksWithObjectsInUse) {
    ObjectPool pool;
    std::vector<void*> objects = fillNewBlock(pool, 32);
    void* current = pool.alloc(32, false);
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) pool.giveBack(objects[i]);
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 2u);
    // The free entries survive a release that kept their block, and their
    // cached block word does not confuse a second release.
    pool.releaseUnused();
    EXPECT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(pool.alloc(32, false), objects[objects.size() - 2]);
    (void)current;
}

TEST(ObjectPoolTest, RefusedBlockGivesNullWithNoThrow) {
    RefusingHeap heap;
    ObjectPool pool;
    heap.refuseAll(true);
    EXPECT_EQ(pool.alloc(40, true), nullptr);
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(heap.refusals(), 1u);

    heap.refuseAll(false);
    std::vector<void*> objects = fillNewBlock(pool, 40);
    // A given-back object needs no block, a new one does.
    pool.giveBack(objects[3]);
    heap.refuseAll(true);
    EXPECT_EQ(pool.alloc(40, true), objects[3]);
    EXPECT_EQ(pool.alloc(40, true), nullptr);
    EXPECT_EQ(pool.blockCount(), 1u);
    EXPECT_EQ(pool.liveCount(), objects.size());
    heap.refuseAll(false);
}

TEST(ObjectPoolTest, FreeAllStartsAgainEmpty) {
    ObjectPool pool;
    fillNewBlock(pool, 60);
    fillNewBlock(pool, 60);
    ASSERT_EQ(pool.blockCount(), 2u);
    pool.freeAll();
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(pool.currentCapacity(), 0u);
    void* object = pool.alloc(20, false);
    stamp(object, 20, 1);
    EXPECT_EQ(pool.currentCapacity(), 320u);
    // The destructor frees the rest (LeakSanitizer would report it otherwise).
}

}  // namespace
}  // namespace os
