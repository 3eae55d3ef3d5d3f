// The collections under a heap that refuses: nothing throws of its own, and a
// refused growth leaves the collection as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/collections/PagedArray.h"
#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/testing/RecordingHolders.h"
#include "base/testing/RefusingHeap.h"
#include "base/text/String.h"

namespace os {

namespace {

using os::testing::RefusingHeap;

// Pointers and contents of a vector, to show that a failed call changed
// nothing.
template <class T>
struct Snapshot {
    explicit Snapshot(const Vector<T>& v)
        : begin(v.begin()), size(v.size()), capacity(v.capacity()), items(v.begin(), v.end()) {}
    bool operator==(const Snapshot&) const = default;
    const T* begin;
    std::uint32_t size, capacity;
    std::vector<T> items;
};

template <class T>
void expectFailedGrowthLeavesVectorUnchanged(Vector<T>& v, const T& value) {
    RefusingHeap heap;
    heap.refuseAll(true);
    const Snapshot<T> before(v);
    const std::uint32_t cap = v.capacity();
    EXPECT_FALSE(v.pushBack(value));
    EXPECT_FALSE(v.pushBack());
    EXPECT_FALSE(v.reserve(cap + 1));
    EXPECT_FALSE(v.resize(cap + 5));
    EXPECT_FALSE(v.append(&value, 1));
    EXPECT_FALSE(v.append(v.begin(), v.size()));
    EXPECT_TRUE(Snapshot<T>(v) == before);
    EXPECT_GT(heap.refusals(), 0u);

    // Calls that need no memory still work.
    EXPECT_TRUE(v.reserve(cap));
    EXPECT_TRUE(v.popBack());
    EXPECT_EQ(v.size(), before.size - 1);
    // Shrinking to fit must move to a smaller block; refused, it changes nothing.
    const Snapshot<T> popped(v);
    EXPECT_FALSE(v.shrinkToFit());
    EXPECT_TRUE(Snapshot<T>(v) == popped);

    heap.refuseAll(false);
    EXPECT_TRUE(v.pushBack(value));
    EXPECT_EQ(v.back(), value);
}

TEST(CollectionsOutOfMemory, FullVectorOfPlainValues) {
    Vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < 16; ++i) ASSERT_TRUE(v.pushBack(i * 11));
    ASSERT_EQ(v.capacity(), 16u);
    expectFailedGrowthLeavesVectorUnchanged(v, 99u);
}

TEST(CollectionsOutOfMemory, FullVectorOfRecords) {
    Vector<std::string> v;
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(v.pushBack(std::to_string(i)));
    expectFailedGrowthLeavesVectorUnchanged(v, std::string("new"));
}

TEST(CollectionsOutOfMemory, FreshVectorStaysWithoutStorage) {
    RefusingHeap heap;
    heap.refuseAll(true);
    Vector<std::uint32_t> v;
    EXPECT_FALSE(v.pushBack(1u));
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_TRUE(v.reserve(0));
    EXPECT_TRUE(v.resize(0));
}

TEST(CollectionsOutOfMemory, VectorAsksTheHoldersBeforeFailing) {
    RefusingHeap heap;
    os::testing::RecordingHolders holders;
    holders.add(0);
    Vector<std::uint32_t> v;
    heap.refuseAll(true);
    EXPECT_FALSE(v.reserve(10));
    // The release steps ran: 1 MB first, everything last.
    ASSERT_FALSE(holders.calls().empty());
    EXPECT_EQ(holders.calls().front().bytes, 1048576u);
    EXPECT_EQ(holders.calls().back().bytes, 0xFFFFFFFFu);

    // A holder that frees more than asked lets the retry succeed.
    holders.clearCalls();
    holders.setAction(0, [&heap](std::uint32_t) {
        heap.refuseAll(false);
        return 2u << 20;
    });
    EXPECT_TRUE(v.reserve(10));
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ(holders.calls().size(), 1u);
}

TEST(CollectionsOutOfMemory, PagedArrayRefusedResizeChangesNothing) {
    os::PagedArray<> a(1500);
    for (std::uint32_t i = 0; i < 1500; ++i) a[i] = i;
    const std::uint32_t* first = a.page(0);
    auto unchanged = [&] {
        EXPECT_EQ(a.count(), 1500u);
        EXPECT_EQ(a.pageCount(), 2u);
        EXPECT_EQ(a.page(0), first);
        for (std::uint32_t i = 0; i < 1500; ++i) ASSERT_EQ(a[i], i);
    };
    {
        RefusingHeap heap;
        heap.refuseAll(true);  // the page list cannot grow: a plain failure
        EXPECT_FALSE(a.resize(4000));
    }
    unchanged();
    {
        RefusingHeap heap;
        heap.refuseAbove(4000);  // the list grows, the second full page is refused
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(a.resize(4000), std::bad_alloc);
    }
    unchanged();
    ASSERT_TRUE(a.resize(4000));
    for (std::uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(a[i], i);
}

TEST(CollectionsOutOfMemory, HashMapInsertsIntoTheOldTableWhenGrowthIsRefused) {
    os::HashMap<std::uint32_t, std::uint32_t> map;
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_NE(map.insert(k, k), nullptr);
    ASSERT_EQ(map.bucketCount(), 16u);
    {
        RefusingHeap heap;
        heap.refuseAll(true);
        // The new table is refused; the node comes from the pool's first
        // chunk, so the entry still goes in, over the load limit.
        ASSERT_NE(map.insert(100, 100), nullptr);
        EXPECT_EQ(map.bucketCount(), 16u);
        EXPECT_EQ(map.count(), 16u);
        EXPECT_FALSE(map.rehash());
        EXPECT_EQ(map.bucketCount(), 16u);
    }
    for (std::uint32_t k = 0; k < 15; ++k) ASSERT_EQ(*map.find(k), k);
    EXPECT_EQ(*map.find(100), 100u);
    ASSERT_NE(map.insert(101, 101), nullptr);  // grows now
    EXPECT_EQ(map.bucketCount(), 32u);
    EXPECT_EQ(map.count(), 17u);
}

// Nodes come from the allocator's normal mode; under a throwing handler a
// refusal arrives as std::bad_alloc, and the map must still be whole.  The
// node pool must not count a chunk it was refused: the inserts after the
// heap recovers would otherwise be placed beyond the end of the full chunk.
TEST(CollectionsOutOfMemory, HashMapStaysConsistentWhenANodeAllocationThrows) {
    os::HashMap<std::uint32_t, std::uint32_t> map(64);
    for (std::uint32_t k = 0; k < 32; ++k) ASSERT_NE(map.insert(k, k), nullptr);  // fills the first chunk
    {
        RefusingHeap heap;
        heap.refuseAll(true);
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(map.insert(100, 100), std::bad_alloc);
        EXPECT_EQ(map.count(), 32u);
        EXPECT_EQ(map.find(100), nullptr);
        EXPECT_TRUE(map.erase(7));                 // lookups and erasures allocate nothing
        ASSERT_NE(map.insert(100, 100), nullptr);  // takes the erased node
    }
    EXPECT_EQ(map.count(), 32u);
    for (std::uint32_t k = 0; k < 32; ++k) {
        if (k != 7) {
            ASSERT_EQ(*map.find(k), k);
        }
    }
    for (std::uint32_t k = 200; k < 300; ++k) ASSERT_NE(map.insert(k, k), nullptr);
    EXPECT_EQ(map.count(), 132u);
    EXPECT_EQ(*map.find(100), 100u);
}

// Storing a string key in a node allocates its buffer; when that fails with
// std::bad_alloc the entry must not be counted and the node must stay
// available for the next insertion.
TEST(CollectionsOutOfMemory, HashMapStaysConsistentWhenAStringKeyCopyThrows) {
    os::HashMap<os::String, std::uint32_t> map;
    ASSERT_NE(map.insert(os::String(u"alpha"), 1), nullptr);  // opens the pool's first chunk
    const os::String longKey(u"a key that needs a buffer");
    {
        RefusingHeap heap;
        heap.refuseAll(true);
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(map.insert(longKey, 3), std::bad_alloc);
        EXPECT_EQ(map.count(), 1u);
        EXPECT_EQ(map.find(longKey), nullptr);
    }
    EXPECT_EQ(map.count(), 1u);
    std::uint32_t* value = map.insert(longKey, 3);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(*map.find(longKey), 3u);
    EXPECT_EQ(*map.find(os::String(u"alpha")), 1u);
    std::uint32_t entries = 0;
    os::HashMap<os::String, std::uint32_t>::Iterator it(map);
    while (it.next()) ++entries;
    EXPECT_EQ(entries, 2u);
}

}  // namespace

}  // namespace os
