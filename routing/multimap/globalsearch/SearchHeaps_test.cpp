#include "routing/multimap/globalsearch/SearchHeaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "base/memory/Memory.h"
#include "routing/testing/ScriptedHeap.h"

namespace routing::multimap {

namespace {

using routing::testing::ScriptedHeap;

// A record laid out as the indexed heap reads it: key in word 2, position
// in word 3.
struct HeapTestRecord {
    std::uint32_t id;
    std::uint32_t other;
    std::uint32_t key;
    std::uint32_t position;
};

using MinQueue = std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>>;

void expectIndexedHeapConsistent(const IndexedHeap<HeapTestRecord>& heap) {
    for (std::int32_t i = 0; i < heap.count(); ++i) {
        ASSERT_EQ(heap.item(i)->position, static_cast<std::uint32_t>(i)) << "back-pointer of item " << i;
        if (i > 0) {
            ASSERT_LE(heap.item((i - 1) / 2)->key, heap.item(i)->key) << "order at " << i;
        }
    }
}

TEST(IndexedHeap, GrowsFromTwoByDoubling) {
    IndexedHeap<HeapTestRecord> heap;
    std::vector<HeapTestRecord> records(9);
    std::vector<std::int32_t> capacities;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        records[i].key = 100 - i;
        ASSERT_TRUE(heap.push(&records[i]));
        capacities.push_back(heap.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{2, 2, 4, 4, 8, 8, 8, 8, 16}));
    expectIndexedHeapConsistent(heap);
}

TEST(IndexedHeap, TieBreaksAndUnsignedOrder) {
    // Equal keys do not pass each other: the first of three 5s stays at the
    // root, and each new one stays below its parent.
    HeapTestRecord a{1, 0, 5, 99}, b{2, 0, 5, 99}, c{3, 0, 5, 99};
    IndexedHeap<HeapTestRecord> ties;
    ASSERT_TRUE(ties.push(&a));
    ASSERT_TRUE(ties.push(&b));
    ASSERT_TRUE(ties.push(&c));
    EXPECT_EQ(ties.item(0), &a);
    EXPECT_EQ(ties.item(1), &b);
    EXPECT_EQ(ties.item(2), &c);
    // Popping a: c moves to the root; its children b (5) is not strictly
    // smaller, so c stays.  The popped record keeps its last position.
    EXPECT_EQ(ties.pop(), &a);
    EXPECT_EQ(a.position, 0u);
    EXPECT_EQ(ties.item(0), &c);
    EXPECT_EQ(ties.item(1), &b);
    expectIndexedHeapConsistent(ties);

    // Of two strictly smaller children of equal key the left one moves up.
    HeapTestRecord top{0, 0, 1, 0}, left{1, 0, 4, 0}, right{2, 0, 4, 0}, last{3, 0, 9, 0};
    IndexedHeap<HeapTestRecord> children;
    for (HeapTestRecord* r : {&top, &left, &right, &last}) ASSERT_TRUE(children.push(r));
    EXPECT_EQ(children.pop(), &top);
    EXPECT_EQ(children.item(0), &left);
    EXPECT_EQ(children.item(1), &last);
    EXPECT_EQ(children.item(2), &right);

    // 0xFFFFFFFF sorts behind 1.
    HeapTestRecord big{0, 0, 0xFFFFFFFFu, 0}, one{1, 0, 1, 0};
    IndexedHeap<HeapTestRecord> order;
    ASSERT_TRUE(order.push(&big));
    ASSERT_TRUE(order.push(&one));
    EXPECT_EQ(order.pop(), &one);
    EXPECT_EQ(order.pop(), &big);
    EXPECT_EQ(order.pop(), nullptr);
}

TEST(IndexedHeap, RandomPushesAndPopsMatchAPriorityQueue) {
    std::mt19937 rng(17);
    for (std::uint32_t keyRange : {4u, 1000u, 0u}) {  // many ties, few ties, the full unsigned range
        IndexedHeap<HeapTestRecord> heap;
        MinQueue reference;
        std::vector<HeapTestRecord> records(1500);
        std::uint32_t next = 0;
        for (int step = 0; step < 3000; ++step) {
            if (next < records.size() && (rng() % 3 != 0 || reference.empty())) {
                HeapTestRecord& r = records[next];
                r = HeapTestRecord{next++, 0, static_cast<std::uint32_t>(keyRange ? rng() % keyRange : rng()),
                                   0};
                ASSERT_TRUE(heap.push(&r));
                reference.push(r.key);
            } else if (!reference.empty()) {
                HeapTestRecord* r = heap.pop();
                ASSERT_NE(r, nullptr);
                ASSERT_EQ(r->key, reference.top());
                reference.pop();
            }
            ASSERT_EQ(heap.count(), static_cast<std::int32_t>(reference.size()));
            expectIndexedHeapConsistent(heap);
        }
        while (heap.count() > 0) {
            HeapTestRecord* r = heap.pop();
            ASSERT_EQ(r->key, reference.top());
            reference.pop();
            expectIndexedHeapConsistent(heap);
        }
    }
}

TEST(IndexedHeap, RefusedGrowthLeavesTheHeapAsItWas) {
    IndexedHeap<HeapTestRecord> heap;
    HeapTestRecord a{0, 0, 3, 0}, b{1, 0, 2, 0}, c{2, 0, 1, 0};
    ASSERT_TRUE(heap.push(&a));
    ASSERT_TRUE(heap.push(&b));
    {
        ScriptedHeap scripted;
        scripted.refuseWhen([](std::size_t) { return true; });
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(heap.push(&c), std::bad_alloc);
    }
    EXPECT_EQ(heap.count(), 2);
    EXPECT_EQ(heap.capacity(), 2);
    expectIndexedHeapConsistent(heap);
    ASSERT_TRUE(heap.push(&c));
    EXPECT_EQ(heap.pop(), &c);
}

// ---- the paged heap over a node store

template <class Store>
void expectPagedHeapConsistent(const PagedNodeHeap<Store>& heap, const Store& store,
                               const std::vector<bool>& queued) {
    for (std::uint32_t s = 1; s < heap.slotCount(); ++s) {
        const auto& e = heap.entry(s);
        ASSERT_EQ(store.record(e.node)[Store::kPositionWord], s) << "back-pointer of slot " << s;
        ASSERT_LE(heap.entry(s >> 1).key, e.key) << "order at slot " << s;
    }
    for (std::uint32_t n = 0; n < queued.size(); ++n) {
        if (!queued[n]) {
            ASSERT_EQ(store.record(n)[Store::kPositionWord], 0u) << "node " << n << " left the heap";
        }
    }
}

// Nodes 0..n-1 in a path node store, none queued.
void addNodes(PathNodeStore& store, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) ASSERT_TRUE(store.addNode());
}

TEST(PagedNodeHeap, SentinelPagesAndSingleEntry) {
    PathNodeStore store;
    addNodes(store, 600);
    PagedNodeHeap<PathNodeStore> heap(store);
    ASSERT_TRUE(heap.reset());
    EXPECT_EQ(heap.slotCount(), 1u);
    EXPECT_EQ(heap.entry(0).key, 0u);
    EXPECT_TRUE(heap.isEmpty());

    // One entry: popMin returns it, leaves none and clears its position.
    ASSERT_TRUE(heap.push(7, 42));
    EXPECT_EQ(store.record(7)[8], 1u);
    EXPECT_EQ(heap.popMin(), 7u);
    EXPECT_TRUE(heap.isEmpty());
    EXPECT_EQ(store.record(7)[8], 0u);

    // Slots 0..511 fill the first 4096-byte page; the 512th entry behind
    // the sentinel opens the second.
    ScriptedHeap scripted;
    for (std::uint32_t i = 0; i < 511; ++i) ASSERT_TRUE(heap.push(i, 1000 - i));
    EXPECT_EQ(heap.pageCount(), 1u);
    ASSERT_TRUE(heap.push(511, 5));
    EXPECT_EQ(heap.pageCount(), 2u);
    EXPECT_EQ(heap.slotCount(), 513u);
    EXPECT_EQ(std::count(scripted.sizes().begin(), scripted.sizes().end(), std::size_t{4096}), 1);

    // Reset keeps the pages: refilling allocates nothing.
    ASSERT_TRUE(heap.reset());
    for (std::uint32_t i = 0; i < 511; ++i) ASSERT_TRUE(heap.push(i, i));
    scripted.clearSizes();
    ASSERT_TRUE(heap.push(511, 5));
    EXPECT_TRUE(scripted.sizes().empty());
}

// Each tie rule on its own fixture.
TEST(PagedNodeHeap, TieBreaks) {
    PathNodeStore store;
    addNodes(store, 8);
    PagedNodeHeap<PathNodeStore> heap(store);
    auto fill = [&](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
        ASSERT_TRUE(heap.reset());
        for (std::uint32_t n = 0; n < 8; ++n) store.record(n)[8] = 0;
        for (const auto& [node, key] : entries) ASSERT_TRUE(heap.push(node, key));
    };
    auto slotsHold = [&](std::vector<std::uint32_t> nodes) {
        std::vector<std::uint32_t> held;
        for (std::uint32_t s = 1; s < heap.slotCount(); ++s) held.push_back(heap.entry(s).node);
        EXPECT_EQ(held, nodes);
    };

    // An entry equal to its parent stays below it.
    fill({{1, 5}, {2, 5}, {3, 5}});
    slotsHold({1, 2, 3});

    // A key of 0 still stops at slot 1, below the sentinel.
    fill({{1, 5}, {2, 0}});
    slotsHold({2, 1});

    // Between two children of equal key the left one moves up.
    fill({{1, 1}, {2, 7}, {3, 7}, {4, 9}});
    EXPECT_EQ(heap.popMin(), 1u);
    slotsHold({2, 4, 3});

    // An entry equal to its smaller child stays where it is.
    fill({{1, 1}, {2, 5}, {3, 5}, {4, 5}});
    EXPECT_EQ(heap.popMin(), 1u);
    slotsHold({4, 2, 3});

    // 0xFFFFFFFF sorts behind 1.
    fill({{1, 0xFFFFFFFFu}, {2, 1}});
    EXPECT_EQ(heap.popMin(), 2u);
    EXPECT_EQ(heap.popMin(), 1u);

    // With two entries, the one left over after popMin records slot 1 and
    // can still have its key lowered.
    fill({{1, 1}, {2, 2}});
    EXPECT_EQ(heap.popMin(), 1u);
    EXPECT_EQ(heap.position(2), 1u);
    heap.lowerKey(2, 0);
    EXPECT_EQ(heap.entry(1).node, 2u);
    EXPECT_EQ(heap.entry(1).key, 0u);

    // takeLast removes the last slot without reordering.
    fill({{1, 3}, {2, 1}, {3, 2}});
    slotsHold({2, 1, 3});
    EXPECT_EQ(heap.takeLast(), 3u);
    EXPECT_EQ(store.record(3)[8], 0u);
    slotsHold({2, 1});
}

// A Dijkstra-like load: pushes, decrease-keys and pops in random order,
// checked against a priority queue with stale entries skipped.
template <class Store>
void runPagedHeapAgainstPriorityQueue(std::uint32_t seed, std::uint32_t keyRange) {
    Store store;
    const std::uint32_t nodes = 300;
    for (std::uint32_t i = 0; i < nodes; ++i) ASSERT_TRUE(store.addNode());
    for (std::uint32_t i = 0; i < nodes; ++i) store.record(i)[Store::kPositionWord] = 0;
    PagedNodeHeap<Store> heap(store);
    ASSERT_TRUE(heap.reset());

    std::mt19937 rng(seed);
    std::vector<std::uint32_t> key(nodes, 0);
    std::vector<bool> queued(nodes, false);
    std::priority_queue<std::pair<std::uint32_t, std::uint32_t>,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>>, std::greater<>>
        reference;
    std::uint32_t inHeap = 0;
    auto randomKey = [&] { return static_cast<std::uint32_t>(keyRange ? rng() % keyRange : rng()); };
    for (int step = 0; step < 3000; ++step) {
        const std::uint32_t op = rng() % 10;
        const std::uint32_t n = rng() % nodes;
        if (op < 4 && !queued[n]) {
            key[n] = randomKey();
            ASSERT_TRUE(heap.push(n, key[n]));
            queued[n] = true;
            ++inHeap;
            reference.emplace(key[n], n);
        } else if (op < 7 && queued[n] && key[n] > 0) {
            key[n] = keyRange ? key[n] - 1 - rng() % key[n] : key[n] / 2;
            heap.lowerKey(n, key[n]);
            reference.emplace(key[n], n);
        } else if (op < 9 && inHeap > 0) {
            const std::uint32_t popped = heap.popMin();
            while (!queued[reference.top().second] || key[reference.top().second] != reference.top().first)
                reference.pop();
            ASSERT_TRUE(queued[popped]);
            ASSERT_EQ(key[popped], reference.top().first) << "step " << step;
            queued[popped] = false;
            --inHeap;
        } else if (inHeap > 0) {
            const std::uint32_t last = heap.takeLast();
            ASSERT_TRUE(queued[last]);
            queued[last] = false;
            --inHeap;
        }
        ASSERT_EQ(heap.size(), inHeap);
        expectPagedHeapConsistent(heap, store, queued);
    }
}

TEST(PagedNodeHeap, RandomLoadsMatchAPriorityQueueOnEveryStore) {
    for (std::uint32_t keyRange : {8u, 100000u, 0u}) {
        SCOPED_TRACE(keyRange);
        runPagedHeapAgainstPriorityQueue<OverviewLabelStore>(1, keyRange);
        runPagedHeapAgainstPriorityQueue<SearchLabelStore>(2, keyRange);
        runPagedHeapAgainstPriorityQueue<ExplorerLabelStore>(3, keyRange);
        runPagedHeapAgainstPriorityQueue<PathNodeStore>(4, keyRange);
    }
}

TEST(PagedNodeHeap, RefusedPageLeavesTheHeapAsItWas) {
    SearchLabelStore store;
    for (std::uint32_t i = 0; i < 600; ++i) ASSERT_TRUE(store.addNode());
    PagedNodeHeap<SearchLabelStore> heap(store);
    ASSERT_TRUE(heap.reset());
    for (std::uint32_t i = 0; i < 511; ++i) ASSERT_TRUE(heap.push(i, i % 37 + 1));
    {
        ScriptedHeap scripted;
        scripted.refuseWhen([](std::size_t size) { return size == 4096; });
        os::ThrowOnOutOfMemory throwing;
        EXPECT_THROW(heap.push(511, 0), std::bad_alloc);
    }
    EXPECT_EQ(heap.size(), 511u);
    EXPECT_EQ(store.record(511)[5], 0u);
    std::vector<bool> queued(600, false);
    for (std::uint32_t i = 0; i < 511; ++i) queued[i] = true;
    expectPagedHeapConsistent(heap, store, queued);
    ASSERT_TRUE(heap.push(511, 0));
    EXPECT_EQ(heap.popMin(), 511u);
}

}  // namespace

}  // namespace routing::multimap
