/*
 * Checks the label tables of a search against simpler models or known values. The class index runs
 * beside a std::map and the two-step store of the flat index beside its plain insert, both with
 * fixed random seeds so that a failure repeats. In the store path a look-up fills a place or hole,
 * and the store that follows must use it before anything else is inserted. Two tests also make the
 * heap refuse memory, to show that a failed store leaves the table usable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <utility>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/search/ClassIndex.h"
#include "routing/search/DenseHeads.h"
#include "routing/search/FlatIndex.h"

namespace routing {
namespace {

// Random look-ups and stores over three requests, beside a std::map: nodes
// past the direct ones and classes from 8 up take the hashed side, and a
// group a request has not touched yet holds nothing of the last one.
TEST(ClassIndexTest, AnswersAsAMapOverRequests) {
    constexpr std::uint32_t kDirectNodes = 3000;
    ClassIndex index;
    index.setDirectNodes(kDirectNodes);
    std::mt19937 random(7);
    for (int request = 0; request < 3; ++request) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> expected;
        // Steps count from 1 because the step is the stored value, and 0 marks an empty entry.
        for (std::uint32_t step = 1; step <= 20000; ++step) {
            // Requests cover different node ranges, so that some groups of
            // the last one are left stale.
            const std::uint32_t node = (random() % 2500 + request * 700) % 4000;
            const std::uint32_t arrivalClass = random() % 12;
            const auto key = std::make_pair(node, arrivalClass);
            const auto it = expected.find(key);
            const std::uint32_t want = it == expected.end() ? 0 : it->second;
            const std::uint32_t* found = index.find(node, arrivalClass);
            ASSERT_EQ(found != nullptr ? *found : 0, want) << node << " " << arrivalClass;
            if (random() % 3 == 0) continue;
            ClassIndex::Place place;
            const std::uint32_t* held = index.findForInsert(node, arrivalClass, place);
            ASSERT_EQ(held != nullptr ? *held : 0, want);
            const std::uint32_t* stored = index.insertAt(node, arrivalClass, place, step);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(*stored, step);
            expected[key] = step;
        }
        for (const auto& [key, value] : expected) {
            const std::uint32_t* found = index.find(key.first, key.second);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, value);
        }
        // Clearing only moves the stamp on, so old values stay in the pages until their group of
        // 64 nodes is next written; the next request starts with an empty map to match.
        index.clear();
    }
}

TEST(ClassIndexTest, ARefusedPageStoresNothing) {
    ClassIndex index;
    index.setDirectNodes(5000);
    {
        // On the routing thread running out of memory raises std::bad_alloc.
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        // Node 4100 lies in page 4 of the 5 that 5000 nodes need. The exception leaves before the
        // page pointer is assigned, so the slot stays null and a later insert can try again.
        EXPECT_THROW(index.insert(4100, 2, 9), std::bad_alloc);
        ClassIndex::Place place;
        // With no page there is no entry to point at, so the place stays empty and insertAt falls
        // back to insert, which asks for the page a second time.
        EXPECT_EQ(index.findForInsert(4100, 2, place), nullptr);
        EXPECT_THROW(index.insertAt(4100, 2, place, 9), std::bad_alloc);
        EXPECT_GE(heap.refusals(), 2u);
    }
    EXPECT_EQ(index.find(4100, 2), nullptr);
    ASSERT_NE(index.insert(4100, 2, 9), nullptr);
    EXPECT_EQ(*index.find(4100, 2), 9u);
    // Node 4101 shares the group of 4100. A new page's values are not zeroed as a whole, so this
    // reads empty only because the insert cleared the group first.
    EXPECT_EQ(index.find(4101, 2), nullptr);
}

// The one probe of findOrHole and insertAt leaves the table as find and
// insert do, growth included.
TEST(FlatIndexTest, OneProbeStoresAsInsertDoes) {
    FlatIndex probed;
    FlatIndex plain;
    std::mt19937 random(11);
    for (std::uint32_t step = 1; step <= 5000; ++step) {
        // There are 18000 possible keys for 5000 steps, so both new keys and overwrites come up.
        const std::uint64_t key = FlatIndex::keyOf(random() % 3000, random() % 6);
        std::uint32_t hole = 0;
        std::uint32_t* found = probed.findOrHole(key, hole);
        const std::uint32_t* expected = plain.find(key);
        ASSERT_EQ(found != nullptr, expected != nullptr);
        if (found != nullptr) {
            ASSERT_EQ(*found, *expected);
        }
        ASSERT_NE(probed.insertAt(key, found, hole, step), nullptr);
        ASSERT_NE(plain.insert(key, step), nullptr);
        ASSERT_EQ(probed.count(), plain.count());
        ASSERT_EQ(probed.capacity(), plain.capacity());
    }
}

TEST(DenseHeadsTest, HoldsValuesByIndexUntilCleared) {
    DenseHeads heads;
    EXPECT_EQ(heads.get(0), 0u);
    EXPECT_EQ(heads.get(123456), 0u);
    ASSERT_TRUE(heads.set(0, 4));
    // The first set made room for 1024 entries; this one doubles that until 70000 fits, at 131072.
    ASSERT_TRUE(heads.set(70000, 5));
    ASSERT_TRUE(heads.set(3, 6));
    EXPECT_EQ(heads.get(0), 4u);
    EXPECT_EQ(heads.get(70000), 5u);
    EXPECT_EQ(heads.get(3), 6u);
    // Never set, but inside the used part, so it reads 0 only because growing zeroes the new
    // entries.
    EXPECT_EQ(heads.get(69999), 0u);
    const std::uint32_t capacity = heads.capacity();
    heads.clear();
    EXPECT_EQ(heads.get(0), 0u);
    EXPECT_EQ(heads.get(70000), 0u);
    EXPECT_EQ(heads.capacity(), capacity);
    {
        os::ThrowOnOutOfMemory throwing;
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_THROW(heads.set(capacity, 1), std::bad_alloc);
        // The last index within the capacity needs no allocation, so it succeeds while the heap
        // still refuses.
        ASSERT_TRUE(heads.set(capacity - 1, 2));
    }
    EXPECT_EQ(heads.get(capacity), 0u);
    EXPECT_EQ(heads.get(capacity - 1), 2u);
}

}  // namespace
}  // namespace routing
