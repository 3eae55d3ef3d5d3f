/*
 * Drives the paged stores through growth, clearing, resizing and refused allocations, and checks
 * page sizes, fresh record contents and counts. A ScriptedHeap records the sizes requested while
 * it is in scope and can refuse chosen ones, so where a test declares it decides which allocations
 * are seen. Memory it hands out carries a marker, which reveals the words a store leaves
 * unprepared. Refusals of a page are told from refusals of the page list by the requested size,
 * and ThrowOnOutOfMemory turns a refused page into std::bad_alloc.
 */
#include "routing/multimap/globalsearch/NodeStores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "base/memory/Memory.h"

#include "routing/testing/ScriptedHeap.h"

namespace routing::multimap {

namespace {

using routing::testing::ScriptedHeap;

constexpr std::uint32_t kAsAllocated = 0xABABABABu;  // the scripted heap's marker in every byte
constexpr std::uint32_t kMinus1 = 0xFFFFFFFFu;

// The words of every record of a store's first page, right after the page
// was taken: what the store prepared, and what it left as allocated.
template <class Store>
std::vector<std::uint32_t> freshWords(Store& store) {
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < Store::kRecordsPerPage; ++i) {
        if (i > 0) {
            EXPECT_TRUE(store.addNode());
        }
        const std::uint32_t* r = store.record(i);
        for (std::uint32_t w = 0; w < Store::kRecordWords; ++w) words.push_back(r[w]);
    }
    return words;
}

template <class Store>
void expectStoreLayout(Store& store, std::uint32_t perPage, std::size_t pageBytes,
                       const std::vector<std::uint32_t>& fresh) {
    SCOPED_TRACE(::testing::Message() << perPage << " records a page");
    // In place before the first page is taken, so that the page arrives filled with the marker and
    // words the store does not prepare still show it. The store passed in has to be empty and hold
    // no spare pages, or no allocation would be seen.
    ScriptedHeap heap;
    ASSERT_TRUE(store.addNode());
    ASSERT_FALSE(heap.sizes().empty());
    // The page is the first allocation because the store gets it before it grows its page list.
    EXPECT_EQ(heap.sizes().front(), pageBytes);  // just under 4 KB, never 4096
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < perPage; ++i) expected.insert(expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(freshWords(store), expected);
    EXPECT_EQ(store.nodeCount(), perPage);
    EXPECT_EQ(store.pageCount(), 1u);

    // The next record opens the second page at index perPage.
    ASSERT_TRUE(store.addNode());
    EXPECT_EQ(store.nodeCount(), perPage + 1);
    EXPECT_EQ(store.pageCount(), 2u);
    EXPECT_EQ(store.fill(), 1u);
    EXPECT_EQ(store.record(perPage)[0], fresh[0]);  // the new page is fresh too
    store.release();
}

TEST(NodeStores, RecordsPerPagePageBytesAndFreshRecords) {
    // Each count is the most that fits in 4096 bytes: 205 records of 20 bytes would take 4100, 171
    // of 24 bytes 4104 and 114 of 36 bytes 4104.
    OverviewLabelStore overview;
    expectStoreLayout(overview, 204, 4080, {kMinus1, 0, 0, 0, 0});
    SearchLabelStore labels;
    expectStoreLayout(labels, 170, 4080, {kMinus1, 0, 0, 0, 0, 0});
    ExplorerLabelStore explorer;
    expectStoreLayout(explorer, 113, 4068, {kMinus1, 0, 0, 0, 0, 0, 0, 0, 0});
    PathNodeStore path;
    expectStoreLayout(path, 113, 4068,
                      {kMinus1, kAsAllocated, kAsAllocated, kAsAllocated, 0, 0, 0, kAsAllocated, 0});
    // The searches that own a label store choose its fresh label.
    SearchLabelStore custom([](SearchLabelStore::Record* r) { r->fill(7); });
    expectStoreLayout(custom, 170, 4080, {7, 7, 7, 7, 7, 7});
}

TEST(NodeStores, CountsAndAddressing) {
    PathNodeStore store;
    EXPECT_EQ(store.nodeCount(), 0u);
    for (std::uint32_t i = 0; i < 113; ++i) {
        ASSERT_TRUE(store.addNode());
        store.record(i)[1] = i;
    }
    EXPECT_EQ(store.nodeCount(), 113u);
    EXPECT_TRUE(store.isUnreached(112));
    ASSERT_TRUE(store.addNode());
    EXPECT_EQ(store.nodeCount(), 114u);
    store.record(113)[0] = 5;
    EXPECT_FALSE(store.isUnreached(113));
    for (std::uint32_t i = 0; i < 113; ++i) ASSERT_EQ(store.record(i)[1], i);

    // A new page with nothing used of it yet.
    ASSERT_TRUE(store.newPage());
    EXPECT_EQ(store.pageCount(), 3u);
    EXPECT_EQ(store.nodeCount(), 226u);
    ASSERT_TRUE(store.addNode());
    EXPECT_EQ(store.nodeCount(), 227u);
    EXPECT_TRUE(store.isUnreached(226));

    OverviewLabelStore overview;
    for (int i = 0; i < 205; ++i) ASSERT_TRUE(overview.addNode());
    EXPECT_EQ(overview.pageCount(), 2u);  // the 205th node is the first of page 2, index 204
    EXPECT_EQ(overview.fill(), 1u);
}

TEST(NodeStores, ClearedStoreReusesItsPagesFresh) {
    ExplorerLabelStore store;
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(store.addNode());
    for (std::uint32_t i = 0; i < 300; ++i) store.record(i)[0] = store.record(i)[3] = i;
    const std::uint32_t* first = store.record(0);
    store.clear();
    EXPECT_EQ(store.nodeCount(), 0u);
    // Created after clear(), so it sees only the second run. 300 records need three pages of 113,
    // and all three are spares by now.
    ScriptedHeap heap;
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(store.addNode());
    EXPECT_TRUE(heap.sizes().empty()) << "the kept pages serve the next run";
    EXPECT_EQ(store.record(0), first);
    for (std::uint32_t i = 0; i < 300; ++i) {
        ASSERT_TRUE(store.isUnreached(i));
        ASSERT_EQ(store.record(i)[3], 0u);
    }
}

TEST(NodeStores, ResizeKeepsWholePagesAndSetsTheFill) {
    struct Case {
        std::uint32_t from, to, pages, fill;
    };
    // For 100 to 500, 500 / 170 is 2 with 160 left, hence three pages and fill 160. For 0 to 170
    // the fill is (170 - 1) % 170 + 1 = 170: one full page, with no empty second one.
    const Case cases[] = {
        {0, 0, 0, 0},     {0, 1, 1, 1},   {0, 170, 1, 170},   {0, 171, 2, 1},
        {400, 171, 2, 1}, {400, 0, 0, 0}, {100, 500, 3, 160},
    };
    for (const Case& c : cases) {
        SearchLabelStore store;
        ASSERT_TRUE(store.resize(c.from));
        for (std::uint32_t i = 0; i < c.from; ++i) store.record(i)[1] = i + 1;
        ASSERT_TRUE(store.resize(c.to));
        EXPECT_EQ(store.nodeCount(), c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(store.pageCount(), c.pages) << c.from << " -> " << c.to;
        EXPECT_EQ(store.fill(), c.fill) << c.from << " -> " << c.to;
        const std::uint32_t kept = c.from < c.to ? c.from : c.to;
        for (std::uint32_t i = 0; i < kept; ++i) ASSERT_EQ(store.record(i)[1], i + 1);
        for (std::uint32_t i = kept; i < c.to; ++i) ASSERT_TRUE(store.isUnreached(i));
    }
}

TEST(NodeStores, ResizeRefusedOnTheWayCountsOnlyThePagesThere) {
    SearchLabelStore store;
    ASSERT_TRUE(store.resize(5));
    {
        ScriptedHeap heap;
        int pages = 0;
        // Five records took one page, and 600 need ceil(600 / 170) = 4. The first page requested
        // here is granted and the second refused, which leaves two whole pages, 2 * 170 = 340
        // records. Requests of other sizes, such as the page list's, are not counted.
        heap.refuseWhen(
            [&pages](std::size_t size) { return size == SearchLabelStore::kPageBytes && ++pages > 1; });
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(store.resize(600), std::bad_alloc);  // the third of four pages is refused
    }
    EXPECT_EQ(store.pageCount(), 2u);
    EXPECT_EQ(store.nodeCount(), 340u);
    EXPECT_TRUE(store.isUnreached(339));
    ASSERT_TRUE(store.resize(600));
    EXPECT_EQ(store.nodeCount(), 600u);
}

// A page that cannot be had (std::bad_alloc from the routing thread's
// out-of-memory handling) or a page list that cannot grow (a plain false)
// fails the call before any index exists: the count stays and the store
// goes on afterwards.
TEST(NodeStores, RefusedPagesFailBeforeAnyIndexIsHandedOut) {
    OverviewLabelStore store;
    for (int i = 0; i < 204; ++i) ASSERT_TRUE(store.addNode());
    {
        ScriptedHeap heap;
        heap.refuseWhen([](std::size_t size) { return size == OverviewLabelStore::kPageBytes; });
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(store.addNode(), std::bad_alloc);
        EXPECT_THROW(store.newPage(), std::bad_alloc);
        EXPECT_EQ(store.nodeCount(), 204u);
        EXPECT_EQ(store.pageCount(), 1u);
    }
    // The page list's storage is full at some page; refuse only its growth.
    std::uint32_t count = store.nodeCount();
    bool refused = false;
    // Each pass adds one page's worth of records. Page-sized requests go through, so a pass fails
    // only when the page list itself has to grow; the store then frees the page it had just got
    // and returns false.
    for (int pages = 0; pages < 64 && !refused; ++pages) {
        ScriptedHeap heap;
        heap.refuseWhen([](std::size_t size) { return size != OverviewLabelStore::kPageBytes; });
        for (int i = 0; i < 204 && !refused; ++i) {
            if (store.addNode()) {
                ++count;
            } else {
                refused = true;
            }
        }
        EXPECT_EQ(store.nodeCount(), count);
    }
    ASSERT_TRUE(refused);
    // The heap that refused is gone, so the same call now succeeds and its record takes index
    // count, the one the refused call would have had.
    ASSERT_TRUE(store.addNode());
    EXPECT_EQ(store.nodeCount(), count + 1);
    EXPECT_TRUE(store.isUnreached(count));
}

TEST(NodeStores, RawPagesAreTheCallersToLayOut) {
    RawPageStore store;
    ScriptedHeap heap;
    void* a = store.newPage();
    void* b = store.newPage();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(store.pageCount(), 2u);
    EXPECT_EQ(store.page(1), b);
    EXPECT_EQ(std::count(heap.sizes().begin(), heap.sizes().end(), std::size_t{4080}), 2);
    EXPECT_EQ(static_cast<unsigned char*>(a)[4079], ScriptedHeap::kMarker);  // not formatted
    // From here every request is refused, and the count of 2 below shows that the failed page was
    // not entered.
    heap.refuseWhen([](std::size_t) { return true; });
    os::ThrowOnOutOfMemory throwing;
    EXPECT_THROW(store.newPage(), std::bad_alloc);
    EXPECT_EQ(store.pageCount(), 2u);
}

}  // namespace

}  // namespace routing::multimap
