/*
 * Checks how a paged record store grows, shrinks and reuses its pages, by pushing past page
 * boundaries and reading counts and contents back. The second test refuses heap memory to show
 * that a push into a kept page allocates nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/PagedStore.h"

namespace routing {
namespace {

TEST(PagedStoreTest, RecordsKeepTheirPlaceAcrossPages) {
    PagedStore<std::uint32_t, 512> store;
    const std::uint32_t* first = nullptr;
    for (std::uint32_t i = 0; i < 1300; ++i) {
        ASSERT_TRUE(store.push(i));
        if (i == 0) first = &store[0];
    }
    EXPECT_EQ(store.size(), 1300u);
    // Pages hold 512 records: two full pages take 1024, and the remaining 276 open a third.
    EXPECT_EQ(store.pageCount(), 3u);
    EXPECT_EQ(&store[0], first);
    EXPECT_EQ(store[1299], 1299u);
    EXPECT_EQ(store[512], 512u);
    store.popBack();
    EXPECT_EQ(store.size(), 1299u);
    // Shrinking keeps the pages the records need.
    store.resize(513);
    EXPECT_EQ(store.size(), 513u);
    EXPECT_EQ(store.pageCount(), 2u);
    EXPECT_EQ(store.back(), 512u);
    // A resize above the current size leaves the store as it is; only a smaller count has an
    // effect.
    store.resize(5000);
    EXPECT_EQ(store.size(), 513u);
    store.resize(0);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.pageCount(), 0u);
}

TEST(PagedStoreTest, ClearedPagesServeTheNextPushes) {
    PagedStore<std::uint32_t, 512> store;
    for (std::uint32_t i = 0; i < 1100; ++i) ASSERT_TRUE(store.push(i));
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.spareCount(), 3u);
    // On the routing thread running out of memory raises std::bad_alloc.
    os::ThrowOnOutOfMemory throwing;
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    // Three spare pages of 512 hold exactly 1536 records, so no push in this loop may ask the
    // refusing heap for memory.
    for (std::uint32_t i = 0; i < 1536; ++i) ASSERT_TRUE(store.push(i)) << i;
    // A fourth page must be had: refused, nothing stored.
    EXPECT_THROW(store.push(7), std::bad_alloc);
    EXPECT_EQ(store.size(), 1536u);
    EXPECT_EQ(store[1535], 1535u);
}

TEST(PagedStoreTest, NewPagesStartFilled) {
    // Compact labels start invalid, pairs zero, as the search expects of a
    // fresh page.
    PagedStore<CompactSearchLabel, 170> labels;
    CompactSearchLabel one;
    one.setKey(3);
    ASSERT_TRUE(labels.push(one));
    ASSERT_TRUE(labels.push(one));
    labels.popBack();
    labels.popBack();
    ASSERT_TRUE(labels.push(one));
    EXPECT_EQ(labels[0].key(), 3u);
    // The raw pointer reads slot 1, which lies past the single stored record. It held key 3 before
    // the pops, so this proves the old content is gone.
    const CompactSearchLabel* page = &labels[0];
    EXPECT_EQ(page[1].key(), kNoWeight);
    EXPECT_EQ(page[1].node, 0u);
    EXPECT_EQ(sizeof(SearchLabel) * 113, 4068u);
    EXPECT_EQ(sizeof(CompactSearchLabel) * 170, 4080u);
}

}  // namespace
}  // namespace routing
