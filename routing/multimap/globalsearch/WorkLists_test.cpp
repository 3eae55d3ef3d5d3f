/*
 * Exercises the work list, the vector helpers and the small handles with values small enough to
 * follow by hand. The list tests read the live order through workListKeys() and compare it with
 * the list's own counters and the pool's, since a recycled node leaves the live ring but still
 * counts as handed out. The allocation tests switch a refusing heap on partway, so what was built
 * before must survive the failure. The remaining tests feed in fixed records, sort inputs, counted
 * objects and callbacks and compare the exact results.
 */
#include "routing/multimap/globalsearch/WorkLists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/memory/RefObject.h"
#include "base/testing/RefusingHeap.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"

namespace routing::multimap {
namespace {

// Eight bytes of plain data, as the list's static_assert demands. With 8-byte pointers a node is
// 16 + 8 = 24 bytes, and the block size works out as (24 + 4 + 7) / 8 * 8 - 4 = 28.
struct WorkValue {
    std::uint32_t key;
    std::uint32_t value;
};

// Follows the next links from the sentinel until they lead back to it, so an empty list yields an
// empty vector. A broken forward link shows up as wrong keys or a walk that does not end.
std::vector<std::uint32_t> workListKeys(WorkList<WorkValue>& list) {
    std::vector<std::uint32_t> keys;
    for (auto* p = list.end()->next; p != list.end(); p = p->next)
        keys.push_back(WorkList<WorkValue>::nodeAt(p)->value.key);
    return keys;
}

TEST(WorkList, RecycledNodesAreReusedFirstAndGivenBackWithTheirBytes) {
    WorkList<WorkValue> list;
    auto* a = list.pushBack({1, 10});
    auto* b = list.pushBack({2, 20});
    auto* c = list.pushFront({3, 30});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(workListKeys(list), (std::vector<std::uint32_t>{3, 1, 2}));
    // Moving relinks the same node, so 3, 1, 2 becomes 2, 3, 1 while the handed-out count stays at
    // 3.
    list.moveToFront(b);
    EXPECT_EQ(workListKeys(list), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(list.nodesHandedOut(), 3u);

    // The node's memory stays with the pool after this, which is why the pointer c can still be
    // compared with the next inserted node below.
    list.remove(c);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(list.recycledCount(), 1u);
    // The recycled node serves the next insertion: the pool hands out none.
    auto* d = list.pushBack({4, 40});
    EXPECT_EQ(d, c);
    EXPECT_EQ(list.nodesHandedOut(), 3u);
    EXPECT_EQ(list.recycledCount(), 0u);

    list.remove(a);
    list.remove(d);
    // The bytes are counted by node size, not by the pool's larger block size: two nodes of 24
    // bytes give 48 where pointers take 8 bytes. Node b is still live, so one node stays handed
    // out.
    EXPECT_EQ(list.releaseRecycled(), 2 * WorkList<WorkValue>::kNodeSize);
    EXPECT_EQ(list.nodesHandedOut(), 1u);
    EXPECT_EQ(list.recycledCount(), 0u);
    EXPECT_EQ(workListKeys(list), (std::vector<std::uint32_t>{2}));
    // Nothing recycled: nothing given back.
    EXPECT_EQ(list.releaseRecycled(), 0u);
    EXPECT_EQ(list.nodesHandedOut(), 1u);
}

TEST(WorkList, UnlinkRangeStopsBeforeTheEndNode) {
    WorkList<WorkValue> list;
    std::vector<WorkList<WorkValue>::Node*> nodes;
    for (std::uint32_t k = 0; k < 5; ++k) nodes.push_back(list.pushBack({k, 0}));
    // Takes out keys 1, 2 and 3; the node given as the end keeps its place. The nodes change lists
    // during the walk, so unlinkRange() must read each next link before removing.
    list.unlinkRange(nodes[1], nodes[4]);
    EXPECT_EQ(workListKeys(list), (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(list.recycledCount(), 3u);
    // With the sentinel as the end, the range covers the whole list, and the two remaining nodes
    // join the three already recycled.
    list.unlinkRange(list.first(), list.end());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.first(), nullptr);
    // Recycled nodes still occupy the pool, so emptying the list alone frees no block.
    EXPECT_EQ(list.poolBlocks(), 1u);
    EXPECT_EQ(list.releaseRecycled(), 5 * WorkList<WorkValue>::kNodeSize);
    // No node in use: the pool keeps no block either.
    EXPECT_EQ(list.poolBlocks(), 0u);
    EXPECT_EQ(list.nodesHandedOut(), 0u);
    // Both list heads must be linked to themselves again after the release, and the pool must be
    // able to start over from no blocks.
    ASSERT_NE(list.pushBack({9, 9}), nullptr);
    EXPECT_EQ(workListKeys(list), (std::vector<std::uint32_t>{9}));
}

TEST(WorkList, ARefusedBlockLeavesTheListAsItWas) {
    WorkList<WorkValue> list;
    ASSERT_NE(list.pushBack({0, 0}), nullptr);
    // Fill the pool's first block (about 4 KB of nodes) so that it must grow.
    const std::uint32_t perBlock = 4000 / (WorkList<WorkValue>::kNodeSize + 8);
    // One node is already in, so this brings the list to perBlock nodes, 4000 / (24 + 8) = 125
    // with 8-byte pointers. The heap must still grant memory here, so the refusal is set up
    // afterwards.
    for (std::uint32_t k = 1; k < perBlock; ++k) ASSERT_NE(list.pushBack({k, 0}), nullptr);
    os::ThrowOnOutOfMemory throwing;
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    // Keys continue from the current count, so the list holds 0 to made - 1 at every step and the
    // last key can be checked after the failure.
    std::uint32_t made = list.count();
    bool threw = false;
    // Room left in the current block may still serve some insertions, so the loop runs until the
    // pool has to grow. A null return would end it without setting threw and fail the test.
    try {
        while (list.pushBack({made, 0}) != nullptr) ++made;
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    // insert() links and counts a node after obtaining it, so the failed call changes neither the
    // count nor the ring.
    EXPECT_EQ(list.count(), made);
    EXPECT_EQ(list.nodesHandedOut(), made);
    EXPECT_EQ(workListKeys(list).back(), made - 1);
    heap.refuseAll(false);
    EXPECT_NE(list.pushBack({made, 0}), nullptr);
}

TEST(WorkListVectors, PushGrowsByTheVectorRule) {
    struct Case {
        std::uint32_t before;
        std::uint32_t capacityAfter;
    };
    // Growth adds half the count, but at least one, and 16 when empty: 1 gives 1 + 1 = 2, 2 gives
    // 2 + 1 = 3, and 16 gives 16 + 8 = 24.
    for (const Case& c : {Case{0, 16}, Case{1, 2}, Case{16, 24}, Case{2, 3}}) {
        os::Vector<WordQuad> v;
        // Exact room leaves the vector full after the fill, so the single push that follows has to
        // grow it.
        ASSERT_TRUE(reserveExact(v, c.before));
        for (std::uint32_t i = 0; i < c.before; ++i) ASSERT_TRUE(pushFresh(v));
        ASSERT_EQ(v.capacity(), c.before) << c.before;
        ASSERT_TRUE(pushCopy(v, WordQuad{{1, 2, 3, 4}}));
        EXPECT_EQ(v.capacity(), c.capacityAfter) << c.before;
        EXPECT_EQ(v.back().words[3], 4u);
    }
}

TEST(WorkListVectors, ARefusedPushAppendsNothing) {
    os::Vector<SearchEdgeRef> v;
    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    // No ThrowOnOutOfMemory is in scope here, and the refusal comes back as false.
    EXPECT_FALSE(pushFresh(v));
    EXPECT_FALSE(reserveExact(v, 4));
    EXPECT_EQ(v.size(), 0u);
}

TEST(WorkListVectors, FreshElementsOfEachRecord) {
    os::Vector<TGraphEdgeRef> refs;
    // Overload resolution prefers the non-template resizeFresh() and pushFresh() for this element
    // type; the templates would append a plain T() instead.
    ASSERT_TRUE(resizeFresh(refs, 3));
    ASSERT_TRUE(pushFresh(refs));
    for (const TGraphEdgeRef& r : refs) {
        EXPECT_EQ(r.isVirtual, 0);
        EXPECT_EQ(r.map, 0);
        EXPECT_EQ(r.flagWord(), 1u);
        // The bound stops one short, leaving the record's last word out of the zero check.
        for (std::size_t w = 0; w + 1 < TGraphEdgeRef::kRecordWords; ++w) EXPECT_EQ(r.record[w], 0u);
    }

    os::Vector<TwelveWords> twelve;
    ASSERT_TRUE(resizeFresh(twelve, 2));
    EXPECT_EQ(twelve[1].words[11], 1u);
    EXPECT_EQ(twelve[1].words[10], 0u);

    os::Vector<SearchEdgeRef> edgeRefs;
    ASSERT_TRUE(pushFresh(edgeRefs));
    EXPECT_EQ(edgeRefs[0].isVirtual, 0);
    EXPECT_EQ(edgeRefs[0].map, 0);
    EXPECT_EQ(edgeRefs[0].edge.flags() &
                  (SearchEdge::kPassable0 | SearchEdge::kPassable1 | SearchEdge::kSeed),
              0u);

    WordQuad q{{0xAAAAAAAAu, 0xBBBBBBBBu, 0xCCCCCCCCu, 0xDDDDDDDDu}};
    // Words 1 and 3 lose just their low eight bits, so 0xBBBBBBBB becomes 0xBBBBBB00, while words
    // 0 and 2 are cleared whole.
    q.clearKeyFields();
    EXPECT_EQ(q.words[0], 0u);
    EXPECT_EQ(q.words[1], 0xBBBBBB00u);
    EXPECT_EQ(q.words[2], 0u);
    EXPECT_EQ(q.words[3], 0xDDDDDD00u);
}

TEST(WorkListVectors, RemoveLastEdge) {
    os::Vector<SearchEdge> edges;
    removeLastEdge(edges);
    EXPECT_EQ(edges.size(), 0u);
    SearchEdge a;
    a.words[0] = 7;
    ASSERT_TRUE(pushCopy(edges, a));
    ASSERT_TRUE(pushFresh(edges));
    removeLastEdge(edges);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].edgeId(), 7u);
}

TEST(WorkListVectors, SortAndUniquePairs) {
    os::Vector<WordPair> pairs;
    for (WordPair p :
         {WordPair{0xFFFFFFFFu, 0}, WordPair{1, 0xFFFFFFFFu}, WordPair{1, 2}, WordPair{0, 5}, WordPair{1, 2}})
        ASSERT_TRUE(pairs.pushBack(p));
    sortPairs(pairs);
    // 0xFFFFFFFF sorts last in either word because the comparison is unsigned; as a signed -1 it
    // would come first. Sorting keeps both copies of {1, 2}.
    const std::vector<WordPair> sorted{{0, 5}, {1, 2}, {1, 2}, {1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(std::vector<WordPair>(pairs.begin(), pairs.end()), sorted);

    // Only neighbours count as duplicates.
    os::Vector<WordPair> runs;
    for (WordPair p : {WordPair{1, 1}, WordPair{1, 1}, WordPair{1, 2}, WordPair{1, 1}})
        ASSERT_TRUE(runs.pushBack(p));
    uniquePairs(runs);
    EXPECT_EQ(std::vector<WordPair>(runs.begin(), runs.end()),
              (std::vector<WordPair>{{1, 1}, {1, 2}, {1, 1}}));
}

struct SortedItem {
    int key;
};

// Sorts larger keys first and, during its first comparison, runs a second sort with itself as the
// comparator. The state is mutable because compare() is const.
class ItemsByKeyDescending final : public ItemComparator<SortedItem> {
public:
    int compare(const SortedItem* a, const SortedItem* b) const override {
        // A sort started from inside a comparison keeps its own comparator.
        if (!nested_) {
            // Must be set before the inner sort, which calls compare() on this same object and
            // would otherwise recurse without end.
            nested_ = true;
            os::PtrArray<SortedItem> inner;
            SortedItem x{1}, y{2};
            inner.append(&x);
            inner.append(&y);
            sortWithComparator(inner, *this);
            innerFirst_ = inner[0]->key;
        }
        return b->key - a->key;
    }
    mutable bool nested_ = false;
    mutable int innerFirst_ = 0;
};

TEST(WorkListVectors, SortWithComparatorUsesTheComparatorOfItsOwnCall) {
    std::vector<SortedItem> items{{3}, {9}, {1}, {7}, {5}};
    os::PtrArray<SortedItem> ptrs;
    // The array holds pointers into items, so sorting reorders the pointers and leaves the items
    // where they are.
    for (SortedItem& i : items) ASSERT_TRUE(ptrs.append(&i));
    ItemsByKeyDescending comparator;
    sortWithComparator(ptrs, comparator);
    std::vector<int> keys;
    for (std::uint32_t i = 0; i < ptrs.count(); ++i) keys.push_back(ptrs[i]->key);
    EXPECT_EQ(keys, (std::vector<int>{9, 7, 5, 3, 1}));
    EXPECT_EQ(comparator.innerFirst_, 2);
}

struct CountedProbe {
    int* destroyed = nullptr;
    ~CountedProbe() {
        if (destroyed) ++*destroyed;
    }
};

TEST(WorkListHandles, CountedRecordsAndHandles) {
    // Declared before the handles, so it outlives them: the last object is destroyed at the end of
    // the scope and still writes through this pointer.
    int destroyed = 0;
    auto holder = os::RefPtr<CountedRecord<CountedProbe>>::adopt(new CountedRecord<CountedProbe>());
    holder->value.destroyed = &destroyed;
    // Adds a second reference to the adopted one, so releasing holder leaves the record alive and
    // releasing second destroys it.
    os::RefPtr<CountedRecord<CountedProbe>> second(holder.get());
    releaseCounted(holder);
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(destroyed, 0);
    releaseCounted(second);
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    auto* object = new CountedRecord<CountedProbe>();
    object->value.destroyed = &destroyed;
    CountedHandle<CountedRecord<CountedProbe>> source(object);
    // The count goes from 1 at creation to 2 with source and back to 1 here, leaving source as the
    // sole holder before the transfer.
    os::RefPtr<CountedRecord<CountedProbe>>::adopt(object).release();  // the creator's reference
    CountedHandle<CountedRecord<CountedProbe>> target;
    target.takeFrom(source);
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(target.get(), object);
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(WorkListHandles, CallbackPassesItsUserData) {
    int data = 40;
    // A lambda without captures converts to the plain function pointer, so its state has to travel
    // through userData: 40 + 5 - 3 = 42.
    Callback cb{[](void* user, std::int32_t a, std::int32_t b) { return *static_cast<int*>(user) + a - b; },
                &data};
    EXPECT_EQ(cb.invoke(5, 3), 42);
    EXPECT_EQ(Callback{}.invoke(1, 2), 0);
}

TEST(WorkListHandles, UsablePathEntries) {
    PathEntry owner;
    owner.id = 10;
    struct Case {
        const PathEntry* owner;
        std::uint32_t order;
        std::int32_t id;
        std::uint32_t side;
        bool usable;
    };
    const Case cases[] = {
        {&owner, 11, 3, 1, true},                                // made after its owner
        {&owner, 10, 3, 1, false},                               // not above: only side 0 may use it
        {&owner, 10, 3, 0, true},   {nullptr, 50, 3, 1, false},  // no owner
        {nullptr, 0, 3, 0, true},                                // side 0 with a valid id, no owner
        {&owner, 11, -1, 0, false},                              // withdrawn
    };
    for (const Case& c : cases) {
        PathEntry e;
        e.owner = c.owner;
        e.order = c.order;
        e.id = c.id;
        EXPECT_EQ(isUsablePathEntry(e, c.side), c.usable) << c.order << " " << c.id << " " << c.side;
    }
    // The owner's id is compared unsigned: -1 is above every order.
    PathEntry withdrawnOwner;
    PathEntry e;
    e.owner = &withdrawnOwner;
    e.order = 0xFFFFFFF0u;
    e.id = 1;
    // Side 1 is needed to reach the owner comparison, as side 0 accepts any entry that is not
    // withdrawn.
    EXPECT_FALSE(isUsablePathEntry(e, 1));
}

TEST(WorkListHandles, InlinePoolBlock) {
    InlinePoolBlock block;
    // Filling with ones first makes an entry that initialisation skipped visible in the OR below.
    for (auto& e : block.entries) e[0] = e[1] = e[2] = e[3] = 0xFFFFFFFFu;
    initInlinePool(block);
    for (const auto& e : block.entries) EXPECT_EQ(e[0] | e[1] | e[2] | e[3], 0u);
    // The block stores its own address, so a plain copy of it would still point at the source
    // block.
    EXPECT_EQ(block.self, &block);
}

// Stands in for the route builder's listing: it notes the arguments it receives and replaces out
// with two default edges.
class RecordingListing final : public GlobalEdgeListing {
public:
    std::uint32_t listEdges(GlobalSearchGraph& graph, std::uint32_t element, std::uint32_t side,
                            std::uint32_t flags, std::vector<SearchEdgeRef>& out) override {
        seenGraph = &graph;
        seen = {element, side, flags};
        out.assign(2, SearchEdgeRef{});
        return 2;
    }
    GlobalSearchGraph* seenGraph = nullptr;
    std::vector<std::uint32_t> seen;
};

TEST(WorkListHandles, GlobalEdgeListerListsWithTheCallersGraphAndNoFlags) {
    GlobalSearchGraph graph(GlobalSearchGraphParams{}, GlobalSearchGraph::Form::kGlobal);
    RecordingListing listing;
    std::vector<SearchEdgeRef> out;
    // The lister is a temporary holding references, so listing and graph must outlive this
    // expression. Its run() supplies the flags argument 0 recorded below and passes the count of 2
    // back.
    EXPECT_EQ(GlobalEdgeLister(listing, graph).run(0x14000064u, 1, out), 2u);
    EXPECT_EQ(listing.seenGraph, &graph);
    EXPECT_EQ(listing.seen, (std::vector<std::uint32_t>{0x14000064u, 1, 0}));
    EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace routing::multimap
